#pragma once
#include <cstdint>

#include "game/world/cave.hpp"

namespace pyrelle {

// Cellular cave with one open region of at least 32 % of the cells; retries with the
// next attempt seed until one passes.
Cave carve_cave(std::int32_t width, std::int32_t height, std::uint64_t seed);

}  // namespace pyrelle
