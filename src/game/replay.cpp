/*
 * Encodes and decodes replay files, and records and plays back the key state of each step. A file
 * holds the signature and a version byte, then the run's start: seed, flags and the optional
 * values the flags announce. Run-length key runs follow, then the end check: screen, depth, step
 * count and state. All of it is little-endian, with counts in LEB128. Reader keeps only its first
 * error and returns zeros after it, so decoding reads to the end and reports that one error.
 * ReplayRecorder merges identical consecutive steps into runs, and ReplayPlayer hands them out one
 * step per call.
 */
#include "game/replay.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/files/file_replace.hpp"
#include "engine/files/small_file.hpp"

namespace pyrelle {
namespace {

constexpr std::uint8_t kSignature[8] = {'P', 'Y', 'R', 'E', 'L', 'L', 'E', 0x1A};
constexpr std::uint8_t kVersion = 1;
// This matches pack_keys, which uses bits 0 to 6 only.
constexpr std::uint8_t kKeyBits = 0x7F;  // the seven keys; the top bit is never set

// Flags of the start, in this order.
enum StartFlag : std::uint16_t {
    kNight = 1u << 0,
    kAutopilot = 1u << 1,
    kWarpExit = 1u << 2,
    kWarpWater = 1u << 3,
    kWarpLost = 1u << 4,
    kMothsNear = 1u << 5,
    kLightAll = 1u << 6,
    kHasDepth = 1u << 7,
    kHasBestTime = 1u << 8,
    kHasBestTimeNight = 1u << 9,
};
// (1 << 10) - 1 is 0x3FF, bits 0 to 9, one for each flag above. Since these positions are stored
// in files, moving one makes older files read differently.
constexpr std::uint16_t kKnownFlags = (1u << 10) - 1;

const char* const kTruncated = "fichier tronqué";
const char* const kInvalid = "données invalides";

// Little-endian writer.
struct Writer {
    std::vector<std::uint8_t> out;

    void bytes(std::span<const std::uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); }
    template <typename T>
    void fixed(T value) {
        // For example, fixed<std::uint16_t>(0x1234) appends 0x34 and then 0x12.
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
    }
    void time(float seconds) {
        std::uint32_t bits = 0;
        // The float's bit pattern is stored as is, so reading it back gives exactly the same
        // value.
        std::memcpy(&bits, &seconds, sizeof bits);
        fixed(bits);
    }
    // LEB128: seven bits a byte, low bits first.
    void varint(std::uint32_t value) {
        // For example, 300 becomes 0xAC (its low seven bits 0x2C with the continuation bit), then
        // 0x02.
        while (value >= 0x80) {
            out.push_back(static_cast<std::uint8_t>(value | 0x80));
            value >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(value));
    }
};

// Little-endian reader that records the first problem and reads zeros after it.
struct Reader {
    std::span<const std::uint8_t> in;
    std::size_t at = 0;
    const char* error = nullptr;

    void fail(const char* why) {
        if (!error) error = why;
    }
    std::size_t left() const { return in.size() - at; }
    template <typename T>
    T fixed() {
        // Once an error is set, nothing more is consumed and every read gives 0.
        if (error || left() < sizeof(T)) {
            fail(kTruncated);
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<std::uint64_t>(in[at + i]) << (8 * i);
        at += sizeof(T);
        return static_cast<T>(value);
    }
    std::optional<float> time() {
        const std::uint32_t bits = fixed<std::uint32_t>();
        float seconds = 0;
        std::memcpy(&seconds, &bits, sizeof seconds);
        // The value is still returned, but the recorded error makes decode_replay fail.
        if (!std::isfinite(seconds) || seconds < 0.0f) fail(kInvalid);
        return seconds;
    }
    // The shortest LEB128 form of a 32-bit value only: one file, one reading.
    std::uint32_t varint() {
        std::uint64_t value = 0;
        for (int i = 0; i < 5; ++i) {
            const std::uint8_t b = fixed<std::uint8_t>();
            if (error) return 0;
            value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) {
                // A last byte of 0 after others is padding (0x80 0x00 for 0), and five bytes can
                // carry up to 35 bits. For example, four 0xFF bytes followed by 0x10 give 2^32,
                // which is refused.
                if ((i > 0 && b == 0) || value > std::numeric_limits<std::uint32_t>::max())
                    fail(kInvalid);
                return static_cast<std::uint32_t>(value);
            }
        }
        // Five bytes that all have the continuation bit set form a number too long for 32 bits.
        fail(kInvalid);
        return 0;
    }
};

std::uint16_t flags_of(const ReplayStart& s) {
    std::uint16_t flags = 0;
    const std::pair<bool, StartFlag> set[] = {
        {s.night, kNight},
        {s.autopilot, kAutopilot},
        {s.warp_exit, kWarpExit},
        {s.warp_water, kWarpWater},
        {s.warp_lost, kWarpLost},
        {s.moths_near, kMothsNear},
        {s.light_all, kLightAll},
        {s.depth.has_value(), kHasDepth},
        {s.records.best_time.has_value(), kHasBestTime},
        {s.records.best_time_night.has_value(), kHasBestTimeNight},
    };
    for (const auto& [on, flag] : set)
        flags |= on ? flag : 0;
    return flags;
}

// The fields are written in exactly the order read_start reads them, and a value is present only
// when its flag in flags_of is set.
void write_start(Writer& w, const ReplayStart& s) {
    w.fixed(s.seed);
    w.fixed(flags_of(s));
    if (s.depth) w.fixed(*s.depth);
    w.fixed(static_cast<std::uint8_t>(s.companions));
    w.fixed(s.records.best_depth);
    if (s.records.best_time) w.time(*s.records.best_time);
    if (s.records.best_time_night) w.time(*s.records.best_time_night);
}

ReplayStart read_start(Reader& r) {
    ReplayStart s;
    s.seed = r.fixed<std::uint64_t>();
    const std::uint16_t flags = r.fixed<std::uint16_t>();
    // Unknown bits fail the read, but reading goes on, so the offsets of later fields do not
    // matter.
    if (flags & ~kKnownFlags) r.fail(kInvalid);
    s.night = flags & kNight;
    s.autopilot = flags & kAutopilot;
    s.warp_exit = flags & kWarpExit;
    s.warp_water = flags & kWarpWater;
    s.warp_lost = flags & kWarpLost;
    s.moths_near = flags & kMothsNear;
    s.light_all = flags & kLightAll;
    if (flags & kHasDepth) s.depth = r.fixed<std::uint32_t>();
    s.companions = r.fixed<std::uint8_t>();
    s.records.best_depth = r.fixed<std::uint32_t>();
    if (flags & kHasBestTime) s.records.best_time = r.time();
    if (flags & kHasBestTimeNight) s.records.best_time_night = r.time();
    return s;
}

// The runs, refusing a count that the file cannot hold or that overflows 32 bits of steps.
std::vector<KeyRun> read_runs(Reader& r, const char*& too_many) {
    const std::uint32_t count = r.varint();
    std::vector<KeyRun> runs;
    if (r.error) return runs;
    // For example, with 10 bytes left at most 5 runs fit. A larger count fails before reserve, so
    // a damaged count cannot cause a huge allocation.
    if (count > r.left() / 2) {  // a run takes at least two bytes
        r.fail(kTruncated);
        return runs;
    }
    runs.reserve(count);
    std::uint64_t steps = 0;
    for (std::uint32_t i = 0; i < count && !r.error; ++i) {
        KeyRun run;
        run.keys = r.fixed<std::uint8_t>();
        run.count = r.varint();
        if ((run.keys & ~kKeyBits) != 0 || run.count == 0) r.fail(kInvalid);
        steps += run.count;
        // steps is 64-bit, and even 2^32 runs of at most 2^32 - 1 steps each cannot overflow it.
        if (steps > std::numeric_limits<std::uint32_t>::max()) too_many = "trop de pas";
        runs.push_back(run);
    }
    return runs;
}

std::uint64_t total_steps(const std::vector<KeyRun>& runs) {
    std::uint64_t steps = 0;
    for (const KeyRun& run : runs)
        steps += run.count;
    return steps;
}

const char* screen_name(Screen screen) {
    switch (screen) {
        case Screen::Title:
            return "titre";
        case Screen::Play:
            return "partie";
        case Screen::Pause:
            return "pause";
        case Screen::Death:
            return "extinction";
        case Screen::Descent:
            return "descente";
        case Screen::Victory:
            return "victoire";
    }
    // This is reached only by a value outside the listed screens, since the switch covers each of
    // them.
    return "?";
}

}  // namespace

std::uint8_t pack_keys(const Keys& k) {
    // Bit i is the i-th key in the order up, down, left, right, action, escape, mute, and
    // unpack_keys reverses it. For example, up with right gives 0b1001 = 9.
    return static_cast<std::uint8_t>(k.up << 0 | k.down << 1 | k.left << 2 | k.right << 3 |
                                     k.action << 4 | k.escape << 5 | k.mute << 6);
}

Keys unpack_keys(std::uint8_t p) {
    return {(p & 1) != 0,  (p & 2) != 0,  (p & 4) != 0, (p & 8) != 0,
            (p & 16) != 0, (p & 32) != 0, (p & 64) != 0};
}

std::vector<std::uint8_t> encode_replay(const Replay& replay) {
    Writer w;
    w.bytes(kSignature);
    w.fixed(kVersion);
    write_start(w, replay.start);
    w.varint(static_cast<std::uint32_t>(replay.runs.size()));
    for (const KeyRun& run : replay.runs) {
        w.fixed(run.keys);
        w.varint(run.count);
    }
    w.fixed(static_cast<std::uint8_t>(replay.end.screen));
    w.fixed(replay.end.depth);
    w.fixed(replay.end.steps);
    w.fixed(replay.end.state);
    return w.out;
}

Result<Replay> decode_replay(std::span<const std::uint8_t> bytes) {
    // The signature is checked before any reading, so a file of another kind gets its own message
    // instead of "truncated".
    if (bytes.size() < sizeof kSignature ||
        std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
        return Failure{"pas un fichier de relecture"};
    }
    Reader r{bytes, sizeof kSignature};
    const std::uint8_t version = r.fixed<std::uint8_t>();
    // A file that ends right after the signature is not reported here; its truncation surfaces
    // through r.error below.
    if (!r.error && version != kVersion)
        return Failure{"version " + std::to_string(version) + " non gérée"};
    Replay replay;
    replay.start = read_start(r);
    const char* too_many = nullptr;
    replay.runs = read_runs(r, too_many);
    if (too_many && !r.error) return Failure{too_many};
    const std::uint8_t screen = r.fixed<std::uint8_t>();
    // The byte is still converted after a failure; the recorded error rejects the whole file
    // below.
    if (screen > static_cast<std::uint8_t>(Screen::Victory)) r.fail(kInvalid);
    replay.end.screen = static_cast<Screen>(screen);
    replay.end.depth = r.fixed<std::uint32_t>();
    replay.end.steps = r.fixed<std::uint32_t>();
    replay.end.state = r.fixed<std::uint64_t>();
    if (r.error) return Failure{r.error};
    // Trailing bytes are refused, so each valid file has exactly one reading.
    if (r.left() != 0) return Failure{"données en trop à la fin"};
    // For example, runs of 3 and 5 steps need an end step count of 8.
    if (total_steps(replay.runs) != replay.end.steps) return Failure{kInvalid};
    return replay;
}

Result<Replay> read_replay(const std::filesystem::path& path) {
    const auto read = read_small_file(path, kMaxReplayBytes);
    if (!read.ok()) return Failure{read.error()};
    const std::string& bytes = read.value();
    return decode_replay({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

Result<void> write_replay(const std::filesystem::path& path, const Replay& replay) {
    return replace_file(path, encode_replay(replay));
}

void ReplayRecorder::add(const Keys& keys) {
    // Further steps are dropped, so the total of the runs stays equal to steps and fits the 32-bit
    // count in the file.
    if (steps == std::numeric_limits<std::uint32_t>::max()) return;  // 2 years of play: enough
    const std::uint8_t packed = pack_keys(keys);
    // A full run is not extended; the same keys then start a new run.
    if (!runs.empty() && runs.back().keys == packed &&
        runs.back().count < std::numeric_limits<std::uint32_t>::max()) {
        ++runs.back().count;
    } else {
        runs.push_back({packed, 1});
    }
    ++steps;
}

std::optional<Keys> ReplayPlayer::next() {
    // used counts the steps already given from runs[run]. Exhausted runs are skipped before each
    // step is handed out.
    while (run < runs.size() && used >= runs[run].count) {
        ++run;
        used = 0;
    }
    if (run >= runs.size()) return std::nullopt;
    ++used;
    return unpack_keys(runs[run].keys);
}

// The same skip as next(), done on copies so the player's position does not change: true exactly
// when next() would return nullopt.
bool ReplayPlayer::done() const {
    std::size_t r = run;
    std::uint32_t u = used;
    while (r < runs.size() && u >= runs[r].count) {
        ++r;
        u = 0;
    }
    return r >= runs.size();
}

std::string describe_mismatch(const ReplayCheck& want, const ReplayCheck& got) {
    auto where = [](const ReplayCheck& c) {
        return std::string(screen_name(c.screen)) + ", profondeur " + std::to_string(c.depth) +
               ", " + std::to_string(c.steps) + " pas";
    };
    const std::string lead = "la relecture ne finit pas comme la partie enregistrée : ";
    // When screen, depth and steps all match, only the state differs; otherwise the message
    // reports both places, as in "partie, profondeur 3, 120 pas au lieu de …".
    if (want.screen == got.screen && want.depth == got.depth && want.steps == got.steps)
        return lead + "état différent (" + where(got) + ")";
    return lead + where(got) + " au lieu de " + where(want);
}

}  // namespace pyrelle
