// pyrelle-tableau: the board of the day's cave (see README, "The board").
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "board/send.hpp"
#include "board/server.hpp"
#include "board/store.hpp"
#include "engine/math/decimal.hpp"

namespace {

// The second form is the "envoyer" subcommand, which takes exactly three arguments; the text is
// printed on stderr for a bad command line and on stdout for -h or --help.
constexpr const char* kUsage =
    "pyrelle-tableau [--hote ADRESSE] [--port N] [--base FICHIER|postgresql://…] "
    "[--verifications N] [--file N] [--fils N] [--rafale N] [--intervalle-ms N] "
    "[--delai S] [--origine ORIGINE]… [--jeu ADRESSE] [--adresse ADRESSE] [--site DOSSIER] "
    "[--horloge SECONDES]\n"
    "pyrelle-tableau envoyer ADRESSE FICHIER.rpl NOM";

// The value after option `i`, read as an unsigned number of at most `max`.
bool number_after(const std::vector<std::string>& args, std::size_t& i, std::uint64_t max,
                  std::uint64_t& out) {
    // An option given as the last argument has no value, so parse treats it as invalid.
    if (i + 1 >= args.size()) return false;
    // `i` moves onto the value even when reading it fails; parse then refuses the whole command
    // line, so the position no longer matters.
    const auto parsed = pyrelle::parse_unsigned(args[++i], max);
    if (!parsed.ok()) return false;
    out = parsed.value();
    return true;
}

bool parse(const std::vector<std::string>& args, pyrelle::ServerOptions& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::uint64_t n = 0;
        // Options that take a text value need a following argument; without one they fall through
        // to the invalid-option branch, e.g. a trailing "--hote".
        const bool has_value = i + 1 < args.size();
        if (a == "--hote" && has_value) {
            o.host = args[++i];
        } else if (a == "--base" && has_value) {
            o.base = args[++i];
        } else if (a == "--origine" && has_value) {
            o.origins.push_back(args[++i]);
        } else if (a == "--jeu" && has_value) {
            o.game = args[++i];
        } else if (a == "--adresse" && has_value) {
            // Its paths go after it: no slash of its own at its end.
            o.address = args[++i];
            while (!o.address.empty() && o.address.back() == '/')
                o.address.pop_back();
        } else if (a == "--site" && has_value) {
            o.site = args[++i];
        } else if (a == "--port" && number_after(args, i, 65535, n)) {
            o.port = static_cast<std::uint16_t>(n);
        } else if (a == "--verifications" && number_after(args, i, 256, n) && n > 0) {
            o.verifications = static_cast<std::uint32_t>(n);
        } else if (a == "--file" && number_after(args, i, 10000, n)) {
            o.queue = static_cast<std::uint32_t>(n);
        } else if (a == "--fils" && number_after(args, i, 4096, n) && n > 0) {
            o.threads = static_cast<std::uint32_t>(n);
        } else if (a == "--rafale" && number_after(args, i, 1000000, n) && n > 0) {
            o.burst = static_cast<std::uint32_t>(n);
        } else if (a == "--intervalle-ms" && number_after(args, i, 86400000, n)) {
            o.period = std::chrono::milliseconds(n);
        } else if (a == "--delai" && number_after(args, i, 3600, n) && n > 0) {
            o.read_timeout = std::chrono::seconds(n);
            // The body gets twice the read timeout: --delai 30 gives 30 s per read and 60 s for
            // the whole body.
            o.body_deadline = std::chrono::seconds(2 * n);
        } else if (a == "--horloge" && number_after(args, i, 253402300799, n)) {
            o.clock = static_cast<std::int64_t>(n);
        } else {
            // An unknown option, a missing value and an out-of-range number all end here with the
            // same message, and main exits with status 2.
            std::fprintf(stderr, "pyrelle-tableau : option invalide : %s\n%s\n", a.c_str(), kUsage);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // "envoyer" is recognised only as the first argument; the three arguments after it are
    // positional.
    if (!args.empty() && args[0] == "envoyer") {
        if (args.size() != 4) {
            std::fprintf(stderr, "%s\n", kUsage);
            return 2;
        }
        return pyrelle::send_run(args[1], args[2], args[3]);
    }
    // Help is recognised only as the first argument; anywhere else it is an invalid option.
    if (!args.empty() && (args[0] == "-h" || args[0] == "--help")) {
        std::printf("%s\n", kUsage);
        return 0;
    }
    pyrelle::ServerOptions options;
    if (!parse(args, options)) return 2;

    // SIGTERM and SIGINT are taken by one thread of their own, which stops the server: the
    // requests in flight finish, then main returns. Every thread started later inherits the
    // mask, so none of them is interrupted.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    // The mask must be set before open_store and serve_board start any thread, and sigwait below
    // only receives signals that are blocked.
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    // With SIGPIPE ignored, writing to a socket the client closed returns an error instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);

    auto store = pyrelle::open_store(options.base);
    if (!store.ok()) {
        std::fprintf(stderr, "pyrelle-tableau : %s\n", store.error().c_str());
        return 1;
    }
    const int status =
        pyrelle::serve_board(options, *store.value(), [&stopping](std::function<void()> stop) {
            std::thread([stopping, stop = std::move(stop)] {
                int caught = 0;
                sigwait(&stopping, &caught);
                std::fprintf(stderr, "pyrelle-tableau : arrêt (signal %d)\n", caught);
                stop();
            }).detach();
        });
    // Reached once serve_board returns after stop(), or on its own failure; its status becomes the
    // exit code.
    std::fprintf(stderr, "pyrelle-tableau : arrêté\n");
    return status;
}
