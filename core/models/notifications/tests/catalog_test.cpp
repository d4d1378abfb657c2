/*
 * Checks the event catalogue against a hand-written table, golden files and small deliberate
 * edits. The table drives the per-event accessors and the built entries, so both must give the
 * same answers. Further tests pin the entry order, the canonical JSON and its digest, which depend
 * on each other: a change to an entry changes the bytes and so the digest. A change to the rules
 * therefore usually needs the table, the expected id list and both golden files brought along
 * together.
 */
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/models/notifications/catalog.h"
#include "core/models/notifications/engine_digest.h"
#include "testing/build_paths.h"

namespace corvane_notifications {
namespace {

using E = NotificationEventV2;
using Cat = NotificationCategoryV2;
using Sc = NotificationScopeV2;
using Sev = NotificationSeverityV2;
using Cd = NotificationCooldownClassV2;
using Esc = NotificationEscalationPolicyV2;
using R = NotificationRouteV2;
using P = NotificationPlaceholderV2;

// One expected catalogue row. The table fills it by position, and the four flags on, exempt, level
// and stale stand side by side as plain bools, so swapping two of them still compiles.
struct Row {
    E event;
    const char* id;
    const char* jsonText;
    Cat category;
    Sc scope;
    Sev severity;
    Cd cooldown;
    Esc escalation;
    R route;
    bool on;
    bool exempt;
    bool level;
    bool stale;
    std::vector<P> title;
    std::vector<P> body;
};

// Written out from the product's rule table, not from the code.
const std::vector<Row>& rows() {
    // Built once, on the first call, and shared by reference afterwards. Rows must stand in
    // enumeration order, because the test below uses the row index both as the ordinal and as the
    // index into all_events().
    static const std::vector<Row> table = {
        {E::UsageThreshold, "usage.threshold", "usageThreshold", Cat::Usage, Sc::Window, Sev::Warning, Cd::Hourly, Esc::OnLevelIncrease, R::ProviderWindow, true, false, true, false, {P::WindowName, P::LevelPercent}, {P::WindowName, P::LevelPercent, P::ResetAt}},
        {E::UsageForecastRisk, "usage.forecastRisk", "usageForecastRisk", Cat::Usage, Sc::Window, Sev::Warning, Cd::SixHourly, Esc::OnLevelIncrease, R::ProviderWindow, true, false, true, false, {P::WindowName}, {P::WindowName, P::LevelPercent, P::ResetAt}},
        {E::UsageLimitReached, "usage.limitReached", "usageLimitReached", Cat::Usage, Sc::Window, Sev::Critical, Cd::KeyOnce, Esc::None, R::ProviderWindow, true, false, false, false, {P::WindowName}, {P::WindowName, P::ResetAt}},
        {E::UsageLimitRenewed, "usage.limitRenewed", "usageLimitRenewed", Cat::Usage, Sc::Window, Sev::Info, Cd::KeyOnce, Esc::None, R::ProviderWindow, true, false, false, false, {P::WindowName}, {P::WindowName}},
        {E::UsageProviderReset, "usage.providerReset", "usageProviderReset", Cat::Usage, Sc::Window, Sev::Info, Cd::KeyOnce, Esc::None, R::ProviderWindow, true, false, false, false, {P::WindowName}, {P::WindowName}},
        {E::WalletResetGranted, "wallet.resetGranted", "walletResetGranted", Cat::Wallet, Sc::Provider, Sev::Info, Cd::Hourly, Esc::OnLevelIncrease, R::ProviderWallet, true, false, true, false, {P::ProviderName, P::Count}, {P::ProviderName, P::Count}},
        {E::WalletResetExpiring, "wallet.resetExpiring", "walletResetExpiring", Cat::Wallet, Sc::Provider, Sev::Warning, Cd::KeyOnce, Esc::None, R::ProviderWallet, true, false, false, false, {P::ProviderName}, {P::ProviderName, P::ExpiresAt}},
        {E::WalletResetExpired, "wallet.resetExpired", "walletResetExpired", Cat::Wallet, Sc::Provider, Sev::Info, Cd::KeyOnce, Esc::None, R::ProviderWallet, true, false, false, false, {P::ProviderName}, {P::ProviderName, P::ExpiresAt}},
        {E::WalletCreditLow, "wallet.creditLow", "walletCreditLow", Cat::Wallet, Sc::Provider, Sev::Warning, Cd::Daily, Esc::None, R::ProviderWallet, true, false, false, false, {P::ProviderName}, {P::ProviderName, P::Amount}},
        {E::WalletCreditDepleted, "wallet.creditDepleted", "walletCreditDepleted", Cat::Wallet, Sc::Provider, Sev::Critical, Cd::Daily, Esc::None, R::ProviderWallet, true, false, false, false, {P::ProviderName}, {P::ProviderName}},
        {E::WalletPromoEnding, "wallet.promoEnding", "walletPromoEnding", Cat::Wallet, Sc::Provider, Sev::Info, Cd::KeyOnce, Esc::None, R::ProviderWallet, true, false, false, false, {P::ProviderName}, {P::ProviderName, P::ExpiresAt, P::Amount}},
        {E::ConnectionAuthExpired, "connection.authExpired", "connectionAuthExpired", Cat::Connection, Sc::Provider, Sev::Critical, Cd::Episode, Esc::OnEpisodeChange, R::ProviderConnection, true, false, false, true, {P::ProviderName}, {P::ProviderName}},
        {E::ConnectionPublisherStale, "connection.publisherStale", "connectionPublisherStale", Cat::Connection, Sc::Account, Sev::Warning, Cd::Episode, Esc::OnEpisodeChange, R::ConnectionHealth, true, false, false, true, {}, {P::PeriodLabel}},
        {E::ConnectionPairingRepair, "connection.pairingRepair", "connectionPairingRepair", Cat::Connection, Sc::Account, Sev::Warning, Cd::Episode, Esc::OnEpisodeChange, R::ConnectionHealth, true, false, false, true, {}, {}},
        {E::ConnectionSyncRecovered, "connection.syncRecovered", "connectionSyncRecovered", Cat::Connection, Sc::Account, Sev::Info, Cd::Episode, Esc::None, R::ConnectionHealth, true, true, false, true, {}, {P::PeriodLabel}},
        {E::SpendBudgetThreshold, "spend.budgetThreshold", "spendBudgetThreshold", Cat::Spend, Sc::Budget, Sev::Warning, Cd::KeyOnce, Esc::OnLevelIncrease, R::SpendBudget, true, false, true, false, {P::LevelPercent}, {P::LevelPercent, P::Amount, P::PeriodLabel}},
        {E::DigestDaily, "digest.daily", "digestDaily", Cat::Digest, Sc::Account, Sev::Info, Cd::KeyOnce, Esc::None, R::TodayDigest, true, false, false, false, {P::PeriodLabel}, {P::PeriodLabel, P::Count}},
        {E::DigestWeekly, "digest.weekly", "digestWeekly", Cat::Digest, Sc::Account, Sev::Info, Cd::KeyOnce, Esc::None, R::TodayDigest, false, false, false, false, {P::PeriodLabel}, {P::PeriodLabel, P::Count}},
    };
    return table;
}

// Reads in binary mode so that no platform translates line ends and the bytes can be compared
// exactly. A file that cannot be opened yields an empty string rather than an error, so the
// callers' comparisons have to catch it.
std::string read_golden(const char* name) {
    std::ifstream in(std::string(::corvane::testing::buildPath("rules_golden_dir")) + "/" + name, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TEST(RulesCatalog, EveryEventAnswersItsRowAndTheBuiltRowMatches) {
    // Must be a fatal check: the loop indexes all_events() by row number, and a table of the wrong
    // length would leave events unchecked or run past the end.
    ASSERT_EQ(rows().size(), kEventCount);
    const auto catalog = NotificationCatalogV2::current();
    for (std::size_t i = 0; i < rows().size(); ++i) {
        const Row& row = rows()[i];
        // Adds the event id to every failure message inside the loop, since the expectations
        // themselves would not say which row failed.
        SCOPED_TRACE(row.id);
        EXPECT_EQ(ordinal(row.event), i);
        EXPECT_EQ(all_events()[i], row.event);
        EXPECT_EQ(event_id(row.event), row.id);
        EXPECT_EQ(json_text(row.event), row.jsonText);
        // The reverse lookups return an optional. An empty one never equals a plain event, so a
        // failed lookup fails here without a separate has_value() check.
        EXPECT_EQ(event_from_id(row.id), row.event);
        EXPECT_EQ(event_from_json_text(row.jsonText), row.event);
        EXPECT_EQ(category(row.event), row.category);
        EXPECT_EQ(scope(row.event), row.scope);
        EXPECT_EQ(severity(row.event), row.severity);
        EXPECT_EQ(cooldown(row.event), row.cooldown);
        EXPECT_EQ(escalation(row.event), row.escalation);
        EXPECT_EQ(route(row.event), row.route);
        EXPECT_EQ(default_enabled(row.event), row.on);
        EXPECT_EQ(exempt_from_daily_cap(row.event), row.exempt);
        EXPECT_EQ(is_level_parameterized(row.event), row.level);
        EXPECT_EQ(may_fire_on_stale_or_unknown(row.event), row.stale);
        const auto title = title_placeholders(row.event);
        const auto body = body_placeholders(row.event);
        // Copied into vectors so that the comparison covers order as well as content: count before
        // providerName would not match providerName before count.
        EXPECT_EQ(std::vector<P>(title.begin(), title.end()), row.title);
        EXPECT_EQ(std::vector<P>(body.begin(), body.end()), row.body);
        // The text keys are derived from the id, so renaming an id also moves both keys. For
        // usage.threshold the title key is notifications.v2.usage.threshold.title.
        EXPECT_EQ(title_key(row.event), std::string("notifications.v2.") + row.id + ".title");
        EXPECT_EQ(body_key(row.event), std::string("notifications.v2.") + row.id + ".body");

        const NotificationCatalogEntryV2* entry = catalog.entry(row.event);
        // Fatal, because the lines below dereference the pointer.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(*entry, NotificationCatalogEntryV2::forEvent(row.event));
        // Ties two columns together: an event carries a level exactly when it escalates on a level
        // increase. In the table this holds for usage.threshold, usage.forecastRisk,
        // wallet.resetGranted and spend.budgetThreshold.
        EXPECT_EQ(entry->levelParameterized, row.escalation == Esc::OnLevelIncrease);
        EXPECT_EQ(entry->titlePlaceholders, row.title);
        EXPECT_EQ(entry->bodyPlaceholders, row.body);
    }
    // One key spelled out in full, so that the check does not rest only on the concatenation used
    // in the loop.
    EXPECT_EQ(body_key(E::SpendBudgetThreshold), "notifications.v2.spend.budgetThreshold.body");
}

TEST(RulesCatalog, FromIdIsAnExactByteMatch) {
    EXPECT_EQ(event_from_id("wallet.creditLow"), E::WalletCreditLow);
    // Near misses that must not be repaired: the JSON name, a different case, a trailing space, a
    // leading space and empty text.
    for (const char* text : {"usageThreshold", "Usage.threshold", "usage.threshold ", " usage.threshold", ""})
        EXPECT_FALSE(event_from_id(text).has_value()) << text;
    // The two name sets do not overlap: the dotted id is refused where the camel-case JSON name is
    // expected.
    EXPECT_FALSE(event_from_json_text("usage.threshold").has_value());
}

TEST(RulesCatalog, RowsAreInIdOrderWithVersions) {
    const auto catalog = NotificationCatalogV2::current();
    EXPECT_EQ(catalog.schemaVersion, 2);
    EXPECT_EQ(catalog.ruleVersion, 3);
    // A default-constructed catalogue is the current one, not an empty one.
    EXPECT_EQ(catalog, NotificationCatalogV2());
    // Entries are sorted by id, which differs from enumeration order: usage.threshold has ordinal
    // 0 but stands at index 11 here. Code that wants the entry of an event should therefore use
    // entry() and not index entries by ordinal.
    std::vector<std::string> ids;
    for (const auto& row : catalog.entries) ids.push_back(row.id);
    const std::vector<std::string> expected = {
        "connection.authExpired", "connection.pairingRepair", "connection.publisherStale",
        "connection.syncRecovered", "digest.daily", "digest.weekly", "spend.budgetThreshold",
        "usage.forecastRisk", "usage.limitReached", "usage.limitRenewed", "usage.providerReset",
        "usage.threshold", "wallet.creditDepleted", "wallet.creditLow", "wallet.promoEnding",
        "wallet.resetExpired", "wallet.resetExpiring", "wallet.resetGranted"};
    EXPECT_EQ(ids, expected);
}

TEST(RulesCatalog, CanonicalBytesAndDigestEqualTheIndependentGolden) {
    const auto catalog = NotificationCatalogV2::current();
    const auto bytes = catalog.canonicalJsonBytes();
    ASSERT_TRUE(bytes.ok());
    const std::string golden = read_golden("catalog_canonical.json");
    // A golden file that was not found reads as empty, so this stops the test with a clear cause
    // before the long byte comparison.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(*bytes, golden);

    // A text file may end in a line break that is not part of the digest, so trailing CR and LF
    // characters are cut before comparing.
    std::string goldenDigest = read_golden("catalog_digest.txt");
    while (!goldenDigest.empty() && (goldenDigest.back() == '\n' || goldenDigest.back() == '\r')) goldenDigest.pop_back();
    const auto digest = catalog.digest();
    ASSERT_TRUE(digest.ok());
    EXPECT_EQ(*digest, goldenDigest);
    EXPECT_TRUE(is_engine_digest(*digest));
    // A freshly built catalogue must give the same digest again, so nothing that varies between
    // two builds may enter the bytes.
    EXPECT_EQ(*NotificationCatalogV2::current().digest(), *digest);
}

TEST(RulesCatalog, CanonicalDocumentShape) {
    const auto bytes = NotificationCatalogV2::current().canonicalJsonBytes();
    ASSERT_TRUE(bytes.ok());
    const std::string& text = *bytes;
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("{\"entries\":[", 0), 0u);
    EXPECT_NE(text.find("],\"ruleVersion\":3,\"schemaVersion\":2}"), std::string::npos);
    // An event without placeholders still writes an empty array instead of leaving the member out.
    // Matching the two members as one string also pins their order and the absence of spaces.
    EXPECT_NE(text.find("\"bodyKey\":\"notifications.v2.connection.pairingRepair.body\",\"bodyPlaceholders\":[]"),
              std::string::npos);
    EXPECT_NE(text.find("\"titleKey\":\"notifications.v2.connection.pairingRepair.title\",\"titlePlaceholders\":[]"),
              std::string::npos);
    EXPECT_NE(text.find("\"event\":\"usageThreshold\",\"exemptFromDailyCap\":false,\"id\":\"usage.threshold\""),
              std::string::npos);
    // Placeholder order is kept as declared; sorting would have put count before periodLabel.
    EXPECT_NE(text.find("\"bodyPlaceholders\":[\"periodLabel\",\"count\"]"), std::string::npos);

    const auto doc = nlohmann::json::parse(text);
    std::set<std::string> off, exempt;
    for (const auto& row : doc["entries"]) {
        // Every entry has the same 16 members, so a new member must be added here and in the
        // golden file as well.
        EXPECT_EQ(row.size(), 16u);
        // Collects the ids that leave the default, so that the sets below prove both that the
        // expected event is there and that no other one is.
        if (!row["defaultEnabled"].get<bool>()) off.insert(row["id"]);
        if (row["exemptFromDailyCap"].get<bool>()) exempt.insert(row["id"]);
    }
    EXPECT_EQ(off, std::set<std::string>{"digest.weekly"});
    EXPECT_EQ(exempt, std::set<std::string>{"connection.syncRecovered"});
}

TEST(RulesCatalog, AnyChangeMovesTheDigest) {
    const std::string base = *NotificationCatalogV2::current().digest();
    auto reordered = NotificationCatalogV2::current();
    // The first entry is connection.authExpired with one body placeholder and the last is
    // wallet.resetGranted with two. The swap counts as a change only because these lists differ.
    std::swap(reordered.entries.front().bodyPlaceholders, reordered.entries.back().bodyPlaceholders);
    auto version = NotificationCatalogV2::current();
    version.ruleVersion = 4;
    auto renamed = NotificationCatalogV2::current();
    // Index 3 is connection.syncRecovered in id order. One extra letter in one text key is enough
    // to move the digest.
    renamed.entries[3].titleKey += "x";
    // Each copy carries a single edit made on a fresh catalogue, so a failure points to one kind
    // of change.
    for (const auto* changed : {&reordered, &version, &renamed}) EXPECT_NE(*changed->digest(), base);
}

TEST(RulesCatalog, WriterFailureIsCanonicalizationAndGivesNoBytes) {
    auto broken = NotificationCatalogV2::current();
    // The byte 0xFF never occurs in valid UTF-8, so the writer cannot express this key as JSON.
    broken.entries[0].titleKey = "notifications.v2.\xff";  // not UTF-8
    const auto bytes = broken.canonicalJsonBytes();
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error(), NotificationsV2Error::Canonicalization);
    // The digest has to report the same failure as the writer instead of hashing partial or empty
    // bytes.
    const auto digest = broken.digest();
    ASSERT_FALSE(digest.ok());
    EXPECT_EQ(digest.error(), NotificationsV2Error::Canonicalization);
}

TEST(RulesCatalog, CooldownClassesInSeconds) {
    EXPECT_EQ(cooldown_seconds(Cd::Hourly), 3600);
    EXPECT_EQ(cooldown_seconds(Cd::SixHourly), 21600);
    EXPECT_EQ(cooldown_seconds(Cd::Daily), 86400);
    // No row of the table uses Weekly, so this is the one check on it in these tests: 7 times
    // 86400 is 604800.
    EXPECT_EQ(cooldown_seconds(Cd::Weekly), 604800);
    // These two classes have no length in seconds, so a caller must test the result before using
    // it as a number.
    EXPECT_FALSE(cooldown_seconds(Cd::KeyOnce));
    EXPECT_FALSE(cooldown_seconds(Cd::Episode));
}

}  // namespace
}  // namespace corvane_notifications
