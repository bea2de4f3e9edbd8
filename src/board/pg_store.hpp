#pragma once
#include <memory>
#include <string>

#include "board/store.hpp"

namespace pyrelle {

// PostgreSQL at a connection address (postgresql://…): several servers share it, and the
// replay's hash is a unique key, so two servers given the same run keep it once. A run is
// committed (synchronously, as the server is set) before add() returns.
Result<std::unique_ptr<Store>> open_pg_store(const std::string& address);

}  // namespace pyrelle
