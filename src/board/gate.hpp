#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace pyrelle {

// At most `slots` verifications at once, and at most `queue` more waiting for a slot: a
// submission beyond that is turned away at once (503), so a burst never piles up threads
// that all wait, nor makes every client wait longer than a few verifications.
class VerifyGate {
  public:
    VerifyGate(std::uint32_t slots, std::uint32_t queue) : slots_(slots), queue_(queue) {}

    // A slot held until it goes out of scope; `admitted` is false when there was no room.
    class Pass {
      public:
        explicit Pass(VerifyGate* gate) : gate_(gate) {}
        Pass(Pass&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
        Pass(const Pass&) = delete;
        ~Pass();
        bool admitted() const { return gate_ != nullptr; }

      private:
        VerifyGate* gate_;
    };

    Pass enter();
    std::uint32_t running() const;
    std::uint32_t waiting() const;

  private:
    const std::uint32_t slots_;
    const std::uint32_t queue_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::uint32_t running_ = 0;
    std::uint32_t waiting_ = 0;

    void leave();
};

// A token bucket per client address: `burst` submissions at once, then one every `period`.
// Addresses whose bucket is full again are forgotten, so the table stays small.
class RateLimit {
  public:
    using Clock = std::chrono::steady_clock;
    RateLimit(std::uint32_t burst, Clock::duration period) : burst_(burst), period_(period) {}

    // True when `address` may submit now (and counts it); false: wait that long.
    bool allow(const std::string& address, Clock::time_point now, Clock::duration* wait = nullptr);

  private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point at;
    };
    const std::uint32_t burst_;
    const Clock::duration period_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point last_sweep_;
};

}  // namespace pyrelle
