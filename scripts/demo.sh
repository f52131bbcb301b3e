#!/usr/bin/env bash
# make demo: the sample order application through the platform's tools, in
# an installation made under the build directory (or the directory given
# second): bin/ points at the built programs, lib/quouser registers the
# operator who runs the demo, lib/printers and lib/printcap describe a
# printer that writes to a file. The application's files are those of
# tests/programs/demo: its dictionary (an SQL script for sqlite3), the
# order entry with its sales report, the customers' screen and three
# enquiries. Each step says which tool runs and where its output is; a
# step that fails shows the tool's own lines and ends the demo.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
root=${2:-$build/demo}
app=$top/tests/programs/demo
mkdir -p "$root"
root=$(cd "$root" && pwd)
work=$root/work
rm -rf "$root/data" "$root/reports" "$work"
mkdir -p "$root/bin" "$root/lib" "$root/data" "$root/reports" "$work"
for program in "$build"/bin/quo*; do
  ln -sf "$program" "$root/bin/"
done
echo "$(id -un):9:E:demo::::::4:" > "$root/lib/quouser"
cat > "$root/lib/printers" <<END
# The demo's one printer: a file, written through the capabilities of
# the printer type "plain" of lib/printcap.
file|File printer,
	dev=$work/printer.out, lock=$work/printer.lock, type=plain
END
printf 'plain|Plain text,\n\tff=\\f\n' > "$root/lib/printcap"
export QUOLAN=$root QUODICT=$root/dict/ REPORTDIR=$root/reports
unset NETQUOLAN QUODATABASE QUOXMLREPORTS QUOUSRDICT QUODISTDICT SPOOLDIR ALTREPORTDIRS ODBCINI
cd "$work"
cp "$app"/*.spl "$app"/*.enq "$app/dictionary.sql" .

# Runs a tool, its lines kept in log; they are shown when it fails.
log=$work/tool.log
run() {
  if ! "$@" > "$log" 2>&1; then
    cat "$log"
    echo "demo: '$*' failed" >&2
    exit 1
  fi
}
# The newest spool of the report directory.
newest_spool() {
  ls -t "$REPORTDIR" | grep -v '\.\(xsl\|acl\)$' | head -n 1
}

echo "== sqlite3 data/quolan.db < dictionary.sql: the dictionary, tables dict_o4 ... dict_po4 of $root/data/quolan.db (QUODICT=$QUODICT)"
sqlite3 "$root/data/quolan.db" < dictionary.sql

echo "== quocmp -l orders.spl customers.spl: orders.op6 and customers.op6"
"$root/bin/quocmp" -l orders.spl customers.spl

echo "== quospl -b -p values.txt orders: the orders entered, the report in orders.txt and orders.xml"
run "$root/bin/quospl" -b -p values.txt orders
mapfile -t values < values.txt
printf '%s customers, %s orders of %s lines, %s in all, entered into the tables work_customer, work_orders, work_order_line\n' \
  "${values[0]// /}" "${values[1]// /}" "${values[2]// /}" "${values[3]// /}"
printf '\n== orders.txt (the text report)\n'
cat orders.txt
if command -v xsltproc > /dev/null; then
  xsltproc orders.xml > orders.html
  printf '\n== xsltproc orders.xml: the XML report with its style sheet orders.xsl, as HTML in orders.html\n'
fi

printf '\n== quosql -e sales: the enquiry sales.enq, sales by customer, its rows on standard output\n'
"$root/bin/quosql" -e sales

# An enquiry with a list or report section, run by quosql through its
# writer into a spool of the report directory, and the spool turned into
# text by quoprint. The writers write text spools here (an XML report is
# the orders' above).
spool_step() {
  local enquiry=$1 writer=$2 text=$3
  printf '\n== quosql -b %s: %s.enq run by %s into a spool of reports/\n' "$enquiry" "$enquiry" "$writer"
  QUOXMLREPORTS=no run "$root/bin/quosql" -b "$enquiry"
  spool=$(newest_spool)
  echo "== quoprint -t reports/$spool $text: the spool as text"
  run "$root/bin/quoprint" -t -q "$REPORTDIR/$spool" "$text"
  cat "$text"
  echo
}
spool_step custlist quolst custlist.txt
list=$spool
spool_step towns quorpt towns.txt
report=$spool

printf '\n== quocopy -b customer - customer.txt: the customers unloaded into a flat file\n'
run "$root/bin/quocopy" -b customer - customer.txt
grep -h 'Total records' "$log" | sed 's/ *$//'
cat customer.txt
# The second database: a SQLite file reached as an ODBC data source, with
# the same dictionary.
cat > "$root/odbc.ini" <<END
[demo_copy]
Driver=SQLite3
Database=$root/data/copy.db
END
rm -f "$root/data/copy.db"
sqlite3 "$root/data/copy.db" < dictionary.sql
echo "== quocopy -b - customer.txt customer: loaded into a second database, QUODATABASE=odbc.demo_copy (data/copy.db)"
ODBCINI=$root/odbc.ini QUODATABASE=odbc.demo_copy run "$root/bin/quocopy" -b - customer.txt customer
grep -h 'Total records' "$log" | sed 's/ *$//'
echo "sqlite3 data/copy.db: $(sqlite3 "$root/data/copy.db" 'select count(*) from work_customer') rows in work_customer"

cat <<END

== Where the outputs are (in $work; reports/ and data/ in $root)
quocmp    orders.op6, customers.op6
quospl    orders.txt, orders.xml and orders.xsl (orders.html by xsltproc)
quosql    the rows of sales.enq above
quolst    reports/$list (custlist.enq)
quorpt    reports/$report (towns.enq)
quoprint  custlist.txt, towns.txt
quocopy   customer.txt, and the table work_customer of data/copy.db

The customers in their maintenance screen, in a window (with a display):
   make demo-window, or: cd $work && QUOLAN=$root QUODICT=$QUODICT $root/bin/quospl customers
The examples of docs/ that need this dictionary and its orders run here:
   cd $work && export QUOLAN=$root QUODICT=$QUODICT PATH=$root/bin:\$PATH
END
