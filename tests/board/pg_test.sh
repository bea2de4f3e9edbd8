#!/usr/bin/env bash
# The board on a real PostgreSQL, a cluster of its own in a temporary folder (as the postgres
# user when run as root: initdb refuses root), reached on a unix socket in that folder: the
# store's unit tests, two servers given the same run at once, and a server killed with -9
# while runs arrive (on PostgreSQL and on SQLite): every run that got a 201 is there after.
# Usage: pg_test.sh PYRELLE_TABLEAU TOOLS_DIR PYRELLE_BOARD_TESTS
# Exits 77 (skipped) when no PostgreSQL server is installed.
set -euo pipefail
source "$(dirname "$0")/board_lib.sh"
bin=$1
tools=$2
unit=$3

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$pg_bin" ] || [ ! -x "$pg_bin/initdb" ]; then
    echo "skipped: no PostgreSQL server (apt-get install postgresql)"
    exit 77
fi
work=$(mktemp -d)
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || { echo "skipped: no postgres user"; exit 77; }
    chown postgres "$work"
    as_owner=(runuser -u postgres --)
fi
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
    "${as_owner[@]}" "$pg_bin/pg_ctl" -D "$work/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

"${as_owner[@]}" "$pg_bin/initdb" -D "$work/data" -A trust -U pyrelle --no-sync \
    >"$work/initdb.log" 2>&1 || fail "initdb : $(cat "$work/initdb.log")"
"${as_owner[@]}" "$pg_bin/pg_ctl" -D "$work/data" -w -l "$work/pg.log" \
    -o "-k $work -c listen_addresses='' -c max_connections=300" start >/dev/null ||
    fail "PostgreSQL ne démarre pas : $(cat "$work/pg.log")"
"$pg_bin/psql" -h "$work" -U pyrelle -d postgres -qc 'CREATE DATABASE unit' >/dev/null
"$pg_bin/psql" -h "$work" -U pyrelle -d postgres -qc 'CREATE DATABASE board' >/dev/null
pg() { echo "postgresql:///$1?host=$work&user=pyrelle"; }

# The store's rules on PostgreSQL (the same tests as on SQLite), and a dropped connection.
PYRELLE_TEST_PG=$(pg unit) "$unit" --gtest_filter='Stores/StoreTest.*/1:PgStore.*' \
    >"$work/unit.log" 2>&1 || fail "tests du stockage PostgreSQL : $(tail -n 30 "$work/unit.log")"
grep -q '\[  PASSED  \] 5 tests' "$work/unit.log" || fail "tests non joués : $(cat "$work/unit.log")"

# Runs of the 11th's cave, each its own bytes.
mkdir "$work/runs"
fly_runs "$tools" "$work/runs/" $(seq 1 10)

# Two servers, one database: the same run sent to both at once is kept once.
start_board "$work/a.log" "$bin" --base "$(pg board)"
pids+=("$BOARD_PID")
url_a=$URL
start_board "$work/b.log" "$bin" --base "$(pg board)"
pids+=("$BOARD_PID")
url_b=$URL
senders=()
for u in "$url_a" "$url_b"; do
    curl -s -o /dev/null -w '%{http_code}\n' --data-binary @"$DATA/jour-20261211.rpl" \
        --url-query nom=Double "$u/api/parties" >>"$work/codes" &
    senders+=($!)
done
wait "${senders[@]}"
expect_eq "une seule acceptée" "$(sort "$work/codes" | tr '\n' ' ')" "201 422 "
for u in "$url_a" "$url_b"; do
    n=$(curl -s "$u/api/jours/20261211" | grep -o '"nom":"Double"' | wc -l)
    expect_eq "classement vu de $u" "$n" 1
done
kill -TERM "${pids[@]}"
wait "${pids[@]}" || true
pids=()

# Killed with -9 while runs arrive, then started again: every run that got a 201 is there.
kill_under_load() {  # base
    local base=$1 accepted=0 i
    : >"$work/got"
    start_board "$work/k.log" "$bin" --base "$base" --rafale 1000 --verifications 2
    pids+=("$BOARD_PID")
    local senders=()
    for i in $(seq 1 10); do
        (code=$(curl -s -o /dev/null -w '%{http_code}' --data-binary @"$work/runs/$i.rpl" \
            --url-query "nom=K$i" "$URL/api/parties" || true)
         [ "$code" = 201 ] && echo "K$i" >>"$work/got") &
        senders+=($!)
    done
    # Some runs committed, others being verified or waiting: kill it there.
    for _ in $(seq 600); do
        [ "$(wc -l <"$work/got")" -ge 3 ] && break
        sleep 0.05
    done
    kill -9 "$BOARD_PID"
    wait "${senders[@]}" "$BOARD_PID" 2>/dev/null || true
    pids=()
    accepted=$(wc -l <"$work/got")
    [ "$accepted" -ge 1 ] || fail "aucune partie acceptée avant kill -9 ($base)"
    start_board "$work/k2.log" "$bin" --base "$base"
    pids+=("$BOARD_PID")
    board=$(curl -s "$URL/api/jours/20261211")
    while read -r name; do
        grep -q "\"nom\":\"$name\"" <<<"$board" || fail "$name (201) perdue après kill -9 ($base)"
    done <"$work/got"
    kill -TERM "$BOARD_PID"
    wait "$BOARD_PID" || true
    pids=()
    echo "kill -9 ($base) : $accepted parties acceptées, toutes retrouvées"
}
kill_under_load "$(pg board)"
kill_under_load "$work/k.sqlite"
echo "board on PostgreSQL: ok"
