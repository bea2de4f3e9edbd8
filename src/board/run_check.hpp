#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "game/replay.hpp"

namespace pyrelle {

// The days a board takes runs of: today's and yesterday's caves (UTC), from one clock reading.
struct BoardDays {
    std::uint32_t today = 0;      // YYYYMMDD
    std::uint32_t yesterday = 0;  // YYYYMMDD
};
BoardDays board_days(std::int64_t unix_seconds);

// A run proven by playing it: what the board ranks.
struct VerifiedRun {
    std::uint32_t day = 0;          // YYYYMMDD, the cave's seed
    std::int64_t centiseconds = 0;  // the replayed run's time, as the game writes it (two decimals)
    std::uint32_t steps = 0;        // steps of the whole replay
};

// Why a run is not ranked: one French sentence for the player.
struct Refusal {
    std::string reason;
};

// Submissions larger than this are refused unread: a day's run takes a few kilobytes.
inline constexpr std::size_t kMaxRunBytes = 64 * 1024;
// The longest run worth playing: an hour of steps, from the title to the Source.
inline constexpr std::uint32_t kMostRunSteps = 60 * 60 * 60;

// The checks that cost nothing: the replay reads, is a plain run of one of `days`' caves in
// day mode, at most kMostRunSteps long, and says it ends on the Source's victory.
std::variant<Replay, Refusal> screen_run(std::span<const std::uint8_t> bytes,
                                         const BoardDays& days);
// Plays a screened replay to its end with the game's rules (no pictures) and holds the
// recorded end against the replayed one. The time is the replayed game's, never the file's.
std::variant<VerifiedRun, Refusal> prove_run(const Replay& replay);
// Both in turn.
std::variant<VerifiedRun, Refusal> check_run(std::span<const std::uint8_t> bytes,
                                             const BoardDays& days);

// The run's time in hundredths of a second, as the records write it (two decimals).
std::int64_t centiseconds_of(float seconds);

// "509.29" for 50929.
std::string seconds_text(std::int64_t centiseconds);

// The SHA-256 of the bytes, 64 lower-case hexadecimal digits: a run's key on the board.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

}  // namespace pyrelle
