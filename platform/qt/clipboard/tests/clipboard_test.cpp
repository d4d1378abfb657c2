// The system clipboard behind ClipboardSource (offscreen platform) and the
// watcher's change and poll paths.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QClipboard>
#include <QSignalSpy>

#include <memory>
#include <vector>

#include "platform/qt/clipboard/clipboard_source.h"

namespace corvane::platform::clipboard_test {
namespace {

class ClipboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static because QGuiApplication keeps references to argc and argv, which must stay valid
        // as long as it exists.
        static int argc = 1;
        static char name[] = "clipboard_test";
        static char* argv[] = {name, nullptr};
        // Created once and left alive: Qt allows a single application object per process, and the
        // clipboard is reached through it.
        if (!QGuiApplication::instance()) app = new QGuiApplication(argc, argv);
    }
    static inline QGuiApplication* app = nullptr;
};

// Reports no changes at all, like a session that never signals.
class SilentSource final : public ClipboardSource {
public:
    std::optional<QString> plainText() const override { return text; }
    void setPlainText(const QString& t) override { text = t; }
    std::optional<QString> text;
};

TEST_F(ClipboardTest, SystemClipboardTextOnlyAndChangeSignal) {
    SystemClipboardSource source;
    QSignalSpy changes(&source, &ClipboardSource::changed);
    source.setPlainText(QStringLiteral("first"));
    EXPECT_EQ(source.plainText(), QStringLiteral("first"));
    // A lower bound, since one setPlainText both clears and sets, and how many signals that gives
    // is up to the platform.
    EXPECT_GE(changes.count(), 1);

    // The clipboard takes ownership of the mime data, so the test doesn't delete it.
    auto* image = new QMimeData;
    image->setImageData(QImage(2, 2, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(image, QClipboard::Clipboard);
    EXPECT_EQ(source.plainText(), std::nullopt);

    // The selection is not the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("selected"), QClipboard::Selection);
    EXPECT_EQ(source.plainText(), std::nullopt);
}

// Copying the same text again is a copy the watcher reports as one, as the
// system clipboard signals it; a poll is no copy.
TEST_F(ClipboardTest, WatcherTellsACopyOfTheSameTextFromAPoll) {
    SystemClipboardSource source;
    std::vector<std::pair<std::optional<QString>, bool>> seen;
    ClipboardWatcher watcher(source, [&](std::optional<QString> t, bool copied) { seen.emplace_back(t, copied); });
    // Puts the text there before the watcher runs, so that the second, identical copy is the one
    // reported.
    source.setPlainText(QStringLiteral("cookie"));
    watcher.start();
    source.setPlainText(QStringLiteral("cookie"));
    ASSERT_FALSE(seen.empty());
    // Looks at the last entry only: the clear inside setPlainText may be reported before the text.
    EXPECT_EQ(seen.back(), std::make_pair(std::optional<QString>(QStringLiteral("cookie")), true));
    // Same text, but asked for directly, so the flag must turn false.
    watcher.checkNow();
    EXPECT_EQ(seen.back(), std::make_pair(std::optional<QString>(QStringLiteral("cookie")), false));
}

TEST_F(ClipboardTest, WatcherChecksOnChangeOnlyWhileRunningAndOnPollWithoutSignal) {
    SystemClipboardSource source;
    std::vector<std::optional<QString>> seen;
    ClipboardWatcher watcher(source, [&](std::optional<QString> t) { seen.push_back(t); });
    source.setPlainText(QStringLiteral("before start"));
    // The signal connection exists since construction, so this proves that running_ filters it.
    EXPECT_TRUE(seen.empty());

    watcher.start();
    source.setPlainText(QStringLiteral("copied"));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), QStringLiteral("copied"));

    watcher.stop();
    // Compares with the count at the stop, as the earlier copy may have left more than one entry.
    const auto count = seen.size();
    source.setPlainText(QStringLiteral("after stop"));
    EXPECT_EQ(seen.size(), count);

    SilentSource silent;
    std::vector<std::optional<QString>> polled;
    ClipboardWatcher poller(silent, [&](std::optional<QString> t) { polled.push_back(t); });
    poller.start();
    EXPECT_TRUE(poller.isRunning());
    silent.setPlainText(QStringLiteral("no signal"));
    poller.checkNow();  // what the one-second tick does
    // Exactly one entry: the source emits nothing, and no event loop runs between start and
    // checkNow that could deliver a timer tick.
    EXPECT_EQ(polled, (std::vector<std::optional<QString>>{QStringLiteral("no signal")}));
}

}  // namespace
}  // namespace corvane::platform::clipboard_test
