// The Privacy page offscreen: the switches write where their owners read,
// and delete-all waits for the refresh in flight (none starts after it),
// stops the publisher, empties the isolated storage except the live leases,
// shows a title that reports the result and quits after it; files that
// cannot be removed give the partial-failure title.

#include "app/Autostart.h"
#include "app/LaunchLease.h"
#include "app/screens/inventory/DataInventoryScreen.h"
#include "app/screens/settings/PrivacySettingsPage.h"
#include "app/screens/settings/tests/settings_test_support.h"
#include "app/services/ShellServices.h"
#include "platform/qt/session/widget_host_login_item.h"
#include "shared/kitwidgets/SettingsKit.h"
#include "shared/relay/CloudSnapshotRelayConfig.h"
#include "shared/shell/CrashLogWriter.h"
#include "shared/shell/KeychainVault.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "testing/english_locale.h"
#include "testing/fake_systemd_manager.h"
#include "testing/polish_lookup_probe.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <optional>
#include <set>

extern char** environ;

namespace corvane {
namespace {
namespace fs = std::filesystem;

using testing::application;

// Counts stops and ignores the rest of the interface, so delete-all can be timed against it
// without a publisher doing work.
class StoppingPublisher final : public RelayPublisher {
public:
    // Stays 0 while delete-all waits for a refresh and must be exactly 1 once the wipe has
    // reported, so a second stop fails the test as well.
    int stops = 0;
    void bindAccount(const std::optional<std::string>&) override {}
    void start() override {}
    void stop() override { ++stops; }
};

// A refresh that is in flight until the test ends it; once stopped it
// starts nothing more (the process's gate, tested with the refresh).
class InFlightRefresh final : public StandardRefresh {
public:
    using StandardRefresh::run;
    // The count rises before the stopped check, so a request made after the stop still shows in
    // runs. Such a request is then dropped and its callback is never called.
    void run(std::function<void()> done) override {
        ++runs;
        if (stopped) return;
        pending.push_back(std::move(done));
    }
    // Blocks new runs at once but only stores the continuation. It fires from finish() alone, even
    // when nothing is pending, so the test decides when the caller may go on.
    void stopThen(std::function<void()> then) override {
        ++stops;
        stopped = true;
        idle.push_back(std::move(then));
    }
    // Closes the gate without a continuation and without raising stops, which counts stopThen
    // calls only.
    void stop() override { stopped = true; }
    // Ends the refresh in flight: its completions, then whoever waits for idle.
    void finish() {
        // The exchange empties the member before the callbacks run, so a callback that calls run
        // or stopThen appends to a fresh vector, not to the one being walked. Completions go
        // first: a stopThen made from inside one lands in idle and is still served by the next
        // loop.
        for (auto& done : std::exchange(pending, {})) done();
        for (auto& then : std::exchange(idle, {})) then();
    }
    // Set by stop and stopThen and never cleared, so an instance serves one shutdown.
    bool stopped = false;
    int stops = 0;
    int runs = 0;
    std::vector<std::function<void()>> pending;
    std::vector<std::function<void()>> idle;
};

// Creates the missing parent folders and writes one byte, replacing a file already there. The
// stream is a temporary, closed at the end of its statement, so the file is complete on disk when
// this returns.
void put(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// A provider named by its slug, with or without a keyring entry.
Provider provider(ProviderKind kind, std::string name, std::optional<std::string> key) {
    ProviderInit init;
    init.kind = kind;
    // Copied here and moved from in the next line. In the other order the slug would be taken from
    // a moved-from string.
    init.slug = name;
    init.displayName = std::move(name);
    init.vaultKey = std::move(key);
    return Provider(init);
}

// The real keyring calls, each noting whether it came on the GUI thread.
class ThreadNotingKeychain final : public settings::WipeKeychain {
public:
    // The comma runs note() first and returns the value of the real call, so a call is counted
    // before the keyring is touched.
    std::vector<std::string> listKeys() override { return note(), real().listKeys(); }
    void removeKey(const std::string& key) override { note(), real().removeKey(key); }
    std::vector<std::pair<std::string, std::string>> listItems() override { return note(), real().listItems(); }
    void removeItem(const std::string& service, const std::string& account) override {
        note(), real().removeItem(service, account);
    }
    // Compared before and after the alert is answered, to show that the second pass went to the
    // keyring again.
    int calls() const { return calls_; }
    int callsOnTheGuiThread() const { return onGui_; }

private:
    // Passing through to the page's usual keyring means that a removal made here is real:
    // KeychainVault::list() comes back empty afterwards.
    static settings::WipeKeychain& real() { return settings::vaultKeychain(); }
    void note() {
        ++calls_;
        // The application object's thread is taken as the GUI thread, so an application must exist
        // before the first call. SetUp sees to that.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++onGui_;
    }
    // Atomic because the wipe calls in from another thread while the test reads the counters on
    // its own.
    std::atomic<int> calls_{0};
    std::atomic<int> onGui_{0};
};

// Gives each test fresh storage, a store with no providers and a counting publisher. The services
// only borrow the store and the publisher; being declared last they are destroyed first, so they
// do not outlive what they point to. The refresh is not set here; the test that needs one sets it.
class PrivacySettingsPageTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        // Comes first so that the store built below already finds the isolated storage and not
        // that of the user.
        IsolatedStorageTest::SetUp();
        application();
        store_ = std::make_unique<ProviderStore>();
        // Starts from an empty list, which the inventory tests rely on when they expect the notice
        // that no providers are configured.
        store_->setProviders({});
        services_.store = store_.get();
        services_.relayPublisher = &publisher_;
    }
    std::unique_ptr<ProviderStore> store_;
    StoppingPublisher publisher_;
    ScreenServices services_;
};

// Clicks each switch on and off and reads the store straight after each click, with no waiting, so
// a write put off to a later event would fail. It relies on the flags being off in a fresh store,
// since the first click must give true.
TEST_F(PrivacySettingsPageTest, SwitchesWriteTheirFlagAndTheCrashOptInAtOnce) {
    PrivacySettingsPage page(services_);
    struct Case {
        const char* name;
        // A pointer to member lets one loop body read a different field for each switch, so a
        // switch wired to a neighbour's flag is caught.
        bool PrivacyMode::*flag;
    };
    for (const Case& c : {Case{"settings-privacy-hide-menu-bar", &PrivacyMode::hideOnMenuBar},
                          Case{"settings-privacy-hide-overview", &PrivacyMode::hideInOverview},
                          Case{"settings-privacy-hide-widget", &PrivacyMode::hideOnWidget},
                          Case{"settings-privacy-hide-costs", &PrivacyMode::hideCosts},
                          Case{"settings-privacy-hide-budget", &PrivacyMode::hideBudget}}) {
        auto* toggle = page.findChild<SettingsToggleControl*>(QString::fromLatin1(c.name));
        ASSERT_NE(toggle, nullptr) << c.name;
        toggle->toggle()->click();
        EXPECT_TRUE(store_->privacy().*(c.flag)) << c.name;
        toggle->toggle()->click();
        EXPECT_FALSE(store_->privacy().*(c.flag)) << c.name;
    }
    auto* crash = page.findChild<SettingsToggleControl*>(QStringLiteral("settings-privacy-crash-files"));
    ASSERT_NE(crash, nullptr);
    crash->toggle()->click();
    EXPECT_TRUE(CorvaneStorageContext::current().standardDefaults().boolValue(
        QString::fromLatin1(CrashLogWriter::optInKey), false));
    EXPECT_NE(page.findChild<QPushButton*>(QStringLiteral("settings-privacy-delete-all")), nullptr);
}

// Opted in at launch (the handlers are installed), then the switch is
// flipped in the same run and the process dies of a signal. The dying run is
// this case again in a process started afresh: a fork of this one could
// inherit a lock another of its threads held (the allocator's, under the
// address sanitizer) and hang.
TEST_F(PrivacySettingsPageTest, TheCrashFileSwitchActsOnASignalCrashInTheSameRun) {
    // Tells the two roles apart: unset in the run that does the checking, and 1 or 2 in the
    // process it starts, giving the number of clicks before the crash.
    constexpr const char* kFlips = "CORVANE_TEST_CRASH_SWITCH_FLIPS";
    // This branch is the started process. It never returns to the test framework: it ends by the
    // signal or through _exit.
    if (const char* flips = std::getenv(kFlips)) {
        PrivacySettingsPage page(services_);
        auto* crash = page.findChild<SettingsToggleControl*>(QStringLiteral("settings-privacy-crash-files"));
        // A switch that is missing or off ends the process normally with code 3. The parent then
        // sees an exit and not a signal (a raw wait status of 768), so a broken setup cannot pass
        // for a crash without a file.
        if (crash == nullptr || !crash->isOn()) ::_exit(3);
        // Installed while the switch is still on, before the clicks. The clicks therefore test
        // whether handlers already in place heed a later change, not whether they get installed.
        CrashLogWriter::installIfOptedIn();
        // The switch starts on, so one click leaves it off and two leave it on again.
        for (int i = 0; i < std::atoi(flips); ++i) crash->toggle()->click();
        ::raise(SIGSEGV);
        ::_exit(0);
    }
    const fs::path crashes = CorvaneStorageContext::current().applicationSupportURL(
        {std::string(CorvaneStorageContext::programFolderName), "crashes"});
    // Counts the entries whose name does not start with a dot. A missing folder sets the error
    // code and yields an empty range, so it counts as 0 and does not throw.
    auto crashFiles = [&] {
        int n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(crashes, ec)) n += e.path().filename().string()[0] != '.';
        return n;
    };
    struct Case {
        int flips;
        int files;
    };
    // The started process must be this very binary, so its path is read from the link Linux keeps
    // for the running program. The filter below limits it to this one test.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=PrivacySettingsPageTest.TheCrashFileSwitchActsOnASignalCrashInTheSameRun";
    // One flip ends switched off and must leave no file; two flips end switched on and must leave
    // exactly one.
    for (const Case c : {Case{1, 0}, Case{2, 1}}) {
        // Cleared each round, so a file from an earlier round cannot be counted in this one.
        fs::remove_all(crashes);
        // Set again each round because the started process shares this storage and its clicks
        // write the same flag. It must be on before the start, or the child leaves with code 3.
        CorvaneStorageContext::current().standardDefaults().setBool(QString::fromLatin1(CrashLogWriter::optInKey), true);
        // The same storage: the test root and session are in the environment it inherits.
        std::vector<std::string> env;
        // The environment is an array closed by a null pointer. It is copied into owned strings so
        // that the flip count can be added without changing this process.
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back(std::string(kFlips) + "=" + std::to_string(c.flips));
        std::vector<char*> envp, argv{const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};
        // Pointers are taken only now that env is complete. An earlier one could dangle, because a
        // push_back may reallocate and move the strings.
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t child = -1;
        // Starts a new process image and does not go on in a copy of this one, so no lock held by
        // another thread here comes along.
        ASSERT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
        int status = 0;
        // Blocks until the process is gone, so whatever its crash handler writes is finished
        // before the files are counted.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Expected in both rounds: with the switch on or off, the process must still die of the
        // signal itself, not exit or carry on.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
        EXPECT_EQ(crashFiles(), c.files) << c.flips << " flips";
    }
}

// Walks through both passes of the wipe: the first ends in the alert, the second runs between the
// click on Ok and the quit. A file saved in between must be gone as well, and the keyring must be
// asked off the GUI thread both times.
TEST_F(PrivacySettingsPageTest, DeleteAllStopsWorkersEmptiesStorageAndQuitsAfterTheAlert) {
    const auto& context = CorvaneStorageContext::current();
    const std::string program(CorvaneStorageContext::programFolderName);
    const fs::path support = context.applicationSupportURL({program});
    const LeasePaths leases = LeasePaths::standard();
    // The lease files are planted like the other files but must survive, as the check on the
    // producer lease shows further down.
    put(leases.foreground);
    put(leases.producer);
    put(support / "state.json");
    put(support / "syncd" / "identity.json");
    put(*context.cachesURL({program}) / "prices.json");
    put(*context.appGroupContainerURL(std::string(CorvaneStorageContext::sharedGroupIdentifier)) / "snapshot.json");
    // Emptied before the write, so the list found empty after the wipe speaks of this test's entry
    // and not of leftovers from another test in the process.
    KeychainVault::resetInMemoryStores();
    KeychainVault::write("chatgpt_access_token", "t");

    std::optional<int> quitStatus;
    ThreadNotingKeychain keychain;
    // The callback stands in for quitting the application, so the status can be recorded while the
    // test process lives on.
    PrivacySettingsPage page(services_, nullptr, [&](int status) { quitStatus = status; }, &keychain);
    QString title;
    QObject::connect(&page, &PrivacySettingsPage::wipeFinished, [&](const QString& t, const QString&) { title = t; });
    page.deleteAllConfirmed();
    // The wipe reports later, as part of it runs on another thread. The title starts empty, so a
    // non-empty one marks the end; the assertion after this turns a timeout into a failure.
    testing::eventually([&] { return !title.isEmpty(); }, std::chrono::seconds(20));
    ASSERT_FALSE(title.isEmpty());
    EXPECT_EQ(publisher_.stops, 1);
    EXPECT_TRUE(title.startsWith(QStringLiteral("All local Corvane data deleted"))) << title.toStdString();
    EXPECT_FALSE(fs::exists(support / "state.json"));
    EXPECT_FALSE(fs::exists(support / "syncd"));
    EXPECT_TRUE(fs::exists(leases.producer));
    EXPECT_TRUE(KeychainVault::list().empty());

    // The title is already known here, yet nothing may quit until the alert has been answered.
    EXPECT_FALSE(quitStatus);
    put(support / "state.json");  // a save that landed while the alert was open
    QMessageBox* alert = page.findChild<QMessageBox*>(QStringLiteral("settings-privacy-delete-result"));
    ASSERT_NE(alert, nullptr);
    // Read before the click, so that calls made by the second pass can only come on top of it.
    const int firstPassCalls = keychain.calls();
    alert->button(QMessageBox::Ok)->click();
    testing::eventually([&] { return quitStatus.has_value(); }, std::chrono::seconds(20));
    // An optional compared with 0 is also unequal when empty, so this fails both on a wrong status
    // and on no quit at all.
    EXPECT_EQ(quitStatus, 0);
    EXPECT_FALSE(fs::exists(support / "state.json"));
    EXPECT_GT(keychain.calls(), firstPassCalls) << "the second pass asks the keyring again";
    EXPECT_EQ(keychain.callsOnTheGuiThread(), 0) << "both passes off the GUI thread";
}

// Holds a refresh open by hand and checks the order: refresh stopped first, publisher stopped and
// files removed only after it has ended.
TEST_F(PrivacySettingsPageTest, DeleteAllWaitsForTheRefreshInFlightAndNoneStartsAfterIt) {
    const std::string program(CorvaneStorageContext::programFolderName);
    const fs::path state = CorvaneStorageContext::current().applicationSupportURL({program}) / "state.json";
    InFlightRefresh refresh;
    services_.refresh = &refresh;
    // Leaves one completion pending and brings runs to 1, the value it must still have at the end.
    refresh.run([] {});  // running when delete-all starts

    std::optional<int> quitStatus;
    PrivacySettingsPage page(services_, nullptr, [&](int status) { quitStatus = status; });
    QString title;
    QObject::connect(&page, &PrivacySettingsPage::wipeFinished, [&](const QString& t, const QString&) { title = t; });
    page.deleteAllConfirmed();
    // Gives work queued on this thread a chance to run, so the zero and the empty title below mean
    // that delete-all is waiting, not that its events had no turn yet.
    QApplication::processEvents();
    EXPECT_EQ(refresh.stops, 1);
    EXPECT_EQ(publisher_.stops, 0) << "the other workers were stopped before the refresh ended";
    EXPECT_TRUE(title.isEmpty()) << "the delete ran before the refresh ended";

    put(state);  // the refresh's commit as it ends
    // Releases the continuation given to stopThen. The file was put down just before, so finding
    // it gone proves that the removal came after the refresh's last write.
    refresh.finish();
    testing::eventually([&] { return !title.isEmpty(); }, std::chrono::seconds(20));
    ASSERT_FALSE(title.isEmpty());
    EXPECT_EQ(publisher_.stops, 1);
    EXPECT_FALSE(fs::exists(state));

    auto* alert = page.findChild<QMessageBox*>(QStringLiteral("settings-privacy-delete-result"));
    ASSERT_NE(alert, nullptr);
    alert->button(QMessageBox::Ok)->click();
    testing::eventually([&] { return quitStatus.has_value(); }, std::chrono::seconds(20));
    EXPECT_EQ(quitStatus, 0);
    // The one run is the test's own. A request refused by the stopped gate would count too, so
    // this also rules out an attempt.
    EXPECT_EQ(refresh.runs, 1) << "delete-all started a refresh";
    EXPECT_EQ(refresh.stops, 1);
}

// Both login items on, over the stand-in systemd manager and the private
// configuration folder the test runs in.
TEST_F(PrivacySettingsPageTest, DeleteAllTurnsOffBackgroundSyncAndStartAtLoginAndSaysWhenItCannot) {
    const auto config = CorvaneStorageContext::FileManager::defaultManager().configDirectory();
    ASSERT_TRUE(config);
    const fs::path unit = platform::background_agent::unitPath(*config);
    const fs::path entry = platform::xdg_autostart::entryPath(*config);
    // The refused manager call, whether the wipe should report success, and whether the unit file
    // should still be there afterwards.
    struct Case {
        const char* refuse;
        bool succeeded;
        bool unitLeft;
    };
    // In the second round the manager refuses DisableUnitFiles: the unit stays, the title reports
    // partial failure and the message names background sync, while the start-at-login entry must
    // go all the same.
    for (const Case c : {Case{"", true, false}, Case{"DisableUnitFiles", false, true}}) {
        testing::FakeManagerThread fake;
        fake.start();
        // Waits for the fake's thread to report ready, because enabling the agent two lines below
        // already needs the manager.
        fake.ready.acquire();
        // A returned value stands for an error, so an empty result is the success wanted here. The
        // same holds for the start-at-login call.
        ASSERT_FALSE(BackgroundPublisherAgent::setEnabled(true).has_value());
        ASSERT_FALSE(AutostartService::setEnabled(true).has_value());
        ASSERT_TRUE(fs::exists(unit) && fs::exists(entry));
        ASSERT_EQ(BackgroundPublisherAgent::status(), LoginItemStatus::enabled);
        {
            // The manager works in its own thread, so its fields are touched only under its mutex.
            std::lock_guard guard(fake.manager->mutex);
            // Set only after both items were enabled, so the refusal hits delete-all and not the
            // preparation.
            fake.manager->refuse = QString::fromLatin1(c.refuse);
            // Forgets the calls made while enabling. A StopUnit found later can then come only
            // from the wipe.
            fake.manager->calls.clear();
        }
        std::optional<int> quitStatus;
        PrivacySettingsPage page(services_, nullptr, [&](int status) { quitStatus = status; });
        QString title, message;
        QObject::connect(&page, &PrivacySettingsPage::wipeFinished, [&](const QString& t, const QString& m) {
            title = t;
            message = m;
        });
        page.deleteAllConfirmed();
        testing::eventually([&] { return !title.isEmpty(); }, std::chrono::seconds(20));
        ASSERT_FALSE(title.isEmpty()) << c.refuse;
        // Expected in both rounds: a refusal for the sync unit must not keep the other login item
        // alive.
        EXPECT_FALSE(fs::exists(entry)) << "the program would open again at the next login";
        EXPECT_EQ(AutostartService::status(), LoginItemStatus::notRegistered);
        {
            std::lock_guard guard(fake.manager->mutex);
            // The running unit has to be stopped even in the round where disabling it is refused.
            EXPECT_TRUE(fake.manager->calls.contains(QStringLiteral("StopUnit"))) << fake.manager->calls.join(' ').toStdString();
            EXPECT_EQ(fake.manager->enabled, c.unitLeft) << c.refuse;
        }
        EXPECT_EQ(fs::exists(unit), c.unitLeft) << c.refuse;
        if (c.succeeded) {
            EXPECT_TRUE(title.startsWith(QStringLiteral("All local Corvane data deleted"))) << title.toStdString();
        } else {
            EXPECT_EQ(title, QStringLiteral("Some local Corvane data could not be deleted. Corvane quits now."));
            EXPECT_EQ(message, QStringLiteral("Some items could not be removed: Background sync after quitting"));
        }
        auto* alert = page.findChild<QMessageBox*>(QStringLiteral("settings-privacy-delete-result"));
        ASSERT_NE(alert, nullptr);
        alert->button(QMessageBox::Ok)->click();
        testing::eventually([&] { return quitStatus.has_value(); }, std::chrono::seconds(20));
        {
            std::lock_guard guard(fake.manager->mutex);
            // The refusal is lifted before the agent is switched off for cleanup. Otherwise that
            // call would be refused as well and the unit would stay for the next round.
            fake.manager->refuse.clear();
        }
        (void)BackgroundPublisherAgent::setEnabled(false);
        // The thread is asked to end and then waited for, because the fake goes out of scope at
        // the end of this round and its thread must have finished by then.
        fake.quit();
        fake.wait();
    }
}

// A lived-in computer: start at login on, widgets placed (their host's entry
// written as a running host leaves it, its lease, the widget files), notices
// shown and queued. The Data Inventory names each of these files, itself or
// by the folder it lies in, and delete-all leaves none, so nothing of the
// program starts at the next login, also when no widget host was running to
// see its files go.
TEST_F(PrivacySettingsPageTest, TheInventoryNamesEveryFileKeptAndDeleteAllLeavesNothingToStartAtLogin) {
    // The row titles are compared as English text, so the locale is fixed before the screen is
    // built.
    testing::ScopedEnglishLocale english;
    const auto& context = CorvaneStorageContext::current();
    const auto config = CorvaneStorageContext::FileManager::defaultManager().configDirectory();
    ASSERT_TRUE(config);
    const fs::path support = context.applicationSupportURL({std::string(CorvaneStorageContext::programFolderName)});
    ASSERT_FALSE(AutostartService::setEnabled(true));
    // The program path given here is the one the state check at the end asks about.
    ASSERT_FALSE(platform::widget_host_autostart::keep(true, config, "/usr/bin/corvane-widget"));
    struct Kept {
        const char* what;
        fs::path path;
        const char* row;  // the row naming it by itself; empty: its folder's row
    };
    const Kept kept[] = {
        {"start at login", platform::xdg_autostart::entryPath(*config), "Start at login"},
        {"the widget host at login", platform::widget_host_autostart::entryPath(*config), "Desktop widgets at login"},
        {"the widget host's lease", support / "widget-host.lock", ""},
        {"a placed widget", support / "widgets" / "widget-small-1.json", ""},
        {"notices shown, for their answers after a restart", support / "shown-notifications.json", ""},
        {"queued reminders and the notices shown", support / "scheduled-notifications.json", ""},
        {"the state file", support / "state.json", ""},
    };
    // Plants just the files that are not there yet, so the two login entries written above keep
    // their real content.
    for (const Kept& k : kept)
        if (!fs::exists(k.path)) put(k.path);

    {
        // The screen lives in its own block and is gone before the page is built, so it is checked
        // against the files as they were before the wipe.
        std::unique_ptr<QWidget> screen(makeDataInventoryScreen(services_, nullptr));
        std::vector<std::pair<QString, fs::path>> rows;
        for (auto* row : screen->findChildren<QWidget*>(QStringLiteral("data-inventory-path"))) {
            const auto labels = row->findChildren<QLabel*>();
            // A row is read as a title followed by a path. The count is asserted first because
            // both labels are then taken by index.
            ASSERT_EQ(labels.size(), 2);
            rows.emplace_back(labels[0]->text(), fs::path(labels[1]->text().toStdString()));
        }
        for (const Kept& k : kept) {
            SCOPED_TRACE(k.what);
            const auto named = std::find_if(rows.begin(), rows.end(), [&](const auto& r) {
                // Compares whole path components, not characters. The support folder's row runs
                // out after its last component when held against
                // support/widgets/widget-small-1.json, so it matches; a folder called widget would
                // not match widgets.
                const auto [a, b] = std::mismatch(r.second.begin(), r.second.end(), k.path.begin(), k.path.end());
                return a == r.second.end();  // the file itself or a folder above it
            });
            ASSERT_NE(named, rows.end()) << k.path << " is on no row of the inventory";
            // A file with a title of its own must have a row with exactly its path. The others
            // must be found through the support folder, not through some other parent.
            if (*k.row) {
                EXPECT_EQ(named->first, QString::fromLatin1(k.row));
                EXPECT_EQ(named->second, k.path);
            } else {
                EXPECT_EQ(named->second, support);
            }
        }
    }

    // The alert is left unanswered here, so the checks below see what the first pass alone has
    // removed.
    PrivacySettingsPage page(services_, nullptr, [](int) {});
    QString title;
    QObject::connect(&page, &PrivacySettingsPage::wipeFinished, [&](const QString& t, const QString&) { title = t; });
    page.deleteAllConfirmed();
    testing::eventually([&] { return !title.isEmpty(); }, std::chrono::seconds(20));
    EXPECT_TRUE(title.startsWith(QStringLiteral("All local Corvane data deleted"))) << title.toStdString();
    for (const Kept& k : kept) EXPECT_FALSE(fs::exists(k.path)) << k.what;
    EXPECT_EQ(AutostartService::status(), LoginItemStatus::notRegistered);
    // Asks the owner of the entry as well as the disk, with the same program path as before, and
    // expects absent.
    EXPECT_EQ(platform::widget_host_autostart::state(*config, "/usr/bin/corvane-widget"),
              platform::widget_host_autostart::EntryState::absent);
}

// Removes like the disk does, but leaves the refused files (and so the
// folders above them) in place and reports the removal as failed.
class RefusingFiles final : public settings::WipeFiles {
public:
    // Matched by exact path: a folder counts as blocked because of what the walk finds below it,
    // not because of its own name.
    std::set<fs::path> refused;
    std::error_code remove(const fs::path& path) override {
        bool blocked = false;
        std::error_code ec;
        // Looks at the entry itself and not at a link's target, so a link to a folder is treated
        // as a single entry and its target is not walked. A missing path throws nothing and ends
        // as a successful removal.
        if (fs::is_directory(fs::symlink_status(path, ec))) {
            std::vector<fs::path> below;
            // The entries are gathered first and removed afterwards, because changing a folder
            // while walking it leaves open what the walk reports.
            for (auto it = fs::recursive_directory_iterator(path, ec); it != fs::recursive_directory_iterator();
                 it.increment(ec))
                below.push_back(it->path());
            // The walk lists a folder before its contents, so going backwards removes the contents
            // first. With syncd holding only cert.pem, the file is refused, blocked becomes true
            // and syncd stays.
            for (auto it = below.rbegin(); it != below.rend(); ++it) {
                if (refused.count(*it)) blocked = true;
                else fs::remove(*it, ec);  // a folder still holding a refused file stays
            }
        }
        // By now the other entries below a blocked folder are already gone, so a failure means
        // partly removed and not untouched.
        if (refused.count(path) || blocked) return std::make_error_code(std::errc::permission_denied);
        fs::remove_all(path, ec);
        return {};
    }
};

// Four removals fail, three of them folders and one a single file. The message may name three, the
// rest of the data must go regardless, and the program must still quit.
TEST_F(PrivacySettingsPageTest, UndeletableFilesGiveThePartialFailureTitleNamingThreeAtMost) {
    const auto& context = CorvaneStorageContext::current();
    const std::string program(CorvaneStorageContext::programFolderName);
    const fs::path support = context.applicationSupportURL({program});
    const fs::path diagnostics = context.applicationSupportURL({"Corvane", "diagnostics-log.v1.json"});
    const fs::path caches = *context.cachesURL({program});
    const LeasePaths leases = LeasePaths::standard();
    put(leases.producer);
    put(support / "state.json");
    RefusingFiles files;
    // Two files lie in subfolders of the support folder, one in the caches folder, and the log
    // stands alone. Those are the four items that fail.
    files.refused = {support / "syncd" / "cert.pem", support / "crashes" / "crash-1.json", caches / "prices.json",
                     diagnostics};
    for (const auto& file : files.refused) put(file);

    std::optional<int> quitStatus;
    PrivacySettingsPage page(services_, nullptr, [&](int status) { quitStatus = status; }, nullptr, &files);
    QString title, message;
    QObject::connect(&page, &PrivacySettingsPage::wipeFinished, [&](const QString& t, const QString& m) {
        title = t;
        message = m;
    });
    page.deleteAllConfirmed();
    testing::eventually([&] { return !title.isEmpty(); }, std::chrono::seconds(20));
    EXPECT_EQ(title, QStringLiteral("Some local Corvane data could not be deleted. Corvane quits now."));
    // Four failures; the folders come before the single files, so the log is
    // the one left unnamed (the folders' own order is the directory's).
    const QString lead = QStringLiteral("Some items could not be removed: ");
    // Checked before the text is cut, since mid() below skips exactly as many characters as the
    // lead has.
    ASSERT_TRUE(message.startsWith(lead)) << message.toStdString();
    QStringList named = message.mid(lead.size()).split(QStringLiteral(", "));
    // Sorted because the order in which the folders were visited is not fixed; the comparison is
    // then on names alone.
    named.sort();
    // A blocked folder is reported by its own name and not by the file in it: cert.pem shows as
    // syncd, crash-1.json as crashes, and prices.json as the caches folder.
    EXPECT_EQ(named, (QStringList{"crashes", "dev.fennory.corvane.mac", "syncd"})) << message.toStdString();
    EXPECT_FALSE(fs::exists(support / "state.json"));  // the rest still went
    EXPECT_TRUE(fs::exists(leases.producer));
    for (const auto& file : files.refused) EXPECT_TRUE(fs::exists(file)) << file;

    auto* alert = page.findChild<QMessageBox*>(QStringLiteral("settings-privacy-delete-result"));
    ASSERT_NE(alert, nullptr);
    // The partial result must also look like one, with the warning icon.
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    alert->button(QMessageBox::Ok)->click();
    testing::eventually([&] { return quitStatus.has_value(); }, std::chrono::seconds(20));
    // A partial failure still quits with status 0; the failure is told by the alert, not by the
    // exit status.
    EXPECT_EQ(quitStatus, 0);
}

TEST_F(PrivacySettingsPageTest, TheDataInventoryShowsEveryStoredPathAndNoProviders) {
    std::unique_ptr<QWidget> screen(makeDataInventoryScreen(services_, nullptr));
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->findChild<QLabel*>(QStringLiteral("data-inventory-no-providers")), nullptr);
    auto* title = screen->findChild<QLabel*>(QStringLiteral("data-inventory-title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Data Inventory"));
    ASSERT_NE(screen->findChild<QLabel*>(QStringLiteral("data-inventory-intro")), nullptr);
    QStringList texts;
    // The labels are joined into one text, so the checks below do not depend on which label
    // carries a path or a host.
    for (auto* l : screen->findChildren<QLabel*>()) texts << l->text();
    const QString all = texts.join(QLatin1Char('\n'));
    const auto& context = CorvaneStorageContext::current();
    EXPECT_TRUE(all.contains(QString::fromStdString(
        context.applicationSupportURL({std::string(CorvaneStorageContext::programFolderName)}).string())));
    EXPECT_TRUE(all.contains(QStringLiteral("diagnostics-log.v1.json")));
    // Wording of another platform's storage must not turn up here, nor its home library path
    // below.
    EXPECT_FALSE(all.contains(QStringLiteral("SQLite")));
    EXPECT_FALSE(all.contains(QStringLiteral("~/Library")));
    // The hosts the build's connectors, sign-in and relay talk to.
    ASSERT_NE(screen->findChild<QWidget*>(QStringLiteral("data-inventory-hosts")), nullptr);
    // A lower bound, so hosts can be added without touching the test; the four named next have to
    // be there.
    EXPECT_GE(screen->findChildren<QWidget*>(QStringLiteral("data-inventory-host")).size(), 8);
    for (const char* host : {"api.anthropic.com", "api.openai.com", "openrouter.ai", "auth.openai.com"})
        EXPECT_TRUE(all.contains(QLatin1String(host))) << host;
    // Taken from the relay's configuration and not written out, so the page and the relay cannot
    // drift apart unnoticed.
    EXPECT_TRUE(all.contains(QString::fromStdString(
        relay::CloudSnapshotRelayConfig::baseURL().host().toStdString())));
}

TEST_F(PrivacySettingsPageTest, TheDataInventoryListsTheKeyringItemsThatAreStored) {
    // The count of two further down holds only if nothing is left over from an earlier test.
    KeychainVault::resetInMemoryStores();
    KeychainVault::write("openrouter_api_key", "sk-or-secret-value");
    // Stored under a service and account and not as a plain key, so the list has to cover both
    // kinds.
    KeychainVault::writeGenericPasswordData("corvane_syncd_secret", "default", {'s', '3'},
                                            KeychainVault::GenericPasswordScope::sharedAccessGroup,
                                            KeychainVault::GenericPasswordAccessibility::whenUnlocked);
    std::unique_ptr<QWidget> screen(makeDataInventoryScreen(services_, nullptr));
    auto* card = screen->findChild<QWidget*>(QStringLiteral("data-inventory-keyring"));
    ASSERT_NE(card, nullptr);
    // The list is filled after the screen is built, so the test polls for the first item before it
    // counts.
    testing::eventually(
        [&] { return !card->findChildren<QWidget*>(QStringLiteral("data-inventory-keyring-item")).isEmpty(); },
        std::chrono::seconds(20));
    const auto items = card->findChildren<QWidget*>(QStringLiteral("data-inventory-keyring-item"));
    ASSERT_EQ(items.size(), 2);
    QStringList texts;
    for (auto* l : card->findChildren<QLabel*>()) texts << l->text();
    const QString all = texts.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("openrouter_api_key"))) << all.toStdString();
    // This item is shown by a description, while the plain key above appears under its id.
    EXPECT_TRUE(all.contains(QStringLiteral("LAN daemon pairing secret"))) << all.toStdString();
    // The names of stored items may be shown, their values may not.
    EXPECT_FALSE(all.contains(QStringLiteral("sk-or-secret-value")));
    // The waiting text has to be gone once the items are in.
    EXPECT_FALSE(all.contains(QStringLiteral("Listing the keyring")));
}

TEST_F(PrivacySettingsPageTest, TheApiKeysCardListsApiProvidersWithTheirKeyIdAndPresence) {
    // Three API providers and one subscription, so three rows: OpenRouter with its key stored,
    // Mistral without a key id, and Groq with an id whose key was never written.
    store_->setProviders({provider(ProviderKind::api, "OpenRouter", "openrouter_api_key"),
                          provider(ProviderKind::api, "Mistral", std::nullopt),
                          provider(ProviderKind::api, "Groq", "groq_api_key"),
                          provider(ProviderKind::subscription, "Claude", "claude_subscription_key")});
    KeychainVault::resetInMemoryStores();
    KeychainVault::write("openrouter_api_key", "sk-or-secret-value");
    std::unique_ptr<QWidget> screen(makeDataInventoryScreen(services_, nullptr));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("data-inventory-no-providers")), nullptr);
    // Finds the row in which one label equals the name exactly and returns its labels joined by a
    // bar. An empty result means that no such row exists, which is how absence is tested.
    auto rowText = [&](const QString& name) {
        for (auto* row : screen->findChildren<QWidget*>(QStringLiteral("data-inventory-api-key"))) {
            QStringList texts;
            for (auto* l : row->findChildren<QLabel*>()) texts << l->text();
            if (texts.contains(name)) return texts.join(QLatin1Char('|'));
        }
        return QString();
    };
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("data-inventory-api-key")).size(), 3);
    EXPECT_TRUE(rowText(QStringLiteral("Claude")).isEmpty()) << "a subscription is not listed";
    // Read without polling: with no key id there is nothing to look up, so the text stands as soon
    // as the screen is built.
    EXPECT_TRUE(rowText(QStringLiteral("Mistral")).contains(QStringLiteral("(no key id set)\nno key id assigned")));
    // Presence arrives after the row itself, so the status texts are polled for, here and for
    // Groq.
    EXPECT_TRUE(testing::eventually([&] {
        return rowText(QStringLiteral("OpenRouter"))
            .contains(QStringLiteral("openrouter_api_key\nstored - never logged, never sent off-device"));
    }));
    EXPECT_TRUE(testing::eventually([&] {
        return rowText(QStringLiteral("Groq")).contains(QStringLiteral("groq_api_key\nnot stored — add via Providers tab"));
    }));
    EXPECT_FALSE(rowText(QStringLiteral("OpenRouter")).contains(QStringLiteral("sk-or-secret-value")));
}

// The keys card follows the store while the page is open; presence is read
// when the page is built, so a provider added meanwhile reads "not stored"
// until the page is built again. The fixed statements and the closing lines
// are there, both endpoint groups start collapsed.
TEST_F(PrivacySettingsPageTest, TheDataInventoryFollowsTheStoreAndReadsPresenceWhenBuilt) {
    KeychainVault::resetInMemoryStores();
    KeychainVault::write("openrouter_api_key", "sk-or-secret-value");
    // Stored from the start on purpose. The Groq row added later must still read as not stored,
    // which shows that adding a row does not look in the keyring.
    KeychainVault::write("groq_api_key", "gsk-secret-value");
    store_->setProviders({provider(ProviderKind::api, "OpenRouter", "openrouter_api_key")});
    // Takes the screen as an argument because the test replaces it with a new one near the end.
    auto rowText = [](QWidget* screen, const QString& name) {
        for (auto* row : screen->findChildren<QWidget*>(QStringLiteral("data-inventory-api-key"))) {
            QStringList texts;
            for (auto* l : row->findChildren<QLabel*>()) texts << l->text();
            if (texts.contains(name)) return texts.join(QLatin1Char('|'));
        }
        return QString();
    };
    const QString stored = QStringLiteral("stored - never logged, never sent off-device");
    const QString missing = QStringLiteral("not stored — add via Providers tab");
    std::unique_ptr<QWidget> screen(makeDataInventoryScreen(services_, nullptr));
    // The first presence read has to arrive before the steps begin, as they expect OpenRouter to
    // read as stored without waiting.
    ASSERT_TRUE(testing::eventually([&] { return rowText(screen.get(), QStringLiteral("OpenRouter")).contains(stored); }));

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::pair<const char*, const char*>> rows;  // name, status ("" for absent)
    };
    // The steps build on each other: index 1 is the Groq added by the first step and index 0 is
    // OpenRouter, so they cannot be reordered.
    const Step steps[] = {
        {"an API provider added",
         [&] { store_->modifyProviders([&](auto& ps) { ps.push_back(provider(ProviderKind::api, "Groq", "groq_api_key")); }); },
         {{"OpenRouter", "stored"}, {"Groq", "not stored"}}},
        {"renamed",
         [&] { store_->modifyProviders([](auto& ps) { ps[1].displayName = "Groq Cloud"; }); },
         {{"Groq", ""}, {"Groq Cloud", "not stored"}}},
        {"moved to subscriptions",
         [&] { store_->modifyProviders([](auto& ps) { ps[0].kind = ProviderKind::subscription; }); },
         {{"OpenRouter", ""}, {"Groq Cloud", "not stored"}}},
        {"all removed", [&] { store_->setProviders({}); }, {{"Groq Cloud", ""}}},
    };
    // Nothing is polled in this loop. The rows must be right as soon as the change to the store
    // returns.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        for (const auto& [name, status] : step.rows) {
            const QString text = rowText(screen.get(), QString::fromUtf8(name));
            if (!*status) {
                EXPECT_TRUE(text.isEmpty()) << name << ": " << text.toStdString();
            } else {
                // A status other than "stored" is checked against the text for a missing key.
                EXPECT_TRUE(text.contains(QString::fromUtf8(status) == QLatin1String("stored") ? stored : missing))
                    << name << ": " << text.toStdString();
            }
        }
    }
    ASSERT_NE(screen->findChild<QLabel*>(QStringLiteral("data-inventory-no-providers")), nullptr);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("data-inventory-no-providers"))->text(),
              QStringLiteral("No API providers configured."));

    // Built again: the provider added meanwhile reads its key.
    store_->setProviders({provider(ProviderKind::api, "Groq", "groq_api_key")});
    // The new screen is built before reset destroys the old one, so for a moment two screens
    // follow the same store.
    screen.reset(makeDataInventoryScreen(services_, nullptr));
    EXPECT_TRUE(testing::eventually([&] { return rowText(screen.get(), QStringLiteral("Groq")).contains(stored); }));
    for (auto* text : screen->findChildren<QLabel*>()) EXPECT_FALSE(text->text().contains(QStringLiteral("gsk-secret")));

    // The keys card: its title, the rows, the read attributes last.
    auto* keys = screen->findChild<SettingsCard*>(QStringLiteral("data-inventory-keys"));
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->titleLabel()->text(), QStringLiteral("Keyring entries (service id: dev.fennory.corvane)"));
    // The last entry of the card's layout is taken by position, so this fails if anything is added
    // below the read attributes.
    auto* last = keys->body()->itemAt(keys->body()->count() - 1)->widget();
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->findChildren<QLabel*>().back()->text().startsWith(QStringLiteral("Read with: ")));
    for (const char* card : {"data-inventory-no-inference-proxy", "data-inventory-principles", "data-inventory-local-reads",
                             "data-inventory-not-seen", "data-inventory-local-writes", "data-inventory-outbound"})
        EXPECT_NE(screen->findChild<SettingsCard*>(QString::fromLatin1(card)), nullptr) << card;
    const auto groups = screen->findChildren<QWidget*>(QStringLiteral("data-inventory-endpoints-items"));
    ASSERT_EQ(groups.size(), 2);
    // The screen is never shown, so isVisible() would be false for an open group too. isHidden()
    // tells whether the group itself was hidden.
    for (auto* g : groups) EXPECT_TRUE(g->isHidden()) << "collapsed when built";
    // The first toggle is taken to belong to the first group, so toggles and groups have to be
    // created in the same order.
    auto* open = screen->findChildren<QToolButton*>(QStringLiteral("data-inventory-endpoints-toggle")).first();
    open->click();
    EXPECT_FALSE(groups.first()->isHidden());
    const QString version = screen->findChild<QLabel*>(QStringLiteral("data-inventory-version"))->text();
    // Only the start and the end are fixed; the version number between them may change freely.
    EXPECT_TRUE(version.startsWith(QStringLiteral("Corvane v"))) << version.toStdString();
    EXPECT_TRUE(version.endsWith(QStringLiteral(" \u00b7 app id ") + QString::fromStdString(CorvaneStorageContext::bundleIdentifier())))
        << version.toStdString();
    EXPECT_TRUE(screen->findChild<QLabel*>(QStringLiteral("data-inventory-closing-note"))
                    ->text()
                    .startsWith(QStringLiteral("Open this screen any time something feels off.")));
}

TEST_F(PrivacySettingsPageTest, TheDataInventorySpeaksPolish) {
    // Set up before the screen is built, since the texts are looked up while it is being made.
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    // The key id is left unset, so the row's wording for a missing id is among the texts looked
    // up.
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = "groq";
    init.displayName = "Groq";
    store_->setProviders({Provider(init)});
    std::unique_ptr<QWidget> screen(makeDataInventoryScreen(services_, nullptr));
    // Waits for the keyring list, so the texts that appear only once it is filled are looked up
    // before the final check.
    ASSERT_TRUE(testing::eventually(
        [&] { return !screen->findChildren<QWidget*>(QStringLiteral("data-inventory-keyring-item")).isEmpty(); },
        std::chrono::seconds(20)));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("data-inventory-title"))->text(), QStringLiteral("Inwentarz danych"));
    // Joined into one string so that a failure prints the texts that had no Polish answer and not
    // just their number.
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");
}

}  // namespace
}  // namespace corvane
