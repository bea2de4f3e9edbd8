/*
 * Sends one replay file to the board's HTTP server and reports the outcome as an exit status. The
 * file is read up to kMaxRunBytes and posted as raw bytes to /api/parties with the player's name
 * in the query. Only a 201 reply whose body parses as a JSON object counts as ranked. Any other
 * reply is refused, with its message taken from the "erreur" field when there is one.
 */
#include "board/send.hpp"

#include <httplib.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "board/run_check.hpp"
#include "engine/files/small_file.hpp"

namespace pyrelle {

int send_run(const std::string& address, const std::string& file, const std::string& name) {
    const auto bytes = read_small_file(file, kMaxRunBytes);
    if (!bytes.ok()) {
        std::fprintf(stderr, "relecture illisible (%s) : %s\n", file.c_str(),
                     bytes.error().c_str());
        return 2;
    }
    httplib::Client client(address);
    client.set_connection_timeout(10);
    client.set_read_timeout(60);
    // The name is percent-encoded, so a name holding spaces or '&' stays a single "nom" parameter.
    const std::string path = "/api/parties?nom=" + httplib::detail::encode_query_param(name);
    const auto res = client.Post(path, bytes.value(), "application/octet-stream");
    if (!res) {
        std::fprintf(stderr, "classement injoignable (%s) : %s\n", address.c_str(),
                     httplib::to_string(res.error()).c_str());
        return 1;
    }
    // Parsing with exceptions off turns a body that is not JSON into a discarded value, which is
    // not an object, so it falls to the refusal branch.
    const auto answer = nlohmann::json::parse(res->body, nullptr, false);
    if (res->status == 201 && answer.is_object()) {
        // Each field is printed through dump(): a missing field prints as null and a string keeps
        // its quotes.
        std::printf("rang %s au classement du %s, temps %s s\n",
                    answer.value("rang", nlohmann::json()).dump().c_str(),
                    answer.value("jour", nlohmann::json()).dump().c_str(),
                    answer.value("temps", nlohmann::json()).dump().c_str());
        return 0;
    }
    // With no string "erreur" field, the message is the bare status, e.g. "réponse 503".
    const std::string why =
        answer.is_object() && answer.contains("erreur") && answer["erreur"].is_string()
            ? answer["erreur"].get<std::string>()
            : "réponse " + std::to_string(res->status);
    std::fprintf(stderr, "partie refusée : %s\n", why.c_str());
    return 1;
}

}  // namespace pyrelle
