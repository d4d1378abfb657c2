/*
 * Checks how a provider's data state is decided, spelled and turned into a banner. Local signals
 * plus a fixed reading time go through resolve to give a state, and maps of provider states go
 * through the banner policy to give one banner or none. The remaining checks pin the banner's
 * texts, symbols and severity order. Most tests are tables whose rows are independent of each
 * other, so a new case is a new row.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "shared/kit/DataAvailability.h"
#include "shared/sync/SyncStatusMessage.h"

using namespace corvane;
using namespace std::chrono_literals;
using A = ProviderDataAvailability;
using Kind = CorvaneDataStateBanner::Kind;
namespace pda = provider_data_availability;

namespace {
// A fixed present moment, so the ages in the table never depend on the clock of the machine
// running the test.
const Date kReadingNow = dateFromSecondsSince1970(1'780'000'000);
}

// The rows pin the order of the rules: switched off, then expired session, then nothing fetched,
// then age. A reading exactly 900 s old is still available under the default horizon and one of
// 901 s is stale. A reading from the future is not stale, and a NaN horizon turns the age check
// off, so even 5000 s passes.
TEST(DataAvailabilityTest, LocalResolutionTakesTheFirstRuleThatApplies) {
    struct Case {
        pda::LocalSignals local;
        double horizon;
        A expected;
        const char* what;
    };
    const Case cases[] = {
        {{true, true, false, kReadingNow - 900s}, pda::defaultLocalStalenessHorizon, A::available, "age equals horizon"},
        {{true, true, false, kReadingNow - 901s}, pda::defaultLocalStalenessHorizon, A::stale, "one second past"},
        {{false, true, true, kReadingNow - 10s}, 900, A::unknown, "switched off beats expired session"},
        {{true, false, true, std::nullopt}, 900, A::needsReauth, "expired before ever fetching"},
        {{true, true, false, std::nullopt}, 900, A::neverFetched, "fetched but no reading time"},
        {{true, false, false, kReadingNow}, 900, A::neverFetched, "never fetched"},
        {{true, true, false, kReadingNow + 1h}, 900, A::available, "reading stamped in the future"},
        {{true, true, false, kReadingNow - 5000s}, std::nan(""), A::available, "no usable horizon"},
    };
    for (const auto& c : cases) EXPECT_EQ(pda::resolve(c.local, kReadingNow, c.horizon), c.expected) << c.what;
}

// The V3 spelling and the raw value differ for one state: "active" is the V3 word for available,
// while "available" itself is not accepted there. Unrecognised V3 text becomes unknown, whereas
// fromRawValue answers with no value, so callers can tell the two apart. Matching is
// case-sensitive, as "Active" shows.
TEST(DataAvailabilityTest, SpellingsAndRawValues) {
    EXPECT_EQ(pda::fromV3Spelling("active"), A::available);
    for (const char* s : {"available", "unknown", "Active", ""}) EXPECT_EQ(pda::fromV3Spelling(s), A::unknown) << s;
    for (const char* s : {"needsReauth", "stale", "temporarilyUnavailable", "neverFetched"})
        EXPECT_EQ(pda::rawValue(pda::fromV3Spelling(s)), s);
    for (A a : pda::allCases()) EXPECT_EQ(pda::fromRawValue(pda::rawValue(a)), a);
    EXPECT_EQ(pda::fromRawValue("active"), std::nullopt);
    // Asserted rather than expected, because front and back below need a list that is not empty.
    ASSERT_EQ(pda::allCases().size(), 6u);
    EXPECT_EQ(pda::allCases().front(), A::unknown);
    EXPECT_EQ(pda::allCases().back(), A::neverFetched);
}

// With two stale providers and one needing a new sign-in, the banner names only "p3". Within the
// chosen group the ids come out sorted, "p1" before "p2". Unknown and available raise no banner,
// and a required upgrade outranks the provider states and lists no ids.
TEST(DataAvailabilityTest, BannerNamesOnlyTheMostSevereGroup) {
    using Map = std::map<std::string, A>;
    struct Case {
        Map availability;
        bool upgrade;
        std::optional<CorvaneDataStateBanner> expected;
    };
    const Case cases[] = {
        {{{"p2", A::stale}, {"p1", A::stale}, {"p3", A::needsReauth}}, false,
         CorvaneDataStateBanner{Kind::needsReauth, {"p3"}}},
        {{{"p2", A::stale}, {"p1", A::stale}}, false, CorvaneDataStateBanner{Kind::stale, {"p1", "p2"}}},
        {{{"solo", A::neverFetched}}, false, CorvaneDataStateBanner{Kind::waitingForDesktop, {"solo"}}},
        {{{"a", A::temporarilyUnavailable}, {"b", A::stale}}, false,
         CorvaneDataStateBanner{Kind::temporarilyUnavailable, {"a"}}},
        {{{"a", A::unknown}, {"b", A::available}}, false, std::nullopt},
        {{}, false, std::nullopt},
        {{}, true, CorvaneDataStateBanner{Kind::desktopUpgradeRequired, {}}},
        {{{"p3", A::needsReauth}}, true, CorvaneDataStateBanner{Kind::desktopUpgradeRequired, {}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(data_state_banner_policy::banner(c.availability, c.upgrade), c.expected)
            << (c.expected ? CorvaneDataStateBanner::rawValue(c.expected->kind) : "none");
    }
    // Equality takes the order of the ids into account, so the sorted order expected in the table
    // is really tested. The extra parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    EXPECT_NE((CorvaneDataStateBanner{Kind::stale, {"p1", "p2"}}), (CorvaneDataStateBanner{Kind::stale, {"p2", "p1"}}));
}

TEST(DataAvailabilityTest, BannerTextsSymbolsAndRanks) {
    struct Row {
        Kind kind;
        const char* title;
        const char* symbol;
        int rank;
    };
    // Rank 0 is the most severe, and the ranks follow the order in which the policy prefers one
    // group over another.
    const Row rows[] = {
        {Kind::desktopUpgradeRequired, "Update Corvane on your desktop", "arrow.up.circle", 0},
        {Kind::needsReauth, "Sign in again", "person.badge.key", 1},
        {Kind::temporarilyUnavailable, "Provider unavailable", "exclamationmark.triangle", 2},
        {Kind::stale, "Showing older data", "clock.arrow.circlepath", 3},
        {Kind::waitingForDesktop, "No reading yet", "antenna.radiowaves.left.and.right.slash", 4},
    };
    for (const auto& r : rows) {
        CorvaneDataStateBanner banner{r.kind, {}};
        EXPECT_EQ(banner.title(), QString::fromUtf8(r.title));
        EXPECT_EQ(banner.symbolName(), r.symbol);
        EXPECT_EQ(banner.severityRank(), r.rank);
        EXPECT_FALSE(banner.message().isEmpty());
        EXPECT_EQ(CorvaneDataStateBanner::kindFromRawValue(CorvaneDataStateBanner::rawValue(r.kind)), r.kind);
    }
    const CorvaneDataStateBanner upgrade{Kind::desktopUpgradeRequired, {}};
    EXPECT_EQ(upgrade.message(),
              SyncStatusMessage::of(SyncStatusMessage::Case::desktopUpgradeRequired).userText());
    // The comparison above would still hold if both sides changed together, so the opening words
    // are checked on their own.
    EXPECT_TRUE(upgrade.message().startsWith(QStringLiteral("Corvane on your desktop sent usage")));
    const CorvaneDataStateBanner waiting{Kind::waitingForDesktop, {}};
    EXPECT_EQ(waiting.message(), QStringLiteral("Check these connections in Providers, then refresh."));
    // Read on the desktop itself: where to reconnect is this program's Providers.
    EXPECT_EQ(CorvaneDataStateBanner(Kind::needsReauth, {}).message(),
              QStringLiteral("A saved sign-in stopped being accepted. Reconnect it in Providers, then refresh."));
}
