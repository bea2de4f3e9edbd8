#include "engine/files/file_replace.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/files/file_error.hpp"
#include "file_fixtures.hpp"

namespace pyrelle {
namespace {

namespace fs = std::filesystem;
using fixtures::names_in;
using fixtures::read_file;
using fixtures::TempDir;
using fixtures::write_file;

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// A file size limit makes writes fail midway, as a full disk does, even for root.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

TEST(ReplaceFile, AFailureLeavesTheOldFileWholeAndNothingBeside) {
    TempDir dir;
    const fs::path file = dir.path / "shot.png";
    write_file(file, "old picture");
    const std::vector<std::uint8_t> big(100000, 7);
    Result<void> saved;
    {
        FileSizeLimit full_disk(4096);
        saved = replace_file(file, big);
    }
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "fichier trop gros");
    EXPECT_EQ(read_file(file), "old picture");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"shot.png"});

    EXPECT_FALSE(replace_file(dir.path / "missing" / "shot.png", big).ok());
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"shot.png"});
}

TEST(ReplaceFile, WritesTheWholeContentWithOrdinaryPermissions) {
    TempDir dir;
    const fs::path file = dir.path / "a.sav";
    write_file(file, "a much longer old content");
    const mode_t old_mask = umask(022);
    const auto saved = replace_file(file, bytes_of("new"));
    umask(old_mask);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(read_file(file), "new");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"a.sav"});
}

// Whatever the umask says (Emscripten's runtime starts at 0777), a new file keeps its
// owner's read and write: the game must be able to read what it wrote.
TEST(ReplaceFile, ANewFilesModeAlwaysLetsItsOwnerReadAndWrite) {
    struct Case {
        std::uint32_t umask, want;
    };
    const Case cases[] = {{0022, 0644}, {0077, 0600}, {0002, 0664}, {0777, 0600}, {0000, 0666}};
    for (const Case& c : cases)
        EXPECT_EQ(new_file_mode_under(c.umask), c.want) << std::oct << c.umask;
}

TEST(ReplaceFile, ALinkInPlaceIsReplacedNotFollowed) {
    TempDir dir;
    write_file(dir.path / "elsewhere", "keep me");
    fs::create_symlink(dir.path / "elsewhere", dir.path / "a.sav");
    ASSERT_TRUE(replace_file(dir.path / "a.sav", bytes_of("new")).ok());
    EXPECT_FALSE(fs::is_symlink(dir.path / "a.sav"));
    EXPECT_EQ(read_file(dir.path / "a.sav"), "new");
    EXPECT_EQ(read_file(dir.path / "elsewhere"), "keep me");
}

// Ages a file by an hour, as a temporary left behind long ago.
void make_old(const fs::path& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

TEST(ReplaceFile, CleansUpOnlyItsOwnTemporariesLeftByGoneProcesses) {
    TempDir dir;
    const fs::path target = dir.path / "out.rpl";
    const std::string ours = temporary_prefix(target);
    EXPECT_EQ(ours, ".out.rpl.pyrelle-tmp.");
    const std::string gone = "999999999";  // above any pid this machine gives
    const std::string alive = std::to_string(getpid());
    struct Case {
        std::string name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {ours + gone + ".abcdef", true, true},
        {ours + gone + ".fresh1", false, false},  // too young: may be a save going on
        {ours + alive + ".abcdef", true, false},  // its process still runs
        {ours + gone + ".abcdefg", true, false},
        {ours + "12x.abcdef", true, false},
        {ours + ".abcdef", true, false},
        {".other.rpl.pyrelle-tmp." + gone + ".abcdef", true, false},  // another file's
        // Names a player may have chosen, and the naming of older versions.
        {"out.rpl.4194305.abcdef", true, false},
        {"out.rpl.20250101.backup", true, false},
        {"out.rpl.tmp", true, false},
        {".tmp", true, false},
    };
    for (const Case& c : cases) {
        write_file(dir.path / c.name, "x");
        if (c.old) make_old(dir.path / c.name);
    }
    // An instance in another PID namespace: its pid means nothing here, but it holds its
    // temporary's lock, as every live writer does.
    const std::string foreign = ours + gone + ".locked";
    write_file(dir.path / foreign, "x");
    make_old(dir.path / foreign);
    const int held = open((dir.path / foreign).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // A link with the marker's name is not a temporary of ours either.
    const std::string link = ours + gone + ".linked";
    fs::create_symlink(dir.path / "out.rpl.tmp", dir.path / link);

    ASSERT_TRUE(replace_file(target, bytes_of("new")).ok());
    close(held);
    std::vector<std::string> want = {"out.rpl", foreign, link};
    for (const Case& c : cases)
        if (!c.removed) want.push_back(c.name);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names_in(dir.path), want);
}

// Only a regular file is a temporary some game left: a pipe or a folder under such a name is
// someone else's, and stays however old it is.
TEST(ReplaceFile, OnlyARegularFileCanBeAStaleTemporary) {
    TempDir dir;
    const std::string prefix = temporary_prefix(dir.path / "out.rpl");
    const std::string name = prefix + "999999999.abcdef";  // of a gone process, and made old
    enum class Kind { File, Fifo, Folder };
    struct Case {
        const char* what;
        Kind kind;
        bool stale;
    };
    const Case cases[] = {
        {"file", Kind::File, true}, {"fifo", Kind::Fifo, false}, {"folder", Kind::Folder, false}};
    for (const Case& c : cases) {
        const fs::path folder = dir.path / c.what;
        fs::create_directory(folder);
        const fs::path path = folder / name;
        switch (c.kind) {
            case Kind::File:
                write_file(path, "x");
                break;
            case Kind::Fifo:
                ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                break;
            case Kind::Folder:
                fs::create_directory(path);
                break;
        }
        make_old(path);
        EXPECT_EQ(is_stale_temporary(folder, name, prefix), c.stale) << c.what;
    }
}

// While a save is under way its temporary is locked, so that a game in another PID namespace,
// where its pid means nothing, still sees it alive.
TEST(PendingFile, AnOpenTemporaryIsLockedAgainstOtherProcesses) {
    TempDir dir;
    auto pending = PendingFile::open(dir.path / "pyrelle.sav", WriteRule::OwnFile);
    ASSERT_TRUE(pending.ok()) << pending.error();
    const std::vector<std::string> names = names_in(dir.path);
    ASSERT_EQ(names.size(), 1u);
    const fs::path temporary = dir.path / names[0];
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        const bool refused = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the temporary is not locked";
}

TEST(PendingFile, TheTemporaryIsMadeWhenOpenedAndGoesWithoutACommit) {
    TempDir dir;
    const fs::path target = dir.path / "out.rpl";
    {
        auto pending = PendingFile::open(target, WriteRule::PlayersPath);
        ASSERT_TRUE(pending.ok()) << pending.error();
        const std::vector<std::string> names = names_in(dir.path);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].rfind(temporary_prefix(target) + std::to_string(getpid()) + ".", 0), 0u)
            << names[0];
    }
    EXPECT_TRUE(names_in(dir.path).empty());

    auto pending = PendingFile::open(target, WriteRule::PlayersPath);
    ASSERT_TRUE(pending.ok());
    ASSERT_TRUE(pending.value().commit(bytes_of("steps")).ok());
    EXPECT_EQ(read_file(target), "steps");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"out.rpl"});

    // A destination that cannot take a file is known at once.
    const auto folder = PendingFile::open(dir.path, WriteRule::PlayersPath);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), file_error_text(EISDIR));
    const auto nowhere = PendingFile::open(dir.path / "missing" / "x.rpl", WriteRule::PlayersPath);
    ASSERT_FALSE(nowhere.ok());
    EXPECT_EQ(nowhere.error(), file_error_text(ENOENT));
}

// What a player's path is: the same rule for screenshots and recordings.
TEST(WriteFile, APlayersPathIsWrittenInPlaceThroughALinkOrReplaced) {
    TempDir dir;
    const fs::path fifo = dir.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path linked = dir.path / "linked";
    write_file(dir.path / "real", "old");
    fs::create_symlink(dir.path / "real", linked);
    const fs::path plain = dir.path / "plain";
    write_file(plain, "old");

    // A pipe nobody reads is refused at once, never waited for.
    const Result<void> unread = write_file(fifo, bytes_of("lost"), WriteRule::PlayersPath);
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.error(), file_error_text(ENXIO));
    // A pipe is written in place: its reader gets the bytes and it stays a pipe.
    const int read_end = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(read_end, 0);
    ASSERT_TRUE(write_file(fifo, bytes_of("through the pipe"), WriteRule::PlayersPath).ok());
    char from_pipe[64] = {};
    const ssize_t got = ::read(read_end, from_pipe, sizeof from_pipe);
    ::close(read_end);
    EXPECT_EQ(std::string(from_pipe, got > 0 ? static_cast<std::size_t>(got) : 0),
              "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    // A device too.
    EXPECT_TRUE(write_file("/dev/null", bytes_of("gone"), WriteRule::PlayersPath).ok());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // A link leads to the file it names, which is replaced; the link stays.
    ASSERT_TRUE(write_file(linked, bytes_of("new"), WriteRule::PlayersPath).ok());
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_EQ(read_file(dir.path / "real"), "new");
    ASSERT_TRUE(write_file(plain, bytes_of("new"), WriteRule::PlayersPath).ok());
    EXPECT_EQ(read_file(plain), "new");
    // The game's own files replace a link instead.
    ASSERT_TRUE(write_file(linked, bytes_of("own"), WriteRule::OwnFile).ok());
    EXPECT_FALSE(fs::is_symlink(linked));
    EXPECT_EQ(read_file(dir.path / "real"), "new");
}

}  // namespace
}  // namespace pyrelle
