#pragma once
#include "game/game.hpp"
#include "game/replay.hpp"

namespace pyrelle {

// The options that shape a freshly built game, in their fixed order: later placements use the
// firefly position left by earlier ones. The records and the seed are the game's already.
void apply_start(Game& game, const ReplayStart& start);

// Development placements of the firefly on the current level.
void warp_near(Level& level, Vec2 target);  // first cell three steps from target
void warp_to_deep_water(Level& level);

}  // namespace pyrelle
