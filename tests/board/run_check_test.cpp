/*
 * Tests check_run, which takes an uploaded replay's bytes and the board's days. It yields either a
 * VerifiedRun with day, time in hundredths and step count, or a Refusal with a reason. Every
 * refusal case decodes the fixture's day run, changes one thing and encodes it again, so only that
 * change can explain the refusal. Time rounding, the board's UTC days and SHA-256 are tested
 * alongside.
 */
#include "board/run_check.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "board/board_fixtures.hpp"
#include "game/replay.hpp"

namespace pyrelle {
namespace {

using fixtures::bytes_of;
using fixtures::kDays;

// Decodes the fixture on each call, so every case edits its own unchanged copy.
Replay day_run() {
    return decode_replay(bytes_of(fixtures::kDayRun)).value();
}

// Gives a single string to compare whatever the outcome: the refusal's reason, or the marker
// "(acceptée)" when the run was verified.
std::string refusal(const std::vector<std::uint8_t>& bytes, const BoardDays& days = kDays) {
    const auto checked = check_run(bytes, days);
    const Refusal* refused = std::get_if<Refusal>(&checked);
    return refused ? refused->reason : "(acceptée)";
}

TEST(CheckRun, ADayRunIsRankedWithTheReplayedTime) {
    const auto checked = check_run(bytes_of(fixtures::kDayRun), kDays);
    ASSERT_TRUE(std::holds_alternative<VerifiedRun>(checked))
        << refusal(bytes_of(fixtures::kDayRun));
    const VerifiedRun& run = std::get<VerifiedRun>(checked);
    EXPECT_EQ(run.day, 20261211u);
    EXPECT_EQ(run.centiseconds, fixtures::kDayRunCentiseconds);
    EXPECT_EQ(run.steps, 30564u);
    // Yesterday's cave is still on the board the next day.
    EXPECT_EQ(refusal(bytes_of(fixtures::kDayRun), {20261212, 20261211}), "(acceptée)");
}

TEST(CheckRun, EachKindOfRunThatIsNotRankedSaysWhy) {
    struct Case {
        const char* what;
        std::function<void(Replay&)> change;
        const char* reason_starts;
    };
    // The seed carries the day as yyyymmdd, as the accepted run's day shows. A seed that is not
    // today's or yesterday's date, or any changed start option, is refused.
    const Case cases[] = {
        {"another seed", [](Replay& r) { r.start.seed = 42; },
         "pas une partie de la caverne du jour"},
        {"a day's number out of the calendar", [](Replay& r) { r.start.seed = 20261311; },
         "pas une partie de la caverne du jour"},
        {"the autopilot", [](Replay& r) { r.start.autopilot = true; },
         "pas une partie de la caverne du jour"},
        {"a deeper start", [](Replay& r) { r.start.depth = 9; },
         "pas une partie de la caverne du jour"},
        {"lanterns lit at the start", [](Replay& r) { r.start.light_all = true; },
         "pas une partie de la caverne du jour"},
        {"companions given", [](Replay& r) { r.start.companions = 3; },
         "pas une partie de la caverne du jour"},
        {"the day before yesterday", [](Replay& r) { r.start.seed = 20261209; },
         "partie d'une autre journée"},
        {"tomorrow", [](Replay& r) { r.start.seed = 20261212; }, "partie d'une autre journée"},
        {"night", [](Replay& r) { r.start.night = true; }, "partie de nuit"},
        {"a claimed end elsewhere than the victory", [](Replay& r) { r.end.screen = Screen::Play; },
         "la partie ne finit pas sur une victoire"},
        {"a claimed victory above the Source", [](Replay& r) { r.end.depth = 9; },
         "la partie ne finit pas sur une victoire"},
        {"a recorded state the run does not reach", [](Replay& r) { r.end.state ^= 1; },
         "la relecture ne finit pas comme la partie enregistrée"},
        {"keys changed in the middle", [](Replay& r) { r.runs[r.runs.size() / 2].keys ^= 0x3; },
         "la relecture ne finit pas comme la partie enregistrée"},
        {"longer than an hour",
         [](Replay& r) {
             // The last key run and the recorded end grow by the same amount, so the recording
             // stays consistent with itself and only its length can be refused.
             r.runs.back().count += kMostRunSteps;
             r.end.steps += kMostRunSteps;
         },
         "partie plus longue que la plus longue partie plausible"},
    };
    for (const Case& c : cases) {
        Replay replay = day_run();
        c.change(replay);
        // Only the reason's prefix is fixed; the full reason is printed on failure.
        EXPECT_TRUE(refusal(encode_replay(replay)).starts_with(c.reason_starts))
            << c.what << ": " << refusal(encode_replay(replay));
    }
}

TEST(CheckRun, WhatIsNotAReplayOrTooLargeIsRefusedUnplayed) {
    std::vector<std::uint8_t> bytes = bytes_of(fixtures::kDayRun);
    // A valid replay cut to 100 bytes must be reported as truncated, which is a different reason
    // from bytes that are not a replay at all.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 100);
    EXPECT_TRUE(refusal(cut).starts_with("pas une relecture de Pyrelle : fichier tronqué"))
        << refusal(cut);
    EXPECT_TRUE(refusal({'<', 'h', 't', 'm', 'l', '>'}).starts_with("pas une relecture"));
    EXPECT_TRUE(refusal({}).starts_with("pas une relecture"));
    // Padding to one byte over kMaxRunBytes is refused on size alone, with the limit stated in the
    // reason.
    bytes.resize(kMaxRunBytes + 1);
    EXPECT_EQ(refusal(bytes), "fichier trop grand (64 Kio au plus)");
}

TEST(CheckRun, TimesAreTheRecordsTwoDecimalsInHundredths) {
    struct Case {
        float seconds;
        std::int64_t want;
        const char* text;
    };
    // Rounding is to the nearest hundredth: 60.004 drops to 6000 and 59.996 rises to 6000, so both
    // print 60.00.
    const Case cases[] = {
        {0.0f, 0, "0.00"},        {509.29f, 50929, "509.29"}, {60.004f, 6000, "60.00"},
        {59.996f, 6000, "60.00"}, {3.07f, 307, "3.07"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(centiseconds_of(c.seconds), c.want) << c.seconds;
        EXPECT_EQ(seconds_text(c.want), c.text) << c.seconds;
    }
}

TEST(CheckRun, TheBoardsDaysAreTodayAndYesterdayInUtc) {
    // Yesterday is the previous calendar date, so on the first of January it falls in the previous
    // month and year.
    const BoardDays noon = board_days(fixtures::kNoonOfTheEleventh);
    EXPECT_EQ(noon.today, 20261211u);
    EXPECT_EQ(noon.yesterday, 20261210u);
    // A second before midnight UTC, and across a year.
    const BoardDays late = board_days(fixtures::kNoonOfTheEleventh + 12 * 3600 - 1);
    EXPECT_EQ(late.today, 20261211u);
    const BoardDays new_year = board_days(1798761600);  // 1 January 2027, 00:00 UTC
    EXPECT_EQ(new_year.today, 20270101u);
    EXPECT_EQ(new_year.yesterday, 20261231u);
}

TEST(CheckRun, Sha256OfPublishedVectors) {
    const std::string abc = "abc";
    EXPECT_EQ(sha256_hex({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace pyrelle
