#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# a build directory of its own and runs the whole suite there. Every
# process the tests start (the compiler and the engine among them) writes
# its findings to a log of this run instead of its standard error, so that
# a finding in a program whose exit status a test does not look at still
# counts: any log fails the run, and the logs are shown.
#
#   scripts/test-sanitized.sh [build directory] [jobs]   (default: build-sanitize, nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-sanitize}
jobs=${2:-$(nproc)}

cmake -S . -B "$build" -G Ninja -DQUO_SANITIZE=ON -DQUO_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

logs=$(mktemp -d /tmp/quo-sanitizers.XXXXXX)
trap 'rm -rf "$logs"' EXIT
export ASAN_OPTIONS="log_path=$logs/asan:detect_leaks=1"
# Leaks inside system libraries (each one explained there) are suppressed.
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$logs/ubsan:print_stacktrace=1:halt_on_error=1"
status=0
(cd "$build" && ctest -j "$jobs" --output-on-failure --timeout 300) || status=$?
if [ -n "$(ls -A "$logs")" ]; then
  for log in "$logs"/*; do
    echo "== $(basename "$log")"
    cat "$log"
  done
  echo "test-sanitized: the sanitizers reported $(ls "$logs" | wc -l) finding(s)" >&2
  status=1
fi
exit $status
