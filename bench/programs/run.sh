#!/usr/bin/env bash
# Runs each 4GL loop of this folder beside the same work in Lua 5.4 and
# Python 3, whole processes, five times each, and prints the best times and
# the ratios of quospl to the other two. Every run's result is checked
# against the others, so that a loop that does less work is caught.
#
# The runs of one program take turns (quospl, the earlier build, Lua,
# Python, then again) on one processor, so that the three meet the same
# processor and the same load: on a shared machine the processors differ
# in speed from one another by up to two times, and a burst of load then
# falls on all of them rather than on one. The best of the runs is the
# one least disturbed.
#
#   bash bench/programs/run.sh [build directory]   (default: build)
#   PROGRAMS=dir bash bench/programs/run.sh ...      (the programs of another folder)
#   BEFORE=dir bash bench/programs/run.sh ...        (also an earlier build's quospl and
#                                                     quocmp, in the same run: its ratios first)
#   CPU=n bash bench/programs/run.sh ...             (the processor, default the last one;
#                                                     CPU=any: wherever the system puts them)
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

cpu=${CPU:-$(($(nproc) - 1))}
# The script itself is pinned: every process it starts inherits the processor.
if [ "$cpu" != any ] && command -v taskset >/dev/null; then taskset -cp "$cpu" $$ >/dev/null; fi

# One run of a command: its wall-clock seconds in $elapsed, its output
# (the loop's result) in $result.
timed() {
  local start end
  start=$EPOCHREALTIME
  result=$("$@")
  end=$EPOCHREALTIME
  elapsed=$(echo "$end - $start" | bc -l)
}

# The lesser of two times.
least() { echo "if ($1 < $2) $1 else $2" | bc -l; }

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
  if [ -n "${BEFORE:-}" ]; then
    cp "$spl" "$root/before/work/"
    (cd "$root/before/work" && QUOLAN=$root/before "$root/before/bin/quocmp" -l -n "$name.spl" >/dev/null) ||
      { echo "$name: does not compile with the earlier build" >&2; exit 1; }
  fi
  t4gl=1000000 tbefore=1000000 tlua=1000000 tpy=1000000
  for ((n = 0; n < runs; ++n)); do
    timed quospl_run "$name"; t4gl=$(least "$elapsed" "$t4gl") r4gl=$result
    if [ -n "${BEFORE:-}" ]; then
      timed before_run "$name"; tbefore=$(least "$elapsed" "$tbefore") rbefore=$result
    fi
    timed "$lua" "$dir/$name.lua"; tlua=$(least "$elapsed" "$tlua") rlua=$result
    timed "$python" "$dir/$name.py"; tpy=$(least "$elapsed" "$tpy") rpy=$result
  done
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
