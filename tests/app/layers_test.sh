#!/usr/bin/env bash
# Includes only point down: each folder of src/ may include its own files and those of the
# folders listed for it below, nothing else of ours. The world knows no entity, the level
# draws nothing, the engine knows no game rule, and only the shell reaches the platform (the
# board, a server of its own beside the shell, reaches neither).
# Usage: layers_test.sh [SRC_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh"
src="${1:-$here/../../src}"
[ -d "$src/engine" ] || src="$here/../../src"

# folder: the folders it may include (its own always)
allowed_for() {
    case "$1" in
    engine) echo "" ;;
    engine/math) echo "engine" ;;
    engine/files) echo "engine engine/math" ;;
    engine/image) echo "engine engine/math engine/files" ;;
    engine/sound) echo "engine engine/math" ;;
    engine/light) echo "engine engine/math engine/image" ;;
    engine/loop) echo "engine engine/math engine/image" ;;
    game/world) echo "engine engine/math engine/image" ;;
    game/level) echo "engine engine/math engine/image engine/light game/world" ;;
    game/draw) echo "engine engine/math engine/image engine/light game/world game/level" ;;
    game/records) echo "engine engine/math engine/files" ;;
    game) echo "engine engine/math engine/files engine/image engine/sound engine/light engine/loop
               game/world game/level game/draw game/records" ;;
    shell) echo "engine engine/math engine/files engine/image engine/sound engine/light
                 engine/loop game/world game/level game/draw game/records game platform" ;;
    board) echo "engine engine/math engine/files engine/image engine/sound engine/light
                 engine/loop game/world game/level game/draw game/records game" ;;
    platform | platform/sdl | platform/alsa | platform/web)
        echo "engine engine/math engine/files engine/image engine/sound engine/loop platform
              platform/sdl" ;;
    unistring_lite | unistring_lite/include) echo "unistring_lite unistring_lite/include" ;;
    *) echo "UNKNOWN" ;;
    esac
}

bad=""
checked=0
while IFS= read -r file; do
    rel="${file#"$src"/}"
    folder=$(dirname "$rel")
    allowed=$(allowed_for "$folder")
    [ "$allowed" != UNKNOWN ] || { bad+="$rel : dossier sans règle ($folder)"$'\n'; continue; }
    while IFS= read -r target; do
        # Only our own files: anything not found under src/ is a library's.
        [ -f "$src/$target" ] || continue
        checked=$((checked + 1))
        to=$(dirname "$target")
        ok=0
        [ "$to" = "$folder" ] && ok=1
        for a in $allowed; do [ "$to" = "$a" ] && ok=1; done
        [ "$ok" = 1 ] || bad+="$rel inclut $target"$'\n'
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
done < <(find "$src" -name '*.cpp' -o -name '*.hpp' -o -name '*.h' | sort)

[ "$checked" -gt 100 ] || fail "trop peu d'inclusions vues ($checked) : mauvais dossier ?"
[ -z "$bad" ] || fail "inclusions qui remontent d'une couche :
$bad"
echo "layers: ok ($checked inclusions)"
