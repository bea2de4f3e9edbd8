#pragma once
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace pyrelle {

// Runs refused after being played, by their bytes' hash: the same bytes sent again are
// refused at once with the same reason rather than played again (what playing finds depends
// on the bytes alone). At most `most` are remembered, the oldest forgotten first.
class RefusedRuns {
  public:
    explicit RefusedRuns(std::size_t most) : most_(most) {}

    std::optional<std::string> reason(const std::string& hash) const;
    void add(const std::string& hash, const std::string& reason);

  private:
    const std::size_t most_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::string> reasons_;
    std::deque<std::string> oldest_first_;
};

// Enough for every distinct run a burst of hostile clients sends; a few hundred kilobytes.
inline constexpr std::size_t kRefusedRunsRemembered = 4096;

}  // namespace pyrelle
