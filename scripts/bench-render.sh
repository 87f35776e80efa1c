#!/usr/bin/env bash
# Drawn-frame figures on software GL: runs the render benchmark several times
# on its own virtual display (Xvfb, 1280x720, Mesa llvmpipe) and prints, for
# each benchmark, the median wall time per frame with its spread (lowest and
# highest run), the median CPU time per frame of all threads, and the draw
# calls, triangles and state changes of a frame.
#
#   scripts/bench-render.sh [build-dir] [runs] [filter]
#   scripts/bench-render.sh build 7                 # every benchmark, 7 runs each
#   scripts/bench-render.sh build 5 'Empty|Drive'   # the drive beside its anchor
#   BASELINE=../other/build scripts/bench-render.sh build 5   # two builds, runs taken in turn
#
# Each run is a fresh process playing every selected benchmark once, so the
# anchor (an empty clear and swap) and the drive are measured side by side in
# the same minute of machine load.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
filter=${3:-.}
bin="$build/bench/bench_render_frame"
[ -x "$bin" ] || {
  echo "bench-render: $bin is missing: build with cmake --build $build --target bench_render_frame" >&2
  exit 1
}
command -v jq > /dev/null || {
  echo "bench-render: needs jq" >&2
  exit 1
}
command -v xvfb-run > /dev/null || {
  echo "bench-render: needs xvfb-run (package xvfb)" >&2
  exit 1
}
builds=("$build")
if [ -n "${BASELINE:-}" ]; then
  [ -x "$BASELINE/bench/bench_render_frame" ] || {
    echo "bench-render: BASELINE=$BASELINE has no bench/bench_render_frame" >&2
    exit 1
  }
  builds=("$BASELINE" "$build")
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for i in $(seq 1 "$runs"); do
  for k in "${!builds[@]}"; do
    mkdir -p "$out/$k"
    xvfb-run -a -s '-screen 0 1280x720x24' "${builds[$k]}/bench/bench_render_frame" --benchmark_filter="$filter" \
      --benchmark_min_time=2 --benchmark_format=json > "$out/$k/run$i.json" 2> /dev/null || {
      echo "bench-render: run $i of ${builds[$k]} failed" >&2
      exit 1
    }
  done
done
for k in "${!builds[@]}"; do
  echo "${builds[$k]}: $runs runs, $(date -u +%H:%M) UTC, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  printf '%-26s %24s %12s %6s %9s %7s\n' benchmark "wall ms: median (spread)" "cpu ms/frame" draws triangles states
  jq -s -r '
    def median: sort | if length % 2 == 1 then .[length / 2 | floor] else (.[length / 2 - 1] + .[length / 2]) / 2 end;
    def r2: . * 100 | round / 100;
    [.[].benchmarks[]] | group_by(.name) | sort_by(.[0].family_index) | .[] |
    [ (.[0].name | sub("/real_time"; "")),
      "\([.[].real_time] | median | r2) (\([.[].real_time] | min | r2)-\([.[].real_time] | max | r2))",
      ([.[].cpu_ms_per_frame] | median | r2),
      (.[0].draw_calls // 0), (.[0].triangles // 0), (.[0].state_changes // 0) ] |
    @tsv' "$out/$k"/run*.json |
    while IFS=$'\t' read -r name wall cpu draws tris states; do
      printf '%-26s %24s %12s %6s %9s %7s\n' "$name" "$wall" "$cpu" "$draws" "$tris" "$states"
    done
done
