// Windows inside the screen's free area, their frame included: the rule as a
// table (a default that fits or not, a smaller screen, a monitor gone, a
// minimum larger than the screen), and on a real display (Xvfb, 1280×900)
// a window and a dialog shown larger than the screen or on a gone monitor,
// and a sheet that grows past the bottom edge once shown.
#include "platform/qt/windowfit/window_fit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QTest>

#include "testing/event_wait.h"

namespace corvane::platform {
namespace {

// An openbox frame: a 20-px title, 1-px sides and a 5-px bottom handle.
const QMargins kOpenbox(1, 20, 1, 5);
const QRect kLaptop(0, 0, 1366, 768);
const QRect kLaptopBelowPanel(0, 32, 1366, 736);

TEST(WindowFitRule, TheFrameLiesInsideTheFreeArea) {
    struct Case {
        const char* name;
        QRect client;
        QMargins frame;
        QSize minimum;
        QList<QRect> areas;
        QRect expected;
    };
    const Case cases[] = {
        {"a default that fits is kept", QRect(93, 60, 1180, 620), kOpenbox, {820, 600}, {kLaptop},
         QRect(93, 60, 1180, 620)},
        {"a default taller than the screen takes its height less the frame", QRect(93, -26, 1180, 820), kOpenbox,
         {820, 600}, {kLaptop}, QRect(93, 20, 1180, 743)},
        {"below a panel", QRect(93, 0, 1180, 820), kOpenbox, {820, 600}, {kLaptopBelowPanel},
         QRect(93, 52, 1180, 711)},
        {"2560×1600 at twice the scale", QRect(50, 0, 1180, 820), kOpenbox, {820, 600}, {QRect(0, 0, 1280, 800)},
         QRect(50, 20, 1180, 775)},
        {"the frame's right side past the edge", QRect(886, 100, 480, 500), kOpenbox, {}, {kLaptop},
         QRect(885, 100, 480, 500)},
        {"a saved place on a smaller screen", QRect(1500, 900, 800, 600), kOpenbox, {}, {kLaptop},
         QRect(565, 163, 800, 600)},
        {"a saved place on a monitor gone goes to the primary", QRect(2200, 300, 900, 700), kOpenbox, {},
         {kLaptop, QRect(-1280, 0, 1280, 1024)}, QRect(465, 63, 900, 700)},
        {"on the monitor holding most of it", QRect(-900, 100, 900, 600), kOpenbox, {},
         {kLaptop, QRect(-1280, 0, 1280, 1024)}, QRect(-901, 100, 900, 600)},
        {"wider than the screen as well", QRect(0, 0, 1600, 1000), kOpenbox, {}, {kLaptop},
         QRect(1, 20, 1364, 743)},
        {"a minimum larger than the area keeps the top left", QRect(200, 200, 900, 900), kOpenbox, {900, 800},
         {QRect(0, 0, 800, 600)}, QRect(1, 20, 900, 800)},
        {"no frame known", QRect(0, 0, 1180, 820), QMargins(), {820, 600}, {kLaptop}, QRect(0, 0, 1180, 768)},
        {"no screen: left as it is", QRect(10, 10, 1180, 820), kOpenbox, {}, {}, QRect(10, 10, 1180, 820)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect fit = fittedOnScreens(c.client, c.frame, c.minimum, c.areas);
        EXPECT_EQ(fit, c.expected) << fit.x() << "," << fit.y() << " " << fit.width() << "x" << fit.height();
        if (!c.areas.isEmpty() && c.minimum.height() <= c.areas.front().height()) {
            EXPECT_TRUE(areaFor(fit.marginsAdded(c.frame), c.areas)->contains(fit.marginsAdded(c.frame)));
        }
    }
}

QApplication& displayApp() {
    static int argc = 1;
    static char name[] = "platform_window_fit_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "xcb");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class WindowFitOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs a display";
        displayApp();
        keepWindowsOnScreen();
        area = QGuiApplication::primaryScreen()->availableGeometry();
    }
    bool inside(const QWidget& window) const { return area.contains(window.frameGeometry()); }
    QRect area;
};

TEST_F(WindowFitOnDisplay, WindowsShownLargerThanTheScreenOrOffItOpenInside) {
    QWidget main;
    main.setMinimumSize(820, 600);
    main.resize(1180, area.height() + 100);
    QDialog onGoneMonitor;
    onGoneMonitor.setGeometry(area.right() + 900, 200, 500, 400);
    QWidget free;
    free.resize(400, 300);
    for (QWidget* window : {&main, static_cast<QWidget*>(&onGoneMonitor), &free}) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(inside(*window)) << window->metaObject()->className();
    }
    EXPECT_EQ(main.height(), area.height());
    EXPECT_EQ(main.width(), 1180);
    EXPECT_EQ(onGoneMonitor.size(), QSize(500, 400));
    EXPECT_EQ(free.size(), QSize(400, 300));
    // A window that keeps itself on screen is left where it asked to be.
    QWidget own(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    own.setProperty(placesItselfProperty, true);
    own.setGeometry(area.right() - 100, 40, 300, 200);
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    EXPECT_EQ(own.geometry().x(), area.right() - 100);
}

// A sheet that follows its content grows, long after it was shown, past the
// bottom edge: it comes back inside. A window moved partly off the screen
// afterwards stays where it was put.
TEST_F(WindowFitOnDisplay, ASheetThatGrowsPastTheEdgeIsBroughtBack) {
    QDialog sheet;
    sheet.setGeometry(300, area.bottom() - 420, 600, 400);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    corvane::testing::runEventsFor(std::chrono::milliseconds(2100));
    sheet.resize(600, 700);
    ASSERT_TRUE(corvane::testing::runEventsUntil([&] { return inside(sheet); }, std::chrono::seconds(2)))
        << sheet.frameGeometry().y() << "+" << sheet.frameGeometry().height();
    EXPECT_EQ(sheet.height(), 700);
    sheet.move(area.right() - 200, sheet.y());
    corvane::testing::runEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(sheet.x(), area.right() - 200);
}

}  // namespace
}  // namespace corvane::platform
