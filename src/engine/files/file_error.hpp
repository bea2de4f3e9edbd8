#pragma once
#include <string>

#include "engine/result.hpp"

namespace pyrelle {

// What a failed file operation says to the player: the common causes in French (missing
// file or folder, permission, full disk, read-only, file too large, a lock held elsewhere…),
// the system's own text for the causes the game does not know.
std::string file_error_text(int error);

// That text, with the error number kept for callers that act on it.
inline Failure file_failure(int error) {
    return {file_error_text(error), error};
}

}  // namespace pyrelle
