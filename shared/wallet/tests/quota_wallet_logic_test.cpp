/*
 * Tests the two pure computations behind the wallet: the timeline, which turns grants, window
 * resets and ledger entries into dated events, and the advisor, which turns wallet, data
 * availability and used share into one piece of advice. Both take the current time as an argument,
 * so the tests place their inputs relative to one fixed instant and hit the boundaries to the
 * second. Timelines are compared as short strings made by shape, advice as whole values.
 */
#include <gtest/gtest.h>

#include "shared/wallet/QuotaWalletAdvisor.h"
#include "shared/wallet/QuotaWalletTimeline.h"

using namespace corvane;
using Status = CorvaneWalletGrant::Status;
using WalletKind = QuotaWalletTimelineEvent::Kind;
using Reason = QuotaWalletAdvice::Reason;

namespace {

// Kept as a plain number beside kWalletNow, because shape subtracts it to turn event times back
// into offsets.
constexpr double kNowSeconds = 1'775'000'000;
Date atSeconds(double seconds) { return dateFromSecondsSince1970(seconds); }
Date fromNow(double seconds) { return atSeconds(kNowSeconds + seconds); }
const Date kWalletNow = atSeconds(kNowSeconds);
constexpr double kDay = 86'400;

// Fills the grant by position, with the origin ahead of the two dates, although the helper takes
// it last so that most tests can leave it out.
CorvaneWalletGrant datedGrant(std::string id, Status status, std::optional<Date> grantedAt, std::optional<Date> expiresAt,
                              std::optional<CorvaneWalletOrigin> origin = std::nullopt) {
    return {std::move(id), status, origin, grantedAt, expiresAt, std::nullopt};
}

// The count is independent of the grants passed in, which lets a test pair two banked resets with
// an empty grant list, or a count of zero with a live grant.
CorvaneWalletState countedWallet(std::vector<CorvaneWalletGrant> grants, std::optional<std::int64_t> count = 1,
                                 bool detailsKnown = true) {
    return CorvaneWalletState::make("p", count, detailsKnown, std::move(grants), std::nullopt, {}, kWalletNow);
}

// "kind@seconds-from-now" per event, to compare whole timelines at a glance.
std::vector<std::string> shape(const std::vector<QuotaWalletTimelineEvent>& events) {
    std::vector<std::string> out;
    // Rounding to whole seconds keeps the decimals that std::to_string would print for a double
    // out of the expected strings, so an event 100 seconds ago reads "granted@-100".
    for (const auto& e : events)
        out.push_back(QuotaWalletTimelineEvent::rawValue(e.kind) + "@" +
                      std::to_string(std::llround(secondsSince1970(e.occursAt) - kNowSeconds)));
    return out;
}

// Asks for provider "p" at kWalletNow, so ledger entries under another key are foreign to the
// timeline, and negative offsets in the shapes are past events.
std::vector<QuotaWalletTimelineEvent> timeline(const std::optional<CorvaneWalletState>& w,
                                               std::vector<QuotaWalletWindowReset> resets = {},
                                               std::vector<CorvaneChangeEntry> ledger = {}) {
    return QuotaWalletTimeline::events(w, resets, ledger, "p", kWalletNow);
}

}  // namespace

TEST(QuotaWalletTimelineTest, GrantsGiveTheirEventsByStatus) {
    EXPECT_TRUE(timeline(std::nullopt).empty());

    struct Case {
        const char* name;
        CorvaneWalletGrant grant;
        std::vector<std::string> expected;
    };
    // An event needs a date to stand on: a redeemed grant without an expiry falls back to its
    // grant date, and one without either date gives nothing. An expiry is listed only for active
    // or unknown grants and only when it is later than now, so one falling exactly on now is left
    // out.
    const std::vector<Case> cases = {
        // A redemption is dated by the expiry, even one still ahead.
        {"redeemed, both dates", datedGrant("g", Status::redeemed, fromNow(-100), fromNow(500)),
         {"granted@-100", "redeemedDetected@500"}},
        {"redeemed, no expiry", datedGrant("g", Status::redeemed, fromNow(-100), std::nullopt),
         {"granted@-100", "redeemedDetected@-100"}},
        {"redeemed, no dates", datedGrant("g", Status::redeemed, std::nullopt, std::nullopt), {}},
        {"expired", datedGrant("g", Status::expired, fromNow(-100), fromNow(-50)), {"granted@-100"}},
        {"active expiring now", datedGrant("g", Status::active, std::nullopt, kWalletNow), {}},
        {"unknown expiring later", datedGrant("g", Status::unknown, std::nullopt, fromNow(60)), {"expiring@60"}},
        {"active granted in the future", datedGrant("g", Status::active, fromNow(30), fromNow(90)),
         {"granted@30", "expiring@90"}},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(timeline(countedWallet({c.grant}))), c.expected) << c.name;

    const auto events = timeline(countedWallet({datedGrant("g1", Status::active, fromNow(-10), std::nullopt,
                                                           CorvaneWalletOrigin::referral)}));
    // A grant without an expiry gives one event, which carries the grant's id and origin but no
    // window id.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].origin, CorvaneWalletOrigin::referral);
    EXPECT_EQ(events[0].grantIdentity, "g1");
    EXPECT_EQ(events[0].stableWindowID, std::nullopt);
    EXPECT_FALSE(events[0].isUpcoming(kWalletNow));
}

TEST(QuotaWalletTimelineTest, WindowResetsAndLedgerResetsOfThisProvider) {
    // Future resets count when they are later than now and at most 14 days ahead. The first is
    // exactly now and drops out, the second sits on the limit and stays, and the third is one
    // second past it and drops out.
    const std::vector<QuotaWalletWindowReset> resets = {
        {"p:five_hour:18000", kWalletNow},
        {"p:seven_day:604800", fromNow(14 * kDay)},
        {"p:seven_day_opus:604800", fromNow(14 * kDay + 1)},
    };
    // Only reset entries of the asked provider become events. The first is exactly seven days old
    // and still counts, the second belongs to "q", and the third records a usage change, not a
    // reset.
    const std::vector<CorvaneChangeEntry> ledger = {
        {"p", "p:five_hour:18000", CorvaneChangeEntry::Kind::reset, 9000, 0, fromNow(-7 * kDay), std::nullopt},
        {"q", "q:five_hour:18000", CorvaneChangeEntry::Kind::reset, 9000, 0, fromNow(-60), std::nullopt},
        {"p", "p:five_hour:18000", CorvaneChangeEntry::Kind::usageChanged, 10, 20, fromNow(-30), std::nullopt},
    };
    // No wallet is passed, so window and ledger resets must reach the timeline without one. The
    // result runs from oldest to newest: -7 * 86400 = -604800, then 14 * 86400 = 1209600.
    const auto events = timeline(std::nullopt, resets, ledger);
    EXPECT_EQ(shape(events), (std::vector<std::string>{"naturalReset@-604800", "naturalReset@1209600"}));
    EXPECT_EQ(events[1].stableWindowID, "p:seven_day:604800");
    EXPECT_TRUE(events[1].isUpcoming(kWalletNow));
    EXPECT_EQ(events[0].providerKey, "p");
}

TEST(QuotaWalletTimelineTest, DuplicatesCollapseAndTiesSortByKindThenId) {
    // The same grant listed twice must not double its events, as both copies give the same kind,
    // grant and time.
    const auto g = datedGrant("g1", Status::active, fromNow(-100), fromNow(200));
    EXPECT_EQ(shape(timeline(countedWallet({g, g}))), (std::vector<std::string>{"granted@-100", "expiring@200"}));

    // Four kinds at one instant: ordered by raw value.
    const auto events = timeline(countedWallet({datedGrant("a", Status::redeemed, fromNow(100), std::nullopt),
                                                datedGrant("b", Status::active, std::nullopt, fromNow(100))}),
                                 {{"p:five_hour:18000", fromNow(100)}});
    // The redeemed grant has only a grant date, so it supplies both "granted" and
    // "redeemedDetected" at that instant. Grant "b" adds the expiry and the window adds the reset.
    EXPECT_EQ(shape(events), (std::vector<std::string>{"expiring@100", "granted@100", "naturalReset@100",
                                                       "redeemedDetected@100"}));
}

TEST(QuotaWalletTimelineTest, IdsUseFixedNotationWithAFraction) {
    // The id joins kind, provider, window, grant and seconds with bars, and writes "-" for an
    // absent window or grant so that the positions stay fixed. Whole seconds keep a ".0", and
    // large values must not switch to exponent notation, or the id of one event would depend on
    // how its number was printed.
    QuotaWalletTimelineEvent e{WalletKind::granted, "p", atSeconds(1'775'000'000), std::nullopt, std::nullopt, "g1"};
    EXPECT_EQ(e.id(), "granted|p|-|g1|1775000000.0");
    e.occursAt = atSeconds(1'775'000'000.25);
    EXPECT_EQ(e.id(), "granted|p|-|g1|1775000000.25");
    e = {WalletKind::naturalReset, "p", atSeconds(0), "p:five_hour:18000", std::nullopt, std::nullopt};
    EXPECT_EQ(e.id(), "naturalReset|p|p:five_hour:18000|-|0.0");
    EXPECT_EQ(QuotaWalletTimelineEvent::title(WalletKind::redeemedDetected), QStringLiteral("Reset used"));
    EXPECT_EQ(QuotaWalletTimelineEvent::symbolName(WalletKind::naturalReset), "arrow.triangle.2.circlepath");
}

TEST(QuotaWalletAdvisorTest, DecidesInRuleOrder) {
    using A = ProviderDataAvailability;
    // Two banked resets but no grants: the details count as known, yet nothing is said about any
    // expiry, so the advisor has to treat the expiry as unknown and not as absent.
    const auto noGrants = countedWallet({}, 2);
    // Soon means at most 172,800 seconds, or two days, ahead. This grant sits on the limit and the
    // next one is a single second beyond it.
    const auto soon = countedWallet({datedGrant("g", Status::active, std::nullopt, fromNow(172'800))});
    const auto notSoon = countedWallet({datedGrant("g", Status::unknown, std::nullopt, fromNow(172'801))});
    const auto noExpiry = countedWallet({datedGrant("g", Status::active, std::nullopt, std::nullopt)});
    const auto noExpiryNoDetail = countedWallet({datedGrant("g", Status::active, std::nullopt, std::nullopt)}, 1, false);
    // Past expiries and those of used or lapsed grants do not count.
    const auto ignoredExpiries = countedWallet({datedGrant("a", Status::active, std::nullopt, fromNow(-1)),
                                                datedGrant("r", Status::redeemed, std::nullopt, fromNow(100)),
                                                datedGrant("e", Status::expired, std::nullopt, fromNow(100))});

    struct Case {
        const char* name;
        std::optional<CorvaneWalletState> wallet;
        A availability;
        std::optional<std::int64_t> used;
        QuotaWalletAdvice expected;
    };
    // The rules are tried in order and the first that applies decides: wallet and count reported,
    // something banked, data fresh with a used share, and only then blocked or not. That is why a
    // zero count wins over a grant about to expire, and stale data wins even at a share of 10,000.
    // From 9000 up the advice is to use a reset, below it to hold, and the expiry then picks the
    // reason.
    const std::vector<Case> cases = {
        {"no wallet", std::nullopt, A::available, 9500, QuotaWalletAdvice::noRecommendation(Reason::walletNotReported)},
        {"no count", countedWallet({}, std::nullopt), A::available, 9500,
         QuotaWalletAdvice::noRecommendation(Reason::walletNotReported)},
        {"zero banked", countedWallet({datedGrant("g", Status::active, std::nullopt, fromNow(10))}, 0), A::available, 9500,
         QuotaWalletAdvice::noRecommendation(Reason::nothingBanked)},
        {"negative count", countedWallet({}, -1), A::available, 9500, QuotaWalletAdvice::noRecommendation(Reason::nothingBanked)},
        {"stale at the ceiling", noGrants, A::stale, 10'000, QuotaWalletAdvice::noRecommendation(Reason::dataNotFresh)},
        {"needs sign-in", noGrants, A::needsReauth, 5000, QuotaWalletAdvice::noRecommendation(Reason::dataNotFresh)},
        {"never fetched", noGrants, A::neverFetched, 5000, QuotaWalletAdvice::noRecommendation(Reason::dataNotFresh)},
        {"unknown availability", noGrants, A::unknown, 5000, QuotaWalletAdvice::noRecommendation(Reason::dataNotFresh)},
        {"no used share", noGrants, A::available, std::nullopt,
         QuotaWalletAdvice::noRecommendation(Reason::dataNotFresh)},
        {"empty grants, room left", noGrants, A::available, 5000, QuotaWalletAdvice::hold(Reason::expiryUnknown)},
        {"empty grants, blocked", noGrants, A::available, 9500, QuotaWalletAdvice::use(Reason::blockedNow)},
        {"9000 is blocked", soon, A::available, 9000, QuotaWalletAdvice::use(Reason::blockedAndExpiringSoon)},
        {"8999 is not", soon, A::available, 8999, QuotaWalletAdvice::hold(Reason::expiringSoonNothingBlocked)},
        {"a second past soon, blocked", notSoon, A::available, 9000, QuotaWalletAdvice::use(Reason::blockedNow)},
        {"a second past soon", notSoon, A::available, 100, QuotaWalletAdvice::hold(Reason::nothingBlockedYet)},
        {"negative share", notSoon, A::available, -20'000, QuotaWalletAdvice::hold(Reason::nothingBlockedYet)},
        {"ignored expiries", ignoredExpiries, A::available, 1000, QuotaWalletAdvice::hold(Reason::expiryUnknown)},
        {"reported no expiry", noExpiry, A::available, 1000, QuotaWalletAdvice::hold(Reason::noExpiryPressure)},
        {"no detail", noExpiryNoDetail, A::available, 1000, QuotaWalletAdvice::hold(Reason::expiryUnknown)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotaWalletAdvisor::advice(c.wallet, c.availability, c.used, kWalletNow), c.expected) << c.name;
}

// The factories accept a reason under any case, including pairs the advisor table above does not
// expect. This shows that the headline comes from the case alone, the explanation from the reason
// alone, and that equality looks at the case too.
TEST(QuotaWalletAdvisorTest, HeadlineFollowsTheCaseAndExplanationTheReason) {
    EXPECT_EQ(QuotaWalletAdvice::use(Reason::blockedNow).headline(), QStringLiteral("Use"));
    EXPECT_EQ(QuotaWalletAdvice::hold(Reason::blockedNow).headline(), QStringLiteral("Hold"));
    EXPECT_EQ(QuotaWalletAdvice::noRecommendation(Reason::blockedNow).headline(), QStringLiteral("No recommendation"));
    EXPECT_EQ(QuotaWalletAdvice::hold(Reason::blockedNow).explanation(),
              QuotaWalletAdvice::use(Reason::blockedNow).explanation());
    EXPECT_NE(QuotaWalletAdvice::hold(Reason::blockedNow), QuotaWalletAdvice::use(Reason::blockedNow));
    // Walks the full list of reasons, so one added to allReasons is checked for a raw value that
    // converts back to it and for a text of its own.
    for (auto reason : QuotaWalletAdvice::allReasons()) {
        EXPECT_EQ(QuotaWalletAdvice::reasonFromRawValue(QuotaWalletAdvice::rawValue(reason)), reason);
        EXPECT_FALSE(QuotaWalletAdvice::explanation(reason).isEmpty());
    }
    EXPECT_EQ(QuotaWalletAdvice::explanation(Reason::nothingBanked),
              QStringLiteral("No banked reset is available right now."));
}
