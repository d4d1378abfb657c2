// What the pairing panel shows for the controller's published states.

#include "shared/sync/SyncSharePresentation.h"

#include "testing/polish_lookup_probe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimeZone>

namespace corvane {
namespace {

namespace SharePresentation = SyncSharePresentation;

// The one clock of these tests. It is passed into each call, so the texts do not depend on when
// the tests run.
const QDateTime kShareNow = QDateTime::fromSecsSinceEpoch(1741079702, QTimeZone::utc());

// A healthy running panel, which the tests copy and then change one field at a time.
SyncSharePanelState running() {
    SyncSharePanelState s;
    s.running = true;
    s.port = 7642;
    // The first and last eight digits differ from each other and from the filler between them, so
    // a shortening that takes the wrong end is noticed.
    s.fingerprintHex = QString(64, QLatin1Char('a')).replace(0, 8, QStringLiteral("01234567")).replace(56, 8, QStringLiteral("89abcdef"));
    s.pairPin = QStringLiteral("012345");
    s.pairPinExpiresAt = kShareNow.addSecs(600);
    s.displayHostName = QStringLiteral("Corvane · Studio");
    s.pairUrl = QStringLiteral("halvorin://pair?host=Studio&port=7642&fp=ab&secret=x&v=1");
    return s;
}

TEST(SyncSharePresentationTest, ShortensTheFingerprintGroupsThePinAndWordsTheExpiry) {
    EXPECT_EQ(SharePresentation::shortFingerprint(running().fingerprintHex), QStringLiteral("01234567...89abcdef"));
    // Fifteen digits stay whole. From sixteen on, the first and last eight no longer overlap, so
    // the text is shortened.
    EXPECT_EQ(SharePresentation::shortFingerprint(QStringLiteral("0123456789abcde")), QStringLiteral("0123456789abcde"));
    EXPECT_EQ(SharePresentation::shortFingerprint(QStringLiteral("0123456789abcdef")), QStringLiteral("01234567...89abcdef"));

    // Only a PIN of exactly six digits is split in two groups; other lengths are shown as they
    // came.
    for (const auto& [pin, shown] : std::vector<std::pair<QString, QString>>{
             {"012345", "012 345"}, {"01234", "01234"}, {"0123456", "0123456"}, {"", ""}})
        EXPECT_EQ(SharePresentation::formattedPin(pin), shown) << pin.toStdString();

    // Times are cut down in both directions: 125 s past is 2 min ago. Zero has its own text.
    const std::vector<std::pair<int, QString>> expiries{
        {0, "Expired now"},          {600, "Expires in 10 min"}, {59, "Expires in 59 s"},
        {-125, "Expired 2 min ago"}, {7200, "Expires in 2 h"},   {-172800, "Expired 2 d ago"}};
    for (const auto& [offset, text] : expiries)
        EXPECT_EQ(SharePresentation::expiryText(kShareNow.addSecs(offset), kShareNow), text) << offset;
}

TEST(SyncSharePresentationTest, ChoosesTheFaceTheDiscoveryLineAndTheButtons) {
    auto p = SharePresentation::make(running(), kShareNow);
    EXPECT_EQ(p.face, SyncSharePanelPresentation::Face::pairing);
    EXPECT_EQ(p.hostLine, QStringLiteral("Corvane · Studio:7642"));
    EXPECT_EQ(p.pin, QStringLiteral("012 345"));
    EXPECT_EQ(p.expiry, QStringLiteral("Expires in 10 min"));
    // The cache key is the pairing URL itself, so a changed URL also changes the key.
    EXPECT_EQ(p.qrCacheKey, running().pairUrl);
    ASSERT_TRUE(p.discovery);
    // With neither discovery running and no error, the line says that discovery is starting,
    // without a warning.
    EXPECT_EQ(p.discovery->text, QStringLiteral("Starting local discovery…"));
    EXPECT_FALSE(p.discovery->warning);
    EXPECT_TRUE(p.resetEnabled && p.refreshPinEnabled);

    // Either kind of discovery is enough to hide the line, so each flag is tried with the other
    // one off.
    auto s = running();
    s.nativeBonjourActive = true;
    EXPECT_FALSE(SharePresentation::make(s, kShareNow).discovery);
    s.nativeBonjourActive = false;
    s.mdnsActive = true;
    EXPECT_FALSE(SharePresentation::make(s, kShareNow).discovery);
    // mdnsActive is still true here: an error is shown even while the other discovery runs.
    s.nativeBonjourError = QStringLiteral("Local discovery could not start.");
    p = SharePresentation::make(s, kShareNow);
    ASSERT_TRUE(p.discovery);
    EXPECT_TRUE(p.discovery->warning);
    EXPECT_EQ(p.discovery->symbol, QStringLiteral("wifi.exclamationmark"));

    // Starts again from the baseline, because the error above would stay in the state. An invalid
    // expiry gives no expiry text, not an expired one.
    s = running();
    s.pairPinExpiresAt = QDateTime();
    s.resetInFlight = true;
    p = SharePresentation::make(s, kShareNow);
    EXPECT_FALSE(p.expiry);
    // The one flag blocks both buttons, so a PIN refresh cannot overlap a reset either.
    EXPECT_FALSE(p.resetEnabled || p.refreshPinEnabled) << "no second reset while one runs";

    SyncSharePanelState stopped;
    p = SharePresentation::make(stopped, kShareNow);
    EXPECT_EQ(p.face, SyncSharePanelPresentation::Face::notRunning);
    EXPECT_FALSE(p.showDiagnosticsHint);
    EXPECT_TRUE(p.restartEnabled);
    // Being stopped is not a fault by itself; the hint for diagnostics needs a recorded error.
    stopped.hasLastError = true;
    EXPECT_TRUE(SharePresentation::make(stopped, kShareNow).showDiagnosticsHint);
}

// A PIN that ran out while nobody looked is never shown: the panel waits for
// the daemon's new one, then offers to make one.
TEST(SyncSharePresentationTest, AnExpiredPinIsNeverShown) {
    auto s = running();
    // 0 stands for the exact moment of expiry, which already counts as expired.
    for (const int past : {0, 1, 240}) {
        s.pairPinExpiresAt = kShareNow.addSecs(-past);
        // An invalid time means that the daemon has not been asked yet; the text is the same as
        // while waiting.
        s.currentPinAskedSince = QDateTime();
        auto p = SharePresentation::make(s, kShareNow);
        EXPECT_EQ(p.pin, QString()) << past;
        EXPECT_EQ(p.expiry, QStringLiteral("Getting the current PIN…")) << past;
        EXPECT_TRUE(p.refreshPinEnabled);
        // One second before the wait is over the panel still waits; at exactly
        // kCurrentPinWaitSecs, below, it offers a new PIN instead.
        s.currentPinAskedSince = kShareNow.addSecs(-(SharePresentation::kCurrentPinWaitSecs - 1));
        EXPECT_EQ(SharePresentation::make(s, kShareNow).expiry, QStringLiteral("Getting the current PIN…")) << past;
        s.currentPinAskedSince = kShareNow.addSecs(-SharePresentation::kCurrentPinWaitSecs);
        p = SharePresentation::make(s, kShareNow);
        EXPECT_EQ(p.pin, QString()) << past;
        EXPECT_EQ(p.expiry, QStringLiteral("No PIN is ready — click Refresh PIN to make one.")) << past;
    }
}

// The arguments are the expiry, the present time and the time of the last ask. The rule has to
// hold back repeated calls, since the PIN stays expired until a new status arrives.
TEST(SyncSharePresentationTest, AsksForAFreshStatusASecondAfterThePinExpired) {
    const QDateTime expiry = kShareNow;
    // Without a valid expiry there is nothing to wait for, however late it is.
    EXPECT_FALSE(SharePresentation::shouldAskForFreshStatus(QDateTime(), kShareNow.addSecs(100), std::nullopt));
    EXPECT_FALSE(SharePresentation::shouldAskForFreshStatus(expiry, kShareNow, std::nullopt));
    // The full second must have passed; 999 ms is not enough.
    EXPECT_FALSE(SharePresentation::shouldAskForFreshStatus(expiry, kShareNow.addMSecs(999), std::nullopt));
    EXPECT_TRUE(SharePresentation::shouldAskForFreshStatus(expiry, kShareNow.addSecs(1), std::nullopt));
    // An ask before the expiry does not count; one after it waits ten seconds.
    EXPECT_TRUE(SharePresentation::shouldAskForFreshStatus(expiry, kShareNow.addSecs(1), kShareNow.addSecs(-30)));
    // The last ask was at +1 s. At +10 s only nine seconds have passed, and at +11 s the ten are
    // complete.
    EXPECT_FALSE(SharePresentation::shouldAskForFreshStatus(expiry, kShareNow.addSecs(10), kShareNow.addSecs(1)));
    EXPECT_TRUE(SharePresentation::shouldAskForFreshStatus(expiry, kShareNow.addSecs(11), kShareNow.addSecs(1)));
}

// After wrong guesses the daemon pauses PIN pairing; the panel says for how
// many whole minutes still, and why a pairing was refused when its session
// could not be saved.
TEST(SyncSharePresentationTest, WarnsOfAPausedPinAndOfARefusedPairing) {
    auto s = running();
    auto p = SharePresentation::make(s, kShareNow);
    EXPECT_FALSE(p.pinPause || p.pairingSaveFailure);
    // Minutes are rounded up, unlike the ages: 61 s is 2 min and 125 s is 3 min. A pause with 5 s
    // left therefore reads 1 min, not 0.
    const std::vector<std::pair<int, int>> minutesLeft{{5, 1}, {60, 1}, {61, 2}, {125, 3}, {3600, 60}};
    for (const auto& [seconds, minutes] : minutesLeft) {
        s.pinPausedUntil = kShareNow.addSecs(seconds);
        EXPECT_EQ(SharePresentation::make(s, kShareNow).pinPause,
                  QStringLiteral("Someone on this network is trying PINs; pairing by PIN is paused for %1 min").arg(minutes))
            << seconds;
    }
    // The warning goes away at the end of the pause itself, not a second later.
    for (int ended : {0, -30}) {
        s.pinPausedUntil = kShareNow.addSecs(ended);
        EXPECT_FALSE(SharePresentation::make(s, kShareNow).pinPause) << ended;
    }
    // The reason is put into the sentence as it came, inside the brackets.
    s.pairingSaveFailure = QStringLiteral("write sessions.json: No space left on device");
    EXPECT_EQ(SharePresentation::make(s, kShareNow).pairingSaveFailure,
              QStringLiteral("A phone could not be paired: the desktop could not save its session "
                             "(write sessions.json: No space left on device)"));
}

// Calls the two text functions directly, so that their lookups can be checked without a panel
// state.
TEST(SyncSharePresentationPolishTest, TheWarningsComeFromThePolishTable) {
    int argc = 1;
    char name[] = "shared_sync_tests";
    char* argv[] = {name, nullptr};
    // Declared before the probe, so the application still exists when the probe is destroyed.
    QCoreApplication app(argc, argv);
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    // 300 s are exactly 5 min, so rounding up adds nothing.
    EXPECT_EQ(SharePresentation::pinPauseText(kShareNow.addSecs(300), kShareNow),
              QStringLiteral("Ktoś w tej sieci próbuje odgadnąć PIN; parowanie PIN-em jest wstrzymane na 5 min"));
    EXPECT_EQ(SharePresentation::pairingSaveFailureText(QStringLiteral("x")),
              QStringLiteral("Nie udało się sparować telefonu: komputer nie mógł zapisać jego sesji (x)"));
    // Joining the unanswered lookups makes a failure print the missing texts, where a check for
    // emptiness would only say that there are some.
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");
}

}  // namespace
}  // namespace corvane
