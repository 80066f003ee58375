#!/usr/bin/env bash
# Takes the README's screenshots, docs/zendrel-window.png, docs/zendrel-plots.png and their
# Japanese forms (-ja): the real program on its own Xvfb screen, the example job opened and
# computed (LCF, point method, map), the plot window shown. Needs Xvfb, xdotool and
# ImageMagick's import. Run from anywhere after building:
#   scripts/screenshot-window.sh
# The click positions belong to the window at its first size on a 1600 x 1200 screen.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# A short, tidy folder, since the window shows the paths.
work=/tmp/zendrel
if [ -e "$work" ]; then
    echo "$work is in the way: remove it first" >&2
    exit 1
fi
mkdir "$work"
display=:$((100 + RANDOM % 800))
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null && wait "$app" 2>/dev/null
    kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cp -r "$top/examples" "$work/examples"
cd "$work/examples"
sleep 1

click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }

# language option, file suffix, then the buttons: LCF, Calc. (point method), Calc. (map), Show Graphs
shoot() {
    "$top/build/zendrel" "$1" example.json >/dev/null 2>&1 &
    app=$!
    local window
    window=$(xdotool search --sync --onlyvisible --name '^korvane$' | head -1)
    xdotool windowmove "$window" 0 0
    sleep 3
    click "$3" 275
    click "$4" 275
    click "$5" 591 3
    xdotool mousemove 1590 1190
    sleep 1
    import -window "$window" "$top/docs/zendrel-window$2.png"
    click "$6" "$7" 2
    local plots
    plots=$(xdotool search --onlyvisible --name '^(Plots|グラフ)' | head -1)
    xdotool windowmove "$plots" 0 0
    sleep 1
    import -window "$plots" "$top/docs/zendrel-plots$2.png"
    kill "$app"
    wait "$app" 2>/dev/null || true
    app=
}

shoot -e "" 178 725 113 171 219
shoot -j -ja 120 761 134 124 218
echo "docs/zendrel-window.png, docs/zendrel-plots.png and their -ja forms taken"
