/*
 * Slow per-pixel versions of the channel clamp, rounding, glow and rectangle blend. They serve as
 * the expected side when the fast Canvas methods are compared on random input. A colour holds
 * three 8-bit channels at shifts 16, 8 and 0. Each written pixel is rebuilt from those channels
 * into a zeroed word, so its top byte ends cleared. glow adds a weighted copy of the colour and
 * saturates each channel, while blend_rect moves each channel toward the colour by alpha and
 * rounds.
 */
#pragma once
// The canvas primitives the fast ones are checked against, written as the rules state them:
// one pixel at a time, with the library's round().
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/image/canvas.hpp"

namespace pyrelle::reference {

inline std::uint32_t clamp_channel(float v) {
    // NaN and anything at or below zero give 0. Other values truncate toward zero, so 127.9 gives
    // 127.
    if (std::isnan(v) || v <= 0.0f) return 0;
    return v >= 255.0f ? 255u : static_cast<std::uint32_t>(v);
}

inline std::uint32_t round_channel(float v) {
    return clamp_channel(std::round(v));
}

inline std::uint32_t channel(std::uint32_t c, int shift) {
    return (c >> shift) & 255u;
}

inline void glow(Canvas& canvas, std::uint32_t colour, float cx, float cy, float radius,
                 float intensity) {
    const float rf = std::ceil(radius);
    // NaN gives 0, and the cap keeps r, and so -r, within int range.
    const long long r = std::isnan(rf) ? 0 : rf >= 2147483647.0f ? 2147483647 : (long long)rf;
    // True only for a negative r, which draws nothing.
    if (r < -r) return;
    const long long fx = static_cast<long long>(std::floor(cx));
    const long long fy = static_cast<long long>(std::floor(cy));
    for (long long i = -r; i <= r; ++i) {
        for (long long j = -r; j <= r; ++j) {
            const long long x = fx + j, y = fy + i;
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float dy = static_cast<float>(y) + 0.5f - cy;
            // A zero or NaN radius makes d infinite or NaN, and the negated test below skips both.
            const float d = std::sqrt(dx * dx + dy * dy) / radius;
            if (!(d < 1.0f) || !canvas.contains(x, y)) continue;
            const float w = (1.0f - d) * (1.0f - d) * intensity;
            std::uint32_t& p = canvas.pixels[static_cast<std::size_t>(x + y * canvas.width)];
            std::uint32_t out = 0;
            for (int shift : {16, 8, 0}) {
                const std::uint32_t add =
                    clamp_channel(w * static_cast<float>(channel(colour, shift)));
                out |= std::min(channel(p, shift) + add, 255u) << shift;
            }
            p = out;
        }
    }
}

inline void blend_rect(Canvas& canvas, std::int32_t x, std::int32_t y, std::int32_t w,
                       std::int32_t h, std::uint32_t colour, float alpha) {
    if (w <= 0 || h <= 0) return;
    const float t = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
    // The bounds are in long long so that y + h cannot overflow int32; the same holds for x + w
    // below.
    for (long long row = y; row < static_cast<long long>(y) + h; ++row) {
        for (long long col = x; col < static_cast<long long>(x) + w; ++col) {
            if (!canvas.contains(col, row)) continue;
            std::uint32_t& p = canvas.pixels[static_cast<std::size_t>(col + row * canvas.width)];
            std::uint32_t out = 0;
            for (int shift : {16, 8, 0}) {
                const float old = static_cast<float>(channel(p, shift));
                const float now = static_cast<float>(channel(colour, shift));
                // With t 0.5, a channel going from 0 toward 255 gives 127.5, which round() takes
                // to 128.
                out |= round_channel(old + (now - old) * t) << shift;
            }
            p = out;
        }
    }
}

}  // namespace pyrelle::reference
