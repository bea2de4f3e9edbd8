#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/image/canvas.hpp"

namespace pyrelle {

// "m:ss" of a duration in seconds: negative counts as 0, minutes are not capped.
std::string format_time(float seconds);

// Every pixel scaled by k, each channel clamped and truncated.
void darken(Canvas& canvas, float k);

// The part after the decimal point (of a non-negative clock value).
inline float fraction(float v) {
    return v - std::floor(v);
}

// Each channel rounded half away from zero and clamped.
inline std::uint32_t rounded_rgb(float r, float g, float b) {
    return pack_rgb(round_channel(r), round_channel(g), round_channel(b));
}

// (r, g, b) x f, each channel clamped and truncated.
std::uint32_t faded(float r, float g, float b, float f);

// Text whose middle is the middle of the 320-pixel view, and text whose last column is 314.
void draw_centred(Canvas& canvas, std::int32_t y, std::string_view text, std::uint32_t colour,
                  std::int32_t scale = 1);
void draw_right_aligned(Canvas& canvas, std::int32_t y, std::string_view text,
                        std::uint32_t colour);

}  // namespace pyrelle
