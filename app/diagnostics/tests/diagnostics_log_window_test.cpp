// The diagnostics log window offscreen over a store in the test session, and
// the shell's shut-down, which must leave the last lines in the file.

#include "app/diagnostics/DiagnosticsLogService.h"
#include "app/diagnostics/DiagnosticsLogWindow.h"
#include "app/tests/app_test_support.h"
#include "shared/model/Localization.h"
#include "shared/shell/AppLog.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Polls until done() holds, and returns false if the cap runs out first. Each round handles
// waiting events, for at most 20 ms, then sleeps 1 ms so other threads get to run. done() is asked
// before the cap, so a condition that already holds returns true without a turn of the event loop.
bool runUntil(const std::function<bool()>& done) {
    QDeadlineTimer cap(60s);  // only ends a hung test
    while (!done()) {
        if (cap.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A file that cannot be opened reads as an empty string, just as an empty file does.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The interface language as the environment gives it, for one test.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const char* lang) {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            // Copied before the unset, which may invalidate getenv's pointer; a variable that was
            // not set is not saved and so stays unset afterwards.
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
            unsetenv(name);
        }
        // LANG ranks below the other three, so it only decides once they are gone.
        setenv("LANG", lang, 1);
        setPolishLanguageOverride(std::nullopt);
    }
    // LANG goes first because it may not have been set before; if it was, the loop puts its old
    // value back.
    ~ScopedLanguage() {
        unsetenv("LANG");
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

class DiagnosticsLogWindowTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        test::application();
    }
    DiagnosticsLogStore::Options options() {
        DiagnosticsLogStore::Options o;
        o.storageURL = testDirectory() / "Corvane" / "diagnostics-log.v1.json";
        o.exportDirectory = testDirectory() / "Scratch";
        return o;
    }
    template <class T>
    static T* child(const QWidget& window, const char* name) {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString listText(const DiagnosticsLogWindow& window) {
        return child<QTextBrowser>(window, "diagnostics-log-entries")->toPlainText();
    }
};

TEST_F(DiagnosticsLogWindowTest, AnEmptyLogInEnglishAndInPolish) {
    DiagnosticsLogStore store(options());
    {
        ScopedLanguage english("en_GB.UTF-8");
        DiagnosticsLogWindow window(store);
        // A child of a hidden window is never visible, so without this the warning check below
        // would pass whatever the window did.
        window.show();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Diagnostics log"));
        EXPECT_EQ(listText(window), QStringLiteral("No app logs recorded yet."));
        EXPECT_FALSE(child<QPushButton>(window, "diagnostics-log-export")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(window, "diagnostics-log-open-folder")->isEnabled());
        EXPECT_FALSE(child<QPushButton>(window, "diagnostics-log-clear")->isEnabled());
        EXPECT_TRUE(child<QPushButton>(window, "diagnostics-log-done")->isEnabled());
        EXPECT_FALSE(child<QWidget>(window, "diagnostics-log-persist-warning")->isVisible());
    }
    ScopedLanguage polish("pl_PL.UTF-8");
    DiagnosticsLogWindow window(store);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Dziennik diagnostyczny"));
    EXPECT_EQ(listText(window), QStringLiteral("Brak zapisanych logów."));
    EXPECT_EQ(child<QPushButton>(window, "diagnostics-log-done")->text(), QStringLiteral("Gotowe"));
}

TEST_F(DiagnosticsLogWindowTest, ListsNewEntriesOnTopAndClearsOnlyWhenConfirmed) {
    ScopedLanguage english("en_GB.UTF-8");
    DiagnosticsLogStore store(options());
    store.append(AppLogLevel::info, "app", "app launched");
    DiagnosticsLogWindow window(store);
    window.show();
    ASSERT_TRUE(window.exportFile());
    EXPECT_NE(readText(*window.exportFile()).find("[INFO]  app: app launched"), std::string::npos);

    std::this_thread::sleep_for(2ms);  // a later timestamp than the first entry
    store.append(AppLogLevel::error, "refresh", "refresh failed status=503");
    // The new entry may reach the list only through the event loop, so the test turns it until the
    // text appears.
    ASSERT_TRUE(runUntil([&] { return listText(window).contains(QStringLiteral("status=503")); }));
    EXPECT_LT(listText(window).indexOf(QStringLiteral("status=503")), listText(window).indexOf(QStringLiteral("app launched")));
    EXPECT_NE(readText(*window.exportFile()).find("refresh failed status=503"), std::string::npos)
        << "every change writes a fresh export";

    auto* clear = child<QPushButton>(window, "diagnostics-log-clear");
    // Queued before the click, because click() returns only after the dialog has closed; the zero
    // timer then fires inside the dialog's own event loop, where the box is the active modal
    // widget. Buttons are picked by role, so their wording does not matter.
    auto answer = [](QMessageBox::ButtonRole role) {
        QTimer::singleShot(0, [role] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QStringLiteral("Clear diagnostics log?"));
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == role) button->click();
        });
    };
    answer(QMessageBox::RejectRole);
    clear->click();
    EXPECT_EQ(store.entries().size(), 2u) << "cancelling changes nothing";

    answer(QMessageBox::DestructiveRole);
    clear->click();
    // No runUntil here: the clearing must have reached the store, the list and the export by the
    // time click() returns.
    EXPECT_TRUE(store.entries().empty());
    EXPECT_EQ(listText(window), QStringLiteral("No app logs recorded yet."));
    EXPECT_FALSE(clear->isEnabled());
    ASSERT_TRUE(window.exportFile());
    EXPECT_EQ(readText(*window.exportFile()), "") << "the export after a clear is empty";
}

TEST_F(DiagnosticsLogWindowTest, QuittingWritesTheLinesLoggedJustBefore) {
    test::FakeShell shell;
    const auto o = options();
    // The service outlives the reading of the file below, so its destruction cannot be what wrote
    // the lines.
    auto service = std::make_unique<DiagnosticsLogService>(o);
    AppLifecycle lifecycle({shell.autoRefresh, shell.localNetwork, shell.onboarding, shell.notifications, shell.quiet,
                            shell.quiet, shell.quiet, shell.relayPublisher, shell.syncDaemon, *service});
    // join() makes sure the line is logged before the shut-down begins, while anything it queued
    // for this thread is still undelivered.
    std::thread([] { AppLog::error("refresh failed status=503", "refresh"); }).join();
    lifecycle.performTerminationSideEffects();  // no turn of the event loop in between

    const std::string file = readText(*o.storageURL);
    EXPECT_NE(file.find("refresh failed status=503"), std::string::npos) << file;
    // The test never logs this line itself; it has to come from the shut-down.
    EXPECT_NE(file.find("app terminating"), std::string::npos) << file;
}

}  // namespace
}  // namespace corvane
