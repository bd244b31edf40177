#!/usr/bin/env bash
# The bash completion of the four programs, loaded the way bash-completion
# loads it (by the program's name, from a completions folder), completing
# real command lines against the real programs on the simulated backend:
#   completion_test.sh COMPLETIONS_DIR BIN_DIR...
# COMPLETIONS_DIR holds the completion file under each program's name.
set -o pipefail
completions=${1:?usage: completion_test.sh COMPLETIONS_DIR BIN_DIR...}
shift
for dir in "$@"; do PATH=$dir:$PATH; done
source /usr/share/bash-completion/bash_completion || { echo "FAIL: bash-completion is not installed"; exit 1; }
BASH_COMPLETION_USER_DIR=$(dirname "$completions")
[ "$(basename "$completions")" = completions ] || { echo "FAIL: $completions is not a completions folder"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for program in ferrowick-cli loopwarden-cli ferrowick loopwarden; do
    _completion_loader "$program" 2>/dev/null
    complete -p "$program" >/dev/null 2>&1 || fail "no completion loaded for $program"
done

# Completes LINE as bash would with the cursor at its end: words split at
# blanks and at '=' (a word break of readline's), then the function that
# `complete -p` names for the program.
complete_line() {
    local line=$1 word
    COMP_WORDS=()
    for word in $line; do
        while [[ $word == *=* ]]; do
            [[ -n ${word%%=*} ]] && COMP_WORDS+=("${word%%=*}")
            COMP_WORDS+=("=")
            word=${word#*=}
        done
        [[ -n $word ]] && COMP_WORDS+=("$word")
    done
    [[ $line == *[\ =] ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    local function
    function=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
    COMPREPLY=()
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# expect LINE EXACT-REPLY: the completions, sorted, are exactly these.
expect() {
    local got
    got=$(complete_line "$1")
    [ "$got" = "$2" ] || fail "'$1' completes to '$got', expected '$2'"
}

# expect_all LINE WORD...: the completions include each word.
expect_all() {
    local line=$1 got word
    shift
    got=" $(complete_line "$line") "
    for word in "$@"; do
        [[ $got == *" $word "* ]] || fail "'$line' completes to '$got', without '$word'"
    done
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" && mkdir folder && touch presets.mid os.syx notes.txt

# Commands and options, from the programs' help.
expect_all "ferrowick-cli " ports info receive send convert
expect "ferrowick-cli rec" "receive"
expect_all "ferrowick-cli -" --help --version --backend= --verbose
expect_all "ferrowick-cli receive --" --help --in= --output= --track-name= --instrument= --backend=
expect_all "ferrowick-cli --backend simulated send presets.mid -" --out= --channel= --yes
expect_all "loopwarden-cli " --list --out= --in= --random --backend= --verbose
expect "ferrowick -" "--backend --help --version"

# Option values.
expect "ferrowick-cli --backend " "alsa simulated"
expect "ferrowick-cli --backend=s" "simulated"
expect "loopwarden --backend " "alsa simulated"
expect "ferrowick --backend=s" "simulated"
expect "ferrowick-cli send presets.mid -c 1" "1 10 11 12 13 14 15 16"
expect "ferrowick-cli receive --in 0 -t " ""

# Port numbers, from the port list of the backend on the line.
expect "ferrowick-cli --backend simulated receive --in " "0"
expect "ferrowick-cli receive --backend=simulated --in=" "0"
expect "ferrowick-cli send presets.mid --backend simulated --out " "0"
expect "loopwarden-cli --backend simulated --out " "0"
expect "loopwarden-cli --in=1 --backend=simulated -i " "0"

# Files: dumps (and folders that may hold them), nothing for 'ports'.
expect "ferrowick-cli info " "folder os.syx presets.mid"
expect "ferrowick-cli receive --in 0 -o " "folder os.syx presets.mid"
expect "ferrowick-cli convert presets.mid o" "os.syx"
expect "ferrowick-cli ports " ""

[ "$failures" -eq 0 ] && echo "completion: all cases passed"
exit $((failures > 0))
