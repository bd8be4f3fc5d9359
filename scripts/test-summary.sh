# Sourced by scripts/test.sh: runs its stages one after the other, each
# whatever became of the ones before, and sums them up. A stage's counts
# come from its test runner's own closing lines, each counter printing
# "PASSED FAILED SKIPPED", or nothing when its output holds no counts.

# From ctest's output. ctest counts skipped tests among the passed ("N%
# tests passed" is all but the failed) and lists them as not run, with the
# disabled tests, which it leaves out of its total.
ctest_counts() {
  awk '
    / tests passed, [0-9]+ tests? failed out of [0-9]+$/ {
      found = 1; total = $NF; failed = $4; skipped = 0; disabled = 0; list = 0
    }
    /^No tests were found/ { found = 1; total = 0; failed = 0 }
    /^The following tests did not run:$/ { list = 1; next }
    list && /\(Skipped\)$/ { ++skipped; next }
    list && /\(Disabled\)$/ { ++disabled; next }
    { list = 0 }
    END { if (found) print total - failed - skipped, failed, skipped + disabled }
  ' "$1"
}

# From a GoogleTest program's closing lines (the same with --gtest_brief=1,
# which lists no failed tests after them): they give the tests run, passed
# and skipped, and the rest failed.
gtest_counts() {
  awk '
    /^\[==========\] [0-9]+ tests? from .* ran\./ { found = 1; total = $2 }
    /^\[  PASSED  \] [0-9]+ tests?\.$/ { passed = $4 }
    /^\[  SKIPPED \] [0-9]+ tests?[.,]/ { skipped = $4 }
    END { if (found) print passed + 0, total - passed - skipped, skipped + 0 }
  ' "$1"
}

# From scripts/fuzz.sh: a test for each target, from the line that ends it.
fuzz_counts() {
  awk '
    /^fuzz: [^ ]+ passed$/ { ++passed }
    /^fuzz: [^ ]+ failed/ { ++failed }
    END { if (passed + failed) print passed + 0, failed + 0, 0 }
  ' "$1"
}

# stage_line NAME STATUS COUNTS: the summary line of a stage whose commands
# ended with STATUS and whose output gave COUNTS. A stage that failed with
# no failed test counted (its build failed, a test program crashed), or
# whose output holds no counts, counts as one failed test, so that the
# run's last line cannot read "0 failed" for a run that failed.
stage_line() {
  local name=$1 status=$2 passed=0 failed=0 skipped=0 note=""
  if [ -z "$3" ]; then
    failed=1 note=" (no test counts in its output; exit status $status)"
  else
    read -r passed failed skipped <<<"$3"
    if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then
      failed=1 note=" (exit status $status with no failed test counted)"
    fi
  fi
  echo "$name: $passed passed, $failed failed, $skipped skipped$note"
}

# The whole run's line from the stages' lines.
total_line() {
  awk '{ passed += $2; failed += $4 } END { printf "%d passed, %d failed\n", passed, failed }'
}

stage_lines=()

# run_stage NAME COUNTER COMMAND...: runs a stage, its output shown and kept
# for COUNTER in $stage_logs/NAME.log (the caller names that folder), and
# keeps its summary line. A failing stage ends neither run_stage nor the
# script: the command runs as a condition, where set -e does not act, so a
# stage whose steps depend on each other joins them with &&.
run_stage() {
  local name=$1 counter=$2 status=0
  shift 2
  "$@" 2>&1 | tee "$stage_logs/$name.log" || status=$?
  stage_lines+=("$(stage_line "$name" "$status" "$("$counter" "$stage_logs/$name.log")")")
}

# Prints the stages' lines and the run's last; fails when a test failed.
finish_stages() {
  local total
  echo
  printf '%s\n' "${stage_lines[@]}"
  total=$(printf '%s\n' "${stage_lines[@]}" | total_line)
  echo "$total"
  [[ $total == *" 0 failed" ]]
}
