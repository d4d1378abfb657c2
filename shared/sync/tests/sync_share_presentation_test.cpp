// What the pairing panel shows for the controller's published states.

#include "shared/sync/SyncSharePresentation.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace corvane {
namespace {

namespace P = SyncSharePresentation;

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1741079702, QTimeZone::utc());

SyncSharePanelState running() {
    SyncSharePanelState s;
    s.running = true;
    s.port = 7642;
    s.fingerprintHex = QString(64, QLatin1Char('a')).replace(0, 8, QStringLiteral("01234567")).replace(56, 8, QStringLiteral("89abcdef"));
    s.pairPin = QStringLiteral("012345");
    s.pairPinExpiresAt = kNow.addSecs(600);
    s.displayHostName = QStringLiteral("Corvane · Studio");
    s.pairUrl = QStringLiteral("halvorin://pair?host=Studio&port=7642&fp=ab&secret=x&v=1");
    return s;
}

TEST(SyncSharePresentationTest, ShortensTheFingerprintGroupsThePinAndWordsTheExpiry) {
    EXPECT_EQ(P::shortFingerprint(running().fingerprintHex), QStringLiteral("01234567...89abcdef"));
    EXPECT_EQ(P::shortFingerprint(QStringLiteral("0123456789abcde")), QStringLiteral("0123456789abcde"));
    EXPECT_EQ(P::shortFingerprint(QStringLiteral("0123456789abcdef")), QStringLiteral("01234567...89abcdef"));

    for (const auto& [pin, shown] : std::vector<std::pair<QString, QString>>{
             {"012345", "012 345"}, {"01234", "01234"}, {"0123456", "0123456"}, {"", ""}})
        EXPECT_EQ(P::formattedPin(pin), shown) << pin.toStdString();

    const std::vector<std::pair<int, QString>> expiries{
        {0, "Expired now"},          {600, "Expires in 10 min"}, {59, "Expires in 59 s"},
        {-125, "Expired 2 min ago"}, {7200, "Expires in 2 h"},   {-172800, "Expired 2 d ago"}};
    for (const auto& [offset, text] : expiries)
        EXPECT_EQ(P::expiryText(kNow.addSecs(offset), kNow), text) << offset;
}

TEST(SyncSharePresentationTest, ChoosesTheFaceTheDiscoveryLineAndTheButtons) {
    auto p = P::make(running(), kNow);
    EXPECT_EQ(p.face, SyncSharePanelPresentation::Face::pairing);
    EXPECT_EQ(p.hostLine, QStringLiteral("Corvane · Studio:7642"));
    EXPECT_EQ(p.pin, QStringLiteral("012 345"));
    EXPECT_EQ(p.expiry, QStringLiteral("Expires in 10 min"));
    EXPECT_EQ(p.qrCacheKey, running().pairUrl);
    ASSERT_TRUE(p.discovery);
    EXPECT_EQ(p.discovery->text, QStringLiteral("Starting local discovery…"));
    EXPECT_FALSE(p.discovery->warning);
    EXPECT_TRUE(p.resetEnabled && p.refreshPinEnabled);

    auto s = running();
    s.nativeBonjourActive = true;
    EXPECT_FALSE(P::make(s, kNow).discovery);
    s.nativeBonjourActive = false;
    s.mdnsActive = true;
    EXPECT_FALSE(P::make(s, kNow).discovery);
    s.nativeBonjourError = QStringLiteral("Local discovery could not start.");
    p = P::make(s, kNow);
    ASSERT_TRUE(p.discovery);
    EXPECT_TRUE(p.discovery->warning);
    EXPECT_EQ(p.discovery->symbol, QStringLiteral("wifi.exclamationmark"));

    s = running();
    s.pairPinExpiresAt = QDateTime();
    s.resetInFlight = true;
    p = P::make(s, kNow);
    EXPECT_FALSE(p.expiry);
    EXPECT_FALSE(p.resetEnabled || p.refreshPinEnabled) << "no second reset while one runs";

    SyncSharePanelState stopped;
    p = P::make(stopped, kNow);
    EXPECT_EQ(p.face, SyncSharePanelPresentation::Face::notRunning);
    EXPECT_FALSE(p.showDiagnosticsHint);
    EXPECT_TRUE(p.restartEnabled);
    stopped.hasLastError = true;
    EXPECT_TRUE(P::make(stopped, kNow).showDiagnosticsHint);
}

TEST(SyncSharePresentationTest, AsksForAFreshStatusASecondAfterThePinExpired) {
    const QDateTime expiry = kNow;
    EXPECT_FALSE(P::shouldAskForFreshStatus(QDateTime(), kNow.addSecs(100), std::nullopt));
    EXPECT_FALSE(P::shouldAskForFreshStatus(expiry, kNow, std::nullopt));
    EXPECT_FALSE(P::shouldAskForFreshStatus(expiry, kNow.addMSecs(999), std::nullopt));
    EXPECT_TRUE(P::shouldAskForFreshStatus(expiry, kNow.addSecs(1), std::nullopt));
    // An ask before the expiry does not count; one after it waits ten seconds.
    EXPECT_TRUE(P::shouldAskForFreshStatus(expiry, kNow.addSecs(1), kNow.addSecs(-30)));
    EXPECT_FALSE(P::shouldAskForFreshStatus(expiry, kNow.addSecs(10), kNow.addSecs(1)));
    EXPECT_TRUE(P::shouldAskForFreshStatus(expiry, kNow.addSecs(11), kNow.addSecs(1)));
}

}  // namespace
}  // namespace corvane
