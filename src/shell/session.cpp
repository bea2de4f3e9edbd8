#include "shell/session.hpp"

#include "game/records/daily_records.hpp"
#include "game/records/records_place.hpp"

namespace pyrelle {

PlaySession::PlaySession(Game& game, ReplayStart start, const Replay* watched)
    : game_(game), start_(std::move(start)), watched_(watched) {
    if (watched_) player_.runs = watched_->runs;
    replay_over_ = watched_ && player_.done();
}

bool PlaySession::step(const Keys& live, float dt) {
    Keys keys = live;
    if (watched_) {
        // The recorded run steers; the sound is the watcher's.
        keys = player_.next().value_or(Keys{});
        keys.mute = live.mute;
    }
    const Input input{keys, previous_};
    previous_ = keys;
    recorder_.add(keys);
    const Screen before = game_.screen;
    const bool go_on = game_.step(input, dt);
    if (watched_ && !replay_over_ && (!go_on || player_.done())) finish_replay();
    if (game_.screen == Screen::Victory && before != Screen::Victory &&
        (game_.new_record || game_.new_daily_record)) {
        save_best_run({recording(), game_.run_time, game_.night, game_.new_record,
                       game_.new_daily_record, game_.daily_date},
                      kWhilePlaying);
    }
    if (++steps_since_retry_ >= kSaveRetrySteps) {
        steps_since_retry_ = 0;
        retry_saves(kWhilePlaying);
    }
    if (recording_file_ && ++steps_since_flush_ >= kRecordingFlushSteps) {
        steps_since_flush_ = 0;
        flush_recording();
    }
    keep_ghost_ready(before);
    return go_on;
}

void PlaySession::record_to(PendingFile& file, std::string path) {
    recording_file_ = &file;
    recording_path_ = std::move(path);
}

void PlaySession::flush_recording() {
    // After a failure the next tries would only say it again: the close tries once more.
    if (recording_failure_) return;
    if (const Result<void> written = recording_file_->rewrite(encode_replay(recording()));
        !written.ok()) {
        recording_failure_ = unrecorded_line(recording_path_, written.error());
        game_.reports.push_back(*recording_failure_);
    }
}

std::string unrecorded_line(const std::string& path, const std::string& why) {
    return "relecture non enregistrée (" + path + ") : " + why;
}

void PlaySession::close() {
    retry_saves(kAtClose);
}

void PlaySession::retry_saves(LockWait wait) {
    game_.save_pending(wait);
    // The best run is written only beside its time: once the records hold it.
    if (pending_best_run_ && !game_.records_unsaved && !game_.daily_unsaved) {
        const PendingBestRun run = std::move(*pending_best_run_);
        pending_best_run_.reset();
        save_best_run(run, wait);
    }
}

Replay PlaySession::recording() const {
    return {start_, recorder_.runs, replay_check(game_, recorder_.steps)};
}

void PlaySession::finish_replay() {
    replay_over_ = true;
    const ReplayCheck got = replay_check(game_, recorder_.steps);
    if (got != watched_->end) mismatch_ = describe_mismatch(watched_->end, got);
}

void PlaySession::save_best_run(const PendingBestRun& run, LockWait wait) {
    if (!game_.save_records || !game_.records_file) return;
    if (game_.records_unsaved || game_.daily_unsaved) {
        pending_best_run_ = run;
        return;
    }
    const std::filesystem::path& records_file = *game_.records_file;
    const RecordsLock lock = lock_records(records_file, wait);
    if (lock.busy) {
        pending_best_run_ = run;
        return;
    }
    // Another game may have saved a better time since this one saved its own: its best run
    // stays beside its time.
    if (run.record && holds_best_time(Records::load(records_file), run.night, run.time))
        write_best_run(best_run_path(records_file, run.night), run.replay);
    if (run.daily && run.date) {
        const DailyRecords day =
            daily_records_of(DailyRecords::load(daily_records_path(records_file)), *run.date);
        const std::optional<float>& best = run.night ? day.best_time_night : day.best_time;
        if (best && two_decimals(*best) == two_decimals(run.time))
            write_best_run(daily_run_path(records_file, run.night), run.replay);
    }
    // The next run races this one.
    ghosts_[run.night ? 1 : 0] = GhostSlot{};
}

void PlaySession::write_best_run(const std::filesystem::path& path, const Replay& replay) {
    if (const Result<void> written = write_replay(path, replay); !written.ok()) {
        game_.reports.push_back("meilleure partie non enregistrée (" + path.string() +
                                ") : " + written.error());
    }
}

std::optional<float> PlaySession::ghost_best_time() const {
    if (game_.daily_date) return game_.night ? game_.daily.best_time_night : game_.daily.best_time;
    return game_.night ? game_.records.best_time_night : game_.records.best_time;
}

std::optional<std::filesystem::path> PlaySession::ghost_path() const {
    if (!game_.records_file) return std::nullopt;
    if (game_.daily_date) return daily_run_path(*game_.records_file, game_.night);
    return best_run_path(*game_.records_file, game_.night);
}

void PlaySession::keep_ghost_ready(Screen before) {
    // A replay being watched races nothing; a game that races nothing reads nothing.
    if (watched_ || !game_.ghost.wanted) return;
    GhostSlot& slot = given_ghost_ ? given_slot_ : ghosts_[game_.night ? 1 : 0];
    if (!slot.opened) {
        slot.opened = true;
        if (given_ghost_)
            slot.builder.emplace(*given_ghost_, std::nullopt);
        else if (const auto path = ghost_path())
            slot.builder = GhostBuilder::open(*path, game_.night, ghost_best_time());
    }
    if (slot.builder) {
        // A run that starts races its ghost from its first step, when what is left of the
        // best run's replay is short enough to play at once; a longer one (a long session
        // before the best run, a hostile file) goes on a little each step, and the ghost
        // appears when it is ready: no frame waits for it.
        const bool run_starts = before == Screen::Title && game_.screen == Screen::Play;
        const std::uint32_t most = ghost_steps_to_play(game_.screen == Screen::Title, run_starts,
                                                       slot.builder->remaining_steps());
        const auto state = slot.builder->advance(most);
        if (state == GhostBuilder::State::Done) slot.run = slot.builder->run();
        if (state != GhostBuilder::State::Building) slot.builder.reset();
    }
    // A race asked for with no best run to race says so when the run starts, rather than
    // nothing (a best run still being played appears later, and says nothing).
    if (before == Screen::Title && game_.screen == Screen::Play && !slot.builder && !slot.run)
        game_.show_notice(kNoGhostToRace);
    std::shared_ptr<const GhostRun> run = slot.run;
    // The day's ghost is another day's run once the day has changed.
    if (run && game_.daily_date && run->seed != game_.seed) run.reset();
    game_.ghost.run = std::move(run);
}

std::uint32_t ghost_steps_to_play(bool on_title, bool run_starts, std::uint64_t remaining) {
    if (run_starts && remaining <= kGhostStepsAtOnce) return kMostGhostSteps;
    return on_title ? kGhostStepsPerStep : kGhostStepsPerPlayStep;
}

}  // namespace pyrelle
