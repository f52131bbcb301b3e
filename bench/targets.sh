#!/usr/bin/env bash
# Every speed target of the hot paths in one run: the 4GL loops beside
# Lua 5.4 and Python 3 (bench/programs/run.sh), the memory file beside
# std::map (memfile_bench), the relational method beside SQLite's C
# interface (rdbms_bench) and the API server beside an echo process
# (api_bench), each printing its ratios.
#
#   bash bench/targets.sh [build directory]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
echo "== 4GL programs (time / time of the same work)"
bash "$here/programs/run.sh" "$build"
echo "== memory files"
"$build/bench/memfile_bench" 2>/dev/null | sed -n '/^ratio of/,$p'
echo "== relational method on SQLite"
"$build/bench/rdbms_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
  sed -n '/^ratio of/,$p'
echo "== API server"
"$build/bench/api_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
  sed -n '/^ratio of/,$p'
