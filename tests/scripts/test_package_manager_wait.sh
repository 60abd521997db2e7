#!/usr/bin/env bash
# The scripts' installing of missing packages while another program holds the package manager
# (on a fresh desktop the automatic updates do, for minutes after boot): it says that it waits,
# waits, and goes on once the lock is free; for the lock of the package lists, which apt-get
# update takes, and for the dpkg lock, which apt-get install takes. apt-get runs on a package
# database of this test's own (APT_CONFIG), never on the machine's.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SKIP=77

if [ "$(id -u)" -ne 0 ]; then
    # Through sudo the test's own apt configuration would not reach apt-get.
    echo "SKIP: runs apt-get, which needs root"
    exit "$SKIP"
fi
for tool in apt-get dpkg-query python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: no $tool"
        exit "$SKIP"
    fi
done

WORK="$(mktemp -d)"
trap 'exec 3>&- 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/dpkg/updates" "$WORK/lists/partial" "$WORK/cache/archives/partial" \
    "$WORK/etc/sources.list.d" "$WORK/log"
cp /var/lib/dpkg/status "$WORK/dpkg/status"
# A package the machine does not have, so the scripts find it missing, and that the test's
# own database has, so installing it is done at once.
cat >>"$WORK/dpkg/status" <<EOF

Package: vorlix-lock-check
Status: install ok installed
Priority: optional
Section: misc
Maintainer: VORLIX Service Tools <service-tools@example.com>
Architecture: all
Version: 1
Description: stands for a missing package in a test
EOF
: >"$WORK/etc/sources.list"
cat >"$WORK/apt.conf" <<EOF
Dir::State::status "$WORK/dpkg/status";
Dir::State::Lists "$WORK/lists";
Dir::State::extended_states "$WORK/extended_states";
Dir::Cache "$WORK/cache";
Dir::Etc::sourcelist "$WORK/etc/sources.list";
Dir::Etc::sourceparts "$WORK/etc/sources.list.d";
Dir::Log "$WORK/log";
EOF
export APT_CONFIG="$WORK/apt.conf"
if dpkg-query -W -f='${Status}' vorlix-lock-check 2>/dev/null | grep -q "install ok installed"; then
    echo "SKIP: the machine has a package vorlix-lock-check"
    exit "$SKIP"
fi

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# until SECONDS COMMAND...: whether COMMAND holds within SECONDS.
until_true() {
    local deadline=$((SECONDS + $1))
    shift
    while ! "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# with_lock_held NAME LOCKFILE [LANGUAGE]: another program holds LOCKFILE (as apt and dpkg
# lock it) while the scripts install a missing package, on a desktop in LANGUAGE (apt's
# messages in that language where it has them); it lets go once they say that they wait.
with_lock_held() {
    local name="$1" lock="$2" language="${3:-}"
    local out="$WORK/$name.out" held="$WORK/$name.held" release="$WORK/$name.release"
    mkfifo "$release"
    python3 -c '
import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o640)
fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
print("held", flush=True)
sys.stdin.read()
' "$lock" <"$release" >"$held" &
    local holder=$!
    exec 3>"$release"
    if ! until_true 10 grep -q held "$held"; then
        fail "$name: the lock could not be taken"
        exec 3>&-
        wait "$holder"
        return
    fi
    (
        set -euo pipefail
        if [ -n "$language" ]; then
            export LANGUAGE="$language"
        fi
        source "$ROOT/scripts/lib/setup.sh"
        VORLIX_PACKAGES=(vorlix-lock-check)
        vorlix_install_packages
    ) >"$out" 2>&1 3>&- &
    local script=$!
    waiting() { grep -q "waiting for the package manager" "$out" || ! kill -0 "$script" 2>/dev/null; }
    until_true 60 waiting
    if ! grep -q "waiting for the package manager" "$out"; then
        fail "$name: the scripts did not say that they wait: $(cat "$out")"
    fi
    exec 3>&-
    wait "$holder"
    local rc=0
    wait "$script" || rc=$?
    if [ "$rc" -ne 0 ]; then
        fail "$name: the scripts ended with $rc once the lock was free: $(cat "$out")"
    else
        echo "ok: $name"
        sed 's/^/    /' "$out"
    fi
}

with_lock_held "the package lists" "$WORK/lists/lock"
with_lock_held "the dpkg lock" "$WORK/dpkg/lock-frontend"
# On a desktop in another language apt says so in that language; the scripts wait all the
# same. (Where apt has no German, these cases are the ones above again.)
with_lock_held "the package lists, a German desktop" "$WORK/lists/lock" de
with_lock_held "the dpkg lock, a German desktop" "$WORK/dpkg/lock-frontend" de

[ "$failures" -eq 0 ]
