// claude.ai for the idle-memory run's sign-in row and the sign-in page's
// timing (bench/signin-page), with a certificate for claude.ai: the sign-in
// page signs in by itself (a form its own script sends), setting the session
// and organisation cookies, and the usage document and the organisation list
// stand behind a bot check that a browser passes (its script sets a
// clearance cookie and reloads), so the refresh reads them through the
// embedded browser. Each request for the sign-in page is told on standard
// output: "login requested at MS" (milliseconds of the Unix epoch).
//   idle_signin_service PORT CA_FILE ORG_ID
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <pthread.h>

#include "testing/https_test_server.h"

int main(int argc, char** argv) {
    using corvane::testing::HttpsTestServer;
    using corvane::testing::RecordedRequest;
    using corvane::testing::ScriptedResponse;
    if (argc != 4) {
        std::fprintf(stderr, "usage: idle_signin_service PORT CA_FILE ORG_ID\n");
        return 2;
    }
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
    const std::string org = argv[3];

    const auto page = [](const std::string& body) {
        return ScriptedResponse::with(200, {{"Content-Type", "text/html; charset=utf-8"}},
                                      "<!doctype html><html><body>" + body + "</body></html>");
    };
    const ScriptedResponse login =
        page("<form method=post action=/login/submit></form><script>setTimeout(function(){document.forms[0]"
             ".submit()}, 300)</script>");
    server.onHandler("GET", "/login", [login](const RecordedRequest&) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::printf("login requested at %lld\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
        std::fflush(stdout);
        return login;
    });
    server.on("POST", "/login/submit",
              ScriptedResponse::with(302, {{"Location", "/new"},
                                           {"Set-Cookie", "sessionKey=sk-ant-sid01-bench; Path=/; Max-Age=86400; Secure; HttpOnly"},
                                           {"Set-Cookie", "lastActiveOrg=" + org + "; Path=/; Max-Age=86400; Secure"}},
                                     ""));
    server.on("GET", "/new", page("<p>Signed in</p>"));
    const std::string clearance = "cv_clearance=passed";
    const auto behind = [clearance](std::string body) {
        return [clearance, body](const RecordedRequest& request) {
            if (request.header("Cookie").value_or("").find(clearance) != std::string::npos)
                return ScriptedResponse::json(200, body);
            return ScriptedResponse::botCheck("document.cookie = '" + clearance +
                                              "; path=/; secure'; setTimeout(function () { location.reload(); }, 50);");
        };
    };
    server.onHandler("GET", "/api/organizations/" + org + "/usage",
                     behind(R"({"five_hour":{"utilization":42,"resets_at":"2099-01-01T00:00:00Z"},"seven_day":{"utilization":7}})"));
    server.onHandler("GET", "/api/organizations", behind(R"([{"uuid":")" + org + R"(","rate_limit_tier":"default_claude_max_20x"}])"));
    std::printf("ready\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&quit, &signal);
    return 0;
}
