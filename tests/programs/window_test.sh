#!/usr/bin/env bash
# window_test.sh KORVATH: the real program in a real window. It must draw the home screen, follow a click into the
# hangar, refuse a second copy, and end with status 0 when told to, also while it is still connecting.
set -euo pipefail

korvath=$1
width=1280
height=720
source "$(dirname "$0")/display.sh"

# The home screen's battle button is orange here, and nothing in the hangar is. The screen's file ends with its pixels.
shows_battle_button() {
    local screen=$work/Xvfb_screen0 x=930 y=640 blue green red
    read -r blue green red < <(od -An -tu1 -N3 -j $(($(stat -c%s "$screen") - 4 * (width * (height - y) - x))) "$screen")
    ((red > 200 && green > 130 && blue < 110))
}

left_home_screen() {
    xdotool mousemove 160 645 click 1
    ! shows_battle_button
}

stop() {
    kill "-$1" "$game"
    wait "$game" || fail "SIG$1 ended the game with status $?."
}

"$korvath" --data-dir "$work/data" --window "${width}x${height}" 2>"$work/game.log" &
game=$!
await "the home screen" shows_battle_button
await "the hangar" left_home_screen
if "$korvath" --data-dir "$work/data" 2>"$work/second.log" || ! grep -q "in use" "$work/second.log"; then
    fail "A second copy was not refused."
fi
stop TERM
! grep -E '^(error|exception):' "$work/game.log" || fail "The game logged an error."

"$korvath" --data-dir "$work/data" --server 127.0.0.1:1 2>"$work/offline.log" &
game=$!
await "an attempt to connect" grep -q "Can't connect" "$work/offline.log"
stop INT
