#!/bin/sh
# The ABI of a shared library as abidw sees it, and the check against a
# baseline kept in the tree.
#
#   abi.sh dump LIBRARY HEADERS OUT         writes the ABI of LIBRARY to OUT
#   abi.sh check BASELINE LIBRARY HEADERS   fails when LIBRARY breaks BASELINE
#
# Only what the public headers in HEADERS declare counts: types the headers
# leave opaque (handles) are declaration-only, so their insides may change.
# Functions may be added; removing or changing one, or changing a public
# type, fails the check unless the SONAME changed with it (a deliberate
# break, after which the baseline is refreshed). The types are read from the
# library's debug information, so optimisation and other flags do not
# matter; of a library built without -g (CMAKE_BUILD_TYPE=Release) only the
# exported functions can be compared, and the check says so.
set -eu

# The sources are named from the tree's root (HEADERS is ROOT/include/NAME)
# and the build folder not at all, so that the baseline is the same from
# every checkout; abidiff does not compare them.
dump() {
    root=$(cd "$2/../.." && pwd -P)
    raw=$(mktemp)
    abidw --exported-interfaces-only --drop-private-types --headers-dir "$2" \
        --no-show-locs --no-corpus-path --out-file "$raw" "$1" || { rm -f "$raw"; return 1; }
    sed -e "s| comp-dir-path='[^']*'||" -e "s|path='$root/|path='|" "$raw" >"$3"
    rm -f "$raw"
}

has_debug_info() {
    LC_ALL=C readelf -S --wide "$1" | grep -q ' \.debug_info '
}

soname() {
    sed -n "s/^<abi-corpus [^>]* soname='\([^']*\)'.*/\1/p" "$1"
}

case ${1:-} in
dump)
    [ $# -eq 4 ] || { echo "usage: $0 dump LIBRARY HEADERS OUT" >&2; exit 2; }
    if ! has_debug_info "$2"; then
        echo "$2 has no debug information: build with -g (Debug or RelWithDebInfo) to take its ABI" >&2
        exit 1
    fi
    dump "$2" "$3" "$4"
    ;;
check)
    [ $# -eq 4 ] || { echo "usage: $0 check BASELINE LIBRARY HEADERS" >&2; exit 2; }
    baseline=$2 library=$3 headers=$4
    kept="keeps the ABI"
    if ! has_debug_info "$library"; then
        echo "$library has no debug information (built without -g): only its functions are compared"
        kept="keeps the functions"
    fi
    current=$(mktemp)
    trap 'rm -f "$current"' EXIT
    dump "$library" "$headers" "$current"
    old=$(soname "$baseline") new=$(soname "$current")
    if [ "$old" != "$new" ]; then
        echo "the SONAME changed from $old to $new: the ABI may break; refresh the baseline"
        exit 0
    fi
    status=0
    abidiff --no-added-syms "$baseline" "$current" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "$library breaks the ABI of $old kept in $baseline (abidiff status $status)." >&2
        echo "Keep the ABI, or bump the SONAME (the major version) and refresh the baseline." >&2
        exit 1
    fi
    echo "$library $kept of $old"
    ;;
*)
    echo "usage: $0 dump LIBRARY HEADERS OUT | check BASELINE LIBRARY HEADERS" >&2
    exit 2
    ;;
esac
