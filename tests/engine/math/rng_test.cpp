#include "engine/math/rng.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace pyrelle {
namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kStar = 0x2545F4914F6CDD1Dull;

// 64-bit product from 32-bit halves: a second route to the wrapping multiply.
std::uint64_t mul_by_halves(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a_lo = a & 0xFFFFFFFFu, a_hi = a >> 32;
    const std::uint64_t b_lo = b & 0xFFFFFFFFu, b_hi = b >> 32;
    const std::uint64_t low = a_lo * b_lo;
    const std::uint64_t cross = (a_lo * b_hi + a_hi * b_lo) & 0xFFFFFFFFu;
    return low + (cross << 32);
}

// The xorshift step computed bit by bit as a linear map over GF(2).
std::uint64_t xorshift_bitwise(std::uint64_t s) {
    auto bit = [](std::uint64_t v, int i) -> std::uint64_t {
        return (i >= 0 && i < 64) ? (v >> i) & 1u : 0u;
    };
    std::uint64_t a = 0, b = 0, c = 0;
    for (int i = 0; i < 64; ++i)
        a |= (bit(s, i) ^ bit(s, i + 12)) << i;
    for (int i = 0; i < 64; ++i)
        b |= (bit(a, i) ^ bit(a, i - 25)) << i;
    for (int i = 0; i < 64; ++i)
        c |= (bit(b, i) ^ bit(b, i + 27)) << i;
    return c;
}

// Inverse of the whole draw: the state that makes next_u64 return `output`.
std::uint64_t state_before_output(std::uint64_t output) {
    std::uint64_t inv = kStar;  // Newton's iteration for the inverse modulo 2^64
    for (int i = 0; i < 6; ++i)
        inv *= 2 - kStar * inv;
    std::uint64_t x = output * inv;
    x ^= (x >> 27) ^ (x >> 54);
    x ^= (x << 25) ^ (x << 50);
    x ^= (x >> 12) ^ (x >> 24) ^ (x >> 36) ^ (x >> 48) ^ (x >> 60);
    return x;
}

TEST(Rng, SeedingMatchesPublishedSplitmix64Outputs) {
    // The first three outputs of splitmix64 started from 0, as published with the generator;
    // the n-th output is the finaliser of n * golden, i.e. our seeding of (n - 1) * golden.
    struct Case {
        std::uint64_t seed, published;
    };
    const Case cases[] = {
        {0, 0xE220A8397B1DCDAFull},
        {kGolden, 0x6E789E6AA1B965F4ull},
        {kGolden * 2, 0x06C45D188009454Full},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rng::seeded(c.seed).state, c.published | 1u) << std::hex << c.seed;
}

TEST(Rng, SeedWhoseFinaliserGivesZeroStillYieldsNonZeroState) {
    // Every finaliser step maps 0 to 0, so seed + golden = 0 gives output 0.
    EXPECT_EQ(Rng::seeded(0 - kGolden).state, 1u);
}

TEST(Rng, NextU64IsXorshift64Star) {
    // Python's big integers, run once by hand, give these draws after seeding with 42.
    Rng rng = Rng::seeded(42);
    EXPECT_EQ(rng.state, 0xBDD732262FEB6E95ull);
    EXPECT_EQ(rng.next_u64(), 0x31B0ECE7C4F697A2ull);
    EXPECT_EQ(rng.next_u64(), 0x9008A3B1CB686F03ull);
    EXPECT_EQ(rng.next_u64(), 0x7C7173ABD97BE16Full);
}

TEST(Rng, NextU64AgreesWithBitwiseModelOverManyDraws) {
    for (std::uint64_t seed : {1ull, 7ull, 0xDEADBEEFull, ~0ull}) {
        Rng rng = Rng::seeded(seed);
        std::uint64_t model = rng.state;
        for (int i = 0; i < 200; ++i) {
            model = xorshift_bitwise(model);
            ASSERT_EQ(rng.next_u64(), mul_by_halves(model, kStar)) << seed << " draw " << i;
            ASSERT_EQ(rng.state, model);
            ASSERT_NE(rng.state, 0u);
        }
    }
}

TEST(Rng, NextF32SpansZeroToJustBelowOne) {
    struct Case {
        std::uint64_t output;
        float want;
    };
    const Case cases[] = {
        {0xFFFFFFFFFFFFFFFFull, 16777215.0f / 16777216.0f},  // largest: 1 - 2^-24
        {0x000000FFFFFFFFFFull, 0.0f},                       // low 40 bits are dropped
        {0x8000000000000000ull, 0.5f},
        {0x0000010000000000ull, 1.0f / 16777216.0f},
    };
    for (const Case& c : cases) {
        Rng rng{state_before_output(c.output)};
        Rng check = rng;
        ASSERT_EQ(check.next_u64(), c.output);  // the inverse is right
        const float v = rng.next_f32();
        EXPECT_EQ(v, c.want) << std::hex << c.output;
        EXPECT_LT(v, 1.0f);
        EXPECT_EQ(rng.state, check.state);  // one draw
    }
}

TEST(Rng, RangeTakesOneDrawAndPlainModulo) {
    struct Case {
        std::int32_t lo, hi;
    };
    const Case cases[] = {{3, 6}, {0, 1}, {-5, 5}, {-2147483647 - 1, 2147483647}, {7, 8}};
    for (const Case& c : cases) {
        Rng rng = Rng::seeded(99);
        for (int i = 0; i < 50; ++i) {
            Rng copy = rng;
            const std::uint64_t raw = copy.next_u64();
            const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(c.hi) -
                                                                  static_cast<std::int64_t>(c.lo));
            const std::int64_t want =
                static_cast<std::int64_t>(c.lo) + static_cast<std::int64_t>(raw % span);
            const std::int32_t got = rng.range(c.lo, c.hi);
            ASSERT_EQ(got, want) << c.lo << ".." << c.hi;
            ASSERT_GE(got, c.lo);
            ASSERT_LT(got, c.hi);
            ASSERT_EQ(rng.state, copy.state);
        }
    }
}

TEST(RngDeathTest, EmptyRangeStops) {
    EXPECT_DEATH(
        {
            Rng rng = Rng::seeded(1);
            rng.range(4, 4);
        },
        "assertion failed: hi > lo");
    EXPECT_DEATH(
        {
            Rng rng = Rng::seeded(1);
            rng.range(5, 2);
        },
        "assertion failed: hi > lo");
}

TEST(CellHash, MatchesWideArithmetic) {
    // The same hash done in 64-bit arithmetic, masking to 32 bits after every step.
    auto wide = [](std::int64_t x, std::int64_t y, std::uint64_t salt) {
        const std::uint64_t mask = 0xFFFFFFFFu;
        const std::uint64_t ux = static_cast<std::uint64_t>(x) & mask;
        const std::uint64_t uy = static_cast<std::uint64_t>(y) & mask;
        std::uint64_t h = ((ux * 0x8DA6B343u) & mask) ^ ((uy * 0xD8163841u) & mask) ^ salt;
        h ^= h >> 13;
        h = (h * 0x5BD1E995u) & mask;
        h ^= h >> 15;
        return static_cast<std::uint32_t>(h);
    };
    const std::int32_t coords[] = {0, 1, -1, 17, -300, 2147483647, -2147483647 - 1};
    for (std::int32_t x : coords)
        for (std::int32_t y : coords)
            for (std::uint32_t salt : {0u, 0x983BB0C1u, 0xFFFFFFFFu})
                EXPECT_EQ(cell_hash(x, y, salt), wide(x, y, salt)) << x << "," << y;
}

TEST(CellHash, ZeroCellWithSaltOneByHand) {
    // h = 1; h ^= 0; h *= 0x5BD1E995; h ^= h >> 15.
    const std::uint32_t m = 0x5BD1E995u;
    EXPECT_EQ(cell_hash(0, 0, 1), m ^ (m >> 15));
}

}  // namespace
}  // namespace pyrelle
