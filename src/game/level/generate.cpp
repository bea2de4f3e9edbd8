/*
 * Builds a level from a depth and a seed. It carves a cave sized by depth and sorts its cells into
 * open, clear and roomy. It picks a start, floods distances from it and puts the exit at the
 * farthest clear cell. Lanterns are spread by farthest-point choice. Biome features, pollen, the
 * lost companion, shades and moths then draw from the level's seeded generator. The call order is
 * part of the result, because every draw shifts the later ones, and max_distance must be filled
 * before the companion and shades read it.
 */
#include "game/level/generate.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "game/world/carve.hpp"
#include "game/world/world.hpp"

namespace pyrelle {

namespace {

constexpr std::int32_t kMaxWidth = 130;
constexpr std::int32_t kMaxHeight = 85;
constexpr float kBannerTime = 4.0f;

// Sizes grow with depth up to the Source's; 64-bit sums keep any u32 depth from wrapping.
std::int32_t cave_width(std::uint32_t depth) {
    // Width reaches its cap at depth 10, where 56 + 80 = 136 is cut to 130. Depth 3 gives 80.
    return static_cast<std::int32_t>(
        std::min<std::uint64_t>(56 + 8 * std::uint64_t{depth}, kMaxWidth));
}
std::int32_t cave_height(std::uint32_t depth) {
    // Height also reaches its cap at depth 10, where 86 is cut to 85. Depth 3 gives 51.
    return static_cast<std::int32_t>(
        std::min<std::uint64_t>(36 + 5 * std::uint64_t{depth}, kMaxHeight));
}

std::int64_t nearest_squared_distance(Cell c, const std::vector<Cell>& points) {
    // An empty list gives the largest int64, so any cell counts as far from nothing.
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (const Cell& p : points)
        best = std::min(best, squared_distance(c, p));
    return best;
}

template <typename T>
const T& pick(const std::vector<T>& list, Rng& rng) {
    // Draws an index from the generator over the list's size, consuming one value of level.rng.
    return list[static_cast<std::size_t>(rng.range(0, static_cast<std::int32_t>(list.size())))];
}

// Everything generation computes on the way that does not stay in the Level.
struct Layout {
    std::vector<Cell> open, roomy, clear;
    Cell start;
    Cell exit;
    std::vector<Cell> reserved;  // start, exit, then every lantern: the avoid list
    std::int32_t max_distance = -1;
};

// A cell is roomy when the 5 x 5 block around it is open and on the grid (clearance 2),
// clear when the 3 x 3 block is (clearance 1). Counted with a summed-area table of blocked
// cells over the grid and a margin of two blocked cells around it.
void list_cells(const Cave& cave, Layout& layout) {
    constexpr std::int32_t kPad = 2;
    const std::int32_t pw = cave.width + 2 * kPad;
    const std::int32_t ph = cave.height + 2 * kPad;
    const std::size_t stride = static_cast<std::size_t>(pw) + 1;
    // One extra row and column of zeros let the block sums index at x0 and y0 without edge checks.
    std::vector<std::int32_t> sums(stride * (static_cast<std::size_t>(ph) + 1), 0);
    for (std::int32_t y = 0; y < ph; ++y) {
        std::int32_t row = 0;
        for (std::int32_t x = 0; x < pw; ++x) {
            // Cells off the grid count as blocked here, so the margin makes blocks that hang over
            // the edge non-zero.
            row += is_open(cave, x - kPad, y - kPad) ? 0 : 1;
            // A running row sum added to the entry above gives the two-dimensional prefix sum.
            sums[static_cast<std::size_t>(x + 1) + static_cast<std::size_t>(y + 1) * stride] =
                sums[static_cast<std::size_t>(x + 1) + static_cast<std::size_t>(y) * stride] + row;
        }
    }
    // Blocked cells within r of (x, y), in grid coordinates.
    const auto blocked_around = [&](std::int32_t x, std::int32_t y, std::int32_t r) {
        const auto at = [&](std::int32_t px, std::int32_t py) {
            return sums[static_cast<std::size_t>(px) + static_cast<std::size_t>(py) * stride];
        };
        const std::int32_t x0 = x + kPad - r, x1 = x + kPad + r + 1;
        const std::int32_t y0 = y + kPad - r, y1 = y + kPad + r + 1;
        // Inclusion-exclusion over the padded table. With r = 2 the block spans x − 2 to x + 2,
        // that is 5 × 5 cells.
        return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
    };
    for (std::int32_t y = 0; y < cave.height; ++y) {
        for (std::int32_t x = 0; x < cave.width; ++x) {
            if (cave.tiles[cave.index(x, y)] == static_cast<std::uint8_t>(Tile::Rock)) continue;
            layout.open.push_back({x, y});
            if (blocked_around(x, y, 2) == 0) layout.roomy.push_back({x, y});
            if (blocked_around(x, y, 1) == 0) layout.clear.push_back({x, y});
        }
    }
}

// The farthest clear cell on the flood from the start, the later one on ties.
Cell farthest_clear_cell(const Layout& layout, const DistanceField& d) {
    if (layout.clear.empty()) return layout.start;
    Cell best = layout.clear.front();
    for (const Cell& c : layout.clear)
        if (d.at(c.x, c.y) >= d.at(best.x, best.y)) best = c;
    return best;
}

std::uint32_t lantern_count(std::uint32_t depth) {
    // Depths 0 to 3 give 2 to 5 lanterns, and every deeper depth gives 6.
    return depth < 4 ? depth + 2 : 6;
}

// Farthest-point placement: no randomness, each lantern as far as possible from the rest.
// Each clear cell keeps its squared distance to the nearest reserved point, lowered as
// points are added: the same minimum as taken over the whole list every time.
void place_lanterns(Level& level, Layout& layout) {
    if (layout.clear.empty()) return;
    // Holds each clear cell's squared distance to the nearest reserved point.
    std::vector<std::int64_t> gap(layout.clear.size());
    for (std::size_t i = 0; i < layout.clear.size(); ++i)
        gap[i] = nearest_squared_distance(layout.clear[i], layout.reserved);
    for (std::uint32_t n = lantern_count(level.depth); n > 0; --n) {
        std::size_t best = 0;
        std::int64_t best_gap = -1;
        for (std::size_t i = 0; i < layout.clear.size(); ++i) {
            // Starting from −1 and using >= always picks a cell, the last one on ties. A chosen
            // cell's gap drops to 0, so it comes back only once every gap is 0.
            if (gap[i] >= best_gap) {
                best = i;
                best_gap = gap[i];
            }
        }
        const Cell chosen = layout.clear[best];
        layout.reserved.push_back(chosen);
        for (std::size_t i = 0; i < layout.clear.size(); ++i)
            gap[i] = std::min(gap[i], squared_distance(layout.clear[i], chosen));
        const Vec2 at = cell_centre(chosen.x, chosen.y);
        level.lanterns.push_back(Lantern{at.x, at.y, 0.0f, false});
    }
}

void place_biome_features(Level& level, const Layout& layout) {
    switch (level.biome) {
        case Biome::Cristaux:
            level.crystals = place_crystals(level.cave, level.rng, layout.reserved,
                                            static_cast<std::int32_t>(layout.open.size() / 45));
            break;
        case Biome::Lac: {
            const std::int32_t lakes = level.rng.range(3, 6);
            level.water_mask = place_lakes(level.cave, level.rng, layout.reserved, lakes);
            // Returns early so the lake mask is kept. The Cristaux biome and all others fall
            // through to a zeroed mask sized to the tiles.
            return;
        }
        default:
            break;
    }
    level.water_mask.cells.assign(level.cave.tiles.size(), 0);
}

void place_pollen(Level& level, const Layout& layout) {
    std::vector<Cell> candidates;
    for (const Cell& c : layout.open)
        if (level.distance.at(c.x, c.y) > 4) candidates.push_back(c);
    const std::vector<Cell>& from = candidates.empty() ? layout.open : candidates;
    // One grain per 30 open cells at depth 0, and one per 78 from depth 6 on. For example, 1000
    // open cells at depth 2 give 1000 / 46 = 21 grains.
    const std::size_t count =
        layout.open.size() / (std::min<std::uint32_t>(level.depth, 6) * 8 + 30);
    if (from.empty()) return;
    for (std::size_t i = 0; i < count; ++i) {
        const Cell c = pick(from, level.rng);
        const float jitter_x = level.rng.next_f32() * 4.0f - 2.0f;
        const float jitter_y = level.rng.next_f32() * 4.0f - 2.0f;
        const float phase = level.rng.next_f32() * 6.28f;
        const Vec2 at = cell_centre(c.x, c.y);
        level.pollen.push_back(PollenGrain{at.x + jitter_x, at.y + jitter_y, phase, true});
    }
}

bool dry(const Level& level, Cell c) {
    return water_level(level.cave, level.water_mask, c.x, c.y) == 0.0f;
}

void place_lost_companion(Level& level, const Layout& layout) {
    // The lost companion appears only at depths 2 to kSourceDepth − 1.
    if (level.depth < 2 || level.depth >= kSourceDepth) return;
    const std::int32_t m = layout.max_distance;
    std::vector<Cell> first, fallback;
    for (const Cell& c : layout.clear) {
        const std::int32_t d = level.distance.at(c.x, c.y);
        if (!dry(level, c)) continue;
        // Prefers dry clear cells between 35% and 75% of the farthest flood distance, and more
        // than 8 cells from every reserved point. With m = 100, d must lie in 36..74. The fallback
        // takes any dry clear cell beyond a third of m.
        if (m * 35 / 100 < d && d < m * 75 / 100 &&
            nearest_squared_distance(c, layout.reserved) > 64)
            first.push_back(c);
        if (d > m / 3) fallback.push_back(c);
    }
    const std::vector<Cell>& from = first.empty() ? fallback : first;
    if (from.empty()) return;
    const Cell c = pick(from, level.rng);
    const Vec2 at = cell_centre(c.x, c.y);
    level.lost_companion = LostCompanion{at.x, at.y, level.rng.next_f32() * 6.28f};
}

void place_shades(Level& level, const Layout& layout) {
    std::vector<Cell> candidates;
    // Shades start more than half the farthest distance from the start, but never need to be more
    // than 30 steps away.
    const std::int32_t min_distance = std::min(layout.max_distance / 2, 30);
    for (const Cell& c : layout.clear)
        if (level.distance.at(c.x, c.y) > min_distance && dry(level, c)) candidates.push_back(c);
    // Depth 0 counts as depth 1 here: no shades rather than a wrapped count.
    const std::uint32_t count = level.depth == 0 ? 0 : std::min<std::uint32_t>(level.depth - 1, 6);
    if (candidates.empty()) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Cell c = pick(candidates, level.rng);
        Shade shade;
        const Vec2 at = cell_centre(c.x, c.y);
        shade.x = at.x;
        shade.y = at.y;
        shade.t = level.rng.next_f32() * 6.28f;
        level.shades.push_back(shade);
    }
}

// Moths start well away from the firefly. The flood from the firefly's cell is the flood
// from the start cell, which the level already holds.
void place_moths(Level& level) {
    // Moths appear from depth 3 on, one per depth past 2, up to 5.
    if (level.depth <= 2) return;
    std::vector<Cell> candidates;
    for (std::int32_t y = 0; y < level.cave.height; ++y)
        for (std::int32_t x = 0; x < level.cave.width; ++x)
            if (is_open(level.cave, x, y) && level.distance.at(x, y) > 15)
                candidates.push_back({x, y});
    if (candidates.empty()) return;
    const std::uint32_t count = std::min<std::uint32_t>(level.depth - 2, 5);
    for (std::uint32_t i = 0; i < count; ++i) {
        const Cell c = pick(candidates, level.rng);
        Moth moth;
        const Vec2 at = cell_centre(c.x, c.y);
        moth.x = at.x;
        moth.y = at.y;
        moth.t = level.rng.next_f32() * 6.2831855f;
        // The orbit sense comes from the random phase, so it needs no extra draw from the
        // generator.
        moth.orbit_dir = moth.t > 3.14f ? 1.0f : -1.0f;
        level.moths.push_back(moth);
    }
}

std::string banner(std::uint32_t depth, std::size_t lanterns) {
    // Depths 0 and 1 show the biome's hint, and depth 2 explains the burst. Later depths show the
    // hint when the biome changes, otherwise the lantern count.
    if (depth <= 1) return std::string(biome_hint(biome_of_depth(depth)));
    if (depth == 2) return "Espace : un éclat de lumière fait fuir les ombres";
    if (biome_of_depth(depth) != biome_of_depth(depth - 1))
        return std::string(biome_hint(biome_of_depth(depth)));
    return std::to_string(lanterns) + " lanternes dans le noir...";
}

}  // namespace

Level generate_level(std::uint32_t depth, std::uint64_t seed) {
    Level level;
    level.depth = depth;
    level.seed = seed;
    level.biome = biome_of_depth(depth);
    level.cave = carve_cave(cave_width(depth), cave_height(depth), seed);
    level.rng = Rng::seeded(seed ^ 0x5EED1A7Eu);

    Layout layout;
    list_cells(level.cave, layout);
    // The start is a roomy cell when there is one, otherwise any open cell.
    layout.start =
        layout.roomy.empty() ? pick(layout.open, level.rng) : pick(layout.roomy, level.rng);
    // The flood from the start must exist before the exit, pollen, companion, shade and moth
    // placement, since all of them read it.
    level.distance = distance_field(level.cave, layout.start.x, layout.start.y);
    layout.exit = farthest_clear_cell(layout, level.distance);
    // The start and exit are reserved first, and place_lanterns appends each lantern after them.
    layout.reserved = {layout.start, layout.exit};
    place_lanterns(level, layout);
    place_biome_features(level, layout);
    place_pollen(level, layout);
    // Cells the flood does not reach are counted too, with whatever value the field holds for
    // them.
    for (const Cell& c : layout.open)
        layout.max_distance = std::max(layout.max_distance, level.distance.at(c.x, c.y));
    place_lost_companion(level, layout);
    place_shades(level, layout);

    level.exit_pos = cell_centre(layout.exit.x, layout.exit.y);
    level.firefly_pos = cell_centre(layout.start.x, layout.start.y);
    level.energy = 1.0f;
    level.camera = camera_target(level.cave, level.firefly_pos);
    // Moths are placed last, so their draws come after every other placement.
    place_moths(level);
    level.message = Message{banner(depth, level.lanterns.size()), kBannerTime};
    return level;
}

}  // namespace pyrelle
