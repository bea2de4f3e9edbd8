#pragma once
#include <functional>

namespace pyrelle {

// How far below the threads that answer requests a verification runs: a replay played is
// a fraction of a second of pure work, which must not delay the board's pages and lists.
inline constexpr int kVerificationNice = 10;

// Runs `work` on a thread of its own, niced by kVerificationNice, and waits for it; what it
// throws is thrown here. Only that thread is lowered (a Linux thread has its own nice value),
// and lowering needs no privilege, where raising it back would.
void run_at_low_priority(const std::function<void()>& work);

}  // namespace pyrelle
