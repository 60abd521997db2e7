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
    vorlix_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    vorlix_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# vorlix_build DIR [cmake options...]: configure and build into DIR (for the package and the
# screenshots, which are not presets).
vorlix_build() {
    local dir="$1"
    shift
    cmake -S "$VORLIX_ROOT" -B "$dir" "$@"
    cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)"
}
