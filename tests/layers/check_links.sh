#!/bin/sh
# check_links.sh UNIT:BELOW,...:OBJECT,... ...
# Fails when a unit's objects use a symbol that only a unit not below it
# defines: an edge against the layer map that no #include shows (a call
# through a declaration of its own, or through the C interface).
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for arg in "$@"; do
    unit=${arg%%:*}
    objects=${arg#*:}
    objects=${objects#*:}
    # shellcheck disable=SC2046
    nm -g --defined-only $(echo "$objects" | tr ',' ' ') | awk 'NF == 3 {print $3}' | sort -u >"$work/$unit.defined"
    # shellcheck disable=SC2046
    nm -u $(echo "$objects" | tr ',' ' ') | awk 'NF == 2 {print $2}' | sort -u >"$work/$unit.used"
done
bad=0
for arg in "$@"; do
    unit=${arg%%:*}
    below=${arg#*:}
    below=${below%%:*}
    cat "$work/$unit.defined" >"$work/reach"
    for b in $(echo "$below" | tr ',' ' '); do cat "$work/$b.defined" >>"$work/reach"; done
    sort -u -o "$work/reach" "$work/reach"
    for other in "$work"/*.defined; do
        owner=$(basename "$other" .defined)
        [ "$owner" = "$unit" ] && continue
        comm -12 "$work/$unit.used" "$other" | comm -23 - "$work/reach" >"$work/edges"
        while read -r symbol; do
            echo "$unit uses $(echo "$symbol" | c++filt) of $owner"
            bad=$((bad + 1))
        done <"$work/edges"
    done
done
if [ "$bad" -gt 0 ]; then
    echo "$bad symbol(s) used against the layer map"
    exit 1
fi
echo "links: $# units, every symbol used comes from the unit itself or below"
