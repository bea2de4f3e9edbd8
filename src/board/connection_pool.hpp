#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/result.hpp"

namespace pyrelle {

// The idle connections of a store, shared by its threads: a request takes one of them (or
// opens one when none is idle), has it to itself while it runs, then gives it back.
template <typename Connection>
class ConnectionPool {
  public:
    using Open = std::function<Result<std::unique_ptr<Connection>>()>;
    using Usable = std::function<bool(const Connection&)>;

    // `open` opens a connection when none is idle; `first` is the one the store opened to
    // start. `usable`, when given, is asked after each request: a connection it turns down (the
    // server went away) is closed rather than kept, and a later request opens a new one.
    ConnectionPool(Open open, std::unique_ptr<Connection> first, Usable usable = nullptr)
        : open_(std::move(open)), usable_(std::move(usable)) {
        idle_.push_back(std::move(first));
    }

    // Runs `use` on a connection of its own and gives back what it returned, or why no
    // connection could be opened.
    template <typename T, typename Use>
    Result<T> with_connection(Use use) {
        std::unique_ptr<Connection> c;
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                c = std::move(idle_.back());
                idle_.pop_back();
            }
        }
        if (!c) {
            auto opened = open_();
            if (!opened.ok()) return opened.failure();
            c = std::move(opened).value();
        }
        Result<T> result = use(*c);
        if (usable_ && !usable_(*c)) return result;
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(c));
        return result;
    }

  private:
    Open open_;
    Usable usable_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace pyrelle
