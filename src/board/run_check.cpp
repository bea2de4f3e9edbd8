/*
 * Decides whether submitted bytes become a ranked run: screen_run refuses anything it can judge
 * without playing, prove_run plays the decoded replay and compares its end with the recorded one,
 * and check_run chains the two. The time ranked comes from the replayed game, converted to
 * hundredths, and the SHA-256 of the bytes gives the run's key.
 */
#include "board/run_check.hpp"

#include <openssl/evp.h>

#include "engine/math/civil_date.hpp"
#include "game/records/records.hpp"
#include "game/replay.hpp"
#include "game/replay_play.hpp"

namespace pyrelle {
namespace {

// A seed that reads as a day YYYYMMDD of the calendar (the caves of other days).
bool is_day_number(std::uint64_t seed) {
    // Month and day are checked loosely, so 20260231 passes here; only today's or yesterday's
    // number gets through screen_run afterwards.
    if (seed < 10000101 || seed > 99991231) return false;
    const std::uint64_t month = seed / 100 % 100;
    const std::uint64_t day = seed % 100;
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Options that change the game itself: the development helpers, a start deeper than the
// title, and the automatic pilot, whose runs are nobody's.
bool plain_start(const ReplayStart& s) {
    return !s.depth && s.companions == 0 && !s.autopilot && !s.warp_exit && !s.warp_water &&
           !s.warp_lost && !s.moths_near && !s.light_all;
}

}  // namespace

BoardDays board_days(std::int64_t unix_seconds) {
    // Yesterday is the UTC date of the same instant 86400 seconds earlier.
    return {date_number(utc_date(unix_seconds)), date_number(utc_date(unix_seconds - 86400))};
}

std::int64_t centiseconds_of(float seconds) {
    // The digits of the two-decimal text are read with the point dropped: "509.29" gives 50929,
    // the same figure the records write.
    const std::string text = two_decimals(seconds);  // "509.29"
    std::int64_t value = 0;
    for (const char c : text)
        if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
    return value;
}

std::string seconds_text(std::int64_t centiseconds) {
    // Cents below 10 get a zero: 50905 gives "509" + ".0" + "5" = "509.05".
    const std::int64_t cents = centiseconds % 100;
    return std::to_string(centiseconds / 100) + (cents < 10 ? ".0" : ".") + std::to_string(cents);
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // For SHA-256, `size` comes back as 32, giving 64 hexadecimal digits.
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 15]);
    }
    return text;
}

std::variant<Replay, Refusal> screen_run(std::span<const std::uint8_t> bytes,
                                         const BoardDays& days) {
    // Size is checked before decoding, so an oversized file is never read.
    if (bytes.size() > kMaxRunBytes) return Refusal{"fichier trop grand (64 Kio au plus)"};
    Result<Replay> decoded = decode_replay(bytes);
    if (!decoded.ok()) return Refusal{"pas une relecture de Pyrelle : " + decoded.error()};
    const Replay& replay = decoded.value();
    const std::uint64_t seed = replay.start.seed;
    if (!is_day_number(seed) || !plain_start(replay.start))
        return Refusal{"pas une partie de la caverne du jour"};
    // The seed is compared with both days from the same clock reading, so a run sent just after
    // midnight UTC still counts for its day.
    if (seed != days.today && seed != days.yesterday)
        return Refusal{"partie d'une autre journée qu'aujourd'hui ou hier (UTC)"};
    if (replay.start.night)
        return Refusal{"partie de nuit : le classement ne compte que les parties de jour"};
    if (replay.end.steps > kMostRunSteps)
        return Refusal{"partie plus longue que la plus longue partie plausible (une heure)"};
    // The recorded end is only a claim here; prove_run checks it by playing the replay.
    if (replay.end.screen != Screen::Victory || replay.end.depth != kSourceDepth)
        return Refusal{"la partie ne finit pas sur une victoire"};
    return std::move(decoded).value();
}

std::variant<VerifiedRun, Refusal> prove_run(const Replay& replay) {
    const PlayedReplay played = play_replay(replay);
    // Playing must reproduce the recorded end exactly, or the run is refused.
    if (played.end != replay.end)
        return Refusal{"la relecture ne finit pas comme la partie enregistrée"};
    // The title switches to night with the arrows once a best time is known.
    if (played.night)
        return Refusal{"partie de nuit : le classement ne compte que les parties de jour"};
    // The seed fits in 32 bits because is_day_number capped it at 99991231.
    return VerifiedRun{static_cast<std::uint32_t>(replay.start.seed),
                       centiseconds_of(played.run_time), replay.end.steps};
}

std::variant<VerifiedRun, Refusal> check_run(std::span<const std::uint8_t> bytes,
                                             const BoardDays& days) {
    const auto screened = screen_run(bytes, days);
    if (const Refusal* refused = std::get_if<Refusal>(&screened)) return *refused;
    return prove_run(std::get<Replay>(screened));
}

}  // namespace pyrelle
