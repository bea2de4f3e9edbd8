// A replay verified by playing it to its end without pictures, as a board verifies a run: a
// day's cave flown to the Source with a player's keys, and the autopilot's victory. The
// counter "pas/s" is the steps played per second on one core.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "game/replay.hpp"
#include "game/replay_play.hpp"

namespace pyrelle {
namespace {

namespace fs = std::filesystem;
const fs::path kData = fs::path(PYRELLE_BENCH_DATA_DIR);

void BM_PlayReplay(benchmark::State& state, const fs::path& file) {
    const Result<Replay> read = read_replay(file);
    if (!read.ok()) {
        state.SkipWithError(read.error().c_str());
        return;
    }
    const Replay& replay = read.value();
    for (auto _ : state) {
        const PlayedReplay played = play_replay(replay);
        benchmark::DoNotOptimize(played.end.state);
        if (played.end != replay.end) state.SkipWithError("the replay ends elsewhere");
    }
    state.counters["pas"] = replay.end.steps;
    state.counters["pas/s"] = benchmark::Counter(
        static_cast<double>(replay.end.steps) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_PlayReplay, day_run_keys, kData / "board" / "jour-20261211.rpl")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayReplay, auto_victory, kData / "replays" / "auto-victory.rpl")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pyrelle
