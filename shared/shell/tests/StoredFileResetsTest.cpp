// Reports of stored files that were put aside: held until the diagnostics
// log is up, noticed in the standard suite for the stores the person works
// with, kept there across a restart until dismissed.
#include "shared/shell/StoredFileResets.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>

#include "platform/base/kept_aside.h"
#include "platform/base/system_log.h"
#include "shared/shell/AppLog.h"
#include "testing/damaged_files.h"
#include "testing/diagnostics_lines.h"
#include "testing/test_root.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Made on the first call and never deleted. argc and argv are static because Qt goes on referring
// to them.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "stored-file-resets-test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// Gives each test its own defaults folder and a capture of the diagnostics lines. The capture is
// an optional so that it can be made once the isolated storage is set up and ended in TearDown,
// not with the fixture.
class StoredFileResetsTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        application();
        folder_ = QString::fromStdString(makeTempDir("defaults").string());
        log_.emplace();
    }
    void TearDown() override { log_.reset(); }

    // Opens the suite by the same name and folder at each call. This is how a later
    // StoredFileResets finds the notices that an earlier one stored.
    platform::UserDefaults standard() { return *platform::UserDefaults::open("standard", folder_); }
    // Processes waiting events before it reads the log, and returns only errors of the "storage"
    // category, so other log lines do not disturb the counts in the tests.
    std::vector<std::string> lines() {
        QCoreApplication::processEvents();
        std::vector<std::string> out;
        for (const auto& line : log_->lines())
            if (line.level == AppLogLevel::error && line.category == "storage") out.push_back(line.message);
        return out;
    }
    // A damaged file of `store`, put aside and reported as its store does.
    platform::StoredFileReset damaged(const std::string& store, const std::string& name) {
        const fs::path file = testDirectory() / name;
        testing::damageFile(file, testing::DamageForm::oneNulByte, R"({"sound":true})", {});
        return platform::keepAsideAndReport(store, file, "does not decode", "starting again");
    }

    QString folder_;
    std::optional<testing::DiagnosticsLines> log_;
};

TEST_F(StoredFileResetsTest, ReportsWaitForTheLogAndNoticesStayUntilDismissedAcrossARestart) {
    // Made before the files are damaged but attached only afterwards, so both reports have to be
    // held in between. Until then neither a notice nor a log line may appear.
    auto resets = std::make_unique<StoredFileResets>();
    const auto state = damaged("state", "state.json");
    const auto widget = damaged("widget", "widget-small-1.json");
    // Both copies must exist, because state.copy is dereferenced further down.
    ASSERT_TRUE(state.copy && widget.copy);
    EXPECT_TRUE(resets->pending().empty());
    EXPECT_TRUE(lines().empty()) << "no diagnostics log yet";

    // The spy is connected before attach(), so a change signalled during that call is counted too.
    QSignalSpy changed(resets.get(), &StoredFileResets::pendingChanged);
    resets->attach(standard());
    QCoreApplication::processEvents();
    const auto logged = lines();
    ASSERT_EQ(logged.size(), 2u);
    // As the log writes it: a path that looks like a user's folder (a clone
    // under /tmp or /home) is hidden there.
    EXPECT_EQ(logged[0], AppLog::redact(state.logLine()));
    EXPECT_EQ(logged[1], AppLog::redact(widget.logLine()));
    auto pending = resets->pending();
    ASSERT_EQ(pending.size(), 1u) << "a widget's reset is only logged";
    EXPECT_EQ(pending[0].store, "state");
    EXPECT_EQ(pending[0].file, state.file.string());
    EXPECT_EQ(pending[0].copy, state.copy->string());
    EXPECT_GE(changed.count(), 1);

    // Reported once attached: straight into the log and the notices.
    const auto settings = damaged("settings", "dev.fennory.corvane.mac.json");
    // Three lines are expected after this: the two held reports and the new one. More would mean
    // that the held ones were logged again.
    QCoreApplication::processEvents();
    EXPECT_EQ(lines().size(), 3u);
    ASSERT_EQ(resets->pending().size(), 2u);

    // A restart: the notices are still there until dismissed.
    resets.reset();
    StoredFileResets again;
    again.attach(standard());
    pending = again.pending();
    ASSERT_EQ(pending.size(), 2u);
    // Notices keep the order of their reports: "state" is at index 0 and "settings" at index 1.
    EXPECT_EQ(pending[1].store, "settings");
    EXPECT_EQ(pending[1].copy, settings.copy->string());
    again.dismissAll();
    EXPECT_TRUE(again.pending().empty());
    // Another object on the same suite shows that the dismissal was stored, not just applied to
    // the list in memory.
    StoredFileResets third;
    third.attach(standard());
    EXPECT_TRUE(third.pending().empty());

    // Only the newest few are kept.
    for (int i = 0; i < StoredFileResets::maxPending + 4; ++i) damaged("hourly-usage", "h" + std::to_string(i) + ".json");
    QCoreApplication::processEvents();
    // The loop made files h0 to h(maxPending + 3), four more than may stay. The list must hold
    // exactly maxPending notices, with the newest at the back.
    pending = third.pending();
    ASSERT_EQ(pending.size(), static_cast<std::size_t>(StoredFileResets::maxPending));
    EXPECT_EQ(pending.back().file, (testDirectory() / ("h" + std::to_string(StoredFileResets::maxPending + 3) + ".json")).string());
}

TEST_F(StoredFileResetsTest, EachNoticedStoreSaysWhatWasResetAndWhereTheCopyIs) {
    const std::string stores[] = {"state", "settings", "hourly-usage", "usage-days", "alert-settings"};
    // Sets drop duplicates, so a size equal to the number of stores proves that no two stores
    // share a title or a body.
    std::set<QString> titles, bodies;
    for (const auto& store : stores) {
        SCOPED_TRACE(store);
        EXPECT_TRUE(StoredFileResets::isNoticed(store));
        const StoredFileResets::Notice kept{store, "/home/ewa/.config/x.json", "/home/ewa/.config/x.json.unreadable-20260105T120304Z", {}};
        const QString body = StoredFileResets::body(kept);
        EXPECT_TRUE(body.contains(QString::fromStdString(kept.copy))) << body.toStdString();
        EXPECT_TRUE(body.contains("Nothing was deleted")) << body.toStdString();
        titles.insert(StoredFileResets::title(kept));
        bodies.insert(body);
        // An empty copy path means that the file could not be moved. The text then has to name the
        // original file, since there is no copy to point to.
        StoredFileResets::Notice stuck = kept;
        stuck.copy.clear();
        const QString left = StoredFileResets::body(stuck);
        EXPECT_TRUE(left.contains(QString::fromStdString(stuck.file))) << left.toStdString();
        EXPECT_TRUE(left.contains("could not be moved aside")) << left.toStdString();
    }
    EXPECT_EQ(titles.size(), std::size(stores)) << "each names what it lost";
    EXPECT_EQ(bodies.size(), std::size(stores));
    // Resets of these stores raise no notice. "widget" is among them, which is why the test above
    // finds two log lines but one notice.
    for (const char* quiet : {"widget", "diagnostics-log", "connection-log", "relay-account", "lease", "alert-ledger",
                              "sharing-credential", "app-group-lock"})
        EXPECT_FALSE(StoredFileResets::isNoticed(quiet)) << quiet;
}

}  // namespace
}  // namespace corvane
