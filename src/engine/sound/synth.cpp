/*
 * Plays the game's sounds as one mono stream: per sample, the started voices (notes with a
 * geometric pitch glide and an attack–decay envelope) are summed with a three-tone drone, fed
 * through a feedback echo, then scaled by the master gain and soft-clipped. Synth's methods append
 * requests to the shared outbox under the mutex and apply just those; the audio thread renders
 * through render_shared under the same mutex. An exception escaping render or play under the lock
 * marks the state unusable.
 */
#include "engine/sound/synth.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/math/float_math.hpp"
#include "engine/sound/synth_requests.hpp"

namespace pyrelle {

namespace {

constexpr float kTau = 6.2831855f;  // 2π in f32

// Marks the shared state unusable if the work under the lock ends by an exception.
struct PoisonOnUnwind {
    SharedSynth& shared;
    // Counting the exceptions already in flight lets a guard built during another unwind still
    // tell a normal exit from a new throw.
    int pending = std::uncaught_exceptions();
    ~PoisonOnUnwind() {
        if (std::uncaught_exceptions() > pending) shared.unusable = true;
    }
};

// tanh made of the game's own exponential, so that every platform plays the same samples:
// 1 - 2 / (e^2x + 1), which reaches ±1 cleanly where e^2x overflows to inf or falls to 0.
float soft_clip(float x) {
    return 1.0f - 2.0f / (fmath::exp(2.0f * x) + 1.0f);
}

float wrap(float phase) {
    return phase - std::floor(phase);
}

// One sample of one started voice (t >= 0); advances its phase and noise.
float voice_sample(Voice& v, float rate) {
    // k is the note's progress, 1 from attack + decay on; the glide is geometric, so a 440 → 110
    // Hz note plays 220 Hz at k = 0.5.
    const float k = std::min(v.t / (v.attack + v.decay), 1.0f);
    const float f = v.freq_start * fmath::pow(v.freq_end / v.freq_start, k);
    // Linear rise over the attack, then e^(-5u), u the share of the decay gone, shifted and scaled
    // to run from 1 at u = 0 to 0 at u = 1 (0.006737947 is e^-5).
    const float e =
        v.t < v.attack
            ? v.t / v.attack
            : (fmath::exp(-5.0f * (v.t - v.attack) / v.decay) - 0.006737947f) / 0.99326205f;
    v.phase = wrap(v.phase + f / rate);
    float osc = 0.0f;
    switch (v.waveform) {
        case Waveform::Sine:
            osc = fmath::sin(kTau * v.phase);
            break;
        case Waveform::Triangle:
            osc = std::fabs(v.phase - 0.5f) * 4.0f - 1.0f;
            break;
        case Waveform::Square:
            osc = v.phase < 0.5f ? 0.6f : -0.6f;
            break;
        case Waveform::Noise: {
            // Xorshift step; a zero state would stay zero, which add_note rules out by setting the
            // seed's low bit.
            v.noise_state ^= v.noise_state << 13;
            v.noise_state ^= v.noise_state >> 17;
            v.noise_state ^= v.noise_state << 5;
            const float white = static_cast<float>(v.noise_state) * 2.3283064e-10f * 2.0f - 1.0f;
            // One-pole low-pass whose coefficient grows with frequency, so higher noise notes
            // sound brighter; from f = rate / 2π on, white noise passes unchanged.
            v.noise_value += (white - v.noise_value) * std::min(kTau * f / rate, 1.0f);
            osc = 1.5f * v.noise_value;
            break;
        }
    }
    return e * osc * v.volume;
}

}  // namespace

float semitone(float n) {
    return 261.63f * fmath::exp2(n / 12.0f);
}

SynthState SynthState::create(float sample_rate) {
    SynthState s;
    s.set_sample_rate(sample_rate);
    s.voices.reserve(kMaxVoices);
    return s;
}

void SynthState::set_sample_rate(float rate) {
    sample_rate = rate;
    // 48000 Hz gives 11040 samples; a rate below about 4.35 Hz, or NaN, gives an empty line, which
    // render skips.
    const float length = std::floor(0.23f * rate);
    echo.assign(length > 0.0f ? static_cast<std::size_t>(length) : 0u, 0.0f);
    echo_index = 0;
}

void SynthState::add_note(const Note& note) {
    if (voices.size() >= kMaxVoices) voices.erase(voices.begin());
    seed = seed * 1664525u + 1013904223u;
    seed |= 1u;
    Voice v;
    // render adds 1 / rate per sample to a negative t, so a 0.1 s delay at 48000 Hz keeps the
    // voice silent for 4800 samples.
    v.t = -note.delay;
    v.noise_state = seed;
    v.freq_start = note.freq_start;
    v.freq_end = note.freq_end;
    v.attack = note.attack;
    v.decay = note.decay;
    v.volume = note.volume;
    v.delay = note.delay;
    v.waveform = note.waveform;
    voices.push_back(v);
}

void SynthState::render(float* out, std::size_t n) {
    const float r = sample_rate;
    const float step = 1.0f / r;
    for (std::size_t i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (Voice& v : voices) {
            if (v.t < 0.0f) {
                v.t += step;
                continue;
            }
            const float s = voice_sample(v, r);
            v.t += step;
            sum += s;
        }
        drone_phase_55 = wrap(drone_phase_55 + 55.0f / r);
        drone_phase_82 = wrap(drone_phase_82 + 82.4f / r);
        drone_phase_58 = wrap(drone_phase_58 + 58.3f / r);
        // drone_level glides toward drone_target with a time constant of about a third of a
        // second, so drone requests fade in rather than step.
        drone_level += (3.0f / r) * (drone_target - drone_level);
        const float o = drone_level;
        sum += drone_gain * ((0.008f + 0.09f * o) * fmath::sin(kTau * drone_phase_55) +
                             (0.004f + 0.04f * o) * fmath::sin(kTau * drone_phase_82) +
                             0.09f * o * fmath::sin(kTau * drone_phase_58));
        float d = 0.0f;
        // d was written one line length ago; storing 0.38 d + sum makes each repeat 0.38 of the
        // one before.
        if (!echo.empty()) {
            d = echo[echo_index];
            echo[echo_index] = 0.38f * d + sum;
            echo_index = echo_index + 1 == echo.size() ? 0 : echo_index + 1;
        }
        out[i] = soft_clip((sum + 0.32f * d) * master_gain);
    }
    std::erase_if(voices, [](const Voice& v) { return v.t >= v.attack + v.decay; });
}

void render_shared(SharedSynth& shared, float* out, std::size_t n) {
    std::lock_guard lock(shared.mutex);
    if (shared.unusable) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    PoisonOnUnwind poison{shared};
    shared.state.render(out, n);
}

namespace {

// Applies what the game wrote into the outbox from `from` on, and keeps it there only for a
// page that forwards it.
void commit_requests(SharedSynth& shared, std::size_t from) {
    // Only the part from `from` is applied, so requests kept earlier for forwarding are not
    // applied again.
    apply_requests(shared.state, std::span<const float>(shared.outbox).subspan(from));
    if (!shared.forward) shared.outbox.resize(from);
}

void set_master_gain(SharedSynth* shared, float gain) {
    if (!shared) return;
    std::lock_guard lock(shared->mutex);
    if (shared->unusable) return;
    const std::size_t from = shared->outbox.size();
    write_gain_request(shared->outbox, gain);
    commit_requests(*shared, from);
}

}  // namespace

void Synth::play(std::span<const Note> notes) {
    // Notes played while muted are dropped, not held.
    if (muted || !shared) return;
    std::lock_guard lock(shared->mutex);
    if (shared->unusable) return;
    PoisonOnUnwind poison{*shared};
    const std::size_t from = shared->outbox.size();
    for (const Note& note : notes)
        write_note_request(shared->outbox, note);
    commit_requests(*shared, from);
}

void Synth::set_drone(float level, float gain) {
    if (!shared) return;
    std::lock_guard lock(shared->mutex);
    if (shared->unusable) return;
    const std::size_t from = shared->outbox.size();
    write_drone_request(shared->outbox, std::clamp(level, 0.0f, 1.0f), gain);
    commit_requests(*shared, from);
}

bool Synth::toggle_mute() {
    muted = !muted;
    set_master_gain(shared.get(), muted ? 0.0f : SynthState::kSoundOn * volume);
    return muted;
}

void Synth::set_volume(float v) {
    volume = std::clamp(v, 0.0f, 1.0f);
    if (!muted) set_master_gain(shared.get(), SynthState::kSoundOn * volume);
}

}  // namespace pyrelle
