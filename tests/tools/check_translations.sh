#!/bin/sh
# check_translations.sh <fresh template> <po/tool folder>
# Fails when a text marked in the sources is missing from the committed
# template, when the template keeps a text the sources no longer have, or
# when a catalogue lacks a translation of one or holds a fuzzy or
# untranslated entry. The fix: cmake --build build --target tool-pot-update,
# then translate what it marks.
set -eu
fresh=$1
po=$2
status=0
msgcmp --use-untranslated "$po/zibname-tool.pot" "$fresh" ||
    { echo "the committed template lacks the texts above"; status=1; }
msgcmp --use-untranslated "$fresh" "$po/zibname-tool.pot" ||
    { echo "the committed template keeps texts the sources no longer have"; status=1; }
for catalogue in "$po"/*.po; do
    msgcmp "$catalogue" "$fresh" || { echo "$catalogue lacks translations"; status=1; }
    stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$catalogue" 2>&1) || status=1
    echo "$catalogue: $stats"
    case $stats in
    *fuzzy* | *untranslated*) echo "$catalogue is not complete"; status=1 ;;
    esac
done
exit $status
