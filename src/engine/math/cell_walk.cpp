/*
 * Sets up each axis of a grid walk from pixel positions and runs the shared cell walk to test a
 * straight line between two points against the cave's rock.
 */
#include "engine/math/cell_walk.hpp"

#include <cstdlib>
#include <limits>

#include "engine/math/saturating.hpp"

namespace pyrelle {

WalkAxis walk_axis(float from, float to, float cell_size) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float p = from / cell_size;
    const float c = static_cast<float>(floor_i32(p));
    const float d = (to - from) / cell_size;
    // With cell size 16 and a move from 40 to 72, p is 2.5, c is 2 and d is 2, so t is 0.25 and dt
    // is 0.5.
    if (d > 0.0f) return {(c + 1.0f - p) / d, 1.0f / d, 1};
    if (d < 0.0f) return {(p - c) / -d, 1.0f / -d, -1};
    return {kInf, kInf, 0};
}

bool cave_path_clear(CaveTiles cave, float x, float y, float tx, float ty, float cell_size) {
    const CellCursor from{floor_i32(x / cell_size), floor_i32(y / cell_size)};
    const CellCursor to{floor_i32(tx / cell_size), floor_i32(ty / cell_size)};
    // Each step moves one cell along one axis, so the cell distance along x plus along y bounds
    // the walk.
    const std::int64_t steps = std::llabs(to.x - from.x) + std::llabs(to.y - from.y);
    return walk_cells(from, to, steps, walk_axis(x, tx, cell_size), walk_axis(y, ty, cell_size),
                      [&](const CellCursor& c, std::int64_t) {
                          return cave.open(c.x, c.y) ? WalkCell::Open : WalkCell::Blocked;
                      });
}

}  // namespace pyrelle
