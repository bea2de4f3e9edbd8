#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/result.hpp"

namespace pyrelle {

// An accepted run, as it is kept.
struct StoredRun {
    std::uint32_t day = 0;  // YYYYMMDD
    std::string name;
    std::int64_t centiseconds = 0;  // the replayed time
    std::uint32_t steps = 0;
    std::int64_t when = 0;  // Unix seconds of its acceptance
    std::string hash;       // SHA-256 of the replay, hexadecimal: one run is kept once
    std::vector<std::uint8_t> replay;
};

// One line of a day's board, best first.
struct BoardLine {
    std::int64_t id = 0;
    std::uint32_t rank = 0;
    std::string name;
    std::int64_t centiseconds = 0;
    std::int64_t when = 0;
};

// What adding a run came to. `rank` counts from 1: the runs of its day that were faster, or as
// fast and accepted before it, plus one.
struct Added {
    bool duplicate = false;  // the same bytes were already kept: nothing changed
    std::int64_t id = 0;
    std::uint32_t rank = 0;
};

// Where accepted runs live: SQLite (one file) or PostgreSQL (several servers, one database).
// Every method may be called from many threads at once; every query is a prepared statement
// with its values bound, never text pasted into SQL. `add` returns only once the run is
// committed.
class Store {
  public:
    virtual ~Store() = default;
    virtual Result<Added> add(const StoredRun& run) = 0;
    virtual Result<bool> holds(const std::string& hash) = 0;
    virtual Result<std::vector<BoardLine>> day(std::uint32_t day, std::uint32_t most) = 0;
    virtual Result<std::optional<std::vector<std::uint8_t>>> replay(std::int64_t id) = 0;
};

// "postgresql://…" or "postgres://…" opens PostgreSQL; anything else is a SQLite file.
Result<std::unique_ptr<Store>> open_store(const std::string& where);

}  // namespace pyrelle
