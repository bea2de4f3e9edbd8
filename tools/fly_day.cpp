// Flies a cave from the title to the Source with the keys a player would press where the
// autopilot steers (no autopilot flag in the replay: a run a board may rank), and writes its
// replay. Not every cave is won that way: the status says whether this one was. WAIT steps on
// the title before Enter give other bytes for the same run (another run for a board's tests).
// Usage: fly_day SEED FILE.rpl [WAIT] [MOST_STEPS]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/loop/step_loop.hpp"
#include "game/autopilot_keys.hpp"
#include "game/game.hpp"
#include "game/level/autopilot.hpp"
#include "game/replay.hpp"
#include "game/replay_play.hpp"

using namespace pyrelle;

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: fly_day SEED FILE.rpl [WAIT] [MOST_STEPS]\n");
        return 2;
    }
    const std::uint64_t seed = std::strtoull(argv[1], nullptr, 10);
    const std::uint32_t wait =
        argc >= 4 ? static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 0;
    const std::uint32_t most =
        argc == 5 ? static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)) : 200000;
    Game game = Game::create(seed, Records{}, std::nullopt);
    ReplayStart start;
    start.seed = seed;
    ReplayRecorder recorder;
    Autopilot pilot;
    std::uint64_t flown_level = 0;
    Keys previous;
    for (std::uint32_t i = 0; i < most && game.screen != Screen::Victory; ++i) {
        Keys keys;
        if (game.screen == Screen::Title) keys.action = i == 1 + wait;
        if (game.screen == Screen::Play) {
            if (game.level.seed != flown_level) pilot = Autopilot{};
            flown_level = game.level.seed;
            keys = keys_toward(pilot.steer(game.level, kStep));
        }
        recorder.add(keys);
        game.step(Input{keys, previous}, kStep);
        previous = keys;
    }
    const Replay replay{start, recorder.runs, replay_check(game, recorder.steps)};
    if (const Result<void> written = write_replay(argv[2], replay); !written.ok()) {
        std::fprintf(stderr, "%s : %s\n", argv[2], written.error().c_str());
        return 1;
    }
    const bool won = game.screen == Screen::Victory;
    std::printf("%s %u pas, temps %.2f\n", won ? "victoire" : "pas de victoire", recorder.steps,
                static_cast<double>(game.run_time));
    return won ? 0 : 3;
}
