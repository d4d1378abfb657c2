/*
 * Builds the inputs that the mobile snapshot tests share. Small JSON pieces are joined into
 * provider records, the records are wrapped in an envelope, and a change ledger is tied to that
 * envelope through its content ID, so the envelope has to exist before the ledger. Most helpers
 * record a gtest failure where a fixture goes wrong, which points at the fixture and not at the
 * code under test. The full sample at the end runs the whole chain and is the starting document
 * for the reader tests.
 */
#pragma once
// Builders for the mobile-snapshot tests. Usage-truth inputs come from JSON
// through the real usage-truth readers, so they pass the production checks.
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/models/json/json_dates.h"
#include "core/models/json/json_parse.h"
#include "core/models/mobile/mobile_json.h"
#include "core/models/mobile/mobile_snapshot.h"
#include "core/models/truth/truth_json.h"

namespace corvane_models::mobile_snapshot_v3::testing {

namespace tv = corvane_models::truth_v2;

// Uses ADD_FAILURE because the fatal ASSERT macros cannot be used in a function that returns a
// value. Text that does not parse yields a null JSON value, and the test goes on.
inline nlohmann::json tree(std::string_view text) {
    auto parsed = corvane_json::parse_json_tree(text);
    if (!parsed) ADD_FAILURE() << "fixture does not parse: " << parsed.error().describe() << "\n" << text;
    return parsed ? std::move(parsed).value() : nlohmann::json();
}

// A date that does not parse records a failure and yields a default Instant.
inline Instant at(std::string_view text) {
    auto parsed = corvane_json::parse_rfc3339_lenient(text);
    if (!parsed) ADD_FAILURE() << "bad date " << text;
    return parsed ? *parsed : Instant{};
}

// A file that cannot be opened records a failure with its path and yields an empty string. An
// empty file yields the same string without a failure.
inline std::string read_text_file(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Unwraps without a check, so the text must be a key that MobileProviderKey::parse accepts.
inline MobileProviderKey pkey(std::string_view text) { return MobileProviderKey::parse(text).value(); }

// The amount is in minor units, so 9000 is 90.00 USD. The period is fixed to a calendar month.
inline MoneyValue money(std::int64_t amount, MoneySemantic semantic, std::string_view currency = "USD") {
    auto m = MoneyValue::create(amount, currency, tv::MoneyPeriod::CalendarMonth, semantic);
    EXPECT_TRUE(m.ok());
    return std::move(m).value();
}

// Has the form of a content ID, 64 hex digits, but is not computed from an envelope.
inline const std::string kTruthId = "0f1e2d3c4b5a69788796a5b4c3d2e1f000112233445566778899aabbccddeeff";

// Initialised by position, so the arguments follow the field order of ChangeLedgerEntryV1. The
// provider and the window ID are not compared here, which lets a test pair a window with a foreign
// provider.
inline ChangeLedgerEntryV1 entry(std::string_view provider, std::string windowId, ChangeLedgerEventKindV1 kind,
                                 std::string_view observedAt) {
    return ChangeLedgerEntryV1{pkey(provider), std::move(windowId), kind, std::nullopt, std::nullopt, at(observedAt),
                               std::nullopt};
}

// For a projection, truthId must be the content ID of the envelope being projected. Without
// entries the ledger is empty, which is still valid.
inline ChangeLedgerV1 ledger_for(const std::string& truthId, std::vector<ChangeLedgerEntryV1> entries = {}) {
    auto l = ChangeLedgerV1::from_entries(truthId, std::move(entries));
    EXPECT_TRUE(l.ok()) << (l ? "" : l.error().message());
    return l ? std::move(l).value() : ChangeLedgerV1{};
}

// One usage-truth quota window in JSON; used is the used-percent state object.
inline std::string truth_window(std::string_view id, std::string_view label, std::string_view durationJson = "18000",
                                std::string_view used = R"({"state":"known","value":{"basisPoints":4200},)"
                                                        R"("source":"providerApi","confidence":"official",)"
                                                        R"("providerReadAt":"2026-03-01T10:00:00Z"})",
                                std::string_view scope = "all") {
    // Pieces are pasted in unescaped, so id, label and scope must not contain quotes or
    // backslashes. durationJson and used are pasted as raw JSON, which makes 18000 a number and
    // not a string.
    std::string out = R"({"stableWindowID":")" + std::string(id) + R"(","providerWindowKey":")" + std::string(label) +
                      R"(","kind":"session","scope":")" + std::string(scope) + R"(","period":"rolling",)";
    // An empty durationJson leaves the member out altogether.
    if (!durationJson.empty()) out += R"("durationSeconds":)" + std::string(durationJson) + ",";
    out += R"("usedPercent":)" + std::string(used) +
           R"(,"reset":{"state":"known","value":{"resetsAt":"2026-03-01T15:00:00Z","resetInstanceId":"r-1"},)"
           R"("source":"providerApi","confidence":"official","providerReadAt":"2026-03-01T10:00:00Z"}})";
    return out;
}

// A usage-truth provider; extra is spliced in as further members (",\"wallet\":...").
inline tv::ProviderTruth truth_provider(std::string_view id, std::string_view windowsJson = "",
                                        std::string_view extra = "") {
    // windowsJson is a comma-joined list without brackets; empty text gives an empty array. extra
    // lands right after the closing bracket, so it must start with its own comma.
    const std::string text = R"({"stableProviderId":")" + std::string(id) +
                             R"(","providerReadAt":"2026-03-01T10:00:00Z","quotaWindows":[)" +
                             std::string(windowsJson) + "]" + std::string(extra) + "}";
    const auto value = tree(text);
    auto p = corvane_json::read_document([&] { return tv::read_provider_truth(value); });
    if (!p) ADD_FAILURE() << p.error().describe() << "\n" << text;
    return std::move(p).value();
}

// Both instants are fixed, so envelopes differ only by their providers. They lie five seconds
// apart, so swapping them would show.
inline tv::SnapshotEnvelope envelope(std::vector<tv::ProviderTruth> providers) {
    auto e = tv::SnapshotEnvelope::create(at("2026-03-01T10:00:00Z"), at("2026-03-01T10:00:05Z"),
                                          std::move(providers));
    EXPECT_TRUE(e.ok()) << (e ? "" : e.error().message());
    return std::move(e).value();
}

inline MobileSnapshotV3PrivacyPolicy share_all(std::optional<MoneyValue> budget = std::nullopt) {
    MobileSnapshotV3PrivacyPolicy p;
    p.budget = std::move(budget);
    p.shareCosts = true;
    return p;
}

inline std::string message_of(const TruthModelError& e) { return e.message(); }

// Two providers (one with a wallet, an error window with its last reading), a
// one-entry ledger and a budget: every record family of the document.
inline MobileSnapshotV3 json_sample() {
    const std::string wallet =
        R"(,"wallet":{"bankedResetCount":{"state":"observed","count":1},)"
        R"("resetDetails":{"state":"known","resets":[{"stableResetId":"a"}]},)"
        R"("creditPools":[{"stablePoolId":"p","origin":"purchased","balance":{"amountMinor":700,"currency":"USD","period":"oneTime","semantic":"balance"}}],)"
        R"("refreshedAt":"2026-03-01T10:00:00.5Z"})";
    const char* error = R"({"state":"error","errorClass":"network","lastKnown":{"value":{"basisPoints":10000},)"
                        R"("source":"providerWeb","confidence":"estimated","providerReadAt":"2026-03-01T09:00:00Z"}})";
    auto env = envelope({truth_provider("c", truth_window("w", "five_hour", "18000") + "," +
                                                 truth_window("x", "weekly", "604800", error), wallet),
                         truth_provider("o")});
    // The window ID must equal the one the projection derives: provider key, window key and
    // seconds, here from the label five_hour and 18000.
    auto ledger = ledger_for(env.contentID(), {entry("claude-subscription", "claude-subscription:five_hour:18000",
                                                     ChangeLedgerEventKindV1::Reset, "2026-03-01T09:59:00Z")});
    // claude-subscription sorts before openai-api, so the provider with windows is at index 0.
    auto s = MobileSnapshotV3::project(env, {{"c", "claude-subscription", {}}, {"o", "openai-api", {}}}, ledger,
                                       share_all(money(9000, MoneySemantic::Budget)));
    if (!s) ADD_FAILURE() << s.error().message();
    return std::move(s).value();
}

// Exact error texts: the first for broken contract rules, the second for a key outside the
// catalogue.
inline const std::string kInvalid = "invalid Mobile Snapshot v3 contract";
inline const std::string kUnsupported = "unsupported Mobile Snapshot v3 catalog key";

}  // namespace corvane_models::mobile_snapshot_v3::testing
