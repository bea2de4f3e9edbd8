#!/usr/bin/env bash
# The board over real loopback HTTP, on a real SQLite file: a run ranked, refused, served, the
# page, the limits (size, slowness, verifications at once, per address), CORS, SIGTERM.
# Usage: board_test.sh PYRELLE_TABLEAU TOOLS_DIR
set -euo pipefail
source "$(dirname "$0")/board_lib.sh"
bin=$1
tools=$2
work=$(mktemp -d)
trap 'kill $BOARD_PID 2>/dev/null || true; rm -rf "$work"' EXIT
BOARD_PID=""
# More runs of the 11th's cave: the same flight after a few more steps on the title.
fly_runs "$tools" "$work/run" 3 5 7

start_board "$work/log" "$bin" --base "$work/t.sqlite" --rafale 9 --intervalle-ms 60000 \
    --delai 1 --verifications 1 --file 0 --origine http://page.example

# A run: ranked with the replayed time; the same bytes again: refused; a hostile file: refused.
submit "$DATA/jour-20261211.rpl" "Zoé"
expect_eq "première partie" "$CODE" 201
case "$BODY" in *'"rang":1'*'"temps":509.29'*) ;; *) fail "réponse : $BODY" ;; esac
[ -e "$work/t.sqlite-wal" ] || fail "la base n'est pas en mode WAL"
submit "$DATA/jour-20261211.rpl" "Autre"
expect_eq "même relecture" "$CODE" 422
case "$BODY" in *'déjà envoyée'*) ;; *) fail "réponse : $BODY" ;; esac
printf 'PYRELLE\x1a\x01garbage' >"$work/bad.rpl"
submit "$work/bad.rpl" "Zoé"
expect_eq "fichier hostile" "$CODE" 422
submit "$DATA/jour-20261210.rpl" "<b>Bob</b>"
expect_eq "nom avec balises" "$CODE" 422
submit "$DATA/jour-20261210.rpl" "Bob & co"
expect_eq "nom avec &" "$CODE" 422

# The board, the replay, the page.
day=$(curl -s "$URL/api/jours/20261211")
case "$day" in *'"nom":"Zoé"'*'"rang":1'*'"relecture":"/api/parties/1.rpl"'*'"temps":509.29'*) ;;
*) fail "classement : $day" ;; esac
curl -s -o "$work/back.rpl" "$URL/api/parties/1.rpl"
cmp -s "$work/back.rpl" "$DATA/jour-20261211.rpl" || fail "la relecture servie diffère"
page=$(curl -s "$URL/")
case "$page" in *'Caverne du 11/12/2026'*'?replay=/api/parties/1.rpl'*'Zoé'*) ;;
*) fail "page : $page" ;; esac

# CORS: the page's origin, and no other.
headers=$(curl -s -D - -o /dev/null -H 'Origin: http://page.example' "$URL/api/jours/20261211")
grep -qi '^access-control-allow-origin: http://page.example' <<<"$headers" ||
    fail "pas d'en-tête CORS pour l'origine permise"
headers=$(curl -s -D - -o /dev/null -H 'Origin: http://evil.example' "$URL/api/jours/20261211")
! grep -qi '^access-control-allow-origin' <<<"$headers" || fail "CORS pour une autre origine"
headers=$(curl -s -D - -o /dev/null -X OPTIONS -H 'Origin: http://page.example' \
    -H 'Access-Control-Request-Method: POST' "$URL/api/parties")
grep -qi '^access-control-allow-methods: POST' <<<"$headers" || fail "pré-vérification CORS"

# A body over the cap is refused on its announced length, before it is read.
head -c 70000 /dev/zero >"$work/big.rpl"
start=$(date +%s%N)
submit "$work/big.rpl" "Gros"
expect_eq "corps trop grand" "$CODE" 413
[ $(( ($(date +%s%N) - start) / 1000000 )) -lt 900 ] || fail "refus trop lent d'un corps trop grand"
# The same without announcing its length (chunked): cut at the cap.
submit "$work/big.rpl" "Gros" -H 'Transfer-Encoding: chunked'
expect_eq "corps trop grand par morceaux" "$CODE" 413

# A client that stops in the middle of its body is cut by the timeout (1 s here).
start=$(date +%s)
exec 3<>"/dev/tcp/127.0.0.1/${URL##*:}"
printf 'POST /api/parties?nom=lent HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\nPYRE' >&3
answer=$(timeout 10 cat <&3 || true)
exec 3>&-
[ $(( $(date +%s) - start )) -le 4 ] || fail "un client lent n'est pas coupé"
case "$answer" in "" | *' 408 '* | *' 400 '*) ;; *) fail "client lent : $answer" ;; esac

# One verification at once and no queue: of two runs sent together one may be turned away
# with 503 and Retry-After; each run that got a 201 is on the board once. (Seven submissions
# so far from this address, of nine allowed: the rate limit comes after.)
senders=()
for w in 3 5; do
    curl -s -o /dev/null -D "$work/h$w" -w '%{http_code}' --data-binary @"$work/run$w.rpl" \
        --url-query "nom=W$w" "$URL/api/parties" >"$work/code$w" &
    senders+=($!)
done
wait "${senders[@]}"
codes="$(cat "$work/code3") $(cat "$work/code5")"
case "$codes" in
"201 201") ;;
"201 503") grep -qi '^retry-after:' "$work/h5" || fail "503 sans Retry-After" ;;
"503 201") grep -qi '^retry-after:' "$work/h3" || fail "503 sans Retry-After" ;;
*) fail "deux envois ensemble : $codes" ;;
esac
ranked=$(curl -s "$URL/api/jours/20261211" | grep -o '"rang"' | wc -l)
expect_eq "parties du 11" "$ranked" "$((1 + $(grep -o 201 <<<"$codes" | wc -l)))"

# The per-address limit: past the burst, 429 with Retry-After.
for _ in 1 2; do submit "$work/bad.rpl" "Zoé" -D "$work/h"; done
expect_eq "limite par adresse" "$CODE" 429
grep -qi '^retry-after:' "$work/h" || fail "429 sans Retry-After"

# SIGTERM: a request in flight is answered, then the server stops.
curl -s -o "$work/last.out" -w '%{http_code}' "$URL/api/jours/20261211" >"$work/last.code" &
last=$!
kill -TERM "$BOARD_PID"
wait "$BOARD_PID" || fail "arrêt sur SIGTERM en erreur ($?)"
wait "$last" || true
grep -q 'arrêté' "$work/log" || fail "le serveur ne dit pas son arrêt : $(cat "$work/log")"
BOARD_PID=""

# The desktop's client, against a new server on the same file: what was ranked is still
# there, a new run is ranked after the first, a known one is refused.
start_board "$work/log2" "$bin" --base "$work/t.sqlite"
capture "$bin" envoyer "$URL" "$work/run7.rpl" "Zoé"
expect_eq "envoyer : statut" "$STATUS" 0
case "$OUT" in "rang "[2-4]" au classement du 20261211, temps 509.29 s") ;;
*) fail "envoyer : $OUT $ERR" ;; esac
capture "$bin" envoyer "$URL" "$DATA/jour-20261211.rpl" Zoé
expect_eq "envoyer : même relecture" "$STATUS" 1
case "$ERR" in *'déjà envoyée'*) ;; *) fail "envoyer : $ERR" ;; esac
capture "$bin" envoyer "$URL" "$work/missing.rpl" Zoé
expect_eq "envoyer : pas de fichier" "$STATUS" 2
echo "board: ok"
