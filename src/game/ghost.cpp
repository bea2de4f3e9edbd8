/*
 * Keeps the race against a recorded best run of the same mode. GhostRace counts the current run's
 * steps and its time at each depth it leaves, and compares that time with the best run's time for
 * the same depth to form a split. ghost_in_cave uses the step count as an index into the recorded
 * steps. It returns that step only when the ghost is wanted, a run is under way, the game seed
 * matches and the ghost flies in this depth. draw_ghost draws that step as a faint firefly, or as
 * a mark on the view's edge. split_text and split_colour turn a split into text and a colour, both
 * rounded to tenths.
 */
#include "game/ghost.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/math/saturating.hpp"
#include "game/level/level.hpp"

namespace pyrelle {
namespace {

constexpr std::uint32_t kGhostColour = 0x8CDCFF;  // a cold light, never the player's warm one
constexpr float kEdgeInset = 4.0f;                // the edge mark stays this far inside the view

// Maps a depth to a zero-based slot: depths 1 to kSourceDepth go to slots 0 to kSourceDepth − 1.
// Depth 0 is clamped to slot 0, shared with depth 1, and every deeper depth shares the last slot.
std::size_t depth_slot(std::uint32_t depth) {
    return std::clamp<std::uint32_t>(depth, 1, kSourceDepth) - 1;
}

void draw_faint_firefly(Canvas& canvas, float x, float y, float phase) {
    canvas.glow(scale_colour(kGhostColour, 0.6f), x, y, 8.0f, 0.7f);
    const std::int32_t ix = floor_i32(x);
    const std::int32_t iy = floor_i32(y);
    // Whole multiples of 24 × phase split into halves. In the first half the wings sit two rows
    // above the body, in the second one row. For example, phase 0.01 gives beat 0.24, which puts
    // the wings at iy − 2.
    const float beat = 24.0f * phase;
    const std::int32_t wing_y = beat - std::trunc(beat) < 0.5f ? iy - 2 : iy - 1;
    canvas.blend(ix - 2, wing_y, 0xAAB4C8, 0.35f);
    canvas.blend(ix + 2, wing_y, 0xAAB4C8, 0.35f);
    canvas.blend(ix, iy, kGhostColour, 0.6f);
    canvas.blend(ix, iy + 1, kGhostColour, 0.6f);
    canvas.blend(ix - 1, iy, kGhostColour, 0.35f);
    canvas.blend(ix + 1, iy, kGhostColour, 0.35f);
}

// A small diamond on the edge of the view, on the line from its middle towards the ghost.
void draw_edge_mark(Canvas& canvas, float x, float y) {
    const float cx = 0.5f * kViewWidthF;
    const float cy = 0.5f * kViewHeightF;
    const float dx = x - cx;
    const float dy = y - cy;
    // Each reach is the share of the offset that fits inside the inset box on that axis. A zero
    // offset sets no limit on its axis. For example, with cx 80 and dx 152, reach_x is 76 / 152 =
    // 0.5, so the mark lands at x = 156.
    const float reach_x = dx == 0.0f ? INFINITY : (cx - kEdgeInset) / std::fabs(dx);
    const float reach_y = dy == 0.0f ? INFINITY : (cy - kEdgeInset) / std::fabs(dy);
    // The smaller reach wins, so the mark stays inside the box on both axes.
    const float s = std::min(reach_x, reach_y);
    const std::int32_t mx = floor_i32(cx + dx * s);
    const std::int32_t my = floor_i32(cy + dy * s);
    canvas.blend(mx, my, kGhostColour, 0.9f);
    for (const auto& [ox, oy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        canvas.blend(mx + ox, my + oy, kGhostColour, 0.5f);
}

}  // namespace

// Clears this run's count, depth times and split so nothing carries over from a previous run. The
// best run is kept.
void GhostRace::start_run() {
    racing = true;
    run_steps = 0;
    left_depth = {};
    split.reset();
}

void GhostRace::count_step() {
    // Saturates rather than wrapping to 0. Wrapping would send ghost_in_cave back to the best
    // run's first step.
    if (run_steps < UINT32_MAX) ++run_steps;
}

void GhostRace::leave_depth(std::uint32_t depth, float run_time) {
    // The split is cleared before anything else, so a depth the best run never left shows no split
    // instead of an old one.
    const std::size_t slot = depth_slot(depth);
    left_depth[slot] = run_time;
    split.reset();
    // Positive means behind. For example, leaving at 42.0 s where the best run left at 45.3 s
    // gives a split of −3.3.
    if (racing && run && run->left_depth[slot]) split = run_time - *run->left_depth[slot];
}

std::optional<float> GhostRace::shown_split() const {
    // The split is still recorded while hidden, so turning the ghost back on shows the latest one.
    return wanted ? split : std::nullopt;
}

const GhostStep* ghost_in_cave(const GhostRace& race, const Level& level, std::uint64_t game_seed) {
    if (!race.wanted || !race.racing || !race.run || race.run->seed != game_seed) return nullptr;
    if (race.run_steps >= race.run->steps.size()) return nullptr;  // it reached the Source
    // steps[k] is the position after k steps, so the current step count indexes it directly.
    const GhostStep& step = race.run->steps[race.run_steps];
    if (!step.flying || step.depth != level.depth) return nullptr;
    return &step;
}

void draw_ghost(const GhostRace& race, const Level& level, std::uint64_t game_seed,
                Canvas& canvas) {
    const GhostStep* step = ghost_in_cave(race, level, game_seed);
    if (!step) return;
    // The camera is floored to whole pixels, so the ghost moves in step with the camera's
    // whole-pixel moves.
    const float x = step->pos.x - static_cast<float>(floor_i32(level.camera.x));
    const float y = step->pos.y - static_cast<float>(floor_i32(level.camera.y));
    // The range is half-open, so x equal to the view width is outside the view and gets the edge
    // mark.
    const bool in_view = x >= 0.0f && y >= 0.0f && x < kViewWidthF && y < kViewHeightF;
    if (in_view) {
        draw_faint_firefly(canvas, x, y, level.time);
    } else {
        draw_edge_mark(canvas, x, y);
    }
}

std::string split_text(float difference) {
    // NaN reads as even. The clamp keeps the scaled value well inside the range of int64 before
    // the cast.
    if (std::isnan(difference)) difference = 0.0f;
    // Rounds half away from zero. For example, −3.25 becomes −32.5, then −33 tenths, which prints
    // as "−3,3 s".
    const float tenths_f = std::round(std::clamp(difference, -1e8f, 1e8f) * 10.0f);
    const auto tenths = static_cast<std::int64_t>(tenths_f);
    const std::int64_t size = std::llabs(tenths);
    const std::string sign = tenths < 0 ? "\u2212" : tenths > 0 ? "+" : "";
    // Whole seconds and tenths come from the magnitude, and the sign is added separately. A value
    // of 0.04 rounds to 0 tenths and prints "0,0 s" with no sign.
    return sign + std::to_string(size / 10) + "," + std::to_string(size % 10) + " s";
}

std::uint32_t split_colour(float difference, bool night) {
    // Uses the same rounding to tenths as split_text, so the colour agrees with the text. A NaN
    // fails both tests and gets the even colour.
    const float tenths = std::round(difference * 10.0f);
    if (tenths < 0.0f) return night ? 0xAA96E6 : 0xFFE178;
    if (tenths > 0.0f) return 0xE6786E;
    return 0xC8C8C8;
}

}  // namespace pyrelle
