# A place where no program of ours can reach a real serial device of this machine (on many
# machines /dev/ttyS0 is the system console): a mount namespace of its own in which every
# serial device is the null device. scripts/sandbox runs hand tries in it, scripts/windows runs
# Wine in it.
# shellcheck shell=bash

# The serial devices of a Linux machine: built-in ports, USB adapters and modems, on-chip
# UARTs, Bluetooth links.
VORLIX_SERIAL_DEVICE_PATTERNS='/dev/ttyS* /dev/ttyUSB* /dev/ttyACM* /dev/ttyAMA* /dev/rfcomm*'

# The serial devices of this machine that are not the null device, one a line; nothing when
# every one is hidden.
vorlix_uncovered_serial_devices() {
    local d
    # shellcheck disable=SC2086
    for d in $VORLIX_SERIAL_DEVICE_PATTERNS; do
        if [ -e "$d" ] && [ "$(stat -L -c %t:%T "$d" 2>/dev/null)" != 1:3 ]; then
            printf '%s\n' "$d"
        fi
    done
    return 0
}

# vorlix_hide_serial_devices "$0" "$@": runs the calling script again, as the same user, in a
# mount namespace of its own in which every serial device of this machine is /dev/null, and
# returns in that copy (where every device is checked to be hidden). Where no such namespace
# can be made, it says why and exits 1: nothing runs with the devices in reach.
#
# As root the namespace is a plain mount namespace. Anyone else gets it inside a user
# namespace of their own (root there, for the mounts), from which the script is started again
# as the user it was.
vorlix_hide_serial_devices() {
    if [ "${VORLIX_SERIAL_DEVICES_HIDDEN:-}" = 1 ]; then
        if [ -n "$(vorlix_uncovered_serial_devices)" ]; then
            echo "error: serial devices in reach although they should be hidden:" \
                $(vorlix_uncovered_serial_devices) >&2
            exit 1
        fi
        return 0
    fi
    local cover
    # The mounts are made private before the devices are covered, so that nothing of it
    # reaches the machine's own mounts: the whole tree where / is a mount point, else (in a
    # chroot, whose / is none) /dev, where the devices are. What is covered is checked before
    # COMMAND runs.
    # shellcheck disable=SC2016
    cover='
        set -e
        if ! mount --make-rprivate / 2>/dev/null && ! mount --make-rprivate /dev 2>/dev/null; then
            echo "error: cannot hide this machine'"'"'s serial devices: no private /dev" >&2
            exit 1
        fi
        for d in '"$VORLIX_SERIAL_DEVICE_PATTERNS"'; do
            if [ -e "$d" ]; then mount --bind /dev/null "$d"; fi
        done
        for d in '"$VORLIX_SERIAL_DEVICE_PATTERNS"'; do
            if [ -e "$d" ] && [ "$(stat -L -c %t:%T "$d")" != 1:3 ]; then
                echo "error: cannot hide this machine'"'"'s serial device $d" >&2
                exit 1
            fi
        done
        export VORLIX_SERIAL_DEVICES_HIDDEN=1'
    if [ "$(id -u)" -eq 0 ]; then
        if ! unshare --mount --propagation unchanged true 2>/dev/null; then
            echo "error: cannot hide this machine's serial devices: no mount namespace can be made here" >&2
            exit 1
        fi
        exec unshare --mount --propagation unchanged bash -c "$cover"'
            exec "$@"' vorlix-hide-serial "$@"
    fi
    if ! unshare --map-root-user --mount --propagation unchanged true 2>/dev/null; then
        echo "error: cannot hide this machine's serial devices: this user may not make a user namespace" \
            "(run as root, or allow unprivileged user namespaces)" >&2
        exit 1
    fi
    exec unshare --map-root-user --mount --propagation unchanged bash -c "$cover"'
        uid="$1" gid="$2"
        shift 2
        exec unshare --map-user="$uid" --map-group="$gid" -- "$@"' \
        vorlix-hide-serial "$(id -u)" "$(id -g)" "$@"
}
