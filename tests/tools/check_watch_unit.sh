#!/bin/bash
# Installs the build into a scratch prefix, has systemd check the installed
# user unit, and runs the command line the unit gives a user's set-up made
# as the man page shows it.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
unit=$prefix/lib/systemd/user/zibname-watch@.service
man=$prefix/share/man/man1/zibname.1
tool=$prefix/bin/zibname
fail() { echo "$*" >&2; exit 1; }

# Both name the tool and the unit where they were installed.
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
[ "${exec_start%% *}" = "$tool" ] || fail "the unit runs ${exec_start%% *}, not $tool"
grep -qF "$unit" "$man" || fail "the man page does not name $unit"
grep -qF "$tool" "$man" || fail "the man page does not name $tool"
if grep -n '@[A-Z_]*@\|/usr/bin/zibname' "$man"; then fail "the man page names a path it was not installed at"; fi

if command -v systemd-analyze >/dev/null; then
    # verify needs no running manager, only a runtime folder; Documentation=
    # is checked with man, which should find the installed page, where there
    # is a man (a system without one has only the page's file, seen above).
    mkdir -m 700 "$prefix/run"
    man_check=--man=yes
    command -v man >/dev/null || man_check=--man=no
    out=$(XDG_RUNTIME_DIR=$prefix/run MANPATH=$prefix/share/man HOME=$prefix \
        systemd-analyze verify --user $man_check "$unit" 2>&1) || fail "systemd-analyze verify: $out"
    [ -z "$out" ] || fail "systemd-analyze verify: $out"
else
    echo "no systemd-analyze here: the unit is not verified"
fi

# A user's set-up, then the unit's command line as systemd would expand it
# for the instance "office": %E and %i replaced, $OPTIONS split into words,
# ${INBOX} one word.
home=$prefix/home
config=$home/.config
mkdir -p "$config/zibname" "$home/inbox"
(cd "$home" && "$tool" save "$config/zibname/watch.ini" --section office -s '$$$$####.pdf;' -r SCAN -p scans) >/dev/null
printf 'INBOX=%s\nOPTIONS="--once --settle 0"\n' "$home/inbox" >"$config/zibname/office.env"
echo one >"$home/inbox/a.pdf"
echo two >"$home/inbox/b.pdf"
set -a
# shellcheck disable=SC1091
. "$config/zibname/office.env"
set +a
line=${exec_start//%E/$config}
line=${line//%i/office}
argv=()
for word in $line; do
    case $word in
    \$\{*\}) name=${word#??} name=${name%?} && argv+=("${!name}") ;;
    \$*) name=${word#?} && read -ra split <<<"${!name}" && argv+=("${split[@]}") ;;
    *) argv+=("$word") ;;
    esac
done
(cd "$home" && HOME=$home "${argv[@]}") >/dev/null
[ "$(cat "$home/scans/SCAN0001.pdf")" = one ] && [ "$(cat "$home/scans/SCAN0002.pdf")" = two ] ||
    fail "the unit's command line did not store the inbox: $(ls -R "$home")"
echo "unit verified and its command line ran: ${argv[*]}"
