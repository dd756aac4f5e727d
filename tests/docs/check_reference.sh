#!/bin/sh
# Runs Doxygen over the public headers with every warning an error (an
# undocumented declaration, a parameter or result without its words, a
# broken reference) and then fails on any function the library exports that
# the headers do not document.
#
#   check_reference.sh DOXYFILE LIBRARY [HEADERS]
#
# HEADERS, when given, stands for the Doxyfile's own input folder.
set -eu
doxyfile=$1 library=$2 headers=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
{
    cat "$doxyfile"
    echo "OUTPUT_DIRECTORY = $work"
    echo "GENERATE_XML = YES"
    echo "WARN_AS_ERROR = FAIL_ON_WARNINGS"
    echo "WARN_LOGFILE = $work/warnings"
    if [ -n "$headers" ]; then
        echo "INPUT = $headers"
        echo "STRIP_FROM_PATH = $headers"
    fi
} | doxygen - >/dev/null || status=$?
if [ "$status" -ne 0 ] || [ -s "$work/warnings" ]; then
    cat "$work/warnings" >&2
    echo "Doxygen warns about the public headers (status $status)" >&2
    exit 1
fi

# The functions with a description, wherever Doxygen lists them.
documented=$(cat "$work"/xml/*.xml | awk '
    /<memberdef kind="function"/ { function_ = 1; name = ""; described = 0; brief = 0 }
    function_ && /<name>/ && name == "" { name = $0; sub(/.*<name>/, "", name); sub(/<\/name>.*/, "", name) }
    function_ && /<briefdescription>/ { brief = 1 }
    function_ && brief && /<para>/ { described = 1 }
    function_ && /<\/briefdescription>/ { brief = 0 }
    /<\/memberdef>/ { if (function_ && described) print name; function_ = 0 }' | sort -u)
exported=$(nm -D --defined-only "$library" | awk '$2 == "T" { print $3 }' | sort -u)
missing=$(echo "$exported" | grep -vxF "$documented" || true)
if [ -n "$missing" ]; then
    echo "exported without documentation in the public headers:" >&2
    echo "$missing" >&2
    exit 1
fi
echo "$(echo "$exported" | wc -l) exports, each documented"
