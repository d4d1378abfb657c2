// Desktop-state model: reading defaults and failures, writing both forms.
#include <gtest/gtest.h>

#include "core/hostsync/dates.h"
#include "core/hostsync/model.h"
#include "core/models/json/json_parse.h"

namespace m = corvane_hostsync::model;
using nlohmann::json;

namespace {

// A text that does not parse is recorded as a failure but yields a null json, so the caller
// carries on and the reader under test sees null instead of the program stopping.
json tree(std::string_view text) {
    auto parsed = corvane_json::parse_json_tree(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? *parsed : json();
}

// EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
// function that returns one. After a failed read the caller gets a default-constructed state with
// no providers, so code that indexes providers[0] relies on the read having worked.
m::PersistedState read_ok(std::string_view text) {
    auto state = m::PersistedState::from_json_value(tree(text));
    EXPECT_TRUE(state.ok()) << (state.ok() ? "" : state.error().message);
    return state.ok() ? *state : m::PersistedState{};
}

// Returns an empty string when the read unexpectedly succeeds, so a comparison with a non-empty
// expected message fails too and points at the same document.
std::string read_error(std::string_view text) {
    auto state = m::PersistedState::from_json_value(tree(text));
    EXPECT_FALSE(state.ok()) << text;
    return state.ok() ? "" : state.error().message;
}

// Splices extra members into a provider that already has id, kind, displayName and slug. Pass bare
// member text without braces or a leading comma: "enabled":null becomes
// ..."slug":"openai","enabled":null}]}. The comma is left out for an empty argument, since a
// trailing comma would not be valid JSON.
std::string with_provider(std::string_view members) {
    return std::string(R"({"providers":[{"id":"p1","kind":"api","displayName":"P","slug":"openai")") +
           (members.empty() ? "" : ",") + std::string(members) + "}]}";
}

// Dereferences the parse result unchecked, so the text must be a valid wire date. Use it with
// known good literals, and call parse_wire_string directly where a refusal is expected.
m::Instant wire_at(std::string_view text) { return *corvane_hostsync::dates::parse_wire_string(text); }

}  // namespace

TEST(HostsyncModel, EmptyProvidersReadsWithEveryDefault) {
    const auto s = read_ok(R"({"providers":[]})");
    EXPECT_TRUE(s.providers.empty());
    EXPECT_EQ(s.monthlyBudgetUSD, 0.0);
    EXPECT_FALSE(s.budgetMonitoringEnabled);
    EXPECT_EQ(s.refreshIntervalMin, 5.0);
    EXPECT_FALSE(s.displayCurrency);
    // The field itself stays absent while the resolver supplies USD, so a state without a chosen
    // currency can still be told from one that names USD.
    EXPECT_EQ(m::PersistedState::resolved_display_currency(s), "USD");
    EXPECT_FALSE(s.privacy);
    EXPECT_FALSE(s.privacyMode);
    EXPECT_TRUE(s.menuBarPreviousPercents.empty());
    EXPECT_TRUE(s.usageChangedAt.empty());
    EXPECT_TRUE(s.recentLimitRenewals.empty());
    EXPECT_FALSE(s.usageTruthV2);
    EXPECT_FALSE(s.mobileSnapshotV3);
    EXPECT_FALSE(s.wireContract);
    // Comparing the whole state ties the reader's defaults to default_state(). A default changed
    // in one place and not in the other fails here.
    EXPECT_EQ(s, m::PersistedState::default_state());
}

// When budgetMonitoringEnabled is absent or null it follows the budget: 20 and 25 turn it on,
// while -5 and a null budget, which reads as 0, leave it off. An explicit false wins over a budget
// of 20. A negative budget is kept as read, not clamped.
TEST(HostsyncModel, BudgetMonitoringAndCurrencyDefaults) {
    struct Case { const char* doc; bool monitoring; double budget; };
    for (const Case& c : {Case{R"({"providers":[],"monthlyBudgetUSD":20})", true, 20},
                          Case{R"({"providers":[],"monthlyBudgetUSD":20,"budgetMonitoringEnabled":false})", false, 20},
                          Case{R"({"providers":[],"monthlyBudgetUSD":25,"budgetMonitoringEnabled":null})", true, 25},
                          Case{R"({"providers":[],"monthlyBudgetUSD":-5})", false, -5},
                          Case{R"({"providers":[],"monthlyBudgetUSD":null,"refreshIntervalMin":null})", false, 0}}) {
        const auto s = read_ok(c.doc);
        EXPECT_EQ(s.budgetMonitoringEnabled, c.monitoring) << c.doc;
        EXPECT_EQ(s.monthlyBudgetUSD, c.budget) << c.doc;
        // Holds for each row, whether refreshIntervalMin is missing or null.
        EXPECT_EQ(s.refreshIntervalMin, 5.0);
    }
    // The currency is trimmed and upper-cased. A string that is blank after trimming becomes USD,
    // whereas null leaves the field absent, as the last check of this test shows.
    EXPECT_EQ(read_ok(R"({"providers":[],"displayCurrency":" eur "})").displayCurrency, "EUR");
    EXPECT_EQ(read_ok(R"({"providers":[],"displayCurrency":"   "})").displayCurrency, "USD");
    // The bytes around pln are whitespace outside ASCII, so a trim that knew just the ASCII blanks
    // would leave them in place. An ordinary literal is needed because a raw string would not
    // process the \x escapes.
    EXPECT_EQ(read_ok("{\"providers\":[],\"displayCurrency\":\"\xE3\x80\x80pln\xC2\xA0\"}").displayCurrency, "PLN");
    EXPECT_FALSE(read_ok(R"({"providers":[],"displayCurrency":null})").displayCurrency);
}

TEST(HostsyncModel, MinimalProviderTakesItsDefaults) {
    const auto s = read_ok(with_provider(""));
    ASSERT_EQ(s.providers.size(), 1u);
    const auto& p = s.providers[0];
    EXPECT_EQ(p.kind, m::ProviderKind::Api);
    EXPECT_TRUE(p.enabled);
    EXPECT_FALSE(p.isBeta);
    EXPECT_EQ(p.priceCurrency, "USD");
    EXPECT_EQ(p.monthlyPriceSource, m::MonthlyPriceSource::Unknown);
    EXPECT_TRUE(p.windowStates.empty());
    // The map is empty both when the key is missing and when it holds {}, so this flag keeps the
    // two apart. The writers use it to decide whether to emit the key, and the truth projection
    // uses it to choose between windowStates and usageState.
    EXPECT_FALSE(p.windowStatesPresent);
    EXPECT_FALSE(p.usageState);
    // A key spelt differently is unknown, so the default stays.
    EXPECT_TRUE(read_ok(with_provider(R"("Enabled":false)")).providers[0].enabled);
    // An empty object counts as present; null, on the next line, counts as absent.
    EXPECT_TRUE(read_ok(with_provider(R"("windowStates":{})")).providers[0].windowStatesPresent);
    EXPECT_FALSE(read_ok(with_provider(R"("windowStates":null)")).providers[0].windowStatesPresent);
}

// The messages are compared word for word, so rewording one in the reader breaks its row. The rows
// also fix where null is refused: priceCurrency, enabled, isBeta and hideCosts may be left out but
// not set to null. Integers are strict as well: 256 and -1 are outside u8 and give an invalid
// value, while 3.0 and 50000.0 are of the wrong type although they are whole numbers.
TEST(HostsyncModel, WrongInputFailsWithItsText) {
    // Owns its strings because with_provider returns temporaries; a pointer or string_view into
    // one would dangle once the table is built.
    struct Case { std::string doc; std::string message; };
    const std::vector<Case> cases = {
        {"{}", "missing field `providers`"},
        {R"({"providers":null})", "invalid type: null, expected a sequence"},
        {"[]", "invalid length 0, expected struct RawPersistedState with 13 elements"},
        {"\"x\"", "invalid type: string \"x\", expected struct RawPersistedState"},
        {R"({"providers":[],"refreshIntervalMin":"5"})", "invalid type: string \"5\", expected f64"},
        {R"({"providers":[],"privacyMode":{}})", "invalid type: map, expected a boolean"},
        {R"({"providers":[],"privacy":{"hideCosts":null}})", "invalid type: null, expected a boolean"},
        {R"({"providers":[],"privacy":{"hideCosts":1}})", "invalid type: integer `1`, expected a boolean"},
        {R"({"providers":[],"menuBarPreviousPercents":{"a":null}})", "invalid type: null, expected f64"},
        {R"({"providers":[],"usageChangedAt":{"a":5}})", "invalid type: integer `5`, expected a string"},
        {R"({"providers":[],"wireContract":{"minimumWireVersion":256}})", "invalid value: integer `256`, expected u8"},
        {R"({"providers":[],"wireContract":{"minimumWireVersion":-1}})", "invalid value: integer `-1`, expected u8"},
        {R"({"providers":[],"wireContract":{"minimumWireVersion":3.0}})", "invalid type: floating point `3.0`, expected u8"},
        {R"({"providers":[],"wireContract":{}})", "missing field `minimumWireVersion`"},
        {with_provider(R"("priceCurrency":null)"), "invalid type: null, expected a string"},
        {with_provider(R"("enabled":null)"), "invalid type: null, expected a boolean"},
        {with_provider(R"("isBeta":null)"), "invalid type: null, expected a boolean"},
        {with_provider(R"("windowStates":[])"), "invalid type: sequence, expected a map"},
        {with_provider(R"("windowStates":{"a":null})"), "invalid type: null, expected struct UsageState"},
        {with_provider(R"("planTier":"claudeUltra")"),
         "unknown variant `claudeUltra`, expected one of `claudeFree`, `claudePro`, `claudeMax5x`, `claudeMax20x`, "
         "`chatgptFree`, `chatgptGo`, `chatgptPlus`, `chatgptProLite`, `chatgptPro100`, `chatgptPro200`, "
         "`geminiFree`, `geminiAdvanced`, `grokPremium`, `grokPremiumPlus`, `grokSuperGrok`, `deepseekPlus`, "
         "`copilotIndividual`, `copilotPro`, `copilotBusiness`, `cursorPro`, `perplexityPro`, `mistralLeChatPro`, "
         "`microsoftCopilotPro`, `other`"},
        {with_provider(R"("usageLimit":{"kind":"Tokens","limit":5,"windowHours":5})"), "Unknown UsageLimitKind: Tokens"},
        {with_provider(R"("usageLimit":{"kind":"tokens","limit":50000.0,"windowHours":5})"),
         "invalid type: floating point `50000.0`, expected i64"},
        {with_provider(R"("usageState":{"lastReadAt":"2025-01-02T03:04:05Z"})"), "missing field `current`"},
        {with_provider(R"("usageState":{"current":42.0,"lastReadAt":"2025-01-02T03:04:05Z","confidence":"Official"})"),
         "invalid type: floating point `42.0`, expected i64"},
        {with_provider(R"("usageState":{"current":1,"lastReadAt":"2025-01-02T03:04:05Z","confidence":"official"})"),
         "unknown variant `official`, expected one of `Official`, `Estimated`, `Imported`"},
        {with_provider(R"("extraUsage":{"enabled":true,"spentMonthToDateUSD":1,"lastUpdatedAt":"2025-01-02T03:04:05Z","currency":"USD"})"),
         "missing field `extraUsageCurrency`"},
        {R"({"providers":[],"recentLimitRenewals":[{"slug":"s","providerName":"n","window":"w","previousPercent":"50","currentPercent":1,"observedAt":"2025-01-02T03:04:05Z"}]})",
         "invalid type: string \"50\", expected f64"},
        {R"({"providers":[],"recentLimitRenewals":[{"providerName":"n","previousPercent":1,"currentPercent":1,"observedAt":"2025-01-02T03:04:05Z"}]})",
         "missing field `slug`"},
        // "id" sorts before "kind", so its fault is the one reported.
        {R"({"providers":[{"id":1,"kind":2,"displayName":"P","slug":"s"}]})", "invalid type: integer `1`, expected a string"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error(c.doc), c.message) << c.doc;
}

// An enumeration may be written as a bare string or as an object with a single key whose value is
// null. {"api":null} reads like "api", two keys are refused whatever their names, and a null in
// place of the enumeration has a message of its own.
TEST(HostsyncModel, EnumerationObjectForms) {
    EXPECT_EQ(read_ok(R"({"providers":[{"id":"p","kind":{"api":null},"displayName":"P","slug":"s"}]})").providers[0].kind,
              m::ProviderKind::Api);
    EXPECT_EQ(read_error(R"({"providers":[{"id":"p","kind":{"api":null,"subscription":null},"displayName":"P","slug":"s"}]})"),
              "invalid value: map, expected map with a single key");
    EXPECT_EQ(read_error(R"({"providers":[{"id":"p","kind":{"team":null},"displayName":"P","slug":"s"}]})"),
              "unknown variant `team`, expected `subscription` or `api`");
    EXPECT_EQ(read_error(R"({"providers":[{"id":"p","kind":null,"displayName":"P","slug":"s"}]})"),
              "invalid type: null, expected string or map");
    // "sessions" is accepted on reading as another spelling of Messages, but the writer emits
    // "messages". Reading and writing such a document therefore changes its text, though not its
    // meaning.
    const auto s = read_ok(with_provider(R"("usageLimit":{"kind":"sessions","limit":5,"windowHours":5})"));
    EXPECT_EQ(s.providers[0].usageLimit->kind, m::UsageLimitKind::Messages);
    EXPECT_NE(s.to_json_text().find(R"("kind":"messages")"), std::string::npos);
}

TEST(HostsyncModel, DatesNumbersAndRawValues) {
    const auto s = read_ok(
        R"({"providers":[{"id":"p1","kind":"api","displayName":"P","slug":"openai",)"
        R"("usageState":{"current":42,"lastReadAt":"2025-01-02T03:04:05.5+02:00","confidence":"Estimated","directPercent":42,"resetAt":null},)"
        R"("quotaWallet":"no wallet"}],"usageTruthV2":42,"menuBarPreviousPercents":{"a":0.5,"b":1},)"
        R"("usageChangedAt":{"x":"2025-01-02T03:04:05+02:00"},"unknown":{"a":[1,[2]]}})");
    // The same literal 42 reads into the integer current and the floating-point directPercent. The
    // reverse does not hold, as 42.0 is refused for current.
    const auto& u = *s.providers[0].usageState;
    EXPECT_EQ(u.current, 42);
    EXPECT_EQ(u.directPercent, 42.0);
    EXPECT_FALSE(u.resetAt);
    // The offset is applied and the fraction dropped: 03:04:05.5+02:00 is written as 01:04:05Z.
    EXPECT_EQ(corvane_hostsync::dates::to_wire_string(u.lastReadAt), "2025-01-02T01:04:05Z");
    EXPECT_EQ(s.usageChangedAt.at("x"), wire_at("2025-01-02T01:04:05Z"));
    EXPECT_EQ(s.menuBarPreviousPercents.at("b"), 1.0);
    // usageTruthV2 and quotaWallet are held as raw JSON, so a number or a string in their place
    // does not fail the state. Their shape is judged later, by decode_usage_truth_v2 and
    // LegacyQuotaWallet.
    EXPECT_EQ(*s.usageTruthV2, json(42));
    EXPECT_EQ(*s.providers[0].quotaWallet, json("no wallet"));
    // A date only the relaxed reading takes is refused here; so is one without offset.
    EXPECT_FALSE(m::PersistedState::from_json_value(tree(
        R"({"providers":[],"usageChangedAt":{"x":"2025-01-02T03:04:05+0100"}})")).ok());
    EXPECT_FALSE(m::PersistedState::from_json_value(tree(
        R"({"providers":[],"usageChangedAt":{"x":"2025-01-02T03:04:05"}})")).ok());
}

TEST(HostsyncModel, WritersKeepMembersAndOrder) {
    // privacy stands before monthlyBudgetUSD here and unknown members are mixed in, so the order
    // found in the text below must come from the writer and not from the input.
    const std::string doc =
        R"({"providers":[{"id":"p1","kind":"api","displayName":"P","slug":"openai",)"
        R"("usageLimit":{"kind":"tokens","limit":5,"windowHours":24,"note":"n"},"windowStates":{},)"
        R"("extraUsage":{"enabled":true,"spentMonthToDateUSD":1.5,"lastUpdatedAt":"2025-01-02T03:04:05Z","extraUsageCurrency":"usd"},)"
        R"("quotaWallet":{"refreshedAt":"2025-01-02T03:04:05Z"},"planTier":"claudeMax5x","betaReason":"no_paid_plan",)"
        R"("apiSpendFetchedAt":"2025-01-02T03:04:05Z"}],)"
        R"("privacy":{"hideCosts":true},"monthlyBudgetUSD":100,)"
        R"("recentLimitRenewals":[{"slug":"s","providerName":"n","window":"w","previousPercent":50,"currentPercent":1,"observedAt":"2025-01-02T03:04:05Z"}],)"
        R"("wireContract":{"minimumWireVersion":3},"junk":1,"x":{"y":[1]}})";
    const auto s = read_ok(doc);
    const std::string text = s.to_json_text();
    // Compact text round-trips without loss; the unknown members are gone.
    EXPECT_EQ(read_ok(text), s);
    EXPECT_EQ(text.find("junk"), std::string::npos);
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with this prefix.
    EXPECT_EQ(text.rfind(R"({"providers":[{"id":"p1","kind":"api",)", 0), 0u) << text;
    EXPECT_NE(text.find(R"("usageLimit":{"kind":"tokens","limit":5,"windowHours":24,"note":"n"})"), std::string::npos);
    // The map is empty, yet the key is written because it was read.
    EXPECT_NE(text.find(R"("windowStates":{})"), std::string::npos);
    EXPECT_NE(text.find(R"("apiSpendFetchedAt":"2025-01-02T03:04:05Z")"), std::string::npos);
    // The budget was read as 100 and is written as 100.0. budgetMonitoringEnabled was never in the
    // input: it was derived from the positive budget and is now written out. hideOnMenuBar
    // likewise appears with its default, although the input gave only hideCosts.
    EXPECT_NE(text.find(R"("monthlyBudgetUSD":100.0,"budgetMonitoringEnabled":true,"privacy":{"hideOnMenuBar":false)"),
              std::string::npos);
    // Empty collections are not treated alike: menuBarPreviousPercents is written as {}, while an
    // empty usageChangedAt is left out, as is an absent privacyMode.
    EXPECT_NE(text.find(R"("menuBarPreviousPercents":{})"), std::string::npos);
    EXPECT_EQ(text.find("usageChangedAt"), std::string::npos);
    EXPECT_EQ(text.find("privacyMode"), std::string::npos);
    // The value tree holds the same document, keys sorted.
    const json value = s.to_json();
    // Both written forms must read back to the same state, so a member added to one writer has to
    // be added to the other.
    EXPECT_EQ(m::PersistedState::from_json_value(value).value(), s);
    // In the tree note comes before windowHours, since nlohmann keeps object keys sorted, while
    // the text form above puts windowHours first. Indexing a const json needs the key to exist, so
    // these lookups rely on the writer having emitted it.
    EXPECT_EQ(value["providers"][0]["usageLimit"].dump(), R"({"kind":"tokens","limit":5,"note":"n","windowHours":24})");
    EXPECT_FALSE(value["providers"][0].contains("usageState"));
    // No windowStates key read means none written.
    EXPECT_EQ(read_ok(with_provider("")).to_json_text().find("windowStates"), std::string::npos);
}

// JSON has no infinity or NaN, so null takes their place. A null budget then reads back as 0.
TEST(HostsyncModel, NonFiniteNumbersAreWrittenAsNull) {
    auto s = m::PersistedState::default_state();
    s.monthlyBudgetUSD = std::numeric_limits<double>::infinity();
    s.menuBarPreviousPercents["a"] = std::nan("");
    // Monitoring stays false despite the infinite budget: it is derived while reading and is not
    // worked out again when the field is assigned. The full text also fixes which members a
    // default state writes and in what order.
    EXPECT_EQ(s.to_json_text(),
              R"({"providers":[],"monthlyBudgetUSD":null,"budgetMonitoringEnabled":false,"refreshIntervalMin":5.0,"menuBarPreviousPercents":{"a":null},"recentLimitRenewals":[]})");
    // Checks the value itself, because nlohmann prints a non-finite number as null anyway and a
    // look at the dumped text could not tell the difference.
    EXPECT_TRUE(s.to_json()["monthlyBudgetUSD"].is_null());
}

// A null sidecar decodes successfully to an empty value, which is different from an error. A
// sidecar of the wrong type passes the state reader and fails only at this decoding step.
TEST(HostsyncModel, DecodeUsageTruthSidecar) {
    auto none = read_ok(R"({"providers":[],"usageTruthV2":null})").decode_usage_truth_v2();
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none.value());
    auto text = read_ok(R"({"providers":[],"usageTruthV2":"x"})").decode_usage_truth_v2();
    ASSERT_FALSE(text.ok());
    // Just the prefix is compared, which leaves the detail after it free to change.
    EXPECT_EQ(text.error().display().rfind("invalid usageTruthV2 sidecar: ", 0), 0u);
}

TEST(HostsyncModel, NewProviderIdIsUpperCaseVersion4) {
    const std::string id = m::new_provider_id();
    ASSERT_EQ(id.size(), 36u);
    // The hyphens of the 8-4-4-4-12 UUID layout fall at 8, 13, 18 and 23, and the version digit is
    // the first character of the third group, at 14.
    for (std::size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[i], '-');
    EXPECT_EQ(id[14], '4');
    for (char c : id) EXPECT_FALSE(c >= 'a' && c <= 'z') << id;
    EXPECT_NE(id, m::new_provider_id());
}

TEST(HostsyncDates, WireTextTruncatesAndReadsStrictly) {
    using corvane_hostsync::dates::parse_wire_string;
    using corvane_hostsync::dates::to_wire_string;
    // Truncated, not rounded: .999 does not carry into second 06.
    EXPECT_EQ(to_wire_string(wire_at("2026-04-01T09:30:05.999Z")), "2026-04-01T09:30:05Z");
    EXPECT_EQ(to_wire_string(wire_at("2026-04-01T11:30:05+02:00")), "2026-04-01T09:30:05Z");
    // A space in place of T and a lower-case z are both accepted on reading; writing always gives
    // T and Z.
    EXPECT_EQ(to_wire_string(wire_at("2026-04-01 09:30:05z")), "2026-04-01T09:30:05Z");
    // The fraction survives in the Instant and is lost only in the text, so two instants can
    // differ and still be written alike.
    EXPECT_NE(wire_at("2026-04-01T09:30:05.250Z"), wire_at("2026-04-01T09:30:05Z"));
    // Refused in turn: no offset, no time, no seconds, and a character left over after a complete
    // date.
    EXPECT_FALSE(parse_wire_string("2026-04-01T09:30:05").ok());
    EXPECT_FALSE(parse_wire_string("2026-04-01").ok());
    EXPECT_FALSE(parse_wire_string("2026-04-01T09:30Z").ok());
    EXPECT_FALSE(parse_wire_string("2026-04-01T09:30:05Zx").ok());
}
