// ql_loopback_server: the loopback main server as a process of its own, for
// runs of the client by hand or from a script. Prints the URL that
// --server takes, answers device logins with a fresh token, opens sockets
// with the session-metadata event and echoes keep-alives, until SIGINT or
// SIGTERM or its deadline. What it serves goes to stderr, tokens never.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "tests/support/MainServer.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "Usage: ql_loopback_server [--deadline SECONDS] [--user ID] [--keep-alive-ms MS]\n"
                 "Serves the main server's login and socket on 127.0.0.1 and prints its URL.\n");
    return 2;
}

bool ReadNumber(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= 0;
}

const char* OutcomeName(ql::test::MainServer::Upgrade::Outcome outcome) {
    switch (outcome) {
        case ql::test::MainServer::Upgrade::Outcome::Refused:
            return "refused";
        case ql::test::MainServer::Upgrade::Outcome::NewSession:
            return "opened a new session";
        case ql::test::MainServer::Upgrade::Outcome::Restored:
            return "restored its session";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    long deadlineSeconds = 600;
    long keepAliveMs = 0;
    // The server names users by 24-digit object ids, which the client parses.
    std::string user = "5f0c2e4a9b1d3c7e8f6a0b12";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--deadline" && hasValue) {
            if (!ReadNumber(argv[++i], deadlineSeconds) || deadlineSeconds == 0)
                return Usage();
        } else if (arg == "--keep-alive-ms" && hasValue) {
            if (!ReadNumber(argv[++i], keepAliveMs))
                return Usage();
        } else if (arg == "--user" && hasValue) {
            user = argv[++i];
            if (user.empty())
                return Usage();
        } else {
            return Usage();
        }
    }

    // Blocked before the server's thread starts, so that only the wait
    // below takes them.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    using ql::test::MainServer;
    MainServer::Options options;
    options.deadline = std::chrono::seconds(deadlineSeconds);
    options.keepAliveEvery = std::chrono::milliseconds(keepAliveMs);
    MainServer server(options);
    server.AnswerLoginsWith(user, "loopback-device");
    std::printf("%s\n", server.Url().c_str());
    std::fflush(stdout);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    std::size_t requests = 0;
    std::size_t upgrades = 0;
    const timespec pass{0, 50 * 1000 * 1000};
    while (std::chrono::steady_clock::now() < end) {
        const int signal = sigtimedwait(&stops, nullptr, &pass);
        const auto seen = server.Requests();
        for (; requests < seen.size(); ++requests) {
            // The path only: a query is the client's business.
            const std::string& target = seen[requests].target;
            const std::string path = target.substr(0, target.find('?'));
            std::fprintf(stderr, "ql_loopback_server: HTTP %s %s: %s\n", seen[requests].method.c_str(),
                         path.c_str(), seen[requests].loginKind != 0 ? "login answered" : "not a login, 500");
        }
        const auto opened = server.Upgrades();
        for (; upgrades < opened.size(); ++upgrades)
            std::fprintf(stderr, "ql_loopback_server: socket %s\n", OutcomeName(opened[upgrades].outcome));
        if (signal == SIGINT || signal == SIGTERM)
            break;
    }
    std::fprintf(stderr, "ql_loopback_server: stopped\n");
    return 0;
}
