#!/usr/bin/env bash
# Starts the real kestrova-gui.exe under Wine in Xvfb and saves pictures of
# its main window and of its settings dialog, opened with a click on the
# settings button, both with the title bars Wine draws:
#   bash scripts/screenshot-windows.sh build-win32 docs
# writes docs/main-window.png and docs/settings-dialog.png.
# Needs fonts-wine for the caption buttons' glyphs.
set -euo pipefail
build_dir=$(cd "${1:?usage: screenshot-windows.sh BUILD_DIR FOLDER}" && pwd)
folder=$(realpath -m "${2:?usage: screenshot-windows.sh BUILD_DIR FOLDER}")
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

# A crop of the root window: +repage drops the root's canvas and the crop's
# place on it, which browsers ignore but other viewers show; no time is
# written, so that the same windows give the same file.
screenshot() {
  import -window root -crop "$1" +repage -define png:exclude-chunk=date,time "$2"
  echo "saved $2"
}

wine_session_start
wine_session_draw_title_bars
mkdir -p "$folder"
# The fixed-folder choice, so that the dialog's folder edit and browse
# button are enabled and the edit shows a folder.
mkdir "$wine_session_dir/run"
printf '[Kestrova]\r\nSaveType=2\r\nLink=1\r\nSaveFolder=C:\\pages\r\n' \
    >"$wine_session_dir/run/settings.ini"
(cd "$wine_session_dir/run" && wine "$build_dir/app/kestrova-gui.exe") &
wait_for_window "Kestrova for GUI"
sleep 1  # let it paint
main=$(window_geometry "Kestrova for GUI")
screenshot "$main" "$folder/main-window.png"

# The settings button's centre: 170, 50 (size 60 x 27) in the client area,
# inside a frame 3 pixels wide below a title bar 19 pixels high.
read -r left top < <(echo "$main" | tr 'x+' '  ' | awk '{print $3, $4}')
xdotool mousemove $((left + 3 + 200)) $((top + 22 + 63)) click 1
wait_for_window "設定"
sleep 1  # let it paint

# Both windows: the dialog opens over the main window's top-left corner.
dialog=$(window_geometry "設定")
geometry=$(echo "$main $dialog" | tr 'x+' '  ' | awk '{
  left = $3 < $7 ? $3 : $7; top = $4 < $8 ? $4 : $8
  right = $3 + $1 > $7 + $5 ? $3 + $1 : $7 + $5
  bottom = $4 + $2 > $8 + $6 ? $4 + $2 : $8 + $6
  print right - left "x" bottom - top "+" left "+" top }')
screenshot "$geometry" "$folder/settings-dialog.png"
