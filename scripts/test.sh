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

INSTALLTMP="$(mktemp -d /tmp/jyclgl-install.XXXXXX)"
stop_pg() {
  as_pg "$PGBIN/pg_ctl" -D "$PGDATA" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$PGTMP" "$INSTALLTMP"
}
trap stop_pg EXIT

status=0
# The installed program: cmake --install into a scratch prefix, started from there (offscreen,
# a few seconds, no --home) as a user whose data folder is scratch too. It must still be
# running, have made its program folder in the user's data folder, and have written nothing
# into the installation. The suite's start-up tests then run against this installation too.
echo "=== Installed program ==="
cmake --install "$BUILD" --prefix "$INSTALLTMP/prefix" >/dev/null
installed_files() { (cd "$INSTALLTMP/prefix" && find . | sort); }
before="$(installed_files)"
rc=0
(cd "$INSTALLTMP" && HOME="$INSTALLTMP/user" XDG_DATA_HOME="$INSTALLTMP/user/data" \
   timeout 4 "$INSTALLTMP/prefix/bin/jyclgl" >"$INSTALLTMP/log" 2>&1) || rc=$?
if [[ $rc -eq 124 && -f "$INSTALLTMP/user/data/jyclgl/kvtDemo.db" && "$(installed_files)" == "$before" ]]; then
  echo "started from $INSTALLTMP/prefix/bin, program folder in the user's data folder"
else
  echo "FAILED: the installed program (exit $rc)"; cat "$INSTALLTMP/log"; find "$INSTALLTMP"; status=1
fi
export JYCLGL_TEST_INSTALL="$INSTALLTMP/prefix"

as_pg "$PGBIN/initdb" -D "$PGDATA" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >/dev/null
# The tests' handle on the cluster (the reconnect tests stop and start it): pgctl.sh start|stop|restart
cat > "$PGTMP/pgctl.sh" <<EOF
#!/usr/bin/env bash
cmd=("$PGBIN/pg_ctl" -D "$PGDATA" -l "$PGTMP/log" -w -m fast
     -o "-c listen_addresses=127.0.0.1 -p $PGPORT -k $PGTMP -c fsync=off -c max_connections=200" "\$1")
if [[ \$(id -u) -eq 0 ]]; then exec runuser -u postgres -- "\${cmd[@]}" >/dev/null; else exec "\${cmd[@]}" >/dev/null; fi
EOF
chmod 755 "$PGTMP/pgctl.sh"
"$PGTMP/pgctl.sh" start
psql -h 127.0.0.1 -p "$PGPORT" -U postgres -q -c "create database jyclgl"

echo "=== Test suite on SQLite ==="
(cd "$BUILD" && JYCLGL_TEST_DB=sqlite ctest --output-on-failure -j "$(nproc)") || status=1
echo "=== Test suite on PostgreSQL ==="
(cd "$BUILD" && JYCLGL_TEST_DB=postgres JYCLGL_TEST_PG_PORT="$PGPORT" JYCLGL_TEST_PG_HOST=127.0.0.1 \
   JYCLGL_TEST_PG_USER=postgres JYCLGL_TEST_PG_DB=jyclgl JYCLGL_TEST_PG_CTL="$PGTMP/pgctl.sh" \
   ctest --output-on-failure -j "$(nproc)") || status=1

# The whole program and suite once more with AddressSanitizer and UndefinedBehaviorSanitizer
# (clang, build-asan/): a memory error or undefined behaviour anywhere fails the run. Then
# every fuzz harness of tests/fuzz for a few seconds from its seeds.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [[ "${JY_SKIP_SANITIZERS:-}" != 1 ]]; then
  build_sanitized
  echo "=== Test suite on SQLite under ASan and UBSan ==="
  (cd "$ASAN_BUILD" && JYCLGL_TEST_DB=sqlite ctest --output-on-failure -j "$(nproc)") || status=1
  echo "=== Fuzz harnesses, ${FUZZ_SECONDS:=5} s each ==="
  FUZZTMP="$(mktemp -d /tmp/jyclgl-fuzz.XXXXXX)"
  for harness in "$ASAN_BUILD"/tests/fuzz/*_fuzz; do
    name="$(basename "$harness" _fuzz)"
    seeds="$ROOT/tests/fuzz/corpus/$name"
    [[ "$name" == template ]] && seeds="$ROOT/resources/report"
    mkdir -p "$FUZZTMP/$name"
    if (cd "$FUZZTMP" && TMPDIR="$FUZZTMP" "$harness" -max_total_time="$FUZZ_SECONDS" -max_len=4096 -timeout=20 \
          "$FUZZTMP/$name" "$seeds" >"$FUZZTMP/$name.log" 2>&1); then
      echo "$name: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$FUZZTMP/$name.log" | tail -1)"
    else
      echo "$name: FAILED"; tail -60 "$FUZZTMP/$name.log"; status=1
    fi
  done
  rm -rf "$FUZZTMP"
fi
exit $status
