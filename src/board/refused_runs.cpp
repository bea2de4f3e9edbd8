/*
 * Keeps a bounded, mutex-guarded map from a refused run's hash to its reason; a deque records
 * insertion order so the oldest entry is evicted first.
 */
#include "board/refused_runs.hpp"

namespace pyrelle {

std::optional<std::string> RefusedRuns::reason(const std::string& hash) const {
    const std::lock_guard lock(mutex_);
    const auto found = reasons_.find(hash);
    if (found == reasons_.end()) return std::nullopt;
    return found->second;
}

void RefusedRuns::add(const std::string& hash, const std::string& reason) {
    if (most_ == 0) return;
    const std::lock_guard lock(mutex_);
    // A hash already held keeps its first reason and its place.
    if (!reasons_.emplace(hash, reason).second) return;
    oldest_first_.push_back(hash);
    if (oldest_first_.size() > most_) {
        reasons_.erase(oldest_first_.front());
        oldest_first_.pop_front();
    }
}

}  // namespace pyrelle
