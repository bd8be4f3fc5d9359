#!/usr/bin/env bash
# Builds the converter and the floor and runs the benchmark:
#   bash bench/bench.sh [--shm] [ROUNDS] [--many-small-files]
# Corpora are kept in build/bench between runs; with --shm they are made
# in /dev/shm instead (a memory file system, so disk speed drops out) and
# removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
workdir=build/bench
if [ "${1:-}" = "--shm" ]; then
  workdir=/dev/shm/kestrova-bench-$$
  trap 'rm -rf "$workdir"' EXIT
  shift
fi
# GNU time measures the peak memory.
if [ ! -x /usr/bin/time ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y -qq time >/dev/null
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target kestrova -j 4 >/dev/null
mkdir -p build/bench
c++ -O2 -std=c++17 -o build/bench/floor bench/floor.cpp
python3 bench/run.py build/cli/kestrova build/bench/floor "$workdir" "$@"
