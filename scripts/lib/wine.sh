# Wine as the Windows test host of scripts/windows: a prefix of its own whose every COM port
# leads to a pseudo-terminal of ours or to a path that does not exist, never to a real serial
# device of this machine (/dev/ttyS0 is often the system console).
#
# Two fences. The map: COM1 to COM255 of the prefix lead to our pseudo-terminals or to paths
# that do not exist. But Wine 8 reads no COM256 from the map and gives it to the first device
# it finds itself (/dev/ttyS0), so Wine also runs in a mount namespace of its own in which every
# serial device of this machine is the null device (vorlix_hide_serial_devices, sandbox.sh).
# shellcheck shell=bash

source "$(dirname "${BASH_SOURCE[0]}")/sandbox.sh"

VORLIX_WINE="$(command -v /usr/lib/wine/wine64 || command -v wine64 || command -v wine || true)"
VORLIX_WINESERVER="$(command -v /usr/lib/wine/wineserver64 || command -v wineserver || true)"
# The COM numbers Wine takes from the map.
VORLIX_WINE_PORTS=255

vorlix_wine() {
    WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d" "$VORLIX_WINE" "$@"
}

vorlix_wineserver() {
    WINEDEBUG=-all "$VORLIX_WINESERVER" "$@"
}

# The Windows name of a Linux path (Wine's Z: drive is /).
vorlix_wine_path() {
    local p
    p="$(readlink -m "$1")"
    printf 'Z:%s' "${p//\//\\}"
}

# vorlix_wine_ports PREFIX [COMn=DEVICE ...]: maps COM1 to COM255 of the prefix to the devices
# given and every other one to a path that does not exist, restarts the prefix's Wine so that
# its devices follow the map, and checks that no COM device leads to a real serial device.
vorlix_wine_ports() {
    local prefix="$1"
    shift
    local -A given=()
    local pair
    for pair in "$@"; do
        given["${pair%%=*}"]="${pair#*=}"
    done
    local reg="$prefix/vorlix-ports.reg"
    {
        printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n'
        local n
        for ((n = 1; n <= VORLIX_WINE_PORTS; n++)); do
            printf '"COM%d"="%s"\n' "$n" "${given[COM$n]:-/nonexistent/vorlix-no-port-$n}"
        done
    } >"$reg"
    WINEPREFIX="$prefix" vorlix_wine regedit /S "$(vorlix_wine_path "$reg")"
    WINEPREFIX="$prefix" vorlix_wineserver -k || true
    WINEPREFIX="$prefix" vorlix_wineserver -w || true
    # The next start rewrites the prefix's device links from the map. The server it starts
    # writes what it has to say to the prefix's log, not into the caller's output.
    WINEPREFIX="$prefix" vorlix_wine reg query 'HKLM\Software\Wine\Ports' /v COM1 \
        >/dev/null 2>>"$prefix/wineserver.log"
    vorlix_wine_check_ports "$prefix"
}

# Fails when a COM device of the prefix leads to a serial device of this machine (anything but
# a pseudo-terminal of ours, a path that does not exist, or a device hidden as the null
# device), or when its map does not cover COM1 to COM4.
vorlix_wine_check_ports() {
    local prefix="$1"
    local link target
    for link in "$prefix"/dosdevices/com*; do
        [ -e "$link" ] || [ -L "$link" ] || continue
        target="$(readlink -m "$link")"
        case "$target" in
            /dev/pts/* | /nonexistent/*) continue ;;
        esac
        if [ -e "$target" ] && [ "$(stat -L -c %t:%T "$target")" = 1:3 ]; then
            echo "== Wine prefix: $(basename "$link") leads to $target, which is the null device here"
            continue
        fi
        echo "error: Wine prefix $prefix: $(basename "$link") leads to $target" >&2
        return 1
    done
    local map n
    map="$(WINEPREFIX="$prefix" vorlix_wine reg query 'HKLM\Software\Wine\Ports' | tr -d '\r')"
    for n in 1 2 3 4; do
        if ! grep -Eq "^ +COM$n +REG_SZ +(/dev/pts/|/nonexistent/)" <<<"$map"; then
            echo "error: Wine prefix $prefix: COM$n is not mapped to a pseudo-terminal or nothing" >&2
            return 1
        fi
    done
}

# vorlix_wine_prefix PREFIX: a prefix made afresh when it is not there yet, every COM port
# leading to nothing, with Windows' usual face (Tahoma, from Debian's fonts-wine) in its Fonts
# folder.
vorlix_wine_prefix() {
    local prefix="$1"
    if [ ! -f "$prefix/system.reg" ]; then
        rm -rf "$prefix"
        mkdir -p "$prefix"
        WINEPREFIX="$prefix" vorlix_wine wineboot -i >/dev/null 2>&1
        WINEPREFIX="$prefix" vorlix_wineserver -w || true
    fi
    local fonts="$prefix/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    local f
    for f in /usr/share/wine/fonts/tahoma*.ttf; do
        [ -e "$f" ] && ln -sf "$f" "$fonts/"
    done
    vorlix_wine_ports "$prefix"
}

# A virtual X display for Wine's windows (every Wine window needs one, hidden ones too), on a
# display number of its own; DISPLAY names it from here on. Its process is VORLIX_XVFB_PID from
# the moment it starts, for vorlix_stop_xvfb in the caller's exit trap, which is set before.
vorlix_start_xvfb() {
    local n
    for ((n = 90; n < 190; n++)); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        VORLIX_XVFB_PID=$!
        local i
        for ((i = 0; i < 50; i++)); do
            if [ -e "/tmp/.X11-unix/X$n" ]; then
                export DISPLAY=":$n"
                return 0
            fi
            kill -0 "$VORLIX_XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        # One that did not come up in time is ended before the next number is tried.
        vorlix_stop_xvfb
    done
    echo "error: no virtual X display could be started" >&2
    return 1
}

vorlix_stop_xvfb() {
    if [ -n "${VORLIX_XVFB_PID:-}" ]; then
        kill "$VORLIX_XVFB_PID" 2>/dev/null || true
        wait "$VORLIX_XVFB_PID" 2>/dev/null || true
        VORLIX_XVFB_PID=
    fi
}
