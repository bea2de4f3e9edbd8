#include "shell/ghost_builder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/loop/step_loop.hpp"
#include "file_fixtures.hpp"
#include "shell/session.hpp"
#include "shell/startup.hpp"

namespace pyrelle {
namespace {

namespace fs = std::filesystem;
using fixtures::TempDir;

const fs::path kReplays = fs::path(PYRELLE_TEST_DATA_DIR) / "replays";

// Seed 2 from the title to the Source under the autopilot, by day: a best run.
const fs::path kBestRun = kReplays / "auto-victory.rpl";
// The day's cave of 11 December 2026 won with a player's keys.
const fs::path kDayRun = fs::path(PYRELLE_TEST_DATA_DIR) / "board" / "jour-20261211.rpl";

Replay golden(const std::string& name) {
    auto read = read_replay(kReplays / (name + ".rpl"));
    EXPECT_TRUE(read.ok()) << name << " : " << read.error();
    return read.ok() ? std::move(read).value() : Replay{};
}

// A game started as the replay's was, played live (not watched) with its keys, its best run
// beside its records, racing it when `ghost` is on.
struct LiveGame {
    TempDir dir;
    Replay replay;  // its keys are read from here
    Game game;
    PlaySession session;
    ReplayPlayer keys;

    LiveGame(const Replay& played, bool ghost)
        : replay(played),
          game(Game::create(replay.start.seed, replay.start.records, dir.path / "pyrelle.sav")),
          session(game, replay.start, nullptr) {
        fs::copy_file(kBestRun, dir.path / "pyrelle-meilleur.rpl");
        Options options = start_options(replay.start);
        options.ghost = ghost;
        apply_start_options(game, options);
        keys.runs = replay.runs;
    }
    // One step with the next recorded keys; false once they are all played.
    bool step() {
        const std::optional<Keys> next = keys.next();
        return next && session.step(*next, kStep);
    }
};

TEST(GhostBuilder, TheBestRunFliesStepForStepWhereItFlew) {
    std::optional<GhostBuilder> builder = GhostBuilder::open(kBestRun, false);
    ASSERT_TRUE(builder);
    ASSERT_EQ(builder->advance(kMostGhostSteps), GhostBuilder::State::Done);
    const std::shared_ptr<const GhostRun> run = builder->run();
    EXPECT_EQ(run->seed, 2u);
    EXPECT_FALSE(run->night);
    for (std::size_t d = 1; d < run->left_depth.size(); ++d) {
        ASSERT_TRUE(run->left_depth[d - 1] && run->left_depth[d]) << d;
        EXPECT_LT(*run->left_depth[d - 1], *run->left_depth[d]) << d;
    }

    // The same run played again, racing its own ghost: wherever the firefly flies the ghost
    // is on it, and every split is even.
    LiveGame live(golden("auto-victory"), true);
    std::uint32_t flying = 0;
    std::uint32_t splits = 0;
    while (live.game.screen != Screen::Victory && live.step()) {
        if (live.game.screen == Screen::Play) {
            const GhostStep* ghost = ghost_in_cave(live.game.ghost, live.game.level, 2);
            ASSERT_NE(ghost, nullptr) << live.game.ghost.run_steps;
            ASSERT_EQ(ghost->pos, live.game.level.firefly_pos) << live.game.ghost.run_steps;
            ++flying;
        }
        if (live.game.screen == Screen::Descent && live.game.screen_timer == 0.0f) {
            ASSERT_EQ(live.game.ghost.shown_split(), 0.0f);
            ++splits;
        }
    }
    EXPECT_EQ(live.game.screen, Screen::Victory);
    EXPECT_EQ(live.game.ghost.shown_split(), 0.0f);
    EXPECT_EQ(splits, 9u);
    EXPECT_GT(flying, 30000u);
    EXPECT_EQ(live.game.ghost.run_steps + 1, run->steps.size());
    // And the game went on as recorded, to the step.
    while (live.step()) {
    }
    EXPECT_EQ(replay_check(live.game, golden("auto-victory").end.steps),
              golden("auto-victory").end);
}

TEST(GhostBuilder, NoGhostFromWhatIsNotABestRunOfTheMode) {
    TempDir dir;
    std::ifstream in(kBestRun, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string best = bytes.str();
    fixtures::write_file(dir.path / "cut.rpl", best.substr(0, best.size() / 2));
    fixtures::write_file(dir.path / "noise.rpl", "PYRELLE? not a replay at all");
    fixtures::write_file(dir.path / "empty.rpl", "");

    // Files that are no replays are not played at all.
    for (const char* name : {"absent.rpl", "cut.rpl", "noise.rpl", "empty.rpl"})
        EXPECT_FALSE(GhostBuilder::open(dir.path / name, false)) << name;
    EXPECT_FALSE(GhostBuilder::open(dir.path, false));  // a folder

    // Replays that are no best run of the mode give nothing once played.
    struct Case {
        fs::path file;
        bool night;
    };
    const Case cases[] = {
        {kBestRun, true},                          // a day run for a night race
        {kReplays / "depth1-cleared.rpl", false},  // never reaches the Source
        {kReplays / "descent.rpl", false},         // --depth 9: no run from the title
        {kReplays / "night-run.rpl", true},
        {kReplays / "title-demo.rpl", false},
    };
    for (const Case& c : cases) {
        std::optional<GhostBuilder> builder = GhostBuilder::open(c.file, c.night);
        ASSERT_TRUE(builder) << c.file;
        EXPECT_EQ(builder->advance(kMostGhostSteps), GhostBuilder::State::Failed) << c.file;
    }
}

TEST(GhostBuilder, AReplayTooLongToRaceIsGivenUpOn) {
    Replay endless = golden("title-demo");
    endless.runs = {KeyRun{0, 0xFFFFFFFFu}};  // no key for four billion steps
    GhostBuilder builder(endless, false);
    EXPECT_EQ(builder.advance(kMostGhostSteps - 1), GhostBuilder::State::Building);
    EXPECT_EQ(builder.advance(2), GhostBuilder::State::Failed);
}

// A best run cannot fly longer than the best time the records hold for it: a replay whose run
// does is given up on as soon as it has, not played to its end.
TEST(GhostBuilder, ARunLongerThanTheRecordsBestTimeIsGivenUpOnThere) {
    GhostBuilder plain(golden("auto-victory"), false);
    const std::uint64_t whole = plain.remaining_steps();
    ASSERT_EQ(plain.advance(kMostGhostSteps), GhostBuilder::State::Done);
    const std::size_t run_steps = plain.run()->steps.size();
    const float best = static_cast<float>(run_steps) / 60.0f;

    struct Case {
        float best_time;
        GhostBuilder::State want;
    };
    const Case cases[] = {
        {best, GhostBuilder::State::Done},           // its own time
        {best - 0.5f, GhostBuilder::State::Done},    // within the slack
        {best - 2.0f, GhostBuilder::State::Failed},  // a run of 2 s more is another run
        {10.0f, GhostBuilder::State::Failed},
    };
    for (const Case& c : cases) {
        GhostBuilder builder(golden("auto-victory"), false, c.best_time);
        EXPECT_EQ(builder.advance(kMostGhostSteps), c.want) << c.best_time;
    }
    // Given up on after at most the bound's run steps beyond the title's, not at the end.
    GhostBuilder bounded(golden("auto-victory"), false, 10.0f);
    const std::uint64_t title_steps = whole - run_steps;
    while (bounded.advance(1) == GhostBuilder::State::Building) {
    }
    EXPECT_LE(whole - bounded.remaining_steps(), title_steps + 600 + kGhostRunSlackSteps + 2);
}

// A run that starts plays what is left of the best run's replay at once only when that is
// short; otherwise a little on each step, so that no frame waits for a long or hostile file.
TEST(GhostBuilder, ALongReplayIsPlayedALittleEachStep) {
    struct Case {
        bool on_title, run_starts;
        std::uint64_t remaining;
        std::uint32_t want;
    };
    const Case cases[] = {
        {true, false, 432000, kGhostStepsPerStep},
        {false, true, 30000, kMostGhostSteps},
        {false, true, kGhostStepsAtOnce, kMostGhostSteps},
        {false, true, kGhostStepsAtOnce + 1, kGhostStepsPerPlayStep},
        {false, true, 432000, kGhostStepsPerPlayStep},
        {false, false, 432000, kGhostStepsPerPlayStep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ghost_steps_to_play(c.on_title, c.run_starts, c.remaining), c.want)
            << c.on_title << c.run_starts << " " << c.remaining;
    // A replay of ten minutes' play and more (the golden best run is under it) is not.
    EXPECT_LE(GhostBuilder(golden("auto-victory"), false).remaining_steps(), kGhostStepsAtOnce);
}

// Another player's run given to race (--ghost-replay) is the ghost in place of the best run:
// a day's cave won with a player's keys, played again live beside a best run of another cave,
// has its ghost on its firefly at every step of play.
TEST(GhostBuilder, AGivenRunIsRacedInPlaceOfTheBestRun) {
    const Replay day = read_replay(kDayRun).value();
    for (const bool given : {false, true}) {
        LiveGame live(day, true);
        if (given) live.session.race(day);
        std::uint32_t on_it = 0;
        std::uint32_t flying = 0;
        while (live.game.screen != Screen::Victory && live.step()) {
            if (live.game.screen != Screen::Play) continue;
            ++flying;
            const GhostStep* ghost =
                ghost_in_cave(live.game.ghost, live.game.level, day.start.seed);
            if (ghost && ghost->pos == live.game.level.firefly_pos) ++on_it;
        }
        ASSERT_EQ(live.game.screen, Screen::Victory) << given;
        EXPECT_GT(flying, 20000u);
        // The best run on disk flew in cave 2: it is never in this one.
        EXPECT_EQ(on_it, given ? flying : 0u) << given;
        // Its own run raced: every split even; the best run (another cave) is far off.
        EXPECT_EQ(live.game.ghost.shown_split() == 0.0f, given) << given;
    }
}

// A given replay that never reaches the Source is no ghost, and the run says so.
TEST(GhostBuilder, AGivenRunThatNeverWinsIsNoGhost) {
    TempDir dir;
    Game game = Game::create(2, Records{}, dir.path / "pyrelle.sav");
    fs::copy_file(kBestRun, dir.path / "pyrelle-meilleur.rpl");
    Options options;
    options.ghost = true;
    apply_start_options(game, options);
    PlaySession session(game, replay_start(options, 2, game.records), nullptr);
    session.race(golden("depth1-cleared"));
    ASSERT_TRUE(session.step(Keys{}, kStep));
    Keys enter;
    enter.action = true;
    ASSERT_TRUE(session.step(enter, kStep));
    ASSERT_EQ(game.screen, Screen::Play);
    EXPECT_EQ(game.sound_notice, kNoGhostToRace);
    EXPECT_FALSE(game.ghost.run);
}

// --ghost with no best run to race says so when a run starts, rather than nothing.
TEST(GhostBuilder, ARaceWithNoBestRunSaysSoWhenTheRunStarts) {
    for (const bool with_best_run : {false, true}) {
        TempDir dir;
        if (with_best_run) fs::copy_file(kBestRun, dir.path / "pyrelle-meilleur.rpl");
        Game game = Game::create(2, Records{}, dir.path / "pyrelle.sav");
        Options options;
        options.ghost = true;
        apply_start_options(game, options);
        PlaySession session(game, replay_start(options, 2, game.records), nullptr);
        ASSERT_TRUE(session.step(Keys{}, kStep));
        Keys enter;
        enter.action = true;
        ASSERT_TRUE(session.step(enter, kStep));
        ASSERT_EQ(game.screen, Screen::Play);
        EXPECT_EQ(game.sound_notice == kNoGhostToRace, !with_best_run) << with_best_run;
    }
}

// The ghost is drawn, never played: the golden replays played live while racing the best run
// end exactly where they were recorded, state hash included.
TEST(GhostBuilder, RacingTheGhostChangesNothingInTheGoldenReplays) {
    for (const char* name :
         {"depth1-cleared", "death-rebuild", "night-run", "descent", "keys-steer", "title-demo"}) {
        const Replay replay = golden(name);
        LiveGame live(replay, true);
        while (live.step()) {
        }
        const ReplayCheck end = replay_check(live.game, replay.end.steps);
        EXPECT_EQ(end, replay.end) << name;
        if (std::string(name) == "depth1-cleared") {
            // A day run from the title: it raced the best run (in other caves) and its
            // descent had a split.
            EXPECT_TRUE(live.game.ghost.run);
            EXPECT_TRUE(live.game.ghost.racing);
            EXPECT_TRUE(live.game.ghost.shown_split());
        }
    }
}

}  // namespace
}  // namespace pyrelle
