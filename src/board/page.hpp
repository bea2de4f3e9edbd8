#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/store.hpp"

namespace pyrelle {

struct DayBoard {
    std::uint32_t day = 0;  // YYYYMMDD
    std::vector<BoardLine> lines;
};

// The board's French page: one table a day, each line's name a link to `game` playing the
// run's replay. Every name is escaped: a page never carries a player's markup.
std::string board_page(const std::vector<DayBoard>& days, std::string_view game);

// "11/12/2026".
std::string day_text(std::uint32_t day);

}  // namespace pyrelle
