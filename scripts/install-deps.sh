#!/usr/bin/env bash
# Installs the Debian packages that the build and the test suite need, and
# only those that are missing, so that a second run costs nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  cpp
  unixodbc unixodbc-dev libsqliteodbc odbc-postgresql sqlite3 libsqlite3-dev
  postgresql
  # libxml2 and libxslt1.1 are loaded by the XML report viewer when it
  # first turns a report into HTML (dlopen), so nothing links them: they are
  # named here; the -dev packages give the headers
  libxml2 libxslt1.1 libxml2-dev libxslt1-dev libxml2-utils xsltproc cups-client
  qt6-base-dev xvfb xauth fonts-liberation2
  # the print manager turns XML reports into text with html2text
  html2text
  # bench/programs: the same loops in Lua and Python, bc for the ratios
  lua5.4 python3 bc
  # instruction counts of the hot paths (callgrind)
  valgrind
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
