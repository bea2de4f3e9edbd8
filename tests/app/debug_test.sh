#!/usr/bin/env bash
# The Debug build (-O0, nothing inlined unless forced) draws the darkened screens: on a
# processor with AVX2 an eight-lane vector passed between the AVX2 code and a plain call
# crashes there, not in the optimised builds. ./test.sh builds it (cmake --preset debug).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/lib.sh"
debug="$here/../../build/debug/pyrelle"
if [ ! -x "$debug" ]; then
    echo "debug_test skipped: build/debug/pyrelle not built (./test.sh builds it)"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The title, then a run's pause and a descent: each darkens the whole picture.
for args in "--headless 30 --idle --seed 7" "--headless 240 --depth 10 --light-all --warp-exit --auto --seed 5" \
    "--headless 200 --depth 2 --warp-exit --auto --seed 3"; do
    capture "$debug" $args --shot shot.png
    expect_eq "statut du Debug ($args)" "$STATUS" 0
    [ -s shot.png ] || fail "pas d'image du Debug ($args)"
done
echo "debug: ok"
