#pragma once
#include <memory>
#include <string>

#include "board/store.hpp"

namespace pyrelle {

// One SQLite file in write-ahead-log mode: readers never wait for the writer, and a commit is
// on the disk (synchronous=FULL) before add() returns, so a run that got its 201 survives a
// kill -9 or a power cut. Connections are opened as threads need them and kept for reuse.
Result<std::unique_ptr<Store>> open_sqlite_store(const std::string& path);

}  // namespace pyrelle
