/*
 * Checks what generate_level builds from a depth and a seed. It covers per-depth sizes, counts,
 * banners and biomes, and the cave's shape: one connected open region, two rock rings and a roomy
 * start. It also covers determinism, how far crystals and lakes keep from the start, exit and
 * lanterns, and where the lanterns go. Helpers convert pixel positions to 8-pixel cells and
 * collect those reserved cells. The last test replays the placement stream from a fresh Rng in a
 * fixed order (start, pollen, companion, shades, moths) and requires it to end in the same state
 * as level.rng.
 */
#include "game/level/generate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace pyrelle {
namespace {

// One expected outcome per depth: cave size in cells, lantern, shade and moth counts, whether a
// lost companion is placed, the opening banner text and the biome.
struct DepthRow {
    std::uint32_t depth;
    std::int32_t width, height;
    std::size_t lanterns, shades, moths;
    bool companion;
    std::string banner;
    Biome biome;
};

// Width grows by 8 and height by 5 per depth (depth 7: 56 + 56 = 112, 36 + 35 = 71) until both
// stop at 130 x 85 by depth 10. Lanterns are depth + 2 up to 6. The last row uses the largest
// uint32 depth, so the capped values must still come out there.
const DepthRow kDepthTable[] = {
    {0, 56, 36, 2, 0, 0, false, "Allume les lanternes", Biome::Grotte},
    {1, 64, 41, 3, 0, 0, false, "Allume les lanternes", Biome::Grotte},
    {2, 72, 46, 4, 1, 0, true, "Espace : un éclat de lumière fait fuir les ombres", Biome::Grotte},
    {3, 80, 51, 5, 2, 1, true, "5 lanternes dans le noir...", Biome::Grotte},
    {4, 88, 56, 6, 3, 2, true, "Les cristaux renvoient la lumière", Biome::Cristaux},
    {7, 112, 71, 6, 6, 5, true, "Les ombres craignent l'eau", Biome::Lac},
    {9, 128, 81, 6, 6, 5, true, "6 lanternes dans le noir...", Biome::Lac},
    {10, 130, 85, 6, 6, 5, false, "La Source dort, tout au fond...", Biome::Source},
    {11, 130, 85, 6, 6, 5, false, "6 lanternes dans le noir...", Biome::Source},
    {4294967295u, 130, 85, 6, 6, 5, false, "6 lanternes dans le noir...", Biome::Source},
};

TEST(GenerateLevel, FollowsTheDepthTable) {
    for (const DepthRow& row : kDepthTable) {
        // Two seeds per row show that the sizes and counts depend on the depth alone.
        for (std::uint64_t seed : {11ull, 0xC0FFEEull}) {
            const Level level = generate_level(row.depth, seed);
            SCOPED_TRACE(::testing::Message() << "depth " << row.depth << " seed " << seed);
            EXPECT_EQ(level.cave.width, row.width);
            EXPECT_EQ(level.cave.height, row.height);
            EXPECT_EQ(level.lanterns.size(), row.lanterns);
            EXPECT_EQ(level.shades.size(), row.shades);
            EXPECT_EQ(level.moths.size(), row.moths);
            EXPECT_EQ(level.lost_companion.has_value(), row.companion);
            // ASSERT rather than EXPECT, since the next line dereferences the message.
            ASSERT_TRUE(level.message.has_value());
            EXPECT_EQ(level.message->text, row.banner);
            EXPECT_EQ(level.message->time, 4.0f);
            EXPECT_EQ(level.biome, row.biome);
            EXPECT_EQ(level.depth, row.depth);
            EXPECT_EQ(level.seed, seed);
            EXPECT_EQ(level.energy, 1.0f);
            // The water mask holds one entry per tile, so cave.index() addresses both arrays.
            EXPECT_EQ(level.water_mask.cells.size(), level.cave.tiles.size());
            // For these depths and seeds, crystals appear only in the Cristaux biome and water
            // cells (mask value 1) only in the Lac biome.
            EXPECT_EQ(!level.crystals.empty(), row.biome == Biome::Cristaux);
            const bool any_water =
                std::count(level.water_mask.cells.begin(), level.water_mask.cells.end(), 1) > 0;
            EXPECT_EQ(any_water, row.biome == Biome::Lac);
        }
    }
}

// Collects every tile not equal to 1 in row-major order, y outer and x inner. The replay test
// builds its candidate lists from this order, so the drawn indices only line up if the generator
// lists cells the same way.
std::vector<Cell> open_cells(const Cave& cave) {
    std::vector<Cell> cells;
    for (std::int32_t y = 0; y < cave.height; ++y)
        for (std::int32_t x = 0; x < cave.width; ++x)
            if (cave.tiles[cave.index(x, y)] != 1) cells.push_back({x, y});
    return cells;
}

TEST(GenerateLevel, OneOpenRegionOfAtLeastAThirdAndARoomyStart) {
    // Depths 5 and 8 fall between table rows, so these checks reach depths the table does not.
    for (std::uint32_t depth : {1u, 5u, 8u, 10u}) {
        for (std::uint64_t seed = 100; seed < 104; ++seed) {
            const Level level = generate_level(depth, seed);
            const Cave& cave = level.cave;
            const std::vector<Cell> open = open_cells(cave);
            ASSERT_FALSE(open.empty());
            // At depth 1 this is 0.32 x 64 x 41 = 839.68, so at least 840 open cells.
            EXPECT_GE(static_cast<double>(open.size()), 0.32 * cave.width * cave.height);
            // Every open cell is reached from the first one: a single region.
            const DistanceField flood = distance_field(cave, open[0].x, open[0].y);
            // A negative distance marks a cell the flood from open[0] never reached.
            for (const Cell& c : open)
                ASSERT_GE(flood.at(c.x, c.y), 0) << depth << " " << seed;
            // The two outer rings are rock.
            for (const Cell& c : open) {
                // Keeping open cells within [2, width - 2) and [2, height - 2) also keeps the 5 x
                // 5 block probed below inside the grid.
                EXPECT_GE(c.x, 2);
                EXPECT_GE(c.y, 2);
                EXPECT_LT(c.x, cave.width - 2);
                EXPECT_LT(c.y, cave.height - 2);
            }
            // The start cell (the firefly's) has an open 5 x 5 block when any cell has one.
            bool any_roomy = false;
            // clearance(..., 2) > 1 is the test's measure of a roomy cell; the replay test builds
            // its start candidates with the same measure.
            for (const Cell& c : open)
                any_roomy = any_roomy || clearance(cave, c.x, c.y, 2) > 1;
            // The start-block check below only holds when some roomy cell exists, so that is
            // asserted first.
            ASSERT_TRUE(any_roomy);
            // Truncating the pixel position by 8 gives the start cell, and the two checks require
            // the exact centre. For example, cell (10, 7) must sit at (84, 60).
            const std::int32_t sx = static_cast<std::int32_t>(level.firefly_pos.x) / 8;
            const std::int32_t sy = static_cast<std::int32_t>(level.firefly_pos.y) / 8;
            EXPECT_EQ(level.firefly_pos.x, sx * 8 + 4.0f);
            EXPECT_EQ(level.firefly_pos.y, sy * 8 + 4.0f);
            // The 5 x 5 block around the start must be all tile 0, which is stricter than merely
            // not rock.
            for (std::int32_t dy = -2; dy <= 2; ++dy)
                for (std::int32_t dx = -2; dx <= 2; ++dx)
                    EXPECT_EQ(cave.tiles[cave.index(sx + dx, sy + dy)], 0);
            // The stored distance field must equal a fresh flood from the start cell.
            EXPECT_EQ(level.distance, distance_field(cave, sx, sy));
        }
    }
}

TEST(GenerateLevel, SameDepthAndSeedGiveTheSameLevel) {
    // Depth 12 lies beyond the table's explicit rows.
    for (std::uint32_t depth : {1u, 3u, 5u, 8u, 12u}) {
        const Level a = generate_level(depth, 0xABCDEFull + depth);
        const Level b = generate_level(depth, 0xABCDEFull + depth);
        // The level and its RNG state must both match, so the level depends only on depth and
        // seed.
        EXPECT_TRUE(a == b) << depth;
        EXPECT_EQ(a.rng.state, b.rng.state);
        // A seed one higher must change the layout at each of these depths.
        const Level other = generate_level(depth, 0xABCDEFull + depth + 1);
        EXPECT_NE(a.cave.tiles, other.cave.tiles) << depth;
    }
}

// Squared distance between cells, computed in int64 so the products cannot overflow int32. For
// example, (0, 0) to (3, 1) gives 10.
std::int64_t squared(Cell a, Cell b) {
    return std::int64_t{a.x - b.x} * (a.x - b.x) + std::int64_t{a.y - b.y} * (a.y - b.y);
}

// Truncation toward zero, which equals floor for the non-negative positions used here. For
// example, (84.0, 60.0) gives (10, 7).
Cell cell_at(float x, float y) {
    return Cell{static_cast<std::int32_t>(x) / 8, static_cast<std::int32_t>(y) / 8};
}

// Start, exit, lanterns: the avoid list the crystals, lakes and companion respect.
std::vector<Cell> reserved_cells(const Level& level) {
    // Start first, exit second, then the lanterns in list order.
    std::vector<Cell> cells = {cell_at(level.firefly_pos.x, level.firefly_pos.y),
                               cell_at(level.exit_pos.x, level.exit_pos.y)};
    for (const Lantern& l : level.lanterns)
        cells.push_back(cell_at(l.x, l.y));
    return cells;
}

TEST(GenerateLevel, CrystalsKeepApartAndAwayFromReservedCells) {
    // Summed over all nine levels, so one level without crystals passes, but none at all fails.
    std::size_t total = 0;
    for (std::uint32_t depth : {4u, 5u, 6u}) {
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            const Level level = generate_level(depth, seed);
            const std::vector<Cell> reserved = reserved_cells(level);
            std::vector<Cell> cells;
            for (const Crystal& c : level.crystals) {
                // Pushed 2.5 px from the cell centre toward its rock, which it touches.
                const float cx = c.x - c.dx * 2.5f, cy = c.y - c.dy * 2.5f;
                // With the push undone, the point must be an exact cell centre, and the cell one
                // step along (dx, dy) must be rock.
                const Cell cell = cell_at(cx, cy);
                EXPECT_EQ(cx, cell.x * 8 + 4.0f);
                EXPECT_EQ(cy, cell.y * 8 + 4.0f);
                EXPECT_FALSE(is_open(level.cave, cell.x + static_cast<std::int32_t>(c.dx),
                                     cell.y + static_cast<std::int32_t>(c.dy)));
                // A squared gap of 10 lets a crystal sit at offset (3, 1) from a reserved cell but
                // not at (3, 0), which gives 9.
                for (const Cell& r : reserved)
                    EXPECT_GE(squared(cell, r), 10);
                // Crystals keep a squared gap of at least 16 (4 cells in a straight line) from
                // every earlier crystal.
                for (const Cell& other : cells)
                    EXPECT_GE(squared(cell, other), 16);
                cells.push_back(cell);
            }
            // At most one crystal per 45 open cells, using integer division: 2000 open cells allow
            // 44.
            const std::size_t target = open_cells(level.cave).size() / 45;
            EXPECT_LE(level.crystals.size(), target);
            total += level.crystals.size();
        }
    }
    EXPECT_GT(total, 0u);
}

TEST(GenerateLevel, LakesStayOnOpenCellsAwayFromReservedCells) {
    for (std::uint32_t depth : {7u, 8u, 9u}) {
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            const Level level = generate_level(depth, seed);
            const std::vector<Cell> reserved = reserved_cells(level);
            std::size_t lake_cells = 0;
            for (std::int32_t y = 0; y < level.cave.height; ++y) {
                for (std::int32_t x = 0; x < level.cave.width; ++x) {
                    // Any non-zero mask value counts as lake; each lake cell must be open and keep
                    // a squared gap of 10 from every reserved cell.
                    if (level.water_mask.cells[level.cave.index(x, y)] == 0) continue;
                    ++lake_cells;
                    EXPECT_TRUE(is_open(level.cave, x, y));
                    for (const Cell& r : reserved)
                        EXPECT_GE(squared({x, y}, r), 10);
                }
            }
            EXPECT_GT(lake_cells, 0u);
            // Shades and the companion wait on dry land.
            for (const Shade& s : level.shades) {
                const Cell c = cell_at(s.x, s.y);
                // The water level at each shade's cell must be exactly zero.
                EXPECT_EQ(water_level(level.cave, level.water_mask, c.x, c.y), 0.0f);
            }
            // The table gives a companion at every Lac depth checked here, so its absence is a
            // failure.
            ASSERT_TRUE(level.lost_companion.has_value());
            const Cell lc = cell_at(level.lost_companion->x, level.lost_companion->y);
            EXPECT_EQ(water_level(level.cave, level.water_mask, lc.x, lc.y), 0.0f);
        }
    }
}

TEST(GenerateLevel, EachLanternGoesToTheClearCellFarthestFromTheReservedOnes) {
    for (std::uint32_t depth : {1u, 3u, 5u, 10u}) {
        for (std::uint64_t seed : {5ull, 77ull, 1234ull}) {
            const Level level = generate_level(depth, seed);
            std::vector<Cell> clear;
            for (const Cell& c : open_cells(level.cave))
                if (clearance(level.cave, c.x, c.y, 1) > 0) clear.push_back(c);
            std::vector<Cell> reserved = {cell_at(level.firefly_pos.x, level.firefly_pos.y),
                                          cell_at(level.exit_pos.x, level.exit_pos.y)};
            // Depth 1 gives 3 lanterns and depth 3 gives 5; from depth 4 the count stays at 6.
            ASSERT_EQ(level.lanterns.size(), depth < 4 ? depth + 2 : 6u);
            for (const Lantern& lantern : level.lanterns) {
                // The smallest squared distance to the reserved cells, largest over the
                // clear cells; the later cell on ties.
                Cell want = clear.front();
                // Starting at -1 lets the first cell win, and because the comparison is >=, every
                // tie moves the choice to a later cell.
                std::int64_t want_gap = -1;
                for (const Cell& c : clear) {
                    std::int64_t gap = std::numeric_limits<std::int64_t>::max();
                    for (const Cell& r : reserved)
                        gap = std::min<std::int64_t>(gap, squared(c, r));
                    if (gap >= want_gap) want = c, want_gap = gap;
                }
                EXPECT_EQ(cell_at(lantern.x, lantern.y), want) << depth << " " << seed;
                // Each placed lantern joins the reserved list, so the next lantern is pushed away
                // from it too: a greedy farthest-point order.
                reserved.push_back(want);
            }
        }
    }
}

// Replays the placement draws from the level's contents: every pick must be the index
// of the placed cell in its candidate list, and the stream must end where the level's does.
class DrawReplay {
  public:
    // The placement stream is seeded from the level seed XORed with a fixed constant, so this
    // replay only lines up if the same constant is used.
    explicit DrawReplay(std::uint64_t seed) : rng_(Rng::seeded(seed ^ 0x5EED1A7Eu)) {}

    // One draw per placed item. The drawn index must name the placed cell, so both the candidate
    // order and the number of draws must match.
    void expect_pick(const std::vector<Cell>& list, Cell placed, const char* what) {
        const std::int32_t i = rng_.range(0, static_cast<std::int32_t>(list.size()));
        EXPECT_EQ(list[static_cast<std::size_t>(i)], placed) << what;
    }
    // Further draws for jitter, phases and headings, taken in the order the test calls them.
    float f32() { return rng_.next_f32(); }
    const Rng& rng() const { return rng_; }

  private:
    Rng rng_;
};

TEST(GenerateLevel, PlacementDrawsComeInOrderAndLeaveTheStreamToTheLevel) {
    for (std::uint32_t depth : {1u, 2u, 3u, 10u}) {
        for (std::uint64_t seed : {5ull, 77ull}) {
            SCOPED_TRACE(::testing::Message() << "depth " << depth << " seed " << seed);
            const Level level = generate_level(depth, seed);
            const Cave& cave = level.cave;
            // open, roomy (clearance at radius 2 above 1) and clear (clearance at radius 1 above
            // 0), all in row-major order.
            std::vector<Cell> open, roomy, clear;
            for (const Cell& c : open_cells(cave)) {
                open.push_back(c);
                if (clearance(cave, c.x, c.y, 2) > 1) roomy.push_back(c);
                if (clearance(cave, c.x, c.y, 1) > 0) clear.push_back(c);
            }
            DrawReplay replay(seed);
            const Cell start = cell_at(level.firefly_pos.x, level.firefly_pos.y);
            // The start is the stream's first draw; the exit below takes no draw.
            replay.expect_pick(roomy, start, "start");
            const DistanceField d = distance_field(cave, start.x, start.y);

            // The exit is the farthest clear cell, the last one on ties.
            const Cell exit = cell_at(level.exit_pos.x, level.exit_pos.y);
            for (const Cell& c : clear) {
                // A clear cell after the exit in row-major order must be strictly nearer, and one
                // before it no farther.
                const bool later = c.y > exit.y || (c.y == exit.y && c.x > exit.x);
                EXPECT_TRUE(later ? d.at(c.x, c.y) < d.at(exit.x, exit.y)
                                  : d.at(c.x, c.y) <= d.at(exit.x, exit.y));
            }

            std::vector<Cell> pollen_cells;
            // Pollen goes only on open cells more than 4 steps from the start.
            for (const Cell& c : open)
                if (d.at(c.x, c.y) > 4) pollen_cells.push_back(c);
            // The divisor is 38 at depth 1, 54 at depth 3 and 78 from depth 6 on; for example,
            // 1900 open cells at depth 10 give 24 grains.
            const std::size_t pollen_count = open.size() / (std::min(depth, 6u) * 8 + 30);
            ASSERT_EQ(level.pollen.size(), pollen_count);
            for (const PollenGrain& g : level.pollen) {
                // The jitter stays within 2 px of the centre, so the grain is in its cell.
                const Cell picked = cell_at(g.x, g.y);
                replay.expect_pick(pollen_cells, picked, "pollen");
                // Each grain takes four draws in this order: cell, x jitter, y jitter, phase.
                const float jx = replay.f32() * 4.0f - 2.0f;
                const float jy = replay.f32() * 4.0f - 2.0f;
                const float phase = replay.f32() * 6.28f;
                EXPECT_EQ(g.x, picked.x * 8 + 4.0f + jx);
                EXPECT_EQ(g.y, picked.y * 8 + 4.0f + jy);
                EXPECT_EQ(g.phase, phase);
                EXPECT_TRUE(g.present);
            }
            // m is the largest distance over open cells; it starts at -1 so that any reached cell
            // raises it.
            std::int32_t m = -1;
            for (const Cell& c : open)
                m = std::max(m, d.at(c.x, c.y));
            // Depths 2 to 9 place a companion, as in the table; the companion's draws come between
            // pollen and shades.
            if (depth >= 2 && depth <= 9) {
                ASSERT_TRUE(level.lost_companion.has_value());
                const std::vector<Cell> reserved = reserved_cells(level);
                std::vector<Cell> first, fallback;
                for (const Cell& c : clear) {
                    const std::int32_t v = d.at(c.x, c.y);
                    // Any cell with water is skipped for both lists.
                    if (water_level(cave, level.water_mask, c.x, c.y) != 0.0f) continue;
                    bool far = true;
                    for (const Cell& r : reserved)
                        far = far && squared(c, r) > 64;
                    // With integer division and m = 60, the first list keeps cells with 21 < v <
                    // 45 and the fallback keeps v > 20. The fallback is drawn from only when the
                    // first list is empty.
                    if (m * 35 / 100 < v && v < m * 75 / 100 && far) first.push_back(c);
                    if (v > m / 3) fallback.push_back(c);
                }
                const Cell lc = cell_at(level.lost_companion->x, level.lost_companion->y);
                replay.expect_pick(first.empty() ? fallback : first, lc, "companion");
                // The heading is the draw right after the companion's cell.
                EXPECT_EQ(level.lost_companion->heading, replay.f32() * 6.28f);
            }
            std::vector<Cell> shade_cells;
            for (const Cell& c : clear)
                if (d.at(c.x, c.y) > std::min(m / 2, 30)) shade_cells.push_back(c);
            for (const Shade& s : level.shades) {
                // Each shade takes a cell draw and then one draw for t; it starts wandering with
                // zero x velocity.
                replay.expect_pick(shade_cells, cell_at(s.x, s.y), "shade");
                EXPECT_EQ(s.t, replay.f32() * 6.28f);
                EXPECT_EQ(s.state, ShadeState::Wander);
                EXPECT_EQ(s.vx, 0.0f);
            }
            std::vector<Cell> moth_cells;
            for (const Cell& c : open)
                if (d.at(c.x, c.y) > 15) moth_cells.push_back(c);
            for (const Moth& mo : level.moths) {
                replay.expect_pick(moth_cells, cell_at(mo.x, mo.y), "moth");
                // The moth phase uses 6.2831855f rather than the 6.28f used elsewhere, and the
                // orbit direction is 1 when that phase exceeds 3.14, otherwise -1.
                const float t = replay.f32() * 6.2831855f;
                EXPECT_EQ(mo.t, t);
                EXPECT_EQ(mo.orbit_dir, t > 3.14f ? 1.0f : -1.0f);
            }
            // Equal states mean moths are the last placement draws and the level keeps the stream
            // exactly where placement left it.
            EXPECT_EQ(level.rng, replay.rng());
        }
    }
}

}  // namespace
}  // namespace pyrelle
