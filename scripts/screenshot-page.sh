#!/usr/bin/env bash
# Converts the bundled sample with the command-line converter of a native
# build and saves a picture of the page as headless Chromium shows it:
#   bash scripts/screenshot-page.sh build docs/page.png
# Needs chromium and, for the Japanese text, fonts-ipafont-gothic.
set -euo pipefail
build_dir=$(cd "${1:?usage: screenshot-page.sh BUILD_DIR PNG}" && pwd)
png=$(realpath -m "${2:?usage: screenshot-page.sh BUILD_DIR PNG}")
cd "$(dirname "$0")/.."

work=$(mktemp -d /tmp/kestrova-page.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build_dir/cli/kestrova" --output-dir "$work" examples/sample.txt

# A profile of its own, and nothing fetched or synchronised; Chromium
# refuses to run as root inside its sandbox.
sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
mkdir -p "$(dirname "$png")"
timeout 60 chromium --headless --disable-gpu --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" "${sandbox[@]}" \
    --window-size=880,290 --hide-scrollbars --screenshot="$png" "file://$work/sample.html" \
    >/dev/null 2>&1
[ -s "$png" ] || { echo "chromium saved no picture" >&2; exit 1; }
echo "saved $png"
