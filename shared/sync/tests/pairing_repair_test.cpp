// Repair plans, the recovery presentation as exact texts, and the view
// offscreen.

#include "shared/sync/PairingRecoveryView.h"
#include "shared/sync/PairingRepair.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>

namespace corvane {
namespace {

using RepairAction = PairingRepairAction;

// Builds the chain through the real builder, so the plans, the presenter and the view are tested
// on rows that belong together. Only the pairing, the provider age and the repair signal vary. The
// single success at second 0 has no later attempt, which makes the transport age 0.
DiagnosticsChain chainOf(bool hasPairing, std::optional<double> providerAge, PairingRepairSignal repair) {
    TransportObservation t;
    t = t.observing(TransportChannel::lanGet, TransportOutcome::ok, HttpStatusClass::success, std::nullopt,
                    QDateTime::fromSecsSinceEpoch(0));
    return DiagnosticsChainBuilder::build(
        {hasPairing, providerAge, 60, t, 60, false, repair, false, false, DiagnosticsInputs::defaultStaleAfter});
}

TEST(PairingRepairPlansTest, OffersAndAuthorisesWithoutTouchingProtectedStores) {
    const auto fine = chainOf(true, 60, PairingRepairSignal::notNeeded);
    // The order of the offers is compared as well. The harmless retry comes first, and
    // repairPairing, the one that needs a confirmation, comes last.
    EXPECT_EQ(PairingRepairPlans::offered(fine, false), (std::vector<RepairAction>{RepairAction::retryNow, RepairAction::restartDiscovery}));
    EXPECT_EQ(PairingRepairPlans::offered(chainOf(true, 60, PairingRepairSignal::identityRejected), true),
              (std::vector<RepairAction>{RepairAction::retryNow, RepairAction::restartDiscovery, RepairAction::reconnectRelay, RepairAction::repairPairing}));
    // Each plan has to place every store, either among the removed or the preserved ones. For
    // repairPairing that is 4 + 5 = 9. A new store left out of a plan makes the sum too small and
    // fails here.
    for (const auto& plan : PairingRepairPlans::all()) {
        for (auto s : plan.removes) EXPECT_FALSE(isProtectedStore(s));
        EXPECT_EQ(plan.removes.size() + plan.preserves.size(), kAllRecoveryStores.size());
    }
    // A refused authorization still carries the plan, so the caller can show what would be removed
    // before asking again.
    const auto ask = PairingRepairPlans::authorize(RepairAction::repairPairing, false);
    EXPECT_FALSE(ask.isAllowed());
    EXPECT_EQ(ask.plan.removes.size(), 4u);
    // Confirming changes only the kind; the plan must be the one the user was asked about.
    EXPECT_EQ(PairingRepairPlans::authorize(RepairAction::repairPairing, true),
              (PairingRepairAuthorization{PairingRepairAuthorization::Kind::allowed, ask.plan}));
    EXPECT_TRUE(PairingRepairPlans::authorize(RepairAction::retryNow, false).isAllowed());
}

TEST(PairingRecoveryPresenterTest, PresentsAChainWithoutPairingAndOneStoppedAtProviderContent) {
    // The provider age of 60 s is passed in but must not appear: without a pairing the rows have
    // no meta text.
    const auto none = PairingRecoveryPresenter::present(chainOf(false, 60, PairingRepairSignal::notNeeded), false, false);
    EXPECT_EQ(none.headline, QStringLiteral("Nothing is paired yet"));
    EXPECT_EQ(none.headlineDetail,
              QStringLiteral("Pair this device with your desktop and the chain below will start filling in."));
    ASSERT_EQ(none.rows.size(), 4u);
    EXPECT_EQ(none.rows[0].accessibilityLabel,
              QStringLiteral("Provider content. Waiting. No desktop is paired with this device yet."));
    EXPECT_EQ(none.rows[0].metaText, std::nullopt);
    EXPECT_EQ(none.rows[3].identifier, QStringLiteral("recovery-stage-deviceReceived"));
    EXPECT_FALSE(none.failure);
    EXPECT_FALSE(none.offersDestructiveAction());
    ASSERT_EQ(none.actions.size(), 2u);
    EXPECT_EQ(none.actions[1].accessibilityLabel,
              QStringLiteral("Restart Wi-Fi discovery. Looks for your desktop on this Wi-Fi again. Removes nothing."));

    // 4000 s is past the 1800 s limit, so the provider row is stale and stops the chain. Cut down
    // to whole hours, it shows as 1 h ago.
    const auto stale = PairingRecoveryPresenter::present(chainOf(true, 4000, PairingRepairSignal::notNeeded), true, false);
    EXPECT_EQ(stale.headline, QStringLiteral("The chain stops at: Provider content"));
    // The repair signal is notNeeded, so the detail steers the user away from repairing although
    // the chain has stopped.
    EXPECT_EQ(stale.headlineDetail, QStringLiteral("The saved pairing does not need repairing."));
    EXPECT_EQ(stale.rows[0].metaText, QStringLiteral("1 h ago"));
    // The parts are joined with ". " as they are, so a sentence ends in two stops.
    EXPECT_EQ(stale.rows[0].accessibilityLabel,
              QStringLiteral("Provider content. Ageing. Your desktop has not read new provider numbers for a while.. 1 h ago"));
    // The transport row joins channel, reply and age. The age here is 0 s, hence just now.
    EXPECT_EQ(stale.rows[2].metaText, QStringLiteral("Wi-Fi · Successful reply · just now"));

    const DiagnosticsStageRow relay{DiagnosticsStage::transport, DiagnosticsStatus::ok, 90,
                                    DiagnosticsDetail::transportRelayOk, HttpStatusClass::none, TransportChannel::relay};
    // Without a status class the reply part is dropped, and no empty separator is left behind.
    EXPECT_EQ(PairingRecoveryPresenter::row(relay).metaText, QStringLiteral("Encrypted relay · 1 min ago"));

    // An empty optional means that the action may run without a question.
    EXPECT_EQ(PairingRecoveryPresenter::confirmation(RepairAction::reconnectRelay), std::nullopt);
    const auto c = PairingRecoveryPresenter::confirmation(RepairAction::repairPairing);
    ASSERT_TRUE(c);
    // The title keeps its question mark before the joining stop, hence the "?." in the label. The
    // four removed and five kept stores follow in the order of the plan, so reordering a plan
    // changes this text.
    EXPECT_EQ(c->accessibilityLabel,
              QStringLiteral("Repair pairing?. This removes: Saved pairing keys, Last synced usage, Widget and Live "
                             "Activity cache, Discovered desktops on this Wi-Fi. This keeps: Usage history, Alert "
                             "delivery record, Alert settings and quiet hours, Recent notification decisions, Alert "
                             "comparison log"));
}

// Follows real clicks from the button through the confirmation to the signal. Actions share the
// one signal repairPairing and are told apart only by its argument, so a receiver must look at the
// argument before it removes anything.
TEST(PairingRecoveryViewTest, OnlyTheConfirmedDestructiveButtonEmitsRepairPairing) {
    // QApplication keeps references to argc and argv, so both must live as long as the
    // application; that is why they are locals declared before it.
    int argc = 1;
    char name[] = "recovery-view-test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    for (auto repair : {PairingRepairSignal::notNeeded, PairingRepairSignal::identityRejected}) {
        PairingRecoveryView view(PairingRecoveryPresenter::present(chainOf(true, 60, repair), true, false));
        view.show();
        QSignalSpy spy(&view, &PairingRecoveryView::repairPairing);
        view.findChild<QPushButton*>(QStringLiteral("recovery-action-retryNow"))->click();
        ASSERT_EQ(spy.count(), 1);
        // takeFirst also empties the spy, so the counts below start again from zero.
        EXPECT_EQ(spy.takeFirst().at(0).value<PairingRepairAction>(), RepairAction::retryNow);
        EXPECT_EQ(view.pendingConfirmation(), nullptr);

        auto* destructive = view.findChild<QPushButton*>(QStringLiteral("recovery-action-repairPairing"));
        if (repair == PairingRepairSignal::notNeeded) {
            // When no repair is needed the button does not exist at all, instead of being
            // disabled. The rest of the round would use a null pointer, hence the continue.
            EXPECT_EQ(destructive, nullptr);
            continue;
        }
        ASSERT_NE(destructive, nullptr);
        destructive->click();
        // The click returns while the confirmation is still open. With a blocking dialog the test
        // would hang before it could press a button in it.
        ASSERT_NE(view.pendingConfirmation(), nullptr);
        EXPECT_EQ(spy.count(), 0) << "nothing before the confirmation";
        view.pendingConfirmation()->findChild<QPushButton*>(QStringLiteral("recovery-cancel"))->click();
        // Runs the events left by closing the box, so an emission that comes late is counted too.
        QApplication::processEvents();
        EXPECT_EQ(spy.count(), 0);
        // A second try after cancelling must open a new confirmation and then emit exactly once.
        destructive->click();
        view.pendingConfirmation()->findChild<QPushButton*>(QStringLiteral("recovery-confirm"))->click();
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.takeFirst().at(0).value<PairingRepairAction>(), RepairAction::repairPairing);
    }
}

}  // namespace
}  // namespace corvane
