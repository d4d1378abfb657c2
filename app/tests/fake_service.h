#pragma once
// The frame of the loopback stand-ins the real-program checks start: HTTPS on
// 127.0.0.1 at a given port with a certificate for the service's host names
// from a throw-away CA (copied where the check wants it), each request's path
// on standard output, "ready" once it listens, and an end on SIGTERM or SIGINT.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pthread.h>

#include "testing/https_test_server.h"

namespace corvane::testing::fake_service {

// OpenAI's cost report of today alone: `amount` dollars, as a JSON number.
inline std::string costsToday(const std::string& amount) {
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const long long start = std::chrono::duration_cast<std::chrono::seconds>(today.time_since_epoch()).count();
    return R"({"object":"page","has_more":false,"data":[{"start_time":)" + std::to_string(start) + R"(,"end_time":)" +
           std::to_string(start + 86400) + R"(,"results":[{"amount":{"value":)" + amount +
           R"(,"currency":"usd"}}]}]})";
}

class Service {
public:
    // Blocks the quit signals before the server's threads start, so they
    // wait for serve().
    Service(std::uint16_t port, std::vector<std::string> hostNames, const std::filesystem::path& caFile) {
        sigemptyset(&quit_);
        sigaddset(&quit_, SIGTERM);
        sigaddset(&quit_, SIGINT);
        pthread_sigmask(SIG_BLOCK, &quit_, nullptr);
        HttpsTestServer::Options options;
        options.dnsNames = std::move(hostNames);
        options.port = port;
        server_ = std::make_unique<HttpsTestServer>(options);
        std::filesystem::copy_file(server_->caFilePath(), caFile, std::filesystem::copy_options::overwrite_existing);
    }

    // `answer` for GET `path`, each request told as "request <path>".
    void on(const std::string& path, std::function<ScriptedResponse()> answer) {
        server_->onHandler("GET", path, [this, answer = std::move(answer)](const RecordedRequest& request) {
            {
                std::lock_guard<std::mutex> guard(out_);
                std::printf("request %s\n", request.path.c_str());
                std::fflush(stdout);
            }
            return answer();
        });
    }

    // "ready", then until a quit signal.
    int serve() {
        std::printf("ready\n");
        std::fflush(stdout);
        int signal = 0;
        sigwait(&quit_, &signal);
        return 0;
    }

private:
    sigset_t quit_;
    std::unique_ptr<HttpsTestServer> server_;
    std::mutex out_;
};

}  // namespace corvane::testing::fake_service
