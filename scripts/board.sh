#!/usr/bin/env bash
# Runs the board of the day's cave (pyrelle-tableau) on this machine: installs what is missing
# on a Debian 12 machine (the game's build packages and the board's libraries), builds it
# (Release, in the checkout) and serves it on 127.0.0.1 from a SQLite file in the directory it
# was called from (tableau.sqlite), port 8080, unless the options given say otherwise (they
# are the server's: see README, "The board"). Ctrl+C or SIGTERM stops it cleanly.
# Usage: scripts/board.sh [options]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh" --board
echo "compilation de pyrelle-tableau…" >&2
(cd "$here" && cmake --preset release >&2 &&
    cmake --build --preset release --target pyrelle-tableau >&2)
bin="$here/build/release/src/board/pyrelle-tableau"
[ -x "$bin" ] || { echo "pyrelle-tableau n'a pas été construit (bibliothèques manquantes ?)" >&2; exit 1; }
# The defaults come first: any option given again wins (the server reads left to right). The
# browser game, when it has been built (scripts/web.sh), is served at /jeu/, where the board's
# page links to it.
defaults=(--hote 127.0.0.1 --port 8080 --base tableau.sqlite)
site="$here/build/web/site"
[ -f "$site/pyrelle.wasm" ] && defaults+=(--site "$site")
exec "$bin" "${defaults[@]}" "$@"
