/*
 * Turns game happenings into lists of notes for the synth, and keeps the little state that makes
 * repeated sounds vary. tick must run every step, because it advances the pollen and chime clocks
 * that for_event reads and resets; it also yields the heartbeat and the danger level. music
 * schedules the victory beats from a running clock that victory_cue resets. Every random pitch
 * choice comes from the struct's own xorshift state `rng`, so the order and number of calls decide
 * every later choice.
 */
#include "game/sound_cues.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "game/world/vec2.hpp"

namespace pyrelle {

namespace {

// Semitone offsets of a major pentatonic over almost two octaves; pollen walks all nine entries,
// while chimes draw only from the first five.
constexpr float kPentatonic[9] = {0, 2, 4, 7, 9, 12, 14, 16, 19};

// The pitch stays fixed because both ends get the same frequency from semitone(n). Here n is a
// semitone offset, but glide takes its two frequencies exactly as given.
Note tone(float n, Waveform w, float attack, float decay, float volume, float delay = 0.0f) {
    const float f = semitone(n);
    return {f, f, attack, decay, volume, delay, w};
}

Note glide(float from, float to, Waveform w, float attack, float decay, float volume,
           float delay = 0.0f) {
    return {from, to, attack, decay, volume, delay, w};
}

struct Step {
    float n;      // semitones
    float delay;  // s
};

// Sine notes of one shape at their own pitches and moments.
void arpeggio(std::vector<Note>& out, std::initializer_list<Step> steps, float attack, float decay,
              float volume) {
    for (const Step& s : steps)
        out.push_back(tone(s.n, Waveform::Sine, attack, decay, volume, s.delay));
}

}  // namespace

// Updates rng in place and returns the new value; LanternLit's root and the melody's octave read
// this raw state directly.
std::uint64_t SoundCues::next_state() {
    rng ^= rng >> 12;
    rng ^= rng << 25;
    rng ^= rng >> 27;
    return rng;
}

// Costs one state step, just like next_state, and returns the product without storing it; the
// music's chance draw uses the top 24 bits of this result.
std::uint64_t SoundCues::next_output() {
    return next_state() * 0x2545F4914F6CDD1Dull;
}

std::vector<Note> SoundCues::for_event(SoundEvent event, bool deep) {
    std::vector<Note> out;
    switch (event) {
        case SoundEvent::Pollen: {
            // Grains gathered in quick succession climb the scale and come back down.
            pollen_step = since_pollen < 1.6f ? pollen_step + 1 : 0;
            since_pollen = 0.0f;
            const std::uint64_t j = pollen_step % 16;
            // Steps 0 to 8 map to indices 0 to 8. Steps 9 to 15 come back down: step 9 gives 16 -
            // 9 = 7, and step 15 gives 1. Step 16 has j = 0 and starts a new climb.
            const std::uint64_t i = j < 9 ? j : 16 - j;
            const Note low = tone(kPentatonic[i] + 12.0f, Waveform::Sine, 0.005f, 0.35f, 0.16f);
            out.push_back(low);
            // A quieter triangle echo at twice the sine's frequency, held steady by passing the
            // same value as both ends.
            out.push_back(glide(2.0f * low.freq_start, 2.0f * low.freq_start, Waveform::Triangle,
                                0.005f, 0.15f, 0.04f));
            break;
        }
        case SoundEvent::LanternLit: {
            constexpr float kRoots[4] = {0, 2, 7, 9};
            // One of four roots is picked from the low two bits of the raw state. The bass then
            // sits two octaves below it, and four triangle notes follow at 0.05 s spacing, ending
            // on the root itself.
            const float b = kRoots[next_state() % 4];
            out.push_back(tone(b - 24.0f, Waveform::Sine, 0.005f, 2.0f, 0.12f));
            const float steps[4][2] = {{-12, 0.0f}, {-8, 0.05f}, {-5, 0.10f}, {0, 0.15f}};
            for (const auto& [n, delay] : steps)
                out.push_back(tone(b + n, Waveform::Triangle, 0.005f, 1.6f, 0.09f, delay));
            break;
        }
        case SoundEvent::LastLantern:
            if (deep) {
                // The Source wakes: a slow swell, then a long climb.
                for (float n : {-24.0f, -12.0f, -5.0f, 0.0f, 4.0f})
                    out.push_back(tone(n, Waveform::Sine, 0.6f, 4.0f, 0.08f));
                const Step climb[] = {{12, 0.30f}, {16, 0.42f}, {19, 0.54f}, {24, 0.66f},
                                      {28, 0.78f}, {31, 0.90f}, {36, 1.02f}};
                for (const Step& c : climb)
                    out.push_back(tone(c.n, Waveform::Triangle, 0.005f, 0.9f, 0.08f, c.delay));
            } else {
                out.push_back(tone(-12.0f, Waveform::Sine, 0.005f, 1.5f, 0.10f));
                arpeggio(out, {{12, 0.15f}, {16, 0.24f}, {19, 0.33f}, {24, 0.42f}}, 0.005f, 0.6f,
                         0.11f);
            }
            break;
        case SoundEvent::ShadeHit:
            out.push_back(glide(900.0f, 200.0f, Waveform::Noise, 0.005f, 0.25f, 0.40f));
            out.push_back(glide(180.0f, 55.0f, Waveform::Square, 0.005f, 0.30f, 0.10f));
            break;
        case SoundEvent::CrystalChime:
            // since_chime starts at FLT_MAX, so the first chime always sounds. After that, chimes
            // closer together than 0.6 s produce no notes.
            if (since_chime >= 0.6f) {
                since_chime = 0.0f;
                const float p = kPentatonic[next_output() % 5];
                out.push_back(tone(p + 12.0f, Waveform::Sine, 0.03f, 1.4f, 0.035f));
            }
            break;
        case SoundEvent::Splash:
            out.push_back(glide(600.0f, 1500.0f, Waveform::Sine, 0.005f, 0.09f, 0.09f));
            out.push_back(glide(800.0f, 1900.0f, Waveform::Sine, 0.005f, 0.07f, 0.05f, 0.07f));
            out.push_back(glide(500.0f, 250.0f, Waveform::Noise, 0.03f, 0.35f, 0.035f));
            break;
        case SoundEvent::CompanionJoined:
            arpeggio(out, {{12, 0.0f}, {16, 0.07f}, {19, 0.14f}, {24, 0.21f}, {28, 0.28f}}, 0.005f,
                     0.5f, 0.10f);
            out.push_back(tone(31.0f, Waveform::Triangle, 0.005f, 0.8f, 0.05f, 0.4f));
            break;
        case SoundEvent::Burst:
            out.push_back(glide(3000.0f, 700.0f, Waveform::Noise, 0.005f, 0.35f, 0.08f));
            arpeggio(out, {{12, 0.0f}, {16, 0.015f}, {19, 0.03f}, {24, 0.045f}}, 0.005f, 0.9f,
                     0.06f);
            break;
    }
    return out;
}

AmbientCue SoundCues::tick(float dt, const Level& level) {
    AmbientCue cue;
    since_pollen += dt;
    since_chime += dt;
    const float energy = level.energy;
    // The heartbeat only beats while energy is above 0 and below 0.25.
    if (energy > 0.0f && energy < 0.25f) {
        heartbeat_timer -= dt;
        if (heartbeat_timer <= 0.0f) {
            // Beats come faster as the light fades.
            heartbeat_timer = 6.0f * energy + 0.5f;
            cue.notes.push_back(glide(62.0f, 45.0f, Waveform::Sine, 0.005f, 0.14f, 0.35f));
            cue.notes.push_back(glide(58.0f, 42.0f, Waveform::Sine, 0.005f, 0.12f, 0.25f, 0.16f));
        }
    } else {
        // Keeping the timer at 0 outside the range means the first beat fires on the first step
        // back inside it.
        heartbeat_timer = 0.0f;
    }
    bool chased = false;
    float danger = 0.0f;
    for (const Shade& s : level.shades) {
        if (s.state != ShadeState::Chase) continue;
        const float d = 1.0f - distance(Vec2{s.x, s.y}, level.firefly_pos) / 120.0f;
        // The first chasing shade sets danger even when its value is negative, and later ones only
        // raise it. A shade 30 units away gives 0.75; one past 120 units goes below 0 and is
        // clamped back to 0.
        danger = chased ? std::max(danger, d) : d;
        chased = true;
    }
    cue.danger = std::clamp(danger, 0.0f, 1.0f);
    return cue;
}

std::vector<Note> SoundCues::music(float dt) {
    // C, G, A minor, F: the root doubled, then the triad.
    constexpr float kChords[4][4] = {{0, 0, 4, 7}, {7, 7, 11, 14}, {9, 9, 12, 16}, {5, 5, 9, 12}};
    std::vector<Note> out;
    music_time += dt;
    // Beat k falls due at 1.5 + 0.375·k seconds, so beat 0 plays at 1.5 s and beat 1 at 1.875 s.
    // When one dt covers several due beats, the loop plays them all in this call.
    while (music_time >= 1.5f + 0.375f * static_cast<float>(music_step)) {
        const std::uint32_t s = music_step++;
        // The chord changes every 8 beats and repeats after 32.
        const float* chord = kChords[(s / 8) % 4];
        // At the start of each chord, a bass root sounds two octaves down with a slow-swelling
        // triad an octave down, slightly staggered.
        if (s % 8 == 0) {
            out.push_back(tone(chord[0] - 24.0f, Waveform::Sine, 0.05f, 3.0f, 0.12f));
            const float delays[3] = {0.0f, 0.02f, 0.04f};
            for (int i = 1; i <= 3; ++i)
                out.push_back(
                    tone(chord[i] - 12.0f, Waveform::Triangle, 0.6f, 3.3f, 0.035f, delays[i - 1]));
        }
        const float chance = s % 2 == 0 ? 0.7f : 0.3f;
        // The top 24 bits divided by 2^24 give a value in [0, 1). Even beats get a melody note 70%
        // of the time, odd beats 30%.
        const float draw = static_cast<float>(next_output() >> 40) / 16777216.0f;
        if (draw < chance) {
            // Indices 1 to 3 give the doubled root and the triad's other two notes. One more state
            // bit then lifts the note by one or two octaves.
            const float n = chord[1 + next_output() % 3];
            const float octave = (next_state() & 1u) ? 24.0f : 12.0f;
            out.push_back(tone(n + octave, Waveform::Sine, 0.005f, 1.1f, 0.06f));
        }
    }
    return out;
}

std::vector<Note> SoundCues::start_cue() {
    return {tone(12.0f, Waveform::Sine, 0.005f, 0.3f, 0.054f),
            tone(19.0f, Waveform::Sine, 0.005f, 0.5f, 0.054f, 0.08f)};
}

std::vector<Note> SoundCues::death_cue() {
    return {glide(392.0f, 98.0f, Waveform::Triangle, 0.005f, 1.8f, 0.16f),
            glide(196.0f, 49.0f, Waveform::Sine, 0.005f, 2.2f, 0.14f)};
}

std::vector<Note> SoundCues::descent_cue() {
    return {glide(2500.0f, 150.0f, Waveform::Noise, 0.3f, 1.4f, 0.18f),
            glide(130.82f, 65.41f, Waveform::Sine, 0.005f, 1.6f, 0.10f)};
}

std::vector<Note> SoundCues::victory_cue() {
    // Resetting the clock and the step makes the victory music begin 1.5 s after this swell.
    music_time = 0.0f;
    music_step = 0;
    std::vector<Note> out;
    for (float n : {-24.0f, -12.0f, 0.0f, 4.0f, 7.0f, 12.0f})
        out.push_back(tone(n, Waveform::Sine, 1.2f, 3.0f, 0.07f));
    return out;
}

}  // namespace pyrelle
