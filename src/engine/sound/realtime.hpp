#pragma once
#include <functional>

namespace pyrelle {

// How the playback thread got its scheduling.
enum class Realtime { Scheduler, RealtimeKit, Normal };

// The ways a thread can be made real-time, each tried in turn; the platform gives the real
// ones, the tests made-up ones.
struct RealtimeWays {
    // The most real-time priority the process may set itself (RLIMIT_RTPRIO); 0 when none.
    std::function<int()> priority_limit;
    // Sets this thread's scheduling to a real-time policy at `priority`; false if refused.
    std::function<bool(int priority)> set_scheduler;
    // Asks the desktop's RealtimeKit service for it; false if there is none or it says no.
    std::function<bool(int priority)> ask_realtime_kit;
};

// Sound that must not wait behind a compile or a browser tab: the thread asks for `wanted`
// (lowered to what the limit allows), straight from the scheduler when the limit or a
// privilege allows, else from RealtimeKit, else it carries on at normal priority. Nothing
// is said either way: a game plays on without it.
Realtime request_realtime(const RealtimeWays& ways, int wanted);

}  // namespace pyrelle
