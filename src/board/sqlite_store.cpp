/*
 * Keeps accepted runs in one SQLite file behind the Store interface. The first connection creates
 * the file and schema, and the pool opens any later ones without creating. Every connection
 * prepares the five statements once, and each call borrows a connection from the pool. Each use of
 * a statement goes through Bound, so it is reset and unbound before the connection is used again.
 */
#include "board/sqlite_store.hpp"

#include <sqlite3.h>

#include <vector>

#include "board/connection_pool.hpp"

namespace pyrelle {
namespace {

// The UNIQUE hash column is what lets an insert of the same replay twice do nothing. The index on
// (jour, centiemes, id) matches the rank count's filter and the day listing's order.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS parties (
    id INTEGER PRIMARY KEY,
    jour INTEGER NOT NULL,
    nom TEXT NOT NULL,
    centiemes INTEGER NOT NULL,
    pas INTEGER NOT NULL,
    quand INTEGER NOT NULL,
    empreinte TEXT NOT NULL UNIQUE,
    relecture BLOB NOT NULL
);
CREATE INDEX IF NOT EXISTS parties_par_jour ON parties (jour, centiemes, id);
)sql";

// The statements every connection prepares once.
enum Statement { kAdd, kRank, kHolds, kDay, kReplay, kStatementCount };
// Indexed by Statement, so the entries must stay in the enum's order. With ON CONFLICT DO NOTHING,
// the insert returns no row for a known hash, and add reads that as a duplicate.
constexpr const char* kStatements[kStatementCount] = {
    "INSERT INTO parties (jour, nom, centiemes, pas, quand, empreinte, relecture) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (empreinte) DO NOTHING RETURNING id",
    "SELECT count(*) + 1 FROM parties WHERE jour = ?1 AND (centiemes < ?2 OR "
    "(centiemes = ?2 AND id < ?3))",
    "SELECT 1 FROM parties WHERE empreinte = ?1",
    "SELECT id, nom, centiemes, quand FROM parties WHERE jour = ?1 "
    "ORDER BY centiemes, id LIMIT ?2",
    "SELECT relecture FROM parties WHERE id = ?1",
};

// Owns one handle and its prepared statements. Slots never prepared stay null, which
// sqlite3_finalize accepts, so a connection that failed halfway is still torn down in full.
struct Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* statements[kStatementCount] = {};

    ~Connection() {
        for (sqlite3_stmt* s : statements)
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
};

// db is null only when SQLite could not allocate a handle, so there is no handle to ask for the
// message.
Failure sqlite_failure(sqlite3* db, const std::string& what) {
    return Failure{what + " : " + (db ? sqlite3_errmsg(db) : "mémoire épuisée")};
}

// NOMUTEX removes SQLite's own locking of the handle, so a connection must be used by one thread
// at a time.
Result<std::unique_ptr<Connection>> connect(const std::string& path, bool create) {
    auto c = std::make_unique<Connection>();
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    // On failure c is destroyed, which closes any half-opened handle.
    if (sqlite3_open_v2(path.c_str(), &c->db, flags, nullptr) != SQLITE_OK)
        return sqlite_failure(c->db, "base " + path);
    // A connection that finds the database locked retries for up to 10000 ms before its step fails
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(c->db, 10000);
    char* error = nullptr;
    const char* setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;";
    if (sqlite3_exec(c->db, setup, nullptr, nullptr, &error) != SQLITE_OK ||
        (create && sqlite3_exec(c->db, kSchema, nullptr, nullptr, &error) != SQLITE_OK)) {
        // The message sqlite3_exec allocated is copied first, then freed with sqlite3_free.
        Failure failure{"base " + path + " : " + (error ? error : "?")};
        sqlite3_free(error);
        return failure;
    }
    for (int i = 0; i < kStatementCount; ++i) {
        if (sqlite3_prepare_v3(c->db, kStatements[i], -1, SQLITE_PREPARE_PERSISTENT,
                               &c->statements[i], nullptr) != SQLITE_OK)
            return sqlite_failure(c->db, "base " + path);
    }
    return c;
}

// A statement in use: reset and unbound when done, whatever happened.
struct Bound {
    sqlite3_stmt* s;
    explicit Bound(sqlite3_stmt* statement) : s(statement) {}
    // Bound resets the statement so it can run again on its next use. Clearing the bindings drops
    // the SQLITE_STATIC pointers into the caller's buffers, which are gone once the call returns.
    ~Bound() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

class SqliteStore final : public Store {
  public:
    // path_ is declared before pool_, so it is already set when the pool's factory reads it.
    SqliteStore(std::string path, std::unique_ptr<Connection> first)
        : path_(std::move(path)),
          pool_([this] { return connect(path_, false); }, std::move(first)) {}

    Result<Added> add(const StoredRun& run) override {
        return pool_.with_connection<Added>([&](Connection& c) -> Result<Added> {
            Added added;
            {
                // SQLITE_STATIC binds without copying, which works because run outlives every step
                // of this statement.
                Bound b(c.statements[kAdd]);
                sqlite3_bind_int64(b.s, 1, run.day);
                sqlite3_bind_text(b.s, 2, run.name.data(), static_cast<int>(run.name.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_int64(b.s, 3, run.centiseconds);
                sqlite3_bind_int64(b.s, 4, run.steps);
                sqlite3_bind_int64(b.s, 5, run.when);
                sqlite3_bind_text(b.s, 6, run.hash.data(), static_cast<int>(run.hash.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_blob(b.s, 7, run.replay.data(), static_cast<int>(run.replay.size()),
                                  SQLITE_STATIC);
                const int step = sqlite3_step(b.s);
                if (step == SQLITE_ROW) {
                    added.id = sqlite3_column_int64(b.s, 0);
                } else if (step == SQLITE_DONE) {
                    added.duplicate = true;
                    return added;
                } else {
                    return sqlite_failure(c.db, "enregistrement");
                }
                // The insert commits when its statement is done (autocommit).
                if (sqlite3_step(b.s) != SQLITE_DONE) return sqlite_failure(c.db, "enregistrement");
            }
            // Rank is one plus the runs that day that were faster, or as fast with a smaller id.
            // Example: times 500, 700 (id 4) and a new 700 with id 9 give 2 + 1 = 3.
            Bound b(c.statements[kRank]);
            sqlite3_bind_int64(b.s, 1, run.day);
            sqlite3_bind_int64(b.s, 2, run.centiseconds);
            sqlite3_bind_int64(b.s, 3, added.id);
            if (sqlite3_step(b.s) != SQLITE_ROW) return sqlite_failure(c.db, "rang");
            added.rank = static_cast<std::uint32_t>(sqlite3_column_int64(b.s, 0));
            return added;
        });
    }

    Result<bool> holds(const std::string& hash) override {
        return pool_.with_connection<bool>([&](Connection& c) -> Result<bool> {
            Bound b(c.statements[kHolds]);
            sqlite3_bind_text(b.s, 1, hash.data(), static_cast<int>(hash.size()), SQLITE_STATIC);
            const int step = sqlite3_step(b.s);
            if (step != SQLITE_ROW && step != SQLITE_DONE) return sqlite_failure(c.db, "lecture");
            return step == SQLITE_ROW;
        });
    }

    // Rows come ordered by time and then id, so a line's rank is just its position counted from 1.
    Result<std::vector<BoardLine>> day(std::uint32_t day, std::uint32_t most) override {
        using Lines = std::vector<BoardLine>;
        return pool_.with_connection<Lines>([&](Connection& c) -> Result<Lines> {
            Bound b(c.statements[kDay]);
            sqlite3_bind_int64(b.s, 1, day);
            sqlite3_bind_int64(b.s, 2, most);
            Lines lines;
            int step = 0;
            while ((step = sqlite3_step(b.s)) == SQLITE_ROW) {
                BoardLine line;
                line.id = sqlite3_column_int64(b.s, 0);
                line.rank = static_cast<std::uint32_t>(lines.size() + 1);
                const unsigned char* name = sqlite3_column_text(b.s, 1);
                // The byte count is asked after sqlite3_column_text, so it is the length of the
                // text just returned.
                line.name.assign(reinterpret_cast<const char*>(name),
                                 static_cast<std::size_t>(sqlite3_column_bytes(b.s, 1)));
                line.centiseconds = sqlite3_column_int64(b.s, 2);
                line.when = sqlite3_column_int64(b.s, 3);
                lines.push_back(std::move(line));
            }
            // The loop stops on the first non-row, so anything but SQLITE_DONE here is a read
            // error.
            if (step != SQLITE_DONE) return sqlite_failure(c.db, "lecture");
            return lines;
        });
    }

    Result<std::optional<std::vector<std::uint8_t>>> replay(std::int64_t id) override {
        using Bytes = std::optional<std::vector<std::uint8_t>>;
        return pool_.with_connection<Bytes>([&](Connection& c) -> Result<Bytes> {
            Bound b(c.statements[kReplay]);
            sqlite3_bind_int64(b.s, 1, id);
            const int step = sqlite3_step(b.s);
            if (step == SQLITE_DONE) return Bytes{};
            if (step != SQLITE_ROW) return sqlite_failure(c.db, "lecture");
            const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(b.s, 0));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(b.s, 0));
            // The blob is copied now, because its pointer stops being valid when Bound resets the
            // statement.
            return Bytes{std::vector<std::uint8_t>(data, data + size)};
        });
    }

  private:
    std::string path_;
    ConnectionPool<Connection> pool_;
};

}  // namespace

// This first connection is the only one opened with create, so the schema exists before the pool
// opens any other.
Result<std::unique_ptr<Store>> open_sqlite_store(const std::string& path) {
    auto first = connect(path, true);
    if (!first.ok()) return first.failure();
    return std::unique_ptr<Store>(new SqliteStore(path, std::move(first).value()));
}

}  // namespace pyrelle
