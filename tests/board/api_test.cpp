/*
 * Exercises the board's request handlers against a fresh store, using the fixture's winning day
 * run sent at the fixture's noon unless a case moves the clock. Covered are submitting, refusing
 * bad or repeated runs, the verification gate, the memory of refused runs, looking up days and
 * replay files, and the HTML page with its links and time format.
 */
#include "board/api.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board/board_fixtures.hpp"
#include "board/page.hpp"
#include "file_fixtures.hpp"
#include "game/replay.hpp"

namespace pyrelle {
namespace {

using fixtures::bytes_of;
using fixtures::kNoonOfTheEleventh;
using nlohmann::json;

// Each test gets its own temporary directory and SQLite store, so no submission leaks between
// tests; the test relies on open_store succeeding.
struct Board {
    fixtures::TempDir dir;
    std::unique_ptr<Store> store = open_store((dir.path / "t.sqlite").string()).value();
};

TEST(SubmitRun, AProvenRunIsRankedWithItsReplayedTimeAndKeptOnce) {
    Board board;
    const auto bytes = bytes_of(fixtures::kDayRun);
    const Reply first = submit_run(*board.store, "Zoé", bytes, kNoonOfTheEleventh);
    ASSERT_EQ(first.status, 201) << first.body;
    const json answer = json::parse(first.body);
    EXPECT_EQ(answer["rang"], 1);
    // The reply's time is the fixture run's replayed 509.29 s, and its replay address is built
    // from the new row's id.
    EXPECT_EQ(answer["temps"], 509.29);
    EXPECT_EQ(answer["jour"], 20261211);
    EXPECT_EQ(answer["relecture"], replay_address(answer["id"]));

    // The same bytes under another name are refused: a duplicate is recognized by its replay, not
    // by who sends it.
    const Reply again = submit_run(*board.store, "Autre", bytes, kNoonOfTheEleventh);
    EXPECT_EQ(again.status, 422);
    EXPECT_EQ(json::parse(again.body)["erreur"],
              "partie déjà envoyée (la même relecture est au classement)");

    const Reply day = day_board(*board.store, "20261211");
    ASSERT_EQ(day.status, 200);
    const json parties = json::parse(day.body)["parties"];
    ASSERT_EQ(parties.size(), 1u);
    EXPECT_EQ(parties[0]["nom"], "Zoé");
    EXPECT_EQ(parties[0]["rang"], 1);
    EXPECT_EQ(parties[0]["temps"], 509.29);
    EXPECT_EQ(parties[0]["quand"], "2026-12-11T12:00:00Z");

    const Reply file = replay_file(*board.store, std::to_string(answer["id"].get<int>()) + ".rpl");
    ASSERT_EQ(file.status, 200);
    EXPECT_EQ(file.body, std::string(bytes.begin(), bytes.end()));
}

TEST(SubmitRun, RefusalsAre422WithTheReasonAndKeepNothing) {
    Board board;
    const auto bytes = bytes_of(fixtures::kDayRun);
    Replay tampered = decode_replay(bytes).value();
    // Flipping the lowest bit of the recorded end state leaves a well-formed replay whose claimed
    // ending no longer matches the replayed game.
    tampered.end.state ^= 1;
    struct Case {
        const char* what;
        std::string name;
        std::vector<std::uint8_t> body;
        std::int64_t now;
    };
    // Each case changes one thing from an accepted submission: the name, the clock (shifted by
    // whole days of 86400 s), the recorded end, or the bytes.
    const Case cases[] = {
        {"markup in the name", "<i>x</i>", bytes, kNoonOfTheEleventh},
        {"no name", "", bytes, kNoonOfTheEleventh},
        {"two days later", "Zoé", bytes, kNoonOfTheEleventh + 2 * 86400},
        {"a day before the cave's", "Zoé", bytes, kNoonOfTheEleventh - 86400},
        {"a changed recorded end", "Zoé", encode_replay(tampered), kNoonOfTheEleventh},
        {"not a replay", "Zoé", {'G', 'I', 'F', '8'}, kNoonOfTheEleventh},
    };
    for (const Case& c : cases) {
        const Reply reply = submit_run(*board.store, c.name, c.body, c.now);
        EXPECT_EQ(reply.status, 422) << c.what << ": " << reply.body;
        EXPECT_TRUE(json::parse(reply.body)["erreur"].is_string()) << c.what;
    }
    const json parties = json::parse(day_board(*board.store, "20261211").body)["parties"];
    EXPECT_TRUE(parties.empty());
}

TEST(SubmitRun, OnlyARunThatPassedTheFreeChecksWaitsToBePlayed) {
    Board board;
    VerifyGate full(0, 0);  // no room at all: whatever must be played is turned away
    const Reply valid =
        submit_run(*board.store, "Zoé", bytes_of(fixtures::kDayRun), kNoonOfTheEleventh, &full);
    // A valid run needs a verification slot; with none free it is turned away with 503 and told to
    // retry after 2 s.
    EXPECT_EQ(valid.status, 503) << valid.body;
    EXPECT_EQ(valid.headers, (decltype(valid.headers){{"Retry-After", "2"}}));
    const std::vector<std::uint8_t> nope = {'n', 'o', 'p', 'e'};
    // Unreadable bytes and a run three days off are refused with 422 even with the gate full,
    // because these checks run before a slot is asked for.
    const Reply garbage = submit_run(*board.store, "Zoé", nope, kNoonOfTheEleventh, &full);
    EXPECT_EQ(garbage.status, 422) << garbage.body;
    const Reply other_day = submit_run(*board.store, "Zoé", bytes_of(fixtures::kDayRun),
                                       kNoonOfTheEleventh + 3 * 86400, &full);
    EXPECT_EQ(other_day.status, 422) << other_day.body;
    VerifyGate room(1, 0);
    EXPECT_EQ(
        submit_run(*board.store, "Zoé", bytes_of(fixtures::kDayRun), kNoonOfTheEleventh, &room)
            .status,
        201);
    EXPECT_EQ(room.running(), 0u);  // the slot is given back
}

// A run refused after it was played is refused again at once, with the same reason, without
// waiting to be played: the same hostile bytes sent over and over cost one verification.
TEST(SubmitRun, ARunRefusedOncePlayedIsNotPlayedAgain) {
    Board board;
    Replay tampered = decode_replay(bytes_of(fixtures::kDayRun)).value();
    tampered.end.state ^= 1;
    const std::vector<std::uint8_t> changed_end = encode_replay(tampered);
    RefusedRuns refused(kRefusedRunsRemembered);
    VerifyGate room(1, 0);
    const Reply played =
        submit_run(*board.store, "Zoé", changed_end, kNoonOfTheEleventh, &room, &refused);
    ASSERT_EQ(played.status, 422) << played.body;
    // With the gate full, only a remembered refusal can answer 422, since a run that had to be
    // played would get 503.
    VerifyGate full(0, 0);
    const Reply again =
        submit_run(*board.store, "Léa", changed_end, kNoonOfTheEleventh, &full, &refused);
    EXPECT_EQ(again.status, 422) << again.body;
    EXPECT_EQ(again.body, played.body);
    // A valid run is never taken for one refused.
    EXPECT_EQ(submit_run(*board.store, "Zoé", bytes_of(fixtures::kDayRun), kNoonOfTheEleventh,
                         &full, &refused)
                  .status,
              503);
}

// A day must be exactly eight digits. A day of that form answers 200 even with no runs.
TEST(BoardRequests, UnknownDaysAndReplaysAre404) {
    Board board;
    for (const char* day : {"2026121", "202612111", "2026-12-", "abcdefgh", ""})
        EXPECT_EQ(day_board(*board.store, day).status, 404) << day;
    EXPECT_EQ(day_board(*board.store, "20261211").status, 200);
    // A replay name needs a numeric id with one .rpl suffix. Twenty nines is past the largest
    // 64-bit integer (about 9.2 × 10^18) and still answers 404, and '1.rpl' is 404 in an empty
    // store.
    for (const char* file :
         {"1.rpl", "1", "x.rpl", ".rpl", "1.rpl.rpl", "99999999999999999999.rpl"})
        EXPECT_EQ(replay_file(*board.store, file).status, 404) << file;
}

TEST(BoardPage, NamesAreEscapedAndEachLineLinksToTheGameWatchingAndRacingItsRun) {
    const std::vector<DayBoard> days = {
        {20261211, {{7, 1, "<script>x</script>", 50929, 0}, {9, 2, "Zoé", 60000, 0}}},
        {20261210, {{4, 1, "Léa", 45000, 0}}},
        {20261209, {}},
    };
    // The first address is the game's; an empty board address keeps replay links relative
    // (/api/parties/...).
    const std::string page = board_page(days, 20261211, {"https://jeu.example/pyrelle/", ""});
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
    const char* links[] = {
        // watched, today's raced in the day's cave, an earlier day's in its own
        "href=\"https://jeu.example/pyrelle/?replay=/api/parties/7.rpl\"",
        "href=\"https://jeu.example/pyrelle/?daily&amp;fantome=/api/parties/7.rpl\"",
        "href=\"https://jeu.example/pyrelle/?daily&amp;fantome=/api/parties/9.rpl\"",
        "href=\"https://jeu.example/pyrelle/?fantome=/api/parties/4.rpl\"",
    };
    for (const char* link : links)
        EXPECT_NE(page.find(link), std::string::npos) << link;
    // An earlier day's run gets no ?daily race link.
    EXPECT_EQ(page.find("?daily&amp;fantome=/api/parties/4.rpl"), std::string::npos);
    // Rank 1's 50929 centiseconds are shown as 8:29,29, since 509.29 s is 8 min 29.29 s.
    EXPECT_NE(page.find("8:29,29"), std::string::npos);
    EXPECT_NE(page.find("Caverne du 11/12/2026"), std::string::npos);
    EXPECT_NE(page.find("Caverne du 09/12/2026"), std::string::npos);
    EXPECT_NE(page.find("Aucune partie"), std::string::npos);
    EXPECT_LT(page.find("Zoé"), page.find("10/12/2026"));

    // A game served elsewhere is given the replays' whole addresses on the board.
    const std::string elsewhere =
        board_page(days, 20261211, {"https://jeu.example/", "https://tableau.example"});
    // The board's address is percent-encoded in the query: its colon becomes %3A and its slashes
    // stay.
    EXPECT_NE(elsewhere.find("href=\"https://jeu.example/?fantome=https%3A//tableau.example/api/"
                             "parties/4.rpl\""),
              std::string::npos);
}

// The oldest refusals are forgotten first, and only beyond the bound.
TEST(RefusedRuns, RemembersTheLatestUpToItsBound) {
    // With a bound of 2, re-adding 'a' keeps its first reason and does not refresh it, so 'c'
    // pushes out 'a', the oldest, while 'b' stays.
    RefusedRuns refused(2);
    refused.add("a", "raison a");
    refused.add("b", "raison b");
    refused.add("a", "autre");  // known already: kept as it was, not counted again
    EXPECT_EQ(refused.reason("a"), "raison a");
    refused.add("c", "raison c");
    EXPECT_EQ(refused.reason("a"), std::nullopt);
    EXPECT_EQ(refused.reason("b"), "raison b");
    EXPECT_EQ(refused.reason("c"), "raison c");
}

TEST(BoardPage, TimesReadAsTheGameShowsThem) {
    // Centiseconds become m:ss,cc. For example, 6005 is 60.05 s, shown as 1:00,05, and 360000 is
    // 3600 s, shown as 60:00,00, since minutes do not roll into hours here.
    const std::pair<std::int64_t, const char*> cases[] = {
        {50929, "8:29,29"},   {0, "0:00,00"},       {6005, "1:00,05"},
        {359999, "59:59,99"}, {360000, "60:00,00"},
    };
    for (const auto& [centiseconds, text] : cases)
        EXPECT_EQ(clock_text(centiseconds), text) << centiseconds;
}

}  // namespace
}  // namespace pyrelle
