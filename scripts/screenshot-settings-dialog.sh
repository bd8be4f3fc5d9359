#!/usr/bin/env bash
# Screenshot of the settings dialog as the real program shows it: starts
# kestrova-gui.exe under Wine in an Xvfb of its own, clicks the settings
# button and saves the screen around the two windows as a PNG.
#
#   scripts/screenshot-settings-dialog.sh [BUILD_DIR] [OUTPUT_PNG]
#
# BUILD_DIR is the Windows build (default build-win32); the picture goes to
# OUTPUT_PNG (default docs/settings-dialog.png). Everything it starts (Xvfb,
# a Wine prefix of its own, the program) it stops again.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-win32}
output=${2:-docs/settings-dialog.png}
exe="$(realpath "$build/app/kestrova-gui.exe")"
[ -f "$exe" ] || { echo "no $exe: build the Windows program first" >&2; exit 1; }
mkdir -p "$(dirname "$output")"
output="$(realpath "$output")"

work=$(mktemp -d)
xvfb_pid=""
export WINEPREFIX="$work/prefix" WINEDEBUG=-all LANG=ja_JP.UTF-8

stop_all() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap stop_all EXIT

Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" \
    2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

wineboot -i >/dev/null 2>&1

# The fixed-folder choice shows the folder edit and the browse button
# enabled, with a folder in the edit.
cd "$work"
printf '[Kestrova]\r\nSaveType=2\r\nLink=1\r\nSaveFolder=C:\\pages\r\n' >settings.ini
wine "$exe" >/dev/null 2>&1 &

main_window=""
for _ in $(seq 100); do
  main_window=$(xdotool search --onlyvisible --name '^Kestrova for GUI$' 2>/dev/null | head -1) && [ -n "$main_window" ] && break
  sleep 0.2
done
[ -n "$main_window" ] || { echo "the main window did not appear" >&2; exit 1; }

# The settings button: client 170, 50, size 60 x 27; with no window
# manager the X window is the client area.
xdotool mousemove --window "$main_window" 200 63 click 1

dialog=""
for _ in $(seq 50); do
  dialog=$(xdotool search --onlyvisible --name '^設定$' 2>/dev/null | head -1) && [ -n "$dialog" ] && break
  sleep 0.2
done
[ -n "$dialog" ] || { echo "the settings dialog did not appear" >&2; exit 1; }
sleep 1  # let both windows finish painting

import -window root -crop 300x300+0+0 +repage "$output"
echo "screenshot: $output"
