/*
 * Runs the playback thread. run_playback opens the device and loops on device.play, reopening
 * after each failure until a stop request. feed_periods is the wait, render and write loop of one
 * open output. PlaybackControl's one mutex and condition variable carry both the stop request and
 * the finished flag, so every sleep here wakes as soon as request_stop is called.
 */
#include "engine/sound/playback.hpp"

namespace pyrelle {
namespace {

void use_rate(SharedSynth& shared, float rate) {
    std::lock_guard lock(shared.mutex);
    // This runs under the synth lock, and set_sample_rate runs only when the rate differs, so
    // reopening at the same rate leaves the state alone.
    if (shared.state.sample_rate != rate) shared.state.set_sample_rate(rate);
}

// Tries the default device every reopen_every until it opens (true) or a stop request.
bool reopen(SoundDevice& device, SharedSynth& shared, PlaybackControl& control,
            const PlaybackTiming& timing) {
    for (;;) {
        // The sleep comes before each try, so the first reopen happens reopen_every after the
        // failure; failed opens are dropped without a word.
        if (control.sleep_until(PlaybackClock::now() + timing.reopen_every)) return false;
        const Result<float> opened = device.open();
        if (opened.ok()) {
            use_rate(shared, opened.value());
            return true;
        }
    }
}

}  // namespace

bool PlaybackControl::stopping() {
    std::lock_guard lock(mutex);
    return stop;
}

bool PlaybackControl::sleep_until(PlaybackClock::time_point until) {
    std::unique_lock lock(mutex);
    // The predicate is checked before the wait and after each wake, so a stop requested earlier
    // returns true at once; false means the deadline passed.
    return changed.wait_until(lock, until, [this] { return stop; });
}

void PlaybackControl::request_stop() {
    std::lock_guard lock(mutex);
    stop = true;
    // Both sleepers and wait_finished callers wait on this one variable, so all of them must be
    // woken.
    changed.notify_all();
}

bool PlaybackControl::wait_finished(std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, patience, [this] { return finished; });
}

void PlaybackControl::finish() {
    std::lock_guard lock(mutex);
    finished = true;
    changed.notify_all();
}

SoundDevice::Played feed_periods(PeriodOutput& output, const std::function<void()>& render,
                                 PlaybackControl& control, const PeriodPacing& pacing) {
    SoundDevice::Played played;
    const PlaybackClock::time_point start = PlaybackClock::now();
    const std::chrono::duration<double> ahead(pacing.ahead_seconds);
    for (;;) {
        PeriodOutput::Room room;
        // Each wait lasts at most pacing.poll, so a stop request is seen within one poll even when
        // the output never has room.
        do {
            if (control.stopping()) {
                played.stopped = true;
                return played;
            }
            room = output.wait_room(pacing.poll);
        } while (room.kind == PeriodOutput::Room::NotYet);
        if (room.kind == PeriodOutput::Room::Failed) {
            played.error = std::move(room.error);
            return played;
        }
        render();
        if (std::string error = output.write(); !error.empty()) {
            played.error = std::move(error);
            return played;
        }
        // For example, with 0.01 s periods and 0.04 s ahead, after the 10th period the loop sleeps
        // until 0.06 s after start; a due time already past returns at once.
        played.seconds += pacing.period_seconds;
        const auto due = start + std::chrono::duration_cast<PlaybackClock::duration>(
                                     std::chrono::duration<double>(played.seconds) - ahead);
        if (control.sleep_until(due)) {
            played.stopped = true;
            return played;
        }
    }
}

void run_playback(SoundDevice& device, SharedSynth& shared, PlaybackControl& control,
                  const PlaybackTiming& timing,
                  const std::function<void(const std::string&)>& say) {
    const Result<float> first = device.open();
    if (!first.ok()) {
        say("son désactivé : " + first.error());
        std::lock_guard lock(shared.mutex);
        shared.unusable = true;  // nothing will ever render it: the game's notes go nowhere
        return;
    }
    use_rate(shared, first.value());
    // failing means this outage was already reported.
    bool failing = false;
    double steady = 0.0;  // seconds played since the last failure
    for (;;) {
        const SoundDevice::Played played = device.play(shared, control);
        if (played.stopped) break;
        steady += played.seconds;
        // With steady_seconds 5, a device that plays 1 s and fails again stays the same outage, so
        // nothing new is said.
        if (steady >= timing.steady_seconds) failing = false;
        if (!failing) say("erreur audio : " + played.error);
        failing = true;
        steady = 0.0;
        // The device is closed before reopen tries open again.
        device.close();
        if (!reopen(device, shared, control, timing)) return;
    }
}

}  // namespace pyrelle
