# The Windows setup of scripts/windows: its lists of files, makensis, and the Authenticode
# signature of the programs, the uninstaller and the setup when a certificate is given
# (VORLIX_SIGN_PKCS12, VORLIX_SIGN_PASSWORD_FILE, VORLIX_SIGN_TIMESTAMP_URL; see sign-file).
# shellcheck shell=bash

VORLIX_SIGN_FILE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/sign-file"

# True when a certificate is given; fails when it or its password file cannot be read.
vorlix_signing() {
    [ -n "${VORLIX_SIGN_PKCS12:-}" ] || return 1
    local f
    for f in "$VORLIX_SIGN_PKCS12" ${VORLIX_SIGN_PASSWORD_FILE:+"$VORLIX_SIGN_PASSWORD_FILE"}; do
        if [ ! -r "$f" ] || [ ! -f "$f" ]; then
            echo "error: cannot read $f, given for signing" >&2
            exit 1
        fi
    done
    if [ -n "${VORLIX_SIGN_PASSWORD_FILE:-}" ] &&
        [ -n "$(find "$VORLIX_SIGN_PASSWORD_FILE" -perm /044 -print -quit)" ]; then
        echo "warning: $VORLIX_SIGN_PASSWORD_FILE, the certificate's password, can be read by" \
            "other users (chmod 600 it)" >&2
    fi
}

# The subject of the certificate given, as Windows names the publisher.
vorlix_signing_subject() {
    local passin=pass:
    if [ -n "${VORLIX_SIGN_PASSWORD_FILE:-}" ]; then
        passin="file:$VORLIX_SIGN_PASSWORD_FILE"
    fi
    openssl pkcs12 -in "$VORLIX_SIGN_PKCS12" -nokeys -clcerts -passin "$passin" 2>/dev/null |
        openssl x509 -noout -subject -nameopt oneline 2>/dev/null | sed 's/^subject= *//'
}

# vorlix_sign FILE...: signs the files in place.
vorlix_sign() {
    "$VORLIX_SIGN_FILE" "$@"
}

# vorlix_installer STAGE OUTFILE ICON VERSION WORK: the setup of the files in STAGE, built with
# makensis; WORK holds its lists. With a certificate, makensis has the uninstaller signed as it
# writes it, before it goes into the setup, and the setup once it is whole.
vorlix_installer() {
    local stage="$1" out="$2" icon="$3" version="$4" work="$5"
    mkdir -p "$work"
    # The installer's lists: each folder with its files, and for the uninstaller exactly those
    # files and folders, so that nothing else in the folder is taken.
    (
        cd "$stage"
        find . -type d | sort | while read -r d; do
            d="${d#.}"
            d="${d#/}"
            if [ -n "$d" ]; then
                printf 'SetOutPath "$INSTDIR\\%s"\n' "${d//\//\\}"
            else
                printf 'SetOutPath "$INSTDIR"\n'
            fi
            find "./$d" -maxdepth 1 -type f | sort | while read -r f; do
                printf 'File "%s"\n' "$stage/${f#./}"
            done
        done
    ) >"$work/files.nsh"
    (
        cd "$stage"
        find . -type f | sort | sed -e 's|^\./||' -e 's|/|\\|g' -e 's|^|Delete "$INSTDIR\\|' -e 's|$|"|'
        find . -mindepth 1 -type d | sort -r |
            sed -e 's|^\./||' -e 's|/|\\|g' -e 's|^|RMDir "$INSTDIR\\|' -e 's|$|"|'
    ) >"$work/unfiles.nsh"
    local sign=()
    if [ -n "${VORLIX_SIGN_PKCS12:-}" ]; then
        sign=(-DSIGN="$VORLIX_SIGN_FILE")
    fi
    makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DICON="$icon" \
        -DFILES="$work/files.nsh" -DUNFILES="$work/unfiles.nsh" -DOUTFILE="$out" "${sign[@]}" \
        "$(dirname "$VORLIX_SIGN_FILE")/../../packaging/windows/vorlix.nsi"
}
