#!/bin/sh
# check_installed_language.sh <build dir> <tests dir>
# The installed tool finds its German catalogue from its own prefix, and
# still does once the installed tree is moved. Exits 77 (a skip) when no
# German locale can be built.
set -eu
build=$1
tests=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$tests/support/german_locale.sh" "$work/locales"
cmake --install "$build" --prefix "$work/first" >/dev/null
mv "$work/first" "$work/moved"
out=$(cd "$work" && LOCPATH="$work/locales" LANGUAGE= LC_ALL=de_DE.UTF-8 "$work/moved/bin/zibname" store --help)
case $out in
*"Aufruf: zibname store"*"Siehe zibname(1)."*) ;;
*) echo "the moved install is not German: $out"; exit 1 ;;
esac
echo "the moved install speaks German"
