#!/usr/bin/env bash
# The browser page sends the day's best run to a board on another origin, and races a run the
# board's page links to, in headless Chromium (tests/web/board_page.mjs), against a real board
# on a SQLite file.
# Usage: board_page_test.sh PYRELLE_TABLEAU
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/board_lib.sh"
bin=$1
repo="$(cd "$here/../.." && pwd)"
site=${PYRELLE_WEB_SITE:-$repo/build/web/site}
[ -f "$site/pyrelle.wasm" ] || fail "pas de version web dans $site : cmake --preset web && cmake --build --preset web"
[ -d "$repo/tests/web/node_modules/puppeteer-core" ] || fail "puppeteer-core manque : (cd tests/web && npm ci)"
work=$(mktemp -d)
BOARD_PID=""
trap 'kill $BOARD_PID 2>/dev/null || true; rm -rf "$work"' EXIT
# Free ports for the page and the board: each taken first and given back.
free_port() {
    node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})'
}
page_port=$(free_port)
board_port=$(free_port)
start_board "$work/log" "$bin" --base "$work/t.sqlite" --origine "http://127.0.0.1:$page_port" \
    --port "$board_port" --jeu "http://127.0.0.1:$page_port/" --adresse "http://127.0.0.1:$board_port/"
node "$repo/tests/web/board_page.mjs" "$site" "$URL" "$page_port" "$DATA/jour-20261211.rpl"
echo "board page: ok"
