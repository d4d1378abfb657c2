// The pairing panel offscreen, over the controller with the real daemon on a
// free loopback port (test storage, the vault's in-memory keychain) or with
// a daemon whose answers the test writes.

#include "app/screens/settings/SyncSharePanel.h"
#include "app/screens/settings/tests/settings_test_support.h"
#include "app/sync/SyncDaemonController.h"
#include "shared/shell/KeychainVault.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimeZone>
#include <QTest>
#include <QTimer>

#include <mutex>
#include <thread>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::application;

bool runUntil(const std::function<bool()>& done) {
    QDeadlineTimer cap(120s);  // only ends a hung test
    while (!done()) {
        if (cap.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Answers the next modal message box with the button of `role`.
void answerNextMessageBox(QMessageBox::ButtonRole role, QString* text = nullptr) {
    QTimer::singleShot(0, [role, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (text) *text = box->text() + QLatin1Char('|') + box->informativeText();
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == role) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button of that role";
    });
}

class QuietAdvertisement : public platform::ZeroconfService {
public:
    using ZeroconfService::ZeroconfService;
    void publish() override {}
    void stop() override {}
};

// Passes every call to `real` (the core's daemon, or a script) and records it.
class RecordingDaemon : public SyncDaemonProtocol {
public:
    explicit RecordingDaemon(std::unique_ptr<SyncDaemonProtocol> real) : real_(std::move(real)) {}
    SyncDaemonStatus refreshPin() override { return record("refreshPin"), real_->refreshPin(); }
    void regenerate() override { record("regenerate"), real_->regenerate(); }
    void setPublisherAccountId(const std::optional<std::string>& id) override { real_->setPublisherAccountId(id); }
    void shutdown() override { record("shutdown"), real_->shutdown(); }
    SyncDaemonStatus start() override { return record("start"), real_->start(); }
    SyncDaemonStatus status() override { return record("status"), real_->status(); }
    int count(const std::string& call) const {
        std::lock_guard g(lock_);
        return int(std::count(calls_.begin(), calls_.end(), call));
    }

private:
    void record(std::string call) {
        std::lock_guard g(lock_);
        calls_.push_back(std::move(call));
    }
    std::unique_ptr<SyncDaemonProtocol> real_;
    mutable std::mutex lock_;
    std::vector<std::string> calls_;
};

// A running daemon's status with `pin`, which runs out at `expiry`.
SyncDaemonStatus runningWithPin(std::string pin, std::uint64_t expiry) {
    SyncDaemonStatus s{};
    s.running = true;
    s.mdnsActive = true;
    s.port = 7642;
    s.hostname = "halvorin-Studio.local";
    s.fingerprintHex = std::string(64, 'c');
    s.pairUrl = "halvorin://pair?host=halvorin-Studio.local&port=7642&fp=cc&secret=x&v=1";
    s.pairPin = std::move(pin);
    s.pairPinExpiresAt = expiry;
    return s;
}

// A daemon whose PIN 111111 runs out at `expiresAt`; asked after that it
// reports the PIN it rotated to.
class RotatingPinDaemon : public SyncDaemonProtocol {
public:
    explicit RotatingPinDaemon(std::uint64_t expiresAt) : expiresAt_(expiresAt) {}
    SyncDaemonStatus refreshPin() override { return runningWithPin("333333", expiresAt_ + 900); }
    void regenerate() override {}
    void setPublisherAccountId(const std::optional<std::string>&) override {}
    void shutdown() override {}
    SyncDaemonStatus start() override { return runningWithPin("111111", expiresAt_); }
    SyncDaemonStatus status() override { return runningWithPin("222222", expiresAt_ + 600); }

private:
    std::uint64_t expiresAt_;
};

// A daemon under PIN guessing: once asked for its status it reports the
// replaced PIN, PIN pairing paused and a pairing refused for want of a saved
// session.
class GuessedPinDaemon : public SyncDaemonProtocol {
public:
    explicit GuessedPinDaemon(std::uint64_t now) : now_(now) {}
    SyncDaemonStatus refreshPin() override { return status(); }
    void regenerate() override {}
    void setPublisherAccountId(const std::optional<std::string>&) override {}
    void shutdown() override {}
    SyncDaemonStatus start() override { return runningWithPin("111111", now_ + 200); }
    SyncDaemonStatus status() override {
        SyncDaemonStatus s = runningWithPin("444444", now_ + 300);
        s.pairPinPausedUntil = now_ + 130;
        s.pairingSaveFailure = "write sessions.json: No space left on device";
        return s;
    }

private:
    std::uint64_t now_;
};

class SyncSharePanelTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        application();
        KeychainVault::resetInMemoryStores();
        // The fallback advertisement must never reach this machine's mDNS daemon.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (testDirectory() / "no-system-bus").string()).c_str(), 1);
        launch_.stateDirectory = testDirectory() / "syncd";
        launch_.statePath = testDirectory() / "state.json";
        launch_.hostLabel = "corvane-test-panel";
        launch_.port = 0;
    }

    // The controller over `daemon` (the core's own when null); `recorder`
    // sees every call.
    std::unique_ptr<sync::SyncDaemonController> controller(std::unique_ptr<SyncDaemonProtocol> daemon = nullptr) {
        sync::SyncDaemonControllerServices s;
        auto handOver = std::make_shared<std::unique_ptr<SyncDaemonProtocol>>(std::move(daemon));
        s.makeDaemon = [this, handOver](const sync::SyncDaemonLaunch& l) -> std::unique_ptr<SyncDaemonProtocol> {
            if (!makeFailure_.empty()) throw std::runtime_error(makeFailure_);
            std::unique_ptr<SyncDaemonProtocol> real = std::move(*handOver);
            if (!real)
                real = std::make_unique<SyncDaemon>(l.statePath.string(), l.hostLabel, l.stateDirectory.string(), l.port);
            auto recording = std::make_unique<RecordingDaemon>(std::move(real));
            recorder_ = recording.get();
            return recording;
        };
        s.log = [](AppLogLevel, const std::string&, const std::string&) {};
        s.makeAdvertisement = [](const std::string& domain, const std::string& type, const std::string& name,
                                 std::uint16_t port) {
            return std::make_unique<QuietAdvertisement>(domain, type, name, port);
        };
        s.hostName = [] { return std::string("Studio.local"); };
        return std::make_unique<sync::SyncDaemonController>(launch_, std::move(s));
    }
    template <class T>
    static T* child(const QWidget& panel, const char* name) {
        T* found = panel.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Waits until every call queued on the controller before it has run.
    void settle(sync::SyncDaemonController& c) {
        const int before = recorder_->count("status");
        c.refreshStatus();
        ASSERT_TRUE(runUntil([&] { return recorder_->count("status") > before; }));
        QCoreApplication::processEvents();
    }

    sync::SyncDaemonLaunch launch_;
    RecordingDaemon* recorder_ = nullptr;
    // Set: the daemon cannot be made, for this reason (read on the worker,
    // changed only while it is idle).
    std::string makeFailure_;
};

// Sharing that could not be set up says so and why, and its button tries
// again; once the cause is gone the same click pairs.
TEST_F(SyncSharePanelTest, SharingThatCouldNotStartSaysWhyAndTriesAgain) {
    makeFailure_ = "cannot create the syncd folder: permission denied";
    auto c = controller();
    SyncSharePanel panel(*c);
    panel.show();
    c->start();
    ASSERT_TRUE(runUntil([&] { return !c->lastError().isNull(); }));
    QCoreApplication::processEvents();
    auto* detail = child<QLabel>(panel, "sync-share-not-running-detail");
    EXPECT_EQ(detail->text(), "Sharing could not start: cannot create the syncd folder: permission denied");
    EXPECT_TRUE(detail->isVisible());
    auto* button = child<QPushButton>(panel, "sync-restart-sharing");
    EXPECT_EQ(button->text(), "Try Again");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(child<QLabel>(panel, "sync-share-diagnostics-hint")->isVisible());

    makeFailure_.clear();
    button->click();
    ASSERT_TRUE(runUntil([&] { return c->status().running && !panel.qrImage().isNull(); }));
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(c->setUpFailure().isNull());
    c->stop();
    ASSERT_TRUE(runUntil([&] { return !c->status().running; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(button->text(), "Restart sharing");
    EXPECT_EQ(detail->text().toStdString().rfind("Restart sharing, then pair", 0), 0u);
}

TEST_F(SyncSharePanelTest, ShowsTheRunningDaemonsPairLinkAsAReadableQrCode) {
    auto c = controller();
    SyncSharePanel panel(*c);
    panel.show();
    EXPECT_TRUE(child<QPushButton>(panel, "sync-restart-sharing")->isVisible()) << "not running yet";
    EXPECT_FALSE(child<QLabel>(panel, "sync-share-diagnostics-hint")->isVisible());

    c->start();
    ASSERT_TRUE(runUntil([&] { return c->status().running && !panel.qrImage().isNull(); }));
    EXPECT_FALSE(child<QPushButton>(panel, "sync-restart-sharing")->isVisible());
    EXPECT_EQ(panel.qrImage().size() / panel.qrImage().devicePixelRatio(), QSize(180, 180));

    const fs::path png = testDirectory() / "qr.png";
    ASSERT_TRUE(panel.qrImage().save(QString::fromStdString(png.string())));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QString::fromStdString(png.string())});
    ASSERT_TRUE(zbar.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed().toStdString(), c->advertisedPairURL());

    const QString pin = c->pairPin();
    EXPECT_EQ(child<QLabel>(panel, "sync-share-pin")->text(), pin.left(3) + ' ' + pin.right(3));
    const QString fingerprint = QString::fromStdString(c->status().fingerprintHex);
    EXPECT_EQ(child<QLabel>(panel, "sync-share-fingerprint")->text(),
              fingerprint.left(8) + QStringLiteral("...") + fingerprint.right(8));
    EXPECT_TRUE(child<QLabel>(panel, "sync-share-host")->text().endsWith(':' + QString::number(c->status().port)));
    EXPECT_TRUE(child<QLabel>(panel, "sync-share-expiry")->text().startsWith(QStringLiteral("Expires in ")));
    c->stop();
}

TEST_F(SyncSharePanelTest, ResetAsksFirstAndOnlyTheConfirmationChangesTheFingerprint) {
    auto c = controller();
    SyncSharePanel panel(*c);
    panel.show();
    c->start();
    ASSERT_TRUE(runUntil([&] { return c->status().running; }));
    const std::string before = c->status().fingerprintHex;
    auto* reset = child<QPushButton>(panel, "sync-regenerate-credentials");

    QString asked;
    answerNextMessageBox(QMessageBox::RejectRole, &asked);
    reset->click();
    EXPECT_EQ(asked, QStringLiteral("Reset pairing code?|Previously paired devices will need to pair again."));
    settle(*c);
    EXPECT_EQ(recorder_->count("regenerate"), 0);
    EXPECT_EQ(c->status().fingerprintHex, before);
    EXPECT_TRUE(reset->isEnabled());

    answerNextMessageBox(QMessageBox::DestructiveRole);
    reset->click();
    EXPECT_FALSE(reset->isEnabled()) << "no second reset while one runs";
    ASSERT_TRUE(runUntil([&] { return c->status().running && c->status().fingerprintHex != before; }));
    EXPECT_EQ(recorder_->count("regenerate"), 1);
    EXPECT_TRUE(reset->isEnabled());
    c->stop();
}

// A daemon whose PIN 111111 ran out at `expiresAt` and that has made no
// other (its status keeps reporting it).
class StuckPinDaemon : public RotatingPinDaemon {
public:
    using RotatingPinDaemon::RotatingPinDaemon;
    SyncDaemonStatus status() override { return start(); }
};

// Settings › Connection opened for the first time minutes after the PIN the
// controller last heard of ran out: that PIN is never shown; the panel asks
// the daemon at once for the one that replaced it and shows that, without a
// click. A daemon with none offers Refresh PIN, which makes one.
TEST_F(SyncSharePanelTest, AFirstOpenNeverShowsAnExpiredPin) {
    const auto expiry = QDateTime::fromSecsSinceEpoch(1741079702, QTimeZone::utc());
    for (const bool rotates : {true, false}) {
        SCOPED_TRACE(rotates ? "the daemon rotated its PIN" : "the daemon has no current PIN");
        auto c = rotates ? controller(std::make_unique<RotatingPinDaemon>(expiry.toSecsSinceEpoch()))
                         : controller(std::make_unique<StuckPinDaemon>(expiry.toSecsSinceEpoch()));
        c->start();
        ASSERT_TRUE(runUntil([&] { return c->pairPin() == QStringLiteral("111111"); }));
        QDateTime now = expiry.addSecs(4 * 60);
        SyncSharePanel panel(*c, nullptr, [&now] { return now; });
        auto* pin = child<QLabel>(panel, "sync-share-pin");
        auto* expiryLine = child<QLabel>(panel, "sync-share-expiry");
        QStringList shown;
        const auto look = [&] {
            if (pin->isVisibleTo(&panel)) shown << pin->text();
            shown << expiryLine->text();
        };
        QObject::connect(c.get(), &sync::SyncDaemonController::pairPinChanged, &panel, look);
        panel.show();
        look();
        EXPECT_EQ(shown.first(), QStringLiteral("Getting the current PIN…"));
        if (rotates) {
            ASSERT_TRUE(runUntil([&] { return pin->text() == QStringLiteral("222 222"); }));
            EXPECT_TRUE(pin->isVisibleTo(&panel));
            EXPECT_EQ(expiryLine->text(), QStringLiteral("Expires in 6 min"));
            EXPECT_EQ(recorder_->count("status"), 1) << "asked once, at the opening; the new PIN is not due";
        } else {
            ASSERT_TRUE(runUntil([&] { return recorder_->count("status") == 1; }));
            settle(*c);
            now = now.addSecs(SyncSharePresentation::kCurrentPinWaitSecs);
            QTest::qWait(1100);  // a tick of the panel
            EXPECT_EQ(expiryLine->text(), QStringLiteral("No PIN is ready — click Refresh PIN to make one."));
            EXPECT_FALSE(pin->isVisibleTo(&panel));
            child<QPushButton>(panel, "sync-refresh-pin")->click();
            ASSERT_TRUE(runUntil([&] { return pin->text() == QStringLiteral("333 333"); }));
            EXPECT_TRUE(pin->isVisibleTo(&panel));
        }
        EXPECT_FALSE(shown.contains(QStringLiteral("111 111"))) << shown.join(" | ").toStdString();
        for (const QString& text : shown) EXPECT_FALSE(text.startsWith(QStringLiteral("Expired"))) << text.toStdString();
        EXPECT_EQ(recorder_->count("refreshPin"), rotates ? 0 : 1);
    }
}

// Guessing replaces the PIN and pauses PIN pairing at any moment: the open
// panel asks the daemon every few seconds and says so, in orange, without a click.
TEST_F(SyncSharePanelTest, APausedPinAndARefusedPairingShowWithoutAClick) {
    const auto now = QDateTime::fromSecsSinceEpoch(1741079702, QTimeZone::utc());
    auto c = controller(std::make_unique<GuessedPinDaemon>(now.toSecsSinceEpoch()));
    SyncSharePanel panel(*c, nullptr, [now] { return now; });
    panel.show();
    child<QPushButton>(panel, "sync-restart-sharing")->click();
    auto* pin = child<QLabel>(panel, "sync-share-pin");
    ASSERT_TRUE(runUntil([&] { return pin->text() == QStringLiteral("111 111"); }));
    auto* paused = child<QLabel>(panel, "sync-share-pin-paused");
    auto* refused = child<QLabel>(panel, "sync-share-pairing-failure");
    EXPECT_FALSE(paused->isVisible());
    EXPECT_FALSE(refused->isVisible());

    ASSERT_TRUE(runUntil([&] { return pin->text() == QStringLiteral("444 444"); }));
    EXPECT_GE(recorder_->count("status"), 1);
    EXPECT_TRUE(paused->isVisible());
    EXPECT_EQ(paused->text(), QStringLiteral("Someone on this network is trying PINs; pairing by PIN is paused for 3 min"));
    EXPECT_TRUE(refused->isVisible());
    EXPECT_EQ(refused->text(), QStringLiteral("A phone could not be paired: the desktop could not save its session "
                                              "(write sessions.json: No space left on device)"));
    EXPECT_EQ(paused->palette().color(QPalette::WindowText), refused->palette().color(QPalette::WindowText));
    EXPECT_NE(paused->palette().color(QPalette::WindowText), pin->palette().color(QPalette::WindowText));
}

}  // namespace
}  // namespace corvane
