#!/bin/sh
# The ABI check itself, on builds of a small library that each change one
# thing against the first: additions, private changes and other compiler
# flags pass; a removed function, a changed parameter or a grown public
# struct fail, unless the SONAME changed too.
#
#   check_abi_test.sh ABI_SH HEADERS BASE_LIBRARY NAME=EXPECTED=LIBRARY...
set -eu
abi=$1 headers=$2 base=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$abi" dump "$base" "$headers" "$work/baseline.abi"
bad=0
for row in "$@"; do
    name=${row%%=*} rest=${row#*=}
    expected=${rest%%=*} library=${rest#*=}
    status=0
    sh "$abi" check "$work/baseline.abi" "$library" "$headers" >"$work/out" 2>&1 || status=$?
    case $status in 0) got=pass ;; 1) got=fail ;; *) got="status $status" ;; esac
    if [ "$got" = "$expected" ]; then
        echo "ok   $name: $got"
    else
        echo "FAIL $name: expected $expected, got $got"
        sed 's/^/     /' "$work/out"
        bad=$((bad + 1))
    fi
done
[ "$bad" -eq 0 ]
