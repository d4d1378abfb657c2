// claude.ai behind its bot check, for the real-program check, with a
// certificate for claude.ai: the usage document and the organisation list
// answer with the check's 403 and its page.
//   fake_claude_service PORT CA_FILE ORG_ID
#include <cstdlib>
#include <string>

#include "app/tests/fake_service.h"

int main(int argc, char** argv) {
    using corvane::testing::ScriptedResponse;
    if (argc != 4) {
        std::fprintf(stderr, "usage: fake_claude_service PORT CA_FILE ORG_ID\n");
        return 2;
    }
    corvane::testing::fake_service::Service service(static_cast<std::uint16_t>(std::atoi(argv[1])), {"claude.ai"},
                                                    argv[2]);
    const auto check = [] { return ScriptedResponse::botCheck(); };
    service.on(std::string("/api/organizations/") + argv[3] + "/usage", check);
    service.on("/api/organizations", check);
    return service.serve();
}
