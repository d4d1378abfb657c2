// Canonicalising and digesting a usage-truth-sized document (about 100 KB).
#include <benchmark/benchmark.h>

#include <string>

#include "core/models/json/canonical_json.h"
#include "core/models/json/json_parse.h"
#include "core/models/json/json_writers.h"

#include "canonical_document.h"

namespace {

using nlohmann::json;

const json& document() {
    static const json doc = corvane_bench::usage_truth_like_document();
    return doc;
}

void BM_CanonicalBytes(benchmark::State& state) {
    const json& doc = document();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = corvane_json::canonical_json_bytes(doc);
        bytes = out->size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["doc_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CanonicalBytes);

void BM_CanonicalDigest(benchmark::State& state) {
    const json& doc = document();
    const std::size_t bytes = corvane_json::canonical_json_bytes(doc)->size();
    for (auto _ : state) {
        auto id = corvane_json::canonical_digest(doc);
        benchmark::DoNotOptimize(id);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_CanonicalDigest);

void BM_ParseTree(benchmark::State& state) {
    const std::string text = corvane_json::write_json_tree(document());
    for (auto _ : state) {
        auto tree = corvane_json::parse_json_tree(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseTree);

}  // namespace

BENCHMARK_MAIN();
