#pragma once
#include <cstdint>

#include "engine/image/canvas.hpp"

namespace pyrelle {

struct Game;

// The animated end screen over the world picture, at the game's screen_timer.
void draw_victory(const Game& game, Canvas& canvas);

// The end screen's integer mix: fixed per position, so stars and fireflies stay in place.
constexpr std::uint32_t end_screen_mix(std::uint32_t v) {
    const std::uint32_t w = (v ^ (v >> 13)) * 0x5BD1E995u;
    return w ^ (w >> 15);
}

}  // namespace pyrelle
