#!/usr/bin/env bash
# Runs each 4GL loop of this folder beside the same work in Lua 5.4 and
# Python 3, whole processes, five times each, and prints the medians and
# the ratios of quospl to the other two. Every run's result is checked
# against the others, so that a loop that does less work is caught.
#
#   bash bench/programs/run.sh [build directory]   (default: build)
#   PROGRAMS=dir bash bench/programs/run.sh ...      (the programs of another folder)
#   BEFORE=dir bash bench/programs/run.sh ...        (also an earlier build's quospl and
#                                                     quocmp, in the same run: its ratios first)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
runs=${RUNS:-5}
lua=${LUA:-lua5.4}
python=${PYTHON:-/usr/bin/python3}

# A scratch installation: bin/ points at the build's programs and
# lib/quouser registers the user who runs the benchmarks.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/bin" "$root/lib" "$root/data" "$root/work"
for program in "$build"/bin/quo*; do ln -s "$program" "$root/bin/"; done
if [ -n "${BEFORE:-}" ]; then
  before=$(cd "$BEFORE" && pwd)
  mkdir -p "$root/before/bin" "$root/before/work"
  ln -s "$root/lib" "$root/data" "$root/before/"
  # Programs the earlier build does not have (the preprocessor) are this one's.
  for program in "$build"/bin/quo*; do ln -s "$program" "$root/before/bin/"; done
  for program in "$before"/bin/quo*; do ln -sf "$program" "$root/before/bin/"; done
fi
echo "$(id -un):9:E:bench::::::4:" > "$root/lib/quouser"
export QUOLAN=$root
unset NETQUOLAN QUODATABASE
cd "$root/work"

# The median wall-clock seconds of $runs runs of a command in $elapsed,
# its output (the loop's result) in $result.
median_time() {
  local times=() start end
  for ((n = 0; n < runs; ++n)); do
    start=$EPOCHREALTIME
    result=$("$@")
    end=$EPOCHREALTIME
    times+=("$(echo "$end - $start" | bc -l)")
  done
  elapsed=$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")
}

quospl_run() {
  "$root/bin/quospl" -b -p values.txt "$1" >/dev/null
  cat values.txt
}

# The earlier build's run, in its own installation's work folder.
before_run() {
  (cd "$root/before/work" && QUOLAN=$root/before "$root/before/bin/quospl" -b -p values.txt "$1" >/dev/null &&
    cat values.txt)
}

# With an earlier build its columns come first, after the name.
name_column='%-12s'
if [ -n "${BEFORE:-}" ]; then
  printf '%-12s %9s %10s %10s ' work before "/ Lua" "/ Python"
  name_column='%.0s'
fi
printf "$name_column"' %9s %9s %9s %10s %10s\n' work quospl "Lua 5.4" "Python 3" "/ Lua" "/ Python"
for spl in "${PROGRAMS:-$here}"/*.spl; do
  dir=$(dirname "$spl")
  name=$(basename "$spl" .spl)
  cp "$spl" .
  "$root/bin/quocmp" -l -n "$name.spl" >/dev/null || { echo "$name: does not compile" >&2; exit 1; }
  median_time quospl_run "$name"; t4gl=$elapsed r4gl=$result
  if [ -n "${BEFORE:-}" ]; then
    cp "$spl" "$root/before/work/"
    (cd "$root/before/work" && QUOLAN=$root/before "$root/before/bin/quocmp" -l -n "$name.spl" >/dev/null) ||
      { echo "$name: does not compile with the earlier build" >&2; exit 1; }
    median_time before_run "$name"; tbefore=$elapsed rbefore=$result
  fi
  median_time "$lua" "$dir/$name.lua"; tlua=$elapsed rlua=$result
  median_time "$python" "$dir/$name.py"; tpy=$elapsed rpy=$result
  if [ -n "${BEFORE:-}" ] && [ "$rbefore" != "$r4gl" ]; then
    echo "$name: results differ: quospl $r4gl, the earlier build $rbefore" >&2
    exit 1
  fi
  if [ "$r4gl" != "$rlua" ] || [ "$r4gl" != "$rpy" ]; then
    echo "$name: results differ: quospl $r4gl, Lua $rlua, Python $rpy" >&2
    exit 1
  fi
  if [ -n "${BEFORE:-}" ]; then
    printf '%-12s %8.2fs %10.2f %10.2f ' "$name" "$tbefore" "$(echo "$tbefore / $tlua" | bc -l)" \
      "$(echo "$tbefore / $tpy" | bc -l)"
  fi
  printf "$name_column"' %8.2fs %8.2fs %8.2fs %10.2f %10.2f\n' "$name" "$t4gl" "$tlua" "$tpy" \
    "$(echo "$t4gl / $tlua" | bc -l)" "$(echo "$t4gl / $tpy" | bc -l)"
done
