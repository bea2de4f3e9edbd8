#include "game/records/records_place.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>
#include <string>

#include "engine/files/file_error.hpp"
#include "engine/loop/input.hpp"
#include "engine/loop/step_loop.hpp"
#include "game/fixtures.hpp"
#include "game/game.hpp"

namespace pyrelle {
namespace {

namespace fs = std::filesystem;
using fixtures::names_in;
using fixtures::read_file;
using fixtures::TempDir;
using fixtures::write_file;

TEST(RecordsPlace, SystemFoldersAreTheInstalledProgramsOnes) {
    for (const char* folder : {"/usr/games", "/usr/local/bin", "/usr/bin", "/opt/pyrelle/bin",
                               "/app/bin", "/usr/games/../games"}) {
        EXPECT_TRUE(is_system_folder(folder)) << folder;
    }
    for (const char* folder : {"/home/ana/jeux/pyrelle/bin", "/tmp/pyrelle", "/usrx/bin",
                               "/home/ana/usr/bin", "/srv/build/release"}) {
        EXPECT_FALSE(is_system_folder(folder)) << folder;
    }
}

TEST(RecordsPlace, APortableCopyKeepsItsRecordsTheRestInThePlayersDataFolder) {
    const fs::path portable = "/home/ana/pyrelle-1.0.0/bin";
    const fs::path read_only = "/media/ana/cle/bin";
    const fs::path data = "/home/ana/data";
    const fs::path home = "/home/ana";
    const std::set<fs::path> writable = {portable, "/usr/games"};
    struct Case {
        const char* what;
        fs::path program;
        std::string xdg_data_home, home;
        bool old_records;  // a pyrelle.sav beside the program
        fs::path want;
        bool take_over;
    };
    const Case cases[] = {
        {"portable copy", portable, data.string(), home.string(), false, portable / "pyrelle.sav",
         false},
        {"portable copy with records", portable, data.string(), home.string(), true,
         portable / "pyrelle.sav", false},
        {"system folder", "/usr/games", data.string(), home.string(), false,
         data / "pyrelle" / "pyrelle.sav", false},
        // Someone made it the records' folder: it stays theirs.
        {"writable system folder with records", "/usr/games", data.string(), home.string(), true,
         "/usr/games/pyrelle.sav", false},
        {"read-only folder with older records", read_only, data.string(), home.string(), true,
         data / "pyrelle" / "pyrelle.sav", true},
        {"read-only folder, XDG_DATA_HOME unset", read_only, "", home.string(), false,
         home / ".local" / "share" / "pyrelle" / "pyrelle.sav", false},
        {"read-only folder, XDG_DATA_HOME relative", read_only, "data", home.string(), false,
         home / ".local" / "share" / "pyrelle" / "pyrelle.sav", false},
        {"read-only folder, no home at all", read_only, "", "", true, read_only / "pyrelle.sav",
         false},
        {"read-only folder, relative home", read_only, "", "home", false, read_only / "pyrelle.sav",
         false},
    };
    for (const Case& c : cases) {
        const fs::path old = c.program / "pyrelle.sav";
        const std::set<fs::path> files =
            c.old_records ? std::set<fs::path>{old} : std::set<fs::path>{};
        const PlaceFacts facts{c.program, c.xdg_data_home, c.home,
                               [&](const fs::path& f) { return writable.count(f) != 0; },
                               [&](const fs::path& f) { return files.count(f) != 0; }};
        const RecordsPlace place = choose_records_place(facts);
        EXPECT_EQ(place.file, c.want) << c.what;
        EXPECT_EQ(place.older_file, c.take_over ? std::optional<fs::path>(old) : std::nullopt)
            << c.what;
    }
    // Once the data folder holds records, an older copy's are not taken over again.
    const std::set<fs::path> files = {read_only / "pyrelle.sav", data / "pyrelle" / "pyrelle.sav"};
    const RecordsPlace again = choose_records_place(
        {read_only, data.string(), home.string(), [](const fs::path&) { return false; },
         [&](const fs::path& f) { return files.count(f) != 0; }});
    EXPECT_EQ(again.file, data / "pyrelle" / "pyrelle.sav");
    EXPECT_FALSE(again.older_file);
}

// A copy installed by cmake --install in a folder of the player's (~/.local) keeps its
// records in the data folder, not in bin/, and takes over those older versions left there;
// the unpacked release archive, which has no desktop entry, keeps them beside itself.
TEST(RecordsPlace, AnInstalledCopyKeepsItsRecordsInTheDataFolder) {
    const fs::path home = "/home/ana";
    const fs::path local_bin = home / ".local" / "bin";
    const fs::path entry =
        home / ".local" / "share" / "applications" / "io.github.pyrelle.Pyrelle.desktop";
    const fs::path archive = home / "pyrelle-1.0.0-linux-x86_64" / "bin";
    const fs::path data_file = home / ".local" / "share" / "pyrelle" / "pyrelle.sav";
    struct Case {
        const char* what;
        fs::path program;
        std::set<fs::path> files;
        fs::path want;
        std::optional<fs::path> take_over;
    };
    const Case cases[] = {
        {"~/.local install", local_bin, {entry}, data_file, std::nullopt},
        {"~/.local install with an older version's records",
         local_bin,
         {entry, local_bin / "pyrelle.sav"},
         data_file,
         local_bin / "pyrelle.sav"},
        {"unpacked archive", archive, {}, archive / "pyrelle.sav", std::nullopt},
        {"a bin/ without the entry", local_bin, {}, local_bin / "pyrelle.sav", std::nullopt},
    };
    for (const Case& c : cases) {
        const PlaceFacts facts{c.program, "", home.string(), [](const fs::path&) { return true; },
                               [&](const fs::path& f) { return c.files.count(f) != 0; }};
        const RecordsPlace place = choose_records_place(facts);
        EXPECT_EQ(place.file, c.want) << c.what;
        EXPECT_EQ(place.older_file, c.take_over) << c.what;
    }
}

Input press_action() {
    Input input;
    input.now.action = true;
    return input;
}

// The facts of the disk, for the tests that play a game on it.
bool holds_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// An installed game over an older copy's records: it shows them, and its first save moves
// them to the player's own folder, best runs included, leaving the old ones as they were. A
// best run the player's folder already has is newer, and stays; records already there are
// the player's, and nothing is taken over.
TEST(RecordsPlace, TheFirstSaveTakesOverTheRecordsOfAnOlderCopy) {
    using Files = std::map<std::string, std::string>;
    const Files older = {{"pyrelle.sav", "best_depth=0\nbest_time=99.50\n"},
                         {"pyrelle-meilleur.rpl", "the old day run"},
                         {"pyrelle-meilleur-nuit.rpl", "the old night run"}};
    struct Case {
        const char* what;
        Files before;  // in the player's folder; none: no folder yet
        std::optional<float> shown;
        Files after;
    };
    const Case cases[] = {
        {"no folder yet",
         {},
         99.5f,
         {{"pyrelle.sav", "best_depth=1\nbest_time=99.50\n"},
          {"pyrelle-meilleur.rpl", "the old day run"},
          {"pyrelle-meilleur-nuit.rpl", "the old night run"}}},
        {"a newer day run, no records",
         {{"pyrelle-meilleur.rpl", "a newer day run"}},
         99.5f,
         {{"pyrelle.sav", "best_depth=1\nbest_time=99.50\n"},
          {"pyrelle-meilleur.rpl", "a newer day run"},
          {"pyrelle-meilleur-nuit.rpl", "the old night run"}}},
        {"records, no best run",
         {{"pyrelle.sav", "best_depth=0\n"}},
         std::nullopt,
         {{"pyrelle.sav", "best_depth=1\n"}}},
        {"records and a best run",
         {{"pyrelle.sav", "best_depth=0\nbest_time=80.00\n"},
          {"pyrelle-meilleur.rpl", "a newer day run"}},
         80.0f,
         {{"pyrelle.sav", "best_depth=1\nbest_time=80.00\n"},
          {"pyrelle-meilleur.rpl", "a newer day run"}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path program = dir.path / "usr" / "games";
        const fs::path folder = dir.path / "data" / "pyrelle";
        fs::create_directories(program);
        for (const auto& [name, text] : older)
            write_file(program / name, text);
        if (!c.before.empty()) fs::create_directories(folder);
        for (const auto& [name, text] : c.before)
            write_file(folder / name, text);
        const RecordsPlace place =
            choose_records_place({program, (dir.path / "data").string(), "",
                                  [](const fs::path&) { return false; }, holds_file});
        Game game = Game::create(3, place);
        EXPECT_EQ(game.records.best_time, c.shown) << c.what;
        ASSERT_TRUE(game.step(press_action(), kStep));  // a run starts at depth 1: a record
        ASSERT_TRUE(game.reports.empty()) << c.what << ": " << game.reports.front();
        Files after;
        for (const std::string& name : names_in(folder))
            after[name] = read_file(folder / name);
        after.erase("pyrelle.sav.lock");
        EXPECT_EQ(after, c.after) << c.what;
        for (const auto& [name, text] : older)
            EXPECT_EQ(read_file(program / name), text) << c.what << ": " << name;
        EXPECT_FALSE(game.older_records_file) << c.what;
        if (c.before.empty()) {
            struct stat info {};
            ASSERT_EQ(stat(folder.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);  // the player's own
        }
    }
}

// Best runs that cannot be looked at where they would go (a link to itself, a name too long
// for the system) are neither written over nor a reason to stop: the records still save.
TEST(RecordsPlace, TakingOverBestRunsThatCannotBeLookedAtNeverStopsTheGame) {
    TempDir dir;
    const fs::path program = dir.path / "usr" / "games";
    fs::create_directories(program);
    write_file(program / "pyrelle.sav", "best_depth=0\n");
    write_file(program / "pyrelle-meilleur.rpl", "the best run");
    write_file(program / "pyrelle-meilleur-nuit.rpl", "the night's best run");
    const fs::path data = dir.path / "data";
    fs::create_directories(data / "pyrelle");
    fs::create_symlink("pyrelle-meilleur.rpl", data / "pyrelle" / "pyrelle-meilleur.rpl");
    const RecordsPlace place = choose_records_place(
        {program, data.string(), "", [](const fs::path&) { return false; }, holds_file});
    Game game = Game::create(3, place);
    ASSERT_TRUE(game.step(press_action(), kStep));
    ASSERT_TRUE(game.reports.empty()) << game.reports.front();
    EXPECT_TRUE(fs::is_symlink(data / "pyrelle" / "pyrelle-meilleur.rpl"));
    EXPECT_EQ(read_file(data / "pyrelle" / "pyrelle.sav"), "best_depth=1\n");

    const fs::path too_long = dir.path / std::string(300, 'x') / "pyrelle.sav";
    EXPECT_FALSE(prepare_records_folder(too_long, program / "pyrelle.sav").ok());
}

// The cause of a folder that cannot be made is said, not what a later write would meet.
TEST(RecordsPlace, AFolderThatCannotBeMadeSaysWhy) {
    TempDir dir;
    write_file(dir.path / "data", "a file where the data folder should be");
    const Result<void> ready =
        prepare_records_folder(dir.path / "data" / "pyrelle" / "pyrelle.sav", std::nullopt);
    ASSERT_FALSE(ready.ok());
    EXPECT_NE(ready.error(), file_error_text(ENOENT));
}

// No folder can be made for the records (here a home that is a file): each save says so
// once, and play goes on with the records of the session.
TEST(RecordsPlace, WithoutAFolderForTheRecordsEachSaveSaysSo) {
    TempDir dir;
    write_file(dir.path / "home", "not a folder");
    const fs::path program = dir.path / "games";
    fs::create_directories(program);
    const RecordsPlace place =
        choose_records_place({program, "", (dir.path / "home").string(),
                              [](const fs::path&) { return false; }, holds_file});
    Game game = Game::create(3, place);
    ASSERT_TRUE(game.step(press_action(), kStep));
    ASSERT_EQ(game.reports.size(), 1u);
    EXPECT_EQ(game.reports[0].rfind("records non sauvegardés (" + place.file.string() + ") : ", 0),
              0u)
        << game.reports[0];
    EXPECT_EQ(game.records.best_depth, 1u);
}

}  // namespace
}  // namespace pyrelle
