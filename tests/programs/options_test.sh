#!/usr/bin/env bash
# options_test.sh KORVATH: a bad command line ends the game at once with status 1 and one line that says what to do.
set -euo pipefail

korvath=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# refuses SAYS ARGUMENTS...: the game must end with status 1 and one line on stderr holding SAYS.
refuses() {
    local status=0
    timeout 30 "$korvath" "${@:2}" 2>"$log" >/dev/null || status=$?
    if [ "$status" -ne 1 ] || [ "$(wc -l <"$log")" -ne 1 ] || ! grep -qF -- "$1" "$log"; then
        echo "korvath $* ended with status $status and said:" >&2
        cat "$log" >&2
        exit 1
    fi
}

refuses "The data folder must be named" --data-dir ""
refuses "--help" --fullscreen
refuses "--help" --window 1280x720 --sound off
