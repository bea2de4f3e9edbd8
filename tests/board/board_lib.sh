# Helpers for the board's tests over real loopback HTTP, and those of tests/app/lib.sh. Source
# it after `set -euo pipefail`.

source "$(dirname "${BASH_SOURCE[0]}")/../app/lib.sh"
DATA="$(cd "$(dirname "${BASH_SOURCE[0]}")/../data/board" && pwd)"
# Noon UTC on 11 December 2026: the board then takes the caves of the 11th and the 10th.
NOON=1796990400

# Starts pyrelle-tableau with the given options on a free port of 127.0.0.1, sets URL and
# BOARD_PID, and waits until it answers. Its output goes to $1.
start_board() {  # log-file binary options…
    local log=$1 bin=$2
    shift 2
    "$bin" --port 0 --horloge "$NOON" "$@" >"$log" 2>&1 &
    BOARD_PID=$!
    URL=""
    for _ in $(seq 200); do
        URL=$(sed -n 's|^pyrelle-tableau : \(http://[0-9.:]*\)/$|\1|p' "$log")
        [ -n "$URL" ] && break
        kill -0 "$BOARD_PID" 2>/dev/null || fail "le serveur s'est arrêté : $(cat "$log")"
        sleep 0.05
    done
    [ -n "$URL" ] || fail "le serveur ne dit pas son adresse : $(cat "$log")"
}

# Flies the 11th's cave with tools/fly_day once per WAIT, into PREFIX<WAIT>.rpl: WAIT steps
# on the title before Enter give other bytes for the same flight, hence another run.
fly_runs() {  # tools-dir prefix wait…
    local tools=$1 prefix=$2 wait
    shift 2
    for wait in "$@"; do
        "$tools/fly_day" 20261211 "$prefix$wait.rpl" "$wait" >/dev/null || fail "fly_day $wait"
    done
}

# POSTs a file as a run: sets CODE and BODY.
submit() {  # file name [curl options…]
    local file=$1 name=$2 out
    shift 2
    out=$(mktemp)
    CODE=$(curl -s -o "$out" -w '%{http_code}' --data-binary @"$file" \
        -H 'Content-Type: application/octet-stream' "$@" \
        --url-query "nom=$name" "$URL/api/parties")
    BODY=$(cat "$out")
    rm -f "$out"
}
