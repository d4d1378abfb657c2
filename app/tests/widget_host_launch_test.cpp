// The program's "Add Widget" over the real build: the widget host is found
// where the build puts it beside the program (and the web-view library
// beside the program too), and starting it with a new widget gives that
// widget's file and the autostart entry in the home the host is given; a
// second start leaves the widget to the running host and ends by itself.
// The host outlives the program, so it holds none of the program's
// descriptors (a socket opened without close-on-exec stands for the browser
// engine's, which kept the engine alive after a quit).
#include "app/InstallLayout.h"
#include "platform/qt/widgethost/widget_host_launcher.h"
#include "testing/build_paths.h"
#include "testing/test_root.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;

class WidgetHostLaunchTest : public testing::IsolatedStorageTest {
protected:
    void TearDown() override {
        for (qint64 pid : pids)
            if (pid > 0) ::kill(pid_t(pid), SIGTERM);
        IsolatedStorageTest::TearDown();
    }
    static bool waitFor(const std::function<bool()>& done, int ms = 30'000) {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired()) QThread::msleep(50);
        return done();
    }
    std::vector<qint64> pids;
};

TEST_F(WidgetHostLaunchTest, TheProgramFindsAndStartsTheBuiltWidgetHostWithANewWidget) {
    const QString programFolder = QFileInfo(QString::fromUtf8(testing::buildPath("corvane"))).absolutePath();
    EXPECT_TRUE(QFileInfo::exists(install_layout::browserCandidates(programFolder).first()));
    const platform::WidgetHostLauncher launcher(install_layout::widgetHostCandidates(programFolder));
    ASSERT_TRUE(launcher.executable());
    EXPECT_EQ(fs::canonical(launcher.executable()->toStdString()),
              fs::canonical(testing::buildPath("corvane-widget")));
    EXPECT_FALSE(platform::WidgetHostLauncher({programFolder + QStringLiteral("/nowhere")}).addWidget("small"));

    // The host is a release build: it refuses test storage and keeps to the
    // home it is given.
    const fs::path home = makeTempDir("home");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CORVANE_TEST_ROOT"));
    environment.remove(QStringLiteral("XCTestSessionIdentifier"));
    for (const auto& [name, sub] : {std::pair{"HOME", ""}, std::pair{"XDG_DATA_HOME", "data"},
                                    std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CACHE_HOME", "cache"}})
        environment.insert(QString::fromLatin1(name), QString::fromStdString((home / sub).string()));
    const platform::WidgetHostLauncher started(install_layout::widgetHostCandidates(programFolder), environment);
    const fs::path widgets = home / "data" / "dev.fennory.corvane.mac" / "widgets";
    const fs::path entry = home / "config" / "autostart" / "dev.fennory.corvane.widget.desktop";

    int engine[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, engine), 0);
    const auto host = started.addWidget(QStringLiteral("small"));
    ASSERT_TRUE(host);
    pids.push_back(*host);
    ASSERT_TRUE(waitFor([&] { return fs::exists(widgets / "widget-small-1.json") && fs::exists(entry); }));
    const auto inodeOf = [](const fs::path& link) {
        std::error_code ec;
        return fs::read_symlink(link, ec).string();
    };
    const std::string ours = inodeOf("/proc/self/fd/" + std::to_string(engine[1]));
    ASSERT_NE(ours.find("socket:"), std::string::npos) << ours;
    for (const auto& held : fs::directory_iterator("/proc/" + std::to_string(*host) + "/fd"))
        EXPECT_NE(inodeOf(held.path()), ours) << "the host holds the program's socket as " << held.path();
    ::close(engine[0]);
    ::close(engine[1]);

    const auto second = started.addWidget(QStringLiteral("large"));
    ASSERT_TRUE(second);
    pids.push_back(*second);
    ASSERT_TRUE(waitFor([&] { return fs::exists(widgets / "widget-large-1.json"); }));
    // The second start ends by itself; the first stays the host.
    EXPECT_TRUE(waitFor([&] { return ::kill(pid_t(*second), 0) != 0; }, 15'000));
    EXPECT_EQ(::kill(pid_t(*host), 0), 0);
}

}  // namespace
}  // namespace corvane
