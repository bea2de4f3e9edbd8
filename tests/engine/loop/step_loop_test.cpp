/*
 * Drives StepLoop through a recording client to pin how a turn's elapsed time becomes fixed steps,
 * and how held keys and typed text reach those steps. Each run_turn adds the elapsed time to an
 * accumulator, runs as many steps of kStep as it covers, up to fifteen, and reports them in a
 * Turn. A press is an edge that only the first step holding the key sees. Typed text is taken
 * between turns and acted on in the next turn: m mutes for one step, + and - ask for the volume
 * once, and g toggles the ghost.
 */
#include "engine/loop/step_loop.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pyrelle {
namespace {

// Records what each step saw.
class Recorder : public LoopClient {
  public:
    std::vector<Input> steps;
    int renders = 0;
    // Step count at which step returns false to quit; -1 never matches, so a default Recorder
    // never quits.
    int quit_at = -1;
    bool step(const Input& input, float dt) override {
        // Every step must get the fixed step as its dt, whatever time the turn was given.
        EXPECT_EQ(dt, kStep);
        steps.push_back(input);
        return static_cast<int>(steps.size()) != quit_at;
    }
    void render(Canvas&) override { ++renders; }
    bool playing() const override { return false; }
    void focus_lost() override {}
    void change_volume(std::int32_t steps) override { volume_changes.push_back(steps); }
    std::vector<std::int32_t> volume_changes;
    void toggle_ghost() override { ++ghost_toggles; }
    int ghost_toggles = 0;

    // Counts the steps where the key went down anew, through a pointer to a Keys member; steps
    // that merely hold it add nothing.
    int presses(bool Keys::*key) const {
        int n = 0;
        for (const Input& i : steps)
            n += i.pressed(key);
        return n;
    }
};

constexpr float kThirtyFps = 1.0f / 30.0f;

TEST(StepLoop, ThirtyFramesPerSecondRunTwoStepsWithOnePress) {
    StepLoop loop;
    Recorder game;
    Keys held;
    held.action = true;
    // The extra 1e-5 keeps float rounding from leaving the sum just short of two steps.
    const StepLoop::Turn first = loop.run_turn(held, kThirtyFps + 1e-5f, game);
    EXPECT_EQ(first.steps, 2);
    EXPECT_EQ(game.presses(&Keys::action), 1);
    EXPECT_TRUE(game.steps[0].pressed(&Keys::action));
    EXPECT_TRUE(game.steps[1].held(&Keys::action));
    // Held across later turns: still one press.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(loop.run_turn(held, kThirtyFps, game).steps >= 1, true);
    EXPECT_EQ(game.presses(&Keys::action), 1);
}

TEST(StepLoop, ATurnWithoutAStepKeepsThePressForTheNextStep) {
    StepLoop loop;
    Recorder game;
    Keys held;
    held.left = true;
    // The times 0.005, 0.005 and 0.01 add up to a step only on the third turn, and the press waits
    // in the loop until that step.
    EXPECT_EQ(loop.run_turn(held, 0.005f, game).steps, 0);
    EXPECT_EQ(loop.run_turn(held, 0.005f, game).steps, 0);
    EXPECT_EQ(loop.run_turn(held, 0.01f, game).steps, 1);
    EXPECT_EQ(game.presses(&Keys::left), 1);
}

TEST(StepLoop, AStallCatchesUpAtMostFifteenSteps) {
    StepLoop loop;
    Recorder game;
    EXPECT_EQ(loop.run_turn({}, 3.0f, game).steps, 15);
    // Time beyond fifteen steps is dropped rather than kept, so the next empty turn runs nothing.
    EXPECT_LT(loop.accumulator, kStep);
    EXPECT_EQ(loop.run_turn({}, 0.0f, game).steps, 0);
}

TEST(StepLoop, ATypedMMutesForOneStepOnly) {
    // Any case of m, repeated or among other characters, gives exactly one mute press on the first
    // step.
    for (const char* typed : {"m", "M", "mmm", "xMy"}) {
        StepLoop loop;
        Recorder game;
        loop.take_typed_text(typed);
        loop.run_turn({}, 3 * kStep + 1e-4f, game);
        ASSERT_EQ(game.steps.size(), 3u) << typed;
        EXPECT_EQ(game.presses(&Keys::mute), 1) << typed;
        EXPECT_TRUE(game.steps[0].now.mute) << typed;
        EXPECT_FALSE(game.steps[1].now.mute) << typed;
        // The typed text was used up by the turn before, so this turn adds no press.
        loop.run_turn({}, kStep, game);
        EXPECT_EQ(game.presses(&Keys::mute), 1) << typed;
    }
}

TEST(StepLoop, OtherTypedTextDoesNotMute) {
    StepLoop loop;
    Recorder game;
    // The bytes are a UTF-8 word with no m in it.
    loop.take_typed_text("n\xC3\xA9w");  // "néw"
    loop.run_turn({}, kStep, game);
    EXPECT_EQ(game.presses(&Keys::mute), 0);
}

TEST(StepLoop, QuitStopsTheTurnAtOnce) {
    StepLoop loop;
    Recorder game;
    game.quit_at = 2;
    // 0.1 s would cover more steps, but the second step's false return ends the turn.
    const StepLoop::Turn turn = loop.run_turn({}, 0.1f, game);
    EXPECT_TRUE(turn.quit);
    EXPECT_EQ(game.steps.size(), 2u);
}

TEST(StepLoop, HeldKeysReachTheInput) {
    StepLoop loop;
    Recorder game;
    // In this aggregate order the flags set up, left and escape, and leave down, right and action
    // false.
    Keys held{true, false, true, false, false, true};
    loop.run_turn(held, kStep, game);
    ASSERT_EQ(game.steps.size(), 1u);
    const Keys& k = game.steps[0].now;
    EXPECT_TRUE(k.up && k.left && k.escape);
    EXPECT_FALSE(k.down || k.right || k.action || k.mute);
}

TEST(StepLoop, TypedPlusAndMinusAskForTheVolumeOncePerTurn) {
    StepLoop loop;
    Recorder game;
    loop.take_typed_text("++=");
    loop.take_typed_text("-");
    loop.run_turn(Keys{}, kThirtyFps, game);
    // Both + and = count up: three ups and one down sum to a single change of 2.
    EXPECT_EQ(game.volume_changes, std::vector<std::int32_t>{2});
    loop.run_turn(Keys{}, kThirtyFps, game);
    EXPECT_EQ(game.volume_changes.size(), 1u);  // asked once, not again
    loop.take_typed_text("--m");
    loop.run_turn(Keys{}, kThirtyFps, game);
    EXPECT_EQ(game.volume_changes, (std::vector<std::int32_t>{2, -2}));
    EXPECT_EQ(game.presses(&Keys::mute), 1);
}

TEST(StepLoop, EachTypedGTogglesTheGhostOnce) {
    StepLoop loop;
    Recorder game;
    // Case does not matter, and each g asks on its own, so a toggle that comes back in the same
    // turn still makes two calls.
    loop.take_typed_text("gG");  // on and off again within one turn
    loop.take_typed_text("x");
    loop.run_turn(Keys{}, kThirtyFps, game);
    EXPECT_EQ(game.ghost_toggles, 2);
    loop.run_turn(Keys{}, kThirtyFps, game);
    EXPECT_EQ(game.ghost_toggles, 2);  // not asked again
    EXPECT_EQ(game.presses(&Keys::mute), 0);
}

}  // namespace
}  // namespace pyrelle
