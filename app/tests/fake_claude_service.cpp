// claude.ai behind its bot check, for the real-program check: HTTPS on
// 127.0.0.1 at the given port with a certificate for claude.ai from a
// throw-away CA (written to the given file), answering the usage document
// and the organisation list with the check's 403 and its page. Each request's
// path goes to standard output; it ends on SIGTERM or SIGINT.
//   fake_claude_service PORT CA_FILE ORG_ID
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include <pthread.h>

#include "testing/https_test_server.h"

int main(int argc, char** argv) {
    using corvane::testing::HttpsTestServer;
    using corvane::testing::RecordedRequest;
    using corvane::testing::ScriptedResponse;
    if (argc != 4) {
        std::fprintf(stderr, "usage: fake_claude_service PORT CA_FILE ORG_ID\n");
        return 2;
    }
    // Blocked before the server's threads start, so the signal waits here.
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    pthread_sigmask(SIG_BLOCK, &quit, nullptr);
    HttpsTestServer::Options options;
    options.dnsNames = {"claude.ai"};
    options.port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    HttpsTestServer server(options);
    std::filesystem::copy_file(server.caFilePath(), argv[2], std::filesystem::copy_options::overwrite_existing);

    std::mutex out;
    const auto check = [&out](const RecordedRequest& request) {
        {
            std::lock_guard<std::mutex> guard(out);
            std::printf("request %s\n", request.path.c_str());
            std::fflush(stdout);
        }
        ScriptedResponse r = ScriptedResponse::text(
            403, "<!DOCTYPE html><html><head><title>Just a moment...</title></head><body>"
                 "<noscript>Enable JavaScript and cookies to continue</noscript></body></html>");
        r.headers = {{"Content-Type", "text/html; charset=UTF-8"}, {"cf-mitigated", "challenge"}};
        return r;
    };
    server.onHandler("GET", std::string("/api/organizations/") + argv[3] + "/usage", check);
    server.onHandler("GET", "/api/organizations", check);
    std::printf("ready\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&quit, &signal);
    return 0;
}
