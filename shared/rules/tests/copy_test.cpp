// The notification copy: numbers, phrases, titles, links and both languages.
#include <gtest/gtest.h>

#include "shared/model/Localization.h"
#include "shared/rules/NotificationsV2Copy.h"

namespace corvane {
namespace {

namespace Copy = NotificationsV2Copy;
using E = NotificationsV2Event;

const Date kNow = dateFromSecondsSince1970(1767225600);  // 2026-01-01T00:00:00Z
// Moments are counted from kNow, negative ones lying in the past, so the expected phrases do not
// depend on the clock of the machine.
Date later(double seconds) { return dateFromSecondsSince1970(secondsSince1970(kNow) + seconds); }

// Gives a post of warning severity with the placeholder id "event.id". Tests that need another
// severity or id overwrite the field on the result. Fields not named here stay value-initialised
// by the braces.
NotificationsV2Decision decision(E event, NotificationsV2Route route, std::optional<std::string> providerKey = {},
                                 std::optional<std::string> window = {}, std::optional<std::uint16_t> level = {}) {
    NotificationsV2Decision d{};
    d.event = event;
    d.eventId = "event.id";
    d.severity = NotificationsV2Severity::warning;
    d.route = route;
    d.outcome = NotificationsV2Outcome::Post{0};
    d.providerKey = std::move(providerKey);
    d.stableWindowId = std::move(window);
    d.levelBasisPoints = level;
    return d;
}

// The language override is set through a free function and outlives a test. SetUp pins it to
// English, which most expected strings are written in, and TearDown lifts it, so the switch to
// Polish in one test does not reach the next.
class CopyTest : public ::testing::Test {
protected:
    void SetUp() override { setPolishLanguageOverride(false); }
    void TearDown() override { setPolishLanguageOverride(std::nullopt); }
};

TEST_F(CopyTest, LevelsAndTitleLengths) {
    // Basis points round half up to whole percent: 7950 is 79.5 and gives 80, 7949 gives 79. At
    // 65535 a rounding sum of 65535 + 50 kept in 16 bits would wrap to 49 and give 0 instead of
    // 655.
    EXPECT_EQ(Copy::levelPercent(9950), 100);
    EXPECT_EQ(Copy::levelPercent(7950), 80);
    EXPECT_EQ(Copy::levelPercent(7949), 79);
    EXPECT_EQ(Copy::levelPercent(50), 1);
    EXPECT_EQ(Copy::levelPercent(49), 0);
    EXPECT_EQ(Copy::levelPercent(std::nullopt), 0);
    EXPECT_EQ(Copy::levelPercent(65535), 655);  // no 16-bit overflow

    // The suffix " · 80%" takes 6 characters. 42 + 6 makes 48, which fits; 44 + 6 makes 50, so the
    // suffix is left off whole and the name stays; 60 is itself too long and is cut to 47 plus the
    // ellipsis, again 48.
    const std::string name42(42, 'a'), name44(44, 'b'), name60(60, 'c');
    EXPECT_EQ(Copy::suffixedTitle(name42, "80%"), name42 + " \u00B7 80%");
    EXPECT_EQ(Copy::graphemeCount(Copy::suffixedTitle(name42, "80%")), 48);
    EXPECT_EQ(Copy::suffixedTitle(name44, "80%"), name44);
    EXPECT_EQ(Copy::suffixedTitle(name60, "80%"), std::string(47, 'c') + "\u2026");
    // Characters as a person counts them: a flag and an accented letter are one each.
    const std::string flags = std::string(40, 'x') + "\U0001F1F5\U0001F1F1e\u0301";
    // 40 letters, one flag of two code points and one e with a combining accent are 44 code points
    // but 42 characters. Counted by code points, the name would behave like name44 and lose its
    // suffix.
    EXPECT_EQ(Copy::graphemeCount(flags), 42);
    EXPECT_EQ(Copy::suffixedTitle(flags, "80%"), flags + " \u00B7 80%");
}

TEST_F(CopyTest, PhrasesInBothLanguages) {
    // An unknown reset and a past one read differently, and the exact moment still counts as
    // ahead. The remainder is cut, not rounded: 59 min 59 s gives 59 min, and 2 days 23 hours give
    // 2 d.
    EXPECT_EQ(Copy::resetPhrase(std::nullopt, kNow), "soon");
    EXPECT_EQ(Copy::resetPhrase(later(-1), kNow), "now");
    EXPECT_EQ(Copy::resetPhrase(later(0), kNow), "in 0 min");
    EXPECT_EQ(Copy::resetPhrase(later(59 * 60 + 59), kNow), "in 59 min");
    EXPECT_EQ(Copy::resetPhrase(later(3600), kNow), "in 1 h");
    EXPECT_EQ(Copy::resetPhrase(later(2 * 86400 + 23 * 3600), kNow), "in 2 d");
    // Ages are in seconds and are cut to whole units, 125 giving 2 min; absent, zero and, in the
    // Polish part, negative ages share one wording.
    EXPECT_EQ(Copy::agePhrase(std::nullopt), "a moment");
    EXPECT_EQ(Copy::agePhrase(0), "a moment");
    EXPECT_EQ(Copy::agePhrase(125), "2 min");
    EXPECT_EQ(Copy::agePhrase(7200), "2 h");
    EXPECT_EQ(Copy::agePhrase(3 * 86400), "3 d");

    setPolishLanguageOverride(true);
    EXPECT_EQ(Copy::resetPhrase(later(-1), kNow), "teraz");
    EXPECT_EQ(Copy::resetPhrase(std::nullopt, kNow), "wkrótce");
    EXPECT_EQ(Copy::resetPhrase(later(2 * 86400 + 23 * 3600), kNow), "za 2 dni");
    EXPECT_EQ(Copy::resetPhrase(later(600), kNow), "za 10 min");
    EXPECT_EQ(Copy::agePhrase(-5), "chwilę");
    EXPECT_EQ(Copy::agePhrase(2 * 86400), "2 dni");
    // The context is empty, so the reset is unknown and the body takes the same word as
    // resetPhrase without a date.
    const auto forecast = Copy::render(
        decision(E::usageForecastRisk, NotificationsV2Route::providerWindow, "claude-subscription"), {}, kNow);
    EXPECT_EQ(forecast.title, "Claude \u00B7 tempo");
    EXPECT_EQ(forecast.body, "W tym tempie limit skończy się przed resetem (wkrótce).");
    const auto budget = Copy::render(decision(E::spendBudgetThreshold, NotificationsV2Route::spendBudget, {}, {}, 7500), {}, kNow);
    EXPECT_EQ(budget.title, "Budżet na 75%");
}

TEST_F(CopyTest, NamesAndStableWindowIDs) {
    // An id needs exactly three parts between colons, else there is no result. A third part that
    // is not wholly a number, such as "unspecified" or "1x", does not spoil the id: it just leaves
    // the number empty.
    EXPECT_EQ(Copy::parseStableWindowID("claude-subscription:five_hour:18000"),
              (Copy::ParsedWindowID{"claude-subscription", "five_hour", 18000}));
    EXPECT_EQ(Copy::parseStableWindowID("a:b:unspecified"), (Copy::ParsedWindowID{"a", "b", std::nullopt}));
    EXPECT_EQ(Copy::parseStableWindowID("a:b:+60"), (Copy::ParsedWindowID{"a", "b", 60}));
    EXPECT_EQ(Copy::parseStableWindowID("a:b:1x"), (Copy::ParsedWindowID{"a", "b", std::nullopt}));
    EXPECT_EQ(Copy::parseStableWindowID("a:b"), std::nullopt);
    EXPECT_EQ(Copy::parseStableWindowID("a:b:c:d"), std::nullopt);

    EXPECT_EQ(Copy::providerName(std::nullopt), "Corvane");
    EXPECT_EQ(Copy::providerName(std::string()), "Corvane");
    EXPECT_EQ(Copy::providerName("claude-subscription"), "Claude");
    EXPECT_EQ(Copy::providerName("chatgpt-subscription"), "OpenAI");
    EXPECT_EQ(Copy::providerName("openai-api"), "OpenAI API");
    // Malformed ids fall back to the provider's name.
    EXPECT_EQ(Copy::windowName("claude-subscription:five_hour", "claude-subscription"), "Claude");
    EXPECT_EQ(Copy::windowName("x:y:z:w", std::nullopt), "Corvane");
    const auto session = Copy::windowName("claude-subscription:five_hour:18000", "claude-subscription");
    EXPECT_TRUE(session.starts_with("Claude ")) << session;
    // The subscription's own Codex window: its name, then the scope, once.
    const auto codex = Copy::windowName("chatgpt-subscription:codex:unspecified", "chatgpt-subscription");
    EXPECT_TRUE(codex.starts_with("OpenAI Codex") && codex.find("Codex Codex") == std::string::npos) << codex;
}

TEST_F(CopyTest, RenderedDecisions) {
    const std::string window = "claude-subscription:five_hour:18000";
    NotificationsV2CopyContext context;
    // Entries are keyed by window id or provider key, and a text uses the one its own decision
    // names. openai-api has none, which a later case relies on.
    context.windowResetAt[window] = later(1800);
    context.walletResetCount["claude-subscription"] = 5;
    context.walletResetExpiry["claude-subscription"] = later(7200);
    context.trackedWindowCount = 4;
    context.contentAge = 7200;

    auto threshold = decision(E::usageThreshold, NotificationsV2Route::providerWindow, "claude-subscription", window, 8000);
    threshold.eventId = "usage.threshold";
    const auto rendered = Copy::render(threshold, context, kNow);
    EXPECT_EQ(rendered.eventID, "usage.threshold");
    EXPECT_EQ(rendered.title, Copy::windowName(window, "claude-subscription") + " \u00B7 80%");
    EXPECT_EQ(rendered.body, "80% of this limit is used. Resets in 30 min.");
    EXPECT_EQ(rendered.threadIdentifier, "claude-subscription");
    EXPECT_FALSE(rendered.timeSensitive);
    EXPECT_EQ(rendered.deepLink.toString().toStdString(),
              "corvane://open?screen=provider&slug=claude-subscription&detail=1");

    // With neither provider nor window, the app's own name stands in the title, there is no thread
    // to group by, and the link opens the list of providers. This decision, critical, is time
    // sensitive where the warning above was not.
    auto critical = decision(E::usageLimitReached, NotificationsV2Route::providerWindow, {}, {});
    critical.severity = NotificationsV2Severity::critical;
    const auto reached = Copy::render(critical, {}, kNow);
    EXPECT_TRUE(reached.timeSensitive);
    EXPECT_EQ(reached.threadIdentifier, std::nullopt);
    EXPECT_EQ(reached.title, "Corvane \u00B7 limit reached");
    EXPECT_EQ(reached.body, "This limit is used up. Resets soon.");
    EXPECT_EQ(reached.deepLink.toString().toStdString(), "corvane://open?screen=providers");

    const auto health = Copy::render(
        decision(E::connectionPublisherStale, NotificationsV2Route::connectionHealth, "claude-subscription"), context, kNow);
    // The connectionHealth route leads to the settings although a provider key is given.
    EXPECT_EQ(health.deepLink.toString().toStdString(), "corvane://settings");
    EXPECT_EQ(health.body, "The last desktop update is 2 h old.");

    // A level names the resets even when the context has another count.
    EXPECT_EQ(Copy::render(decision(E::walletResetGranted, NotificationsV2Route::providerWallet, "claude-subscription", {}, 3),
                           context, kNow).body,
              "Resets available: 3.");
    // No count is known for this key and no level is given, so the text names none.
    EXPECT_EQ(Copy::render(decision(E::walletResetGranted, NotificationsV2Route::providerWallet, "openai-api"), context, kNow)
                  .body,
              "A new banked reset is available.");
    EXPECT_EQ(Copy::render(decision(E::walletResetExpiring, NotificationsV2Route::providerWallet, "claude-subscription"),
                           context, kNow).body,
              "A banked reset expires in 2 h.");
    EXPECT_EQ(Copy::render(decision(E::digestDaily, NotificationsV2Route::todayDigest), context, kNow).body,
              "Corvane is watching 4 limits today. Open for the details.");
    EXPECT_EQ(Copy::render(decision(E::digestDaily, NotificationsV2Route::todayDigest), context, kNow).deepLink.toString(),
              "corvane://open?screen=overview");
    // A missing level counts as 0, as in levelPercent.
    const auto budget = Copy::render(decision(E::spendBudgetThreshold, NotificationsV2Route::spendBudget), {}, kNow);
    EXPECT_EQ(budget.title, "Budget at 0%");
    const auto expired = Copy::render(
        decision(E::connectionAuthExpired, NotificationsV2Route::providerConnection, "claude-subscription"), {}, kNow);
    EXPECT_EQ(expired.title, "Claude sign-in expired");
    EXPECT_EQ(expired.body, "Reconnect Claude in Corvane's Providers.");
}

TEST_F(CopyTest, ContextFromASnapshot) {
    EXPECT_EQ(NotificationsV2CopyContext(std::nullopt, kNow), NotificationsV2CopyContext{});
    MobilePresentationSnapshot snapshot;
    snapshot.snapshotContentAt = later(-90);
    MobilePresentationSnapshot::Provider claude;
    claude.providerKey = "claude-subscription";
    // Two windows share the id w1 and w2 has no reset. All three count as tracked, but the reset
    // map ends with one entry, the 20 s of b, and none for w2.
    MobilePresentationSnapshot::Window a;
    a.stableWindowID = "w1";
    a.resetAt = later(10);
    MobilePresentationSnapshot::Window b;
    b.stableWindowID = "w1";
    b.resetAt = later(20);
    MobilePresentationSnapshot::Window c;
    c.stableWindowID = "w2";
    claude.windows = {a, b, c};
    MobilePresentationSnapshot::Wallet wallet;
    wallet.bankedResetCount = 2;
    // The past expiry and the one at this very moment do not count, and the list is not in order:
    // the earliest still ahead is 300 s.
    wallet.resetExpiries = {later(-5), later(0), later(500), later(300)};
    claude.wallet = wallet;
    snapshot.providers = {claude};
    const NotificationsV2CopyContext context(snapshot, kNow);
    EXPECT_EQ(context.trackedWindowCount, 3);
    EXPECT_EQ(context.windowResetAt, (std::map<std::string, Date>{{"w1", later(20)}}));
    EXPECT_EQ(context.walletResetExpiry.at("claude-subscription"), later(300));
    EXPECT_EQ(context.walletResetCount.at("claude-subscription"), 2);
    EXPECT_EQ(context.contentAge, 90.0);
}

}  // namespace
}  // namespace corvane
