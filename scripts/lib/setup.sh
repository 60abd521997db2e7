# Shared set-up of the scripts: installs the Debian packages the build needs when they are
# missing, and builds a folder of its own for the scripts that use no preset.
# shellcheck shell=bash

VORLIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# Debian 12 packages: compiler and build tools, Qt 6 (Widgets, SerialPort, Test), the INI
# library, the fonts the windows are drawn with (the narrow face keeps KEYPANEL's captions
# within their keys), and a virtual display for running the windows without a screen.
VORLIX_PACKAGES=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-serialport-dev libqt6serialport6 libgl-dev
    libsimpleini-dev
    fonts-dejavu-core fonts-dejavu-extra
    xvfb xauth
)

vorlix_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "error: installing packages needs root; run as root or install sudo" >&2
        return 1
    fi
}

vorlix_install_packages() {
    local missing=()
    local p
    for p in "${VORLIX_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if [ "${#missing[@]}" -eq 0 ]; then
        return 0
    fi
    echo "== installing: ${missing[*]}"
    vorlix_apt_get update -qq
    vorlix_apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

# How long the scripts wait for another program that holds the package manager, in seconds.
VORLIX_APT_WAIT=600

# vorlix_apt_get ARGS...: apt-get ARGS as root, asking nothing. On a fresh desktop the
# automatic updates often hold the package manager for minutes after boot: a lock that
# another program holds is waited for, up to VORLIX_APT_WAIT seconds, and the wait is told.
# apt waits for the dpkg lock itself (DPkg::Lock::Timeout); the lock of the package lists,
# which it does not wait for, is tried again every few seconds. A held lock is told by apt's
# words for it, so apt speaks English here whatever language the desktop has.
vorlix_apt_get() {
    local errors rc timeout=0 told=""
    local deadline=$((SECONDS + VORLIX_APT_WAIT))
    errors="$(mktemp)"
    while :; do
        rc=0
        vorlix_as_root env DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 LANGUAGE= \
            apt-get -o DPkg::Lock::Timeout="$timeout" "$@" 2>"$errors" || rc=$?
        if [ "$rc" -eq 0 ] || ! grep -q 'Could not get lock' "$errors" ||
            [ "$SECONDS" -ge "$deadline" ]; then
            cat "$errors" >&2
            rm -f "$errors"
            return "$rc"
        fi
        if [ -z "$told" ]; then
            echo "== waiting for the package manager, up to $((VORLIX_APT_WAIT / 60)) minutes:" \
                "$(grep -m 1 'Could not get lock' "$errors" | sed 's/^E: //')" >&2
            told=yes
        else
            sleep 2
        fi
        timeout=$((deadline - SECONDS))
        if [ "$timeout" -lt 0 ]; then
            timeout=0
        fi
    done
}

# vorlix_build DIR [cmake options...]: configure and build into DIR (for the package and the
# screenshots, which are not presets).
vorlix_build() {
    local dir="$1"
    shift
    cmake -S "$VORLIX_ROOT" -B "$dir" "$@"
    cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)"
}
