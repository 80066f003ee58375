#!/usr/bin/env bash
# Takes docs/zendrel-window.png and docs/zendrel-plots.png: the real program under Xvfb with the example loaded as
# the README's walkthrough does it (needs xvfb, xdotool and ImageMagick's import).
# Run from the top folder after building: xvfb-run -a -s "-screen 0 1280x1024x24" scripts/screenshot-window.sh
# The click positions belong to the window at its first size (869 pixels wide, English).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# A short, tidy folder, since the window shows the paths.
work=/tmp/zendrel
if [ -e "$work" ]; then echo "$work is in the way: remove it first" >&2; exit 1; fi
mkdir -p "$work/examples"
cp "$top"/examples/*.dat "$top"/examples/example.json "$work/examples/"
rm -f "$work"/examples/example_map*
export XDG_RUNTIME_DIR="$work/runtime"; mkdir -m 700 "$XDG_RUNTIME_DIR"
cd "$work/examples"
"$top/build/zendrel" -e & APP=$!
WID=$(xdotool search --sync --onlyvisible --name '^korvane$' | head -1)
sleep 1
click() { xdotool mousemove --window "$WID" "$1" "$2" click 1; sleep 0.4; }
choose() { # the Sel. button at x y, then the file names typed into its dialog
  click "$1" "$2"
  D=$(xdotool search --sync --onlyvisible --name '^Open$' | head -1)
  xdotool windowfocus --sync "$D"; sleep 0.3
  xdotool type --delay 20 "$3"; xdotool key Return; sleep 0.7
}
choose 141 49 ref_v2.dat
choose 141 77 ref_v3.dat
choose 141 105 target.dat
choose 141 133 blank.dat
choose 599 533 '"row1_8313eV.dat" "row2_8381eV.dat" "row3_8390eV.dat" "row4_8404.5eV.dat" "row5_8460eV.dat" "row6_8475eV.dat"'
click 76 309    # T.Ratio. of row 1
click 76 449    # T.Ratio. of row 6
click 793 253   # Conds
click 184 307   # Use Vic of the references, off
click 546 253   # Calc. (point method)
click 178 253   # LCF
click 247 674   # Calc. (map)
click 610 674; xdotool type --delay 20 example_map.dat
click 811 674   # Write
xdotool windowsize --sync "$WID" 1180 860; xdotool mousemove 1270 1010; sleep 1
import -window "$WID" "$top/docs/zendrel-window.png"
click 172 197   # Show Graphs
sleep 1.5
PW=$(xdotool search --onlyvisible --name "^Plots$" | head -1)
xdotool windowmove "$PW" 0 0; sleep 1
import -window "$PW" "$top/docs/zendrel-plots.png"
kill "$APP"; wait "$APP" || true
rm -rf "$work"
