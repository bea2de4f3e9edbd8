/*
 * Tests for the command-line parser and the two seed helpers. Each test builds a list of argument
 * strings, runs it through the parser, and checks either the resulting Options fields or the exact
 * error text. The small helpers turn a Result into a string or a bool so that table rows can
 * compare against them directly. The cases cover the defaults, each option, the error messages,
 * number forms and their widths, left-to-right handling, later values replacing earlier ones, the
 * daily/seed interplay, and the clock-based seeds.
 */
#include "shell/cli.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pyrelle {
namespace {

// The vector is taken by value, so a braced list of literals builds the arguments inline at each
// call.
Result<Options> parse(std::vector<std::string> args) {
    return parse_command_line(args);
}

// Success maps to a placeholder, not to error(), so EXPECT_EQ against an expected message fails
// with a readable value instead of reading an error from an ok result.
std::string error_of(const Result<Options>& r) {
    return r.ok() ? "<no error>" : r.error();
}

// False both when parsing failed and when it succeeded without help, so only a parse that set help
// passes.
bool asks_for_help(const Result<Options>& r) {
    return r.ok() && r.value().help;
}

// With no arguments, every optional field stays empty, every flag is off, companions is zero, and
// only the shot path has a non-empty default.
TEST(CommandLine, NoArgumentsGiveTheDefaults) {
    const Result<Options> r = parse({});
    ASSERT_TRUE(r.ok());
    const Options& o = r.value();
    EXPECT_FALSE(o.seed);
    EXPECT_FALSE(o.depth);
    EXPECT_FALSE(o.headless_frames);
    EXPECT_FALSE(o.record_path);
    EXPECT_FALSE(o.replay_path);
    EXPECT_FALSE(o.ghost_replay_path);
    EXPECT_EQ(o.shot_path, "shot.png");
    EXPECT_FALSE(o.idle || o.autopilot || o.warp_exit || o.warp_water || o.warp_lost ||
                 o.moths_near || o.night || o.light_all || o.fullscreen || o.daily || o.ghost ||
                 o.reduced_motion);
    EXPECT_EQ(o.companions, 0u);
}

// The earlier --idle sets idle; the second --idle is consumed as the value of --record, which is
// why record_path equals it below.
TEST(CommandLine, EveryOptionSetsItsField) {
    const Result<Options> r = parse({"--seed",
                                     "9",
                                     "--depth",
                                     "3",
                                     "--headless",
                                     "120",
                                     "--shot",
                                     "a.png",
                                     "--idle",
                                     "--auto",
                                     "--warp-exit",
                                     "--warp-water",
                                     "--warp-lost",
                                     "--moths-near",
                                     "--night",
                                     "--companions",
                                     "4",
                                     "--light-all",
                                     "--fullscreen",
                                     "--record",
                                     "--idle",
                                     "--replay",
                                     "b.rpl",
                                     "--ghost",
                                     "--ghost-replay",
                                     "c.rpl",
                                     "--reduced-motion"});
    ASSERT_TRUE(r.ok()) << error_of(r);
    const Options& o = r.value();
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.depth, 3u);
    EXPECT_EQ(o.headless_frames, 120u);
    EXPECT_EQ(o.shot_path, "a.png");
    EXPECT_TRUE(o.idle && o.autopilot && o.warp_exit && o.warp_water && o.warp_lost &&
                o.moths_near && o.night && o.light_all && o.fullscreen && o.ghost &&
                o.reduced_motion);
    EXPECT_EQ(o.companions, 4u);
    EXPECT_EQ(o.record_path, "--idle");  // a value is taken verbatim
    EXPECT_EQ(o.replay_path, "b.rpl");
    EXPECT_EQ(o.ghost_replay_path, "c.rpl");
}

// Racing another's run is racing: the ghost is on, and its G key hides it as the best run's.
TEST(CommandLine, AGhostReplayTurnsTheGhostOn) {
    const Result<Options> r = parse({"--ghost-replay", "autre.rpl"});
    ASSERT_TRUE(r.ok()) << error_of(r);
    EXPECT_TRUE(r.value().ghost);
    EXPECT_EQ(r.value().ghost_replay_path, "autre.rpl");
}

// Three message families: unknown tokens (matching is case-sensitive, and a bare word or
// single-dash letter is rejected), an option left last with no value, and a bad number prefixed
// with its option. The last row shows that a following option-like token is still taken as the
// value and then fails as a number.
TEST(CommandLine, ErrorTable) {
    struct Case {
        std::vector<std::string> args;
        std::string want;
    };
    const Case cases[] = {
        {{"--bogus"}, "argument inconnu : --bogus"},
        {{"-x"}, "argument inconnu : -x"},
        {{"seed"}, "argument inconnu : seed"},
        {{"--SEED", "1"}, "argument inconnu : --SEED"},
        {{"--seed"}, "valeur manquante après --seed"},
        {{"--depth"}, "valeur manquante après --depth"},
        {{"--headless"}, "valeur manquante après --headless"},
        {{"--shot"}, "valeur manquante après --shot"},
        {{"--companions"}, "valeur manquante après --companions"},
        {{"--record"}, "valeur manquante après --record"},
        {{"--replay"}, "valeur manquante après --replay"},
        {{"--seed", "x"}, "--seed : invalid digit found in string"},
        {{"--depth", "x"}, "--depth : invalid digit found in string"},
        {{"--headless", "x"}, "--headless : invalid digit found in string"},
        {{"--companions", "x"}, "--companions : invalid digit found in string"},
        {{"--seed", "--idle"}, "--seed : invalid digit found in string"},
    };
    for (const Case& c : cases) {
        // Labelling by the first argument tells which row failed.
        EXPECT_EQ(error_of(parse(c.args)), c.want) << c.args[0];
    }
}

// Each numeric option accepts one leading plus, leading zeros and zero. A minus, a space, a
// decimal point or a second plus is a digit error, and the empty string has its own message. The
// width then differs per option: depth and headless hold 32 bits, companions 8 bits, seed 64 bits.
TEST(CommandLine, NumberForms) {
    struct Case {
        std::string option, value;
        std::optional<std::uint64_t> want;
        std::string error;
    };
    // Only the text after the option prefix; the full expected message is assembled at the
    // comparison below.
    const std::string empty = "cannot parse integer from empty string";
    const std::string digit = "invalid digit found in string";
    const std::string large = "number too large to fit in target type";
    std::vector<Case> cases;
    for (std::string option : {"--seed", "--depth", "--headless", "--companions"}) {
        cases.push_back({option, "", std::nullopt, empty});
        cases.push_back({option, "+", std::nullopt, digit});
        cases.push_back({option, "-", std::nullopt, digit});
        cases.push_back({option, "-1", std::nullopt, digit});
        cases.push_back({option, "1.5", std::nullopt, digit});
        cases.push_back({option, " 1", std::nullopt, digit});
        cases.push_back({option, "++1", std::nullopt, digit});
        cases.push_back({option, "+42", 42, ""});
        cases.push_back({option, "007", 7, ""});
        cases.push_back({option, "0", 0, ""});
    }
    for (std::string option : {"--depth", "--headless"}) {
        // 4294967295 is 2^32−1, the largest accepted value; one more overflows.
        cases.push_back({option, "4294967295", 4294967295u, ""});
        cases.push_back({option, "4294967296", std::nullopt, large});
    }
    // Every companion is simulated and drawn: the count is an 8-bit number.
    cases.push_back({"--companions", "255", 255, ""});
    // 255 is the top of 8 bits, so 256 and the 32-bit maximum both overflow.
    cases.push_back({"--companions", "256", std::nullopt, large});
    cases.push_back({"--companions", "4294967295", std::nullopt, large});
    // 2^64−1 is accepted; 2^64 and the 23-digit value overflow.
    cases.push_back({"--seed", "18446744073709551615", 18446744073709551615u, ""});
    cases.push_back({"--seed", "18446744073709551616", std::nullopt, large});
    cases.push_back({"--seed", "99999999999999999999999", std::nullopt, large});
    // Digits are checked before the range, one character at a time.
    cases.push_back({"--depth", "42949672950x", std::nullopt, large});
    // The x at the second character is rejected before enough digits exist to overflow.
    cases.push_back({"--depth", "4x4294967296", std::nullopt, digit});

    for (const Case& c : cases) {
        const Result<Options> r = parse({c.option, c.value});
        // A row without a wanted value must fail with exactly its option, the separator and its
        // message.
        if (!c.want) {
            EXPECT_EQ(error_of(r), c.option + " : " + c.error)
                << c.option << " '" << c.value << "'";
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.option << " " << c.value << error_of(r);
        const Options& o = r.value();
        // The field is chosen by option name; the three optionals are dereferenced safely because
        // ok was asserted, while companions is a plain count.
        std::uint64_t got = 0;
        if (c.option == "--seed") got = *o.seed;
        if (c.option == "--depth") got = *o.depth;
        if (c.option == "--headless") got = *o.headless_frames;
        if (c.option == "--companions") got = o.companions;
        EXPECT_EQ(got, *c.want) << c.option << " " << c.value;
    }
}

// Tokens are handled in order, and the first decisive one wins: an unknown token before help is an
// error, help stops parsing so a later bogus token or a missing value is never seen, and of two
// bad numbers only the first is reported.
TEST(CommandLine, ArgumentsAreHandledLeftToRight) {
    EXPECT_EQ(error_of(parse({"--bogus", "--help"})), "argument inconnu : --bogus");
    EXPECT_TRUE(asks_for_help(parse({"--seed", "5", "--help"})));
    EXPECT_TRUE(asks_for_help(parse({"-h", "--bogus"})));
    EXPECT_TRUE(asks_for_help(parse({"--help", "--seed"})));
    EXPECT_EQ(error_of(parse({"--seed", "x", "--depth", "y"})),
              "--seed : invalid digit found in string");
    EXPECT_EQ(error_of(parse({"--depth", "1", "--seed"})), "valeur manquante après --seed");
}

// The first --shot swallows --idle, so idle stays off. The second seed replaces the first, and the
// second --shot takes -h as a file name, so help is not set.
TEST(CommandLine, ValuesAreTakenVerbatimAndLaterOnesWin) {
    const Result<Options> r =
        parse({"--shot", "--idle", "--seed", "3", "--seed", "4", "--shot", "-h"});
    ASSERT_TRUE(r.ok()) << error_of(r);
    const Options& o = r.value();
    EXPECT_EQ(o.shot_path, "-h");
    EXPECT_FALSE(o.idle);  // "--idle" was a file name
    EXPECT_EQ(o.seed, 4u);

    // Leading, trailing and inner spaces survive, with no trimming.
    const Result<Options> spaces = parse({"--shot", " dossier/ma photo.png "});
    EXPECT_EQ(spaces.value().shot_path, " dossier/ma photo.png ");
}

// The last of --daily and --seed decides. --daily clears a given seed, a later --seed clears
// daily, and a repeated --daily changes nothing.
TEST(CommandLine, TheDaysSeedAndAGivenSeedReplaceEachOther) {
    struct Case {
        std::vector<std::string> args;
        bool daily;
        std::optional<std::uint64_t> seed;
    };
    const Case cases[] = {
        {{"--daily"}, true, std::nullopt},
        {{"--seed", "5", "--daily"}, true, std::nullopt},
        {{"--daily", "--seed", "5"}, false, 5u},
        {{"--daily", "--ghost", "--daily"}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        const Result<Options> r = parse(c.args);
        ASSERT_TRUE(r.ok()) << error_of(r);
        EXPECT_EQ(r.value().daily, c.daily) << c.args.front();
        EXPECT_EQ(r.value().seed, c.seed) << c.args.front();
    }
}

TEST(CommandLine, TheDaysSeedIsTheDatesNumber) {
    // The day's seed is its YYYYMMDD number unchanged.
    EXPECT_EQ(daily_seed(20261211), 20261211u);
    const std::uint32_t today = today_utc();
    EXPECT_GE(today, 20260101u);  // the clock is read, not a constant
    EXPECT_LE(today, 99991231u);
    // The day is the last two digits, in 1..31; the month is the two before them, in 1..12.
    EXPECT_GE(today % 100, 1u);
    EXPECT_LE(today % 100, 31u);
    EXPECT_GE(today / 100 % 100, 1u);
    EXPECT_LE(today / 100 % 100, 12u);
}

// clock_seed counts whole seconds since the Unix epoch, checked against the system clock on both
// sides.
TEST(CommandLine, ClockSeedIsTheCurrentUnixTime) {
    const auto unix_seconds = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    // Read between two readings of the clock: however slow the machine, it lies between them.
    const std::int64_t before = unix_seconds();
    const std::uint64_t seed = clock_seed();
    const std::int64_t after = unix_seconds();
    EXPECT_GT(seed, 1700000000u);  // after 2023: the clock is read, not a constant
    // Casting to signed matches the type of count(), avoiding a signed/unsigned comparison.
    EXPECT_GE(static_cast<std::int64_t>(seed), before);
    EXPECT_LE(static_cast<std::int64_t>(seed), after);
}

}  // namespace
}  // namespace pyrelle
