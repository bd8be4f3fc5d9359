#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour
# sanitizers) in build-fuzz and runs each in turn:
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET [WORKERS]]    (default 600 2)
# Each target grows its corpus in build-fuzz/corpus/TARGET, starting from the
# seeds of tests/fuzz/make_seeds.py, and logs to build-fuzz/logs/TARGET.log.
# Each target ends with a line "fuzz: TARGET passed" or "fuzz: TARGET
# failed"; an input that fails is written to build-fuzz/findings/, the end
# of the log is shown, and the script goes on with the next target and
# fails at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
workers=${2:-2}
# Each target with the longest input it is given: the full build needs an
# address a little over 65,536 bytes, the small one a few of its limits.
targets=(document_fuzzer=70000 document_fuzzer_small=4096)

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKESTROVA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j 4 --target "${targets[@]%=*}"
python3 tests/fuzz/make_seeds.py build-fuzz/seeds
mkdir -p build-fuzz/findings build-fuzz/logs

status=0
# Reports a target's failure with the end of its log.
fail() {
  tail -n 40 "build-fuzz/logs/$1.log"
  echo "fuzz: $1 failed; the input is in build-fuzz/findings/" >&2
  status=1
}

for entry in "${targets[@]}"; do
  target=${entry%=*}
  echo "fuzz: $target for $seconds s with $workers workers"
  corpus=build-fuzz/corpus/$target
  log=build-fuzz/logs/$target.log
  mkdir -p "$corpus"
  # Inputs of any length up to the longest from the start: in fork mode
  # each short job would otherwise begin again with inputs of a few bytes.
  # A conversion that takes seconds is a hang.
  options=(-len_control=0 -max_len="${entry#*=}" -timeout=10
           -dict=tests/fuzz/document.dict -artifact_prefix="build-fuzz/findings/$target-")
  # Every seed and corpus input once, in one process: in fork mode libFuzzer
  # drops an initial input that fails without counting it as a failure.
  if ! "build-fuzz/tests/fuzz/$target" -runs=0 "${options[@]}" "$corpus" build-fuzz/seeds \
      >"$log" 2>&1; then
    fail "$target"
    continue
  fi
  touch "build-fuzz/logs/$target.start"
  if ! "build-fuzz/tests/fuzz/$target" -fork="$workers" -max_total_time="$seconds" \
      -print_final_stats=1 "${options[@]}" "$corpus" build-fuzz/seeds >>"$log" 2>&1 ||
     [ -n "$(find build-fuzz/findings -newer "build-fuzz/logs/$target.start" -print -quit)" ]; then
    fail "$target"
    continue
  fi
  grep -E '^#[0-9]+: ' "$log" | tail -n 1
  echo "fuzz: $target passed"
done
exit "$status"
