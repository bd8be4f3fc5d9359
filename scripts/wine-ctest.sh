#!/usr/bin/env bash
# Runs the tests of a Windows build under Wine:
#   bash scripts/wine-ctest.sh build-win32 [CTEST_ARGUMENTS...]
# in a Wine prefix and an Xvfb display of the run's own, both stopped at
# the end. Arguments after the build folder go to ctest, such as a name
# filter: bash scripts/wine-ctest.sh build-win32 -R '^cli_test$'
set -euo pipefail
build_dir=$(cd "${1:?usage: wine-ctest.sh BUILD_DIR [CTEST_ARGUMENTS...]}" && pwd)
shift
cd "$(dirname "$0")"
source ./wine-session.sh

wine_session_start
# One test at a time: the tests share the prefix and its display.
ctest --test-dir "$build_dir" --output-on-failure "$@"
