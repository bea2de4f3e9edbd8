#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "board/run_check.hpp"

namespace pyrelle::fixtures {

// A day's cave won with a player's keys (tools/fly_day 20261211): 30 564 steps, 509.29 s.
inline const std::filesystem::path kDayRun =
    std::filesystem::path(PYRELLE_TEST_DATA_DIR) / "board" / "jour-20261211.rpl";
inline constexpr std::int64_t kDayRunCentiseconds = 50929;
// The day before's (tools/fly_day 20261210): 594.75 s.
inline const std::filesystem::path kDayBeforeRun =
    std::filesystem::path(PYRELLE_TEST_DATA_DIR) / "board" / "jour-20261210.rpl";

// Noon UTC on 11 December 2026: the board takes the 11th's and the 10th's caves.
inline constexpr std::int64_t kNoonOfTheEleventh = 1796990400;
inline constexpr BoardDays kDays{20261211, 20261210};

inline std::vector<std::uint8_t> bytes_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace pyrelle::fixtures
