/*
 * Turns short JSON and date texts into trees, instants and records for the tests. The read helpers
 * parse with tree(), run a given reader inside read_document, and hand back its message, its error
 * kind or the record. Problems are reported as non-fatal gtest failures, so a test keeps running
 * after a bad fixture and may report follow-on failures.
 */
#pragma once
// Small builders for the usage-truth tests: records come from JSON text through
// the real readers, so every fixture passes the same checks as production input.
#include <chrono>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/models/json/json_dates.h"
#include "core/models/json/json_error.h"
#include "core/models/json/json_parse.h"
#include "core/models/truth/truth_json.h"
#include "core/models/truth/truth_records.h"

namespace corvane_models::truth_v2::testing {

// Fatal gtest assertions need a function returning void, so a parse failure is recorded with
// ADD_FAILURE and a null tree is returned.
inline nlohmann::json tree(std::string_view text) {
    auto parsed = corvane_json::parse_json_tree(text);
    if (!parsed) ADD_FAILURE() << "fixture does not parse: " << parsed.error().describe();
    return parsed ? std::move(parsed).value() : nlohmann::json();
}

inline Instant at(std::string_view text) {
    auto parsed = corvane_json::parse_rfc3339_lenient(text);
    if (!parsed) ADD_FAILURE() << "bad date " << text;
    return parsed ? *parsed : Instant{};
}

// Reads with reader, returning the error message (empty on success).
template <class F>
std::string read_error(std::string_view text, F&& reader) {
    // The tree is a named local because the lambda holds it by reference while the reader runs.
    const auto value = tree(text);
    auto result = corvane_json::read_document([&] { return reader(value); });
    return result ? std::string() : result.error().message;
}

// An unexpected success is recorded as a failure before Syntax is returned as a filler, so a test
// expecting Syntax cannot pass by accident.
template <class F>
corvane_json::JsonErrorKind read_error_kind(std::string_view text, F&& reader) {
    const auto value = tree(text);
    auto result = corvane_json::read_document([&] { return reader(value); });
    EXPECT_FALSE(result.ok()) << text;
    return result ? corvane_json::JsonErrorKind::Syntax : result.error().kind;
}

template <class F>
auto read_ok(std::string_view text, F&& reader) {
    const auto value = tree(text);
    auto result = corvane_json::read_document([&] { return reader(value); });
    if (!result) ADD_FAILURE() << "read failed: " << result.error().describe() << "\n" << text;
    return std::move(result).value();
}

inline MoneyValue money(std::int64_t amount, std::string_view currency = "USD",
                        MoneySemantic semantic = MoneySemantic::Spend) {
    auto m = MoneyValue::create(amount, currency, MoneyPeriod::OneTime, semantic);
    EXPECT_TRUE(m.ok());
    return std::move(m).value();
}

// id and key are pasted in without escaping, so a quote or backslash in them would break the JSON.
// Windows built with the default key share "k" and differ only by id. The 2500 basis points stand
// for 25 percent.
inline std::string window_json(std::string_view id, std::string_view key = "k") {
    return std::string(R"({"stableWindowID":")") + std::string(id) + R"(","providerWindowKey":")" + std::string(key) +
           R"(","kind":"session","scope":"all","period":"fixed",)"
           R"("usedPercent":{"state":"known","value":{"basisPoints":2500},"source":"providerApi",)"
           R"("confidence":"official","providerReadAt":"2026-03-01T10:00:00Z"},)"
           R"("reset":{"state":"unknown","reason":"notReported"}})";
}

inline ProviderTruth provider(std::string_view json) { return read_ok(json, read_provider_truth); }

// Gives only the ID and the read time; the reader must accept the absence of all other members.
// The ID is not escaped here either.
inline ProviderTruth simple_provider(std::string_view id) {
    return provider(std::string(R"({"stableProviderId":")") + std::string(id) +
                    R"(","providerReadAt":"2026-03-01T10:00:00Z"})");
}

}  // namespace corvane_models::truth_v2::testing
