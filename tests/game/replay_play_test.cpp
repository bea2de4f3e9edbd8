#include "game/replay_play.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/loop/step_loop.hpp"
#include "shell/replay.hpp"
#include "shell/session.hpp"
#include "shell/startup.hpp"

namespace pyrelle {
namespace {

namespace fs = std::filesystem;
const fs::path kData = fs::path(PYRELLE_TEST_DATA_DIR);

Replay load(const fs::path& path) {
    Result<Replay> read = read_replay(path);
    EXPECT_TRUE(read.ok()) << path << ": " << read.error();
    return read.ok() ? std::move(read).value() : Replay{};
}

struct Watched {
    ReplayCheck end;
    float run_time = 0;
};

// The reference: the replay watched as `--replay --headless` watches it, in a play session.
Watched watch(const Replay& replay) {
    Game game = Game::create(replay.start.seed, replay.start.records, std::nullopt);
    PlaySession session(game, replay.start, &replay);
    apply_start_options(game, start_options(replay.start));
    std::uint32_t steps = 0;
    while (!session.replay_over()) {
        ++steps;
        if (!session.step(Keys{}, kStep)) break;
    }
    return {replay_check(game, steps), game.run_time};
}

TEST(PlayReplay, EndsExactlyWhereTheWatchedReplayEnds) {
    // Title, deaths, night, a warped descent, and a day's cave won with a player's keys.
    const fs::path files[] = {
        kData / "replays" / "title-demo.rpl",  kData / "replays" / "death-rebuild.rpl",
        kData / "replays" / "night-run.rpl",   kData / "replays" / "descent.rpl",
        kData / "board" / "jour-20261211.rpl",
    };
    for (const fs::path& file : files) {
        const Replay replay = load(file);
        const PlayedReplay played = play_replay(replay);
        const Watched watched = watch(replay);
        EXPECT_EQ(played.end, watched.end) << file;
        EXPECT_EQ(played.end, replay.end) << file;
        EXPECT_EQ(played.run_time, watched.run_time) << file;
        EXPECT_FALSE(played.quit) << file;
    }
}

TEST(PlayReplay, ADayRunWonWithKeysEndsOnTheVictoryWithItsTime) {
    const Replay replay = load(kData / "board" / "jour-20261211.rpl");
    const PlayedReplay played = play_replay(replay);
    EXPECT_EQ(played.end.screen, Screen::Victory);
    EXPECT_EQ(played.end.depth, 10u);
    EXPECT_FALSE(played.night);
    // The run's clock counts play steps only: less than the whole replay, which starts on the
    // title, and more than a minute.
    EXPECT_GT(played.run_time, 60.0f);
    EXPECT_LT(played.run_time, static_cast<float>(replay.end.steps) * kStep);
}

TEST(PlayReplay, OneChangedKeyEndsElsewhere) {
    Replay replay = load(kData / "board" / "jour-20261211.rpl");
    KeyRun& run = replay.runs[replay.runs.size() / 2];
    run.keys ^= pack_keys(Keys{true, true, false, false});  // up and down flipped
    const PlayedReplay played = play_replay(replay);
    EXPECT_NE(played.end.state, replay.end.state);
    EXPECT_EQ(played.end, watch(replay).end);
}

TEST(PlayReplay, AKeyHeldDownIsPressedOnceAsWhenWatched) {
    // Enter starts the run; Escape held three steps pauses it, and only that (pressed again on
    // the pause, it would go back to the title).
    Replay replay;
    replay.start.seed = 20261211;
    Keys start, escape;
    start.action = true;
    escape.escape = true;
    replay.runs = {{0, 2}, {pack_keys(start), 1}, {0, 60}, {pack_keys(escape), 3}};
    replay.end.steps = 66;
    const PlayedReplay played = play_replay(replay);
    EXPECT_EQ(played.end, watch(replay).end);
    EXPECT_EQ(played.end.screen, Screen::Pause);
}

TEST(PlayReplay, EscapeOnTheTitleStopsThereAsTheWatchedReplayDoes) {
    Replay replay;
    replay.start.seed = 20261211;
    Keys escape;
    escape.escape = true;
    replay.runs = {{0, 3}, {pack_keys(escape), 1}, {0, 500}};
    replay.end.steps = 504;
    const PlayedReplay played = play_replay(replay);
    EXPECT_TRUE(played.quit);
    EXPECT_EQ(played.end.steps, 4u);
    EXPECT_EQ(played.end, watch(replay).end);
}

}  // namespace
}  // namespace pyrelle
