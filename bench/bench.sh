#!/usr/bin/env bash
# Builds the converter and runs its benchmark; corpora are kept in
# build/bench between runs.
set -euo pipefail
cd "$(dirname "$0")/.."
# GNU time measures the peak memory.
if [ ! -x /usr/bin/time ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y -qq time >/dev/null
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target kestrova -j "$(nproc)" >/dev/null
python3 bench/run.py build/cli/kestrova build/bench "$@"
