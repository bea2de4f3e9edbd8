/*
 * Turns board requests into Reply values. submit_run checks a submitted replay, plays it to prove
 * it and stores it, while day_board, replay_file and home_page read the Store and build JSON, raw
 * bytes or a page. Each Store call returns a Result, and a failed one becomes a 503 through
 * store_failure. Submission runs its checks from cheapest to costliest, so only a run that passed
 * screening and is not already known waits at the VerifyGate and is played.
 */
#include "board/api.hpp"

#include <nlohmann/json.hpp>

#include <variant>

#include "board/low_priority.hpp"
#include "board/name.hpp"
#include "board/page.hpp"
#include "board/run_check.hpp"
#include "engine/math/civil_date.hpp"

namespace pyrelle {
namespace {

using nlohmann::json;

// Used both by the hash check before playing and by the store's duplicate flag after adding, so
// both cases answer alike.
const char* const kDuplicate = "partie déjà envoyée (la même relecture est au classement)";

// A store failure is answered as temporary: 503, the store's reason in the message, Retry-After of
// 5 seconds.
Reply store_failure(const std::string& why) {
    Reply reply = error_reply(503, "base indisponible, réessayez plus tard (" + why + ")");
    reply.headers.emplace_back("Retry-After", "5");
    return reply;
}

// Decimal digits only, at most `most` of them, at least one.
std::optional<std::uint64_t> digits(std::string_view text, std::size_t most) {
    // Length is checked before parsing, which also bounds the value: at most 18 digits stay below
    // 10^18, within both uint64 and int64.
    if (text.empty() || text.size() > most) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

double seconds_value(std::int64_t centiseconds) {
    return static_cast<double>(centiseconds) / 100.0;
}

}  // namespace

// The replace handler makes the dump substitute invalid UTF-8 in reason instead of throwing, so a
// bad reason still yields a reply.
Reply error_reply(int status, std::string_view reason) {
    return {
        status,
        "application/json; charset=utf-8",
        json{{"erreur", std::string(reason)}}.dump(-1, ' ', false, json::error_handler_t::replace),
        {}};
}

std::string utc_time_text(std::int64_t unix_seconds) {
    const CivilDate date = utc_date(unix_seconds);
    // The remainder is moved up when negative, so -1 gives 86399, written 23:59:59; 29702 gives
    // 08:15:02.
    std::int64_t in_day = unix_seconds % 86400;
    if (in_day < 0) in_day += 86400;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", date.year, date.month,
                  date.day, static_cast<int>(in_day / 3600), static_cast<int>(in_day / 60 % 60),
                  static_cast<int>(in_day % 60));
    return text;
}

std::string replay_address(std::int64_t id) {
    return "/api/parties/" + std::to_string(id) + ".rpl";
}

Reply submit_run(Store& store, std::string_view name, std::span<const std::uint8_t> body,
                 std::int64_t now, VerifyGate* gate, RefusedRuns* refused) {
    // Name, size and screening come first; none of them plays the run.
    if (const auto problem = name_problem(name)) return error_reply(422, *problem);
    if (body.size() > kMaxRunBytes) return error_reply(413, "fichier trop grand (64 Kio au plus)");
    const auto screened = screen_run(body, board_days(now));
    if (const Refusal* refused = std::get_if<Refusal>(&screened))
        return error_reply(422, refused->reason);
    const std::string hash = sha256_hex(body);
    // A run already kept is not played again.
    const Result<bool> known = store.holds(hash);
    if (!known.ok()) return store_failure(known.error());
    if (known.value()) return error_reply(422, kDuplicate);
    // A run already played and refused is answered from the cache without being played again.
    if (const auto reason = refused ? refused->reason(hash) : std::nullopt)
        return error_reply(422, *reason);
    // Without a gate no pass is taken and the run plays on this thread; with one, enter may block
    // until a slot frees, and the pass keeps its slot until this function returns, through the
    // store write.
    const std::optional<VerifyGate::Pass> pass = gate ? std::optional(gate->enter()) : std::nullopt;
    if (pass && !pass->admitted()) {
        Reply reply = error_reply(503, "serveur occupé, réessayez dans un instant");
        reply.headers.emplace_back("Retry-After", "2");
        return reply;
    }
    // Played behind the gate (the server), a run is played below the requests' priority.
    std::variant<VerifiedRun, Refusal> checked = Refusal{};
    const auto play = [&] { checked = prove_run(std::get<Replay>(screened)); };
    if (pass) {
        run_at_low_priority(play);
    } else {
        play();
    }
    if (const Refusal* refusal = std::get_if<Refusal>(&checked)) {
        // Recording the reason lets a resubmission of the same bytes be refused at the cache
        // check.
        if (refused) refused->add(hash, refusal->reason);
        return error_reply(422, refusal->reason);
    }
    const VerifiedRun& run = std::get<VerifiedRun>(checked);
    const StoredRun stored{run.day,
                           std::string(name),
                           run.centiseconds,
                           run.steps,
                           now,
                           hash,
                           std::vector<std::uint8_t>(body.begin(), body.end())};
    const Result<Added> added = store.add(stored);
    if (!added.ok()) return store_failure(added.error());
    // Two servers may have played the same run at once: the database kept one.
    if (added.value().duplicate) return error_reply(422, kDuplicate);
    const json answer = {{"id", added.value().id},
                         {"rang", added.value().rank},
                         {"temps", seconds_value(run.centiseconds)},
                         {"jour", run.day},
                         {"nom", stored.name},
                         {"relecture", replay_address(added.value().id)}};
    // The time is sent in seconds from centiseconds, e.g. 12345 becomes 123.45, and Location
    // points at the stored replay.
    Reply reply{201, "application/json; charset=utf-8", answer.dump(), {}};
    reply.headers.emplace_back("Location", replay_address(added.value().id));
    return reply;
}

Reply day_board(Store& store, std::string_view day_text) {
    const auto day = digits(day_text, 8);
    // Exactly eight digits are required, so shorter, longer or signed texts are 404; the number is
    // used as given, without checking it forms a calendar day.
    if (!day || day_text.size() != 8) return error_reply(404, "jour inconnu (AAAAMMJJ)");
    const auto lines = store.day(static_cast<std::uint32_t>(*day), kBoardLines);
    if (!lines.ok()) return store_failure(lines.error());
    json parties = json::array();
    for (const BoardLine& line : lines.value()) {
        parties.push_back({{"rang", line.rank},
                           {"nom", line.name},
                           {"temps", seconds_value(line.centiseconds)},
                           {"quand", utc_time_text(line.when)},
                           {"relecture", replay_address(line.id)}});
    }
    const json answer = {{"jour", *day}, {"parties", std::move(parties)}};
    return {200, "application/json; charset=utf-8", answer.dump(), {}};
}

Reply replay_file(Store& store, std::string_view file) {
    if (!file.ends_with(".rpl")) return error_reply(404, "relecture inconnue");
    // The part before .rpl must be 1 to 18 digits: 42.rpl gives id 42, while .rpl alone or a
    // non-digit name is 404.
    const auto id = digits(file.substr(0, file.size() - 4), 18);
    if (!id) return error_reply(404, "relecture inconnue");
    const auto bytes = store.replay(static_cast<std::int64_t>(*id));
    if (!bytes.ok()) return store_failure(bytes.error());
    if (!bytes.value()) return error_reply(404, "relecture inconnue");
    Reply reply{200,
                "application/octet-stream",
                std::string(bytes.value()->begin(), bytes.value()->end()),
                {}};
    // A run's replay never changes once kept.
    reply.headers.emplace_back("Cache-Control", "public, max-age=31536000, immutable");
    return reply;
}

Reply home_page(Store& store, std::int64_t now, const PageLinks& links) {
    // Both days' boards must load; either failure turns the whole page into a 503.
    const BoardDays days = board_days(now);
    const auto today = store.day(days.today, kBoardLines);
    if (!today.ok()) return store_failure(today.error());
    const auto yesterday = store.day(days.yesterday, kBoardLines);
    if (!yesterday.ok()) return store_failure(yesterday.error());
    return {200,
            "text/html; charset=utf-8",
            board_page({{days.today, today.value()}, {days.yesterday, yesterday.value()}},
                       days.today, links),
            {}};
}

}  // namespace pyrelle
