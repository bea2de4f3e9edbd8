#pragma once
#include "engine/loop/input.hpp"
#include "game/world/vec2.hpp"

namespace pyrelle {

// The keys a player would hold to fly where the autopilot steers: each axis past 0.38 (about
// sin 22.5°), so that the eight directions each get a sector of their own. A run flown with
// them is a player's run, with no autopilot flag in its replay.
inline Keys keys_toward(Vec2 direction) {
    constexpr float kAxis = 0.38f;
    Keys keys;
    keys.up = direction.y < -kAxis;
    keys.down = direction.y > kAxis;
    keys.left = direction.x < -kAxis;
    keys.right = direction.x > kAxis;
    return keys;
}

}  // namespace pyrelle
