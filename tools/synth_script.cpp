// The desktop synthesizer's side of the check that the page's synthesizer (pyrelle-son.wasm,
// on the browser's audio thread) plays the same samples for the same requests: writes a
// script of requests, render quantum by render quantum, and the samples this build renders
// from it, for tests/web/synth_check.mjs to render again in WebAssembly and compare.
//   synth_script SCRIPT SAMPLES
// SCRIPT: little-endian int32 quanta, then per quantum an int32 count and that many float32
// request values, applied before the quantum is rendered. SAMPLES: the float32 samples.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/sound/synth_requests.hpp"
#include "game/sound_cues.hpp"

namespace {

constexpr int kQuanta = 3000;  // 8 s at 48 000 Hz
constexpr int kQuantum = 128;  // a render quantum of Web Audio
constexpr float kRate = 48000.0f;

// What a game asks over 8 s, dense: every cue in turn, drone and gain changes, a pile of notes
// past the voices' limit, mute and volume.
std::vector<float> requests_for(int quantum, pyrelle::SoundCues& cues) {
    using pyrelle::SoundEvent;
    std::vector<float> out;
    const auto add = [&](const std::vector<pyrelle::Note>& notes) {
        for (const pyrelle::Note& note : notes)
            pyrelle::write_note_request(out, note);
    };
    if (quantum % 23 == 0) {
        const int event = (quantum / 23) % 8;
        add(cues.for_event(static_cast<SoundEvent>(event), quantum > kQuanta / 2));
    }
    if (quantum % 97 == 0) add(pyrelle::SoundCues::descent_cue());
    if (quantum == 400) add(cues.victory_cue());
    if (quantum > 400 && quantum < 900) add(cues.music(float(kQuantum) / kRate));
    if (quantum == 1500)
        for (int i = 0; i < 30; ++i)
            add(pyrelle::SoundCues::death_cue());
    if (quantum % 41 == 0) pyrelle::write_drone_request(out, float(quantum % 5) / 4.0f, 0.6f);
    if (quantum == 1000) pyrelle::write_gain_request(out, 0.0f);
    if (quantum == 1100) pyrelle::write_gain_request(out, pyrelle::SynthState::kSoundOn * 0.3f);
    if (quantum == 2000) pyrelle::write_gain_request(out, pyrelle::SynthState::kSoundOn);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: synth_script SCRIPT SAMPLES\n");
        return 2;
    }
    std::FILE* script = std::fopen(argv[1], "wb");
    std::FILE* samples = std::fopen(argv[2], "wb");
    if (!script || !samples) return 1;
    pyrelle::SynthState state = pyrelle::SynthState::create(kRate);
    pyrelle::SoundCues cues;
    std::vector<float> out(kQuantum);
    const std::int32_t quanta = kQuanta;
    std::fwrite(&quanta, sizeof quanta, 1, script);
    for (int q = 0; q < kQuanta; ++q) {
        const std::vector<float> requests = requests_for(q, cues);
        const auto count = static_cast<std::int32_t>(requests.size());
        std::fwrite(&count, sizeof count, 1, script);
        if (count > 0) std::fwrite(requests.data(), sizeof(float), requests.size(), script);
        if (!pyrelle::apply_requests(state, requests)) return 1;
        state.render(out.data(), out.size());
        std::fwrite(out.data(), sizeof(float), out.size(), samples);
    }
    return std::fclose(script) == 0 && std::fclose(samples) == 0 ? 0 : 1;
}
