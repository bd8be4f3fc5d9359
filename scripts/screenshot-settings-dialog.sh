#!/usr/bin/env bash
# Starts the real kestrova-gui.exe under Wine in Xvfb, clicks its settings
# button and saves a screenshot of the open settings dialog over the main
# window:
#   bash scripts/screenshot-settings-dialog.sh build-win32 docs/settings-dialog.png
# Xvfb has no window manager, so neither window has a title bar.
set -euo pipefail
build_dir=$(cd "${1:?usage: screenshot-settings-dialog.sh BUILD_DIR PNG}" && pwd)
png=$(realpath -m "${2:?usage: screenshot-settings-dialog.sh BUILD_DIR PNG}")
cd "$(dirname "$0")"
source ./wine-session.sh

# Prints WIDTHxHEIGHT+X+Y of the X window with the given name.
window_geometry() {
  xwininfo -name "$1" |
    awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
         /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h "+" x "+" y}'
}

wait_for_window() {
  for _ in $(seq 100); do
    xwininfo -root -tree | grep -q "\"$1\"" && return 0
    sleep 0.2
  done
  echo "no window \"$1\" appeared" >&2
  return 1
}

wine_session_start
# The fixed-folder choice, so that the folder edit and the browse button
# are enabled and the edit shows a folder.
mkdir "$wine_session_dir/run"
printf '[Kestrova]\r\nSaveType=2\r\nLink=1\r\nSaveFolder=C:\\pages\r\n' \
    >"$wine_session_dir/run/settings.ini"
(cd "$wine_session_dir/run" && wine "$build_dir/app/kestrova-gui.exe") &
wait_for_window "Kestrova for GUI"
sleep 1  # let it paint

# The settings button's centre in client pixels (170, 50, size 60 x 27);
# the X window is the client area.
main_window=$(xwininfo -name "Kestrova for GUI" | awk '/Window id:/ {print $4}')
xdotool mousemove --window "$main_window" 200 63 click 1
wait_for_window "設定"
sleep 1  # let it paint

# Both windows: the dialog opens over the main window's top-left corner.
main=$(window_geometry "Kestrova for GUI")
dialog=$(window_geometry "設定")
geometry=$(echo "$main $dialog" | tr 'x+' '  ' | awk '{
  left = $3 < $7 ? $3 : $7; top = $4 < $8 ? $4 : $8
  right = $3 + $1 > $7 + $5 ? $3 + $1 : $7 + $5
  bottom = $4 + $2 > $8 + $6 ? $4 + $2 : $8 + $6
  print right - left "x" bottom - top "+" left "+" top }')
mkdir -p "$(dirname "$png")"
import -window root -crop "$geometry" "$png"
echo "saved $png"
