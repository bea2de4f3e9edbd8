#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "engine/sound/synth.hpp"

namespace pyrelle {

// What the game asks of the synthesizer, written as floats: the form in which a page's game
// thread sends a step's requests to the synthesizer on its audio thread, and the only way the
// game's calls change a synthesizer's state, so that both threads follow the same rules.
// Each request is its kind, then its values; every value is a float already (a waveform is
// its small number), so nothing is lost on the way.
enum class SynthRequest : int { Note = 1, Drone = 2, MasterGain = 3 };

inline constexpr std::size_t kNoteRequestSize = 8;   // kind, then the Note's seven fields
inline constexpr std::size_t kDroneRequestSize = 3;  // kind, level, gain
inline constexpr std::size_t kGainRequestSize = 2;   // kind, gain

void write_note_request(std::vector<float>& out, const Note& note);
void write_drone_request(std::vector<float>& out, float level, float gain);
void write_gain_request(std::vector<float>& out, float gain);

// Applies the requests in order. A malformed one (an unknown kind, one cut short, a waveform
// out of range) and all after it are left out: false.
bool apply_requests(SynthState& state, std::span<const float> requests);

}  // namespace pyrelle
