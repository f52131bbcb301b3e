#!/usr/bin/env bash
# Runs a command with a private PostgreSQL cluster: initdb in a temporary
# directory, the server listening on a unix socket in that directory only
# (no TCP), the connection settings exported for the tests, and the cluster
# stopped and removed when the command ends, however it ends. The server's
# log, server.log beside the socket, names each line's application (a
# test's sessions set PGAPPNAME to find their own lines).
#
#   scripts/with-postgres.sh make test
#
# The server refuses to run as root, so as root the cluster belongs to the
# postgres user (created by the Debian package). Without PostgreSQL on the
# machine the command runs without a cluster and the tests that need one
# skip.
#
# Exported: QUO_TEST_PGSOCKET (socket directory), QUO_TEST_PGPORT,
# QUO_TEST_PGDATABASE, QUO_TEST_PGUSER.
set -euo pipefail

bindir=""
for d in /usr/lib/postgresql/*/bin; do
  [ -x "$d/initdb" ] && bindir="$d"
done
if [ -z "$bindir" ]; then
  echo "with-postgres: no PostgreSQL server found; tests that need it will skip" >&2
  exec "$@"
fi

owner="$(id -un)"
as_owner=()
# The server's tools run from the cluster's directory: the caller's may be
# closed to the postgres user.
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  id postgres >/dev/null 2>&1 || useradd --system --no-create-home postgres
  as_owner=(runuser -u postgres --)
fi

dir="$(mktemp -d /tmp/quo-pg.XXXXXX)"
chmod 0700 "$dir"
chown "$owner" "$dir"
port=$(( 20000 + $$ % 20000 ))

stop_cluster() {
  cd /
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop_cluster EXIT

cd "$dir"
"${as_owner[@]}" "$bindir/initdb" -D "$dir/data" -U "$owner" -A trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 \
  || { cat "$dir/initdb.log" >&2; exit 1; }
"${as_owner[@]}" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
  -o "-k $dir -p $port -c listen_addresses='' -c log_line_prefix='%m [%p] %a '" start >/dev/null \
  || { cat "$dir/server.log" >&2; exit 1; }
# The test database sorts texts by a language's rules (ICU's en-US where the
# server has ICU), as a production database usually does, so that the tests
# show the relational method's tables keep byte order all the same.
"${as_owner[@]}" "$bindir/createdb" -h "$dir" -p "$port" -U "$owner" -T template0 \
  --locale-provider=icu --icu-locale=en-US quotest 2>/dev/null \
  || "${as_owner[@]}" "$bindir/createdb" -h "$dir" -p "$port" -U "$owner" quotest

# The tests connect as the cluster's owner over the socket, with trust
# authentication: the cluster lives only as long as this run, holds only
# test data and listens on no network address.
chmod 0755 "$dir"
cd "$OLDPWD"
export QUO_TEST_PGSOCKET="$dir" QUO_TEST_PGPORT="$port" QUO_TEST_PGDATABASE=quotest QUO_TEST_PGUSER="$owner"
"$@"
