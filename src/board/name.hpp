#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace pyrelle {

inline constexpr std::size_t kMostNameCharacters = 16;

// The name as a board shows it, or why it is not one (one French phrase): 1 to 16 characters
// of valid UTF-8, none of them a control character or one of HTML's markup characters
// (< > & " ' `), and not only spaces.
std::optional<std::string> name_problem(std::string_view name);

// The text with HTML's markup characters written as entities, for a page's text or an
// attribute's value in double quotes.
std::string escape_html(std::string_view text);

}  // namespace pyrelle
