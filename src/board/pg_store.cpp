/*
 * Keeps the board's runs in PostgreSQL through libpq. open_pg_store opens a first connection that
 * creates the table and index under an advisory lock, and every connection prepares all the
 * statements in kAll. PgStore passes that connection to a ConnectionPool, which opens later ones
 * with connect(address, false) and drops those that still_connected finds broken. Each Store
 * method borrows one connection, runs prepared statements by name, and turns libpq results into
 * Result values; failures carry the database's own message.
 */
#include "board/pg_store.hpp"

#include <libpq-fe.h>

#include <cstdlib>
#include <vector>

#include "board/connection_pool.hpp"

namespace pyrelle {
namespace {

// Several servers may start at once on an empty database: the schema is made under a lock.
constexpr const char* kSchema = R"sql(
BEGIN;
SELECT pg_advisory_xact_lock(71717171);
CREATE TABLE IF NOT EXISTS parties (
    id BIGSERIAL PRIMARY KEY,
    jour INTEGER NOT NULL,
    nom TEXT NOT NULL,
    centiemes BIGINT NOT NULL,
    pas INTEGER NOT NULL,
    quand BIGINT NOT NULL,
    empreinte TEXT NOT NULL UNIQUE,
    relecture BYTEA NOT NULL
);
CREATE INDEX IF NOT EXISTS parties_par_jour ON parties (jour, centiemes, id);
COMMIT;
)sql";

// Each statement is prepared on every connection in connect, and the methods run it through
// `name`, so a connection that missed any entry of kAll cannot serve them.
struct Prepared {
    const char* name;
    const char* sql;
};
// With ON CONFLICT DO NOTHING, a hash already stored inserts nothing and RETURNING yields zero
// rows, which add reports as a duplicate.
constexpr Prepared kAdd{"ajout",
                        "INSERT INTO parties (jour, nom, centiemes, pas, quand, empreinte, "
                        "relecture) VALUES ($1, $2, $3, $4, $5, $6, $7) "
                        "ON CONFLICT (empreinte) DO NOTHING RETURNING id"};
// Counts the same day's faster rows, plus equal times with a lower id: with ids 3 (500) and 9
// (600), a new run 12 at 600 counts 2 and ranks 3. This agrees with kDay's ORDER BY centiemes, id.
constexpr Prepared kRank{"rang",
                         "SELECT count(*) + 1 FROM parties WHERE jour = $1 AND (centiemes < $2 "
                         "OR (centiemes = $2 AND id < $3))"};
constexpr Prepared kHolds{"connue", "SELECT 1 FROM parties WHERE empreinte = $1"};
constexpr Prepared kDay{"jour",
                        "SELECT id, nom, centiemes, quand FROM parties WHERE jour = $1 "
                        "ORDER BY centiemes, id LIMIT $2"};
constexpr Prepared kReplay{"relecture", "SELECT relecture FROM parties WHERE id = $1"};
constexpr Prepared kAll[] = {kAdd, kRank, kHolds, kDay, kReplay};

// The connection is closed when its owner is destroyed, including when connect returns early on a
// failure.
struct Connection {
    PGconn* pg = nullptr;
    ~Connection() { PQfinish(pg); }
};

// A result freed when done with.
struct Reply {
    // Copying is deleted so that each result is cleared exactly once.
    PGresult* r;
    explicit Reply(PGresult* result) : r(result) {}
    ~Reply() { PQclear(r); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
};

// A null connection means PQconnectdb could not allocate one. libpq's messages end with a newline,
// which is trimmed so the text fits on one line.
Failure pg_failure(PGconn* pg, const std::string& what) {
    std::string message = pg ? PQerrorMessage(pg) : "mémoire épuisée";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return Failure{what + " : " + message};
}

// `create` is true only for the first connection, so the schema script runs once per server start.
Result<std::unique_ptr<Connection>> connect(const std::string& address, bool create) {
    auto c = std::make_unique<Connection>();
    c->pg = PQconnectdb(address.c_str());
    if (!c->pg || PQstatus(c->pg) != CONNECTION_OK) return pg_failure(c->pg, "PostgreSQL");
    if (create) {
        Reply made(PQexec(c->pg, kSchema));
        if (PQresultStatus(made.r) != PGRES_COMMAND_OK) return pg_failure(c->pg, "schéma");
    }
    for (const Prepared& p : kAll) {
        Reply prepared(PQprepare(c->pg, p.name, p.sql, 0, nullptr));
        if (PQresultStatus(prepared.r) != PGRES_COMMAND_OK) return pg_failure(c->pg, p.name);
    }
    return c;
}

// A connection found broken after a request (the database restarted) is dropped, and the next
// request opens a new one.
bool still_connected(const Connection& c) {
    // The pool checks this after a request and replaces a connection that fails it.
    return PQstatus(c.pg) == CONNECTION_OK;
}

// Columns are read in libpq's text format; text that is not a number gives 0.
std::int64_t number(const PGresult* r, int row, int column) {
    return std::strtoll(PQgetvalue(r, row, column), nullptr, 10);
}

class PgStore final : public Store {
  public:
    PgStore(std::string address, std::unique_ptr<Connection> first)
        : address_(std::move(address)),
          pool_([this] { return connect(address_, false); }, std::move(first), still_connected) {}

    Result<Added> add(const StoredRun& run) override {
        return pool_.with_connection<Added>([&](Connection& c) -> Result<Added> {
            const std::string day = std::to_string(run.day);
            const std::string cs = std::to_string(run.centiseconds);
            const std::string steps = std::to_string(run.steps);
            const std::string when = std::to_string(run.when);
            // Six parameters are sent as null-terminated text; only the replay is sent as binary.
            const char* values[7] = {day.c_str(),
                                     run.name.c_str(),
                                     cs.c_str(),
                                     steps.c_str(),
                                     when.c_str(),
                                     run.hash.c_str(),
                                     reinterpret_cast<const char*>(run.replay.data())};
            // Lengths matter only for the binary parameter; the text ones end at their terminator.
            const int lengths[7] = {0, 0, 0, 0, 0, 0, static_cast<int>(run.replay.size())};
            const int formats[7] = {0, 0, 0, 0, 0, 0, 1};  // the replay's bytes as they are
            Reply inserted(PQexecPrepared(c.pg, kAdd.name, 7, values, lengths, formats, 0));
            if (PQresultStatus(inserted.r) != PGRES_TUPLES_OK)
                return pg_failure(c.pg, "enregistrement");
            Added added;
            // A duplicate carries no id and no rank.
            if (PQntuples(inserted.r) == 0) {
                added.duplicate = true;
                return added;
            }
            added.id = number(inserted.r, 0, 0);
            const std::string id = std::to_string(added.id);
            const char* rank_values[3] = {day.c_str(), cs.c_str(), id.c_str()};
            // The rank comes from a second statement after the insert, so it counts the rows
            // stored at that moment.
            Reply rank(PQexecPrepared(c.pg, kRank.name, 3, rank_values, nullptr, nullptr, 0));
            if (PQresultStatus(rank.r) != PGRES_TUPLES_OK || PQntuples(rank.r) != 1)
                return pg_failure(c.pg, "rang");
            added.rank = static_cast<std::uint32_t>(number(rank.r, 0, 0));
            return added;
        });
    }

    Result<bool> holds(const std::string& hash) override {
        return pool_.with_connection<bool>([&](Connection& c) -> Result<bool> {
            const char* values[1] = {hash.c_str()};
            Reply found(PQexecPrepared(c.pg, kHolds.name, 1, values, nullptr, nullptr, 0));
            if (PQresultStatus(found.r) != PGRES_TUPLES_OK) return pg_failure(c.pg, "lecture");
            return PQntuples(found.r) > 0;
        });
    }

    // Ranks are row positions, i + 1, in kDay's order of time then id, so they match what kRank
    // gives for the same rows.
    Result<std::vector<BoardLine>> day(std::uint32_t day, std::uint32_t most) override {
        using Lines = std::vector<BoardLine>;
        return pool_.with_connection<Lines>([&](Connection& c) -> Result<Lines> {
            const std::string d = std::to_string(day);
            const std::string m = std::to_string(most);
            const char* values[2] = {d.c_str(), m.c_str()};
            Reply rows(PQexecPrepared(c.pg, kDay.name, 2, values, nullptr, nullptr, 0));
            if (PQresultStatus(rows.r) != PGRES_TUPLES_OK) return pg_failure(c.pg, "lecture");
            Lines lines;
            for (int i = 0; i < PQntuples(rows.r); ++i) {
                BoardLine line;
                line.id = number(rows.r, i, 0);
                line.rank = static_cast<std::uint32_t>(i + 1);
                line.name = PQgetvalue(rows.r, i, 1);
                line.centiseconds = number(rows.r, i, 2);
                line.when = number(rows.r, i, 3);
                lines.push_back(std::move(line));
            }
            return lines;
        });
    }

    Result<std::optional<std::vector<std::uint8_t>>> replay(std::int64_t id) override {
        using Bytes = std::optional<std::vector<std::uint8_t>>;
        return pool_.with_connection<Bytes>([&](Connection& c) -> Result<Bytes> {
            const std::string i = std::to_string(id);
            const char* values[1] = {i.c_str()};
            // Binary results: the bytes as stored, not bytea's hexadecimal text.
            Reply row(PQexecPrepared(c.pg, kReplay.name, 1, values, nullptr, nullptr, 1));
            if (PQresultStatus(row.r) != PGRES_TUPLES_OK) return pg_failure(c.pg, "lecture");
            // An unknown id is an empty optional, not a failure.
            if (PQntuples(row.r) == 0) return Bytes{};
            const auto* data = reinterpret_cast<const std::uint8_t*>(PQgetvalue(row.r, 0, 0));
            // The length comes from PQgetlength because the bytes may contain zeros.
            const auto size = static_cast<std::size_t>(PQgetlength(row.r, 0, 0));
            return Bytes{std::vector<std::uint8_t>(data, data + size)};
        });
    }

  private:
    std::string address_;
    // Declared after address_, so address_ is built before the pool whose connect lambda reads it.
    ConnectionPool<Connection> pool_;
};

}  // namespace

Result<std::unique_ptr<Store>> open_pg_store(const std::string& address) {
    auto first = connect(address, true);
    if (!first.ok()) return first.failure();
    // The first connection, which made the schema, goes into the pool and is reused for requests.
    return std::unique_ptr<Store>(new PgStore(address, std::move(first).value()));
}

}  // namespace pyrelle
