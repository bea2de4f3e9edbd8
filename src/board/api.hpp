#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/gate.hpp"
#include "board/page.hpp"
#include "board/refused_runs.hpp"
#include "board/store.hpp"

namespace pyrelle {

// An HTTP answer, before any socket: the server sends it as it is.
struct Reply {
    int status = 200;
    std::string type = "application/json; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Lines a day's board shows at most.
inline constexpr std::uint32_t kBoardLines = 100;

// POST /api/parties?nom=NOM with the replay as body, at Unix time `now`: 201 with the run's
// rank and replayed time once it is committed, 422 with the French reason it is not ranked,
// 503 when the store fails or `gate` has no room (nothing was kept; the client may send it
// again). Only a run that passed the checks that cost nothing waits at the gate to be played;
// one `refused` remembers as refused after playing it is refused again at once.
Reply submit_run(Store& store, std::string_view name, std::span<const std::uint8_t> body,
                 std::int64_t now, VerifyGate* gate = nullptr, RefusedRuns* refused = nullptr);
// GET /api/jours/AAAAMMJJ: the day's board as JSON.
Reply day_board(Store& store, std::string_view day);
// GET /api/parties/ID.rpl: the replay's bytes.
Reply replay_file(Store& store, std::string_view file);
// GET /: today's and yesterday's boards as a French page, each line linking to the browser
// game watching and racing the run.
Reply home_page(Store& store, std::int64_t now, const PageLinks& links);

// A JSON error: {"erreur": reason}.
Reply error_reply(int status, std::string_view reason);

// "2026-12-11T08:15:02Z".
std::string utc_time_text(std::int64_t unix_seconds);
// The replay's address on the board: "/api/parties/ID.rpl".
std::string replay_address(std::int64_t id);

}  // namespace pyrelle
