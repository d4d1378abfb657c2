// The popover's column offscreen: each layout over a fixture store builds at
// 340 px with no child wider than the column and with its parts' object
// names; the View menu's display modes clear the pins; two quick Refresh
// presses make one request per provider against the fake usage service.
#include "app/refresh/tests/refresh_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QToolButton>
#include <QVariantAnimation>

#include "app/MenuBarExtra.h"
#include "app/WindowRouter.h"

#include "app/menubar/MenuBarContentView.h"
#include "app/services/StandardServices.h"
#include "platform/qt/kit/symbols.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedResponse;

QApplication& popoverApplication() {
    static int argc = 1;
    static char name[] = "menubar-popover-test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

platform::UserDefaults defaultsSuiteIn(const std::filesystem::path& folder, const char* name) {
    return *platform::UserDefaults::open(name, QString::fromStdString(folder.string()));
}

class PopoverViewTest : public testing::RefreshTest {
protected:
    void SetUp() override {
        popoverApplication();
        RefreshTest::SetUp();
        windows = std::make_unique<ProviderSortPreferenceStore>(defaultsSuiteIn(makeTempDir("group"), "group"),
                                                                defaultsSuiteIn(makeTempDir("standard"), "standard"));
        router = std::make_unique<CorvaneWindowRouter>(CorvaneDeepLinkRouter::shared());
        refresh = std::make_unique<GatedRefresh>(*refresher);
    }

    MenuBarContentView::Sources sources() {
        return MenuBarContentView::Sources{
            .store = *store,
            .prefs = *menuBar,
            .windows = *windows,
            .history = hourlyUsage,
            .refresh = *refresh,
            .router = *router,
            .coreVersion = [] { return std::string("9.9.9"); },
            .quit = [] {},
        };
    }

    std::unique_ptr<MenuBarContentView> view() {
        auto v = std::make_unique<MenuBarContentView>(sources());
        v->show();
        QApplication::processEvents();
        return v;
    }

    // Subscriptions with several windows, two API accounts and a wallet;
    // without `windows` the subscriptions have read none yet.
    void fixture(bool windows = true) {
        const Date now = dateNow();
        auto& claude = addProvider(ProviderKind::subscription, "claude-subscription");
        claude.displayName = "Claude Subscription";
        for (const auto& [label, f] : std::vector<std::pair<std::string, double>>{
                 {"Current session (5h)", 0.42}, {"Weekly (all models)", 0.81}, {"Weekly (Sonnet)", 0.2}}) {
            UsageState s;
            s.directPercent = f;
            s.resetAt = now + 3h;
            s.lastReadAt = now - 4min;
            claude.windowStates[label] = s;
        }
        auto& codex = addProvider(ProviderKind::subscription, "chatgpt-subscription");
        codex.displayName = "ChatGPT Subscription";
        UsageState w;
        w.directPercent = 0.55;
        w.resetAt = now + 50h;
        w.lastReadAt = now - 4min;
        codex.windowStates["Codex weekly"] = w;
        QuotaWalletState wallet;
        wallet.bankedResetCount = 2;
        wallet.creditsBalance = "12.40";
        wallet.refreshedAt = now - 4min;
        codex.quotaWallet = wallet;
        auto& openai = addProvider(ProviderKind::api, "openai-api", "vault-openai");
        openai.displayName = "OpenAI API";
        openai.apiSpendMTD = 31.5;
        openai.apiSpendFetchedAt = now - 2min;
        // A long unknown name must neither widen the column nor lose its rows.
        auto& gateway = addProvider(ProviderKind::api, "northwind", "vault-northwind");
        gateway.displayName = "Northwind Research Gateway with a rather long display name";
        gateway.apiSpendMTD = 4.25;
        gateway.apiSpendFetchedAt = now - 3min;
        if (!windows) {
            providers[0].windowStates.clear();
            providers[1].windowStates.clear();
        }
        useProviders();
        store->setMonthlyBudgetUSD(100);
        store->setBudgetMonitoringEnabled(true);
        menuBar->setPinnedWindows({{"claude-subscription", "Current session (5h)"}});
    }

    std::unique_ptr<ProviderSortPreferenceStore> windows;
    std::unique_ptr<CorvaneWindowRouter> router;
    std::unique_ptr<GatedRefresh> refresh;
};

// For looking at the layouts: with CORVANE_SHOT_DIR set, each is saved there.
void saveShot(QWidget& widget, const QString& name) {
    const QByteArray folder = qgetenv("CORVANE_SHOT_DIR");
    if (folder.isEmpty()) return;
    widget.grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

// Runs a content-style cross-fade to its end.
void finishStyleTransition(QWidget& column) {
    if (auto* fade = column.findChild<QVariantAnimation*>("popoverStyleTransition"))
        fade->setCurrentTime(fade->duration());
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void expectInsideColumn(const QWidget& column) {
    EXPECT_EQ(column.width(), MenuBarPopover::columnWidth);
    // As tall as its content, so no section is squeezed or overlapped.
    EXPECT_EQ(column.height(), column.layout()->hasHeightForWidth()
                                   ? column.layout()->totalHeightForWidth(column.width())
                                   : column.layout()->totalSizeHint().height());
    for (const QWidget* child : column.findChildren<QWidget*>()) {
        if (!child->isVisible() || child->isWindow()) continue;
        // Scroll areas hold wider strips on purpose; their content is not a column child.
        if (child->parentWidget() && child->parentWidget()->objectName() == "qt_scrollarea_viewport") continue;
        EXPECT_LE(child->width(), MenuBarPopover::columnWidth) << child->metaObject()->className() << " "
                                                               << child->objectName().toStdString();
    }
}

// The popover's window catalogue stores a window selection as soon as there
// are windows: compact and bento then give way to the capacity card. Without
// any window read yet they show their own layouts.
TEST_F(PopoverViewTest, EveryLayoutBuildsInsideTheColumnWithItsParts) {
    const QStringList common = {"popoverHeader", "popoverRefresh", "popoverViewMenu", "popoverOpenMainWindow",
                                "popoverTitle", "popoverAttentionDot", "popoverCoreVersion", "providerFilterStrip",
                                "popoverUsageSection", "popoverOpenCorvane", "popoverQuit", "menuBarDataAge"};
    const QStringList withWindows = {"quotaRail", "pinnedBurnRateLine"};
    struct Layout {
        MenuBarContentStyle style;
        QStringList names;
        QStringList absent;
    };
    const std::vector<Layout> windowed = {
        {MenuBarContentStyle::compact, {"popoverCapacityCard"}, {"popoverBudgetSummary", "popoverProviderList"}},
        {MenuBarContentStyle::bento, {"popoverCapacityCard"}, {"popoverBento"}},
        {MenuBarContentStyle::gauge, {"popoverGauge", "popoverGaugeHero", "gaugeRing", "popoverRiskRow"}, {}},
    };
    const std::vector<Layout> windowless = {
        {MenuBarContentStyle::compact, {"popoverBudgetSummary", "popoverBudgetBar", "popoverProviderList"},
         {"popoverCapacityCard"}},
        {MenuBarContentStyle::bento, {"popoverBento", "popoverBentoTile", "popoverMonthToDate"}, {"popoverCapacityCard"}},
    };
    for (const bool windows : {true, false}) {
        SCOPED_TRACE(windows ? "windows read" : "no window read yet");
        providers.clear();
        this->windows = std::make_unique<ProviderSortPreferenceStore>(
            defaultsSuiteIn(makeTempDir("group"), "group"), defaultsSuiteIn(makeTempDir("standard"), "standard"));
        fixture(windows);
        auto v = view();
        EXPECT_EQ(this->windows->windowSelection().has_value(), windows);
        for (const auto& layout : windows ? windowed : windowless) {
            menuBar->setContentStyle(layout.style);
            v->rebuildNow();
            finishStyleTransition(*v);
            for (const auto& name : common + (windows ? withWindows : QStringList()) + layout.names)
                EXPECT_NE(v->findChild<QWidget*>(name), nullptr) << name.toStdString() << " in style " << int(layout.style);
            for (const auto& name : layout.absent)
                EXPECT_EQ(v->findChild<QWidget*>(name), nullptr) << name.toStdString() << " in style " << int(layout.style);
            expectInsideColumn(*v);
            if (layout.style == MenuBarContentStyle::gauge) {
                // A screen reader hears each window by its spoken name.
                const QString hero = v->findChild<QWidget*>("gaugeRing")->accessibleName();
                EXPECT_TRUE(hero.contains(QStringLiteral(", ")) && hero.endsWith(QLatin1Char('.'))) << hero.toStdString();
                for (auto* risk : v->findChildren<QWidget*>("popoverRiskRow"))
                    EXPECT_TRUE(risk->accessibleName().endsWith(QLatin1Char('.'))) << risk->accessibleName().toStdString();
            }
            saveShot(*v, QStringLiteral("popover-%1%2").arg(int(layout.style)).arg(windows ? "" : "-windowless"));
        }
        const auto* version = v->findChild<QLabel*>("popoverCoreVersion");
        EXPECT_EQ(version->text(), "core 9.9.9");
        EXPECT_EQ(v->findChild<QWidget*>("popoverAttentionDot")->accessibleName(), "All providers up to date");
    }
}

// A new content style cross-fades over 0.22 s (ease in and out) from a picture of the old
// body; other rebuilds swap at once. Every symbol the popover draws has a bundled image.
TEST_F(PopoverViewTest, StyleChangeCrossFadesAndSymbolsAreBundled) {
    fixture();
    auto v = view();
    v->rebuildNow();
    EXPECT_EQ(v->findChild<QVariantAnimation*>("popoverStyleTransition"), nullptr);
    menuBar->setContentStyle(MenuBarContentStyle::gauge);
    v->rebuildNow();
    auto* fade = v->findChild<QVariantAnimation*>("popoverStyleTransition");
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 220);
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::InOutQuad);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    auto* ghost = v->findChild<QLabel*>("popoverStyleGhost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_FALSE(ghost->pixmap().isNull());
    auto* body = v->findChild<QWidget*>("popoverBody");
    ASSERT_NE(body, nullptr);
    EXPECT_NE(body->graphicsEffect(), nullptr);
    EXPECT_NE(body->findChild<QWidget*>("popoverGauge"), nullptr);
    fade->setCurrentTime(110);
    EXPECT_NEAR(static_cast<QGraphicsOpacityEffect*>(body->graphicsEffect())->opacity(), 0.5, 0.01);
    finishStyleTransition(*v);
    EXPECT_EQ(v->findChild<QVariantAnimation*>("popoverStyleTransition"), nullptr);
    EXPECT_EQ(v->findChild<QLabel*>("popoverStyleGhost"), nullptr);
    EXPECT_EQ(v->findChild<QWidget*>("popoverBody")->graphicsEffect(), nullptr);
    expectInsideColumn(*v);

    for (const char* symbol : {"sparkle", "sparkles", "atom", "diamond", "circle.dotted", "circle.hexagongrid",
                               "gauge.with.dots.needle.67percent", "square.grid.2x2", "flame", "pin", "gearshape",
                               "power", "rectangle.expand.vertical", "arrow.counterclockwise", "arrow.clockwise"}) {
        EXPECT_TRUE(platform::Symbols::hasBundledGlyph(QString::fromLatin1(symbol))) << symbol;
        EXPECT_FALSE(platform::Symbols::tintedIcon(QString::fromLatin1(symbol), Qt::black, QSize(12, 12))
                         .pixmap(12, 12)
                         .isNull())
            << symbol;
    }
    EXPECT_FALSE(v->viewMenuButton()->icon().isNull());
    EXPECT_EQ(v->viewMenuButton()->text(), "View");
}

TEST_F(PopoverViewTest, FilterChipAndViewMenuChangeWhatIsShown) {
    // The provider list shows without a window selection, so before any
    // subscription window was read: the two API accounts.
    fixture(/*windows=*/false);
    auto v = view();
    EXPECT_EQ(v->findChildren<QWidget*>("popoverProviderRow").size(), 2);
    v->setProviderSelection(MenuBarProviderSelection::provider("openai-api"));
    EXPECT_EQ(v->findChildren<QWidget*>("popoverProviderRow").size(), 1);

    QMenu* menu = v->viewMenuButton()->menu();
    auto* specific = menu->findChild<QAction*>("popoverMode_specific_window");
    ASSERT_NE(specific, nullptr);
    specific->trigger();
    EXPECT_EQ(menuBar->displayMode(), MenuBarDisplayMode::specificWindow);
    EXPECT_TRUE(menuBar->pinnedWindows().empty());
    menu->findChild<QAction*>("popoverStyle_Gauge")->trigger();
    EXPECT_EQ(menuBar->contentStyle(), MenuBarContentStyle::gauge);
}

// The chips past the column's edge come into view with a mouse's ordinary
// (vertical) wheel, as the strip shows no scroll bar.
TEST_F(PopoverViewTest, VerticalWheelMovesTheFilterStripSideways) {
    fixture();
    auto v = view();
    auto* strip = v->findChild<QScrollArea*>("providerFilterStrip");
    ASSERT_NE(strip, nullptr);
    QScrollBar* bar = strip->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the fixture's chips fit the column; the case needs more";
    const QPointF at(strip->viewport()->width() / 2.0, strip->viewport()->height() / 2.0);
    auto wheel = [&](int dy) {
        QWheelEvent event(at, strip->viewport()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(strip->viewport(), &event);
    };
    wheel(-120);  // down: on to the later chips
    EXPECT_GT(bar->value(), 0);
    for (int i = 0; i < 50; ++i) wheel(-120);
    EXPECT_EQ(bar->value(), bar->maximum());
    for (int i = 0; i < 50; ++i) wheel(120);
    EXPECT_EQ(bar->value(), 0);
}

// The strip scrolled sideways and the control with the focus stay through a
// refresh with the same figures (nothing is made or changed) and one with new
// figures (shown in the same widgets).
TEST_F(PopoverViewTest, ARefreshKeepsTheStripScrolledAndTheWidgetsInPlace) {
    fixture();
    auto v = view();
    QApplication::setActiveWindow(v.get());
    auto* strip = v->findChild<QScrollArea*>("providerFilterStrip");
    ASSERT_NE(strip, nullptr);
    QScrollBar* bar = strip->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    auto* refreshButton = v->findChild<QPushButton*>("popoverRefresh");
    ASSERT_NE(refreshButton, nullptr);
    refreshButton->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    auto widgets = [&] {
        QSet<QWidget*> out;
        for (auto* w : v->findChildren<QWidget*>())
            if (!w->isWindow()) out.insert(w);
        return out;
    };
    const auto before = widgets();
    QWidget* body = v->findChild<QWidget*>("popoverBody");

    useProviders();  // the same figures again
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(widgets(), before);
    EXPECT_EQ(bar->value(), scrolled);

    providers[1].windowStates["Codex weekly"].directPercent = 0.75;
    useProviders();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(v->findChild<QWidget*>("popoverBody"), body);
    EXPECT_EQ(v->findChild<QScrollArea*>("providerFilterStrip"), strip);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(QApplication::focusWidget(), refreshButton);
    bool shown = false;
    for (auto* l : body->findChildren<QLabel*>()) shown = shown || l->text().contains(QStringLiteral("25%"));
    EXPECT_TRUE(shown) << "the new share left";
    for (QWidget* w : before)
        if (!widgets().contains(w)) ADD_FAILURE() << "made again: " << w->metaObject()->className() << " "
                                                  << w->objectName().toStdString();
}

// Lets queued work and timers run for a while, as time passes between clicks.
void waitMs(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The popup opened with nothing connected, then providers connected and
// refreshed while it was closed: opened again it is as tall as its column,
// whose sections lie one below the other instead of over each other (the
// parts a refresh moved in while it was closed were not counted before).
TEST_F(PopoverViewTest, APopupOpenedAgainAfterItsContentGrewIsAsTallAsIt) {
    useProviders();
    MenuBarPopoverContent content(sources());
    MenuBarPopup popup(content, *router);
    const QRect trayIcon(1500, 0, 24, 24);
    popup.showNear(trayIcon);
    waitMs(300);
    const int empty = popup.height();
    popup.hide();
    fixture();
    waitMs(400);
    useProviders();  // a refresh with the same figures
    waitMs(400);
    popup.showNear(trayIcon);
    waitMs(300);
    auto* column = popup.findChild<MenuBarContentView*>();
    ASSERT_NE(column, nullptr);
    EXPECT_GT(column->minimumHeight(), empty);
    EXPECT_EQ(popup.height(), column->height());
    expectInsideColumn(*column);
    saveShot(popup, QStringLiteral("popup-opened-again"));
}

TEST_F(PopoverViewTest, TwoRefreshPressesMakeOneRequestPerProvider) {
    server.on("GET", "/api/organizations/org-1/usage",
              ScriptedResponse::json(200, R"({"five_hour":{"utilization":42,"resets_at":"2099-01-01T00:00:00Z"}})"));
    server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
    KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
    KeychainVault::write("claude_ai_org_id", "org-1");
    addProvider(ProviderKind::subscription, "claude-subscription");
    useProviders();
    auto v = view();
    auto* button = v->findChild<QPushButton*>("popoverRefresh");
    ASSERT_NE(button, nullptr);
    button->click();
    button->click();
    spinUntil([&] { return store->providers().at(0).windowStates.count("Current session (5h)") > 0; });
    spinUntil([&] { return stateWrites.load() > 0; });
    std::size_t usage = 0;
    for (const auto& r : server.requests())
        if (r.target.find("/usage") != std::string::npos) ++usage;
    EXPECT_EQ(usage, 1u);
    v->rebuildNow();
    EXPECT_NE(v->findChild<QWidget*>("quotaRail"), nullptr);
}

}  // namespace
}  // namespace corvane
