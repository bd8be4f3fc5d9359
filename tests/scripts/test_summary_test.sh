#!/usr/bin/env bash
# The stage counts and the summary of scripts/test.sh:
#   test_summary_test.sh TEST_SUMMARY_SH CMAKE CTEST
# ctest's counts come from real runs of small projects, GoogleTest's and
# the fuzz script's from their closing lines as they print them.
set -euo pipefail
summary=$1 cmake=$2 ctest=$3
source "$summary"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

expect() {  # WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    printf '%s:\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  fi
}

# ctest_output NAME TESTS: ctest's output for a project of the given
# add_test and set_tests_properties lines, in $scratch/NAME.log.
ctest_output() {
  mkdir -p "$scratch/$1"
  printf 'cmake_minimum_required(VERSION 3.16)\nproject(%s NONE)\nenable_testing()\n%s\n' \
      "$1" "$2" >"$scratch/$1/CMakeLists.txt"
  "$cmake" -S "$scratch/$1" -B "$scratch/$1/build" >/dev/null
  "$ctest" --test-dir "$scratch/$1/build" --output-on-failure -j 4 >"$scratch/$1.log" 2>&1 || true
}

# Every way a test ends: passed, failed, not run (counted as failed),
# skipped by its exit status or by its output as GoogleTest prints it, and
# disabled (left out of ctest's total).
ctest_output mixed '
add_test(NAME passes COMMAND true)
add_test(NAME passes_too COMMAND true)
add_test(NAME fails COMMAND false)
add_test(NAME is_missing COMMAND /nonexistent/program)
add_test(NAME skips COMMAND sh -c "exit 77")
set_tests_properties(skips PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME skips_in_gtest COMMAND sh -c "echo \"[  SKIPPED ] 1 test.\"")
set_tests_properties(skips_in_gtest PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME is_disabled COMMAND true)
set_tests_properties(is_disabled PROPERTIES DISABLED TRUE)'
ctest_output one_failure 'add_test(NAME fails COMMAND false)'
ctest_output passing 'add_test(NAME passes COMMAND true)'
ctest_output empty ''

cat >"$scratch/gtest_mixed.log" <<'OUT'
Running main() from ./googletest/src/gtest_main.cc
g.cpp:4: Failure
Expected equality of these values:
  1
  2
[  FAILED  ] A.Fails (0 ms)
g.cpp:5: Skipped
not here
[==========] 5 tests from 2 test suites ran. (0 ms total)
[  PASSED  ] 3 tests.
[  SKIPPED ] 1 test.
OUT
cat >"$scratch/gtest_passing.log" <<'OUT'
Running main() from ./googletest/src/gtest_main.cc
[==========] 1 test from 1 test suite ran. (0 ms total)
[  PASSED  ] 1 test.
OUT
# A test program that crashed before its closing lines.
cat >"$scratch/gtest_crashed.log" <<'OUT'
Running main() from ./googletest/src/gtest_main.cc
AddressSanitizer: heap-buffer-overflow
OUT
cat >"$scratch/fuzz_mixed.log" <<'OUT'
fuzz: document_fuzzer for 30 s with 1 workers
#81234: cov: 1201 ft: 4410 corp: 512/2Mb exec/s: 2707 rss: 90Mb
fuzz: document_fuzzer passed
fuzz: document_fuzzer_small for 30 s with 1 workers
==12== ERROR: libFuzzer: deadly signal
fuzz: document_fuzzer_small failed; the input is in build-fuzz/findings/
OUT
# The fuzz build failed: no target ran.
printf 'CMake Error: CMAKE_CXX_COMPILER not found\n' >"$scratch/fuzz_unbuilt.log"

while read -r counter log counts; do
  expect "$counter $log" "$counts" "$("$counter" "$scratch/$log.log")"
done <<'TABLE'
ctest_counts mixed 2 2 3
ctest_counts one_failure 0 1 0
ctest_counts passing 1 0 0
ctest_counts empty 0 0 0
gtest_counts gtest_mixed 3 1 1
gtest_counts gtest_passing 1 0 0
gtest_counts gtest_crashed
fuzz_counts fuzz_mixed 1 1 0
fuzz_counts fuzz_unbuilt
TABLE

# A stage's line: its counts, or one failure where its commands failed
# with no failed test counted or its output held no counts.
while IFS='|' read -r status counts line; do
  expect "stage_line $status '$counts'" "$line" "$(stage_line Release "$status" "$counts")"
done <<'TABLE'
0|5 0 1|Release: 5 passed, 0 failed, 1 skipped
8|5 2 0|Release: 5 passed, 2 failed, 0 skipped
2|5 0 0|Release: 5 passed, 1 failed, 0 skipped (exit status 2 with no failed test counted)
2||Release: 0 passed, 1 failed, 0 skipped (no test counts in its output; exit status 2)
0||Release: 0 passed, 1 failed, 0 skipped (no test counts in its output; exit status 0)
TABLE

# Runs as scripts/test.sh does, in a shell of its own (in a condition here,
# set -e would not act): run_stage for each stage named, then
# finish_stages. A stage "fails" runs the project of failing tests, one
# "passes" prints a passing test program's closing lines.
cat >"$scratch/run.sh" <<'RUN'
set -euo pipefail
source "$1"
ctest=$2 scratch=$3
shift 3
stage_logs=$scratch/stages
mkdir -p "$stage_logs"
fails() { "$ctest" --test-dir "$scratch/mixed/build" -j 4; }
passes() { cat "$scratch/gtest_passing.log"; }
for stage in "$@"; do
  case $stage in
    fails*) run_stage "$stage" ctest_counts fails ;;
    passes*) run_stage "$stage" gtest_counts passes ;;
  esac
done
finish_stages
RUN
run_status() {  # STAGE...: the run's status; its output in $scratch/run.log
  local status=0
  bash "$scratch/run.sh" "$summary" "$ctest" "$scratch" "$@" >"$scratch/run.log" 2>&1 || status=$?
  echo "$status"
}

# A failing stage, then one that passes: the later stage still runs, every
# stage has its line, the last line sums them and the run fails.
expect "a failed run's status" 1 "$(run_status fails passes)"
expect "a failed run's summary" "$(printf '%s\n' \
    'fails: 2 passed, 2 failed, 3 skipped' 'passes: 1 passed, 0 failed, 0 skipped' \
    '3 passed, 2 failed')" "$(tail -n 3 "$scratch/run.log")"
expect "a passed run's status" 0 "$(run_status passes passes_again)"
expect "a passed run's last line" '2 passed, 0 failed' "$(tail -n 1 "$scratch/run.log")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
