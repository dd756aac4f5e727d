#!/bin/sh
# check_translations.sh <build dir> <this dir> <configured locale dir>
# Installs into two prefixes, one of them moved afterwards, and a host linked
# against either shows the German texts under a German locale: the library
# finds its translations from its own place, not from where it was configured
# to be installed.
set -eu
build=$1
here=$2
configured=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$here/../support/german_locale.sh" "$work/locales"

cmake --install "$build" --prefix "$work/one" >/dev/null
cmake --install "$build" --prefix "$work/two" >/dev/null
mv "$work/two" "$work/moved"
lib=$(cd "$work/one" && ls -d lib*)
${CC:-cc} -std=c99 -Wall -Wextra -Werror -pedantic -o "$work/host" "$here/language_host.c" \
    -I"$work/one/include" -L"$work/one/$lib" -lzibname

cancel() { # <prefix> <locale>
    LOCPATH="$work/locales" LC_ALL=$2 LD_LIBRARY_PATH="$1/$lib" "$work/host"
}
for prefix in "$work/one" "$work/moved"; do
    text=$(cancel "$prefix" de_DE.UTF-8)
    [ "$text" = "Abbrechen" ] || { echo "German expected from $prefix, got '$text'"; exit 1; }
    text=$(cancel "$prefix" C)
    [ "$text" = "Cancel" ] || { echo "English expected from $prefix, got '$text'"; exit 1; }
done
# Without its catalogue, a prefix shows English, unless the configured
# locale directory holds one (an install on this machine).
if [ ! -e "$configured/de/LC_MESSAGES/zibname.mo" ]; then
    find "$work/moved" -name zibname.mo -delete
    text=$(cancel "$work/moved" de_DE.UTF-8)
    [ "$text" = "Cancel" ] || { echo "English expected without a catalogue, got '$text'"; exit 1; }
fi
echo "German texts found in both prefixes"
