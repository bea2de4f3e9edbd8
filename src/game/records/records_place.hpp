#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/result.hpp"

namespace pyrelle {

// What decides where the records live: the program's folder and the player's folders.
struct PlaceFacts {
    std::filesystem::path program_folder;  // absolute
    std::string xdg_data_home;             // $XDG_DATA_HOME, empty when unset
    std::string home;                      // $HOME, empty when unset
    // Whether the game may create files in a folder.
    std::function<bool(const std::filesystem::path&)> can_write;
    // Whether a regular file is at a path.
    std::function<bool(const std::filesystem::path&)> holds_file;
};

// Where the records ("pyrelle.sav") and the best runs beside them are kept.
//  1. Beside the program, when it can write there and either a pyrelle.sav is already there or
//     the folder is not a system one: a portable copy (a build folder, the release archive).
//     Never beside an installed copy (a program in bin/ with its desktop entry in
//     ../share/applications/, as cmake --install makes in ~/.local): bin/ is a folder of
//     programs, and its records go to 2, taking over any left there by older versions.
//  2. Else in the player's data folder, $XDG_DATA_HOME/pyrelle/ (~/.local/share/pyrelle/ when
//     that is unset or not absolute), made with mode 0700 by the first save. The records of
//     an older copy beside the program are read from there until then, and that save takes
//     them over, best runs included.
//  3. Else (no home to speak of) beside the program all the same: its saves fail, each saying
//     so, and the records last for the session.
struct RecordsPlace {
    std::filesystem::path file;
    std::optional<std::filesystem::path> older_file;  // beside the program, to take over
};
RecordsPlace choose_records_place(const PlaceFacts& facts);

// The facts of this process: its program file's folder, its environment, access(2), the
// disk's files. Nullopt when the program file cannot be found.
std::optional<PlaceFacts> this_process_place_facts();

// A program in bin/ with the game's desktop entry in ../share/applications/.
bool is_installed_copy(const PlaceFacts& facts);

// Folders where installed programs live, which a player's records never share.
bool is_system_folder(const std::filesystem::path& folder);

// "pyrelle-meilleur.rpl" (day) or "pyrelle-meilleur-nuit.rpl" beside the records file.
std::filesystem::path best_run_path(const std::filesystem::path& records_file, bool night);

// Makes the folder of the records file when it is missing (the last one 0700: the player's
// own), and takes over an older records folder's best runs that are not there yet. Fails,
// with the cause, only when the folder is missing and cannot be made.
Result<void> prepare_records_folder(const std::filesystem::path& records_file,
                                    const std::optional<std::filesystem::path>& older_file);

}  // namespace pyrelle
