#include "engine/sound/realtime.hpp"

#include <algorithm>

namespace pyrelle {

Realtime request_realtime(const RealtimeWays& ways, int wanted) {
    const int limit = ways.priority_limit();
    // With no limit, a privileged process (root, CAP_SYS_NICE) may still set it: trying
    // costs one refused call.
    const int priority = limit > 0 ? std::min(wanted, limit) : wanted;
    if (ways.set_scheduler(priority)) return Realtime::Scheduler;
    if (ways.ask_realtime_kit(wanted)) return Realtime::RealtimeKit;
    return Realtime::Normal;
}

}  // namespace pyrelle
