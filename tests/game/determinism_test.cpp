#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/fixtures.hpp"
#include "game/level/autopilot.hpp"
#include "game/level/generate.hpp"

namespace pyrelle {
namespace {

using fixtures::kDt;

// Plays a level with a scripted player: a new heading every 40 frames (or none), a burst
// every 150 frames, light topped up so the run lasts. Returns the level after `steps`.
Level play(std::uint32_t depth, std::uint64_t seed, std::uint64_t input_seed, int steps) {
    Level level = generate_level(depth, seed);
    Rng input = Rng::seeded(input_seed);
    Vec2 heading{};
    for (int i = 0; i < steps; ++i) {
        if (i % 40 == 0) {
            const std::int32_t k = input.range(0, 9);
            heading = k == 8 ? Vec2{}
                             : Vec2{std::cos(0.7853982f * static_cast<float>(k)),
                                    std::sin(0.7853982f * static_cast<float>(k))};
        }
        if (i % 150 == 75) level.light_burst();
        level.update(heading.x, heading.y, kDt);
        level.sound_events.clear();
        level.energy = std::max(level.energy, 0.5f);
    }
    return level;
}

TEST(Replay, SameLevelAndInputsGiveTheSameState) {
    for (std::uint32_t depth : {5u, 8u, 10u}) {
        const Level a = play(depth, 99, 7, 3000);
        const Level b = play(depth, 99, 7, 3000);
        EXPECT_TRUE(a == b) << depth;
        EXPECT_EQ(a.rng, b.rng);
        EXPECT_EQ(a.firefly_pos, b.firefly_pos);
        // The comparison can tell runs apart: other inputs end elsewhere.
        const Level c = play(depth, 99, 8, 3000);
        EXPECT_FALSE(a == c) << depth;
    }
}

TEST(Replay, AutopilotRunsRepeat) {
    auto run = [] {
        Level level = generate_level(6, 2024);
        Autopilot pilot;
        for (int i = 0; i < 2000; ++i) {
            const Vec2 d = pilot.steer(level, kDt);
            level.update(d.x, d.y, kDt);
            level.sound_events.clear();
        }
        return std::pair{level, pilot.goal};
    };
    const auto [a, goal_a] = run();
    const auto [b, goal_b] = run();
    EXPECT_TRUE(a == b);
    EXPECT_EQ(goal_a, goal_b);
}

}  // namespace
}  // namespace pyrelle
