#pragma once
#include <cstdint>

#include "game/level/level.hpp"
#include "game/world/cave.hpp"

namespace pyrelle {

// A complete, ready-to-play level; the same (depth, seed) always gives the same Level,
// its generator included. Any depth is accepted: from 10 on every depth is the Source.
Level generate_level(std::uint32_t depth, std::uint64_t seed);

}  // namespace pyrelle
