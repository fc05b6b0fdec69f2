#!/usr/bin/env bash
# data_folder_test.sh KORVATH: a full disk or a read-only data folder stops the game with one clear line, and leaves the
# saved game as it was. It mounts small file systems, so it needs root; elsewhere it is skipped.
set -euo pipefail

korvath=$1
width=640
height=360
source "$(dirname "$0")/display.sh"

mounts=()
cleanup() {
    for mount in "${mounts[@]}"; do umount "$mount"; done
}
mkdir -p "$work/probe"
if ! mount -t tmpfs -o size=64k tmpfs "$work/probe" 2>/dev/null; then
    echo "Mounting needs root here; skipped."
    exit 77
fi
umount "$work/probe"

# A saved game: the player's token on this side, the player on the server's.
"$korvath" --data-dir "$work/saved" --window "${width}x${height}" 2>"$work/first.log" &
game=$!
await "the saved game" test -s "$work/saved/preferences/embedded.json"
kill -TERM "$game"
wait "$game" || fail "The first run ended with status $?."
rm "$work/saved/lock"

# try NAME FOLDER REASON: the game must refuse that folder for that reason, quickly, and change none of its files.
try() {
    local before
    before=$(cd "$2" && find . -type f -exec md5sum {} + | sort)
    if timeout 30 "$korvath" --data-dir "$2" 2>"$work/$1.log"; then
        fail "The game played on a $1 data folder."
    fi
    [ "$(wc -l <"$work/$1.log")" -eq 1 ] && grep -q "$3" "$work/$1.log" || fail "The $1 data folder was not named clearly."
    [ "$(cd "$2" && find . -type f -name lock -prune -o -type f -exec md5sum {} + | sort)" = \
        "$(grep -v ' ./lock$' <<<"$before")" ] || fail "The $1 data folder was changed."
}

mkdir "$work/full"
mount -t tmpfs -o size=4m tmpfs "$work/full"
mounts+=("$work/full")
cp -a "$work/saved/." "$work/full"
dd if=/dev/zero of="$work/full/filler" bs=4k 2>/dev/null || true
try full "$work/full" "No space left"

mkdir "$work/readonly"
cp -a "$work/saved/." "$work/readonly"
mount --bind "$work/readonly" "$work/readonly"
mounts+=("$work/readonly")
mount -o remount,bind,ro "$work/readonly"
try read-only "$work/readonly" "Read-only"
