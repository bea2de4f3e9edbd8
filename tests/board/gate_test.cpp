#include "board/gate.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "board/low_priority.hpp"

namespace pyrelle {
namespace {

TEST(VerifyGate, BeyondTheSlotsAndTheQueueASubmissionIsTurnedAway) {
    VerifyGate gate(1, 1);
    auto first = gate.enter();
    ASSERT_TRUE(first.admitted());
    std::atomic<bool> second_in{false};
    std::thread waiter([&] {
        auto second = gate.enter();  // waits in the queue for the slot
        second_in = second.admitted();
    });
    while (gate.waiting() == 0)
        std::this_thread::yield();
    EXPECT_FALSE(gate.enter().admitted());  // slot busy, queue full
    EXPECT_FALSE(second_in);
    { auto done = std::move(first); }  // the slot is freed: the waiter takes it
    waiter.join();
    EXPECT_TRUE(second_in);
    EXPECT_EQ(gate.running(), 0u);
    EXPECT_TRUE(gate.enter().admitted());
}

TEST(VerifyGate, NoQueueMeansOnlyTheSlots) {
    VerifyGate gate(2, 0);
    auto a = gate.enter(), b = gate.enter();
    EXPECT_TRUE(a.admitted() && b.admitted());
    EXPECT_FALSE(gate.enter().admitted());
    EXPECT_EQ(gate.running(), 2u);
}

TEST(RateLimit, ABurstThenOnePerPeriodPerAddress) {
    using namespace std::chrono_literals;
    RateLimit limit(3, 10s);
    const auto t0 = RateLimit::Clock::time_point{} + 1h;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.allow("10.0.0.1", t0)) << i;
    RateLimit::Clock::duration wait{};
    EXPECT_FALSE(limit.allow("10.0.0.1", t0, &wait));
    EXPECT_EQ(std::chrono::round<std::chrono::seconds>(wait), 10s);
    EXPECT_TRUE(limit.allow("10.0.0.2", t0));  // another address has its own bucket
    EXPECT_FALSE(limit.allow("10.0.0.1", t0 + 9s));
    EXPECT_TRUE(limit.allow("10.0.0.1", t0 + 10s));
    EXPECT_FALSE(limit.allow("10.0.0.1", t0 + 11s));
    // Long after, a whole burst again, and no more.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.allow("10.0.0.1", t0 + 1h)) << i;
    EXPECT_FALSE(limit.allow("10.0.0.1", t0 + 1h));
}

// A verification runs on a thread of its own, lowered below the caller, which stays as it was;
// what it throws reaches the caller.
TEST(LowPriority, TheWorkRunsLoweredOnAnotherThreadAndItsThrowsComeBack) {
    const auto nice_of_this_thread = [] {
        return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    };
    const int caller = nice_of_this_thread();
    int worker = caller;
    pid_t worker_id = gettid();
    run_at_low_priority([&] {
        worker = nice_of_this_thread();
        worker_id = gettid();
    });
    EXPECT_NE(worker_id, gettid());
    EXPECT_EQ(worker, std::min(caller + kVerificationNice, 19));
    EXPECT_EQ(nice_of_this_thread(), caller);
    EXPECT_THROW(run_at_low_priority([] { throw std::runtime_error("panne"); }),
                 std::runtime_error);
}

}  // namespace
}  // namespace pyrelle
