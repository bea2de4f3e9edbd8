/*
 * Checks the bitmap text drawer and text_width by drawing strings on a fresh canvas and comparing
 * the result with hand-drawn cell art. Both sides are turned into rows of '#', '.' and '?', so a
 * failure prints a readable picture. Glyphs are 5 cells wide and 7 tall with a one-cell gap, and
 * each cell is scale × scale pixels. Accents are cells placed outside the base letter's rows, and
 * characters without a glyph, as well as each bad byte in the shown cases, draw a box placeholder.
 * Later cases cover lower-case folding, apostrophes, width counting, non-positive scales and
 * clipping at every edge.
 */
#include "engine/image/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pyrelle {
namespace {

// The two colours differ in every channel, so picture() can tell ink from paper and shows anything
// else, such as a blend or a stray write, as '?'.
constexpr std::uint32_t kInk = 0xFFEEDD;
constexpr std::uint32_t kPaper = 0x102030;

Canvas paper(std::uint32_t w = 80, std::uint32_t h = 30) {
    Canvas c(w, h);
    for (auto& p : c.pixels)
        p = kPaper;
    return c;
}

// Draws on a fresh sheet so every comparison starts from the same pixels; the default 80 × 30
// holds one glyph at scale 3 (15 × 21 pixels) with room for marks.
Canvas drawn(std::string_view text, std::int32_t x, std::int32_t y, std::int32_t scale,
             std::uint32_t w = 80, std::uint32_t h = 30) {
    Canvas c = paper(w, h);
    draw_text(c, x, y, text, kInk, scale);
    return c;
}

// A picture drawn by hand: '#' is ink; row 0 of the art sits at (x, y), each cell s × s.
Canvas art(const std::vector<std::string>& rows, std::int32_t x, std::int32_t y, std::int32_t s,
           std::uint32_t w = 80, std::uint32_t h = 30) {
    Canvas c = paper(w, h);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t k = 0; k < rows[r].size(); ++k)
            if (rows[r][k] == '#')
                c.fill_rect(x + static_cast<std::int32_t>(k) * s,
                            y + static_cast<std::int32_t>(r) * s, s, s, kInk);
    return c;
}

// Produces one text row per pixel row, so EXPECT_EQ on two pictures prints both images when they
// differ.
std::string picture(const Canvas& c) {
    std::string out;
    for (std::uint32_t y = 0; y < c.height; ++y) {
        for (std::uint32_t x = 0; x < c.width; ++x)
            out += c.get(x, y) == kInk ? '#' : (c.get(x, y) == kPaper ? '.' : '?');
        out += '\n';
    }
    return out;
}

// The placeholder box: five columns, with a blank row above and below a hollow rectangle on rows 1
// to 5.
const std::vector<std::string> kBox = {".....", "#####", "#...#", "#...#",
                                       "#...#", "#####", "....."};

TEST(Text, GlyphsMatchHandDrawnPictures) {
    struct Case {
        std::string text;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"A", {".###.", "#...#", "#...#", "#...#", "#####", "#...#", "#...#"}},
        {"E", {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {"Q", {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
        {"4", {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
        {"0", {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {"?", {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
        {"/", {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
        {",", {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
        {"'", {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
        {"z", {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
        {" ", {}},
        {"#", kBox},
    };
    // Each glyph is drawn at scale 1 and again at scale 3 from another origin, so a cell that
    // ignores the scale or the origin fails one of the two. The space has no rows and must leave
    // the paper untouched, and '#' must match the box.
    for (const Case& k : cases) {
        EXPECT_EQ(picture(drawn(k.text, 3, 4, 1)), picture(art(k.rows, 3, 4, 1))) << k.text;
        EXPECT_EQ(picture(drawn(k.text, 2, 1, 3)), picture(art(k.rows, 2, 1, 3))) << k.text;
    }
}

TEST(Text, LowerCaseDrawsTheCapitals) {
    EXPECT_EQ(picture(drawn("Entrée", 2, 4, 1)), picture(drawn("ENTRÉE", 2, 4, 1)));
    // The alphabet is split in halves because 13 glyphs take 13 × 6 − 1 = 77 columns, while 26
    // would not fit in 80.
    EXPECT_EQ(picture(drawn("abcdefghijklm", 0, 3, 1)), picture(drawn("ABCDEFGHIJKLM", 0, 3, 1)));
    EXPECT_EQ(picture(drawn("nopqrstuvwxyz", 0, 3, 1)), picture(drawn("NOPQRSTUVWXYZ", 0, 3, 1)));
    // The accented line gets 14 rows: from y = 3, marks two rows up reach y = 1 and a cedilla's
    // row 8 reaches y = 11.
    EXPECT_EQ(picture(drawn("àâçèéêëîïôùû", 0, 3, 1, 80, 14)),
              picture(drawn("ÀÂÇÈÉÊËÎÏÔÙÛ", 0, 3, 1, 80, 14)));
}

TEST(Text, FoldingUsesTheFirstLetterOfTheFullCapital) {
    // "ß" is "SS" in capitals and the ligature "ﬁ" is "FI": only the first letter is drawn.
    EXPECT_EQ(picture(drawn("ß", 4, 4, 1)), picture(drawn("S", 4, 4, 1)));
    EXPECT_EQ(picture(drawn("\uFB01", 4, 4, 1)), picture(drawn("F", 4, 4, 1)));
}

TEST(Text, AccentedCapitalsAreTheBaseLetterPlusTheirMark) {
    struct Case {
        const char* text;
        const char* base;
        std::vector<std::pair<int, int>> mark;  // (column, row) in glyph cells
    };
    // Offsets are in glyph cells from the origin; negative rows lie above the letter, and rows 7
    // and 8 lie below it. Each offset scales like a glyph cell: the acute at scale 2 from (5, 6)
    // fills 2 × 2 blocks at (9, 2) and (11, 2).
    const std::vector<std::pair<int, int>> acute = {{2, -2}, {3, -2}};
    const std::vector<std::pair<int, int>> grave = {{1, -2}, {2, -2}};
    const std::vector<std::pair<int, int>> circumflex = {{1, -1}, {2, -2}, {3, -1}};
    const std::vector<std::pair<int, int>> diaeresis = {{1, -2}, {3, -2}};
    const std::vector<std::pair<int, int>> cedilla = {{2, 7}, {1, 8}};
    const Case cases[] = {
        {"À", "A", grave},      {"Â", "A", circumflex}, {"Ç", "C", cedilla},
        {"È", "E", grave},      {"É", "E", acute},      {"Ê", "E", circumflex},
        {"Ë", "E", diaeresis},  {"Î", "I", circumflex}, {"Ï", "I", diaeresis},
        {"Ô", "O", circumflex}, {"Ù", "U", grave},      {"Û", "U", circumflex},
    };
    for (const Case& k : cases) {
        for (std::int32_t s : {1, 2}) {
            Canvas want = drawn(k.base, 5, 6, s);
            for (const auto& [column, row] : k.mark)
                want.fill_rect(5 + column * s, 6 + row * s, s, s, kInk);
            EXPECT_EQ(picture(drawn(k.text, 5, 6, s)), picture(want)) << k.text << " x" << s;
        }
    }
}

TEST(Text, AcuteMarkSitsTwoRowsAboveTheGlyph) {
    const Canvas c = drawn("É", 10, 5, 1);
    EXPECT_EQ(c.get(12, 3), kInk);
    EXPECT_EQ(c.get(13, 3), kInk);
    // Scans the whole canvas for the topmost and bottommost ink and counts ink on row y − 2, so a
    // mark one row off or wider than two cells fails.
    std::int32_t top = 100, bottom = -1, count_row_minus_two = 0;
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 80; ++x)
            if (c.get(x, y) == kInk) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                count_row_minus_two += y == 3;
            }
    EXPECT_EQ(top, 3);      // y - 2
    EXPECT_EQ(bottom, 11);  // y + 6
    EXPECT_EQ(count_row_minus_two, 2);
}

TEST(Text, CharactersWithoutAGlyphDrawTheBoxAndAdvance) {
    // Symbols, control characters, a lone combining accent, accented letters outside the supported
    // set, an emoji, and stray or lone bytes: each must draw one placeholder, not one per byte.
    const char* const cases[] = {"#", "$",  "%",          "&",    "*",      ";",    "=",
                                 "@", "\n", "\t",         "[",    "\u0301", "€",    "ÿ",
                                 "Ü", "Æ",  "\U0001F600", "\xFF", "\xC3",   "\x80", "\xAF"};
    const Canvas want = art(kBox, 7, 2, 2, 80, 20);
    for (const char* text : cases) {
        // A box between two letters: the second letter still lands 12 columns on.
        const std::string line = std::string("A") + text + "A";
        // At scale 2 each character advances 6 × 2 = 12 columns, so the box sits at 19 and the
        // second A at 31.
        Canvas expected = art(kBox, 7 + 12, 2, 2, 80, 20);
        draw_text(expected, 7, 2, "A", kInk, 2);
        draw_text(expected, 7 + 24, 2, "A", kInk, 2);
        EXPECT_EQ(picture(drawn(line, 7, 2, 2, 80, 20)), picture(expected)) << text;
        // A single character is 5 cells times the scale wide, with no trailing gap.
        EXPECT_EQ(text_width(text, 2), 10) << text;
    }
    EXPECT_EQ(picture(drawn("€", 7, 2, 2, 80, 20)), picture(want));
}

TEST(Text, InvalidBytesAreOnePlaceholderEach) {
    // "été" written in Latin-1: two stray bytes around a valid T.
    EXPECT_EQ(picture(drawn("\xE9t\xE9", 0, 2, 1)), picture(drawn("#T#", 0, 2, 1)));
    // An overlong slash and a truncated sequence are two and one bad bytes.
    EXPECT_EQ(picture(drawn("\xC0\xAF-\xE2\x82", 0, 2, 1)), picture(drawn("##-##", 0, 2, 1)));
    // Five placeholders are 5 × 5 columns plus four one-column gaps, which gives 29.
    EXPECT_EQ(text_width("\xC0\xAF-\xE2\x82", 1), 6 * 5 - 1);
}

TEST(Text, BothApostrophesDrawTheSameGlyph) {
    EXPECT_EQ(picture(drawn("L'EAU", 1, 3, 2)), picture(drawn("L\u2019EAU", 1, 3, 2)));
    EXPECT_EQ(text_width("L\u2019EAU", 1), text_width("L'EAU", 1));
}

TEST(Text, WidthCountsCharactersNotBytes) {
    const struct {
        const char* text;
        std::int32_t scale, want;
    } cases[] = {
        {"", 1, 0},        {"", 3, 0},        {"A", 3, 15},   {"A", 1, 5},   {"AB", 1, 11},
        {"Entrée", 1, 35}, {"Entrée", 2, 70}, {"ÉÉÉ", 1, 17}, {"abc", 0, 0}, {"\U0001F600", 1, 5},
    };
    // Width is (6n − 1) × scale for n ≥ 1 characters: "AB" at scale 1 gives 11 and "Entrée" gives
    // 35. Accents add nothing, so "ÉÉÉ" gives 17, and scale 0 gives 0.
    for (const auto& k : cases)
        EXPECT_EQ(text_width(k.text, k.scale), k.want) << k.text << " x" << k.scale;
}

TEST(Text, ScaleZeroOrNegativeDrawsNothing) {
    for (const std::int32_t scale : {0, -1, -2}) {
        // Both strings would fit on the canvas at scale 1, so an empty picture means the scale
        // alone stopped the drawing.
        EXPECT_EQ(picture(drawn("ÉCLAT 42 !", 10, 10, scale)), picture(paper())) << scale;
        EXPECT_EQ(picture(drawn("ABC", 40, 10, scale)), picture(paper())) << scale;
    }
}

TEST(Text, ClipsAtTheLeftEdge) {
    // From x = -6 the first glyph lies wholly off the canvas; the second starts at 0.
    EXPECT_EQ(picture(drawn("AB", -6, 4, 1)), picture(drawn("B", 0, 4, 1)));
    // Half a glyph off the left edge keeps exactly its visible columns.
    const std::vector<std::string> a_right = {"###.", "...#", "...#", "...#",
                                              "####", "...#", "...#"};
    // At x = −1, column 0 of A falls off, leaving its columns 1 to 4 at x 0 to 3.
    EXPECT_EQ(picture(drawn("A", -1, 4, 1)), picture(art(a_right, 0, 4, 1)));
}

TEST(Text, ClippingEqualsCroppingALargerPicture) {
    // Text running off the right and bottom edges shows exactly what a larger canvas shows there.
    const Canvas clipped = drawn("ÇA VA", 70, 24, 3);
    const Canvas large = drawn("ÇA VA", 70, 24, 3, 200, 60);
    Canvas cropped = paper();
    // Copies the large canvas's top-left 80 × 30 pixels onto a fresh sheet, which is exactly what
    // the small canvas must show.
    cropped.blit(large, 0, 0, 0, 0, 80, 30);
    EXPECT_EQ(picture(clipped), picture(cropped));
    EXPECT_EQ(clipped.get(70 + 1 * 3, 24), kInk);  // C row 0 is .###.
}

TEST(Text, FarOffTextChangesNothing) {
    Canvas c = paper();
    // The first call starts at 2147483000 with 5 × 1000000-pixel glyphs, so its extent passes 2^31
    // − 1. The other calls start far left of column 0 or far above row 0, and none of the three
    // may touch the canvas.
    draw_text(c, 2147483000, 0, "AAAA", kInk, 1000000);
    draw_text(c, -2147483000, 5, "AAAA", kInk, 1000000);
    draw_text(c, 0, -2147483000, "AAAA", kInk, 3);
    EXPECT_EQ(picture(c), picture(paper()));
}

}  // namespace
}  // namespace pyrelle
