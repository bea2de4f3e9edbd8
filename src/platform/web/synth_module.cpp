// The synthesizer alone, built as a WebAssembly module of its own with no imports, for the
// page's AudioWorklet (web/sound-worklet.js): it renders there, on the audio thread, from the
// requests the game thread sends each step, so that a busy page is not heard and a sound
// comes a render quantum after its request. The same code renders the desktop's sound.
#include <span>
#include <vector>

#include "engine/sound/synth_requests.hpp"

namespace {

struct WorkletSynth {
    pyrelle::SynthState state;
    std::vector<float> requests;
    std::vector<float> samples;
};

}  // namespace

extern "C" {

// A module with no imports may not ask the host to stop it: where the C library would (a
// broken invariant, abort), it traps instead.
void __wasi_proc_exit(unsigned) {
    __builtin_trap();
}

__attribute__((used)) WorkletSynth* pyrelle_synth_create(float sample_rate) {
    auto* synth = new WorkletSynth;
    synth->state = pyrelle::SynthState::create(sample_rate);
    return synth;
}

// Where to copy `count` request floats before applying them.
__attribute__((used)) float* pyrelle_synth_requests(WorkletSynth* synth, int count) {
    synth->requests.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    return synth->requests.data();
}

// Applies the requests copied in: 1, or 0 when one was malformed (it and the rest left out).
__attribute__((used)) int pyrelle_synth_apply(WorkletSynth* synth) {
    return pyrelle::apply_requests(synth->state, synth->requests) ? 1 : 0;
}

// Renders `frames` mono samples; where they are in the module's memory.
__attribute__((used)) float* pyrelle_synth_render(WorkletSynth* synth, int frames) {
    synth->samples.resize(static_cast<std::size_t>(frames > 0 ? frames : 0));
    synth->state.render(synth->samples.data(), synth->samples.size());
    return synth->samples.data();
}

}  // extern "C"
