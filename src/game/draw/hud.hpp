#pragma once

#include "engine/image/canvas.hpp"
#include "game/level/level.hpp"

namespace pyrelle {

// The heads-up display over a level: energy bar, burst, lanterns, companions, depth, message.
void draw_hud(const Level& level, Canvas& canvas);

}  // namespace pyrelle
