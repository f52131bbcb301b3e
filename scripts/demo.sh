#!/usr/bin/env bash
# make demo: runs the sample application, a loan schedule, through the
# compiler and the engine of the build tree. The installation it runs in is
# made under the build directory: bin/ points at the built programs and
# lib/quouser registers the operator who runs the demo.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
root=$build/demo
mkdir -p "$root/bin" "$root/lib" "$root/data" "$root/work"
for program in "$build"/bin/quo*; do
  ln -sf "$program" "$root/bin/"
done
echo "$(id -un):9:E:demo::::::4:" > "$root/lib/quouser"
export QUOLAN=$root
unset NETQUOLAN QUODATABASE

cd "$root/work"
cp "$top/tests/programs/loan.spl" .
echo "== quocmp -n loan.spl"
"$root/bin/quocmp" -n loan.spl
echo "== quospl -b -p values.txt loan"
rm -f values.txt
"$root/bin/quospl" -b -p values.txt loan
mapfile -t values < values.txt
printf "\nA loan of %s at 6%% a year over 12 months:\n" "$(echo ${values[0]})"
printf '  monthly instalment %s\n  last instalment    %s\n  interest in all    %s\n' \
  "${values[1]}" "${values[2]}" "${values[3]}"
