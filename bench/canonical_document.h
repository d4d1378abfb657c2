// The ~100 KB usage-truth-shaped document the canonical-JSON benchmarks share.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "core/models/json/json_writers.h"

namespace corvane_bench {

using nlohmann::json;

inline json metric(int p, int w) {
    return json{{"state", "known"},
                {"value", {{"basisPoints", (p * 613 + w * 97) % 10001}}},
                {"source", "providerApi"},
                {"confidence", "exact"},
                {"providerReadAt", "2026-04-01T08:00:00.250Z"}};
}

// Grows providers until the compact text passes ~100 KB.
inline json usage_truth_like_document() {
    json providers = json::array();
    for (int p = 0; corvane_json::write_json_tree(providers).size() < 100 * 1024; ++p) {
        json windows = json::array();
        for (int w = 0; w < 12; ++w) {
            windows.push_back({{"stableWindowID", "provider-" + std::to_string(p) + ":window-" + std::to_string(w)},
                               {"providerWindowKey", "five_hour_" + std::to_string(w)},
                               {"kind", "session"},
                               {"period", w % 2 ? "weekly" : "rolling"},
                               {"scope", {{"state", "account"}}},
                               {"durationSeconds", 18000 + w * 3600},
                               {"usedPercent", metric(p, w)},
                               {"reset",
                                {{"state", "known"},
                                 {"value", {{"resetsAt", "2026-04-01T13:00:00Z"}, {"resetInstanceId", "r" + std::to_string(w)}}},
                                 {"source", "providerApi"},
                                 {"confidence", "exact"},
                                 {"providerReadAt", "2026-04-01T08:00:00Z"}}}});
        }
        json spend = json::array();
        for (int s = 0; s < 4; ++s) {
            spend.push_back({{"stableRecordId", "spend-" + std::to_string(p) + "-" + std::to_string(s)},
                             {"amount", {{"amountMinor", 123456 * (s + 1) - p}, {"currency", "USD"},
                                         {"period", "month"}, {"semantic", "spend"}}},
                             {"observedAt", "2026-04-01T08:00:00.000001Z"},
                             {"label", "Zu\xC5\xBCycie \xE2\x82\xAC / \"month\"\t"}});
        }
        providers.push_back({{"stableProviderId", "provider-" + std::to_string(p)},
                             {"status", {{"state", "complete"}}},
                             {"providerReadAt", "2026-04-01T08:00:00Z"},
                             {"quotaWindows", windows},
                             {"spendRecords", spend},
                             {"creditBalanceRecords", json::array()},
                             {"share", 0.1 * p + 1e-7}});
    }
    return json{{"schemaVersion", 2}, {"snapshotContentAt", "2026-04-01T08:00:00Z"}, {"providers", providers}};
}

}  // namespace corvane_bench
