// OpenAI's cost report and claude.ai, for the real-program check of notices
// held back at night, with one certificate for api.openai.com and claude.ai.
// The costs answer today's spend as the amount file holds it when asked; the
// Claude session is refused (401) while the sign-in file says "expired" and
// answers a five-hour window at 30 % otherwise.
//   fake_night_services PORT CA_FILE AMOUNT_FILE SIGN_IN_FILE ORG_ID
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/tests/fake_service.h"

int main(int argc, char** argv) {
    using corvane::testing::ScriptedResponse;
    if (argc != 6) {
        std::fprintf(stderr, "usage: fake_night_services PORT CA_FILE AMOUNT_FILE SIGN_IN_FILE ORG_ID\n");
        return 2;
    }
    corvane::testing::fake_service::Service service(static_cast<std::uint16_t>(std::atoi(argv[1])),
                                                    {"api.openai.com", "claude.ai"}, argv[2]);
    const std::string amountFile = argv[3], signInFile = argv[4], org = argv[5];
    const auto word = [](const std::string& file) {
        std::string text;
        std::ifstream(file) >> text;
        return text;
    };
    service.on("/v1/organization/costs", [amountFile, word] {
        return ScriptedResponse::json(200, corvane::testing::fake_service::costsToday(word(amountFile)));
    });
    const auto refused = [] {
        return ScriptedResponse::json(401, R"({"type":"error","error":{"type":"authentication_error"}})");
    };
    service.on("/api/organizations/" + org + "/usage", [signInFile, word, refused] {
        if (word(signInFile) == "expired") return refused();
        return ScriptedResponse::json(200, R"({"five_hour":{"utilization":30.0}})");
    });
    service.on("/api/organizations", [signInFile, org, word, refused] {
        if (word(signInFile) == "expired") return refused();
        return ScriptedResponse::json(200, R"([{"uuid":")" + org + R"(","name":"Personal"}])");
    });
    return service.serve();
}
