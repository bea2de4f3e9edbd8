/*
 * Copies the game-shaping command-line options into a replay's start and back, so that a replayed
 * game begins from the same seed, depth and placements.
 */
#include "shell/replay.hpp"

namespace pyrelle {

ReplayStart replay_start(const Options& o, std::uint64_t seed, const Records& records) {
    ReplayStart s;
    s.seed = seed;
    s.depth = o.depth;
    s.companions = o.companions;
    s.night = o.night;
    s.autopilot = o.autopilot;
    s.warp_exit = o.warp_exit;
    s.warp_water = o.warp_water;
    s.warp_lost = o.warp_lost;
    s.moths_near = o.moths_near;
    s.light_all = o.light_all;
    s.records = records;
    return s;
}

// Records stay behind, and every Options field not set here keeps its default.
Options start_options(const ReplayStart& s) {
    Options o;
    o.seed = s.seed;
    o.depth = s.depth;
    o.companions = s.companions;
    o.night = s.night;
    o.autopilot = s.autopilot;
    o.warp_exit = s.warp_exit;
    o.warp_water = s.warp_water;
    o.warp_lost = s.warp_lost;
    o.moths_near = s.moths_near;
    o.light_all = s.light_all;
    return o;
}

}  // namespace pyrelle
