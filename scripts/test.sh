#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, in
# stages: the native build (engine and command-line converter, GoogleTest),
# again with the address and the undefined-behaviour sanitizers, the
# engine's tests with a short address limit, the fuzz targets for half a
# minute each, and the 32-bit Windows build under Wine in Xvfb. A stage
# that fails does not stop the later ones. The run ends with a line for
# each stage (its tests passed, failed and skipped, and under it why each
# was skipped, as "7 skipped: REASON") and, last, the whole run's "N
# passed, N failed"; it exits non-zero when any stage failed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/test-summary.sh

bash scripts/setup.sh

jobs=$(nproc)
stage_logs=$(mktemp -d /tmp/kestrova-test.XXXXXX)
trap 'rm -rf "$stage_logs"' EXIT

# Each stage's steps are joined by && (see run_stage).

# The native tests in BUILD_DIR of BUILD_TYPE; the sanitizer builds fail
# when the sanitizer is missing from the executables.
native_stage() {
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE="$2" >/dev/null &&
    cmake --build "$1" -j "$jobs" &&
    ctest_with_reasons "$1" ctest --test-dir "$1" --output-on-failure -j "$jobs"
}

# The engine's tests again with an address limit shorter than a scanned
# chunk (4096 bytes), so that addresses over the limit meet the writer's
# whole-address path too.
short_address_stage() {
  cmake -S . -B build-short-address -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS=-DKESTROVA_MAX_ADDRESS_TAIL=100 >/dev/null &&
    cmake --build build-short-address --target engine_tests -j "$jobs" &&
    build-short-address/tests/engine/engine_tests --gtest_brief=1
}

wine_stage() {
  cmake -S . -B build-win32 -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake >/dev/null &&
    cmake --build build-win32 -j "$jobs" &&
    ctest_with_reasons build-win32 bash scripts/wine-ctest.sh build-win32
}

run_stage Release ctest_counts native_stage build Release
run_stage ASan ctest_counts native_stage build-asan Asan
run_stage UBSan ctest_counts native_stage build-ubsan Ubsan
run_stage short-address gtest_counts short_address_stage
run_stage fuzz fuzz_counts bash scripts/fuzz.sh 30 1
run_stage Wine ctest_counts wine_stage
finish_stages
