#!/usr/bin/env bash
# The layout the code keeps, read from its sources:
#  - what differs by system is in a file of its own, NAMEPosix.* or NAMEWindows.* (or a
#    driver that only one system builds), that CMake chooses: no file of the programs asks
#    with #if for the system it is built for (Q_OS_WIN, _WIN32, __linux__ and their kind),
#    the shared files because they are shared, the per-system ones because CMake chose them;
#  - the folders include one another only along the arrows (programmer -> loader, serial,
#    image, platform; keypanel -> serial, platform; loader -> serial, image, platform;
#    radiosim -> serial, platform; serial -> platform; image and platform -> nothing), and no
#    program file includes a test's header;
#  - the headers include one another in no circle.
# The benchmarks and the screenshot program may include every folder, as the tests do.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT" || exit 1

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

declare -A allowed=(
    [image]="image"
    [platform]="platform"
    [serial]="serial platform"
    [loader]="loader serial image platform"
    [radiosim]="radiosim serial platform"
    [programmer]="programmer loader serial image platform"
    [keypanel]="keypanel serial platform"
    [bench]="bench programmer keypanel loader radiosim serial image platform"
    [packaging]="packaging programmer keypanel loader radiosim serial image platform"
)
folders=(image platform serial loader radiosim programmer keypanel bench packaging)
mapfile -t files < <(find "${folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
if [ "${#files[@]}" -lt 50 ]; then
    fail "found only ${#files[@]} source files under ${folders[*]}"
fi

# 1. No #if on the system.
system='Q_OS_[A-Z0-9_]+|_WIN32|_WIN64|WIN32|__WIN32__|__linux__|__linux|linux|__unix__|__unix|unix|__APPLE__|__MACH__|__MINGW32__|__MINGW64__|__MINGW_[A-Z_]+|_MSC_VER|__CYGWIN__|__GNU__|_POSIX_VERSION'
while IFS= read -r hit; do
    [ -n "$hit" ] && fail "an #if on the system it is built for: $hit"
done < <(grep -nHE "^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif)\b.*\b($system)\b" \
    "${files[@]}")

# 2. Includes along the arrows; 3. the headers' includes as edges for tsort.
edges=()
for f in "${files[@]}"; do
    folder="${f%%/*}"
    dir="$(dirname "$f")"
    while IFS= read -r included; do
        case "$included" in
            tests/*)
                fail "$f includes the test header $included"
                continue
                ;;
        esac
        if [ -f "$dir/$included" ]; then
            target="$(realpath --relative-to=. "$dir/$included")"
        elif [ -f "$included" ]; then
            target="$included"
        else
            continue  # a generated or outside header (ui_, moc, the system's)
        fi
        to="${target%%/*}"
        if [ "$to" = tests ]; then
            fail "$f includes the test header $target"
        elif [[ " ${allowed[$folder]} " != *" $to "* ]]; then
            fail "$f includes $target: $folder may not include $to"
        fi
        if [[ "$f" == *.h ]]; then
            edges+=("$f $target")
        fi
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/p' "$f")
done

loop="$(printf '%s\n' "${edges[@]}" | tsort 2>&1 >/dev/null)"
if [ -n "$loop" ]; then
    fail "headers include one another in a circle: $loop"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "layout: ${#files[@]} files, ${#edges[@]} includes between headers; no #if on the system," \
    "every include along the arrows, no circle"
