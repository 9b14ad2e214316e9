#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite on SQLite and on PostgreSQL.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
build_all

export QT_QPA_PLATFORM=offscreen
export LANG=C.UTF-8

PGBIN=/usr/lib/postgresql/15/bin
PGTMP="$(mktemp -d /tmp/jyclgl-pg.XXXXXX)"
chmod 755 "$PGTMP"
PGDATA="$PGTMP/data"
as_pg() { if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi; }
if [[ $(id -u) -eq 0 ]]; then chown postgres "$PGTMP"; fi
PGPORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null || echo 55432)"

stop_pg() {
  as_pg "$PGBIN/pg_ctl" -D "$PGDATA" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$PGTMP"
}
trap stop_pg EXIT

as_pg "$PGBIN/initdb" -D "$PGDATA" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >/dev/null
as_pg "$PGBIN/pg_ctl" -D "$PGDATA" -l "$PGTMP/log" -w \
  -o "-c listen_addresses=127.0.0.1 -p $PGPORT -k $PGTMP -c fsync=off -c max_connections=200" start >/dev/null
psql -h 127.0.0.1 -p "$PGPORT" -U postgres -q -c "create database jyclgl"

status=0
echo "=== Test suite on SQLite ==="
(cd "$BUILD" && JYCLGL_TEST_DB=sqlite ctest --output-on-failure -j "$(nproc)") || status=1
echo "=== Test suite on PostgreSQL ==="
(cd "$BUILD" && JYCLGL_TEST_DB=postgres JYCLGL_TEST_PG_PORT="$PGPORT" JYCLGL_TEST_PG_HOST=127.0.0.1 \
   JYCLGL_TEST_PG_USER=postgres JYCLGL_TEST_PG_DB=jyclgl ctest --output-on-failure -j "$(nproc)") || status=1
exit $status
