// The desktop sound output: the default ALSA device (PulseAudio and PipeWire desktops
// included), opened non-blocking and fed by a real-time playback thread (where the system
// grants it) that waits for room, then renders the synthesizer one period of about 10 ms, so
// that what is queued is at most about 40 ms ahead and each period is fresh.
#include "platform/audio.hpp"

#include <SDL.h>
#include <alsa/asoundlib.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <variant>

#include "engine/sound/period.hpp"
#include "engine/sound/playback.hpp"
#include "engine/sound/realtime.hpp"
#include "engine/sound/samples.hpp"

namespace pyrelle {

namespace {

// ALSA reports its own diagnostics on standard error unless told otherwise; the game's
// only sound messages are its own.
void silent_alsa(const char*, int, const char*, int, const char*, ...) {}

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

struct Config {
    unsigned rate = 0;
    unsigned channels = 0;
    SampleFormat format = SampleFormat::F32;
    snd_pcm_uframes_t period = 0;
    snd_pcm_uframes_t buffer = 0;
};

// What failed and why, in the words printed after "son désactivé : ".
struct DeviceFailure {
    std::string text;
};

std::string alsa_text(int error) {
    return snd_strerror(error);
}

// The first of f32, s16, u16 (native order) the device takes; else the name of one it does.
std::optional<DeviceFailure> choose_format(snd_pcm_t* pcm, snd_pcm_hw_params_t* hw,
                                           Config& config) {
    const std::pair<snd_pcm_format_t, SampleFormat> wanted[] = {
        {SND_PCM_FORMAT_FLOAT, SampleFormat::F32},
        {SND_PCM_FORMAT_S16, SampleFormat::S16},
        {SND_PCM_FORMAT_U16, SampleFormat::U16},
    };
    for (const auto& [alsa, ours] : wanted) {
        if (snd_pcm_hw_params_test_format(pcm, hw, alsa) == 0) {
            const int err = snd_pcm_hw_params_set_format(pcm, hw, alsa);
            if (err < 0) return DeviceFailure{alsa_text(err)};
            config.format = ours;
            return std::nullopt;
        }
    }
    snd_pcm_format_mask_t* mask = nullptr;
    std::string name = "inconnu";
    if (snd_pcm_format_mask_malloc(&mask) == 0) {
        snd_pcm_hw_params_get_format_mask(hw, mask);
        for (int f = 0; f <= SND_PCM_FORMAT_LAST; ++f) {
            const auto format = static_cast<snd_pcm_format_t>(f);
            if (snd_pcm_format_mask_test(mask, format)) {
                name = snd_pcm_format_name(format);
                break;
            }
        }
        snd_pcm_format_mask_free(mask);
    }
    return DeviceFailure{"format audio non géré : " + name};
}

// 48 000 Hz and two channels or the nearest the device allows; a period near 10 ms in a
// buffer near 40 ms, so that sound is heard promptly and the thread blocks between periods
// (left alone, some devices pick seconds of buffer, others one frame per period).
std::optional<DeviceFailure> configure(snd_pcm_t* pcm, Config& config) {
    snd_pcm_hw_params_t* hw = nullptr;
    if (int err = snd_pcm_hw_params_malloc(&hw); err < 0) return DeviceFailure{alsa_text(err)};
    const std::unique_ptr<snd_pcm_hw_params_t, void (*)(snd_pcm_hw_params_t*)> owner(
        hw, snd_pcm_hw_params_free);
    if (int err = snd_pcm_hw_params_any(pcm, hw); err < 0) return DeviceFailure{alsa_text(err)};
    if (int err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED); err < 0)
        return DeviceFailure{alsa_text(err)};
    if (auto failure = choose_format(pcm, hw, config)) return failure;
    config.channels = 2;
    if (int err = snd_pcm_hw_params_set_channels_near(pcm, hw, &config.channels); err < 0)
        return DeviceFailure{alsa_text(err)};
    config.rate = 48000;
    if (int err = snd_pcm_hw_params_set_rate_near(pcm, hw, &config.rate, nullptr); err < 0)
        return DeviceFailure{alsa_text(err)};
    unsigned buffer_us = 40000, period_us = 10000;
    // Whatever these grant is accepted; a device that cannot honour them keeps its own.
    snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer_us, nullptr);
    snd_pcm_hw_params_set_period_time_near(pcm, hw, &period_us, nullptr);
    if (int err = snd_pcm_hw_params(pcm, hw); err < 0) return DeviceFailure{alsa_text(err)};
    snd_pcm_hw_params_get_period_size(hw, &config.period, nullptr);
    snd_pcm_hw_params_get_buffer_size(hw, &config.buffer);
    if (config.channels == 0 || config.period == 0 || config.rate == 0)
        return DeviceFailure{"configuration audio inutilisable"};

    snd_pcm_sw_params_t* sw = nullptr;
    if (int err = snd_pcm_sw_params_malloc(&sw); err < 0) return DeviceFailure{alsa_text(err)};
    const std::unique_ptr<snd_pcm_sw_params_t, void (*)(snd_pcm_sw_params_t*)> sw_owner(
        sw, snd_pcm_sw_params_free);
    snd_pcm_sw_params_current(pcm, sw);
    snd_pcm_sw_params_set_start_threshold(pcm, sw, config.period);
    snd_pcm_sw_params_set_avail_min(pcm, sw, config.period);
    if (int err = snd_pcm_sw_params(pcm, sw); err < 0) return DeviceFailure{alsa_text(err)};
    if (int err = snd_pcm_prepare(pcm); err < 0) return DeviceFailure{alsa_text(err)};
    return std::nullopt;
}

// Opens the default device without blocking (a busy or hung device must not stall the
// game) and sets it up; the device, or why it cannot be used.
std::variant<Pcm, DeviceFailure> open_default(Config& config) {
    snd_pcm_t* raw = nullptr;
    const int opened = snd_pcm_open(&raw, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    // No default device at all is the common case; a busy or forbidden one says why.
    if (opened == -ENOENT || opened == -ENODEV || (opened >= 0 && raw == nullptr))
        return DeviceFailure{"aucune sortie audio"};
    if (opened < 0) return DeviceFailure{alsa_text(opened)};
    Pcm pcm(raw);
    if (auto failure = configure(pcm.get(), config)) return *failure;
    return pcm;
}

constexpr auto kStopWait = std::chrono::milliseconds(200);  // the most a closing game waits
constexpr int kPollMs = 50;  // how often a write waiting on a full device looks for a stop
constexpr int kStopped = 1;

// Writes one period, recovering from under-runs. A full device is waited on kPollMs at a
// time, looking for a stop request in between, so a sound server that stops answering
// cannot hold the thread. 0, kStopped, or the error it could not mend.
int write_period(snd_pcm_t* pcm, const Period& period, PlaybackControl& control) {
    const std::size_t frame_bytes = period.channels * sample_bytes(period.format);
    const snd_pcm_uframes_t frames = period.mono.size();
    snd_pcm_uframes_t done = 0;
    while (done < frames) {
        snd_pcm_sframes_t n =
            snd_pcm_writei(pcm, period.bytes.data() + done * frame_bytes, frames - done);
        if (n >= 0) {
            done += static_cast<snd_pcm_uframes_t>(n);
            continue;
        }
        if (n == -EAGAIN) {
            if (control.stopping()) return kStopped;
            const int waited = snd_pcm_wait(pcm, kPollMs);
            if (waited >= 0) continue;  // room again, or time to look for a stop
            n = waited;
        }
        if (const int err = snd_pcm_recover(pcm, static_cast<int>(n), 1); err < 0) return err;
    }
    return 0;
}

// An open ALSA device as the period loop sees it: room is what snd_pcm_wait reports, and an
// under-run is mended where it is found, so that the next period starts the sound again.
class AlsaOutput final : public PeriodOutput {
  public:
    AlsaOutput(snd_pcm_t* pcm, const Period& period, PlaybackControl& control)
        : pcm_(pcm), period_(period), control_(control) {}

    Room wait_room(std::chrono::milliseconds patience) override {
        int waited = snd_pcm_wait(pcm_, static_cast<int>(patience.count()));
        if (waited == 0) return {Room::NotYet, {}};
        if (waited > 0) {
            const snd_pcm_sframes_t room = snd_pcm_avail_update(pcm_);
            if (room >= static_cast<snd_pcm_sframes_t>(period_.mono.size()))
                return {Room::Ready, {}};
            if (room >= 0) return {Room::NotYet, {}};
            waited = static_cast<int>(room);
        }
        if (const int err = snd_pcm_recover(pcm_, waited, 1); err < 0)
            return {Room::Failed, snd_strerror(err)};
        return {Room::Ready, {}};
    }

    std::string write() override {
        const int result = write_period(pcm_, period_, control_);
        // A stop request met while writing ends the loop at its next look.
        if (result == kStopped || result == 0) return {};
        return snd_strerror(result);
    }

  private:
    snd_pcm_t* pcm_;
    const Period& period_;
    PlaybackControl& control_;
};

// The system's default ALSA device, for the playback thread.
class AlsaDevice final : public SoundDevice {
  public:
    Result<float> open() override {
        auto opened = open_default(config_);
        if (const auto* failure = std::get_if<DeviceFailure>(&opened))
            return Failure{failure->text};
        pcm_ = std::move(std::get<Pcm>(opened));
        return static_cast<float>(config_.rate);
    }

    Played play(SharedSynth& shared, PlaybackControl& control) override {
        Period period = Period::create(config_.period, config_.channels, config_.format);
        AlsaOutput output(pcm_.get(), period, control);
        PeriodPacing pacing;
        pacing.period_seconds = double(config_.period) / config_.rate;
        pacing.ahead_seconds = double(config_.buffer) / config_.rate;
        pacing.poll = std::chrono::milliseconds(kPollMs);
        return feed_periods(
            output, [&] { period.fill(shared); }, control, pacing);
    }

    // Closing can hang on a hung server: the thread's owner may have stopped waiting.
    void close() override { pcm_.reset(); }

  private:
    Config config_;
    Pcm pcm_;
};

// Low in the real-time range: above every normal thread, below the sound server's own.
constexpr int kPlaybackPriority = 10;

RealtimeWays system_realtime_ways() {
    RealtimeWays ways;
    ways.priority_limit = [] {
        rlimit limit{};
        if (getrlimit(RLIMIT_RTPRIO, &limit) != 0) return 0;
        return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, INT_MAX));
    };
    ways.set_scheduler = [](int priority) {
        sched_param param{};
        param.sched_priority = priority;
        return pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0;
    };
    // SDL asks RealtimeKit over D-Bus, as desktop sound programs do.
    ways.ask_realtime_kit = [](int) {
        return SDL_LinuxSetThreadPriorityAndPolicy(
                   static_cast<Sint64>(gettid()), SDL_THREAD_PRIORITY_TIME_CRITICAL, SCHED_RR) == 0;
    };
    return ways;
}

// The playback thread, in the role of the audio callback: it opens the device itself, so
// that a sound server slow to answer never holds the window back. It asks for real-time
// scheduling first: the sound server's client thread, made when the device opens, inherits it.
void playback(std::shared_ptr<PlaybackControl> control, std::shared_ptr<SharedSynth> shared) {
    request_realtime(system_realtime_ways(), kPlaybackPriority);
    AlsaDevice device;
    if (!control->stopping()) {
        run_playback(device, *shared, *control, PlaybackTiming{},
                     [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    }
    device.close();
    // Asking RealtimeKit through SDL leaves SDL's per-thread data (its error text) on a thread
    // SDL did not make: freed here, as SDL does for its own threads.
    SDL_TLSCleanup();
    control->finish();
}

// Keeps the playback thread running; stops it when destroyed, waiting at most kStopWait so
// that closing the game never hangs on the sound device.
class AlsaStream final : public AudioStream {
  public:
    AlsaStream(std::shared_ptr<PlaybackControl> control, std::thread thread)
        : control_(std::move(control)), thread_(std::move(thread)) {}
    AlsaStream(const AlsaStream&) = delete;
    AlsaStream& operator=(const AlsaStream&) = delete;

    ~AlsaStream() override {
        control_->request_stop();
        if (control_->wait_finished(kStopWait)) {
            thread_.join();
        } else {
            thread_.detach();  // it owns all it touches; the process is ending anyway
        }
    }

  private:
    std::shared_ptr<PlaybackControl> control_;
    std::thread thread_;
};

}  // namespace

Synth start_audio() {
    snd_lib_error_set_handler(silent_alsa);
    // The device's own rate replaces this one as soon as it is known.
    auto shared = std::make_shared<SharedSynth>();
    shared->state = SynthState::create(48000.0f);
    auto control = std::make_shared<PlaybackControl>();
    std::thread thread;
    try {
        thread = std::thread(playback, control, shared);
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "son désactivé : %s\n", e.what());
        return Synth{};
    }
    Synth synth;
    synth.shared = std::move(shared);
    synth.stream = std::make_unique<AlsaStream>(std::move(control), std::move(thread));
    return synth;
}

}  // namespace pyrelle
