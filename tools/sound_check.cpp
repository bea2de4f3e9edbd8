// Measures the real sound output as a player hears it, for scripts/sound-check.sh: drop-outs
// and the time from a request to its sound, on a recording of a sound server's sink.
//   sound_check play SECONDS      plays as the game does in a cave (the drone never stops,
//                                 a light burst every 3.6 s); prints when each burst was
//                                 asked for (monotonic ns)
//   sound_check capture PREFIX    copies a raw s16le stereo recording from standard input to
//                                 PREFIX.raw, and when each piece arrived to PREFIX.times
//   sound_check analyse PREFIX PLAYLOG RATE   the figures, from the two
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "game/sound_cues.hpp"
#include "platform/audio.hpp"

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC: the same clock in every process

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

constexpr int kStepsPerBurst = 216;  // 3.6 s at 60 steps a second

int play(double seconds) {
    pyrelle::Synth synth = pyrelle::start_audio();
    // The device opens on the output's own thread; the drone starts as in a cave.
    synth.set_drone(0.0f, 1.0f);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("start %lld\n", static_cast<long long>(now_ns()));
    const auto step = std::chrono::nanoseconds(16'666'667);
    const Clock::time_point first = Clock::now();
    const long long steps = static_cast<long long>(seconds * 60.0);
    for (long long i = 1; i <= steps; ++i) {
        synth.set_drone(0.0f, 1.0f);
        if (i % kStepsPerBurst == 0) {
            std::printf("note %lld\n", static_cast<long long>(now_ns()));
            synth.play(pyrelle::SoundCues{}.for_event(pyrelle::SoundEvent::Burst, false));
        }
        std::this_thread::sleep_until(first + i * step);
    }
    std::printf("end %lld\n", static_cast<long long>(now_ns()));
    std::fflush(stdout);
    return 0;
}

int capture(const std::string& prefix) {
    std::FILE* raw = std::fopen((prefix + ".raw").c_str(), "wb");
    std::FILE* times = std::fopen((prefix + ".times").c_str(), "w");
    if (!raw || !times) return 1;
    std::vector<char> buffer(4096);
    long long bytes = 0;
    for (;;) {
        const ssize_t n = read(0, buffer.data(), buffer.size());
        if (n <= 0) break;
        const std::int64_t at = now_ns();
        std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), raw);
        bytes += n;
        std::fprintf(times, "%lld %lld\n", bytes / 4, static_cast<long long>(at));
    }
    std::fclose(raw);
    std::fclose(times);
    return 0;
}

struct PlayLog {
    std::int64_t start = 0, end = 0;
    std::vector<std::int64_t> notes;
};

PlayLog read_play_log(const char* path) {
    PlayLog log;
    std::ifstream in(path);
    std::string key;
    long long value = 0;
    while (in >> key >> value) {
        if (key == "start") log.start = value;
        if (key == "end") log.end = value;
        if (key == "note") log.notes.push_back(value);
    }
    return log;
}

// When the recording's first sample played: the sink's clock runs steadily, so the piece that
// arrived soonest after its last sample says it best (later ones waited in the recorder).
double first_sample_ns(const char* times_path, double rate) {
    std::ifstream in(times_path);
    long long frames = 0, at = 0;
    double best = 1e300;
    while (in >> frames >> at)
        best = std::min(best, double(at) - double(frames) / rate * 1e9);
    return best;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int analyse(const std::string& prefix, const char* log_path, double rate) {
    std::ifstream in(prefix + ".raw", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<int> left(bytes.size() / 4);
    for (std::size_t i = 0; i < left.size(); ++i) {
        std::int16_t l;
        std::memcpy(&l, &bytes[i * 4], 2);
        left[i] = l;
    }
    const PlayLog log = read_play_log(log_path);
    const double origin = first_sample_ns((prefix + ".times").c_str(), rate);
    const auto index_at = [&](double ns) {
        const double i = (ns - origin) / 1e9 * rate;
        return static_cast<std::size_t>(std::clamp(i, 0.0, double(left.size())));
    };
    const std::size_t from = index_at(double(log.start)), to = index_at(double(log.end));
    if (to <= from + std::size_t(rate)) {
        std::printf("FAIL the recording does not cover the play\n");
        return 1;
    }
    // Stretches of exact silence of 10 ms or more: the drone never stops, so each is a drop-out.
    const std::size_t min_gap = std::size_t(rate / 100.0);
    std::size_t silent = 0, longest = 0, run = 0;
    for (std::size_t i = from; i <= to; ++i) {
        if (i < to && left[i] == 0) {
            ++run;
            continue;
        }
        if (run >= min_gap) {
            silent += run;
            longest = std::max(longest, run);
        }
        run = 0;
    }
    // A burst is heard where the sound first rises clearly above the drone before it.
    std::vector<double> delays;
    for (const std::int64_t note : log.notes) {
        const std::size_t at = index_at(double(note));
        const std::size_t look = std::size_t(0.2 * rate);
        if (at < look + from || at + std::size_t(rate) > to) continue;
        int drone = 0;
        for (std::size_t i = at - look; i < at; ++i)
            drone = std::max(drone, std::abs(left[i]));
        const int threshold = drone + drone / 4 + 200;
        for (std::size_t i = at; i < at + std::size_t(rate); ++i) {
            if (std::abs(left[i]) > threshold) {
                delays.push_back((double(i) - (double(note) - origin) / 1e9 * rate) / rate * 1e3);
                break;
            }
        }
    }
    const double span = double(to - from);
    std::printf(
        "silent %.2f %%  longest gap %.0f ms  request to sound %.1f ms (median of %zu, "
        "max %.1f)\n",
        100.0 * double(silent) / span, double(longest) / rate * 1e3, median(delays), delays.size(),
        delays.empty() ? 0.0 : *std::max_element(delays.begin(), delays.end()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "play" && argc == 3) return play(std::atof(argv[2]));
    if (mode == "capture" && argc == 3) return capture(argv[2]);
    if (mode == "analyse" && argc == 5) return analyse(argv[2], argv[3], std::atof(argv[4]));
    std::fprintf(
        stderr, "usage: sound_check play SECONDS | capture PREFIX | analyse PREFIX PLAYLOG RATE\n");
    return 2;
}
