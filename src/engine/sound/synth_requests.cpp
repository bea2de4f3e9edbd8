/*
 * Turns the game's sound calls into runs of floats (kind, then values) and turns such runs back
 * into changes to a SynthState. apply_requests walks a span, apply_one reads and applies one
 * request and says how many floats it used, and the walk stops at the first request it cannot
 * read.
 */
#include "engine/sound/synth_requests.hpp"

namespace pyrelle {
namespace {

float kind_value(SynthRequest kind) {
    return static_cast<float>(static_cast<int>(kind));
}

// Applies the request at the front of `requests`; its size, or 0 when it is malformed.
std::size_t apply_one(SynthState& state, std::span<const float> requests) {
    // requests[0] is read unchecked: apply_requests calls this only with a non-empty span.
    const float kind = requests[0];
    if (kind == kind_value(SynthRequest::Note) && requests.size() >= kNoteRequestSize) {
        const float waveform = requests[7];
        // A NaN fails the range test and 1.5 the whole-number test, so only 0 to 3 reach the cast.
        if (!(waveform >= 0.0f && waveform <= 3.0f) || waveform != float(int(waveform))) return 0;
        state.add_note(Note{requests[1], requests[2], requests[3], requests[4], requests[5],
                            requests[6], static_cast<Waveform>(int(waveform))});
        return kNoteRequestSize;
    }
    if (kind == kind_value(SynthRequest::Drone) && requests.size() >= kDroneRequestSize) {
        state.drone_target = requests[1];
        state.drone_gain = requests[2];
        return kDroneRequestSize;
    }
    if (kind == kind_value(SynthRequest::MasterGain) && requests.size() >= kGainRequestSize) {
        state.master_gain = requests[1];
        return kGainRequestSize;
    }
    return 0;
}

}  // namespace

void write_note_request(std::vector<float>& out, const Note& note) {
    out.insert(out.end(),
               {kind_value(SynthRequest::Note), note.freq_start, note.freq_end, note.attack,
                note.decay, note.volume, note.delay, float(static_cast<int>(note.waveform))});
}

void write_drone_request(std::vector<float>& out, float level, float gain) {
    out.insert(out.end(), {kind_value(SynthRequest::Drone), level, gain});
}

void write_gain_request(std::vector<float>& out, float gain) {
    out.insert(out.end(), {kind_value(SynthRequest::MasterGain), gain});
}

bool apply_requests(SynthState& state, std::span<const float> requests) {
    while (!requests.empty()) {
        const std::size_t used = apply_one(state, requests);
        // Requests before a bad one stay applied.
        if (used == 0) return false;
        requests = requests.subspan(used);
    }
    return true;
}

}  // namespace pyrelle
