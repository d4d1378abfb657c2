// claude.ai that takes its time over the usage document, for the
// real-program check of a quit during a refresh, with a certificate for
// claude.ai: organisation "org-silent" never gets its document (as far as
// the program can tell), "org-slow" gets it after 15 s; the organisation
// list answers at once.
//   fake_slow_claude_service PORT CA_FILE
#include <chrono>
#include <cstdlib>
#include <string>

#include "app/tests/fake_service.h"

int main(int argc, char** argv) {
    using corvane::testing::ScriptedResponse;
    if (argc != 3) {
        std::fprintf(stderr, "usage: fake_slow_claude_service PORT CA_FILE\n");
        return 2;
    }
    corvane::testing::fake_service::Service service(static_cast<std::uint16_t>(std::atoi(argv[1])), {"claude.ai"},
                                                    argv[2]);
    const auto after = [](std::chrono::seconds delay) {
        ScriptedResponse usage = ScriptedResponse::json(200, R"({"five_hour":{"utilization":40}})");
        usage.delay = delay;
        return [usage] { return usage; };
    };
    service.on("/api/organizations/org-silent/usage", after(std::chrono::hours(1)));
    service.on("/api/organizations/org-slow/usage", after(std::chrono::seconds(15)));
    service.on("/api/organizations", [] { return ScriptedResponse::json(200, "[]"); });
    return service.serve();
}
