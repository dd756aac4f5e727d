#!/bin/sh
# Fails when the library exports a symbol outside the C interface.
set -eu
lib=$1
others=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -vE '^(ZibName|XXX)' || true)
if [ -n "$others" ]; then
    echo "unexpected exported symbols:"; echo "$others"; exit 1
fi
count=$(nm -D --defined-only "$lib" | grep -cE ' (ZibName|XXX)')
echo "$count exported functions, all of the C interface"
nm -D --defined-only "$lib" | grep -q ' ZibNameInit$'
