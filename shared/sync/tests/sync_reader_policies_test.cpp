// The companion's reader rules.

#include "shared/sync/SyncReaderPolicies.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SyncReaderPoliciesTest, NegotiationTransportTimeoutsAndBackOff) {
    EXPECT_FALSE(SyncWireNegotiationPolicy::isUpgradeRequired(std::nullopt));
    // Only 426 asks for an upgrade. A missing status, an ordinary client error and a success do
    // not.
    EXPECT_TRUE(SyncWireNegotiationPolicy::isUpgradeRequired(426));
    EXPECT_FALSE(SyncWireNegotiationPolicy::isUpgradeRequired(400));
    EXPECT_FALSE(SyncWireNegotiationPolicy::isUpgradeRequired(200));

    // A true first argument chooses the LAN in all four combinations of the other two.
    for (bool relay : {false, true})
        for (bool secret : {false, true})
            EXPECT_EQ(CloudSnapshotTransportSelector::select(true, relay, secret), CloudSnapshotTransport::lan);
    // A relay without its secret can be mended by reconnecting, so it is kept apart from having no
    // relay. A secret without a relay is of no use and gives unavailable.
    EXPECT_EQ(CloudSnapshotTransportSelector::select(false, true, false), CloudSnapshotTransport::needsReconnect);
    EXPECT_EQ(CloudSnapshotTransportSelector::select(false, true, true), CloudSnapshotTransport::relay);
    EXPECT_EQ(CloudSnapshotTransportSelector::select(false, false, true), CloudSnapshotTransport::unavailable);

    // Attempts 0 and 1 both wait 1 s, and the delay stops growing at 2 s: attempt 7 waits no
    // longer than attempt 2.
    for (auto [attempt, delay] : std::vector<std::pair<int, double>>{{0, 1}, {1, 1}, {2, 2}, {7, 2}})
        EXPECT_EQ(SyncRefreshPolicy::retryBackoffDelay(attempt), delay) << attempt;

    using St = SyncNetworkSnapshot::Status;
    // An unknown network gets a patient 8 s; once the path is known to be up, 1.5 s is enough.
    EXPECT_EQ(SyncRefreshPolicy::lanRequestTimeout(SyncNetworkSnapshot::unknown()), 8);
    EXPECT_EQ(SyncRefreshPolicy::lanRequestTimeout({St::satisfied}), 1.5);
    // Differs from the wifi snapshot below only in the second field, which is enough to rule out
    // the LAN.
    EXPECT_FALSE(SyncNetworkSnapshot({St::satisfied, true, false, true}).isLANCapable());

    // The flags are positional, so their order must follow the fields of SyncNetworkSnapshot.
    const SyncNetworkSnapshot cellDown{St::unsatisfied, false, false, false, false, true};
    const SyncNetworkSnapshot cellUp{St::satisfied, false, false, false, false, true};
    const SyncNetworkSnapshot wifi{St::satisfied, false, false, true};
    // The first snapshot has nothing to be compared with, so it causes no action.
    EXPECT_EQ(SyncRefreshPolicy::pathChangeAction(std::nullopt, wifi), SyncPathChangeAction{});
    // The same interface coming back sets only the second flag. A change of interface sets the
    // first two, and the third is added only when the new path is wifi, not when wifi is left.
    EXPECT_EQ(SyncRefreshPolicy::pathChangeAction(cellDown, cellUp), (SyncPathChangeAction{false, true, false}));
    EXPECT_EQ(SyncRefreshPolicy::pathChangeAction(cellUp, wifi), (SyncPathChangeAction{true, true, true}));
    EXPECT_EQ(SyncRefreshPolicy::pathChangeAction(wifi, cellUp), (SyncPathChangeAction{true, true, false}));
    using T = CloudSnapshotTransport;
    EXPECT_TRUE(SyncRefreshPolicy::shouldReportRefreshFailureToCrashReporter({T::lan}, {}, false));
    EXPECT_FALSE(SyncRefreshPolicy::shouldReportRefreshFailureToCrashReporter({T::lan}, {T::relay}, true));
}

TEST(SyncReaderPoliciesTest, RepairCountsRelayDecisionAndTheCard) {
    using K = SyncRepairPolicy::FailureKind;
    // The fifth failure in a row gives a reason: 3 becomes 4 without one, 4 becomes 5 with one.
    // With the last argument false the count still grows, but no reason is given.
    EXPECT_EQ(SyncRepairPolicy::recordFailure(3, K::other, true), (SyncRepairPolicy::Result{4, std::nullopt}));
    EXPECT_EQ(SyncRepairPolicy::recordFailure(4, K::other, true),
              (SyncRepairPolicy::Result{5, SyncRepairPolicy::Reason::repeatedFailures()}));
    EXPECT_EQ(SyncRepairPolicy::recordFailure(4, K::other, false), (SyncRepairPolicy::Result{5, std::nullopt}));
    // A pinning mismatch does not wait for the fifth failure; it gives its reason at once, even
    // with the last argument false.
    EXPECT_EQ(SyncRepairPolicy::recordFailure(0, K::tlsPinningMismatch, false).repairReason,
              QStringLiteral("Pairing is no longer valid - the desktop was re-keyed."));
    // A value of only white space counts as missing, and an empty reason counts as no reason.
    EXPECT_TRUE(SyncRepairPolicy::needsRepair(QStringLiteral(" \n"), std::nullopt));
    EXPECT_FALSE(SyncRepairPolicy::needsRepair(QStringLiteral("ab12"), QString()));

    // No entries and only broken entries are skipped for different reasons. One usable entry is
    // enough to read, even beside a broken one.
    EXPECT_EQ(RelayRefreshPolicy::decision({}), RelayRefreshPolicy::Decision::skipUnpaired);
    EXPECT_EQ(RelayRefreshPolicy::decision({{true, true}}), RelayRefreshPolicy::Decision::skipNeedsRepair);
    EXPECT_EQ(RelayRefreshPolicy::decision({{true, true}, {false, true}}), RelayRefreshPolicy::Decision::read);

    using C = MobileSnapshotCardState::Kind;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(10'000);
    const std::optional<QString> host = QStringLiteral("studio");
    // Varies only the time of the last fetch, so the three results below differ by nothing else.
    auto card = [&](std::optional<QDateTime> fetch) {
        return MobileSnapshotCardSelector::select(true, true, true, std::nullopt, host, fetch, std::nullopt, now,
                                                  std::nullopt, 300);
    };
    // A fetch exactly 300 s old is still within the limit, and 301 s turns the card into the
    // repair offer. No fetch at all is treated like one that is too old.
    EXPECT_EQ(card(now.addSecs(-300)).kind, C::connecting);
    const auto stale = card(now.addSecs(-301));
    EXPECT_EQ(stale, (MobileSnapshotCardState{C::repairCTA, host, std::nullopt, SyncRepairPolicy::Reason::stalePairing()}));
    EXPECT_EQ(card(std::nullopt), stale);
    // A lost pairing wins over fresh times, and below a false first argument wins over that and
    // asks to pair.
    EXPECT_EQ(MobileSnapshotCardSelector::select(true, false, true, std::nullopt, host, now, now, now, std::nullopt, 300),
              (MobileSnapshotCardState{C::lostPairing, host, std::nullopt, {}}));
    EXPECT_EQ(MobileSnapshotCardSelector::select(false, false, false, std::nullopt, host, now, now, now, std::nullopt, 300).kind,
              C::pairPrompt);
}

}  // namespace
}  // namespace corvane
