#include "board/low_priority.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <exception>
#include <thread>

namespace pyrelle {

void run_at_low_priority(const std::function<void()>& work) {
    std::exception_ptr thrown;
    std::thread worker([&] {
        const auto self = static_cast<id_t>(gettid());
        // Failing to lower it (a seccomp filter, say) only costs the pages some latency.
        setpriority(PRIO_PROCESS, self, getpriority(PRIO_PROCESS, self) + kVerificationNice);
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
    });
    worker.join();
    if (thrown) std::rethrow_exception(thrown);
}

}  // namespace pyrelle
