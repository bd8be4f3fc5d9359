#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the
# native build (engine and command-line converter, GoogleTest), again with
# the address and the undefined-behaviour sanitizers, the engine's tests
# with a short address limit, the fuzz targets for
# half a minute each, and the 32-bit Windows build under Wine in Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The native tests again under each sanitizer; their builds fail when the
# sanitizer is missing from the executables.
for sanitizer in Asan Ubsan; do
  dir=build-$(echo "$sanitizer" | tr A-Z a-z)
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$sanitizer" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done

# The engine's tests again with an address limit shorter than a scanned
# chunk (4096 bytes), so that addresses over the limit meet the writer's
# whole-address path too.
cmake -S . -B build-short-address -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS=-DKESTROVA_MAX_ADDRESS_TAIL=100 >/dev/null
cmake --build build-short-address --target engine_tests -j "$jobs"
build-short-address/tests/engine/engine_tests --gtest_brief=1
bash scripts/fuzz.sh 30 1

cmake -S . -B build-win32 -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake >/dev/null
cmake --build build-win32 -j "$jobs"
bash scripts/wine-ctest.sh build-win32
