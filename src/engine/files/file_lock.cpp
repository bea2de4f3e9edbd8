#include "engine/files/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "engine/files/file_error.hpp"

namespace pyrelle {
namespace {

// Between two tries of a lock held elsewhere: short against the patience of a step.
constexpr std::chrono::microseconds kRetryPause{500};

// 0 once locked, else the error: EWOULDBLOCK when still held after `patience`.
int lock_within(int fd, std::optional<std::chrono::milliseconds> patience) {
    const auto give_up =
        std::chrono::steady_clock::now() + patience.value_or(std::chrono::milliseconds(0));
    for (;;) {
        if (::flock(fd, patience ? LOCK_EX | LOCK_NB : LOCK_EX) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return errno;
        if (std::chrono::steady_clock::now() >= give_up) return EWOULDBLOCK;
        std::this_thread::sleep_for(kRetryPause);
    }
}

}  // namespace

Result<FileLock> FileLock::take(const std::filesystem::path& lock_file,
                                std::optional<std::chrono::milliseconds> patience) {
    // O_NOFOLLOW: a link planted at the lock's name never makes the game create files
    // elsewhere.
    const int fd =
        ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return file_failure(errno);
    if (const int error = lock_within(fd, patience); error != 0) {
        ::close(fd);
        return file_failure(error);
    }
    return FileLock(fd);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace pyrelle
