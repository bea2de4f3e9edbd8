#pragma once
#include <cstdint>

#include "game/game.hpp"
#include "game/replay.hpp"

namespace pyrelle {

// Where the game stands after `steps` steps.
ReplayCheck replay_check(const Game& game, std::uint32_t steps);

// Where a replay played to its end left its game.
struct PlayedReplay {
    ReplayCheck end;     // the replayed game's own check, to hold against the recorded one
    float run_time = 0;  // the last run's time, as the end screen shows it
    bool night = false;
    bool quit = false;  // the game quit (Escape on the title) before the keys ran out
};

// Plays every recorded step in a game of its own, built from the replay's start, and draws
// nothing: what a watched replay's run reaches, without its pictures. The caller bounds the
// work beforehand (replay.end.steps is the replay's length, checked when it was decoded).
PlayedReplay play_replay(const Replay& replay);

}  // namespace pyrelle
