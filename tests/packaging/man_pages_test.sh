#!/usr/bin/env bash
# The man pages: each renders without a warning from man and has the
# sections a reader looks for; a companion's page says all that its --help
# texts say: every option, every command with its example, every exit status.
#   man_pages_test.sh MAN_DIR BIN_PATH NAME...
# MAN_DIR holds NAME.1 or NAME.1.gz; BIN_PATH (folders joined by ':') holds
# the companions, whose names end in -cli.
set -o pipefail
usage="usage: man_pages_test.sh MAN_DIR BIN_PATH NAME..."
man_dir=${1:?$usage}
PATH=${2:?$usage}:$PATH
shift 2
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
export LC_ALL=C MANWIDTH=2000

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Runs of blanks as one space, so that texts compare whatever the line breaks.
flatten() { tr -s ' \n\t' '   ' | sed 's/^ //; s/ $//'; }
# The paragraph of a help text that starts with LABEL, on one line.
paragraph() { awk -v label="$1" 'index($0, label) == 1 { found = 1 } found && /^$/ { exit } found' | flatten; }

for name in "$@"; do
    page=$(ls "$man_dir/$name.1" "$man_dir/$name.1.gz" 2>/dev/null | head -1)
    [ -n "$page" ] || { fail "no man page for $name in $man_dir"; continue; }
    warnings=$(man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: man warns: $warnings"
    text=$(man -l "$page" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
        grep -qx "$section" <<<"$text" || fail "$name(1) has no $section section"
    done
    [[ $name == *-cli ]] || continue

    flat=$(flatten <<<"$text")
    help=$("$name" --help) || { fail "$name --help failed"; continue; }
    commands=$(awk '/^Commands:$/ { listing = 1; next } listing && /^$/ { exit } listing { print $1 }' <<<"$help")
    texts=("$help")
    for command in $commands; do
        command_help=$("$name" "$command" --help) || { fail "$name $command --help failed"; continue; }
        texts+=("$command_help")
        # The command's subsection, up to the next one, holds its example.
        usage_line=$(sed -n '1s/^Usage: //p' <<<"$command_help")
        section=$(awk -v heading="   $usage_line" '$0 == heading { inside = 1; next } inside && /^   [^ ]/ { exit } inside' <<<"$text")
        [ -n "$section" ] || fail "$name(1) has no subsection '$usage_line'"
        example=$(awk '/^Examples?:$/ { getline; print; exit }' <<<"$command_help" | flatten)
        [ -n "$example" ] || fail "$name $command --help gives no example"
        grep -qF -- "$example" <<<"$section" || fail "$name(1) lacks the example of $command: $example"
    done
    for help_text in "${texts[@]}"; do
        for option in $(grep -oE -- '(^|[ ,])--[a-z][a-z-]+' <<<"$help_text" | tr -d ' ,' | sort -u); do
            grep -qF -- "$option" <<<"$text" || fail "$name(1) does not mention $option"
        done
        status=$(paragraph "Exit status:" <<<"$help_text" | sed 's/^Exit status: //')
        [ -z "$status" ] || [[ $flat == *"$status"* ]] || fail "$name(1) lacks the exit status text: $status"
    done
done

[ "$failures" -eq 0 ] && echo "man pages: $* checked"
exit $((failures > 0))
