// The hourly usage store full (10,500 samples, three providers of four
// windows each): one provider's week of series built from the samples, and
// the same request answered from the series cache.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "shared/history/HourlyUsageStore.h"

namespace {

using corvane::Date;
using corvane::HourlyUsageStore;
using corvane::SpendSnapshot;

constexpr double start = 760000000;  // seconds since 2001
constexpr int sampleCount = 10500;
constexpr double spacing = 57;  // 10,500 samples just inside the seven days

SpendSnapshot snapshotAt(int i) {
    const char* slugs[] = {"claude-subscription", "chatgpt-subscription", "openrouter-api"};
    const char* labels[] = {"Current session (5h)", "Weekly · All models", "Weekly · Sonnet only", "Daily"};
    std::vector<SpendSnapshot::SnapshotProvider> providers;
    for (const char* slug : slugs) {
        std::vector<SpendSnapshot::SnapshotWindow> windows;
        for (int w = 0; w < 4; ++w)
            windows.push_back(SpendSnapshot::SnapshotWindow(
                {.label = labels[w], .percent = ((i * 7 + w * 13) % 1000) / 1000.0}));
        providers.push_back(SpendSnapshot::SnapshotProvider(
            {.slug = slug, .displayName = slug, .kind = "subscription", .windows = std::move(windows)}));
    }
    return SpendSnapshot({.writtenAt = HourlyUsageStore::date(start), .providers = std::move(providers)});
}

HourlyUsageStore& fullStore() {
    static auto* store = [] {
        auto* s = new HourlyUsageStore(std::nullopt, HourlyUsageStore::defaultMaxSamples);
        for (int i = 0; i < sampleCount; ++i) s->record(snapshotAt(i), HourlyUsageStore::date(start + i * spacing));
        return s;
    }();
    return *store;
}

const Date now = HourlyUsageStore::date(start + (sampleCount - 1) * spacing);

// Every call asks for a range one sample longer or shorter than the last, so
// none is served from the cache.
void BM_SeriesCold(benchmark::State& state) {
    auto& store = fullStore();
    const Date ranges[] = {HourlyUsageStore::date(start), HourlyUsageStore::date(start + 1)};
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(store.series("claude-subscription", ranges[i++ & 1], now));
    state.counters["samples"] = sampleCount;
}
BENCHMARK(BM_SeriesCold)->Unit(benchmark::kMillisecond);

void BM_SeriesCached(benchmark::State& state) {
    auto& store = fullStore();
    const Date since = HourlyUsageStore::date(start);
    store.series("claude-subscription", since, now);
    for (auto _ : state) benchmark::DoNotOptimize(store.series("claude-subscription", since, now));
}
BENCHMARK(BM_SeriesCached)->Unit(benchmark::kMicrosecond);

// Recording one more sample into the full store (prune and cap included).
void BM_RecordIntoFullStore(benchmark::State& state) {
    auto& store = fullStore();
    const auto snapshot = snapshotAt(1);
    double t = start + sampleCount * spacing;
    for (auto _ : state) store.record(snapshot, HourlyUsageStore::date(t += spacing));
}
BENCHMARK(BM_RecordIntoFullStore)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
