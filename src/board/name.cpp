#include "board/name.hpp"

#include <cstdint>

namespace pyrelle {
namespace {

// The code point at the start of `text` and its length in bytes, or a length of 0 when the
// bytes there are not the shortest UTF-8 form of a Unicode scalar value.
struct CodePoint {
    std::uint32_t value = 0;
    std::size_t size = 0;
};

CodePoint next_code_point(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t b0 = byte(0);
    if (b0 < 0x80) return {b0, 1};
    std::size_t size = 0;
    std::uint32_t value = 0;
    std::uint32_t least = 0;
    if ((b0 & 0xE0) == 0xC0) {
        size = 2, value = b0 & 0x1F, least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        size = 3, value = b0 & 0x0F, least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        size = 4, value = b0 & 0x07, least = 0x10000;
    } else {
        return {};
    }
    if (text.size() < size) return {};
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {};
        value = value << 6 | (byte(i) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {value, size};
}

bool is_control(std::uint32_t c) {
    // C0, DEL, C1, and the line and paragraph separators; the byte order mark and the
    // direction marks and isolates, which would turn a line of the board around.
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029 || c == 0xFEFF ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool is_markup(std::uint32_t c) {
    return c == '<' || c == '>' || c == '&' || c == '"' || c == '\'' || c == '`';
}

}  // namespace

std::optional<std::string> name_problem(std::string_view name) {
    std::size_t characters = 0;
    bool only_spaces = true;
    while (!name.empty()) {
        const CodePoint c = next_code_point(name);
        if (c.size == 0) return "nom illisible (UTF-8 invalide)";
        if (is_control(c.value)) return "nom avec un caractère de contrôle";
        if (is_markup(c.value)) return "nom avec un caractère interdit (< > & \" ' `)";
        if (c.value != ' ') only_spaces = false;
        ++characters;
        name.remove_prefix(c.size);
    }
    if (characters == 0 || only_spaces) return "nom vide";
    if (characters > kMostNameCharacters) return "nom trop long (16 caractères au plus)";
    return std::nullopt;
}

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            case '`':
                out += "&#96;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace pyrelle
