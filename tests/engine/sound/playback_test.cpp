#include "engine/sound/playback.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace pyrelle {
namespace {

// A sound output that does what its script says: each open succeeds at a rate or fails,
// each play plays so many seconds and then fails. Past its script it fails to open, and
// asks the thread to stop after `opens_before_stop` opens in all.
class ScriptedDevice final : public SoundDevice {
  public:
    std::deque<Result<float>> opens;
    std::deque<double> plays;  // seconds before each failure
    int opened = 0, played = 0, closed = 0;
    PlaybackControl* control = nullptr;

    Result<float> open() override {
        ++opened;
        if (opens.empty()) {
            control->request_stop();
            return Failure{"plus de script"};
        }
        Result<float> next = opens.front();
        opens.pop_front();
        return next;
    }
    Played play(SharedSynth&, PlaybackControl&) override {
        ++played;
        if (plays.empty()) return {true, "", 0.0};
        const double seconds = plays.front();
        plays.pop_front();
        return {false, "périphérique perdu", seconds};
    }
    void close() override { ++closed; }
};

struct Outcome {
    std::vector<std::string> said;
    SharedSynth shared;
};

// Runs the thread's rules to the end of the script, reopening every millisecond.
void run(ScriptedDevice& device, Outcome& run) {
    PlaybackControl control;
    device.control = &control;
    run.shared.state = SynthState::create(48000.0f);
    const PlaybackTiming quick{std::chrono::milliseconds(1), 5.0};
    run_playback(device, run.shared, control, quick,
                 [&](const std::string& line) { run.said.push_back(line); });
}

TEST(Playback, ADeviceThatCannotOpenAtFirstSaysSoOnceAndLeavesTheGameSilent) {
    ScriptedDevice device;
    device.opens = {Failure{"aucune sortie audio"}, 48000.0f};
    Outcome r;
    run(device, r);
    EXPECT_EQ(r.said, std::vector<std::string>{"son désactivé : aucune sortie audio"});
    EXPECT_EQ(device.opened, 1);  // no second try
    EXPECT_TRUE(r.shared.unusable);
}

TEST(Playback, ReopensUntilTheDeviceComesBackAtItsNewRate) {
    ScriptedDevice device;
    device.opens = {48000.0f, Failure{"x"}, Failure{"x"}, Failure{"x"}, 44100.0f};
    device.plays = {10.0};
    Outcome r;
    run(device, r);
    EXPECT_EQ(r.said, std::vector<std::string>{"erreur audio : périphérique perdu"});
    EXPECT_EQ(device.opened, 5);  // three failed reopens did not stop it, the fourth played
    EXPECT_EQ(device.played, 2);
    EXPECT_EQ(r.shared.state.sample_rate, 44100.0f);
    EXPECT_EQ(r.shared.state.echo.size(), 10143u);  // floor(0.23 × 44 100): made anew
    EXPECT_FALSE(r.shared.unusable);
}

TEST(Playback, OneOutageIsSaidOnceHoweverOftenTheDeviceStumbles) {
    struct Case {
        const char* name;
        std::deque<double> plays;
        std::size_t lines;
    };
    const Case cases[] = {
        // A device that takes a period and fails again is still the same outage.
        {"stumbling", {10.0, 0.01, 0.01, 0.01}, 1},
        {"short plays adding up to steady sound", {10.0, 2.0, 2.0, 0.5}, 1},
        // After seconds of steady sound, a failure is news again.
        {"recovered in between", {10.0, 0.01, 6.0, 0.01}, 2},
    };
    for (const Case& c : cases) {
        ScriptedDevice device;
        device.opens = {48000.0f, 48000.0f, 48000.0f, 48000.0f, 48000.0f};
        device.plays = c.plays;
        Outcome r;
        run(device, r);
        EXPECT_EQ(r.said.size(), c.lines) << c.name;
        EXPECT_EQ(device.closed, static_cast<int>(c.plays.size())) << c.name;
    }
}

TEST(Playback, AStopRequestEndsTheWaitForTheDevice) {
    ScriptedDevice device;
    device.opens = {48000.0f};
    device.plays = {10.0};
    PlaybackControl control;
    device.control = &control;
    SharedSynth shared;
    shared.state = SynthState::create(48000.0f);
    control.request_stop();
    const auto start = PlaybackClock::now();
    run_playback(device, shared, control, PlaybackTiming{}, [](const std::string&) {});
    EXPECT_LT(PlaybackClock::now() - start, std::chrono::seconds(1));  // not the 2 s wait
    EXPECT_EQ(device.opened, 1);
}

// An output that answers from a script and logs each call, with the renders, in order.
class LoggedOutput final : public PeriodOutput {
  public:
    std::deque<Room::Kind> rooms;    // past the script: Failed
    std::deque<std::string> writes;  // errors; past the script: written
    std::vector<std::string>* log = nullptr;
    PlaybackControl* stop_at_wait = nullptr;  // asks for a stop when the script's rooms run out

    Room wait_room(std::chrono::milliseconds) override {
        log->push_back("wait");
        if (rooms.empty()) {
            if (stop_at_wait) {
                stop_at_wait->request_stop();
                return {Room::NotYet, {}};
            }
            return {Room::Failed, "plus de place"};
        }
        const Room::Kind kind = rooms.front();
        rooms.pop_front();
        return {kind, {}};
    }
    std::string write() override {
        log->push_back("write");
        if (writes.empty()) return {};
        std::string error = writes.front();
        writes.pop_front();
        return error;
    }
};

// Pacing that never sleeps: the due time is always past.
PeriodPacing unpaced() {
    PeriodPacing pacing;
    pacing.ahead_seconds = 1000.0;
    return pacing;
}

TEST(FeedPeriods, WaitsForRoomThenRendersThenWrites) {
    using Kind = PeriodOutput::Room::Kind;
    struct Case {
        const char* name;
        std::deque<Kind> rooms;
        std::deque<std::string> writes;
        std::vector<std::string> calls;
        std::string error;
        double seconds;
    };
    const Case cases[] = {
        {"a period goes out fresh after each wait",
         {Kind::NotYet, Kind::NotYet, Kind::Ready, Kind::Ready},
         {},
         {"wait", "wait", "wait", "render", "write", "wait", "render", "write", "wait"},
         "plus de place",
         0.02},
        {"a failed wait renders nothing", {}, {}, {"wait"}, "plus de place", 0.0},
        {"a failed write ends the loop",
         {Kind::Ready, Kind::Ready},
         {"", "périphérique perdu"},
         {"wait", "render", "write", "wait", "render", "write"},
         "périphérique perdu",
         0.01},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        LoggedOutput output;
        output.rooms = c.rooms;
        output.writes = c.writes;
        output.log = &log;
        PlaybackControl control;
        const SoundDevice::Played played = feed_periods(
            output, [&] { log.push_back("render"); }, control, unpaced());
        EXPECT_EQ(log, c.calls) << c.name;
        EXPECT_FALSE(played.stopped) << c.name;
        EXPECT_EQ(played.error, c.error) << c.name;
        EXPECT_DOUBLE_EQ(played.seconds, c.seconds) << c.name;
    }
}

TEST(FeedPeriods, AStopRequestEndsAWaitForRoomWithoutRendering) {
    std::vector<std::string> log;
    LoggedOutput output;
    output.rooms = {PeriodOutput::Room::Ready};
    output.log = &log;
    PlaybackControl control;
    output.stop_at_wait = &control;
    const SoundDevice::Played played = feed_periods(
        output, [&] { log.push_back("render"); }, control, unpaced());
    EXPECT_TRUE(played.stopped);
    EXPECT_EQ(log, (std::vector<std::string>{"wait", "render", "write", "wait"}));
}

// An output that always has room (ALSA's null device) is paced by the clock: a loaded machine
// writes fewer periods, never more, so the bound cannot flake.
TEST(FeedPeriods, AnOutputThatNeverBlocksStaysAtMostItsLeadAheadOfTheClock) {
    class AlwaysRoom final : public PeriodOutput {
      public:
        int written = 0;
        PlaybackControl* control = nullptr;
        PlaybackClock::time_point stop_at;
        Room wait_room(std::chrono::milliseconds) override {
            if (PlaybackClock::now() >= stop_at) control->request_stop();
            return {Room::Ready, {}};
        }
        std::string write() override {
            ++written;
            return {};
        }
    };
    AlwaysRoom output;
    PlaybackControl control;
    output.control = &control;
    output.stop_at = PlaybackClock::now() + std::chrono::milliseconds(100);
    PeriodPacing pacing;
    pacing.period_seconds = 0.01;
    pacing.ahead_seconds = 0.02;
    const SoundDevice::Played played = feed_periods(
        output, [] {}, control, pacing);
    EXPECT_TRUE(played.stopped);
    // 100 ms of clock, 20 ms of lead and the period that finds the stop: 13 at most.
    EXPECT_LE(output.written, 13);
    EXPECT_GE(output.written, 1);
}

}  // namespace
}  // namespace pyrelle
