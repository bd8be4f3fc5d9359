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
# add_test and set_tests_properties lines, in $scratch/NAME.log, and its
# JUnit file in $scratch/NAME/build/junit.xml.
ctest_output() {
  mkdir -p "$scratch/$1"
  printf 'cmake_minimum_required(VERSION 3.16)\nproject(%s NONE)\nenable_testing()\n%s\n' \
      "$1" "$2" >"$scratch/$1/CMakeLists.txt"
  "$cmake" -S "$scratch/$1" -B "$scratch/$1/build" >/dev/null
  "$ctest" --test-dir "$scratch/$1/build" --output-on-failure -j 4 --output-junit junit.xml \
      >"$scratch/$1.log" 2>&1 || true
}

# Every way a test ends: passed, failed, not run (counted as failed),
# skipped by its exit status (saying why on its last line, or silent) or by
# its output as GoogleTest prints it (twice for one reason, and with XML's
# special characters), and disabled (left out of ctest's total).
ctest_output mixed '
add_test(NAME passes COMMAND true)
add_test(NAME passes_too COMMAND true)
add_test(NAME fails COMMAND false)
add_test(NAME is_missing COMMAND /nonexistent/program)
add_test(NAME skips COMMAND sh -c "echo checking; echo lintian is not installed; exit 77")
add_test(NAME skips_silently COMMAND sh -c "exit 77")
set_tests_properties(skips skips_silently PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME skips_in_gtest COMMAND printf "a.cpp:4: Skipped\\nAVX-512 paths, which this processor lacks\\n[  SKIPPED ] A.b (0 ms)\\n")
add_test(NAME skips_in_gtest_too COMMAND printf "a.cpp:4: Skipped\\nAVX-512 paths, which this processor lacks\\n[  SKIPPED ] A.c (0 ms)\\n")
add_test(NAME skips_for_root COMMAND printf "b.cpp:9: Skipped\\nruns as user <65534> & group, which needs root\\n[  SKIPPED ] B.a (0 ms)\\n")
set_tests_properties(skips_in_gtest skips_in_gtest_too skips_for_root PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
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
# Skips as --gtest_brief=1 prints them: each GTEST_SKIP's message, or none.
cat >"$scratch/gtest_brief_skips.log" <<'OUT'
Running main() from ./googletest/src/gtest_main.cc
d.cpp:444: Skipped
AVX-512 paths, which this processor lacks
d.cpp:444: Skipped
AVX-512 paths, which this processor lacks
d.cpp:450: Skipped
[==========] 3 tests from 1 test suite ran. (0 ms total)
[  PASSED  ] 0 tests.
[  SKIPPED ] 3 tests.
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
ctest_counts mixed 2 2 6
ctest_counts one_failure 0 1 0
ctest_counts passing 1 0 0
ctest_counts empty 0 0 0
gtest_counts gtest_mixed 3 1 1
gtest_counts gtest_passing 1 0 0
gtest_counts gtest_brief_skips 0 0 3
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

# Why each test was skipped: from ctest's JUnit file, with its text as the
# test wrote it, and grouped by reason for the summary, the most frequent
# first; from a GoogleTest program's lines, its skip messages.
expect "ctest_skip_reasons mixed" "$(printf 'skip reason: %s\n' 'lintian is not installed' \
    'no reason given' 'AVX-512 paths, which this processor lacks' \
    'AVX-512 paths, which this processor lacks' 'runs as user <65534> & group, which needs root' \
    disabled)" "$(ctest_skip_reasons "$scratch/mixed/build/junit.xml")"
ctest_skip_reasons "$scratch/mixed/build/junit.xml" >"$scratch/reasons.log"
expect "skip_lines ctest_counts" "$(printf '  %s\n' \
    '2 skipped: AVX-512 paths, which this processor lacks' '1 skipped: lintian is not installed' \
    '1 skipped: no reason given' '1 skipped: runs as user <65534> & group, which needs root' \
    '1 skipped: disabled')" "$(skip_lines ctest_counts "$scratch/reasons.log")"
expect "skip_lines gtest_counts" "$(printf '  %s\n' \
    '2 skipped: AVX-512 paths, which this processor lacks' '1 skipped: no reason given')" \
    "$(skip_lines gtest_counts "$scratch/gtest_brief_skips.log")"
expect "skip_lines gtest_counts, not brief" '  1 skipped: not here' \
    "$(skip_lines gtest_counts "$scratch/gtest_mixed.log")"
expect "skip_lines of a stage with no skips" '' \
    "$(skip_lines ctest_counts "$scratch/one_failure.log")"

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
fails() { ctest_with_reasons "$scratch/mixed/build" "$ctest" --test-dir "$scratch/mixed/build" -j 4; }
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
# stage has its line, with why its tests were skipped under it, the last
# line sums them and the run fails.
expect "a failed run's status" 1 "$(run_status fails passes)"
expect "a failed run's summary" "$(printf '%s\n' \
    'fails: 2 passed, 2 failed, 6 skipped' \
    '  2 skipped: AVX-512 paths, which this processor lacks' \
    '  1 skipped: lintian is not installed' '  1 skipped: no reason given' \
    '  1 skipped: runs as user <65534> & group, which needs root' '  1 skipped: disabled' \
    'passes: 1 passed, 0 failed, 0 skipped' '3 passed, 2 failed')" \
    "$(tail -n 8 "$scratch/run.log")"
expect "a passed run's status" 0 "$(run_status passes passes_again)"
expect "a passed run's last line" '2 passed, 0 failed' "$(tail -n 1 "$scratch/run.log")"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
