// Reads a generated ~100 MB Claude Code log tree on every iteration, as each
// usage refresh does. Throughput is reported as bytes per second.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/connectors/claude_code/claude_code_local.h"

namespace fs = std::filesystem;
using namespace corvane_connectors;
using namespace date::literals;

namespace {

constexpr std::size_t kTargetBytes = 100u * 1024u * 1024u;

// Sessions of user turns, tool results with long file contents, and
// responses written as several content-block lines sharing one usage.
std::uint64_t generate_tree(const fs::path& root) {
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root);
    std::mt19937 rng(42);
    const std::string filler(1800, 'x');
    std::uint64_t total = 0;
    int session = 0;
    while (total < kTargetBytes) {
        const fs::path dir = root / ("-home-user-project-" + std::to_string(session % 40));
        fs::create_directories(dir);
        std::ofstream out(dir / ("session-" + std::to_string(session) + ".jsonl"), std::ios::binary);
        std::string text;
        for (int turn = 0; turn < 200; ++turn) {
            const std::string ts = "2025-03-" + std::to_string(10 + turn % 18) + "T09:" +
                                   std::to_string(10 + turn % 50) + ":00.123Z";
            const std::string msg = "msg_" + std::to_string(session) + "_" + std::to_string(turn);
            text += R"({"parentUuid":"p","type":"user","message":{"role":"user","content":[{"type":"tool_result","content":")" +
                    filler.substr(0, 200 + rng() % 1600) + R"("}]},"uuid":"u-)" + msg + R"(","timestamp":")" + ts +
                    "\"}\n";
            for (const char* block : {"thinking", "text", "tool_use"}) {
                text += R"({"parentUuid":"p","isSidechain":false,"type":"assistant","message":{"id":")" + msg +
                        R"(","model":"claude-sonnet-4-5","content":[{"type":")" + block + R"(","text":")" +
                        filler.substr(0, 100 + rng() % 400) +
                        R"("}],"usage":{"input_tokens":12,"cache_creation_input_tokens":3000,"cache_read_input_tokens":40000,"output_tokens":)" +
                        std::to_string(rng() % 2000) + R"(,"service_tier":"standard"}},"requestId":"req_)" + msg +
                        R"(","uuid":"a-)" + msg + block + R"(","timestamp":")" + ts + "\"}\n";
            }
        }
        out << text;
        total += text.size();
        ++session;
    }
    return total;
}

void BM_ReadLogTree(benchmark::State& state) {
    // Beside the executable, in its build folder: a compiled-in path would make
    // this unit differ, and miss the compiler cache, in every clone.
    const fs::path root = fs::read_symlink("/proc/self/exe").parent_path() / "claude_code_logs_bench_data" /
                          "claude_code_logs";
    static const std::uint64_t bytes = generate_tree(root);
    const claude_code_local::ClaudeCodeLocalConnector connector(root);
    std::size_t records = 0;
    for (auto _ : state) {
        auto r = connector.fetch_usage(DateRange{2025_y / 3 / 1, 2025_y / 3 / 31});
        records = r.value().size();
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["records"] = static_cast<double>(records);
    state.counters["MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReadLogTree)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
