/*
 * Picks the backend from the address: a PostgreSQL URL opens PostgreSQL, and any other text is a
 * SQLite file path.
 */
#include "board/store.hpp"

#include "board/pg_store.hpp"
#include "board/sqlite_store.hpp"

namespace pyrelle {

Result<std::unique_ptr<Store>> open_store(const std::string& where) {
    if (where.starts_with("postgresql://") || where.starts_with("postgres://"))
        return open_pg_store(where);
    return open_sqlite_store(where);
}

}  // namespace pyrelle
