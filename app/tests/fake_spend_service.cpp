// OpenAI's cost report for the real-program check of a month over its
// budget, with a certificate for api.openai.com. Each answer is today's
// spend in dollars as the amount file holds it when asked (a JSON number,
// "174.25"), so the check moves the month across the budget between two
// refreshes.
//   fake_spend_service PORT CA_FILE AMOUNT_FILE
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/tests/fake_service.h"

int main(int argc, char** argv) {
    using corvane::testing::ScriptedResponse;
    if (argc != 4) {
        std::fprintf(stderr, "usage: fake_spend_service PORT CA_FILE AMOUNT_FILE\n");
        return 2;
    }
    corvane::testing::fake_service::Service service(static_cast<std::uint16_t>(std::atoi(argv[1])),
                                                    {"api.openai.com"}, argv[2]);
    const std::string amountFile = argv[3];
    service.on("/v1/organization/costs", [amountFile] {
        std::string amount;
        std::ifstream(amountFile) >> amount;
        return ScriptedResponse::json(200, corvane::testing::fake_service::costsToday(amount));
    });
    return service.serve();
}
