#include "board/server.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "board/api.hpp"
#include "board/gate.hpp"
#include "board/run_check.hpp"
#include "engine/math/decimal.hpp"

namespace pyrelle {
namespace {

using Clock = std::chrono::steady_clock;

// Connections waiting to be accepted; the kernel caps it at net.core.somaxconn.
constexpr int kListenQueue = 1024;

void send(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        res.set_header(name, value);
    res.set_content(reply.body, reply.type);
}

std::int64_t now_seconds(const ServerOptions& options) {
    if (options.clock) return *options.clock;
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::uint32_t default_verifications() {
    return std::max(1u, std::thread::hardware_concurrency());
}

int serve_board(const ServerOptions& options, Store& store,
                const std::function<void(std::function<void()> stop)>& on_start) {
    httplib::Server server;
    VerifyGate gate(options.verifications, options.queue);
    RefusedRuns refused(kRefusedRunsRemembered);
    RateLimit limit(options.burst, options.period);
    const std::uint32_t threads = options.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_read_timeout(options.read_timeout);
    server.set_write_timeout(options.read_timeout);
    server.set_keep_alive_timeout(2);
    // A reader that keeps its connection is not made to open another every five requests,
    // and an answer written in two parts is not held back until the first is acknowledged
    // (40 ms of delayed acknowledgement on every request).
    server.set_keep_alive_max_count(1000);
    server.set_tcp_nodelay(true);
    // The listening socket, to give it a longer queue once bound: the library's holds 5
    // connections, so that 64 clients connecting at once lose SYNs and wait a second.
    int listening = -1;
    server.set_socket_options([&listening](int sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = sock;
    });
    server.set_payload_max_length(kMaxRunBytes);

    // Cross-origin calls from the pages named, and from no other.
    const auto allowed_origin = [&](const httplib::Request& req) -> std::optional<std::string> {
        const std::string origin = req.get_header_value("Origin");
        for (const std::string& o : options.origins)
            if (o == origin) return origin;
        return std::nullopt;
    };
    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        if (const auto origin = allowed_origin(req)) {
            res.set_header("Access-Control-Allow-Origin", *origin);
            res.set_header("Vary", "Origin");
        }
        // A body over the cap is refused on its announced length, before a byte of it is read.
        if (req.has_header("Content-Length") &&
            !parse_unsigned(req.get_header_value("Content-Length"), kMaxRunBytes).ok()) {
            send(res, error_reply(413, "fichier trop grand (64 Kio au plus)"));
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Options("/api/parties", [&](const httplib::Request& req, httplib::Response& res) {
        if (allowed_origin(req)) {
            res.set_header("Access-Control-Allow-Methods", "POST");
            res.set_header("Access-Control-Allow-Headers", "Content-Type");
            res.set_header("Access-Control-Max-Age", "600");
        }
        res.status = 204;
    });

    server.Post("/api/parties", [&](const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& read) {
        Clock::duration wait{};
        if (!limit.allow(req.remote_addr, Clock::now(), &wait)) {
            Reply reply = error_reply(429, "trop d'envois depuis cette adresse, patientez");
            const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
            reply.headers.emplace_back("Retry-After", std::to_string(std::max<long>(1, seconds)));
            return send(res, reply);
        }
        // The body, within the cap and the deadline: a client that trickles it is cut.
        const Clock::time_point deadline = Clock::now() + options.body_deadline;
        std::vector<std::uint8_t> body;
        bool too_large = false;
        bool too_slow = false;
        const bool read_whole = read([&](const char* data, std::size_t size) {
            if (body.size() + size > kMaxRunBytes) return !(too_large = true);
            if (Clock::now() > deadline) return !(too_slow = true);
            body.insert(body.end(), data, data + size);
            return true;
        });
        if (too_large) return send(res, error_reply(413, "fichier trop grand (64 Kio au plus)"));
        if (too_slow || !read_whole)
            return send(res, error_reply(408, "envoi trop lent ou interrompu"));
        send(res, submit_run(store, req.get_param_value("nom"), body, now_seconds(options), &gate,
                             &refused));
    });
    server.Get(R"(/api/jours/([^/]*))", [&](const httplib::Request& req, httplib::Response& res) {
        send(res, day_board(store, req.matches[1].str()));
    });
    server.Get(R"(/api/parties/([^/]*))", [&](const httplib::Request& req, httplib::Response& res) {
        send(res, replay_file(store, req.matches[1].str()));
    });
    server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
        send(res, home_page(store, now_seconds(options), {options.game, options.address}));
    });
    if (options.site && !server.set_mount_point("/jeu", *options.site)) {
        std::fprintf(stderr, "pyrelle-tableau : dossier du jeu introuvable : %s\n",
                     options.site->c_str());
        return 2;
    }

    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.host);
    } else if (!server.bind_to_port(options.host, port)) {
        port = -1;
    }
    if (port < 0) {
        std::fprintf(stderr, "pyrelle-tableau : impossible d'écouter sur %s:%u\n",
                     options.host.c_str(), options.port);
        return 1;
    }
    // Listening again on a listening socket only changes its queue's length.
    if (listening >= 0) ::listen(listening, kListenQueue);
    std::printf("pyrelle-tableau : http://%s:%d/\n", options.host.c_str(), port);
    std::fflush(stdout);
    on_start([&server] { server.stop(); });
    server.listen_after_bind();
    return 0;
}

}  // namespace pyrelle
