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

// Where the page's links lead: the browser game, and the board itself as the game reaches it
// (empty: the game is served from the board's own address, and replays' addresses stay
// relative to it).
struct PageLinks {
    std::string_view game;
    std::string_view board;
};

// The board's French page: one table a day, each line's name a link to the game watching the
// run's replay, and « Défier » to the game racing it as a ghost (today's in the day's cave).
// Every name is escaped: a page never carries a player's markup.
std::string board_page(const std::vector<DayBoard>& days, std::uint32_t today,
                       const PageLinks& links);

// "8:29,29": minutes, seconds and hundredths, as the game shows a time with hundredths.
std::string clock_text(std::int64_t centiseconds);

// "11/12/2026".
std::string day_text(std::uint32_t day);

}  // namespace pyrelle
