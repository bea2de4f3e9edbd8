#include "shell/startup.hpp"

#include "shell/replay.hpp"

namespace pyrelle {

void apply_start_options(Game& game, const Options& options) {
    game.ghost.wanted = options.ghost;
    game.reduced_motion = options.reduced_motion;
    // Before the placements: entering a depth may save the records.
    game.save_records = !options.headless_frames && !options.depth;
    apply_start(game, replay_start(options, game.seed, game.records));
}

}  // namespace pyrelle
