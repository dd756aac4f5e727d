#!/bin/sh
# check_dialog_language.sh <tool> <tests dir>
# The tool takes the user's locale: under a German one its dialog's caption
# is German, under the C locale English. Needs a display and xdotool
# (exits 77, a skip, without them).
set -eu
tool=$1
tests=$2
[ -n "${DISPLAY:-}" ] || { echo "no display"; exit 77; }
command -v xdotool >/dev/null || { echo "no xdotool"; exit 77; }
work=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
sh "$tests/support/german_locale.sh" "$work/locales"

shows() { # <locale> <caption>
    LOCPATH="$work/locales" LANGUAGE=de LC_ALL=$1 "$tool" dialog >/dev/null 2>&1 &
    pid=$!
    # The title of the tool's own window, once it shows one. A look may fail
    # on a window that goes away meanwhile (xdotool then ends on an X
    # error): such a look is only tried again, and what counts is the title.
    # A minute: a program joining a busy accessibility bus may wait for it.
    title=
    for _ in $(seq 600); do
        for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
            title=$(xdotool getwindowname "$id" 2>/dev/null || true)
            [ -z "$title" ] || break 2
        done
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
    if [ "$title" != "$2" ]; then
        echo "under $1 the window was '$title', not '$2'"
        exit 1
    fi
}
shows de_DE.UTF-8 "Dateinamen-Schema"
shows C "File Naming Schema"
echo "the dialog speaks the locale's language"
