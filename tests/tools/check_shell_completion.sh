#!/bin/bash
# Installs the build into a scratch prefix and asks a shell what Tab offers
# for command lines of the installed tool, each shell finding the script
# where it looks for packages' completions.
#
#   check_shell_completion.sh BUILD_DIR bash|zsh|fish
set -euo pipefail
build=$1
shell=$2
command -v "$shell" >/dev/null || { echo "no $shell here"; exit 77; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
export LC_ALL=C LANGUAGE='' HOME=$prefix PATH=$prefix/bin:/usr/bin:/bin XDG_DATA_DIRS=$prefix/share
fail=0

# What bash-completion offers for the line, one word a line, sorted.
offered_bash() {
    bash --norc --noprofile -c '
        source /usr/share/bash-completion/bash_completion
        line=$1
        read -ra COMP_WORDS <<<"$line"
        [[ $line == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
        __load_completion zibname || { echo "bash-completion found no script for zibname"; exit 1; }
        spec=$(complete -p zibname)
        function=${spec##*-F } function=${function%% *}
        "$function" zibname "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' _ "$1" | sed '/^$/d' | sort
}

# What fish offers, without the descriptions (its own set-up runs, which
# reads XDG_DATA_DIRS; HOME holds no user configuration).
offered_fish() {
    fish -c "complete -C '$1'" | cut -f1 | sort
}

expect() {
    local line=$1 want got
    # shellcheck disable=SC2086 # the words expected, one a line
    want=$(printf '%s\n' $2 | sort)
    got=$("offered_$shell" "$line")
    if [ "$got" != "$want" ]; then
        printf '%s: "%s<TAB>" offers\n%s\nnot\n%s\n' "$shell" "$line" "$got" "$want" >&2
        fail=1
    fi
}

# The commands the help lists, hidden ones left out.
commands=$(zibname --help | awk '/^Subcommands:/ { inside = 1; next } inside && NF == 0 { exit } inside { print $1 }')

case $shell in
bash)
    expect 'zibname st' store
    expect 'zibname store --in' --include
    expect 'zibname ' "$commands"
    expect 'zibname --js' --json
    expect 'zibname -q wa' watch
    expect 'zibname store -p out --co' '--continue --copy'
    expect 'zibname names --sheets 1:2 --si' --simplex
    # An option's value and the images are file names, which readline offers.
    expect 'zibname store --journal ' ''
    expect 'zibname store --copy ' ''
    # Every option each command's help lists, and no other.
    for command in $commands; do
        expect "zibname $command -" "$(zibname "$command" --help |
            awk '/^Options:/ { inside = 1; next } inside && NF == 0 { exit } inside && $1 ~ /^-/ { print $1 }' |
            tr ',' ' ')"
    done
    ;;
fish)
    # fish finds the script in vendor_completions.d of XDG_DATA_DIRS.
    expect 'zibname st' store
    expect 'zibname store --in' --include
    expect 'zibname ' "$commands"
    expect 'zibname -q wa' watch
    expect 'zibname store -p out --co' '--continue --copy'
    expect 'zibname watch --sett' --settle
    ;;
zsh)
    # Without a terminal zsh cannot be asked; the script must at least be
    # found on an fpath that includes the install's folder and load cleanly.
    script=$(find "$prefix/share/zsh" -name _zibname)
    [ -n "$script" ] || { echo "no _zibname under $prefix/share/zsh" >&2; exit 1; }
    head -1 "$script" | grep -qx '#compdef zibname'
    zsh -n "$script"
    zsh -f -c "fpath=(${script%/*} \$fpath); autoload -Uz compinit && compinit -u -d $prefix/zcompdump
               [[ \${_comps[zibname]} == _zibname ]] || { print -u2 'compinit did not take _zibname'; exit 1 }"
    for command in $commands; do
        grep -q "^        '$command')" "$script" || { echo "zsh: no case for $command" >&2; fail=1; }
    done
    ;;
esac
exit $fail
