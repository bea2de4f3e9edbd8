/*
 * Reads the whole of a regular file of bounded size. `read_small_file` opens without blocking,
 * uses `fstat` to check that the descriptor is a regular file whose reported size is within the
 * limit, and only then hands it to `read_at_most`, which enforces the limit again because the file
 * can grow between the check and the read.
 */
#include "engine/files/small_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/files/file_error.hpp"

namespace pyrelle {
namespace {

// Reads to the end, giving up past max_bytes (the file may have grown since it was looked at).
Result<std::string> read_at_most(int fd, std::size_t max_bytes) {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return bytes;
        if (n < 0) {
            if (errno == EINTR) continue;
            return file_failure(errno);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        // The size is checked after each append, so a file of exactly `max_bytes` still passes:
        // with a limit of 4096, a 4096-byte read followed by a read of 0 returns the text.
        if (bytes.size() > max_bytes) return Failure{"fichier trop grand"};
    }
}

}  // namespace

Result<std::string> read_small_file(const std::filesystem::path& path, std::size_t max_bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return file_failure(errno);
    struct stat info {};
    // This failure stands when `fstat` succeeds but the file is not regular.
    Result<std::string> result = Failure{"pas un fichier ordinaire"};
    if (::fstat(fd, &info) != 0) {
        result = file_failure(errno);
    } else if (S_ISREG(info.st_mode)) {
        result = static_cast<std::size_t>(info.st_size) > max_bytes
                     ? Result<std::string>(Failure{"fichier trop grand"})
                     : read_at_most(fd, max_bytes);
    }
    ::close(fd);
    return result;
}

}  // namespace pyrelle
