// ChatGPT's usage backend and OpenAI's cost report, for the real-program
// check of ChatGPT credits: HTTPS on 127.0.0.1 at the given port with one
// certificate for chatgpt.com and api.openai.com from a throw-away CA
// (written to the given file). ChatGPT answers a free plan's weekly window
// and a balance of 5.39 credits; OpenAI answers $12.50 spent today. Each
// request's path goes to standard output; it ends on SIGTERM or SIGINT.
//   fake_credits_services PORT CA_FILE
#include <chrono>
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: fake_credits_services PORT CA_FILE\n");
        return 2;
    }
    // Blocked before the server's threads start, so the signal waits here.
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    pthread_sigmask(SIG_BLOCK, &quit, nullptr);
    HttpsTestServer::Options options;
    options.dnsNames = {"chatgpt.com", "api.openai.com"};
    options.port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    HttpsTestServer server(options);
    std::filesystem::copy_file(server.caFilePath(), argv[2], std::filesystem::copy_options::overwrite_existing);

    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const long long start = std::chrono::duration_cast<std::chrono::seconds>(today.time_since_epoch()).count();
    const std::string usage =
        R"({"plan_type":"free","rate_limit":{"primary_window":{"used_percent":40,"limit_window_seconds":604800,)"
        R"("reset_after_seconds":3600}},"credits":{"has_credits":true,"unlimited":false,"balance":"5.39"}})";
    const std::string costs = R"({"object":"page","has_more":false,"data":[{"start_time":)" + std::to_string(start) +
                              R"(,"end_time":)" + std::to_string(start + 86400) +
                              R"(,"results":[{"amount":{"value":12.5,"currency":"usd"}}]}]})";
    std::mutex out;
    const auto answer = [&out](std::string body) {
        return [&out, body = std::move(body)](const RecordedRequest& request) {
            {
                std::lock_guard<std::mutex> guard(out);
                std::printf("request %s\n", request.path.c_str());
                std::fflush(stdout);
            }
            return ScriptedResponse::json(200, body);
        };
    };
    server.onHandler("GET", "/backend-api/wham/usage", answer(usage));
    server.onHandler("GET", "/v1/organization/costs", answer(costs));
    std::printf("ready\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&quit, &signal);
    return 0;
}
