#!/usr/bin/env bash
# Writes a terminal companion's man page from its --help texts, with help2man:
#   companion-man-page.sh PROGRAM VERSION DATE INCLUDE_FILE OUTPUT
# The page holds the program's help, then a COMMANDS section with the help of
# every command that the program's help lists under "Commands:" (each with
# its options, exit status and example), and an EXIT STATUS section made from
# the help's "Exit status:" paragraph. INCLUDE_FILE adds what no help says
# (help2man's --include format: NAME, SEE ALSO, ...). DATE, the release's
# date as the changelog gives it, dates the page.
set -euo pipefail
usage="usage: companion-man-page.sh PROGRAM VERSION DATE INCLUDE_FILE OUTPUT"
program=${1:?$usage}
version=${2:?$usage}
date=${3:?$usage}
include=${4:?$usage}
output=${5:?$usage}
SOURCE_DATE_EPOCH=$(date -d "$date" +%s)
export SOURCE_DATE_EPOCH

help2man_with() {
    help2man --no-info --version-string="$version" --help-option="$1" ${2:+--include="$2"} "$program"
}

# Examples stay one command a line; help2man fills an indented block.
verbatim_examples() {
    awk '
        /^\.SH EXAMPLES$/ || /^\.SS "Examples?:"$/ { examples = 1; print; next }
        examples && /^\.IP$/ { print; print ".nf"; open = 1; next }
        examples && open && /^\.(SH|SS|PP|TP|IP)/ { print ".fi"; open = 0; examples = 0 }
        { print }
        END { if (open) print ".fi" }'
}

# A command's page without its head (NAME, SYNOPSIS): a subsection named by
# the command's usage line, its texts as paragraphs.
command_section() {
    local command=$1 usage_line
    usage_line=$("$program" "$command" --help | sed -n '1s/^Usage: //p' | sed 's/-/\\-/g')
    printf '.SS "%s"\n' "$usage_line"
    help2man_with "$command --help" | verbatim_examples | awk '
        /^\.SH DESCRIPTION$/ { body = 1; next }
        !body { next }
        /^\.SH EXAMPLES$/ { print ".PP"; print "Examples:"; next }
        /^\.SS "Examples?:"$/ { sub(/^\.SS "/, ""); sub(/"$/, ""); print ".PP"; print; next }
        /^\.SH / { print ".PP"; next }
        { print }'
}

# The help's "Exit status:" paragraph, without its label, as roff text.
exit_status_text() {
    "$program" --help | awk '
        /^Exit status:/ { found = 1; sub(/^Exit status: */, "") }
        found && /^$/ { exit }
        found { print }' | sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^[.']/\\\\\&&/"
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
commands=$("$program" --help | awk '/^Commands:$/ { list = 1; next } list && /^$/ { exit } list { print $1 }')
{
    cat "$include"
    if [ -n "$commands" ]; then
        echo "[COMMANDS]"
        echo "Each command takes \\-\\-help for its own help."
        for command in $commands; do
            command_section "$command"
        done
    fi
    echo "[EXIT STATUS]"
    exit_status_text
    if [ -n "$commands" ]; then
        echo ".PP"
        echo "Under COMMANDS, each command says what its statuses mean for it."
    fi
} >"$scratch/include.h2m"

# In the description, the options after the commands get a section of their
# own, and the exit status paragraph has moved to its section.
help2man_with --help "$scratch/include.h2m" | verbatim_examples | awk '
    /^\.SH / { description = ($0 == ".SH DESCRIPTION") }
    skip && /^\./ { skip = 0 }
    skip { next }
    description && /^\.(PP|TP)$/ { held = $0; next }
    held != "" {
        if (held == ".PP" && /^Exit status:/) { skip = 1; held = ""; next }
        if (held == ".TP" && /^\\fB\\-/ && !options) { print ".SH OPTIONS"; options = 1 }
        print held; held = ""
    }
    { print }' >"$scratch/page.1"
mv "$scratch/page.1" "$output"
