// The diagnostics words and the carrier-mismatch guidance.

#include "shared/sync/RecoveryCopy.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <set>

namespace corvane {
namespace {

using Failure = MobileCarrierAdmissionFailure;
namespace C = CarrierMismatchCopy;

// Collects the texts in sets, so two cases with the same sentence make the set smaller than the
// list of cases. With ten cases and one repeated text the set would hold nine.
TEST(RecoveryCopyTest, EveryCaseHasItsOwnText) {
    std::set<QString> details;
    for (auto d : kAllDiagnosticsDetails) details.insert(RecoveryCopy::detail(d));
    EXPECT_EQ(details.size(), kAllDiagnosticsDetails.size());
    std::set<QString> signals_;
    for (auto s : kAllPairingSignals) signals_.insert(RecoveryCopy::signal(s));
    EXPECT_EQ(signals_.size(), kAllPairingSignals.size());
    // Stores, actions and calls to action are only checked for having a text; two of them may
    // share one.
    for (auto s : kAllRecoveryStores) EXPECT_FALSE(RecoveryCopy::store(s).isEmpty());
    for (auto a : kAllPairingRepairActions) EXPECT_FALSE(RecoveryCopy::repairActionDetail(a).isEmpty());
    for (auto c : kAllPairingCtas) EXPECT_FALSE(RecoveryCopy::cta(c).isEmpty());

    EXPECT_EQ(RecoveryCopy::firstProblemSummary(DiagnosticsStage::transport), QStringLiteral("The chain stops at: Transport"));
    // The relay has one name both as a channel and as a failure class, so the two texts have to
    // change together.
    EXPECT_EQ(RecoveryCopy::channel(TransportChannel::relay), RecoveryCopy::failureClass(PairingFailureClass::relay));
    // The count is ignored for justNow; the 5 must not show up in the text.
    EXPECT_EQ(RecoveryCopy::formatAge(RecoveryAgeUnit::justNow, 5), QStringLiteral("just now"));
    EXPECT_EQ(RecoveryCopy::formatAge(RecoveryAgeUnit::minutes, 5), QStringLiteral("5 min ago"));
    EXPECT_EQ(RecoveryCopy::formatAge(RecoveryAgeUnit::days, 2), QStringLiteral("2 d ago"));
}

TEST(CarrierMismatchCopyTest, FillsTheVersionsEachFailureReads) {
    const QString minimum = QStringLiteral("2.4.0");
    const auto empty = C::guidance(Failure::desktopBuildBelowMinimum, QString(), minimum, "3.0.0", false);
    EXPECT_EQ(empty.detail,
              QStringLiteral("Your computer reports a Corvane older than 2.4.0, which this iPhone can no longer read."));
    // A missing version and a blank one give the same guidance, whose wording does without the
    // number instead of leaving a gap.
    EXPECT_EQ(C::guidance(Failure::desktopBuildBelowMinimum, std::nullopt, minimum, "3.0.0", false), empty);
    EXPECT_EQ(C::guidance(Failure::desktopBuildBelowMinimum, QStringLiteral("2.1.0"), minimum, "3.0.0", false).detail,
              QStringLiteral("Your computer reports Corvane 2.1.0. This iPhone needs 2.4.0 or newer to read the usage "
                             "it sends."));

    // The reported 9.9 and this device's 8.8 are odd on purpose. The next call changes both and
    // still expects equal guidance, so only the minimum may reach this text.
    const auto wire = C::guidance(Failure::desktopWireVersionBelowMinimum, QStringLiteral("9.9"), minimum, "8.8", false);
    EXPECT_EQ(C::guidance(Failure::desktopWireVersionBelowMinimum, std::nullopt, minimum, "1.0", false), wire)
        << "neither version is read";
    EXPECT_EQ(wire.detail, QStringLiteral("Your computer sends usage in a form this iPhone stopped reading in 2.4.0."));

    // Here this device's own version and the minimum are both named. Only the end of the sentence
    // is compared.
    const auto missing = C::guidance(Failure::missingV3Sidecar, QStringLiteral("9.9"), minimum, "3.0.0", false);
    EXPECT_TRUE(missing.detail.endsWith(QStringLiteral("This iPhone is 3.0.0 and needs a computer on 2.4.0 or newer.")));

    // The parts are joined by single spaces, and without a degraded note nothing follows the
    // action.
    EXPECT_EQ(wire.accessibilityLabel(), wire.headline + ' ' + wire.detail + ' ' + wire.action);
    // The last argument adds the note that the data below is old. It is read out last, after the
    // action.
    const auto degraded = C::guidance(Failure::upgradeRequired, std::nullopt, minimum, "3.0.0", true);
    ASSERT_TRUE(degraded.degradedNote);
    EXPECT_EQ(degraded.accessibilityLabel(),
              degraded.headline + ' ' + degraded.detail + ' ' + degraded.action + ' ' +
                  QStringLiteral("Everything below is the last reading that reached this device, not a live one."));
}

TEST(CarrierMismatchCopyTest, ThisDeviceVersionIsTheApplicationsOrUnknown) {
    int argc = 1;
    char name[] = "copy-test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Must run before the version is set. The version belongs to the whole process, so another
    // test that set it earlier would break this line.
    EXPECT_EQ(C::thisDeviceVersion(), QStringLiteral("unknown"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.1.0"));
    EXPECT_EQ(C::thisDeviceVersion(), QStringLiteral("3.1.0"));
}

}  // namespace
}  // namespace corvane
