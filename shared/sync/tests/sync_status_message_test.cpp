// The sync status sentences, their transport seeds and the sample list.

#include "shared/sync/SyncStatusMessage.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace corvane {
namespace {

using M = SyncStatusMessage;

// Walks the whole sample list, then checks that the offline flag changes the message and its
// sentence but leaves the transport seed alone.
TEST(SyncStatusMessageTest, EverySampleHasASentenceAndTheVariantsDiffer) {
    const auto& all = SyncStatusRecoveryMapping::allStatuses();
    // An assertion rather than an expectation: with the wrong number of samples the test stops
    // here. The list holds 27 statuses but only 23 distinct kinds, because some kinds occur in
    // more than one variant. A new case or sample changes these counts.
    ASSERT_EQ(all.size(), 27u);
    std::set<int> cases;
    for (const auto& m : all) {
        EXPECT_FALSE(m.userText().isEmpty()) << static_cast<int>(m.kind);
        cases.insert(static_cast<int>(m.kind));
    }
    EXPECT_EQ(cases.size(), 23u) << "every case occurs";

    EXPECT_NE(M::offline(true), M::offline(false));
    EXPECT_NE(M::offline(true).userText(), M::offline(false).userText());
    // Both offline variants must map to this one seed, so code that sees only the seed cannot tell
    // them apart.
    const TransportSeed offlineSeed{TransportOutcome::retryable, TransportChannel::none, PairingSignal::desktopUnreachable};
    EXPECT_EQ(SyncStatusRecoveryMapping::seed(M::offline(true)), offlineSeed);
    EXPECT_EQ(SyncStatusRecoveryMapping::seed(M::offline(false)), offlineSeed);
    EXPECT_EQ(SyncStatusRecoveryMapping::seed(M::of(M::Case::pairingFailed)),
              (TransportSeed{TransportOutcome::failed, TransportChannel::none, PairingSignal::networkDropped}));
    EXPECT_EQ(SyncStatusRecoveryMapping::seed(M::of(M::Case::ready)),
              (TransportSeed{TransportOutcome::ok, TransportChannel::lanGet, std::nullopt}));

    // The desktop's own wording of the upgrade notice.
    EXPECT_EQ(M::of(M::Case::desktopUpgradeRequired).userText(),
              QStringLiteral("Corvane on your desktop sent usage this iPhone could not read. Update Corvane on your "
                             "desktop if it is the older one, then refresh here."));
}

// The given name must fill both places in the sentence, and the rate-limit text must have a form
// with a time and one without.
TEST(SyncStatusMessageTest, NamesTheProviderTwiceAndGivesTheRelaysRetryTime) {
    const QString claude = M::providerAuthenticationExpired(QStringLiteral("Claude")).userText();
    // The desktop's own notice: it sends the person to its Providers, not to "your desktop".
    EXPECT_EQ(claude, QStringLiteral("Claude stopped accepting the saved sign-in. Reconnect Claude in Corvane's Providers."));

    // The expected "8:00 AM" is US English formatting, so the default locale is set before the
    // sentence is built. The setting applies to the whole process.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(M::relayRateLimited(std::nullopt).userText(),
              QStringLiteral("The relay is temporarily rate-limiting refreshes. Wait a moment and try again."));
    const QDateTime at(QDate(2027, 1, 15), QTime(8, 0), Qt::LocalTime);
    EXPECT_EQ(M::relayRateLimited(at).userText(),
              QStringLiteral("The relay is temporarily rate-limiting refreshes. Try again after 8:00 AM."))
        << M::relayRateLimited(at).userText().toStdString();
}

}  // namespace
}  // namespace corvane
