/*
 * Checks the request stream that carries synthesizer calls as a flat vector of floats. Writing
 * requests and applying them must leave a state rendering bit for bit like the direct calls. A
 * Synth with forward set must keep exactly the game's calls in its outbox, while its own state
 * renders as it would without forwarding. apply_requests must stop at the first malformed request,
 * keep what came before it and report failure.
 */
#include "engine/sound/synth_requests.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace pyrelle {
namespace {

constexpr float kRate = 48000.0f;

// One note per waveform, each with its own glide, delay, attack and volume, so a request that
// dropped or swapped a field would change the rendered samples.
const Note kNotes[] = {
    {440.0f, 220.0f, 0.01f, 0.3f, 0.5f, 0.0f, Waveform::Sine},
    {3000.0f, 700.0f, 0.005f, 0.35f, 0.08f, 0.02f, Waveform::Noise},
    {110.0f, 110.0f, 0.02f, 0.5f, 0.3f, 0.1f, Waveform::Square},
    {523.25f, 523.25f, 0.005f, 0.9f, 0.06f, 0.045f, Waveform::Triangle},
};

std::vector<float> render(SynthState& state, std::size_t n) {
    std::vector<float> out(n);
    state.render(out.data(), n);
    return out;
}

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// What a page's audio thread renders from the requests it is sent is what the state renders
// when the same calls are made on it.
TEST(SynthRequests, AppliedRequestsRenderTheSameSamplesAsTheCallsThemselves) {
    SynthState direct = SynthState::create(kRate);
    SynthState requested = SynthState::create(kRate);
    std::vector<float> requests;
    for (const Note& note : kNotes) {
        direct.add_note(note);
        write_note_request(requests, note);
    }
    direct.drone_target = 0.7f;
    direct.drone_gain = 0.6f;
    write_drone_request(requests, 0.7f, 0.6f);
    direct.master_gain = 0.42f;
    write_gain_request(requests, 0.42f);
    // Each request kind has a fixed length, so the stream is exactly four notes, one drone and one
    // gain long; a wrong size means a writer emitted extra or missing floats.
    ASSERT_EQ(requests.size(), 4 * kNoteRequestSize + kDroneRequestSize + kGainRequestSize);
    ASSERT_TRUE(apply_requests(requested, requests));
    // Half a second at 48 kHz, which covers every note's delay and envelope and also the first
    // echo return at 0.23 s.
    EXPECT_TRUE(same_bits(render(direct, 24000), render(requested, 24000)));
}

// A page's synthesizer gets exactly the game's calls, and forwarding them changes nothing here.
TEST(SynthRequests, AForwardingSynthKeepsWhatItAppliedForThePage) {
    const auto make = [](bool forward) {
        Synth synth{std::make_shared<SharedSynth>(), nullptr};
        synth.shared->state = SynthState::create(kRate);
        synth.shared->forward = forward;
        synth.play(kNotes);
        // The expected outbox holds 1.0 for the drone, so forwarding happens after the clamp.
        synth.set_drone(3.0f, 0.5f);  // clamped to 1 before it is written
        synth.toggle_mute();
        synth.play(kNotes);  // nothing while muted
        synth.toggle_mute();
        return synth;
    };
    Synth kept = make(true);
    Synth plain = make(false);
    std::vector<float> want;
    for (const Note& note : kNotes)
        write_note_request(want, note);
    write_drone_request(want, 1.0f, 0.5f);
    // Muting is forwarded as a gain of 0 and unmuting as kSoundOn. The play made while muted
    // leaves no request, so the outbox carries the notes only once.
    write_gain_request(want, 0.0f);
    write_gain_request(want, SynthState::kSoundOn);
    EXPECT_EQ(kept.shared->outbox, want);
    EXPECT_TRUE(plain.shared->outbox.empty());
    // Identical renders show that filling the outbox leaves the local state untouched.
    EXPECT_TRUE(same_bits(render(kept.shared->state, 4800), render(plain.shared->state, 4800)));
}

TEST(SynthRequests, AMalformedRequestAndAllAfterItAreLeftOut) {
    struct Case {
        const char* name;
        std::vector<float> bad;
    };
    const float nan = std::nanf("");
    // Each malformed entry sits between one good note request and a gain request. This shows where
    // applying stops: after the note, before the gain.
    const Case cases[] = {
        {"unknown kind", {9.0f, 1.0f}},
        {"no kind", {nan, 1.0f}},
        {"note cut short", {1.0f, 440.0f, 440.0f, 0.01f}},
        {"waveform past the last", {1.0f, 440.0f, 440.0f, 0.01f, 0.1f, 0.5f, 0.0f, 4.0f}},
        {"waveform between two", {1.0f, 440.0f, 440.0f, 0.01f, 0.1f, 0.5f, 0.0f, 1.5f}},
    };
    for (const Case& c : cases) {
        SynthState state = SynthState::create(kRate);
        std::vector<float> requests;
        write_note_request(requests, kNotes[0]);
        requests.insert(requests.end(), c.bad.begin(), c.bad.end());
        write_gain_request(requests, 0.25f);
        // Failure is reported, yet the note before the bad entry has already been applied and is
        // not rolled back.
        EXPECT_FALSE(apply_requests(state, requests)) << c.name;
        EXPECT_EQ(state.voices.size(), 1u) << c.name;                  // the good one before it
        // master_gain still holds its starting value, so the 0.25 gain written after the bad entry
        // was never reached.
        EXPECT_EQ(state.master_gain, SynthState::kSoundOn) << c.name;  // not the one after
    }
}

}  // namespace
}  // namespace pyrelle
