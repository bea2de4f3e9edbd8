// Saves while another program holds the records lock (a backup tool, a stuck second game):
// the game never waits past a step's share, keeps its records until a save gets through,
// and a close saves them all the same.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/files/file_lock.hpp"
#include "engine/loop/step_loop.hpp"
#include "game/fixtures.hpp"
#include "game/game.hpp"
#include "game/records/daily_records.hpp"
#include "game/records/records.hpp"

namespace pyrelle {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using fixtures::read_file;
using fixtures::TempDir;
using fixtures::write_file;

// flock locks belong to an open file: a second open of the lock file in this process
// conflicts with the game's as another program's would.
FileLock hold_lock(const fs::path& records_file) {
    Result<FileLock> held = FileLock::take(records_file.string() + ".lock");
    EXPECT_TRUE(held.ok());
    return std::move(held).value();
}

TEST(RecordsLock, ASaveWhileTheLockIsHeldGivesUpWithinItsPatience) {
    TempDir dir;
    const fs::path file = dir.path / "pyrelle.sav";
    write_file(file, "best_depth=3\n");
    const FileLock held = hold_lock(file);
    const Clock::time_point start = Clock::now();
    const Result<Records> saved = Records{std::nullopt, std::nullopt, 5}.save(file, kWhilePlaying);
    const auto waited = Clock::now() - start;
    ASSERT_FALSE(saved.ok());
    EXPECT_TRUE(lock_busy(saved)) << saved.error();
    EXPECT_EQ(saved.error(), "records non sauvegardés (" + file.string() +
                                 ") : verrou tenu par un autre programme");
    // A second is far more than the patience, and far less than a wait without limit.
    EXPECT_LT(waited, std::chrono::seconds(1));
    EXPECT_EQ(read_file(file), "best_depth=3\n");
}

TEST(RecordsLock, AtTheCloseASaveWritesEvenUnderAHeldLock) {
    TempDir dir;
    const fs::path file = dir.path / "pyrelle.sav";
    write_file(file, "best_depth=3\nbest_time=70.00\n");
    const FileLock held = hold_lock(file);
    const Result<Records> saved = Records{80.0f, std::nullopt, 5}.save(file, kAtClose);
    ASSERT_TRUE(saved.ok()) << saved.error();
    // Merged all the same: the file's shorter time stays.
    EXPECT_EQ(read_file(file), "best_depth=5\nbest_time=70.00\n");
}

TEST(RecordsLock, TheGameKeepsItsRecordsUntilASaveGetsThrough) {
    TempDir dir;
    const fs::path file = dir.path / "pyrelle.sav";
    Game game = Game::create(3, Records{}, file);
    {
        const FileLock held = hold_lock(file);
        game.enter_depth(4);  // a deeper depth than the records hold: a save
        EXPECT_TRUE(game.records_unsaved);
        EXPECT_TRUE(game.reports.empty());
        EXPECT_EQ(game.records.best_depth, 4u);
        EXPECT_FALSE(fs::exists(file));
        game.save_pending(kWhilePlaying);  // still held: still waiting
        EXPECT_TRUE(game.records_unsaved);
        // Back to the title, the records and what waits go along.
        game.return_to_title();
        EXPECT_TRUE(game.records_unsaved);
    }
    game.save_pending(kWhilePlaying);
    EXPECT_FALSE(game.records_unsaved);
    EXPECT_TRUE(game.reports.empty());
    EXPECT_EQ(read_file(file), "best_depth=4\n");
}

TEST(RecordsLock, TheDaysBestWaitsForTheLockToo) {
    TempDir dir;
    const fs::path file = dir.path / "pyrelle.sav";
    const FileLock held = hold_lock(file);
    const auto saved = DailyRecords{20261211, 60.0f, std::nullopt}.save(daily_records_path(file),
                                                                        file, kWhilePlaying);
    EXPECT_TRUE(lock_busy(saved));
    EXPECT_FALSE(fs::exists(daily_records_path(file)));
    const auto closing =
        DailyRecords{20261211, 60.0f, std::nullopt}.save(daily_records_path(file), file, kAtClose);
    ASSERT_TRUE(closing.ok()) << closing.error();
    EXPECT_EQ(read_file(daily_records_path(file)), "date=20261211\nbest_time=60.00\n");
}

}  // namespace
}  // namespace pyrelle
