#include "platform/qt/session/login_items.h"
#include "platform/qt/session/session_handover.h"
#include "testing/fake_systemd_manager.h"
#include "testing/test_root.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;
using corvane::testing::FakeManagerThread;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "session-test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LoginItemsTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        application();
        config = makeTempDir("config");
    }
    void startFake() {
        fake = std::make_unique<FakeManagerThread>();
        fake->start();
        fake->ready.acquire();
    }
    void TearDown() override {
        if (fake) {
            fake->quit();
            fake->wait();
        }
    }
    fs::path config;
    std::unique_ptr<FakeManagerThread> fake;
    const std::string exe = "/opt/Corvane Apps/bin/corvane";
};

TEST_F(LoginItemsTest, AutostartEntryAppearsAndDisappears) {
    EXPECT_EQ(xdg_autostart::status(config), LoginItemStatus::notRegistered);
    ASSERT_FALSE(xdg_autostart::setEnabled(true, config, exe));
    const fs::path entry = xdg_autostart::entryPath(config);
    EXPECT_EQ(entry, config / "autostart" / "dev.fennory.corvane.desktop");
    const std::string text = slurp(entry);
    EXPECT_NE(text.find("Exec=\"/opt/Corvane Apps/bin/corvane\"\n"), std::string::npos) << text;
    EXPECT_EQ(xdg_autostart::status(config), LoginItemStatus::enabled);
    ASSERT_FALSE(xdg_autostart::setEnabled(false, config, exe));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(xdg_autostart::status(config), LoginItemStatus::notRegistered);
    EXPECT_FALSE(xdg_autostart::setEnabled(false, config, exe)) << "removing twice is fine";
    EXPECT_EQ(xdg_autostart::status(std::nullopt), LoginItemStatus::notFound);
}

TEST_F(LoginItemsTest, UnsafeExecutablePathsAreRefused) {
    for (const std::string bad : {"corvane", "/bin/corvane\nExec=/bin/sh", ""}) {
        const auto error = xdg_autostart::setEnabled(true, config, bad);
        ASSERT_TRUE(error) << bad;
        EXPECT_EQ(error->kind, LoginItemError::Kind::unsafeExecutablePath);
    }
    EXPECT_FALSE(fs::exists(xdg_autostart::entryPath(config)));
}

TEST(LoginItemQuoting, ReservedCharactersAreEscaped) {
    EXPECT_EQ(quotedDesktopExecArgument("/a b/$x`y\"%z\\"), std::optional<std::string>("\"/a b/\\$x\\`y\\\"%%z\\\\\""));
    EXPECT_EQ(quotedSystemdArgument("/a b/$x\"%z\\"), std::optional<std::string>("\"/a b/$$x\\\"%%z\\\\\""));
    EXPECT_FALSE(quotedSystemdArgument("/a\tb"));
}

TEST_F(LoginItemsTest, BackgroundUnitIsWrittenEnabledAndRemoved) {
    startFake();
    QDBusConnection bus = QDBusConnection::sessionBus();
    EXPECT_EQ(background_agent::status(config, bus), LoginItemStatus::notRegistered);
    ASSERT_FALSE(background_agent::setEnabled(true, config, exe, bus));
    const fs::path unit = background_agent::unitPath(config);
    EXPECT_EQ(unit, config / "systemd" / "user" / "dev.fennory.corvane.publisher.service");
    const std::string text = slurp(unit);
    EXPECT_NE(text.find("ExecStart=\"/opt/Corvane Apps/bin/corvane\" --corvane-background-sync\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Restart=always\n"), std::string::npos);
    EXPECT_NE(text.find("RestartSec=60\n"), std::string::npos);
    EXPECT_NE(text.find("WantedBy=default.target\n"), std::string::npos);
    EXPECT_EQ(background_agent::status(config, bus), LoginItemStatus::enabled);
    {
        std::lock_guard guard(fake->manager->mutex);
        EXPECT_EQ(fake->manager->calls.mid(0, 3), (QStringList{"Reload", "EnableUnitFiles", "StartUnit"}));
        fake->manager->masked = true;
    }
    EXPECT_EQ(background_agent::status(config, bus), LoginItemStatus::requiresApproval);
    {
        std::lock_guard guard(fake->manager->mutex);
        fake->manager->masked = false;
    }

    ASSERT_FALSE(background_agent::setEnabled(false, config, exe, bus));
    EXPECT_FALSE(fs::exists(unit));
    EXPECT_EQ(background_agent::status(config, bus), LoginItemStatus::notRegistered);
    std::lock_guard guard(fake->manager->mutex);
    EXPECT_TRUE(fake->manager->calls.contains("StopUnit"));
    EXPECT_TRUE(fake->manager->calls.contains("DisableUnitFiles"));
}

TEST_F(LoginItemsTest, RefusedEnableLeavesNoUnitBehind) {
    startFake();
    {
        std::lock_guard guard(fake->manager->mutex);
        fake->manager->refuse = QStringLiteral("EnableUnitFiles");
    }
    const auto error = background_agent::setEnabled(true, config, exe, QDBusConnection::sessionBus());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, LoginItemError::Kind::serviceManagerRefused);
    EXPECT_FALSE(fs::exists(background_agent::unitPath(config)));
}

TEST_F(LoginItemsTest, WithoutAServiceManagerEnablingFails) {
    const auto error = background_agent::setEnabled(true, config, exe, QDBusConnection::sessionBus(), 2000);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, LoginItemError::Kind::serviceManagerUnavailable);
    EXPECT_FALSE(fs::exists(background_agent::unitPath(config)));
    // A unit file with no manager to ask cannot be confirmed.
    fs::create_directories(background_agent::unitPath(config).parent_path());
    std::ofstream(background_agent::unitPath(config)) << "[Unit]\n";
    EXPECT_EQ(background_agent::status(config, QDBusConnection::sessionBus()), LoginItemStatus::notFound);
}

// ---- hand-over ----

class HandoverThread : public QThread {
public:
    void run() override {
        result = sendHandover(url);
    }
    std::optional<QString> url;
    HandoverResult result = HandoverResult::refused;
};

TEST(SessionHandover, LinksAndReopensReachTheOwner) {
    application();
    EXPECT_EQ(sendHandover(std::nullopt), HandoverResult::noInstance);
    SessionHandoverService service;
    ASSERT_TRUE(service.registerOnBus(false, true));
    QSignalSpy opened(&service, &SessionHandoverService::openRequested);
    QSignalSpy reopened(&service, &SessionHandoverService::reopenRequested);

    // The sender blocks, so it runs on another thread while this one serves.
    auto send = [&](std::optional<QString> url) {
        HandoverThread thread;
        thread.url = std::move(url);
        thread.start();
        while (!thread.wait(10)) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return thread.result;
    };
    EXPECT_EQ(send(QStringLiteral("corvane://open?screen=history")), HandoverResult::delivered);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), QStringLiteral("corvane://open?screen=history"));
    EXPECT_EQ(send(std::nullopt), HandoverResult::delivered);
    EXPECT_EQ(reopened.count(), 1);
    EXPECT_EQ(send(QString(kMaximumHandoverUrlLength + 1, QLatin1Char('a'))), HandoverResult::refused);
    EXPECT_EQ(opened.count(), 1);
}

TEST(SessionHandover, BackgroundOwnerYieldsTheNameToAWindowInstance) {
    application();
    // One connection per instance, as separate processes would have.
    auto connection = [](const char* name) {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(name));
    };
    SessionHandoverService background(connection("background"));
    ASSERT_TRUE(background.registerOnBus(true, false));
    SessionHandoverService window(connection("window"));
    EXPECT_TRUE(window.registerOnBus(false, true));
    const auto owner = QDBusConnection::sessionBus().interface()->serviceOwner(QString::fromLatin1(kHandoverServiceName));
    EXPECT_EQ(owner.value(), connection("window").baseService());
    SessionHandoverService third(connection("third"));
    EXPECT_FALSE(third.registerOnBus(false, true)) << "a window instance does not give the name away";
}

}  // namespace
}  // namespace corvane::platform
