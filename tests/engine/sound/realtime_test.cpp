/*
 * Checks request_realtime's fallback order, with each system call replaced by a lambda that
 * records what it was asked. The scheduler is tried first, at the wished priority lowered to a
 * nonzero limit. RealtimeKit is asked only if the scheduler refuses, and the result is Normal when
 * both refuse.
 */
#include "engine/sound/realtime.hpp"

#include <gtest/gtest.h>

namespace pyrelle {
namespace {

TEST(RequestRealtime, TriesTheSchedulerThenRealtimeKitThenCarriesOn) {
    struct Case {
        const char* name;
        int limit;
        bool scheduler_accepts;
        bool kit_accepts;
        Realtime want;
        int want_priority;  // asked of the scheduler
        bool want_kit_asked;
    };
    const Case cases[] = {
        {"a limit above the wish", 99, true, true, Realtime::Scheduler, 10, false},
        {"a limit below the wish lowers it", 5, true, true, Realtime::Scheduler, 5, false},
        {"no limit, but a privilege", 0, true, true, Realtime::Scheduler, 10, false},
        {"the scheduler says no", 0, false, true, Realtime::RealtimeKit, 10, true},
        {"nobody says yes", 0, false, false, Realtime::Normal, 10, true},
    };
    for (const Case& c : cases) {
        int asked_priority = -1;
        bool kit_asked = false;
        RealtimeWays ways;
        // A limit of 0 behaves as no limit in these cases: the wish of 10 reaches the scheduler
        // unchanged.
        ways.priority_limit = [&] { return c.limit; };
        ways.set_scheduler = [&](int priority) {
            asked_priority = priority;
            return c.scheduler_accepts;
        };
        ways.ask_realtime_kit = [&](int) {
            kit_asked = true;
            return c.kit_accepts;
        };
        EXPECT_EQ(request_realtime(ways, 10), c.want) << c.name;
        EXPECT_EQ(asked_priority, c.want_priority) << c.name;
        EXPECT_EQ(kit_asked, c.want_kit_asked) << c.name;
    }
}

}  // namespace
}  // namespace pyrelle
