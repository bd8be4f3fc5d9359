#!/usr/bin/env bash
# Installs what is missing, builds the command-line converter and converts
# the bundled Shift_JIS sample, saying where the page went.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --native
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target kestrova -j "$(nproc)" >/dev/null

mkdir -p build/sample
build/cli/kestrova --verbose --output-dir build/sample examples/sample.txt
echo "The page is $(pwd)/build/sample/sample.html (Shift_JIS; open it in a browser)."
