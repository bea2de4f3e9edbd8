#include "game/level/autopilot.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/fixtures.hpp"
#include "game/level/generate.hpp"

namespace pyrelle {
namespace {

using fixtures::centre_of;
using fixtures::kDt;
using fixtures::open_room;

// A corridor one cell high; the firefly at its left end, cell (1, 1).
Level corridor(float energy, int lantern_steps, int pollen_steps) {
    Level level = open_room(70, 1, 1, 1);
    level.energy = energy;
    if (lantern_steps > 0) {
        const Vec2 l = centre_of(1 + lantern_steps, 1);
        level.lanterns.push_back(Lantern{l.x, l.y, 0.0f, false});
    }
    if (pollen_steps > 0) {
        const Vec2 p = centre_of(1 + pollen_steps, 1);
        level.pollen.push_back(PollenGrain{p.x, p.y, 0.0f, true});
    }
    return level;
}

TEST(Autopilot, PollenRuleAtTheStepLimits) {
    struct Case {
        float energy;
        int lantern, pollen;
        bool want_pollen;
        const char* why;
    };
    const Case cases[] = {
        {1.0f, 1, 3, true, "3 steps: always taken, even beside a lantern"},
        {1.0f, 1, 4, false, "4 steps with the lantern 1 step away"},
        {0.5f, 1, 13, true, "low light: 13 steps taken"},
        {0.5f, 1, 14, false, "low light: 14 steps is too far"},
        {0.59f, 60, 14, false, "14 > 9 with the lantern far: stays"},
        {0.6f, 1, 13, false, "0.6 is not low light"},
        {1.0f, 30, 9, true, "9 < 30 / 3 and not above 9"},
        {1.0f, 27, 9, false, "9 >= 27 / 3"},
        {1.0f, 60, 10, false, "10 > 9 however far the lantern"},
    };
    for (const Case& c : cases) {
        Level level = corridor(c.energy, c.lantern, c.pollen);
        Autopilot pilot;
        const Vec2 d = pilot.steer(level, kDt);
        ASSERT_TRUE(pilot.goal.has_value()) << c.why;
        const Vec2 want = c.want_pollen ? Vec2{level.pollen[0].x, level.pollen[0].y}
                                        : Vec2{level.lanterns[0].x, level.lanterns[0].y};
        EXPECT_EQ(*pilot.goal, want) << c.why;
        EXPECT_EQ(d, (Vec2{1.0f, 0.0f})) << c.why;  // both lie to the right
        EXPECT_EQ(pilot.replan_timer, 0.5f);
        const Cell g = cell_of(want);
        EXPECT_EQ(pilot.goal_field, distance_field(level.cave, g.x, g.y)) << c.why;
    }
}

TEST(Autopilot, NearestReachableUnlitLanternFirstInListOnTies) {
    Level level = open_room(30, 1, 10, 1);
    const Vec2 a = centre_of(15, 1), b = centre_of(5, 1), c = centre_of(3, 1);
    level.lanterns = {Lantern{a.x, a.y, 0, false}, Lantern{b.x, b.y, 0, false},
                      Lantern{c.x, c.y, 0, true}};
    Autopilot pilot;
    pilot.steer(level, kDt);
    EXPECT_EQ(*pilot.goal, a);  // 5 steps either way: the first in the list
}

TEST(Autopilot, NoReachableGoalMeansNoInputAndReplanningEveryFrame) {
    Level level = fixtures::level_from({
        "##########",
        "#F....#..#",
        "##########",
    });
    const Vec2 sealed = centre_of(8, 1);
    level.lanterns = {Lantern{sealed.x, sealed.y, 0, false}};
    level.pollen = {PollenGrain{sealed.x - 8.0f, sealed.y, 0, true}};
    Autopilot pilot;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pilot.steer(level, kDt), Vec2{});
        EXPECT_FALSE(pilot.goal.has_value());
        EXPECT_EQ(pilot.replan_timer, 0.5f);
    }
    // A reachable grain within 9 steps is a goal when no lantern is reachable.
    const Vec2 p9 = centre_of(5, 1);
    level.pollen.push_back(PollenGrain{p9.x, p9.y, 0, true});
    pilot.steer(level, kDt);
    ASSERT_TRUE(pilot.goal.has_value());
    EXPECT_EQ(*pilot.goal, p9);
}

TEST(Autopilot, UnreachableExitLeavesOnlyNearbyPollen) {
    for (float energy : {1.0f, 0.5f}) {
        Level level = fixtures::level_from({
            "####################",
            "#F................#.",
            "####################",
        });
        level.energy = energy;
        level.exit_pos = centre_of(19, 1);  // sealed off: the goal's value is -1, w = 0
        const Vec2 p4 = centre_of(5, 1), p12 = centre_of(13, 1);
        level.pollen = {PollenGrain{p4.x, p4.y, 0, true}, PollenGrain{p12.x, p12.y, 0, true}};
        Autopilot pilot;
        pilot.steer(level, kDt);
        ASSERT_TRUE(pilot.goal.has_value());
        // 4 steps is over 3, and 4 >= w = 0: the exit stays unless light is low.
        EXPECT_EQ(*pilot.goal, energy < 0.6f ? p4 : level.exit_pos) << energy;
        // Heading for the unreachable exit it flies straight at it.
        if (energy >= 0.6f) {
            EXPECT_EQ(pilot.steer(level, kDt), (Vec2{1.0f, 0.0f}));
        }
    }
}

TEST(Autopilot, FollowsTheFieldWithoutCuttingCornersAndGoesStraightWhenClose) {
    Level level = fixtures::level_from({
        "#######",
        "#F....#",
        "#####.#",
        "#.....#",
        "#######",
    });
    const Vec2 lantern = centre_of(1, 3);
    level.lanterns = {Lantern{lantern.x, lantern.y, 0, false}};
    Autopilot pilot;
    EXPECT_EQ(pilot.steer(level, kDt), (Vec2{1.0f, 0.0f}));
    // At (5, 1) the way down is straight below: (4, 2) is rock, so no diagonal.
    level.firefly_pos = centre_of(5, 1);
    EXPECT_EQ(pilot.steer(level, kDt), (Vec2{0.0f, 1.0f}));
    // One cell from the lantern (field value 1): straight at the lantern's position.
    level.firefly_pos = Vec2{centre_of(2, 3).x + 1.0f, centre_of(2, 3).y + 2.0f};
    const Vec2 d = pilot.steer(level, kDt);
    const Vec2 want =
        unit_or_zero(lantern.x - level.firefly_pos.x, lantern.y - level.firefly_pos.y);
    EXPECT_FLOAT_EQ(d.x, want.x);
    EXPECT_FLOAT_EQ(d.y, want.y);
    // On the goal itself: no input.
    level.firefly_pos = lantern;
    EXPECT_EQ(pilot.steer(level, kDt), Vec2{});
}

TEST(Autopilot, ReplansEveryHalfSecondOnly) {
    Level level = corridor(1.0f, 20, 0);
    Autopilot pilot;
    pilot.steer(level, kDt);
    const Vec2 first = *pilot.goal;
    // A nearer lantern appears; the plan holds until the timer runs out.
    const Vec2 near = centre_of(6, 1);
    level.lanterns.push_back(Lantern{near.x, near.y, 0, false});
    int frames = 0;
    while (*pilot.goal == first && frames < 100) {
        pilot.steer(level, kDt);
        ++frames;
    }
    EXPECT_EQ(*pilot.goal, near);
    EXPECT_NEAR(frames * kDt, 0.5, kDt + 1e-6);
}

// Measured with these seeds: every run lit all lanterns and reached the exit, the longest in
// 4392 steps (depth 7, seed 6); 1.5 times that leaves room for harmless changes of route.
constexpr int kStepBound = 6600;

TEST(Autopilot, FliesGeneratedLevelsToTheExit) {
    for (std::uint32_t depth : {1u, 2u, 4u, 7u}) {
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            Level level = generate_level(depth, seed);
            Autopilot pilot;
            UpdateOutcome outcome = UpdateOutcome::Continue;
            int steps = 0;
            while (outcome == UpdateOutcome::Continue && steps < kStepBound) {
                const Vec2 d = pilot.steer(level, kDt);
                outcome = level.update(d.x, d.y, kDt);
                level.sound_events.clear();
                ++steps;
            }
            EXPECT_EQ(outcome, UpdateOutcome::ExitReached) << depth << " " << seed << " " << steps;
            for (const Lantern& l : level.lanterns)
                EXPECT_TRUE(l.lit);
        }
    }
}

}  // namespace
}  // namespace pyrelle
