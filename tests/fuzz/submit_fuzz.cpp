// libFuzzer target: the board's submission handler, bytes in, status out. The input is a
// player's name up to its first zero byte (all of it when there is none), then the body.
// Whatever they are, the answer is 201 with a rank or a refusal with a French reason as JSON,
// and only a 201 keeps a run. The store is a map in memory; the clock is fixed at noon UTC on
// 11 December 2026, so the seed corpus's day run is ranked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>

#include "board/api.hpp"

namespace {

class MemoryStore final : public pyrelle::Store {
  public:
    std::map<std::string, pyrelle::StoredRun> runs;

    pyrelle::Result<pyrelle::Added> add(const pyrelle::StoredRun& run) override {
        pyrelle::Added added;
        added.duplicate = !runs.emplace(run.hash, run).second;
        added.id = static_cast<std::int64_t>(runs.size());
        added.rank = 1;
        return added;
    }
    pyrelle::Result<bool> holds(const std::string& hash) override { return runs.count(hash) > 0; }
    pyrelle::Result<std::vector<pyrelle::BoardLine>> day(std::uint32_t, std::uint32_t) override {
        return std::vector<pyrelle::BoardLine>{};
    }
    pyrelle::Result<std::optional<std::vector<std::uint8_t>>> replay(std::int64_t) override {
        return std::optional<std::vector<std::uint8_t>>{};
    }
};

constexpr std::int64_t kNoonOfTheEleventh = 1796990400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* zero = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t name_size = zero ? static_cast<std::size_t>(zero - data) : size;
    const std::string_view name(reinterpret_cast<const char*>(data), name_size);
    const std::size_t body_at = zero ? name_size + 1 : size;
    MemoryStore store;
    const pyrelle::Reply reply =
        pyrelle::submit_run(store, name, {data + body_at, size - body_at}, kNoonOfTheEleventh);
    const auto answer = nlohmann::json::parse(reply.body, nullptr, false);
    if (!answer.is_object()) std::abort();
    if (reply.status == 201) {
        if (store.runs.size() != 1 || !answer.contains("rang") || !answer.contains("temps"))
            std::abort();
    } else {
        const bool refused = reply.status == 413 || reply.status == 422;
        if (!refused || !store.runs.empty() || !answer["erreur"].is_string() ||
            answer["erreur"].get<std::string>().empty())
            std::abort();
    }
    return 0;
}
