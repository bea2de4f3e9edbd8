#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/files/file_replace.hpp"
#include "game/game.hpp"
#include "platform/app.hpp"
#include "platform/audio.hpp"
#include "shell/cli.hpp"
#include "shell/headless.hpp"
#include "shell/replay.hpp"
#include "shell/session.hpp"
#include "shell/session_loop.hpp"
#include "shell/startup.hpp"

namespace {

int run_window(pyrelle::PlaySession& session, pyrelle::Game& game, bool fullscreen) {
    // The sound starts once the window is up: its messages then reach standard error, which
    // the window's set-up silences while the windowing libraries load.
    pyrelle::SessionLoop loop(session, game, [&game] { game.synth = pyrelle::start_audio(); });
#ifdef __EMSCRIPTEN__
    loop.end_with_replay();
#endif
    if (const auto ran = pyrelle::App::run({"Pyrelle", fullscreen}, loop); !ran.ok()) {
        std::fprintf(stderr, "erreur : %s\n", ran.error().c_str());
        return 1;
    }
    return 0;
}

// The options that build the game: the command line's, or the replay's with the command
// line's way of running it (headless, shot, fullscreen).
pyrelle::Options game_options(const pyrelle::Options& given, const pyrelle::Replay* replay) {
    if (!replay) return given;
    pyrelle::Options options = pyrelle::start_options(replay->start);
    options.headless_frames = given.headless_frames;
    options.shot_path = given.shot_path;
    options.idle = given.idle;
    options.fullscreen = given.fullscreen;
    options.reduced_motion = given.reduced_motion;
    return options;
}

// Reads a replay named on the command line into `into`; false when it cannot, said as
// "`what` illisible (path) : why".
bool read_given_replay(const std::string& path, const char* what,
                       std::optional<pyrelle::Replay>& into) {
    auto read = pyrelle::read_replay(path);
    if (!read.ok()) {
        std::fprintf(stderr, "%s illisible (%s) : %s\n", what, path.c_str(), read.error().c_str());
        return false;
    }
    into = std::move(read).value();
    return true;
}

void say_unrecorded(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "%s\n", pyrelle::unrecorded_line(path, why).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // A file size limit must not kill the game midway through a save: the write then fails
    // as on a full disk, which is reported and leaves the old file whole.
    std::signal(SIGXFSZ, SIG_IGN);
    // Nor a --record pipe whose reader went away: the write fails with EPIPE and says so.
    std::signal(SIGPIPE, SIG_IGN);

    const std::vector<std::string> args(argv + 1, argv + argc);
    const pyrelle::Result<pyrelle::Options> parsed = pyrelle::parse_command_line(args);
    if (!parsed.ok()) {
        std::fprintf(stderr, "%s\n", parsed.error().c_str());
        return 2;
    }
    const pyrelle::Options& given = parsed.value();
    if (given.help) {
        std::printf("%.*s\n", static_cast<int>(pyrelle::kUsage.size()), pyrelle::kUsage.data());
        return 0;
    }
    std::optional<pyrelle::Replay> replay;
    if (given.replay_path && !read_given_replay(*given.replay_path, "relecture", replay)) return 2;
    // A run to race that cannot be read is said before the game starts; a replay being
    // watched races nothing.
    std::optional<pyrelle::Replay> ghost;
    if (given.ghost_replay_path && !replay &&
        !read_given_replay(*given.ghost_replay_path, "fantôme", ghost))
        return 2;
    // A recording that could not be written is known before the game starts, not after it.
    std::optional<pyrelle::PendingFile> record;
    if (given.record_path) {
        auto opened =
            pyrelle::PendingFile::open(*given.record_path, pyrelle::WriteRule::PlayersPath);
        if (!opened.ok()) {
            say_unrecorded(*given.record_path, opened.error());
            return 2;
        }
        record.emplace(std::move(opened).value());
    }

    const pyrelle::Options options = game_options(given, replay ? &*replay : nullptr);
    // The day's cave is the same for everyone that day: its seed is the UTC date's.
    const std::optional<std::uint32_t> day =
        options.daily ? std::optional(pyrelle::today_utc()) : std::nullopt;
    // A run to race is raced in its own cave unless another is asked for.
    const std::uint64_t seed = day            ? pyrelle::daily_seed(*day)
                               : options.seed ? *options.seed
                               : ghost        ? ghost->start.seed
                                              : pyrelle::clock_seed();
    // A replay brings its own records and never writes any.
    pyrelle::Game game = replay ? pyrelle::Game::create(seed, replay->start.records, std::nullopt)
                                : pyrelle::Game::create(seed);
    const pyrelle::ReplayStart start = pyrelle::replay_start(options, seed, game.records);
    pyrelle::apply_start_options(game, options);
    if (day) game.start_daily(*day);
    pyrelle::PlaySession session(game, start, replay ? &*replay : nullptr);
    if (record) session.record_to(*record, *given.record_path);
    if (ghost) session.race(std::move(*ghost));

    int status = options.headless_frames
                     ? pyrelle::run_headless(session, game, *options.headless_frames, options.idle,
                                             options.shot_path)
                     : run_window(session, game, options.fullscreen);
    if (!options.headless_frames) {
        session.close();
        print_reports(session);
    }
    if (session.mismatch()) {
        // The window's loop said it when it stopped there; a headless run says it after its
        // summary.
        if (options.headless_frames) std::fprintf(stderr, "%s\n", session.mismatch()->c_str());
        status = 1;
    }
    if (record) {
        const auto written = record->commit(pyrelle::encode_replay(session.recording()));
        if (!written.ok()) {
            // Said once: a write during the game may have said the same already.
            const std::string line = pyrelle::unrecorded_line(*given.record_path, written.error());
            if (session.recording_failure() != line) std::fprintf(stderr, "%s\n", line.c_str());
            status = 1;
        }
    }
    return status;
}
