# Sourced by the program tests: a scratch folder, a virtual display, and waiting. Needs $width and $height.
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait; cleanup 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
    echo "$1" >&2
    cat "$work"/*.log >&2 2>/dev/null || true
    exit 1
}

# await WHAT COMMAND...
await() {
    for _ in $(seq 600); do
        "${@:2}" && return
        sleep 0.1
    done
    fail "Gave up waiting for $1."
}

Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -fbdir "$work" 3>"$work/display" 2>/dev/null &
await "the display" test -s "$work/display"
export DISPLAY=:$(<"$work/display") SDL_VIDEODRIVER=x11
