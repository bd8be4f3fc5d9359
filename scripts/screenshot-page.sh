#!/usr/bin/env bash
# Converts two examples with the command-line converter of a native build
# and saves pictures of their pages as headless Chromium shows them:
#   bash scripts/screenshot-page.sh build docs
# writes docs/page.png (examples/sample.txt, Shift_JIS),
# docs/page-utf8.png (examples/utf8-memo.txt, which the converter finds
# to be UTF-8) and docs/page-inline.png (examples/inline-links.txt, UTF-8,
# addresses glued to words), each as the converter makes it by default. Installs chromium when it is missing; needs
# fonts-ipafont-gothic for the Japanese text.
set -euo pipefail
build_dir=$(cd "${1:?usage: screenshot-page.sh BUILD_DIR FOLDER}" && pwd)
folder=$(realpath -m "${2:?usage: screenshot-page.sh BUILD_DIR FOLDER}")
cd "$(dirname "$0")/.."

if ! command -v chromium >/dev/null; then
  echo "screenshot-page: installing chromium"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq chromium >/dev/null
fi

work=$(mktemp -d /tmp/kestrova-page.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Chromium refuses to run as root inside its sandbox.
sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
mkdir -p "$folder"

# page_picture SOURCE PNG WIDTH,HEIGHT
page_picture() {
  local source=$1 png=$2 size=$3 page
  "$build_dir/cli/kestrova" --output-dir "$work" "$source"
  page=$work/$(basename "${source%.*}").html
  # A profile of its own, and nothing fetched or synchronised.
  rm -f "$png"
  timeout 60 chromium --headless --disable-gpu --no-first-run \
      --disable-background-networking --disable-component-update --disable-sync \
      --user-data-dir="$work/profile" "${sandbox[@]}" \
      --window-size="$size" --hide-scrollbars --screenshot="$png" "file://$page" \
      >/dev/null 2>&1
  [ -s "$png" ] || { echo "chromium saved no picture of $page" >&2; exit 1; }
  echo "saved $png"
}

page_picture examples/sample.txt "$folder/page.png" 880,290
page_picture examples/utf8-memo.txt "$folder/page-utf8.png" 880,240
page_picture examples/inline-links.txt "$folder/page-inline.png" 880,220
