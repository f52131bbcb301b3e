#!/usr/bin/env bash
# make demo: runs the sample application through the compiler and the
# engine of the build tree: order entry on the embedded database
# (customers, orders and order lines), and the sales report printed from
# it as a text file and as an XML report with its style sheet, turned into
# HTML. The installation it runs in is made under the build directory:
# bin/ points at the built programs and lib/quouser registers the operator
# who runs the demo.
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
unset NETQUOLAN QUODATABASE QUOXMLREPORTS

cd "$root/work"
cp "$top/tests/programs/orders.spl" "$top/tests/programs/demo/customers.spl" .
echo "== quocmp -ln orders.spl customers.spl"
"$root/bin/quocmp" -ln orders.spl customers.spl
echo "== quospl -b -p values.txt orders"
rm -f values.txt orders.txt orders.xml orders.xsl orders.html
"$root/bin/quospl" -b -p values.txt orders
mapfile -t values < values.txt
printf '\n%s customers, %s orders of %s lines entered into %s\n' \
  "$(echo ${values[0]})" "$(echo ${values[1]})" "$(echo ${values[2]})" "$root/data/quolan.db"
printf '\n== orders.txt (the text report)\n'
cat orders.txt
if command -v xsltproc > /dev/null; then
  xsltproc orders.xml > orders.html
  printf '\n== orders.xml with orders.xsl, as HTML: %s (%s bytes)\n' "$root/work/orders.html" "$(wc -c < orders.html)"
fi
printf '\n== The customers in their maintenance screen, in a window (with a display):\n'
printf '   make demo-window, or: cd %s && QUOLAN=%s %s customers\n' "$root/work" "$root" "$root/bin/quospl"
