// The desktop's browser opener called from a worker, as a sign-in calls it:
// the address opens on the GUI thread and the answer comes back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "app/signin/OpenAiSignIn.h"
#include "testing/event_wait.h"

namespace corvane {
namespace {

class OpenedUrls : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> urls;
    std::vector<QThread*> threads;

public slots:
    // Runs in whichever thread invokes the slot, so the recorded thread shows where the address
    // was opened. Both vectors grow together: index n in each belongs to the same call.
    void open(const QUrl& url) {
        urls.push_back(url);
        threads.push_back(QThread::currentThread());
    }
};

TEST(DesktopBrowserOpener, FromAWorkerTheAddressOpensOnTheGuiThread) {
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these must
    // outlive the test body.
    static int argc = 1;
    static char name[] = "signin_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    OpenedUrls opened;
    // Qt calls the slot by its name, so renaming open() breaks this without a compile error. No
    // real browser starts while the handler is set.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
    const auto opener = desktopBrowserOpener();

    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = opener("https://auth.example/oauth/authorize?state=s") ? 1 : 0; });
    // The worker's call needs this thread to handle events, so the loop must run before join().
    // The -1 means that no answer has come yet.
    testing::runEventsUntil([&] { return answer >= 0; }, std::chrono::seconds(5));
    worker.join();
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(opener("https://auth.example/again")) << "on the GUI thread it opens at once";
    // Stands ahead of the ASSERT, which returns from the test on failure and would skip the
    // removal.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    ASSERT_EQ(opened.urls.size(), 2u);
    EXPECT_EQ(opened.urls[0], QUrl(QStringLiteral("https://auth.example/oauth/authorize?state=s")));
    EXPECT_EQ(opened.threads[0], QCoreApplication::instance()->thread());
    EXPECT_EQ(opened.threads[1], QCoreApplication::instance()->thread());
}

}  // namespace
}  // namespace corvane

#include "browser_opener_test.moc"
