#!/bin/sh
# The README's demo: stores generated page images under a built-in schema,
# carries the numbering on in a second run, plans a schema whose number
# field is too narrow, and scans from SANE's test scanner when it is there. Usage: demo.sh ZIBNAME_BINARY WORK_DIRECTORY
set -eu
zibname=$1
work=$2
rm -rf "$work"
mkdir -p "$work/scanner-1" "$work/scanner-2"
cd "$work"

# A small grey page image (PGM) with the page number in its bytes.
page() {
    printf 'P5\n8 8\n255\n' >"$1"
    i=0
    while [ $i -lt 64 ]; do printf "\\$(printf %03o $(( ($2 * 16 + i) % 256 )))"; i=$((i + 1)); done >>"$1"
}
for n in 1 2 3 4 5 6; do page "scanner-1/page$n.pgm" $n; done
for n in 1 2 3 4; do page "scanner-2/page$n.pgm" $((n + 6)); done

say() { printf '\n== %s\n$ %s\n' "$1" "$2"; }

schema='####\$$$$####'
say "Six duplex pages (three sheets) under the built-in schema $schema:
   a folder per batch, then the root name and the side's number" \
    "zibname store -s '$schema' -r SCAN -p scans --suffix .pgm scanner-1"
"$zibname" store -s "$schema" -r SCAN -p scans --suffix .pgm scanner-1

say "Four more pages: --continue reads the names already there and carries on" \
    "zibname store --continue -s '$schema' -r SCAN -p scans --suffix .pgm scanner-2"
"$zibname" store --continue -s "$schema" -r SCAN -p scans --suffix .pgm scanner-2

say "What the folder holds now" "ls scans/0001"
ls scans/0001

page late.pgm 99
say "A late page for sheet 1 is refused: no file is ever replaced" \
    "zibname store -s '$schema' -r SCAN -p scans --suffix .pgm late.pgm"
"$zibname" store -s "$schema" -r SCAN -p scans --suffix .pgm late.pgm 2>&1 || echo "(exit status $?)"

say "Before a large batch: a two-digit field with short (8.3) names and the root SCAN2026.
   The number grows into the root, so names repeat" \
    "zibname plan -s '\$\$\$\$##' -r SCAN2026 --short-names --sheets 1:1100"
"$zibname" plan -s '$$$$##' -r SCAN2026 --short-names --sheets 1:1100 2>&1 || echo "(exit status $?: problems found)"

say "A wider field plans clean" "zibname plan -s '\$\$\$\$######' -r SCAN --sheets 1:100000"
"$zibname" plan -s '$$$$######' -r SCAN --sheets 1:100000

say "undo puts the pages of the last run back where they were" "zibname undo -p scans"
"$zibname" undo -p scans
ls scanner-2

# With zibname scan built and SANE's test scanner installed: pages straight
# from a scanner, under a configuration that loads the test scanner alone.
if "$zibname" --help | grep -q "^  scan " && [ -f /etc/sane.d/test.conf ]; then
    mkdir -p sane
    printf 'test\n' >sane/dll.conf
    cp /etc/sane.d/test.conf sane/
    SANE_CONFIG_DIR=$work/sane
    export SANE_CONFIG_DIR
    feeder='source=Automatic Document Feeder'
    say "Four sides from SANE's test scanner, duplex, named as they arrive" \
        "zibname scan -s '$schema' -r SCAN -p scanned --duplex --device test:0 --option '$feeder' --option mode=Color --pages 4"
    "$zibname" scan -s "$schema" -r SCAN -p scanned --duplex --device test:0 --option "$feeder" \
        --option mode=Color --pages 4 --timeout 20

    say "The feeder jams on the next page: the partial page is removed, the message says how to go on" \
        "zibname scan --continue ... --option read-return-value=SANE_STATUS_JAMMED"
    "$zibname" scan --continue -s "$schema" -r SCAN -p scanned --duplex --device test:0 --option "$feeder" \
        --option mode=Color --option read-return-value=SANE_STATUS_JAMMED --timeout 20 2>&1 || echo "(exit status $?)"
    ls scanned/0001
fi

printf '\nThe demo ran in %s\n' "$work"
