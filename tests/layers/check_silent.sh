#!/bin/sh
# check_silent.sh UNIT:OBJECT,... ...
# Fails when a unit's objects reach standard output or standard error
# themselves: below the command line a unit tells its user through the
# events the command hands it, and only the command's reporter prints.
set -eu
bad=0
for arg in "$@"; do
    unit=${arg%%:*}
    objects=${arg#*:}
    # shellcheck disable=SC2046
    used=$(nm -u $(echo "$objects" | tr ',' ' ') | awk 'NF == 2 {sub(/@.*/, "", $2); print $2}' | sort -u |
        grep -E '^(stdout|stderr|_ZSt4cout|_ZSt4cerr|_ZSt4clog|_ZSt5wcout|_ZSt5wcerr|(__)?v?f?printf(_chk)?|puts|fputs|putchar|perror|psignal|warn|warnx|err|errx)$' ||
        true)
    for symbol in $used; do
        echo "$unit uses $symbol"
        bad=$((bad + 1))
    done
done
if [ "$bad" -gt 0 ]; then
    echo "$bad use(s) of the standard streams below the command line"
    exit 1
fi
echo "silent: $# units print nothing of their own"
