#!/usr/bin/env bash
# Takes the README's screenshots: the whole screen of a 1366 x 768 and of a 1280 x 720 laptop,
# with the main window (docs/zendrel-window*.png: the example job opened and computed, LCF,
# point method and map, "Conds" ticked) and with the plot window (docs/zendrel-plots*.png),
# in English and Japanese (-ja). The 1366 x 768 ones carry no size in their name, the others
# "-1280". The real program on its own Xvfb screen, driven by its Alt keys alone, so the
# script does not depend on where the controls are. Needs Xvfb, xdotool and ImageMagick's
# import. Run from anywhere after building:
#   scripts/screenshot-window.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# A short, tidy folder, since the window shows the paths.
work=/tmp/zendrel
if [ -e "$work" ]; then
    echo "$work is in the way: remove it first" >&2
    exit 1
fi
mkdir "$work"
xvfb=
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$work/runtime"
# Settings of this run's own: no size remembered from an earlier run.
export XDG_CONFIG_HOME="$work/config"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cp -r "$top/examples" "$work/examples"
cd "$work/examples"

key() { xdotool key "$1"; sleep "${2:-1}"; }

# screen size, language option, file suffix
shoot() {
    local display=:$((100 + RANDOM % 800))
    Xvfb "$display" -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=$display
    sleep 1
    rm -rf "$XDG_CONFIG_HOME"
    "$top/build/zendrel" "$2" example.json >/dev/null 2>&1 &
    app=$!
    local window
    window=$(xdotool search --sync --onlyvisible --name '^korvane$' | head -1)
    sleep 2
    xdotool windowfocus --sync "$window"
    key alt+l       # LCF
    key alt+c       # Calc. (point method)
    key alt+a 3     # Calc. (map)
    key alt+d       # Conds
    xdotool mousemove 5000 5000
    import -window root "$top/docs/zendrel-window$3.png"
    key alt+v 0.5   # View menu
    key g 2         # Show Graphs
    import -window root "$top/docs/zendrel-plots$3.png"
    kill "$app"
    wait "$app" 2>/dev/null || true
    app=
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    xvfb=
}

shoot 1366x768 -e ""
shoot 1366x768 -j -ja
shoot 1280x720 -e -1280
shoot 1280x720 -j -1280-ja
echo "docs/zendrel-window*.png and docs/zendrel-plots*.png taken"
