// ChatGPT's usage backend and OpenAI's cost report, for the real-program
// check of ChatGPT credits, with one certificate for chatgpt.com and
// api.openai.com. ChatGPT answers a free plan's weekly window and a balance
// of 5.39 credits; OpenAI answers $12.50 spent today.
//   fake_credits_services PORT CA_FILE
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
    const std::string usage =
        R"({"plan_type":"free","rate_limit":{"primary_window":{"used_percent":40,"limit_window_seconds":604800,)"
        R"("reset_after_seconds":3600}},"credits":{"has_credits":true,"unlimited":false,"balance":"5.39"}})";
    const std::string costs = corvane::testing::fake_service::costsToday("12.5");
    service.on("/backend-api/wham/usage", [usage] { return ScriptedResponse::json(200, usage); });
    service.on("/v1/organization/costs", [costs] { return ScriptedResponse::json(200, costs); });
    return service.serve();
}
