#!/usr/bin/env bash
# Starts the real kestrova-gui.exe under Wine in Xvfb and saves a
# screenshot of its window:
#   bash scripts/screenshot-main-window.sh build-win32 docs/main-window.png
# Xvfb has no window manager, so the picture shows the client area only.
set -euo pipefail
build_dir=$(cd "${1:?usage: screenshot-main-window.sh BUILD_DIR PNG}" && pwd)
png=$(realpath -m "${2:?usage: screenshot-main-window.sh BUILD_DIR PNG}")
cd "$(dirname "$0")"
source ./wine-session.sh

wine_session_start
# An empty current directory: the program starts with its defaults.
mkdir "$wine_session_dir/run"
(cd "$wine_session_dir/run" && wine "$build_dir/app/kestrova-gui.exe") &
for _ in $(seq 100); do
  xwininfo -root -tree | grep -q '"Kestrova for GUI"' && break
  sleep 0.2
done
sleep 1  # let it paint
geometry=$(xwininfo -name "Kestrova for GUI" |
  awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
       /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h "+" x "+" y}')
mkdir -p "$(dirname "$png")"
import -window root -crop "$geometry" "$png"
echo "saved $png"
