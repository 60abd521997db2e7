#!/usr/bin/env bash
# The Authenticode signatures of scripts/windows, with a throwaway certificate made here (a CA
# of its own and a code-signing certificate it issued, in a PKCS#12 file whose password is in a
# file): the programs, a setup of them and the uninstaller that setup installs all verify
# against that CA; a changed byte fails the check; the password shows in no output. Run by
# scripts/windows after its install check, in that check's Wine prefix:
#
#   tests/windows/test_signing.sh STAGE ICON VERSION WINEPREFIX
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/wine.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/installer.sh"
stage="$1" icon="$2" version="$3" prefix="$4"
started="$(date +%s%N)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "error: signing: $*" >&2
    exit 1
}

# Without a certificate nothing is signed.
if (unset VORLIX_SIGN_PKCS12; vorlix_signing); then
    fail "signing is on without a certificate"
fi

# The throwaway certificate.
cat >"$work/openssl.cnf" <<'CNF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = VORLIX Throwaway Test CA
[ca]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[signer]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF
(
    cd "$work"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 \
        -config openssl.cnf -extensions ca
    openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
        -subj "/CN=VORLIX Radio Systems (test)/O=VORLIX Radio Systems"
    openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
        -extfile openssl.cnf -extensions signer -out signer.pem
    (umask 077 && openssl rand -hex 16 >password)
    openssl pkcs12 -export -in signer.pem -inkey signer.key -certfile ca.pem -out signer.p12 \
        -passout file:password
) >"$work/openssl.log" 2>&1 || { cat "$work/openssl.log" >&2; fail "no throwaway certificate"; }
password="$(cat "$work/password")"
export VORLIX_SIGN_PKCS12="$work/signer.p12" VORLIX_SIGN_PASSWORD_FILE="$work/password"
unset VORLIX_SIGN_TIMESTAMP_URL

verify() {
    osslsigncode verify -CAfile "$work/ca.pem" -in "$1" >"$work/verify.log" 2>&1
}

# A small setup of the real programs, signed as scripts/windows signs a release.
small="$work/stage"
mkdir -p "$small/licenses"
cp "$stage/radload.exe" "$stage/radload.com" "$small/"
cp "$stage/licenses/COPYING.txt" "$small/licenses/"
setup="$work/setup.exe"
{
    vorlix_signing
    echo "subject: $(vorlix_signing_subject)"
    vorlix_sign "$small/radload.exe" "$small/radload.com"
    vorlix_installer "$small" "$setup" "$icon" "$version" "$work"
} >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the signed setup was not built"; }
grep -q "subject: .*CN = VORLIX Radio Systems (test)" "$work/build.log" ||
    { cat "$work/build.log" >&2; fail "the certificate's subject was not found"; }

for f in "$small/radload.exe" "$small/radload.com" "$setup"; do
    verify "$f" || { cat "$work/verify.log" >&2; fail "$(basename "$f") does not verify"; }
done

# A changed byte, in a program's code and in the setup's packed files, fails the check.
for f in "$small/radload.com" "$setup"; do
    changed="$work/changed-$(basename "$f")"
    cp "$f" "$changed"
    offset=$(($(stat -c %s "$f") / 2))
    old="$(od -An -tu1 -j "$offset" -N1 "$f" | tr -d ' ')"
    printf "\\$(printf '%03o' $(((old + 1) % 256)))" |
        dd of="$changed" bs=1 seek="$offset" conv=notrunc status=none
    if verify "$changed"; then
        fail "$(basename "$f") with a changed byte at $offset still verifies"
    fi
done

# The uninstaller the setup installs carries the signature too, as do the programs.
installed="$prefix/drive_c/Program Files/VORLIX Service Tools"
export WINEPREFIX="$prefix"
vorlix_wine "$(vorlix_wine_path "$setup")" /S
vorlix_wineserver -w
for f in uninstall.exe radload.exe radload.com; do
    [ -f "$installed/$f" ] || fail "the signed setup did not install $f"
    verify "$installed/$f" || { cat "$work/verify.log" >&2; fail "the installed $f does not verify"; }
done
vorlix_wine 'C:\Program Files\VORLIX Service Tools\uninstall.exe' /S
vorlix_wineserver -w
[ ! -e "$installed" ] || fail "the signed setup's uninstaller left $installed"

if grep -rqF "$password" "$work"/*.log; then
    fail "the certificate's password shows in the output"
fi
echo "== signed with a throwaway certificate: the programs, the setup and its uninstaller verify," \
    "a changed byte fails ($((($(date +%s%N) - started) / 1000000)) ms)"
