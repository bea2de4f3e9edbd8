#!/usr/bin/env bash
# Loads a local board and measures it (the figures of README, "The board"):
#  1. wrk: GET /api/jours/… with 64 connections for 20 s while runs are being verified;
#  2. 50 submitters for a minute, of valid runs (each of its own bytes, sent until ranked,
#     then again) and hostile ones (not a replay, another day, an end the run does not reach,
#     over the size cap): no answer but the intended ones, every valid run ranked exactly once.
# Usage: scripts/board-load.sh [BUILD_DIR]   (default build/release, built by scripts/board.sh)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build=$(realpath "${1:-$here/build/release}")
bin="$build/src/board/pyrelle-tableau"
fly="$build/tools/fly_day"
[ -x "$bin" ] && [ -x "$fly" ] || { echo "construire d'abord : $bin, $fly" >&2; exit 2; }
command -v wrk >/dev/null && command -v curl >/dev/null || { echo "wrk et curl manquent" >&2; exit 2; }
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$work"' EXIT
noon=1796990400  # 11 December 2026, 12:00 UTC: the board takes the 11th's and the 10th's caves
valid=${VALID_RUNS:-120}

echo "parties valides : $valid (tools/fly_day)…" >&2
mkdir "$work/runs"
for i in $(seq 1 "$valid"); do
    "$fly" 20261211 "$work/runs/v$i.rpl" "$i" >/dev/null
done
# Hostile runs: garbage, a day the board does not take, a recorded end changed (played whole
# before it is refused: the expensive kind), and a body over the cap.
printf 'PYRELLE\x1a\x01garbage' >"$work/runs/h-garbage.rpl"
"$fly" 20261201 "$work/runs/h-day.rpl" >/dev/null
cp "$work/runs/v1.rpl" "$work/runs/h-end.rpl"
printf '\xff' | dd of="$work/runs/h-end.rpl" bs=1 seek=$(($(stat -c %s "$work/runs/v1.rpl") - 1)) \
    conv=notrunc 2>/dev/null
head -c 70000 /dev/urandom >"$work/runs/h-big.rpl"

"$bin" --port 0 --horloge "$noon" --base "$work/t.sqlite" --rafale 1000000 --intervalle-ms 1 \
    >"$work/log" 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q '^pyrelle-tableau : http' "$work/log" && break; sleep 0.05; done
url=$(sed -n 's|^pyrelle-tableau : \(http://[0-9.:]*\)/$|\1|p' "$work/log")
post() {  # file name → the status (000: no answer)
    curl -s -o /dev/null -w '%{http_code}' --data-binary @"$1" --url-query "nom=$2" \
        "$url/api/parties" || true
}

# 1. The board read by 64 connections while two submitters keep the verifications busy, each
# with runs of its own whose recorded end is changed: every one is played whole, then refused
# (the same bytes twice would be refused at once).
mkdir "$work/busy"
size=$(stat -c %s "$work/runs/v1.rpl")
for k in $(seq 0 399); do
    at=$((size - 1 - k % 4))
    was=$(od -An -tu1 -j "$at" -N1 "$work/runs/v1.rpl" | tr -d ' ')
    cp "$work/runs/v1.rpl" "$work/busy/$k.rpl"
    printf "\\$(printf '%03o' $((was ^ (k / 4 + 1))))" |
        dd of="$work/busy/$k.rpl" bs=1 seek="$at" conv=notrunc 2>/dev/null
done
for i in $(seq 1 10); do echo "v$i $(post "$work/runs/v$i.rpl" "V$i")"; done >"$work/s0.txt"
( for k in $(seq 0 2 399); do post "$work/busy/$k.rpl" "X$k" >/dev/null; done ) &
busy1=$!
( for k in $(seq 1 2 399); do post "$work/busy/$k.rpl" "Y$k" >/dev/null; done ) &
busy2=$!
wrk -t 2 -c 64 -d 20s --latency "$url/api/jours/20261211" >"$work/wrk.txt"
kill $busy1 $busy2 2>/dev/null || true
wait $busy1 $busy2 2>/dev/null || true
echo "== GET /api/jours/20261211, 64 connexions, 20 s, vérifications en cours =="
grep -E 'Requests/sec|Latency  |99%|50%|Non-2xx|Socket errors|requests in' "$work/wrk.txt"

# 2. Fifty submitters for a minute: submitter s takes the valid runs s, s+50, … and the
# hostile ones, over and over; a valid run is sent again after its 201, to be refused as known.
# On this one machine the clients, fifty shells starting curl again and again, would take the
# cores the verifications need: they run at the lowest priority, as clients elsewhere would.
end=$(($(date +%s) + 60))
renice -n 19 $$ >/dev/null
for s in $(seq 1 50); do
    (
        while [ "$(date +%s)" -lt "$end" ]; do
            for i in $(seq "$s" 50 "$valid"); do
                code=$(post "$work/runs/v$i.rpl" "V$i")
                echo "v$i $code"
                [ "$(date +%s)" -lt "$end" ] || break
            done
            for h in garbage day end big; do
                echo "h-$h $(post "$work/runs/h-$h.rpl" "H$s")"
            done
        done >"$work/s$s.txt"
    ) &
done
wait $(jobs -p | grep -v "^$pid$") 2>/dev/null || true
cat "$work"/s*.txt >"$work/all.txt"
echo "== 50 envoyeurs, 60 s =="
awk '{split($1, a, "-"); k = (a[1] == "h") ? $1 : "valides"; n[k " " $2]++} END {for (x in n) print x, n[x]}' \
    "$work/all.txt" | sort
# An oversized body may also be cut while it is still being sent (000): the board answers 413
# on its announced length and closes without reading it, and the client can miss the answer.
unexpected=$(awk '$1 ~ /^v/ && $2 !~ /^(201|422|503)$/ || $1 ~ /^h-/ && $2 !~ /^(422|413|503)$/ &&
                  !($1 == "h-big" && $2 == "000")' \
    "$work/all.txt" | wc -l)
ranked_201=$(awk '$1 ~ /^v/ && $2 == 201 {print $1}' "$work/all.txt" | sort | uniq -c)
twice=$(awk '$1 > 1' <<<"$ranked_201" | wc -l)
on_board=$(curl -s "$url/api/jours/20261211" | grep -o '"nom":"V[0-9]*"' | sort | uniq -c)
board_twice=$(awk '$1 > 1' <<<"$on_board" | wc -l)
echo "réponses inattendues : $unexpected"
echo "parties valides classées : $(wc -l <<<"$ranked_201") sur $valid, dont deux fois : $twice"
echo "au classement (100 premières lignes) : $(wc -l <<<"$on_board"), en double : $board_twice"
kill -TERM "$pid"
wait "$pid" || true
pid=""
[ "$unexpected" -eq 0 ] && [ "$twice" -eq 0 ] && [ "$board_twice" -eq 0 ]
