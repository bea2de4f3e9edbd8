/*
 * Runs the same leaderboard store tests against a SQLite file, and against PostgreSQL when an
 * address is given. Each test adds StoredRun records and reads them back by day, hash or id,
 * checking ranking, deduplication by hash, byte-exact replays, names bound as values and
 * concurrent adds. Further tests reopen a SQLite file, try a path that cannot be opened, and
 * replace a PostgreSQL connection the server ended.
 */
#include "board/store.hpp"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <random>
#include <thread>

#include "file_fixtures.hpp"

namespace pyrelle {
namespace {

// Each store, the same rules: SQLite in a temporary file always, PostgreSQL when the test
// script gives a database (PYRELLE_TEST_PG, a postgresql:// address of an empty database).
class StoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    // Declared before store, so the store is destroyed first and the folder holding its file
    // outlives it.
    fixtures::TempDir dir;
    std::unique_ptr<Store> store;

    // The parameter picks the backend. "sqlite" becomes a file in the temporary folder; anything
    // else takes the address from the environment, or skips the test.
    void SetUp() override {
        std::string where = GetParam();
        if (where == "sqlite") {
            where = (dir.path / "tableau.sqlite").string();
        } else {
            const char* pg = std::getenv("PYRELLE_TEST_PG");
            if (!pg) GTEST_SKIP() << "no PostgreSQL given (PYRELLE_TEST_PG)";
            where = pg;
        }
        auto opened = open_store(where);
        ASSERT_TRUE(opened.ok()) << opened.error();
        store = std::move(opened).value();
        // PostgreSQL's database outlives a test: each starts from an empty board of a day of
        // its own, and its runs' hashes are its own.
        day_ = 30000000 + random_() % 60000000;
    }

    std::random_device random_;
    // Set in SetUp to a value from 30000000 to 89999999.
    std::uint32_t day_ = 0;

    // A day of 0 means the test's own day_. The hash joins name, time, day and two random numbers,
    // so repeated runs against a shared database get fresh hashes. The replay ends with the name's
    // length.
    StoredRun run(const std::string& name, std::int64_t centiseconds, std::uint32_t day = 0) {
        const std::string hash = name + "-" + std::to_string(centiseconds) + "-" +
                                 std::to_string(day ? day : day_) + "-" +
                                 std::to_string(random_()) + std::to_string(random_());
        return {day ? day : day_,
                name,
                centiseconds,
                600,
                1796990400,
                hash,
                std::vector<std::uint8_t>{0, 1, 2, 255, 0, static_cast<std::uint8_t>(name.size())}};
    }
};

TEST_P(StoreTest, RanksByTimeThenByArrivalAndKeepsOneRunOnce) {
    const StoredRun slow = run("lent", 60000), fast = run("rapide", 50000),
                    tie = run("ex aequo", 50000);
    const auto a = store->add(slow);
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_EQ(a.value().rank, 1u);
    const auto b = store->add(fast);
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(b.value().rank, 1u);  // faster than the first
    const auto c = store->add(tie);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.value().rank, 2u);  // as fast as the second, after it
    // Adding the same run again is reported as a duplicate, and the day still lists three lines.
    const auto again = store->add(slow);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again.value().duplicate);

    const auto lines = store->day(day_, 100);
    ASSERT_TRUE(lines.ok()) << lines.error();
    ASSERT_EQ(lines.value().size(), 3u);
    const char* order[] = {"rapide", "ex aequo", "lent"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines.value()[i].name, order[i]);
        EXPECT_EQ(lines.value()[i].rank, i + 1);
    }
    EXPECT_EQ(lines.value()[0].centiseconds, 50000);
    EXPECT_EQ(lines.value()[0].when, 1796990400);
    // The second argument caps how many lines come back, taken from the top of the ranking.
    const auto limited = store->day(day_, 2);
    ASSERT_TRUE(limited.ok());
    EXPECT_EQ(limited.value().size(), 2u);

    auto held = store->holds(slow.hash);
    ASSERT_TRUE(held.ok());
    EXPECT_TRUE(held.value());
    held = store->holds("no such hash");
    ASSERT_TRUE(held.ok());
    EXPECT_FALSE(held.value());
}

TEST_P(StoreTest, ReplaysComeBackByteForByteAndAnotherDayStaysApart) {
    StoredRun r = run("octets", 12345);
    // Appending every byte value checks that the blob comes back unchanged, NULs included.
    for (int i = 0; i < 256; ++i)
        r.replay.push_back(static_cast<std::uint8_t>(i));
    const auto added = store->add(r);
    ASSERT_TRUE(added.ok()) << added.error();
    const auto bytes = store->replay(added.value().id);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    ASSERT_TRUE(bytes.value());
    EXPECT_EQ(*bytes.value(), r.replay);
    // An id with no run gives ok with an empty value: absence is not an error.
    const auto missing = store->replay(added.value().id + 1000000);
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing.value());
    const auto other_day = store->day(19991231, 100);
    ASSERT_TRUE(other_day.ok());
    EXPECT_TRUE(other_day.value().empty());
}

TEST_P(StoreTest, NamesAreValuesNeverSql) {
    // The name must come back verbatim, as it does when names are bound as parameters instead of
    // spliced into statements.
    const StoredRun r = run("x'); DROP TABLE parties; --", 100);
    ASSERT_TRUE(store->add(r).ok());
    const auto lines = store->day(day_, 100);
    ASSERT_TRUE(lines.ok()) << lines.error();
    ASSERT_EQ(lines.value().size(), 1u);
    EXPECT_EQ(lines.value()[0].name, r.name);
}

TEST_P(StoreTest, ManyThreadsAddingTheSameRunsKeepEachOnce) {
    std::vector<StoredRun> runs;
    for (int i = 0; i < 20; ++i)
        runs.push_back(run("n" + std::to_string(i), 1000 + i));
    std::vector<std::thread> threads;
    std::atomic<int> added{0}, duplicates{0}, failures{0};
    // Four threads add the same 20 runs. Each run is added once, so 20 are added and the other 3 ×
    // 20 = 60 attempts are duplicates, with no failures.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (const StoredRun& r : runs) {
                const auto result = store->add(r);
                if (!result.ok()) {
                    ++failures;
                } else if (result.value().duplicate) {
                    ++duplicates;
                } else {
                    ++added;
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(added, 20);
    EXPECT_EQ(duplicates, 60);
    const auto lines = store->day(day_, 100);
    ASSERT_TRUE(lines.ok());
    EXPECT_EQ(lines.value().size(), 20u);
}

// "postgresql" is only a label; SetUp replaces it with the environment's address.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values("sqlite", "postgresql"));

TEST(SqliteStore, ARunCommittedIsThereAfterReopening) {
    fixtures::TempDir dir;
    const std::string file = (dir.path / "tableau.sqlite").string();
    {
        auto store = open_store(file);
        ASSERT_TRUE(store.ok()) << store.error();
        // The braces close the store before the file is reopened, so the run must be found in the
        // file itself.
        ASSERT_TRUE(store.value()->add({20261211, "a", 1, 1, 1, "h", {1}}).ok());
    }
    auto reopened = open_store(file);
    ASSERT_TRUE(reopened.ok());
    const auto lines = reopened.value()->day(20261211, 10);
    ASSERT_TRUE(lines.ok());
    EXPECT_EQ(lines.value().size(), 1u);
}

TEST(SqliteStore, AFileThatCannotBeOpenedSaysWhy) {
    const auto store = open_store("/nonexistent-folder/tableau.sqlite");
    ASSERT_FALSE(store.ok());
    EXPECT_NE(store.error().find("/nonexistent-folder/tableau.sqlite"), std::string::npos);
}

// A restarted database costs the request that was on the dropped connection, not the ones
// after it: they get a new connection.
TEST(PgStore, AConnectionTheServerDroppedIsReplaced) {
    const char* pg = std::getenv("PYRELLE_TEST_PG");
    if (!pg) GTEST_SKIP() << "no PostgreSQL given (PYRELLE_TEST_PG)";
    auto opened = open_store(pg);
    ASSERT_TRUE(opened.ok()) << opened.error();
    const std::unique_ptr<Store> store = std::move(opened).value();
    // This first call makes the store's connection exist, so the server has a session to end.
    ASSERT_TRUE(store->holds("h").ok());
    // As a restart would: the database's other client sessions end (the store's one
    // connection), and the call waits until they have.
    const std::unique_ptr<PGconn, decltype(&PQfinish)> admin(PQconnectdb(pg), PQfinish);
    ASSERT_EQ(PQstatus(admin.get()), CONNECTION_OK) << PQerrorMessage(admin.get());
    const std::unique_ptr<PGresult, decltype(&PQclear)> ended(
        PQexec(
            admin.get(),
            "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE datname = "
            "current_database() AND pid <> pg_backend_pid() AND backend_type = 'client backend'"),
        PQclear);
    ASSERT_EQ(PQresultStatus(ended.get()), PGRES_TUPLES_OK) << PQerrorMessage(admin.get());
    // One row is expected because the store's connection is taken as the only other client session
    // on this database.
    ASSERT_EQ(PQntuples(ended.get()), 1);
    ASSERT_STREQ(PQgetvalue(ended.get(), 0, 0), "t");
    // The call made on the dropped connection fails; the next one must succeed on a new
    // connection.
    EXPECT_FALSE(store->holds("h").ok());
    const auto after = store->holds("h");
    EXPECT_TRUE(after.ok()) << after.error();
}

}  // namespace
}  // namespace pyrelle
