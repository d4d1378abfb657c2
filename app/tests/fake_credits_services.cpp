// ChatGPT's usage backend and OpenAI's cost report, for the real-program
// check of ChatGPT credits, with one certificate for chatgpt.com and
// api.openai.com. ChatGPT answers a free plan's weekly window and a balance
// of 5.39 credits; OpenAI answers $12.50 spent today.
//   fake_credits_services PORT CA_FILE
#include <chrono>
#include <cstdlib>
#include <string>

#include "app/tests/fake_service.h"

int main(int argc, char** argv) {
    using corvane::testing::ScriptedResponse;
    if (argc != 3) {
        std::fprintf(stderr, "usage: fake_credits_services PORT CA_FILE\n");
        return 2;
    }
    corvane::testing::fake_service::Service service(static_cast<std::uint16_t>(std::atoi(argv[1])),
                                                    {"chatgpt.com", "api.openai.com"}, argv[2]);
    const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
    const long long start = std::chrono::duration_cast<std::chrono::seconds>(today.time_since_epoch()).count();
    const std::string usage =
        R"({"plan_type":"free","rate_limit":{"primary_window":{"used_percent":40,"limit_window_seconds":604800,)"
        R"("reset_after_seconds":3600}},"credits":{"has_credits":true,"unlimited":false,"balance":"5.39"}})";
    const std::string costs = R"({"object":"page","has_more":false,"data":[{"start_time":)" + std::to_string(start) +
                              R"(,"end_time":)" + std::to_string(start + 86400) +
                              R"(,"results":[{"amount":{"value":12.5,"currency":"usd"}}]}]})";
    service.on("/backend-api/wham/usage", [usage] { return ScriptedResponse::json(200, usage); });
    service.on("/v1/organization/costs", [costs] { return ScriptedResponse::json(200, costs); });
    return service.serve();
}
