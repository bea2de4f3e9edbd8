/*
 * Limits verification load two ways: VerifyGate counts running and waiting verifications under one
 * mutex and hands out Pass objects whose destruction frees the slot, while RateLimit keeps a token
 * bucket per address.
 */
#include "board/gate.hpp"

#include <algorithm>

namespace pyrelle {

VerifyGate::Pass::~Pass() {
    if (gate_) gate_->leave();
}

VerifyGate::Pass VerifyGate::enter() {
    std::unique_lock lock(mutex_);
    if (running_ >= slots_) {
        // With every slot and queue place taken, a null Pass returns at once; admitted() reports
        // it refused and its destructor leaves nothing.
        if (waiting_ >= queue_) return Pass(nullptr);
        ++waiting_;
        freed_.wait(lock, [&] { return running_ < slots_; });
        --waiting_;
    }
    ++running_;
    return Pass(this);
}

void VerifyGate::leave() {
    {
        std::lock_guard lock(mutex_);
        --running_;
    }
    // Notified after unlocking, so the woken waiter can take the mutex at once.
    freed_.notify_one();
}

std::uint32_t VerifyGate::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::uint32_t VerifyGate::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

bool RateLimit::allow(const std::string& address, Clock::time_point now, Clock::duration* wait) {
    const double per_token = std::chrono::duration<double>(period_).count();
    std::lock_guard lock(mutex_);
    if (now - last_sweep_ > std::chrono::minutes(1)) {
        last_sweep_ = now;
        std::erase_if(buckets_, [&](const auto& entry) {
            const double regained = std::chrono::duration<double>(now - entry.second.at).count();
            return entry.second.tokens + regained / per_token >= burst_;
        });
    }
    // A new address starts full; with burst 3 and a 10 s period, 0.4 tokens left means a wait of
    // (1 - 0.4) × 10 = 6 s.
    Bucket& bucket = buckets_.try_emplace(address, Bucket{double(burst_), now}).first->second;
    const double regained = std::chrono::duration<double>(now - bucket.at).count() / per_token;
    bucket.tokens = std::min(double(burst_), bucket.tokens + regained);
    bucket.at = now;
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return true;
    }
    if (wait)
        *wait = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>((1.0 - bucket.tokens) * per_token));
    return false;
}

}  // namespace pyrelle
