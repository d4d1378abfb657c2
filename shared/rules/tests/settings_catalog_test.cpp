// The settings rows and sections over the real core catalogue, decision
// sentences and ago phrases in English and Polish.
#include <gtest/gtest.h>

#include <QLocale>

#include "shared/model/Localization.h"
#include "shared/rules/NotificationsV2SettingsCatalog.h"

namespace corvane {
namespace {

namespace Catalog = NotificationsV2SettingsCatalog;
using Outcome = NotificationsV2AuditRow::Outcome;
using namespace std::chrono_literals;

// The tests pass this fixed instant as the current time and place rows at an age before it, so
// phrases such as "5 min ago" come out the same on every run.
const Date kCatalogNow = dateFromSecondsSince1970(1'760'000'000);

// Pins the English texts whatever language the machine uses. TearDown clears the override, which
// outlives a single test, so that later tests do not inherit it.
struct SettingsCatalogTest : ::testing::Test {
    void SetUp() override { setPolishLanguageOverride(false); }
    void TearDown() override { setPolishLanguageOverride(std::nullopt); }
};

// The age counts back from kCatalogNow. The key prefix and the end of a deferral stay at their
// defaults, and tests that need them set them on the returned row.
NotificationsV2AuditRow audit(const std::string& id, Outcome outcome, std::chrono::seconds age, bool delivered = false) {
    NotificationsV2AuditRow row;
    row.eventID = id;
    row.outcome = outcome;
    row.decidedAt = kCatalogNow - age;
    row.delivered = delivered;
    return row;
}

TEST_F(SettingsCatalogTest, CoreCatalogueGivesFourSectionsInOrder) {
    const auto catalog = Catalog::coreCatalog();
    ASSERT_FALSE(catalog.empty());
    // No overrides and no document: with no history to read, no row below may carry a last
    // decision.
    const auto sections = Catalog::sections(catalog, {}, nullptr, kCatalogNow);
    std::vector<std::string> ids;
    for (const auto& s : sections) ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"usage", "wallet", "connection", "digest"}));
    EXPECT_EQ(sections[0].title, "Usage & budget");
    // Becomes true only when the budget row is met inside the "usage" section, so a catalogue that
    // lost the event fails just like one that moved it.
    bool budgetInUsage = false;
    for (const auto& s : sections)
        for (const auto& r : s.rows) {
            EXPECT_FALSE(r.lastDecision);
            EXPECT_FALSE(r.title.empty()) << r.id;
            if (r.event == NotificationsV2Event::spendBudgetThreshold) budgetInUsage = s.id == "usage";
        }
    EXPECT_TRUE(budgetInUsage);
    EXPECT_FALSE(Catalog::coreCatalogDigest().empty());

    // Without digest entries: three sections.
    std::vector<NotificationsV2CatalogEntry> noDigest;
    // Leaving out the digest entries must drop their whole section; an empty section with only a
    // title would still make four.
    for (const auto& e : catalog)
        if (e.category != NotificationsV2Category::digest) noDigest.push_back(e);
    EXPECT_EQ(Catalog::sections(noDigest, {}, nullptr, kCatalogNow).size(), 3u);
}

TEST_F(SettingsCatalogTest, RowsFollowOverridesAndTheNewestAuditRow) {
    const auto catalog = Catalog::coreCatalog();
    NotificationsV2Preferences prefs;
    const auto& entry = catalog.front();
    prefs.eventOverrides[entry.id] = entry.defaultEnabled;  // equal to the default
    // An override for an identifier the catalogue does not know must not create a row, which the
    // size comparison below checks.
    prefs.eventOverrides["no.such.event"] = true;
    NotificationsV2Document doc;
    // The unknown event has the most recent row of all, yet it must not reach any line. For
    // "usage.threshold" the 90 s row wins over the 2 h one, and 90 s counts as one whole minute.
    doc.audit = {audit("usage.threshold", Outcome::posted, 90s, true), audit("usage.threshold", Outcome::capped, 2h),
                 audit("no.such.event", Outcome::posted, 1s)};
    const auto rows = Catalog::rows(catalog, prefs, &doc, kCatalogNow);
    ASSERT_EQ(rows.size(), catalog.size());
    EXPECT_EQ(rows.front().isEnabled, entry.defaultEnabled);
    // Being default depends on the value, not on whether an override is stored: the override set
    // above repeats the default.
    EXPECT_TRUE(rows.front().isDefault());
    for (const auto& r : rows)
        if (r.id == "usage.threshold") {
            EXPECT_EQ(r.lastDecision, "Sent 1 min ago.");
        }
}

// Each run decides again what quiet hours hold: three runs deferring one
// budget crossing are one decision, dated from the first; another event's
// rows between them and a new outcome for the same key stay apart.
TEST_F(SettingsCatalogTest, RepeatedRowsOfOneKeyAreOneDecision) {
    // Rows with the same event and key prefix speak of the same crossing. Deferred rows all get
    // the same end, so they differ only in when they were decided.
    const auto keyed = [](NotificationsV2AuditRow row, const char* key) {
        row.keyDigestPrefix = key;
        if (row.outcome == Outcome::quietHours) row.deferredUntil = kCatalogNow + 7h;
        return row;
    };
    NotificationsV2Document doc;  // newest first
    doc.audit = {
        keyed(audit("spend.budgetThreshold", Outcome::posted, 1min, true), "b1"),
        keyed(audit("spend.budgetThreshold", Outcome::quietHours, 5min), "b1"),
        keyed(audit("usage.threshold", Outcome::quietHours, 6min), "u1"),
        keyed(audit("spend.budgetThreshold", Outcome::quietHours, 10min), "b1"),
        keyed(audit("spend.budgetThreshold", Outcome::quietHours, 15min), "b1"),
        keyed(audit("usage.threshold", Outcome::quietHours, 16min), "u2"),
    };
    // Six rows become four decisions: the b1 post, the b1 deferrals of 5, 10 and 15 min taken
    // together, u1 and u2. The u1 row lying between the b1 deferrals does not split them.
    const auto taken = Catalog::decisions(doc.audit);
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0].position, 0u);
    EXPECT_EQ(taken[0].row.outcome, Outcome::posted);
    // The position is that of the newest row in the group (5 min, index 1), although the date
    // comes from the oldest one (15 min, index 4).
    EXPECT_EQ(taken[1].position, 1u);
    EXPECT_EQ(taken[1].row.decidedAt, kCatalogNow - 15min) << "dated from the first deferral";
    EXPECT_EQ(taken[2].row.keyDigestPrefix, "u1");
    EXPECT_EQ(taken[3].row.keyDigestPrefix, "u2");
    // The event's line under its switch tells the same decision.
    const auto catalog = Catalog::coreCatalog();
    // The line must speak of u1, decided 6 min ago, and not of the older u2. Only the beginning is
    // compared, because the rest of the sentence contains a time of day.
    for (const auto& r : Catalog::rows(catalog, {}, &doc, kCatalogNow))
        if (r.id == "usage.threshold") {
            ASSERT_TRUE(r.lastDecision);
            EXPECT_EQ(r.lastDecision->rfind("Deferred 6 min ago", 0), 0u) << *r.lastDecision;
        }
}

TEST_F(SettingsCatalogTest, SentencesAndAgoPhrases) {
    // All cases are 300 s old, thus "5 min". The delivered flag separates the two posted cases: a
    // post that was not delivered is told as one that would have been sent.
    struct Case { Outcome outcome; bool delivered; std::string sentence; };
    for (const auto& c : std::vector<Case>{
             {Outcome::posted, true, "Sent 5 min ago."},
             {Outcome::posted, false, "Would have been sent 5 min ago — sending by these rules is off."},
             {Outcome::deduped, false, "Skipped 5 min ago: this event was already announced."},
             {Outcome::quietHours, false, "Deferred 5 min ago for quiet hours."},
             {Outcome::capped, false, "Skipped 5 min ago: the daily notification cap was already spent."},
         })
        EXPECT_EQ(Catalog::decisionSentence(audit("x", c.outcome, 300s, c.delivered), kCatalogNow), c.sentence);

    // Without an end the sentence stops after "quiet hours", as in the table above; with one it
    // also names the time.
    auto deferred = audit("x", Outcome::quietHours, 300s);
    deferred.deferredUntil = kCatalogNow + 3h;
    EXPECT_EQ(Catalog::decisionSentence(deferred, kCatalogNow),
              "Deferred 5 min ago for quiet hours until " + Catalog::timeOfDay(*deferred.deferredUntil) + ".");
    // The expected sentence is built with timeOfDay itself, so an empty time would match on both
    // sides. This check rules that out.
    EXPECT_FALSE(Catalog::timeOfDay(*deferred.deferredUntil).empty());

    struct Age { std::chrono::seconds age; std::string text; };
    // Units are cut down, not rounded: 59 s is not yet a minute, 90 min is 1 h and 50 h is 2 d. A
    // time 30 s ahead of now reads as "just now" instead of a negative age.
    for (const auto& a : std::vector<Age>{{59s, "just now"}, {60s, "1 min ago"}, {90min, "1 h ago"},
                                          {-30s, "just now"}, {50h, "2 d ago"}})
        EXPECT_EQ(Catalog::relativeTime(kCatalogNow - a.age, kCatalogNow), a.text) << a.age.count();
    EXPECT_EQ(title(NotificationsV2DeviceScopeLabel::thisDevice), "This computer only");
}

// Runs without the fixture, so it sets the Polish override itself and has to clear it at the end.
TEST(SettingsCatalogPolish, TextsArePolish) {
    setPolishLanguageOverride(true);
    EXPECT_EQ(title(NotificationsV2DeviceScopeLabel::thisDevice), "Tylko ten komputer");
    EXPECT_EQ(Catalog::groups()[0].title, "Zużycie i budżet");
    EXPECT_EQ(Catalog::title(NotificationsV2Event::digestDaily), "Podsumowanie dzienne");
    EXPECT_EQ(Catalog::explanation(NotificationsV2Event::walletCreditLow), "Gdy saldo środków jest niskie.");
    // At 59 s the phrase has no number, and it must still fit inside the longer sentence for an
    // undelivered post.
    EXPECT_EQ(Catalog::decisionSentence(audit("x", Outcome::posted, 59s, false), kCatalogNow),
              "Zostałoby wysłane przed chwilą — wysyłanie według tych zasad jest wyłączone.");
    EXPECT_EQ(Catalog::relativeTime(kCatalogNow - 60s, kCatalogNow), "1 min temu");
    EXPECT_EQ(Catalog::relativeTime(kCatalogNow - 72h, kCatalogNow), "3 dni temu");
    setPolishLanguageOverride(std::nullopt);
}

}  // namespace
}  // namespace corvane
