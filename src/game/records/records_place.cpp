/*
 * Chooses where the records file and the best-run files beside it live, and prepares that folder
 * before a save. The choice rests only on a PlaceFacts: the program's folder, two environment
 * values, and a write test and a file test passed in as functions. this_process_place_facts fills
 * these from the running process, while a caller may supply others. choose_records_place tries the
 * program's folder first, then the XDG data folder. prepare_records_folder makes the chosen folder
 * and copies over the older place's best runs that are not there yet.
 */
#include "game/records/records_place.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "engine/files/file_error.hpp"
#include "engine/files/file_replace.hpp"
#include "engine/files/small_file.hpp"

namespace pyrelle {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRecordsName = "pyrelle.sav";
// What cmake --install and the package put beside an installed program (the release archive
// has none: it runs from its own folder).
constexpr std::string_view kDesktopEntryName = "io.github.pyrelle.Pyrelle.desktop";
// A best run larger than this is not read, so it is not copied over either.
constexpr std::size_t kMaxBestRunBytes = 4 * 1024 * 1024;  // as the replay reader takes

// The XDG data folder: $XDG_DATA_HOME when absolute (a relative one is to be ignored), else
// $HOME/.local/share when $HOME is absolute; else none.
std::optional<fs::path> data_home(const PlaceFacts& facts) {
    // For example, XDG_DATA_HOME="data" is relative and ignored, and HOME=/home/p then gives
    // /home/p/.local/share.
    if (!facts.xdg_data_home.empty() && fs::path(facts.xdg_data_home).is_absolute())
        return fs::path(facts.xdg_data_home);
    if (!facts.home.empty() && fs::path(facts.home).is_absolute())
        return fs::path(facts.home) / ".local" / "share";
    return std::nullopt;
}

bool is_file(const fs::path& path) {
    std::error_code error;
    // The error_code overload reports failures instead of throwing, and any failure counts as "no
    // file".
    return fs::is_regular_file(path, error);
}

// A target that may be there (even one that cannot be looked at: a folder the player cannot
// read, a name too long, a link to itself) is never written over.
bool may_exist(const fs::path& path) {
    std::error_code error;
    // When exists cannot tell, it returns false and sets error; counting that case as present
    // keeps an unreadable target from being written over.
    return fs::exists(path, error) || error;
}

void copy_if_missing(const fs::path& from, const fs::path& to) {
    // Nothing is copied unless the source is a regular file and the target is surely absent. A
    // failed read or a failed write leaves the target missing, with nothing reported.
    if (!is_file(from) || may_exist(to)) return;
    const Result<std::string> bytes = read_small_file(from, kMaxBestRunBytes);
    if (!bytes.ok()) return;
    const std::string& b = bytes.value();
    (void)replace_file(to, {reinterpret_cast<const std::uint8_t*>(b.data()), b.size()});
}

}  // namespace

bool is_system_folder(const fs::path& folder) {
    static constexpr std::array<std::string_view, 10> kSystem = {
        "/usr", "/bin", "/sbin", "/lib", "/lib64", "/opt", "/app", "/snap", "/nix", "/gnu"};
    // lexically_normal folds "." and "..", so "/usr/../home/p" is compared as "/home/p" and is not
    // a system folder.
    const fs::path normal = folder.lexically_normal();
    for (const std::string_view name : kSystem) {
        const fs::path root(name);
        // The comparison goes by whole path components: "/usr/local/bin" starts with "/usr", but
        // "/usrx" does not.
        if (std::mismatch(root.begin(), root.end(), normal.begin(), normal.end()).first ==
            root.end())
            return true;
    }
    return false;
}

bool is_installed_copy(const PlaceFacts& facts) {
    return facts.program_folder.filename() == "bin" &&
           facts.holds_file(facts.program_folder.parent_path() / "share" / "applications" /
                            kDesktopEntryName);
}

RecordsPlace choose_records_place(const PlaceFacts& facts) {
    const fs::path beside = facts.program_folder / kRecordsName;
    // An installed copy never counts as writable here, even when its bin folder can be written.
    const bool writable = facts.can_write(facts.program_folder) && !is_installed_copy(facts);
    // An existing pyrelle.sav keeps a copy in a system folder, such as one under /opt, using its
    // own records.
    if (writable && (facts.holds_file(beside) || !is_system_folder(facts.program_folder)))
        return {beside, {}};
    const std::optional<fs::path> data = data_home(facts);
    // No usable home: the records stay beside the program even though that folder failed the tests
    // above.
    if (!data) return {beside, {}};
    RecordsPlace place{*data / "pyrelle" / kRecordsName, {}};
    // The older file is named only while the new place has none, so once the first save writes
    // there, the copy beside the program is no longer read.
    if (!facts.holds_file(place.file) && facts.holds_file(beside)) place.older_file = beside;
    return place;
}

std::optional<PlaceFacts> this_process_place_facts() {
    std::error_code error;
    // /proc/self/exe exists only on Linux; where it cannot be read, no facts are returned.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path()) return std::nullopt;
    const auto env = [](const char* name) {
        const char* value = std::getenv(name);
        // An unset variable becomes empty, the same as one set to "", and data_home treats both as
        // absent.
        return std::string(value ? value : "");
    };
    return PlaceFacts{program.parent_path(), env("XDG_DATA_HOME"), env("HOME"),
                      [](const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; },
                      is_file};
}

fs::path best_run_path(const fs::path& records_file, bool night) {
    return records_file.parent_path() /
           (night ? "pyrelle-meilleur-nuit.rpl" : "pyrelle-meilleur.rpl");
}

Result<void> prepare_records_folder(const fs::path& records_file,
                                    const std::optional<fs::path>& older_file) {
    const fs::path folder = records_file.parent_path();
    std::error_code error;
    // When existence cannot be told, exists returns false and the folder is made, so a real
    // problem surfaces from the calls below.
    if (!fs::exists(folder, error)) {
        // The parents get the default mode; only the last folder is made 0700. EEXIST is accepted
        // in case the folder appeared in the meantime.
        fs::create_directories(folder.parent_path(), error);
        if (error) return file_failure(error.value());
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return file_failure(errno);
    }
    if (!older_file) return {};
    // Day, then night: each copy is tried on its own and fails silently, so the function still
    // succeeds.
    for (const bool night : {false, true})
        copy_if_missing(best_run_path(*older_file, night), best_run_path(records_file, night));
    return {};
}

}  // namespace pyrelle
