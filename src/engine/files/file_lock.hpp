#pragma once
#include <chrono>
#include <filesystem>
#include <optional>

#include "engine/result.hpp"

namespace pyrelle {

// An exclusive lock shared by every process that takes it on the same lock file (flock):
// held from `take` until destroyed. The lock file is made when missing and never removed,
// so that two processes always lock the same file.
class FileLock {
  public:
    // Without `patience`, waits as long as another process holds it. With it, gives up after
    // that long with a failure whose code is EWOULDBLOCK: a window must never stop for a
    // backup tool or a stuck game holding the lock.
    static Result<FileLock> take(const std::filesystem::path& lock_file,
                                 std::optional<std::chrono::milliseconds> patience = std::nullopt);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

  private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace pyrelle
