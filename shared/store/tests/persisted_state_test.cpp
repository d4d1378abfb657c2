/*
 * Pins down the JSON form of the saved state: defaults for missing keys, older keys still read,
 * errors for unreadable text, and the exact text written. Most tests decode a small document, look
 * at the state, and encode it again to see what a save would leave behind. The usageTruthV2 member
 * is carried as an opaque value whose numbers stay text, so its tests compare text or decimal
 * values, not doubles. Reading and writing report failure through a result object holding a typed
 * error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "shared/store/PersistedState.h"
#include "shared/store/tests/test_support.h"

namespace corvane {
namespace {

using nlohmann::json;
using store_test::at;

// A failed decode is reported but does not stop the test: an empty state is returned, so callers
// can go on without dereferencing a missing one.
CorvanePersistedState decodeOk(const std::string& text) {
    auto r = decodePersistedState(text);
    EXPECT_TRUE(r) << (r.error ? r.error->message : "");
    return r ? *r.state : CorvanePersistedState{};
}

std::string encodeOk(const CorvanePersistedState& s) {
    auto r = encodePersistedState(s);
    EXPECT_TRUE(r) << (r.error ? r.error->message : "");
    return r ? *r.bytes : std::string();
}

// Only providers is required. Fields with a fixed default get it at once, while privacy and
// displayCurrency stay unset, so a caller can tell never chosen from chosen; resolvedPrivacy()
// fills the gap for privacy.
TEST(PersistedStateTest, EmptyProvidersReadsWithEveryDefault) {
    auto s = decodeOk(R"({"providers":[]})");
    EXPECT_TRUE(s.providers.empty());
    EXPECT_EQ(s.monthlyBudgetUSD, 0);
    EXPECT_FALSE(s.budgetMonitoringEnabled);
    EXPECT_FALSE(s.privacy);
    EXPECT_FALSE(s.privacyMode);
    EXPECT_EQ(s.resolvedPrivacy(), PrivacyMode{});
    EXPECT_FALSE(s.displayCurrency);
    EXPECT_EQ(s.refreshIntervalMin, 5);
    EXPECT_TRUE(s.menuBarPreviousPercents.empty());
    EXPECT_TRUE(s.usageChangedAt.empty());
    EXPECT_TRUE(s.recentLimitRenewals.empty());
    EXPECT_FALSE(s.usageTruthV2);
}

// Without a usable budgetMonitoringEnabled the switch follows the budget: 20 turns it on and 0
// leaves it off. A stored false wins over a budget of 20, and null counts as missing.
TEST(PersistedStateTest, BudgetMonitoringDefaultsFromBudget) {
    struct Case {
        const char* text;
        bool monitoring;
    } cases[] = {
        {R"({"providers":[],"monthlyBudgetUSD":20})", true},
        {R"({"providers":[],"monthlyBudgetUSD":0})", false},
        {R"({"providers":[],"monthlyBudgetUSD":20,"budgetMonitoringEnabled":false})", false},
        {R"({"providers":[],"budgetMonitoringEnabled":null,"monthlyBudgetUSD":5})", true},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeOk(c.text).budgetMonitoringEnabled, c.monitoring) << c.text;
}

// The old single switch stands for the first three privacy flags and leaves the last two off. A
// save must write them under privacy and drop the old key, or the two could disagree at the next
// read.
TEST(PersistedStateTest, LegacyPrivacyModeIsWrittenBackAsPrivacy) {
    auto s = decodeOk(R"({"providers":[],"privacyMode":true})");
    EXPECT_EQ(s.resolvedPrivacy(), (PrivacyMode{true, true, true, false, false}));
    json written = json::parse(encodeOk(s.replacingUsageTruthV2(std::nullopt)));
    EXPECT_FALSE(written.contains("privacyMode"));
    EXPECT_EQ(written["privacy"], (PrivacyMode{true, true, true, false, false}).toJson());

    // Both present: privacy wins, the legacy switch goes.
    auto both = decodeOk(R"({"providers":[],"privacyMode":true,"privacy":{"hideCosts":true}})");
    // Had the old switch been merged in, the first three flags would be true as well; only
    // hideCosts, the fourth, is set.
    EXPECT_EQ(both.resolvedPrivacy(), (PrivacyMode{false, false, false, true, false}));
    EXPECT_FALSE(json::parse(encodeOk(both.replacingUsageTruthV2(std::nullopt))).contains("privacyMode"));
}

TEST(PersistedStateTest, DisplayCurrencyIsNormalised) {
    EXPECT_EQ(decodeOk(R"({"providers":[],"displayCurrency":" eur\n"})").displayCurrency, "EUR");
    EXPECT_EQ(decodeOk(R"({"providers":[],"displayCurrency":""})").displayCurrency, "USD");
    EXPECT_FALSE(decodeOk(R"({"providers":[]})").displayCurrency);
}

// Text that does not parse, or has more after the closing brace, is notJson; a valid array is
// notAnObject; an object with a wrong type inside is invalidContent. One bad map entry or provider
// fails the whole document instead of being skipped, so a partial state never passes for a full
// one. The 200 nested brackets are balanced, so their refusal comes from a limit on depth.
TEST(PersistedStateTest, UnreadableDocumentsFailWholeWithTypedErrors) {
    using K = StateFileError::Kind;
    struct Case {
        std::string text;
        K kind;
    } cases[] = {
        {"", K::notJson},
        {"{\"providers\":[", K::notJson},
        {"{\"providers\":[]} x", K::notJson},
        {"[]", K::notAnObject},
        {R"({"monthlyBudgetUSD":3})", K::invalidContent},
        {R"({"providers":null})", K::invalidContent},
        {R"({"providers":{}})", K::invalidContent},
        {R"({"providers":[],"monthlyBudgetUSD":"3"})", K::invalidContent},
        {R"({"providers":[],"privacy":true})", K::invalidContent},
        {R"({"providers":[],"refreshIntervalMin":[]})", K::invalidContent},
        {R"({"providers":[],"menuBarPreviousPercents":{"a|b":"x"}})", K::invalidContent},
        {R"({"providers":[],"usageChangedAt":{"a|b":"yesterday"}})", K::invalidContent},
        {R"({"providers":[],"recentLimitRenewals":[{"slug":"a"}]})", K::invalidContent},
        {R"({"providers":[{"id":"nope"}]})", K::invalidContent},
        {std::string(200, '[') + std::string(200, ']'), K::notJson},
    };
    for (const auto& c : cases) {
        auto r = decodePersistedState(c.text);
        // These stop the test on failure because the error is dereferenced right after.
        ASSERT_FALSE(r) << c.text;
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->kind, c.kind) << c.text << " -> " << r.error->message;
        EXPECT_FALSE(r.error->message.empty());
    }
}

TEST(PersistedStateTest, UnknownKeysAreDroppedAndKeysWrittenInOrder) {
    auto s = decodeOk(R"({"zzz":1,"providers":[],"displayCurrency":"pln"})");
    // The sidecar is added so that its key, the last in the order below, is written at all.
    s = s.replacingUsageTruthV2(CorvaneOpaqueJSONValue::parse(R"({"b":1})").value);
    std::string text = encodeOk(s);
    EXPECT_EQ(text.find("zzz"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const char* order[] = {"\"providers\"", "\"monthlyBudgetUSD\"", "\"budgetMonitoringEnabled\"", "\"privacy\"",
                           "\"displayCurrency\"", "\"refreshIntervalMin\"", "\"menuBarPreviousPercents\"",
                           "\"usageChangedAt\"", "\"recentLimitRenewals\"", "\"usageTruthV2\""};
    // Each key must start after the one before it. The first key sits at position 1, behind the
    // opening brace, so the strict comparison with 0 holds for it too.
    std::size_t last = 0;
    for (const char* key : order) {
        std::size_t pos = text.find(key);
        ASSERT_NE(pos, std::string::npos) << key;
        EXPECT_GT(pos, last == 0 ? 0 : last) << key;
        last = pos;
    }
    EXPECT_EQ(text.back(), '}');
    EXPECT_TRUE(json::accept(text));
}

// Numbers keep the text they came with, so 1.10 keeps its zero and the 38-digit integer loses
// nothing, as it would in a double; only -0 becomes 0. Members are sorted at every level, which
// gives equal sidecars equal text whatever order they arrived in.
TEST(PersistedStateTest, SidecarKeepsNumberTextAndSortsMembers) {
    const std::string sidecar = R"({ "z": 0.1, "a": [1.10, -0, 1e2, 12345678901234567890123456789012345678],
        "m": {"é": "x", "b": null, "A": true} })";
    auto s = decodeOk(R"({"providers":[],"usageTruthV2":)" + sidecar + "}");
    ASSERT_TRUE(s.usageTruthV2);
    std::string text = encodeOk(s);
    EXPECT_NE(text.find(R"("usageTruthV2":{"a":[1.10,0,1e2,12345678901234567890123456789012345678],)"
                        R"("m":{"A":true,"b":null,"é":"x"},"z":0.1}})"),
              std::string::npos)
        << text;
    // And it reads back to the same value.
    auto again = decodeOk(text);
    EXPECT_EQ(again.usageTruthV2, s.usageTruthV2);
}

// The sidecar may be any JSON value, not just an object, but null means there is none.
TEST(PersistedStateTest, SidecarShapesAndNull) {
    EXPECT_EQ(decodeOk(R"({"providers":[],"usageTruthV2":"text"})").usageTruthV2->kind(),
              CorvaneOpaqueJSONValue::Kind::string);
    EXPECT_EQ(decodeOk(R"({"providers":[],"usageTruthV2":[1]})").usageTruthV2->kind(),
              CorvaneOpaqueJSONValue::Kind::array);
    EXPECT_FALSE(decodeOk(R"({"providers":[],"usageTruthV2":null})").usageTruthV2);
}

// Equality goes by exact decimal value: 100 equals 1e2 although the texts differ, and 0.1 differs
// from 0.10000000000000001 although both round to the same double.
TEST(PersistedStateTest, OpaqueNumbersCompareAsDecimals) {
    auto n = [](const char* t) { return *CorvaneOpaqueJSONValue::number(t); };
    EXPECT_EQ(n("1.50"), n("1.5"));
    EXPECT_EQ(n("100"), n("1e2"));
    EXPECT_EQ(n("0.0"), n("-0"));
    EXPECT_NE(n("0.1"), n("0.10000000000000001"));
    EXPECT_NE(n("1"), n("-1"));
    // number() takes only JSON's number grammar, which has no leading zeros and no bare trailing
    // dot.
    EXPECT_FALSE(CorvaneOpaqueJSONValue::number("01"));
    EXPECT_FALSE(CorvaneOpaqueJSONValue::number("1."));
    EXPECT_EQ(n("2").dump(), "2");
    // A later duplicate key wins.
    EXPECT_EQ(CorvaneOpaqueJSONValue::parse(R"({"a":1,"a":2})").value->dump(), R"({"a":2})");
}

TEST(PersistedStateTest, FullDocumentRoundTrips) {
    auto p = store_test::subscription("claude-subscription", 20, "EUR");
    p.windowStates["weekly"] = store_test::window(0.25, at("2026-01-05T12:00:00Z"), at("2026-01-09T00:00:00Z"));
    CorvaneLimitRenewalEvent e{"claude-subscription", "Claude", "weekly", 0.9, 0.1, at("2026-01-05T11:00:00Z"),
                               at("2026-01-05T10:00:00Z")};
    auto s = CorvanePersistedState::make({p}, 40, true, PrivacyMode{false, true, false, false, true}, "gbp", 15,
                                         {{"claude-subscription|weekly", 0.3}},
                                         {{"claude-subscription|weekly", at("2026-01-05T09:00:00Z")}}, {e},
                                         CorvaneOpaqueJSONValue::parse(R"({"schema":"x","v":0.1})").value);
    // make() has already normalised the code, so the state compared at the end holds the same form
    // that is written.
    EXPECT_EQ(s.displayCurrency, "GBP");
    std::string text = encodeOk(s);
    EXPECT_NE(text.find("\"2026-01-05T09:00:00Z\""), std::string::npos);
    EXPECT_EQ(decodeOk(text), s);
}

// JSON has no form for NaN or infinity, so one such number makes the whole encode fail and no
// partial text is produced.
TEST(PersistedStateTest, NonFiniteNumbersAreNotWritten) {
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (double v : bad) {
        auto s = decodeOk(R"({"providers":[]})");
        s.monthlyBudgetUSD = v;
        auto r = encodePersistedState(s);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error->kind, StateFileError::Kind::nonFiniteNumber);
        // The budget is made finite again, so the second refusal can come only from the map entry.
        s.monthlyBudgetUSD = 0;
        s.menuBarPreviousPercents["x|y"] = v;
        EXPECT_FALSE(encodePersistedState(s));
    }
}

TEST(PersistedStateTest, TextThatIsNotUtf8IsRefusedOnWrite) {
    auto s = decodeOk(R"({"providers":[]})");
    // The bytes FF and FE never occur in UTF-8. They sit in a map key here, so keys have to be
    // checked as well as values.
    s.menuBarPreviousPercents["\xff\xfe|x"] = 0.5;
    auto r = encodePersistedState(s);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error->kind, StateFileError::Kind::invalidText);
}

}  // namespace
}  // namespace corvane
