#include "engine/files/file_lock.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "file_fixtures.hpp"

namespace pyrelle {
namespace {

namespace fs = std::filesystem;
using fixtures::TempDir;

// Whether the process sleeps in the kernel's wait for a file lock (its wait channel is
// locks_lock_inode_wait or, on older kernels, flock_lock_inode_wait).
bool waits_for_a_lock(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/wchan");
    std::string channel;
    file >> channel;
    return channel.rfind("locks_", 0) == 0 || channel.find("flock") != std::string::npos;
}

// One byte from `fd` within `wait`, or nothing.
std::optional<char> byte_within(int fd, std::chrono::milliseconds wait) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(wait.count())) != 1) return std::nullopt;
    char c = 0;
    if (read(fd, &c, 1) != 1) return std::nullopt;
    return c;
}

// A child process, killed and reaped if the test ends before it does.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// A second process that asks for the lock while the first holds it gets it only once the first
// lets go. The first waits until the second provably asks, that is sleeps in the kernel's lock
// wait; where the kernel hides that, two seconds are ample for a lock that does not wait to
// come back. Every step is ordered by pipes, so no schedule can pass a lock that does not wait.
TEST(FileLock, ASecondProcessGetsTheLockOnlyOnceTheFirstLetsGo) {
    TempDir dir;
    const fs::path path = dir.path / "pyrelle.sav.lock";
    int go[2], report[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(report), 0);
    Child child;
    child.pid = fork();
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
        // Forked before the lock is taken, so that the child holds no copy of it.
        char c = 0;
        if (read(go[0], &c, 1) != 1) _exit(1);
        c = FileLock::take(path).ok() ? 'y' : 'n';
        _exit(write(report[1], &c, 1) == 1 ? 0 : 1);
    }
    close(go[0]);
    close(report[1]);

    std::optional<FileLock> held;
    {
        Result<FileLock> taken = FileLock::take(path);
        ASSERT_TRUE(taken.ok()) << taken.error();
        held.emplace(std::move(taken).value());
    }
    ASSERT_EQ(write(go[1], "g", 1), 1);
    std::optional<char> early;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!early && !waits_for_a_lock(child.pid) && std::chrono::steady_clock::now() < give_up)
        early = byte_within(report[0], std::chrono::milliseconds(5));
    EXPECT_FALSE(early) << "the second process's take came back while the first held the lock";

    held.reset();
    const std::optional<char> late =
        early ? early : byte_within(report[0], std::chrono::seconds(10));
    EXPECT_EQ(late, std::optional<char>('y')) << "the second process got no lock";
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    child.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(go[1]);
    close(report[0]);
}

}  // namespace
}  // namespace pyrelle
