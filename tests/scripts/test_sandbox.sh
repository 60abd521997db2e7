#!/usr/bin/env bash
# scripts/sandbox, the place of every hand try: inside it no serial device of this machine is
# more than the null device, COM1 to COM4 lead nowhere unless set, and the command's exit
# status comes back; where no namespace can be made, nothing runs. The machine's own devices
# stay as they are.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SANDBOX="$ROOT/scripts/sandbox"
SKIP=77
source "$ROOT/scripts/lib/sandbox.sh"

if ! unshare --mount --propagation unchanged true 2>/dev/null &&
    ! unshare --map-root-user --mount --propagation unchanged true 2>/dev/null; then
    echo "SKIP: this machine makes no mount namespace for this user"
    exit "$SKIP"
fi

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

before="$(vorlix_uncovered_serial_devices)"

# Inside: every serial device that exists is the null device, and the user is the same.
inside="$(env -u VORLIX_COM1 -u VORLIX_COM2 -u VORLIX_COM3 VORLIX_COM4=/dev/pts/99 "$SANDBOX" \
    bash -c 'source "$1"; echo "uncovered:$(vorlix_uncovered_serial_devices | tr "\n" " ")"
             echo "uid:$(id -u)"
             for n in 1 2 3 4; do v="VORLIX_COM$n"; echo "$v=${!v}"; done' \
    inner "$ROOT/scripts/lib/sandbox.sh" 2>"$WORK/said")"
status=$?
[ "$status" -eq 0 ] || fail "the sandbox's command ended $status: $(cat "$WORK/said")"
grep -qx 'uncovered:' <<<"$inside" || fail "serial devices in reach inside: $inside"
grep -qx "uid:$(id -u)" <<<"$inside" || fail "the command ran as another user: $inside"
for n in 1 2 3; do
    grep -qx "VORLIX_COM$n=/nonexistent/vorlix-sandbox-no-port-$n" <<<"$inside" ||
        fail "COM$n does not lead nowhere inside: $inside"
done
grep -qx 'VORLIX_COM4=/dev/pts/99' <<<"$inside" || fail "a COM4 that was set was changed: $inside"
grep -q 'serial devices are the null device' "$WORK/said" || fail "the sandbox did not say so: $(cat "$WORK/said")"

# A device seen as hidden that is not is caught, whatever the environment claims.
if [ -n "$before" ]; then
    out="$(VORLIX_SERIAL_DEVICES_HIDDEN=1 "$SANDBOX" echo ran 2>&1)"
    grep -qx ran <<<"$out" && fail "the sandbox ran a command beside a device in reach: $out"
fi

# The exit status is the command's.
"$SANDBOX" sh -c 'exit 7' 2>/dev/null
status=$?
[ "$status" -eq 7 ] || fail "the exit status of 'exit 7' came back as $status"

# No namespace, no command.
mkdir "$WORK/bin"
printf '#!/bin/sh\nexit 1\n' >"$WORK/bin/unshare"
chmod +x "$WORK/bin/unshare"
out="$(PATH="$WORK/bin:$PATH" "$SANDBOX" echo ran 2>&1)"
status=$?
[ "$status" -eq 1 ] || fail "without a namespace the sandbox ended $status, not 1"
grep -qx ran <<<"$out" && fail "without a namespace the command ran"
grep -q 'cannot hide' <<<"$out" || fail "without a namespace the sandbox did not say why: $out"

# Outside nothing changed.
[ "$(vorlix_uncovered_serial_devices)" = "$before" ] || fail "the machine's serial devices changed"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "PASS"
