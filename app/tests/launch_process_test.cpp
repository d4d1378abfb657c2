// Two real program processes on one test root, over one session bus.
#include "app/LaunchLease.h"
#include "app/tests/app_test_support.h"
#include "testing/fake_desktop_portal.h"
#include "testing/test_root.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "platform/base/atomic_file.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/store/PersistenceCoordinator.h"
#include "testing/build_paths.h"
#include "testing/damaged_files.h"
#include "shared/store/ProviderStore.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace corvane {
namespace {

using namespace std::chrono_literals;

class LaunchProcessTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        test::application();
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "needs a session bus";
    }
    void TearDown() override {
        for (auto& process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(10000)) process->kill();
                process->waitForFinished(5000);
            }
        }
    }
    QProcess& launch(const QStringList& arguments, const QProcessEnvironment& environment =
                                                        QProcessEnvironment::systemEnvironment()) {
        processes.push_back(std::make_unique<QProcess>());
        QProcess& process = *processes.back();
        process.setProgram(QString::fromUtf8(::corvane::testing::buildPath("corvane_testhost")));
        process.setArguments(arguments);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start();
        EXPECT_TRUE(process.waitForStarted(10000));
        return process;
    }
    // Reads stdout lines until one equals `line` (the event loop of this
    // process is not needed: QProcess waits on the pipe).
    static bool waitForLine(QProcess& process, const QByteArray& line, int timeoutMs = 30000) {
        QElapsedTimer clock;
        clock.start();
        QByteArray seen;
        while (clock.elapsed() < timeoutMs) {
            while (process.canReadLine()) {
                const QByteArray got = process.readLine().trimmed();
                if (got == line) return true;
            }
            if (process.state() == QProcess::NotRunning) return false;
            process.waitForReadyRead(200);
        }
        return false;
    }
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(LaunchProcessTest, SecondLaunchHandsItsLinkToTheRunningWindow) {
    QProcess& first = launch({});
    ASSERT_TRUE(waitForLine(first, "ready")) << first.readAllStandardError().toStdString();

    const auto folder = LeasePaths::standard().folder;
    for (const char* name : {"foreground.lock", "producer.lock"}) {
        struct stat st {};
        ASSERT_EQ(::lstat((folder / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode));
    }

    QElapsedTimer clock;
    clock.start();
    QProcess& second = launch({QStringLiteral("corvane://open?screen=history")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // Ten attempts 200 ms apart before handing over.
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_FALSE(second.readAllStandardOutput().contains("ready")) << "no second window";

    EXPECT_TRUE(waitForLine(first, "section history")) << first.readAllStandardError().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

}

TEST_F(LaunchProcessTest, ABackgroundLaunchWaitsWhileTheWindowRunsAndTakesOverWhenItQuits) {
    QProcess& window = launch({});
    ASSERT_TRUE(waitForLine(window, "ready")) << window.readAllStandardError().toStdString();
    // The agent's unit starts it again a minute after each exit: ending at
    // once here meant a process start every minute while a window runs.
    QProcess& background = launch({QStringLiteral("--corvane-background-sync")});
    EXPECT_FALSE(background.waitForFinished(1500)) << "it ended while the window instance runs";
    EXPECT_FALSE(BackgroundProducerLease::acquire(LeasePaths::standard().producer)) << "the window keeps producing";

    window.terminate();
    ASSERT_TRUE(window.waitForFinished(20000));
    // Taken over: it holds the producer lease now, and with the first run
    // unfinished it waits rather than ending.
    QElapsedTimer clock;
    clock.start();
    bool producing = false;
    while (!producing && clock.elapsed() < 20000 && background.state() == QProcess::Running) {
        producing = !BackgroundProducerLease::acquire(LeasePaths::standard().producer);
        if (!producing) background.waitForFinished(100);
    }
    EXPECT_TRUE(producing) << "it did not take over after the window quit";
    EXPECT_FALSE(background.waitForFinished(1500)) << background.readAllStandardError().toStdString();
}

// With the first run unfinished a background launch neither produces nor
// ends (its unit would start it again every minute); a window launch takes
// over from it as from a producing one.
TEST_F(LaunchProcessTest, WindowLaunchTakesOverFromTheBackgroundInstance) {
    QProcess& waiting = launch({QStringLiteral("--corvane-background-sync")});
    ASSERT_FALSE(waiting.waitForFinished(2000)) << "it ended with the first run unfinished";
    EXPECT_FALSE(std::filesystem::exists(CorvaneStorageContext::current().applicationSupportURL({"dev.fennory.corvane.mac", "syncd"})))
        << "no daemon before the first run is finished";
    QProcess& first = launch({});
    ASSERT_TRUE(waitForLine(first, "ready")) << first.readAllStandardError().toStdString();
    ASSERT_TRUE(waiting.waitForFinished(20000)) << "the waiting instance yields to the window";
    EXPECT_EQ(waiting.exitCode(), 0);
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20000));

    auto defaults = CorvaneStorageContext::current().standardDefaults();
    defaults.setBool(QStringLiteral("corvane.onboarding.completed.v1"), true);
    QProcess& producing = launch({QStringLiteral("--corvane-background-sync")});
    ASSERT_FALSE(producing.waitForFinished(1500)) << "runs while no window instance exists";

    QProcess& window = launch({});
    ASSERT_TRUE(waitForLine(window, "ready")) << window.readAllStandardError().toStdString();
    ASSERT_TRUE(producing.waitForFinished(20000)) << "the background instance yields to the window";
    EXPECT_EQ(producing.exitCode(), 0);
}

TEST_F(LaunchProcessTest, EditsMadeRightBeforeQuittingAreInTheStateFile) {
    // Each edit is a save of its own; quitting comes while most are queued.
    constexpr int edits = 200;
    QProcess& window = launch({});
    ASSERT_TRUE(waitForLine(window, "ready")) << window.readAllStandardError().toStdString();
    window.write(QByteArrayLiteral("budget-edits ") + QByteArray::number(edits) + '\n');
    ASSERT_TRUE(window.waitForFinished(60000));
    EXPECT_EQ(window.exitCode(), 0) << window.readAllStandardError().toStdString();
    const auto state = ProviderStorePersistence::load(ProviderStorePersistence::storeURL());
    ASSERT_TRUE(state);
    EXPECT_EQ(state->monthlyBudgetUSD, edits) << "the last edit before quitting was lost";
}

TEST_F(LaunchProcessTest, LaunchMovesALegacyWidgetSnapshotIntoTheSharedFolder) {
    const auto& context = CorvaneStorageContext::current();
    const auto legacyDir = *context.appGroupContainerURL(SpendSnapshot::legacyAppGroupId);
    const auto newFile = *context.appGroupContainerURL(SpendSnapshot::appGroupId) / SpendSnapshot::fileName;
    std::filesystem::create_directories(legacyDir);
    const std::string legacyBytes =
        SpendSnapshot({.writtenAt = dateFromSecondsSince1970(1'800'000'000), .monthlySpend = 12}).encoded();
    ASSERT_TRUE(platform::writeFileAtomically(legacyDir / SpendSnapshot::fileName, legacyBytes));
    ASSERT_FALSE(std::filesystem::exists(newFile));

    QProcess& window = launch({});
    ASSERT_TRUE(waitForLine(window, "ready")) << window.readAllStandardError().toStdString();
    // The flag is the migration's last step; the copied file lands before it.
    auto shared = *context.namedDefaults(SpendSnapshot::appGroupId);
    const auto migrated = [&] {
        shared.sync();
        return shared.boolValue(SpendSnapshot::migrationFlagKey, false);
    };
    QElapsedTimer clock;
    clock.start();
    while (!migrated() && clock.elapsed() < 20000) window.waitForReadyRead(100);
    EXPECT_TRUE(migrated()) << window.readAllStandardError().toStdString();
    ASSERT_TRUE(std::filesystem::exists(newFile));
    auto copied = platform::readFile(newFile, SpendSnapshot::maximumFileBytes);
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied.value(), legacyBytes);
}

// A Polish desktop (decimal comma): the state the program wrote at one launch
// is read at the next, nothing is moved aside, the budget's fraction stays.
TEST_F(LaunchProcessTest, AStateWithFractionsSurvivesRestartsOnAPolishDesktop) {
    const auto state = CorvaneStorageContext::current().providerStateURL();
    std::filesystem::create_directories(state.parent_path());
    ASSERT_TRUE(platform::writeFileAtomically(
        state, std::string_view(R"({"providers":[],"monthlyBudgetUSD":249.25,"refreshIntervalMin":7.5})")));
    QProcessEnvironment polish = QProcessEnvironment::systemEnvironment();
    polish.insert(QStringLiteral("LANG"), QStringLiteral("pl_PL.UTF-8"));
    polish.insert(QStringLiteral("LC_ALL"), QStringLiteral("pl_PL.UTF-8"));
    polish.remove(QStringLiteral("LANGUAGE"));
    for (int run = 1; run <= 2; ++run) {
        QProcess& window = launch({}, polish);
        ASSERT_TRUE(waitForLine(window, "ready")) << run << window.readAllStandardError().toStdString();
        window.terminate();
        ASSERT_TRUE(window.waitForFinished(20000)) << run;
        const std::string errors = window.readAllStandardError().toStdString();
        EXPECT_EQ(errors.find("unreadable"), std::string::npos) << run << errors;
        for (const auto& entry : std::filesystem::directory_iterator(state.parent_path()))
            EXPECT_EQ(entry.path().filename().string().rfind("state.json.unreadable-", 0), std::string::npos)
                << run << entry.path();
        const auto written = nlohmann::json::parse(platform::readFile(state).value());
        EXPECT_EQ(written.at("monthlyBudgetUSD"), 249.25) << run;
        EXPECT_EQ(written.at("refreshIntervalMin"), 7.5) << run;
        EXPECT_GT(written.at("providers").size(), 0u) << run << " (the catalogue joins the stored providers)";
    }
}

// A state file and a settings suite a disk damaged: the program starts, the
// window says which were reset and where each damaged file is kept, both are
// kept as they were, the budget alerts switch comes back from its mirror and
// the shared suite (the installation id) is untouched. Everything the run
// leaves in the storage is the user's alone.
TEST_F(LaunchProcessTest, ADamagedStateFileAndSettingsSuiteAreKeptAsideAndNamedInTheWindow) {
    const auto& context = CorvaneStorageContext::current();
    const auto stateFile = ProviderStorePersistence::storeURL();
    auto standard = context.standardDefaults();
    const auto suiteFile = std::filesystem::path(standard.filePath().toStdString());
    auto shared = *context.appGroupDefaults(std::string(CorvaneStorageContext::sharedGroupIdentifier));
    shared.setBool(QString::fromLatin1(ProviderStore::budgetMonitoringEnabledDefaultsKey), true);
    shared.setString(QStringLiteral("corvane.notifications.v2.installationIdentifier"),
                     QStringLiteral("6F1C2E0A-3B4D-4C5E-8F90-A1B2C3D4E5F6"));
    shared.sync();
    const auto sharedFile = std::filesystem::path(shared.filePath().toStdString());
    const auto sharedBytes = platform::readFile(sharedFile, 1 << 20);
    ASSERT_TRUE(sharedBytes);

    // Sound files first, then one NUL byte in the middle of each.
    auto sound = CorvanePersistedState{};
    sound.monthlyBudgetUSD = 150;
    sound.budgetMonitoringEnabled = true;
    ASSERT_TRUE(ProviderStorePersistence::save(sound, stateFile));
    const auto stateBytes = platform::readFile(stateFile, 1 << 24);
    standard.setBool(QStringLiteral("corvane.onboarding.completed.v1"), true);
    standard.setDouble(QString::fromLatin1(ProviderStore::refreshIntervalDefaultsKey), 15);
    standard.sync();
    const auto suiteBytes = platform::readFile(suiteFile, 1 << 20);
    ASSERT_TRUE(stateBytes && suiteBytes);
    const auto other = testDirectory() / "other.txt";
    const auto damagedState = testing::damageFile(stateFile, testing::DamageForm::oneNulByte, stateBytes.value(), other);
    const auto damagedSuite = testing::damageFile(suiteFile, testing::DamageForm::oneNulByte, suiteBytes.value(), other);

    QProcess& window = launch({});
    ASSERT_TRUE(waitForLine(window, "ready")) << window.readAllStandardError().toStdString();
    QStringList notices;
    for (int attempt = 0; attempt < 50 && notices.size() < 2; ++attempt) {
        notices.clear();
        window.write("notices\n");
        QElapsedTimer clock;
        clock.start();
        for (bool ended = false; !ended && clock.elapsed() < 10000;) {
            while (window.canReadLine()) {
                const QString line = QString::fromUtf8(window.readLine().trimmed());
                if (line == "notices end") ended = true;
                else if (line.startsWith("notice ")) notices << line.mid(7);
            }
            if (!ended) window.waitForReadyRead(100);
        }
    }
    const auto stateCopy = testing::keptAsideCopyOf(stateFile);
    const auto suiteCopy = testing::keptAsideCopyOf(suiteFile);
    testing::expectKeptAsIs(damagedState, stateCopy);
    testing::expectKeptAsIs(damagedSuite, suiteCopy);
    ASSERT_TRUE(stateCopy && suiteCopy);
    ASSERT_EQ(notices.size(), 2) << notices.join("\n").toStdString();
    // In the interface's language, each naming its kept copy.
    auto namingCopy = [&](const std::filesystem::path& copy) {
        return std::count_if(notices.begin(), notices.end(),
                             [&](const QString& n) { return n.contains(QString::fromStdString(copy.string())); });
    };
    EXPECT_EQ(namingCopy(*stateCopy), 1) << notices.join("\n").toStdString();
    EXPECT_EQ(namingCopy(*suiteCopy), 1) << notices.join("\n").toStdString();

    window.terminate();
    ASSERT_TRUE(window.waitForFinished(20000));
    EXPECT_EQ(window.exitCode(), 0) << window.readAllStandardError().toStdString();

    // The rest is as it was: the switch's mirror brought it back, and the
    // shared suite with the installation id was not touched.
    const auto state = ProviderStorePersistence::load(stateFile);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->budgetMonitoringEnabled);
    shared.sync();
    EXPECT_EQ(shared.stringValue(QStringLiteral("corvane.notifications.v2.installationIdentifier")),
              QStringLiteral("6F1C2E0A-3B4D-4C5E-8F90-A1B2C3D4E5F6"));

    // Every file the run left is 0600 and every folder 0700, the kept copies
    // included.
    std::vector<std::string> open;
    for (const auto& root : {stateFile.parent_path(), suiteFile.parent_path(), sharedFile.parent_path(),
                             LeasePaths::standard().folder}) {
        for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::end(it); ++it) {
            struct stat st {};
            if (::lstat(it->path().c_str(), &st) != 0) continue;
            const mode_t mode = st.st_mode & 07777;
            if ((S_ISREG(st.st_mode) && mode != 0600) || (S_ISDIR(st.st_mode) && mode != 0700))
                open.push_back(it->path().string() + " " + std::to_string(mode));
        }
    }
    std::string listed;
    for (const auto& entry : open) listed += entry + "\n";
    EXPECT_TRUE(open.empty()) << listed;
}

TEST_F(LaunchProcessTest, WindowFollowsTheDesktopsDarkOrLightPreferenceWhileItRuns) {
    testing::FakePortalHost portal(1);  // prefer dark
    ASSERT_TRUE(portal.registered());
    QProcess& window = launch({});
    ASSERT_TRUE(waitForLine(window, "kit dark #6ee7b7")) << window.readAllStandardError().toStdString();
    struct Step {
        uint scheme;
        const char* line;
    };
    // No preference leaves the window's own (light) palette.
    for (const Step step : {Step{2, "kit light #059669"}, Step{1, "kit dark #6ee7b7"}, Step{0, "kit light #059669"}}) {
        portal.announce(step.scheme);
        ASSERT_TRUE(waitForLine(window, step.line)) << step.scheme << window.readAllStandardError().toStdString();
    }
}

}  // namespace
}  // namespace corvane
