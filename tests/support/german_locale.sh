#!/bin/sh
# german_locale.sh DIR: compiles the de_DE.UTF-8 locale into DIR, for
# LOCPATH=DIR, so German runs need no locale installed on the system.
# Exits 77 (a skip) when the locale sources (package locales) are missing.
set -eu
dir=$1
mkdir -p "$dir"
[ -f /usr/share/i18n/locales/de_DE ] || { echo "no locale sources (package locales)"; exit 77; }
localedef -i de_DE -f UTF-8 "$dir/de_DE.UTF-8" 2>/dev/null || [ -d "$dir/de_DE.UTF-8" ] || exit 77
