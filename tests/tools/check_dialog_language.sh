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
holder=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; [ -z "$holder" ] || kill "$holder" 2>/dev/null || true; rm -rf "$work"' EXIT
sh "$tests/support/german_locale.sh" "$work/locales"

# A virtual X server resets itself whenever its last client leaves, and
# refuses connections while it does: each look below is a client that comes
# and goes, and a tool connecting at that moment would find no screen. One
# connection held for the whole check keeps the server from resetting; it
# is known to stand once xdotool has answered through it.
mkfifo "$work/held"
xdotool getmouselocation sleep 3600 >"$work/held" 2>/dev/null &
holder=$!
read -r _ <"$work/held" || { echo "xdotool cannot reach the display"; exit 1; }

# look <locale>: starts the tool and sets title to the title of its own
# window once it shows one, then ends the tool. A look may fail on a window
# that goes away meanwhile (xdotool then ends on an X error): such a look is
# only tried again, and what counts is the title. A minute: a program
# joining a busy accessibility bus may wait for it. Sets ended to the tool's
# status when it ended before showing a window.
look() {
    LOCPATH="$work/locales" LANGUAGE=de LC_ALL=$1 "$tool" dialog >/dev/null 2>"$work/err" &
    pid=$!
    title=
    ended=
    for _ in $(seq 600); do
        for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
            title=$(xdotool getwindowname "$id" 2>/dev/null || true)
            [ -z "$title" ] || break 2
        done
        if ! kill -0 "$pid" 2>/dev/null; then
            ended=0
            wait "$pid" 2>/dev/null || ended=$?
            pid=
            return
        fi
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
}

shows() { # <locale> <caption>
    look "$1"
    if [ "$title" != "$2" ]; then
        echo "under $1 the window was '$title', not '$2' (ended: ${ended:-no}; $(cat "$work/err"))"
        exit 1
    fi
}
shows de_DE.UTF-8 "Dateinamen-Schema"
shows C "File Naming Schema"
echo "the dialog speaks the locale's language"
