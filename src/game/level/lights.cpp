// The level's light sources and the light the simulation measures with them.
#include <cmath>

#include "engine/light/falloff.hpp"
#include "engine/math/float_math.hpp"
#include "game/level/level.hpp"
#include "game/level/lights.hpp"
#include "game/world/world.hpp"

namespace pyrelle {

namespace {

void add_light(std::vector<LightSource>& out, float x, float y, float radius, float r, float g,
               float b, float intensity) {
    out.push_back(LightSource{x, y, radius, r, g, b, intensity});
}

// The lantern's index phase-shifts the sines, so neighbouring lanterns flicker apart.
void add_lantern_lights(const Level& level, std::vector<LightSource>& out) {
    const float t = level.time;
    for (std::size_t i = 0; i < level.lanterns.size(); ++i) {
        const Lantern& l = level.lanterns[i];
        const float fi = static_cast<float>(i);
        if (l.lit) {
            const float flicker = 1.0f + 0.06f * fmath::sin(1.7f * fi + 9.0f * t) +
                                  0.04f * fmath::sin(fi + 23.0f * t);
            // Radius grows from 14 px at glow 0 to 110 px at glow 1; the flicker stays between 0.9
            // and 1.1, so intensity runs from 0.99 to 1.21.
            add_light(out, l.x, l.y, l.glow * 96.0f + 14.0f, 1.0f, 0.62f, 0.30f, flicker * 1.1f);
        } else {
            // Unlit lanterns give a dim 16 px ember whose intensity pulses between 0.15 and 0.35.
            add_light(out, l.x, l.y, 16.0f, 1.0f, 0.45f, 0.20f,
                      0.25f + 0.1f * fmath::sin(fi + 2.0f * t));
        }
    }
}

// Scales with exit_progress a: the rift goes from radius 14 and intensity 0.2 at a = 0 to 84 and
// 1.1 at a = 1. The Source spans 30 to 160 px, with (a + 0.35) times a slow pulse between 0.7 and
// 1.0.
void add_exit_light(const Level& level, std::vector<LightSource>& out) {
    const float a = level.exit_progress;
    const Vec2 p = level.exit_pos;
    if (level.depth < kSourceDepth) {
        add_light(out, p.x, p.y, 70.0f * a + 14.0f, 0.45f, 0.75f, 1.0f, 0.9f * a + 0.2f);
    } else {
        const float pulse = 0.85f + 0.15f * fmath::sin(1.3f * level.time);
        add_light(out, p.x, p.y, 130.0f * a + 30.0f, 1.0f, 0.95f, 0.8f, (a + 0.35f) * pulse);
    }
}

// Crystals at glow 0.02 or below add nothing. Radius caps at glow 1 (38 px), while intensity caps
// later, at glow 1.2 (0.9).
void add_crystal_lights(const Level& level, std::vector<LightSource>& out) {
    for (const Crystal& c : level.crystals)
        if (c.glow > 0.02f)
            add_light(out, c.x, c.y, std::min(c.glow, 1.0f) * 38.0f, 0.5f, 0.8f, 1.0f,
                      std::min(c.glow, 1.2f) * 0.75f);
}

void add_firefly_light(const Level& level, std::vector<LightSource>& out) {
    // Radius is 22 + 70·energy, cut to 72% at night: at energy 0.5 that is 57 px, or about 41 px
    // at night.
    float radius = 70.0f * level.energy + 22.0f;
    if (level.night) radius *= 0.72f;
    const float intensity =
        (1.0f + 0.03f * fmath::sin(13.0f * level.time)) * (0.75f + 0.6f * level.energy);
    add_light(out, level.firefly_pos.x, level.firefly_pos.y, radius, 1.0f, 0.9f, 0.55f, intensity);
}

void add_burst_light(const Level& level, std::vector<LightSource>& out) {
    if (!level.burst_flash) return;
    // burst_flash counts up, so k falls from 1 toward 0 as it nears 0.6. The radius shrinks from
    // 80 toward 32 px and the intensity from 1.4 toward 0.
    const float k = 1.0f - *level.burst_flash / 0.6f;
    add_light(out, level.firefly_pos.x, level.firefly_pos.y, (0.6f * k + 0.4f) * 80.0f, 1.0f, 0.95f,
              0.8f, 1.4f * k);
}

}  // namespace

// Groups are appended in this fixed order whatever the bit order in groups, and out is never
// cleared here, so callers clear it first, as step_shades does.
void build_lights(const Level& level, LightGroups groups, std::vector<LightSource>& out) {
    if (groups & kLanternLights) add_lantern_lights(level, out);
    if (groups & kExitLight) add_exit_light(level, out);
    if (groups & kCrystalLights) add_crystal_lights(level, out);
    if (groups & kFireflyLight) add_firefly_light(level, out);
    if (groups & kBurstLight) add_burst_light(level, out);
    if (groups & kCompanionLights)
        for (const Companion& c : level.companions)
            add_light(out, c.x, c.y, 28.0f, 1.0f, 0.9f, 0.55f, 0.45f);
    if ((groups & kLostCompanionLight) && level.lost_companion)
        add_light(out, level.lost_companion->x, level.lost_companion->y, 18.0f, 1.0f, 0.9f, 0.5f,
                  0.25f);
    if (groups & kPollenLights)
        for (const PollenGrain& p : level.pollen)
            if (p.present) add_light(out, p.x, p.y, 18.0f, 0.65f, 1.0f, 0.35f, 0.45f);
}

// Sums intensity × falloff over each source whose radius exceeds the distance and that sees the
// point; the negated test also skips a NaN distance. With no sources it returns 0.
float light_at(const std::vector<LightSource>& lights, const Cave& cave, float x, float y) {
    float total = 0.0f;
    for (const LightSource& s : lights) {
        const float dx = x - s.x;
        const float dy = y - s.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (!(d < s.radius)) continue;
        if (!line_of_sight(cave, Vec2{s.x, s.y}, Vec2{x, y})) continue;
        total += s.intensity * light_falloff(d, s.radius);
    }
    return total;
}

bool line_of_sight(const Cave& cave, Vec2 a, Vec2 b) {
    return cave_path_clear(tiles_of(cave), a.x, a.y, b.x, b.y, kCellSizeF);
}

}  // namespace pyrelle
