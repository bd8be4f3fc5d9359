# Sourced by scripts/test.sh: runs its stages one after the other, each
# whatever became of the ones before, and sums them up. A stage's counts
# come from its test runner's own closing lines, each counter printing
# "PASSED FAILED SKIPPED", or nothing when its output holds no counts; the
# reasons of its skipped tests, from what each skipped test said.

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

# ctest_with_reasons BUILD_DIR COMMAND...: runs the ctest COMMAND for the
# tests of BUILD_DIR with --output-junit added, then prints a line "skip
# reason: REASON" for each test it skipped, so that the reasons are in the
# stage's output; the COMMAND's exit status.
ctest_with_reasons() {
  local build=$1 status=0
  shift
  rm -f "$build/junit.xml"
  "$@" --output-junit junit.xml || status=$?
  if [ -f "$build/junit.xml" ]; then ctest_skip_reasons "$build/junit.xml"; fi
  return "$status"
}

# From ctest's JUnit file (--output-junit): "skip reason: REASON" for each
# test ctest counts as skipped. One skipped by its output, as GoogleTest
# prints a skip, gives the line after "FILE:LINE: Skipped" (what GTEST_SKIP
# was told); one skipped by its exit status, its output's last line; a
# disabled one, "disabled".
ctest_skip_reasons() {
  awk '
    function unescaped(text) {
      gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
      gsub(/&apos;/, "\047", text); gsub(/&amp;/, "\\&", text)
      return text
    }
    function said(text) { return text == "" ? "no reason given" : text }
    /^\t<testcase / { kind = $0 ~ /status="disabled"/ ? "disabled" : ""; lines = 0 }
    /<skipped message="SKIP_RETURN_CODE=/ { kind = "status" }
    /<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/ { kind = "output" }
    /<system-out>/ { output = 1; sub(/.*<system-out>/, "") }
    output {
      ended = sub(/<\/system-out>.*/, "")
      if (!ended || $0 != "") line[++lines] = unescaped($0)
      if (ended) output = 0
    }
    /^\t<\/testcase>/ {
      if (kind == "disabled") print "skip reason: disabled"
      if (kind == "status") {
        last = ""
        for (i = 1; i <= lines; ++i) if (line[i] != "") last = line[i]
        print "skip reason: " said(last)
      }
      if (kind == "output") {
        reason = ""
        for (i = 1; i < lines && reason == ""; ++i) {
          if (line[i] ~ /:[0-9]+: Skipped$/ && line[i + 1] !~ /^\[/) reason = line[i + 1]
        }
        print "skip reason: " said(reason)
      }
    }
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

# skip_lines COUNTER LOG: why the tests of a stage were skipped, from its
# output: "  N skipped: REASON" for each reason, the most frequent first.
# ctest's stages give "skip reason:" lines (ctest_skip_reasons); a
# GoogleTest program, the line after each "FILE:LINE: Skipped".
skip_lines() {
  local counter=$1 log=$2
  awk -v counter="$counter" '
    function add(reason) {
      if (!(reason in count)) order[++reasons] = reason
      ++count[reason]
    }
    counter == "ctest_counts" && /^skip reason: / { add(substr($0, 14)) }
    counter == "gtest_counts" && skipped {
      add($0 == "" || $0 ~ /^\[/ || $0 ~ /:[0-9]+: Skipped$/ ? "no reason given" : $0)
      skipped = 0
    }
    counter == "gtest_counts" && /:[0-9]+: Skipped$/ { skipped = 1 }
    END { for (i = 1; i <= reasons; ++i) printf "%d\t%s\n", count[order[i]], order[i] }
  ' "$log" | sort -s -t $'\t' -k1,1nr | awk -F '\t' '{ print "  " $1 " skipped: " $2 }'
}

# The whole run's line from the stages' lines (not from their reasons).
total_line() {
  awk '/ passed, [0-9]+ failed/ { passed += $2; failed += $4 }
       END { printf "%d passed, %d failed\n", passed, failed }'
}

stage_lines=()

# run_stage NAME COUNTER COMMAND...: runs a stage, its output shown and kept
# for COUNTER in $stage_logs/NAME.log (the caller names that folder), and
# keeps its summary line, with the reasons of its skipped tests under it. A failing stage ends neither run_stage nor the
# script: the command runs as a condition, where set -e does not act, so a
# stage whose steps depend on each other joins them with &&.
run_stage() {
  local name=$1 counter=$2 status=0
  shift 2
  "$@" 2>&1 | tee "$stage_logs/$name.log" || status=$?
  stage_lines+=("$(stage_line "$name" "$status" "$("$counter" "$stage_logs/$name.log")")")
  local reason
  while IFS= read -r reason; do
    stage_lines+=("$reason")
  done < <(skip_lines "$counter" "$stage_logs/$name.log")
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
