#pragma once
#include <cstdint>

#include "game/records/records.hpp"
#include "game/replay.hpp"
#include "shell/cli.hpp"

namespace pyrelle {

// What of the command line a replay keeps to build the same game again.
ReplayStart replay_start(const Options& options, std::uint64_t seed, const Records& records);
// The start-up options of a replayed game (the run's own options, headless and shot, aside).
Options start_options(const ReplayStart& start);

}  // namespace pyrelle
