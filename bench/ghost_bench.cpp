// The step on which a run starts while racing a best run's replay: a real best run (the
// golden one, played at once) against a hostile one of 432 000 idle steps (17 KB), which
// must cost the starting step no more than any other step of play.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/loop/step_loop.hpp"
#include "game/game.hpp"
#include "shell/session.hpp"
#include "shell/startup.hpp"

namespace pyrelle {
namespace {

namespace fs = std::filesystem;

const fs::path kBestRun = fs::path(PYRELLE_BENCH_DATA_DIR) / "replays" / "auto-victory.rpl";

Replay hostile_best_run() {
    Replay replay;
    replay.start.seed = 2;
    replay.runs = {KeyRun{0, 432000}};
    replay.end.steps = 432000;
    return replay;
}

// A folder of its own with `best` as the day's best run beside records holding `best_time`.
fs::path records_with(const std::vector<std::uint8_t>& best) {
    char name[] = "/tmp/pyrelle-bench-XXXXXX";
    const fs::path dir = mkdtemp(name);
    std::ofstream(dir / "pyrelle-meilleur.rpl", std::ios::binary)
        .write(reinterpret_cast<const char*>(best.data()),
               static_cast<std::streamsize>(best.size()));
    return dir;
}

void BM_RunStartRacingABestRun(benchmark::State& state) {
    std::vector<std::uint8_t> best;
    if (state.range(0) == 0) {
        std::ifstream in(kBestRun, std::ios::binary);
        best.assign(std::istreambuf_iterator<char>(in), {});
    } else {
        best = encode_replay(hostile_best_run());
    }
    const fs::path dir = records_with(best);
    Records records;
    records.best_time = 600.0f;
    for (auto _ : state) {
        state.PauseTiming();
        Game game = Game::create(2, records, dir / "pyrelle.sav");
        game.save_records = false;
        Options options;
        options.ghost = true;
        apply_start_options(game, options);
        PlaySession session(game, replay_start(options, 2, game.records), nullptr);
        session.step(Keys{}, kStep);  // the title opens the best run
        Keys enter;
        enter.action = true;
        state.ResumeTiming();
        session.step(enter, kStep);  // the run starts
        benchmark::DoNotOptimize(game.ghost.run.get());
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_RunStartRacingABestRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pyrelle
