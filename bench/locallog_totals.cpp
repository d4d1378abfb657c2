// Reads a coding-assistant log tree with the local-log connector and prints
// per-model token totals, one "model<TAB>input<TAB>output" line each, sorted
// by model; the run script compares them with another reader's totals.
//
//     locallog_totals ROOT
#include <cstdio>
#include <map>
#include <utility>

#include "core/connectors/claude_code/claude_code_local.h"

using namespace corvane_connectors;
using namespace date::literals;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ROOT\n", argv[0]);
        return 2;
    }
    const claude_code_local::ClaudeCodeLocalConnector connector{std::filesystem::path(argv[1])};
    auto records = connector.fetch_usage(DateRange{1970_y / 1 / 1, 2200_y / 12 / 31});
    if (!records.ok()) return 1;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> totals;
    for (const auto& r : records.value()) {
        auto& t = totals[r.model];
        t.first += r.inputTokens;
        t.second += r.outputTokens;
    }
    for (const auto& [model, t] : totals) {
        std::printf("%s\t%llu\t%llu\n", model.c_str(), static_cast<unsigned long long>(t.first),
                    static_cast<unsigned long long>(t.second));
    }
    return 0;
}
