#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of them, all at once, for a
# bounded time or a number of inputs:
#
#   bash scripts/fuzz.sh                 # 60 s each (the test command runs this)
#   bash scripts/fuzz.sh --seconds 3600  # an hour each
#   bash scripts/fuzz.sh --runs 1000000 --jobs 4  # a million inputs each, in 4 processes
#   bash scripts/fuzz.sh --only content          # one harness (scenario or content)
#   bash scripts/fuzz.sh --fresh                 # start from the seeds alone (the test command)
#
# Seeds: tests/fuzz/corpus/<harness>/ (reproducers of faults found so far)
# and the project's own scripts and content. Inputs the fuzzer finds are kept
# in build-fuzz/corpus-<harness>/ between runs; a fault leaves its input in
# build-fuzz/ (crash-*, timeout-*, leak-*) and makes this script fail.
# Add such an input to tests/fuzz/corpus/<harness>/ once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
runs=-1
jobs_each=1
harnesses=(scenario content)
fresh=0
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; seconds=0; shift 2 ;;
    --jobs) jobs_each=$2; shift 2 ;;
    --only) harnesses=("$2"); shift 2 ;;
    --fresh) fresh=1; shift ;;
    *) echo "fuzz.sh: unknown argument $1 (--seconds S | --runs N | --jobs J | --only NAME)" >&2; exit 2 ;;
  esac
done

dir=build-fuzz
mkdir -p "$dir"
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARKING_FUZZ=ON -DPARKING_BENCH=OFF -DPARKING_WERROR=ON \
  > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
cmake --build "$dir" -j "$jobs" --target "${harnesses[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# run_fuzzer NAME MAX-LEN SEED-DIR...: the first directory collects new inputs.
# Each harness runs in its own folder (build-fuzz/run-NAME), where a fault
# leaves its input (crash-*, timeout-*, leak-*, oom-*) and each job its log.
run_fuzzer() {
  local name=$1 max_len=$2; shift 2
  local run="$dir/run-$name"
  # The kept corpus grows with every run; replaying all of it can take longer
  # than a short run has, so --fresh collects into the run's own folder.
  local corpus="../corpus-$name"
  [ "$fresh" -eq 1 ] && corpus=new
  rm -rf "$run" && mkdir -p "$run/new" "$dir/corpus-$name"
  local limit=(-max_total_time="$seconds")
  [ "$runs" -ge 0 ] && limit=(-runs=$((runs / jobs_each)))
  local parallel=()
  [ "$jobs_each" -gt 1 ] && parallel=(-jobs="$jobs_each" -workers="$jobs_each")
  # -timeout: one input taking 10 s is a hang; -rss_limit_mb: 2 GB is a leak.
  (cd "$run" && "../tests/fuzz/fuzz_$name" "${limit[@]}" "${parallel[@]}" -timeout=10 -rss_limit_mb=2048 \
     -max_len="$max_len" -print_final_stats=1 "$corpus" "$@") > "$run/fuzz.log" 2>&1
}

# The inputs run, over every job of a harness.
executed() {
  local logs=("$dir/run-$1"/fuzz-*.log)  # the jobs' logs; the main log repeats them
  [ -e "${logs[0]}" ] || logs=("$dir/run-$1/fuzz.log")
  cat "${logs[@]}" | awk '/^stat::number_of_executed_units/ {n += $2} END {print n + 0}'
}

declare -A pids
for name in "${harnesses[@]}"; do
  case "$name" in
    scenario) run_fuzzer scenario 8192 ../../tests/fuzz/corpus/scenario ../../tests/scenarios \
                ../../tests/scenarios/fixture ../../tests/render/scenes & ;;
    content) run_fuzzer content 40000 ../../tests/fuzz/corpus/content ../../content ../../content/levels & ;;
    *) echo "fuzz.sh: no harness named $name (scenario, content)" >&2; exit 2 ;;
  esac
  pids[$name]=$!
done
status=0
for name in "${harnesses[@]}"; do
  # With jobs, a job's fault shows as the input it leaves behind.
  if wait "${pids[$name]}" && ! compgen -G "$dir/run-$name/[clot][a-z]*-*" > /dev/null; then
    echo "fuzz $name: $(executed "$name") inputs, nothing found"
  else
    echo "fuzz $name: FAULT FOUND after $(executed "$name") inputs; the logs: $dir/run-$name/" >&2
    for log in "$dir/run-$name"/*.log; do tail -n 40 "$log" >&2; done
    ls "$dir/run-$name" >&2
    status=1
  fi
done
exit $status
