/*
 * Sets up a freshly built game from a replay's start options, plus helpers that move the firefly
 * on its current level. apply_start applies the options in a fixed order. Each placement uses the
 * firefly position left by the ones before it, so companions appear wherever warp_exit left the
 * firefly, and the moths gather where the firefly stood before warp_water moves it.
 */
#include "game/start.hpp"

#include <cmath>

#include "engine/math/float_math.hpp"
#include "game/world/world.hpp"

namespace pyrelle {
void warp_near(Level& level, Vec2 target) {
    const Cave& cave = level.cave;
    // Distances are counted outward from the cell that contains target.
    const DistanceField field =
        distance_field(cave, floor_i32(target.x / kCellSizeF), floor_i32(target.y / kCellSizeF));
    for (std::int32_t y = 0; y < cave.height; ++y) {
        for (std::int32_t x = 0; x < cave.width; ++x) {
            // Cells are scanned row by row from the top left, so the chosen cell is the first open
            // cell at distance exactly 3 in that order.
            if (is_open(cave, x, y) && field.at(x, y) == 3) {
                level.firefly_pos = cell_centre(x, y);
                return;
            }
        }
    }
    // When no open cell lies at distance 3, the firefly goes to target itself.
    level.firefly_pos = target;
}

void warp_to_deep_water(Level& level) {
    const Cave& cave = level.cave;
    for (std::int32_t y = 0; y < cave.height; ++y) {
        for (std::int32_t x = 0; x < cave.width; ++x) {
            // If the cave has no deep water, firefly_pos stays as it was.
            if (is_deep_water(cave, level.water_mask, x, y)) {
                level.firefly_pos = cell_centre(x, y);
                return;
            }
        }
    }
}

void apply_start(Game& game, const ReplayStart& start) {
    game.autopilot_on = start.autopilot;
    if (start.night) {
        game.night = true;
        game.level.night = true;
    }
    if (start.depth) {
        // Entering a depth also skips the title, because the screen is set to Play.
        game.enter_depth(*start.depth);
        game.screen = Screen::Play;
    }
    Level& level = game.level;
    if (start.warp_exit) warp_near(level, level.exit_pos);
    if (start.companions > 0) {
        game.companions_following = start.companions;
        game.companions_at_level_start = start.companions;
        for (std::uint32_t k = 0; k < start.companions; ++k) {
            // All companions start on the firefly; the third value grows by 1.9 for each one.
            level.companions.push_back(
                {level.firefly_pos.x, level.firefly_pos.y, static_cast<float>(k) * 1.9f});
        }
    }
    if (start.warp_lost && level.lost_companion) {
        warp_near(level, {level.lost_companion->x, level.lost_companion->y});
    }
    if (start.moths_near) {
        for (std::size_t j = 0; j < level.moths.size(); ++j) {
            // Moths are spaced 2.1 radians apart on a circle of radius 6 around the firefly.
            const float angle = 2.1f * static_cast<float>(j);
            level.moths[j].x = level.firefly_pos.x + 6.0f * fmath::cos(angle);
            level.moths[j].y = level.firefly_pos.y + 6.0f * fmath::sin(angle);
        }
    }
    if (start.warp_water) warp_to_deep_water(level);
    if (start.light_all) {
        for (Lantern& lantern : level.lanterns)
            lantern.lit = true;
    }
}

}  // namespace pyrelle
