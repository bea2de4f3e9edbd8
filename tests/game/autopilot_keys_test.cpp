/*
 * Checks that keys_toward turns a direction into held arrow keys: each of the eight compass
 * directions holds its one or two keys, a heading must pass the 22.5° line before a neighbouring
 * key joins, a zero vector holds nothing, and action, escape and mute always stay released.
 */
#include "game/autopilot_keys.hpp"

#include <gtest/gtest.h>

#include <string>

namespace pyrelle {
namespace {

TEST(AutopilotKeys, EachOfTheEightDirectionsHoldsItsOwnKeys) {
    struct Case {
        Vec2 direction;
        // The keys the case expects held; any direction key not set here is expected released.
        bool up, down, left, right;
    };
    // y grows downwards, as on the screen; 0.7071 is a diagonal, 0.3827 sin 22.5°.
    const Case cases[] = {
        {{1.0f, 0.0f}, false, false, false, true},
        {{-1.0f, 0.0f}, false, false, true, false},
        {{0.0f, -1.0f}, true, false, false, false},
        {{0.0f, 1.0f}, false, true, false, false},
        {{0.7071f, 0.7071f}, false, true, false, true},
        {{-0.7071f, -0.7071f}, true, false, true, false},
        {{0.7071f, -0.7071f}, true, false, false, true},
        {{-0.7071f, 0.7071f}, false, true, true, false},
        {{0.38f, 0.925f}, false, true, false, false},    // on the line: not past it
        {{0.3827f, 0.9239f}, false, true, false, true},  // just past it
        {{-0.3827f, -0.9239f}, true, false, true, false},
        {{0.0f, 0.0f}, false, false, false, false},  // nothing to do: nothing held
    };
    for (const Case& c : cases) {
        const Keys keys = keys_toward(c.direction);
        // Streamed after every expectation so that a failure names the case that broke.
        const std::string which =
            std::to_string(c.direction.x) + ", " + std::to_string(c.direction.y);
        EXPECT_EQ(keys.up, c.up) << which;
        EXPECT_EQ(keys.down, c.down) << which;
        EXPECT_EQ(keys.left, c.left) << which;
        EXPECT_EQ(keys.right, c.right) << which;
        EXPECT_FALSE(keys.action || keys.escape || keys.mute) << which;
    }
}

}  // namespace
}  // namespace pyrelle
