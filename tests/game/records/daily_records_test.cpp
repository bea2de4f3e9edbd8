/*
 * Tests the daily records: parsing a key=value text into a date and two optional times, keeping
 * times only for their own day, and loading only small, readable regular files. A save goes
 * through daily_records_path, which derives the day file from the records file. It merges with
 * what the file already holds for the same date, keeping the shorter time of each mode. It returns
 * exactly what a later load reads back. A newer date wins over an older one in either save order,
 * and a failed save names the file and leaves what was there.
 */
#include "game/records/daily_records.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "engine/files/file_error.hpp"
#include "game/fixtures.hpp"

namespace pyrelle {
namespace {

namespace fs = std::filesystem;
using fixtures::read_file;
using fixtures::TempDir;
using fixtures::write_file;

// A date that is not a valid yyyymmdd parses to 0, and a later bad date line clears an earlier
// good one. Times that are NaN, negative, infinite or beyond a float come back absent. Keys are
// case-sensitive, and a leading hash becomes part of the key.
TEST(DailyRecords, ParsingRulesAndDamagedFiles) {
    struct Case {
        const char* text;
        std::uint32_t date;
        std::optional<float> best_time, best_time_night;
    };
    const Case cases[] = {
        {"date=20261211\nbest_time=83.40\n", 20261211, 83.4f, std::nullopt},
        {" date = 20240229 \r\nbest_time_night=95.1\r\n", 20240229, std::nullopt, 95.1f},
        {"best_time=70\ndate=20261211\n", 20261211, 70.0f, std::nullopt},  // any order
        {"", 0, std::nullopt, std::nullopt},
        // Damaged dates name no day: their times then count for no day either.
        {"date=2026-12-11\nbest_time=70\n", 0, 70.0f, std::nullopt},
        {"date=20261311\n", 0, std::nullopt, std::nullopt},   // month 13
        {"date=20261200\n", 0, std::nullopt, std::nullopt},   // day 0
        {"date=20261232\n", 0, std::nullopt, std::nullopt},   // day 32
        {"date=100000101\n", 0, std::nullopt, std::nullopt},  // a fifth digit of year
        {"date=-20261211\n", 0, std::nullopt, std::nullopt},
        {"date=\n", 0, std::nullopt, std::nullopt},
        {"date=20261211\ndate=x\n", 0, std::nullopt, std::nullopt},  // the last line wins
        // Damaged times, by the records file's rules.
        {"date=20261211\nbest_time=nan\nbest_time_night=-3\n", 20261211, std::nullopt,
         std::nullopt},
        {"date=20261211\nbest_time=1e60\nbest_time_night=inf\n", 20261211, std::nullopt,
         std::nullopt},
        {"#date=20261211\nDate=20261211\n", 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const DailyRecords r = parse_daily_records(c.text);
        EXPECT_EQ(r.date, c.date) << c.text;
        EXPECT_EQ(r.best_time, c.best_time) << c.text;
        EXPECT_EQ(r.best_time_night, c.best_time_night) << c.text;
    }
}

// daily_records_of keeps the records only when their date equals the given day; otherwise it
// returns that day with no times. For example, 20261210 asked as 20261211 loses both 60 and 70.
TEST(DailyRecords, AnotherDaysTimesCountForNothingToday) {
    const DailyRecords yesterday{20261210, 60.0f, 70.0f};
    EXPECT_EQ(daily_records_of(yesterday, 20261211), (DailyRecords{20261211, {}, {}}));
    EXPECT_EQ(daily_records_of(yesterday, 20261210), yesterday);
    EXPECT_EQ(daily_records_of(DailyRecords{}, 0), DailyRecords{});  // a damaged date
}

// Each load here must give default records: a missing path, a directory, non-UTF-8 bytes, and a
// fifo, which must return rather than wait for a writer. The same holds for an endless device
// behind a link and a file of about 70 KiB, large enough to be refused.
TEST(DailyRecords, HostileFilesGiveNothing) {
    TempDir dir;
    EXPECT_EQ(DailyRecords::load(dir.path / "absent.sav"), DailyRecords{});
    EXPECT_EQ(DailyRecords::load(dir.path), DailyRecords{});  // a directory
    write_file(dir.path / "latin1.sav", "date=20261211\nbest_time=\xE9\n");
    EXPECT_EQ(DailyRecords::load(dir.path / "latin1.sav"), DailyRecords{});
    ASSERT_EQ(mkfifo((dir.path / "fifo.sav").c_str(), 0600), 0);
    EXPECT_EQ(DailyRecords::load(dir.path / "fifo.sav"), DailyRecords{});  // does not wait
    fs::create_symlink("/dev/zero", dir.path / "zero.sav");
    EXPECT_EQ(DailyRecords::load(dir.path / "zero.sav"), DailyRecords{});
    write_file(dir.path / "big.sav", "date=20261211\n" + std::string(70 * 1024, ' '));
    EXPECT_EQ(DailyRecords::load(dir.path / "big.sav"), DailyRecords{});
}

TEST(DailyRecords, ASaveKeepsTheShorterTimesOfTheSameDayOnly) {
    TempDir dir;
    const fs::path records = dir.path / "pyrelle.sav";
    // The day file takes "-jour" before the extension, so pyrelle.sav gives pyrelle-jour.sav.
    const fs::path file = daily_records_path(records);
    EXPECT_EQ(file, dir.path / "pyrelle-jour.sav");

    // Each mode's time is the shorter of the game's and the file's, whichever holds it.
    struct Case {
        const char* on_disk;
        DailyRecords mine;
        const char* want;
    };
    const Case cases[] = {
        {"date=20261211\nbest_time=50\n",
         {20261211, 60.0f, std::nullopt},
         "date=20261211\nbest_time=50.00\n"},
        {"date=20261211\nbest_time=70\n",
         {20261211, 60.0f, std::nullopt},
         "date=20261211\nbest_time=60.00\n"},
        {"date=20261211\nbest_time_night=80\n",
         {20261211, std::nullopt, 90.0f},
         "date=20261211\nbest_time_night=80.00\n"},
        {"date=20261211\nbest_time_night=95\n",
         {20261211, std::nullopt, 90.0f},
         "date=20261211\nbest_time_night=90.00\n"},
        {"date=20261211\nbest_time=50\nbest_time_night=90\n",
         {20261211, 60.0f, 80.0f},
         "date=20261211\nbest_time=50.00\nbest_time_night=80.00\n"},
        // A time only one side has is kept.
        {"date=20261211\nbest_time_night=80\n",
         {20261211, 60.0f, std::nullopt},
         "date=20261211\nbest_time=60.00\nbest_time_night=80.00\n"},
    };
    // The file is rewritten before each case, so no case sees the previous one's result. Times are
    // written with two decimals: the file's 50 beats the game's 60 and is saved as 50.00.
    for (const Case& c : cases) {
        write_file(file, c.on_disk);
        const auto saved = c.mine.save(file, records);
        ASSERT_TRUE(saved.ok()) << saved.error();
        EXPECT_EQ(read_file(file), c.want) << c.on_disk;
        // Comparing against a fresh load checks that the game keeps what the file now holds,
        // rounding included.
        EXPECT_EQ(saved.value(), DailyRecords::load(file)) << c.on_disk;  // what the game keeps
    }

    // The next day's first save replaces the file, yesterday's better times and all.
    const auto next_day = DailyRecords{20261212, 65.0f, std::nullopt}.save(file, records);
    // The file held 20261211, so none of its times survive: only the new day's 65 is written.
    ASSERT_TRUE(next_day.ok()) << next_day.error();
    EXPECT_EQ(read_file(file), "date=20261212\nbest_time=65.00\n");
}

// A run of an older day (begun before midnight, or under a clock set back) never replaces
// the newer day's best, in whichever order the two are saved.
TEST(DailyRecords, AnOlderDaysRunNeverReplacesANewerDay) {
    struct Case {
        const char* name;
        DailyRecords first, second;
        const char* want;
    };
    const Case cases[] = {
        {"newer then older",
         {20261212, 70.0f, std::nullopt},
         {20261211, 40.0f, 30.0f},
         "date=20261212\nbest_time=70.00\n"},
        {"older then newer",
         {20261211, 40.0f, 30.0f},
         {20261212, 70.0f, std::nullopt},
         "date=20261212\nbest_time=70.00\n"},
    };
    // A fresh directory per case means the first save always starts from no file. Saving 20261211
    // after 20261212 leaves the newer file as it was, even though its 40 is shorter than 70.
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path records = dir.path / "pyrelle.sav";
        const fs::path file = daily_records_path(records);
        ASSERT_TRUE(c.first.save(file, records).ok()) << c.name;
        const auto second = c.second.save(file, records);
        ASSERT_TRUE(second.ok()) << c.name << ": " << second.error();
        EXPECT_EQ(read_file(file), c.want) << c.name;
    }
}

TEST(DailyRecords, AFailedSaveSaysWhereAndLeavesWhatIsThere) {
    TempDir dir;
    const fs::path file = dir.path / "pyrelle-jour.sav";
    // A non-empty directory at the day file's path makes the final replace fail with EISDIR. The
    // error then carries the path and the system's text, and the directory's content survives.
    fs::create_directory(file);  // the new file cannot take its place
    write_file(file / "inside", "x");
    const auto saved = DailyRecords{20261211, 40.0f, std::nullopt}.save(file, dir.path / "p.sav");
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "records du jour non sauvegardés (" + file.string() +
                                 ") : " + file_error_text(EISDIR));
    EXPECT_EQ(read_file(file / "inside"), "x");
}

// format_date turns yyyymmdd into dd/mm/yyyy, so 20261211 gives 11/12/2026. daily_run_path swaps
// .sav for .rpl after "-jour", adding "-nuit" when the flag is true.
TEST(DailyRecords, DatesAndRunFiles) {
    EXPECT_EQ(format_date(20261211), "11/12/2026");
    EXPECT_EQ(format_date(20240229), "29/02/2024");
    EXPECT_EQ(format_date(19700101), "01/01/1970");
    EXPECT_EQ(daily_run_path("/a/pyrelle.sav", false), "/a/pyrelle-jour.rpl");
    EXPECT_EQ(daily_run_path("/a/pyrelle.sav", true), "/a/pyrelle-jour-nuit.rpl");
}

}  // namespace
}  // namespace pyrelle
