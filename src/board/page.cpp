#include "board/page.hpp"

#include "board/api.hpp"
#include "board/name.hpp"
#include "board/run_check.hpp"

namespace pyrelle {
namespace {

// A replay's address as a query's value: what is not unreserved, percent-encoded.
std::string query_value(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '.' || b == '_' || b == '~' || b == '/') {
            out.push_back(c);
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

// A link's address in the page: what is in it, escaped.
std::string link(std::string_view address, std::string_view text) {
    return "<a href=\"" + escape_html(address) + "\">" + escape_html(text) + "</a>";
}

}  // namespace

std::string clock_text(std::int64_t centiseconds) {
    char text[32];
    const std::int64_t seconds = centiseconds / 100;
    std::snprintf(text, sizeof text, "%lld:%02lld,%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60), static_cast<long long>(centiseconds % 100));
    return text;
}

std::string day_text(std::uint32_t day) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%04u", day % 100, day / 100 % 100, day / 10000);
    return text;
}

std::string board_page(const std::vector<DayBoard>& days, std::uint32_t today,
                       const PageLinks& links) {
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        // No icon of its own: said here, so that browsers do not ask for one in vain.
        "<link rel=\"icon\" href=\"data:,\">\n"
        "<title>Pyrelle — classement de la caverne du jour</title>\n"
        "<style>body{font-family:sans-serif;background:#10121a;color:#e6dcc8;max-width:40em;"
        "margin:auto;padding:1em}table{border-collapse:collapse;width:100%}"
        "td,th{padding:.2em .6em;text-align:left}.t{text-align:right}a{color:#f0c860}"
        "</style>\n</head>\n<body>\n<h1>Caverne du jour</h1>\n"
        "<p>Chaque temps est prouvé : le serveur a rejoué la partie jusqu'à la Source. "
        "Un nom montre la partie dans le jeu ; « Défier » la court contre son fantôme.</p>\n";
    for (const DayBoard& board : days) {
        page += "<h2>Caverne du " + day_text(board.day) + "</h2>\n";
        if (board.lines.empty()) {
            page += "<p>Aucune partie pour l'instant.</p>\n";
            continue;
        }
        page += "<table>\n<tr><th>Rang</th><th>Nom</th><th class=\"t\">Temps</th><th></th></tr>\n";
        // Today's runs are raced in the day's cave, so that the race counts for the day; an
        // earlier day's in its own cave.
        const std::string race = board.day == today ? "?daily&fantome=" : "?fantome=";
        for (const BoardLine& line : board.lines) {
            const std::string replay =
                query_value(std::string(links.board) + replay_address(line.id));
            page += "<tr><td>" + std::to_string(line.rank) + "</td><td>" +
                    link(std::string(links.game) + "?replay=" + replay, line.name) +
                    "</td><td class=\"t\">" + clock_text(line.centiseconds) + "</td><td>" +
                    link(std::string(links.game) + race + replay, "Défier") + "</td></tr>\n";
        }
        page += "</table>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace pyrelle
