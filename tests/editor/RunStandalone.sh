#!/usr/bin/env bash
# Starts the standalone program on a virtual display with a fresh home folder, checks that
# its window comes up large enough to hold the editor at its default 1440 x 940 and that
# the program is still running five seconds later, then ends it.
set -euo pipefail

# Runs inside the virtual display.
check() {
    timeout 30 "$1" > "$HOME/program.log" 2>&1 &
    local pid=$! size="" started=$SECONDS

    while [ -z "$size" ] && [ $((SECONDS - started)) -lt 10 ]; do
        sleep 0.5
        kill -0 "$pid" 2> /dev/null || { echo "the program ended early"; cat "$HOME/program.log"; return 1; }
        size=$(xwininfo -root -tree | sed -n 's/.*"Quorvel": ("Quorvel".*  \([0-9]*x[0-9]*\)+.*/\1/p' | sort -t x -n -r | head -n 1)
    done

    [ -n "$size" ] || { echo "no window named Quorvel"; xwininfo -root -tree; return 1; }
    echo "window $size"

    while [ $((SECONDS - started)) -lt 5 ]; do sleep 0.5; done
    kill -0 "$pid" 2> /dev/null || { echo "the program ended"; cat "$HOME/program.log"; return 1; }

    kill "$pid"
    wait "$pid" || true

    local w=${size%x*} h=${size#*x}
    [ "$w" -ge 1440 ] && [ "$h" -ge 940 ] || { echo "the window is smaller than the editor"; return 1; }
}

if [ "${1:-}" = "--on-display" ]; then
    check "$2"
    exit
fi

program="$1"
home="$2"

rm -rf "$home"
mkdir -p "$home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" QV_PRESET= QV_PARAMS= QV_MONITOR=

command -v xwininfo > /dev/null || { echo "xwininfo (x11-utils) is needed to find the window"; exit 1; }
xvfb-run -a bash "$0" --on-display "$program"
