#!/usr/bin/env bash
# Starts the standalone program on a virtual display with a fresh home folder, checks that
# its window comes up large enough to hold the editor at its default 1440 x 940 and that
# the program is still running five seconds later, then ends it and checks that it kept its
# settings in $XDG_CONFIG_HOME/Quorvel/Quorvel.settings, carried over from the framework's
# former ~/.config/Quorvel.settings, which stays as it was.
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

    # An interrupt makes the framework quit as from its menu; the frame saves on the way out.
    kill -INT "$pid"
    wait "$pid" || true

    local w=${size%x*} h=${size#*x}
    [ "$w" -ge 1440 ] && [ "$h" -ge 940 ] || { echo "the window is smaller than the editor"; return 1; }

    local settings="$XDG_CONFIG_HOME/Quorvel/Quorvel.settings"
    [ -f "$settings" ] || { echo "no settings file at $settings"; find "$HOME" -name '*.settings'; return 1; }
    grep -q 'name="windowX"' "$settings" || { echo "the frame did not save into $settings"; cat "$settings"; return 1; }
    grep -q 'name="formerSetting" val="kept"' "$settings" || { echo "the former settings were not carried over"; cat "$settings"; return 1; }
    cmp -s "$HOME/.config/Quorvel.settings" "$HOME/former.settings" || { echo "the former settings file changed"; return 1; }
}

if [ "${1:-}" = "--on-display" ]; then
    check "$2"
    exit
fi

program="$1"
home="$2"

rm -rf "$home"
mkdir -p "$home/.config"
export HOME="$home" XDG_CONFIG_HOME="$home/config" QV_PRESET= QV_PARAMS= QV_MONITOR=

# Settings as the framework's frame wrote them before they moved, with one value to follow.
cat > "$home/former.settings" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="formerSetting" val="kept"/>
</PROPERTIES>
EOF
cp "$home/former.settings" "$home/.config/Quorvel.settings"

command -v xwininfo > /dev/null || { echo "xwininfo (x11-utils) is needed to find the window"; exit 1; }
xvfb-run -a bash "$0" --on-display "$program"
