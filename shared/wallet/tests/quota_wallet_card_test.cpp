/*
 * Checks what the wallet card shows for a given wallet state, event list and advice, by building
 * the presentation value and comparing its texts, colours and flags. Two helpers carry the suite:
 * cardWallet makes the state, and card turns it into a presentation with the clock, locale, time
 * zone and name lookups pinned, so that exact strings can be expected. The tests override just the
 * inputs they are about and leave the others at the helpers' defaults.
 */
#include <gtest/gtest.h>

#include "shared/kit/WidgetTexts.h"
#include "shared/wallet/QuotaWalletCardPresentation.h"

using namespace corvane;
using WalletKind = QuotaWalletTimelineEvent::Kind;
using Reason = QuotaWalletAdvice::Reason;

namespace {

// Serves both as the card's current time and as the time the wallet was observed. The late hour
// matters: three hours later it is already Wednesday in UTC.
const Date kCardNow = dateFromSecondsSince1970(1'775'000'000);  // 2026-03-31 23:33:20 UTC
// Locale and zone are handed in explicitly, since expected texts such as "Sun 11:33 PM" would
// otherwise depend on the settings of the machine running the test.
const QLocale kLocale(QLocale::English, QLocale::UnitedStates);
const QTimeZone kWalletUtc = QTimeZone::utc();

// Grants and the single balance stay empty, so a test can vary only the count, the detail flag and
// the balance list.
CorvaneWalletState cardWallet(std::optional<std::int64_t> count, bool detailsKnown,
                              std::vector<CorvaneMoneyAmount> balances = {}) {
    return CorvaneWalletState::make("claude-subscription", count, detailsKnown, {}, std::nullopt, std::move(balances),
                                    kCardNow);
}

// The lookups are stubs with recognisable output: a provider key becomes "Claude" and a window id
// becomes "label of <id>", so an expected text shows whether the card used the looked-up name or
// the raw id.
QuotaWalletCardPresentation card(const CorvaneWalletState& w, std::vector<QuotaWalletTimelineEvent> events = {},
                                 QuotaWalletAdvice advice = QuotaWalletAdvice::hold(Reason::expiryUnknown),
                                 bool redacted = false) {
    return QuotaWalletCardPresentation::make(
        w, events, advice, kCardNow, [](const std::string&) { return std::string("Claude"); },
        [](const std::string& id) { return "label of " + id; }, redacted, kLocale, kWalletUtc);
}

}  // namespace

TEST(QuotaWalletCardTest, ValueAndDetailLine) {
    struct Case {
        std::optional<std::int64_t> count;
        bool detailsKnown;
        QString value;
        QString detail;
    };
    // An absent count must not read as zero: nullopt gives "Not reported", while 0 gives "0". The
    // note on missing detail needs a reported count too, so 3 without details carries it and
    // nullopt without details does not.
    const std::vector<Case> cases = {
        {std::nullopt, false, "Not reported", "Claude"},
        {std::nullopt, true, "Not reported", "Claude"},
        {3, false, "3", "Claude · no per-reset detail from the provider"},
        {0, true, "0", "Claude"},
    };
    for (const auto& c : cases) {
        const auto p = card(cardWallet(c.count, c.detailsKnown));
        EXPECT_EQ(p.valueText, c.value);
        EXPECT_EQ(p.detailText, c.detail);
    }
    const auto p = card(cardWallet(1, true));
    EXPECT_EQ(p.title, QStringLiteral("Quota Wallet"));
    EXPECT_EQ(p.balanceCaption, QStringLiteral("Banked resets"));
    EXPECT_TRUE(p.reportsBankedResets);
    EXPECT_TRUE(p.showsAdvice());
}

// A provider that reports no banked resets gets one quiet line, and no
// "No recommendation — nothing to weigh up" in large type.
TEST(QuotaWalletCardTest, NoBankedResetsReportedIsOneQuietLine) {
    // Advice is supplied here as well, so it is the card that has to suppress it when the count is
    // absent.
    const auto p = card(cardWallet(std::nullopt, false), {}, QuotaWalletAdvice::noRecommendation(Reason::dataNotFresh));
    EXPECT_FALSE(p.reportsBankedResets);
    EXPECT_FALSE(p.showsAdvice());
    EXPECT_EQ(p.quietLine, QStringLiteral("Claude · banked resets not reported"));
}

TEST(QuotaWalletCardTest, BalancesInListOrderAndHiddenWhenRedacted) {
    EXPECT_FALSE(card(cardWallet(1, true)).showsBalances());
    const std::vector<CorvaneMoneyAmount> balances = {{1250, "USD", CorvaneMoneyPeriod::oneTime},
                                                      {300, "EUR", CorvaneMoneyPeriod::oneTime},
                                                      {99, "GBP", CorvaneMoneyPeriod::oneTime}};
    // Redaction leaves the balances in the presentation, in list order and with their true
    // amounts. The masking happens later, when the label model is given the card's isRedacted
    // flag, so a view must pass that flag on.
    for (bool redacted : {false, true}) {
        const auto p = card(cardWallet(1, true, balances), {}, QuotaWalletAdvice::hold(Reason::expiryUnknown), redacted);
        ASSERT_EQ(p.balances.size(), 3u);
        EXPECT_EQ(p.isRedacted, redacted);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(p.balances[i].amount, balances[i]);
            EXPECT_EQ(p.balances[i].semantic, CorvaneMoneySemantic::creditBalance);
            EXPECT_EQ(p.balances[i].providerKey, "claude-subscription");
            EXPECT_EQ(p.balances[i].observedAt, kCardNow);
            const auto shown = CorvaneMoneyLabelModel::make(p.balances[i], p.isRedacted, kLocale).amountText;
            // Comparing the two booleans covers both directions: the mask must appear when
            // redacted and must not appear otherwise.
            EXPECT_EQ(shown == QStringLiteral("••••"), redacted) << shown.toStdString();
        }
    }
}

// A provider's own credits are a count beside the money balances, never one of them.
TEST(QuotaWalletCardTest, CreditsAreACountNotAMoneyBalance) {
    // The helper takes no credits, so the field is set on the finished state. The balance section
    // then shows although the money list is empty, which means showsBalances cannot be replaced by
    // a test on balances alone.
    auto wallet = cardWallet(1, true);
    wallet.creditsBalance = "5.39";
    const auto p = card(wallet);
    EXPECT_TRUE(p.showsBalances());
    EXPECT_TRUE(p.balances.empty());
    EXPECT_EQ(p.creditsCaption, QStringLiteral("Balance"));
    EXPECT_EQ(p.creditsText, QStringLiteral("5.39 credits"));
    // Credits that do not read as a number count as none, and with no money balances either the
    // whole section disappears.
    wallet.creditsBalance = "five";
    EXPECT_FALSE(card(wallet).showsBalances());
}

TEST(QuotaWalletCardTest, AdviceBadgeColourAndAccessibility) {
    struct Case {
        QuotaWalletAdvice advice;
        QString headline;
        KitTint color;
    };
    // The badge fill reuses the text colour at 0.14 of its opacity. For Hold that is 0.72 * 0.14 =
    // 0.1008, so a fill fixed at 0.14 would pass for the other two cases and fail here.
    const std::vector<Case> cases = {
        {QuotaWalletAdvice::use(Reason::blockedNow), "Use", {KitColor::accent, 1}},
        {QuotaWalletAdvice::hold(Reason::noExpiryPressure), "Hold", {KitColor::primary, 0.72}},
        {QuotaWalletAdvice::noRecommendation(Reason::dataNotFresh), "No recommendation", {KitColor::secondary, 1}},
    };
    for (const auto& c : cases) {
        const auto p = card(cardWallet(1, true), {}, c.advice);
        EXPECT_EQ(p.adviceBadge.text, c.headline);
        EXPECT_EQ(p.adviceBadge.color, c.color);
        EXPECT_EQ(p.adviceBadge.fill.color, c.color.color);
        EXPECT_DOUBLE_EQ(p.adviceBadge.fill.opacity, c.color.opacity * 0.14);
        EXPECT_EQ(p.adviceExplanation, c.advice.explanation());
        EXPECT_EQ(p.adviceAccessibilityValue, c.advice.explanation());
    }
    EXPECT_EQ(card(cardWallet(1, true), {}, QuotaWalletAdvice::hold(Reason::nothingBlockedYet)).adviceAccessibilityLabel,
              QStringLiteral("Suggestion: Hold"));
}

TEST(QuotaWalletCardTest, TimelineRows) {
    EXPECT_FALSE(card(cardWallet(1, true)).showsTimeline());

    // One past event with an origin and no window, and one future event with a window and no
    // origin, so that the optional parts of a row are seen both present and absent.
    const std::vector<QuotaWalletTimelineEvent> events = {
        {WalletKind::granted, "claude-subscription", kCardNow - std::chrono::hours(48), std::nullopt,
         CorvaneWalletOrigin::referral, "g1"},
        {WalletKind::naturalReset, "claude-subscription", kCardNow + std::chrono::hours(3), "claude-subscription:five_hour:18000",
         std::nullopt, std::nullopt},
    };
    const auto p = card(cardWallet(1, true), events);
    ASSERT_TRUE(p.showsTimeline());
    EXPECT_EQ(p.timelineHeading, QStringLiteral("Timeline"));
    ASSERT_EQ(p.events.size(), 2u);

    const auto& granted = p.events[0];
    EXPECT_EQ(granted.id, events[0].id());
    EXPECT_EQ(granted.title, QStringLiteral("Reset granted"));
    EXPECT_EQ(granted.symbolName, "plus.circle");
    EXPECT_EQ(granted.kindColor, (KitTint{KitColor::accent, 1}));
    ASSERT_TRUE(granted.originBadge);
    EXPECT_EQ(granted.originBadge->text, QStringLiteral("Referral"));
    EXPECT_EQ(granted.originBadge->fill, (KitTint{KitColor::accent, 0.12}));
    // Moments as every reset is written: the weekday within a week.
    EXPECT_EQ(granted.detail, QStringLiteral("Sun 11:33 PM"));

    // A row's detail joins the moment, the window's looked-up label and, for an event still ahead,
    // "upcoming". The granted row above has neither a window nor a future date, so its detail is
    // the moment alone.
    const auto& reset = p.events[1];
    EXPECT_EQ(reset.originBadge, std::nullopt);
    EXPECT_EQ(reset.kindColor, (KitTint{KitColor::primary, 0.72}));
    EXPECT_EQ(reset.detail, QStringLiteral("Wed 2:33 AM · label of claude-subscription:five_hour:18000 · upcoming"));
    EXPECT_TRUE(reset.accessibilityLabel.startsWith(QStringLiteral("Window reset, Wed 2:33 AM")));

    // The colours of the two kinds that the event list above leaves out.
    EXPECT_EQ(QuotaWalletCardPresentation::kindColor(WalletKind::expiring), (KitTint{KitColor::warning, 1}));
    EXPECT_EQ(QuotaWalletCardPresentation::kindColor(WalletKind::redeemedDetected), (KitTint{KitColor::secondary, 1}));
}

// Every moment of the timeline by the one rule of reset times: the clock
// alone on the day itself, the weekday within a week, the date too beyond.
TEST(QuotaWalletCardTest, TimelineMomentsFollowTheResetMomentRule) {
    // One offset per side of the rule: 20 hours back is 03:33 on the same day, while 10 days back
    // and 9 days ahead both lie beyond a week. Only the start of the detail is compared, because
    // other parts may follow the moment.
    for (const auto offset : {std::chrono::hours(-20), std::chrono::hours(-24 * 10), std::chrono::hours(24 * 9)}) {
        const Date at = kCardNow + offset;
        const auto p = card(cardWallet(1, true), {{WalletKind::expiring, "claude-subscription", at, std::nullopt,
                                                   CorvaneWalletOrigin::referral, "e1"}});
        ASSERT_EQ(p.events.size(), 1u);
        EXPECT_TRUE(p.events[0].detail.startsWith(resetMomentText(at, kCardNow, kLocale, kWalletUtc)))
            << p.events[0].detail.toStdString();
    }
}
