/*
 * Checks the board's name rule and its HTML escaping. name_problem returns an empty optional for
 * an accepted name and a message otherwise. escape_html must turn each markup character into an
 * entity and leave other text, accents included, unchanged.
 */
#include "board/name.hpp"

#include <gtest/gtest.h>

namespace pyrelle {
namespace {

TEST(BoardName, PrintableNamesOfOneToSixteenCharactersOnly) {
    struct Case {
        std::string name;
        bool ok;
    };
    const Case cases[] = {
        {"Alice", true},
        {"a", true},
        {"Zoé la luciole", true},      // accents count one character each
        {"éééééééééééééééé", true},    // 16 characters, 32 bytes
        {"ééééééééééééééééé", false},  // 17
        {"abcdefghijklmnop", true},    // 16
        {"abcdefghijklmnopq", false},  // 17
        {"", false},
        {"   ", false},                   // only spaces
        {"a\nb", false},                  // control
        {std::string("a\0b", 3), false},  // NUL
        {"a\x7f", false},                 // DEL
        {"a\xc2\x85", false},             // C1 (NEL)
        {"a\xe2\x80\xae"
         "b",
         false},  // right-to-left override
        {"<b>", false},
        {"Tom & Jerry", false},
        {"l'ami", false},
        {"\"x\"", false},
        {"`x`", false},
        {"a\xff", false},         // not UTF-8
        {"\xc0\xaf", false},      // overlong '/'
        {"\xed\xa0\x80", false},  // a surrogate
        {"\xe2\x82", false},      // cut short
        {"火花", true},
        {"🔥", true},
    };
    for (const Case& c : cases) {
        // A case passes when having no problem agrees with ok. On a mismatch, the name is printed
        // in brackets so that spaces show, followed by the message if there is one.
        const auto problem = name_problem(c.name);
        EXPECT_EQ(!problem, c.ok) << "[" << c.name << "] " << problem.value_or("");
    }
}

TEST(BoardName, EscapingLeavesNoMarkup) {
    // Each of <, >, &, the single quote, the double quote and the backquote becomes an entity, and
    // everything else is copied through.
    EXPECT_EQ(escape_html("<script>alert('x')</script> & \"y\" `z`"),
              "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;y&quot; &#96;z&#96;");
    EXPECT_EQ(escape_html("Zoé"), "Zoé");
}

}  // namespace
}  // namespace pyrelle
