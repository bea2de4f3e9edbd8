#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/store.hpp"

namespace pyrelle {

// A verification per core: a replay played is pure work for one core, so more at once only
// slow each other.
std::uint32_t default_verifications();

struct ServerOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8080;
    std::string base = "tableau.sqlite";
    std::uint32_t threads = 128;  // connections served at once (keep-alive holds one each)
    std::uint32_t verifications = default_verifications();  // replays played at once
    std::uint32_t queue = 16;                // submissions waiting for a verification, at most
    std::uint32_t burst = 10;                // submissions an address may send at once…
    std::chrono::milliseconds period{6000};  // …then one per period
    std::chrono::seconds read_timeout{5};    // a client silent this long is cut
    std::chrono::seconds body_deadline{10};  // a body still coming after this is refused
    std::vector<std::string> origins;        // pages allowed to call the board from their origin
    std::string game = "/jeu/";              // the browser game's address, for the page's links
    // The board's own address as the game reaches it, when the game is served elsewhere: the
    // page's links then give the game replays' whole addresses (empty: the board's paths).
    std::string address;
    std::optional<std::string> site;    // a folder served at /jeu/ (the web build's site)
    std::optional<std::int64_t> clock;  // a fixed Unix time, for tests
};

// Serves the board until `stop` is set to a callable and called (SIGTERM in main): requests
// in flight are finished first. Calls `ready` once listening, with the port. Returns the exit
// status.
int serve_board(const ServerOptions& options, Store& store,
                const std::function<void(std::function<void()> stop)>& on_start);

}  // namespace pyrelle
