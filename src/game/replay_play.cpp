#include "game/replay_play.hpp"

#include "engine/loop/step_loop.hpp"
#include "game/start.hpp"
#include "game/state_hash.hpp"

namespace pyrelle {

ReplayCheck replay_check(const Game& game, std::uint32_t steps) {
    return {game.screen, game.level.depth, steps, state_hash(game)};
}

PlayedReplay play_replay(const Replay& replay) {
    // As a watched replay builds it: its seed, its records, no file to save to.
    Game game = Game::create(replay.start.seed, replay.start.records, std::nullopt);
    apply_start(game, replay.start);
    ReplayPlayer player{replay.runs};
    Keys previous;
    std::uint32_t steps = 0;
    PlayedReplay played;
    while (std::optional<Keys> keys = player.next()) {
        // A watched replay's sound is the watcher's: the recorded mute key is not played.
        keys->mute = false;
        const bool go_on = game.step(Input{*keys, previous}, kStep);
        previous = *keys;
        ++steps;
        if (!go_on) {
            played.quit = !player.done();
            break;
        }
    }
    played.end = replay_check(game, steps);
    played.run_time = game.run_time;
    played.night = game.night;
    return played;
}

}  // namespace pyrelle
