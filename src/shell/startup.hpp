#pragma once
#include "game/game.hpp"
#include "game/start.hpp"
#include "shell/cli.hpp"

namespace pyrelle {

// The start-up options applied to a freshly built game, in their fixed order: later
// placements use the firefly position left by earlier ones.
void apply_start_options(Game& game, const Options& options);

}  // namespace pyrelle
