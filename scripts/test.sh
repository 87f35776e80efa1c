#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a plain Release
# build first (it must build, and start a drive), then every test in a normal
# build and once more under AddressSanitizer and UndefinedBehaviorSanitizer,
# and the settings store's tests under ThreadSanitizer; then fuzzes the
# scenario language and the content loader for a minute (fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARKING_WERROR=ON "$@" > "$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== the sources are formatted (.clang-format)"
clang-format --dry-run --Werror $(git ls-files '*.cpp' '*.h')

mkdir -p build build-sanitize build-release build-tsan
echo "== a plain Release build, as users and packagers build (warnings are errors here too)"
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DPARKING_WERROR=ON > build-release.configure.log 2>&1 ||
  { cat build-release.configure.log; exit 1; }
cmake --build build-release -j "$jobs"
./build-release/app/parking --headless --scene GamePlay --frames 120
echo "== tests"
run_suite build
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-sanitize -DPARKING_SANITIZE=ON -DPARKING_BENCH=OFF
echo "== the settings store's tests under ThreadSanitizer (the store runs a thread of its own)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARKING_WERROR=ON -DPARKING_TSAN=ON -DPARKING_BENCH=OFF \
  > build-tsan.configure.log 2>&1 || { cat build-tsan.configure.log; exit 1; }
cmake --build build-tsan -j "$jobs" --target store_tests
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/store_tests
echo "== fuzzing the scenario language and the content loader (60 s each)"
bash scripts/fuzz.sh --seconds 60 --fresh
