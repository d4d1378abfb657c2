/*
 * Checks login items and the hand-over by their effects: files in a temporary configuration
 * folder, calls recorded by a fake systemd manager, verdicts of real desktop tools, and requests
 * crossing a session bus. The login-item cases share a fixture that supplies the folder and, where
 * a case asks for it, starts the fake on its own thread; what the fake records is read under its
 * mutex. A LoginItemResult is empty on success, so ASSERT_FALSE around a call means it worked. The
 * hand-over cases register real services and read the outcome from return values and signals.
 */
#include "platform/qt/session/login_items.h"
#include "platform/qt/session/session_handover.h"
#include "platform/qt/session/widget_host_login_item.h"
#include "testing/fake_systemd_manager.h"
#include "testing/spawned_tool.h"
#include "testing/test_root.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;
using corvane::testing::FakeManagerThread;

// Made on first use and never deleted; argc and argv are static because QCoreApplication keeps
// referring to them.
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
    // Not part of SetUp, because some cases need a bus without a manager. The acquire holds the
    // test until the fake signals that it is ready, so the first call cannot come too early.
    void startFake() {
        fake = std::make_unique<FakeManagerThread>();
        fake->start();
        fake->ready.acquire();
    }
    void TearDown() override {
        // Ends the thread's loop and waits for it before the fixture destroys the object; cases
        // that never started the fake skip this.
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
    // A relative path, a line break that would add a second Exec key, and an empty path.
    for (const std::string bad : {"corvane", "/bin/corvane\nExec=/bin/sh", ""}) {
        const auto error = xdg_autostart::setEnabled(true, config, bad);
        ASSERT_TRUE(error) << bad;
        EXPECT_EQ(error->kind, LoginItemError::Kind::unsafeExecutablePath);
    }
    EXPECT_FALSE(fs::exists(xdg_autostart::entryPath(config)));
}

// The widget host's entry over the states a person's autostart folder can
// be in: each step's state before, what keeping it does, and the file after.
TEST_F(LoginItemsTest, WidgetHostEntryFollowsThePlacedWidgets) {
    namespace wa = widget_host_autostart;
    const std::string host = "/opt/Corvane Apps/bin/corvane-widget";
    const fs::path entry = wa::entryPath(config);
    EXPECT_EQ(entry, config / "autostart" / "dev.fennory.corvane.widget.desktop");
    auto write = [&](const std::string& text) {
        fs::create_directories(entry.parent_path());
        std::ofstream(entry, std::ios::trunc) << text;
    };
    const std::string turnedOff = *wa::entryText(host) + "Hidden=true\n";
    const std::string turnedOffGnome = [&] {
        std::string text = *wa::entryText(host);
        // 30 is the length of the text searched for: 25 characters of key and 5 of =true.
        text.replace(text.find("X-GNOME-Autostart-enabled=true"), 30, "X-GNOME-Autostart-enabled=false");
        return text;
    }();
    // One row: before edits the disk, stateBefore is what state() must then report, placed is what
    // keep() is told, and after is the whole text expected in the file.
    struct Step {
        const char* name;
        std::function<void()> before;
        wa::EntryState stateBefore;
        bool placed;
        std::optional<std::string> after;  // absent: no file
    };
    // The rows form one sequence on one file. A row with an empty before starts from what the
    // previous row left: the second writes the entry, the third finds it current, and the last
    // finds the text switched off the GNOME way still there.
    const std::vector<Step> steps{
        {"nothing placed, no entry", [] {}, wa::EntryState::absent, false, std::nullopt},
        {"the first widget writes it", [] {}, wa::EntryState::absent, true, wa::entryText(host)},
        {"kept as it is", [] {}, wa::EntryState::current, true, wa::entryText(host)},
        {"another install's entry is replaced", [&] { write(*wa::entryText("/usr/bin/corvane-widget")); },
         wa::EntryState::outdated, true, wa::entryText(host)},
        {"switched off in the desktop's settings: left alone", [&] { write(turnedOff); }, wa::EntryState::turnedOff,
         true, turnedOff},
        {"switched off the GNOME way: left alone", [&] { write(turnedOffGnome); }, wa::EntryState::turnedOff, true,
         turnedOffGnome},
        {"the last widget gone removes even a switched-off one", [] {}, wa::EntryState::turnedOff, false,
         std::nullopt},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        // The state is relative to host: a well-formed entry for /usr/bin/corvane-widget counts as
        // outdated.
        EXPECT_EQ(wa::state(config, host), step.stateBefore);
        EXPECT_FALSE(wa::keep(step.placed, config, host));
        if (step.after) {
            EXPECT_EQ(slurp(entry), *step.after);
        } else {
            EXPECT_FALSE(fs::exists(entry));
        }
    }

    // What is written starts this host and is a valid desktop entry.
    ASSERT_FALSE(wa::keep(true, config, host));
    const std::string text = slurp(entry);
    // The leading line break anchors the key, since Exec= also occurs inside TryExec=. Exec
    // carries the quoted path, TryExec the plain one.
    EXPECT_NE(text.find("\nExec=\"/opt/Corvane Apps/bin/corvane-widget\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTryExec=/opt/Corvane Apps/bin/corvane-widget\n"), std::string::npos) << text;
    const auto validate = corvane::testing::runTool({"desktop-file-validate", entry.string()});
    EXPECT_EQ(validate.code, 0) << validate.output;
    EXPECT_EQ(validate.output.find("error"), std::string::npos) << validate.output;
    EXPECT_EQ(fs::status(entry).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    // A folder where the entry goes is reported, not replaced; without a
    // configuration folder nothing is written.
    ASSERT_FALSE(wa::keep(false, config, host));
    fs::create_directories(entry);
    EXPECT_EQ(wa::state(config, host), wa::EntryState::unreadable);
    const auto error = wa::keep(true, config, host);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, LoginItemError::Kind::fileSystem);
    EXPECT_TRUE(fs::is_directory(entry));
    EXPECT_TRUE(wa::keep(true, std::nullopt, host));
    // A fresh folder holds no blocking directory, so the relative path alone accounts for the
    // error.
    EXPECT_TRUE(wa::keep(true, makeTempDir("other"), "corvane-widget"));  // not an absolute path
}

TEST(LoginItemQuoting, ReservedCharactersAreEscaped) {
    EXPECT_EQ(quotedDesktopExecArgument("/a b/$x`y\"%z\\"), std::optional<std::string>("\"/a b/\\$x\\`y\\\"%%z\\\\\""));
    // systemd expands $ variables and % specifiers, so each sign is doubled: $x becomes $$x and %z
    // becomes %%z. The quote and the backslash get a backslash.
    EXPECT_EQ(quotedSystemdArgument("/a b/$x\"%z\\"), std::optional<std::string>("\"/a b/$$x\\\"%%z\\\\\""));
    EXPECT_FALSE(quotedSystemdArgument("/a\tb"));
    // A plain string value has no quotes or field codes: the space and %y stay, and only the
    // backslash is doubled.
    EXPECT_EQ(desktopEntryStringValue("/a b/\\x%y"), std::optional<std::string>("/a b/\\\\x%y"));
    EXPECT_FALSE(desktopEntryStringValue("/a\nTryExec=/bin/sh"));
    // Unescaped, %i would be replaced by the unit's instance name. The inner space needs no
    // quotes.
    EXPECT_EQ(systemdConditionPath("/a b/%i"), std::optional<std::string>("/a b/%%i"));
    EXPECT_FALSE(systemdConditionPath("/opt/corvane "));  // the parser would drop the space
    EXPECT_FALSE(systemdConditionPath("/a\nExecStart=/bin/sh"));
}

TEST_F(LoginItemsTest, BackgroundUnitIsWrittenEnabledAndRemoved) {
    startFake();
    QDBusConnection bus = QDBusConnection::sessionBus();
    EXPECT_EQ(background_agent::status(config, bus), LoginItemStatus::notRegistered);
    {
        // The list is shared with the fake's thread. The inner scope drops the lock before the
        // next blocking call, which the fake must be free to answer.
        std::lock_guard guard(fake->manager->mutex);
        fake->manager->calls.clear();  // the status asked about a mask
    }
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
        // Only the first three calls are compared, and in order: Reload comes first so that the
        // manager knows the new file by the time it is asked to start the unit.
        EXPECT_EQ(fake->manager->calls.mid(0, 3), (QStringList{"Reload", "EnableUnitFiles", "StartUnit"}));
        fake->manager->masked = true;
    }
    // The unit file is still in place, yet the manager's mask decides the status.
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

// A mask is the user's: enabling is refused with its own kind, turning off
// leaves it, and only an unmask asked for lifts it. Two places a mask lives:
// the user's link in place of the unit file, and one the manager alone knows
// (a runtime mask, or one set for all users).
TEST_F(LoginItemsTest, AMaskedUnitWaitsForApprovalAndOnlyAnUnmaskLiftsIt) {
    startFake();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const fs::path unit = background_agent::unitPath(config);
    // Both rounds set the fake's masked flag; they differ in whether a link also stands in the
    // unit's place. Each ends by enabling and disabling, so the next starts without a unit file.
    for (const bool userLink : {true, false}) {
        SCOPED_TRACE(userLink ? "mask link in the user's folder" : "mask known to the manager only");
        fs::create_directories(unit.parent_path());
        {
            std::lock_guard guard(fake->manager->mutex);
            fake->manager->masked = true;
            fake->manager->enabled = false;
            // Cleared so that the UnmaskUnitFiles check below sees this round's calls alone; the
            // first round does end up making that call.
            fake->manager->calls.clear();
            // Tells the fake which link to delete when it unmasks; the empty path means there is
            // none.
            fake->manager->maskLink = userLink ? unit : fs::path();
        }
        if (userLink) fs::create_symlink("/dev/null", unit);
        EXPECT_EQ(background_agent::status(config, bus), LoginItemStatus::requiresApproval);

        const auto refused = background_agent::setEnabled(true, config, exe, bus);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->kind, LoginItemError::Kind::masked);
        // symlink_status looks at the link itself; following it would report on /dev/null instead.
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(unit)), userLink) << "the mask is not overwritten";
        if (!userLink) {
            EXPECT_FALSE(fs::exists(unit)) << "the refused enable takes its file back";
        }
        EXPECT_EQ(background_agent::status(config, bus), LoginItemStatus::requiresApproval);

        ASSERT_FALSE(background_agent::setEnabled(false, config, exe, bus));
        EXPECT_EQ(background_agent::status(config, bus), LoginItemStatus::requiresApproval) << "off keeps the mask";
        {
            std::lock_guard guard(fake->manager->mutex);
            EXPECT_FALSE(fake->manager->calls.contains("UnmaskUnitFiles"));
        }

        ASSERT_FALSE(background_agent::unmask(config, bus));
        // exists() on the path would follow a link; on symlink_status it is false only when no
        // link is left either.
        EXPECT_FALSE(fs::exists(fs::symlink_status(unit)));
        EXPECT_EQ(background_agent::status(config, bus), LoginItemStatus::notRegistered);
        ASSERT_FALSE(background_agent::setEnabled(true, config, exe, bus));
        EXPECT_EQ(background_agent::status(config, bus), LoginItemStatus::enabled);
        ASSERT_FALSE(background_agent::setEnabled(false, config, exe, bus));
    }
}

TEST_F(LoginItemsTest, AMaskTheManagerCannotLiftIsReported) {
    startFake();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const fs::path unit = background_agent::unitPath(config);
    fs::create_directories(unit.parent_path());
    fs::create_symlink("/dev/null", unit);  // the fake lifts its flag but leaves this link
    {
        std::lock_guard guard(fake->manager->mutex);
        fake->manager->masked = true;
    }
    // The manager accepts the request, but the link still blocks the unit, so the result goes by
    // what is left on disk.
    const auto error = background_agent::unmask(config, bus);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, LoginItemError::Kind::masked);
    {
        std::lock_guard guard(fake->manager->mutex);
        EXPECT_EQ(fake->manager->calls.count("UnmaskUnitFiles"), 2) << "persistent and runtime";
    }
    // A name under which no connection was opened gives an unconnected QDBusConnection. The arrow
    // needs an error to be present, since a success would be an empty optional.
    EXPECT_EQ(background_agent::unmask(config, QDBusConnection(QStringLiteral("none")))->kind,
              LoginItemError::Kind::serviceManagerUnavailable);
}

TEST_F(LoginItemsTest, RefusedEnableLeavesNoUnitBehind) {
    startFake();
    {
        std::lock_guard guard(fake->manager->mutex);
        fake->manager->refuse = QStringLiteral("EnableUnitFiles");
    }
    // The file is written before the manager is asked to enable it, so a refusal has to take it
    // back.
    const auto error = background_agent::setEnabled(true, config, exe, QDBusConnection::sessionBus());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, LoginItemError::Kind::serviceManagerRefused);
    EXPECT_FALSE(fs::exists(background_agent::unitPath(config)));
}

TEST_F(LoginItemsTest, WithoutAServiceManagerEnablingFails) {
    // startFake was not called, so no manager answers on this bus. The wait is limited to 2000 ms
    // in place of the default 10000.
    const auto error = background_agent::setEnabled(true, config, exe, QDBusConnection::sessionBus(), 2000);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, LoginItemError::Kind::serviceManagerUnavailable);
    EXPECT_FALSE(fs::exists(background_agent::unitPath(config)));
    // A unit file with no manager to ask cannot be confirmed.
    fs::create_directories(background_agent::unitPath(config).parent_path());
    // A lone section header is enough here: the file is present, and without a manager that gives
    // notFound rather than enabled or notRegistered.
    std::ofstream(background_agent::unitPath(config)) << "[Unit]\n";
    EXPECT_EQ(background_agent::status(config, QDBusConnection::sessionBus()), LoginItemStatus::notFound);
}

// What the session's tools make of the three login items once the package
// is removed: dex starts the autostart entries as a new sign-in does, and
// systemd-analyze evaluates the unit's conditions as the user manager does
// before every start (the restarts too). Installed, all three start; with
// the executables gone (or no longer executable), none does.
TEST_F(LoginItemsTest, AProgramThatWasRemovedIsNotStartedAtLoginNorByTheBackgroundUnit) {
    startFake();
    // The space and the percent sign in the path carry the escaping rules into the checks by real
    // tools: an unescaped % would be read as a specifier or field code.
    const fs::path bin = makeTempDir("usr") / "Corvane Apps 100%" / "bin";
    const fs::path program = bin / "corvane", host = bin / "corvane-widget";
    auto install = [&] {
        fs::create_directories(bin);
        for (const fs::path& exe : {program, host}) {
            std::ofstream(exe) << "#!/bin/sh\nexit 0\n";
            // A file made by ofstream has no execute bit, and the unit's condition needs one.
            fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
        }
    };
    install();
    // The three items are written once. The states below change only the executables, so the same
    // files must start, stay quiet and start again.
    ASSERT_FALSE(xdg_autostart::setEnabled(true, config, program.string()));
    ASSERT_FALSE(widget_host_autostart::keep(true, config, host.string()));
    ASSERT_FALSE(background_agent::setEnabled(true, config, program.string(), QDBusConnection::sessionBus()));
    const fs::path unit = background_agent::unitPath(config);
    ASSERT_TRUE(fs::is_regular_file(unit));

    // An empty system folder keeps the machine's own autostart entries out of dex's listing.
    const fs::path noSystemEntries = makeTempDir("xdg-config-dirs"), runtime = makeTempDir("runtime");
    fs::permissions(runtime, fs::perms::owner_all);
    auto run = [&](const QString& tool, const QStringList& arguments) {
        std::vector<std::string> argv{tool.toStdString()};
        for (const QString& a : arguments) argv.push_back(a.toStdString());
        const auto ran = corvane::testing::runTool(
            argv, {{"XDG_CONFIG_HOME", config.string()},
                   {"XDG_CONFIG_DIRS", noSystemEntries.string()},
                   {"XDG_RUNTIME_DIR", runtime.string()},
                   // The unit's folder first, then the manager's usual ones (the trailing colon).
                   {"SYSTEMD_UNIT_PATH", unit.parent_path().string() + ":"}});
        EXPECT_NE(ran.code, -1) << tool.toStdString() << " did not finish";
        return std::pair{ran.code, QString::fromStdString(ran.output)};
    };
    auto startedAtLogin = [&](const fs::path& entry) {
        const auto [code, out] = run(QStringLiteral("dex"), {"--autostart", "--dry-run", "--verbose"});
        EXPECT_EQ(code, 0) << out.toStdString();
        return out.contains(QStringLiteral("Autostart file: ") + QString::fromStdString(entry.string()) + '\n');
    };
    auto unitStarts = [&] {
        const auto [code, out] = run(QStringLiteral("systemd-analyze"),
                                     {"--user", "condition", QStringLiteral("--unit=") + background_agent::unitName});
        // The condition must show up in the output, so that a tool that failed for another reason
        // does not pass for a unit held back.
        EXPECT_TRUE(out.contains(QStringLiteral("ConditionFileIsExecutable="))) << out.toStdString();
        return code == 0;
    };

    struct State {
        const char* name;
        std::function<void()> make;
        bool unitStarts;
        std::optional<bool> entriesStart;  // absent: dex only looks for the file
    };
    // The states run in this order on one folder. Reinstalling after the removal shows that the
    // untouched files work again; the last state leaves program at 0600, present but not
    // executable.
    const State states[] = {
        {"installed", [] {}, true, true},
        {"removed", [&] { fs::remove_all(bin); }, false, false},
        {"installed again", install, true, true},
        {"left without its execute bit",
         [&] { fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write); }, false, std::nullopt},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        state.make();
        EXPECT_EQ(unitStarts(), state.unitStarts);
        if (!state.entriesStart) continue;
        EXPECT_EQ(startedAtLogin(xdg_autostart::entryPath(config)), *state.entriesStart);
        EXPECT_EQ(startedAtLogin(widget_host_autostart::entryPath(config)), *state.entriesStart);
    }

    // Both written files are what their tools accept.
    install();
    // verify also checks that the ExecStart command can be run, so the program was reinstalled
    // after the last state took its execute bit.
    const auto [verified, complaints] = run(QStringLiteral("systemd-analyze"),
                                            {"--user", "verify", QString::fromStdString(unit.string())});
    EXPECT_EQ(verified, 0) << complaints.toStdString();
    // The manager also loads the machine's own units; only ours must be clean.
    EXPECT_FALSE(complaints.contains(QString::fromLatin1(background_agent::unitName))) << complaints.toStdString();
    const auto [valid, remarks] =
        run(QStringLiteral("desktop-file-validate"), {QString::fromStdString(xdg_autostart::entryPath(config).string())});
    EXPECT_EQ(valid, 0) << remarks.toStdString();
    // Stricter than the exit code: a mere hint or warning from the validator fails the test as
    // well.
    EXPECT_TRUE(remarks.trimmed().isEmpty()) << remarks.toStdString();
}

// ---- hand-over ----

TEST(SessionHandover, LinksAndReopensReachTheOwner) {
    application();
    EXPECT_EQ(sendHandover(std::nullopt), HandoverResult::noInstance);
    SessionHandoverService service;
    ASSERT_TRUE(service.registerOnBus(false, true));
    QSignalSpy opened(&service, &SessionHandoverService::openRequested);
    QSignalSpy reopened(&service, &SessionHandoverService::reopenRequested);

    // The sender blocks, so it runs on another thread while this one serves
    // (a standard thread and flag, whose hand-over the thread sanitizer sees).
    auto send = [&](std::optional<QString> url) {
        // Starts as refused, so a result that was never written cannot pass for delivered.
        HandoverResult result = HandoverResult::refused;
        std::atomic<bool> done{false};
        std::thread sender([&] {
            result = sendHandover(url);
            // The release store pairs with the acquire load in the loop: once done reads true, the
            // plain result is visible there as well.
            done.store(true, std::memory_order_release);
        });
        // The service lives on this thread, so its slots run only while events are processed;
        // simply joining the sender would leave it to time out.
        while (!done.load(std::memory_order_acquire)) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        sender.join();
        QCoreApplication::processEvents();
        return result;
    };
    EXPECT_EQ(send(QStringLiteral("corvane://open?screen=history")), HandoverResult::delivered);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), QStringLiteral("corvane://open?screen=history"));
    EXPECT_EQ(send(std::nullopt), HandoverResult::delivered);
    EXPECT_EQ(reopened.count(), 1);
    // 4097 characters, one over the limit: the sender gets an error reply and opened stays at 1.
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
    // Succeeds because both sides agree: the holder allowed replacement and this call asks for it.
    // The third instance asks the same way, but its holder did not allow it.
    EXPECT_TRUE(window.registerOnBus(false, true));
    const auto owner = QDBusConnection::sessionBus().interface()->serviceOwner(QString::fromLatin1(kHandoverServiceName));
    EXPECT_EQ(owner.value(), connection("window").baseService());
    SessionHandoverService third(connection("third"));
    EXPECT_FALSE(third.registerOnBus(false, true)) << "a window instance does not give the name away";
}

}  // namespace
}  // namespace corvane::platform
