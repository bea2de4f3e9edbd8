#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/files/file_replace.hpp"
#include "engine/loop/input.hpp"
#include "game/game.hpp"
#include "game/replay_play.hpp"
#include "shell/ghost_builder.hpp"
#include "shell/replay.hpp"

namespace pyrelle {

// A game being played or watched. Steps it with each step's keys and keeps them, so that the
// session can be written as a replay (--record) and a run that sets a best time is saved
// beside the records; or takes the keys from a replay being watched and checks, when its
// steps are over, that the game ended where the recording did.
class PlaySession {
  public:
    PlaySession(Game& game, ReplayStart start, const Replay* watched);

    // One step with the keys given: while a replay plays, only their mute (the rest comes
    // from the replay, and after its end nothing). False: quit.
    bool step(const Keys& live, float dt);
    bool watching() const { return watched_ != nullptr; }
    bool replay_over() const { return replay_over_; }
    // Set when the watched replay ended somewhere else than it was recorded.
    const std::optional<std::string>& mismatch() const { return mismatch_; }
    // Everything stepped so far, ending here.
    Replay recording() const;
    // What the game and the session have to report since the last call (failed saves), as
    // lines for standard error.
    std::vector<std::string> take_reports() { return std::exchange(game_.reports, {}); }
    // At the close: the saves still waiting for the records lock, at the close's patience.
    void close();
    // --record: the recording so far goes into `file`'s temporary every kRecordingFlushSteps,
    // so that a full disk is said when it happens and a crash loses only the last seconds.
    // `path` names it in the report. The caller still commits it at the end.
    void record_to(PendingFile& file, std::string path);
    // The ghost is this replay's run to the Source (another player's), not the best run.
    void race(Replay ghost) { given_ghost_ = std::make_unique<const Replay>(std::move(ghost)); }
    // The line said when writing the recording failed, if it did.
    const std::optional<std::string>& recording_failure() const { return recording_failure_; }

  private:
    Game& game_;
    ReplayStart start_;
    const Replay* watched_;
    ReplayPlayer player_;
    ReplayRecorder recorder_;
    Keys previous_;
    bool replay_over_ = false;
    std::optional<std::string> mismatch_;

    // The best runs to race, by mode (day, night), each played once when first wanted.
    struct GhostSlot {
        bool opened = false;
        std::optional<GhostBuilder> builder;
        std::shared_ptr<const GhostRun> run;
    };
    std::array<GhostSlot, 2> ghosts_;
    // A run given to race, whatever the mode: never replaced by a best run.
    std::unique_ptr<const Replay> given_ghost_;
    GhostSlot given_slot_;

    // A best run whose save found the records lock held: its replay as it stood at the
    // victory, written once the records are.
    struct PendingBestRun {
        Replay replay;
        float time = 0.0f;
        bool night = false;
        bool record = false;
        bool daily = false;
        std::optional<std::uint32_t> date;
    };
    std::optional<PendingBestRun> pending_best_run_;
    std::uint32_t steps_since_retry_ = 0;
    PendingFile* recording_file_ = nullptr;
    std::string recording_path_;
    std::uint32_t steps_since_flush_ = 0;
    std::optional<std::string> recording_failure_;

    void flush_recording();

    void finish_replay();
    void retry_saves(LockWait wait);
    void save_best_run(const PendingBestRun& run, LockWait wait);
    void write_best_run(const std::filesystem::path& path, const Replay& replay);
    void keep_ghost_ready(Screen before);
    std::optional<std::filesystem::path> ghost_path() const;
    std::optional<float> ghost_best_time() const;
};

// Steps of a best run's replay played per step of the game while its ghost is being made:
// a short run is ready within a second or two of the title, and a frame is barely slower.
inline constexpr std::uint32_t kGhostStepsPerStep = 120;
// What is left of a best run's replay when a run starts is played at once up to ten minutes
// of play (about a quarter of a second); past that, this many steps per step of the run.
inline constexpr std::uint64_t kGhostStepsAtOnce = 10 * 60 * 60;
inline constexpr std::uint32_t kGhostStepsPerPlayStep = 240;
// How many of the best run's replay steps to play on this step of the game.
std::uint32_t ghost_steps_to_play(bool on_title, bool run_starts, std::uint64_t remaining);

// Steps between two tries of saves that found the records lock held: a second.
inline constexpr std::uint32_t kSaveRetrySteps = 60;
// Steps between two writes of the recording so far: five seconds.
inline constexpr std::uint32_t kRecordingFlushSteps = 300;

// "relecture non enregistrée (path) : why".
std::string unrecorded_line(const std::string& path, const std::string& why);

}  // namespace pyrelle
