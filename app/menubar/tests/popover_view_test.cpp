// The popover's column and the popup's window offscreen (and once on a
// headless weston): each layout over a fixture store builds at 340 px with
// no child wider than the column, with its parts and without gaps; the
// month's money in every list style; the popup as tall as its content and
// whole on the screen; the View menu made once; the chips by keyboard; the
// accessibility walk; two quick Refresh presses make one request per
// provider against the fake usage service.
#include "app/refresh/tests/refresh_test_support.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFile>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QWindow>

#include "app/MenuBarExtra.h"
#include "app/WindowRouter.h"
#include "app/menubar/MenuBarContentView.h"
#include "app/services/StandardServices.h"
#include "platform/qt/kit/symbols.h"
#include "shared/menubar/PopoverPlacement.h"
#include "shared/model/CurrencyFX.h"
#include "shared/model/Localization.h"
#include "shared/kitwidgets/PaceProgressBar.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"
#include "testing/accessibility_walk.h"
#include "testing/cut_texts.h"
#include "testing/english_locale.h"
#include "testing/polish_lookup_probe.h"
#include "testing/event_wait.h"

namespace corvane::popover_view_test {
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

// Each part of a column right below the one before and as tall as it asks:
// nothing spread over a height the content no longer has.
void expectPacked(const QWidget& widget) {
    SCOPED_TRACE(widget.objectName().toStdString());
    auto* box = qobject_cast<QBoxLayout*>(widget.layout());
    ASSERT_NE(box, nullptr);
    const QMargins margins = box->contentsMargins();
    int y = margins.top();
    for (int i = 0; i < box->count(); ++i) {
        QLayoutItem* item = box->itemAt(i);
        QWidget* part = item->widget();
        if (!part || part->isHidden()) continue;
        EXPECT_EQ(part->y(), y) << part->objectName().toStdString();
        const int asked = item->hasHeightForWidth() ? item->heightForWidth(part->width()) : item->sizeHint().height();
        EXPECT_EQ(part->height(), asked) << part->objectName().toStdString();
        y = part->geometry().bottom() + 1 + box->spacing();
    }
    EXPECT_EQ(y - box->spacing() + margins.bottom(), widget.height());
}

// The column, its body and its usage section packed, and the popup as tall
// as the column or, where that does not fit, whole on the screen.
void expectFitted(const MenuBarPopup& popup, const MenuBarContentView& column) {
    expectPacked(column);
    expectPacked(*column.findChild<QWidget*>("popoverBody"));
    expectPacked(*column.findChild<QWidget*>("popoverUsageSection"));
    const QRect screen = popup.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(popup.geometry()));
    if (column.height() <= screen.height() - 2 * MenuBarPopover::screenMargin)
        EXPECT_EQ(popup.height(), column.height());
    else
        EXPECT_EQ(popup.height(), screen.height() - 2 * MenuBarPopover::screenMargin);
}

// The popover's window catalogue stores a window selection as soon as there
// are windows: compact and bento then show the capacity card in place of
// their subscription rows, the month's money above it and the API accounts
// below. Without any window read yet they show their own layouts.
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
    const QStringList money = {"popoverBudgetSummary", "popoverBudgetHeadline", "popoverBudgetBar"};
    const std::vector<Layout> windowed = {
        {MenuBarContentStyle::compact, money + QStringList{"popoverCapacityCard", "popoverAccountList"},
         {"popoverProviderList"}},
        {MenuBarContentStyle::bento, money + QStringList{"popoverCapacityCard", "popoverBento", "popoverMonthToDate"},
         {"popoverProviderList"}},
        {MenuBarContentStyle::gauge, {"popoverGauge", "popoverGaugeHero", "gaugeRing", "popoverRiskRow"},
         {"popoverBudgetSummary"}},
    };
    const std::vector<Layout> windowless = {
        {MenuBarContentStyle::compact, money + QStringList{"popoverProviderList"}, {"popoverCapacityCard"}},
        {MenuBarContentStyle::bento, money + QStringList{"popoverBento", "popoverBentoTile", "popoverMonthToDate"},
         {"popoverCapacityCard"}},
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
            expectPacked(*v);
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

void drain();

// Minutes in a burn rate's "~2h 46m left".
int minutesLeft(const QString& line) {
    const QString left = line.section(QStringLiteral("~"), 1).section(QStringLiteral(" left"), 0, 0);
    int minutes = 0;
    for (const QString& part : left.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        minutes += part.chopped(1).toInt() * (part.endsWith(QLatin1Char('h')) ? 60 : 1);
    return minutes;
}

// With the popup left open and nothing read anew, what the burn-rate line
// says is left counts down with the badge's minute, in the same widget; the
// rate stays that of the last reading.
TEST_F(PopoverViewTest, TheBurnRateLinesTimeLeftCountsDownInPlace) {
    const testing::ScopedEnglishLocale english;
    // Five hours, the first hour 42 % used: out in about 1 h 15 m, long before the reset.
    auto& claude = addProvider(ProviderKind::subscription, "claude-subscription");
    UsageState session;
    session.directPercent = 0.42;
    session.limitWindowSeconds = 18000;
    session.resetAt = dateNow() + 4h;
    session.lastReadAt = dateNow() - 4min;
    claude.windowStates["Current session (5h)"] = session;
    useProviders();
    menuBar->setPinnedWindows({{"claude-subscription", "Current session (5h)"}});
    auto clock = std::make_shared<Date>(dateNow());
    MenuBarContentView v(sources(), [clock] { return *clock; });
    v.show();
    QApplication::processEvents();
    auto lineText = [&]() -> QLabel* {
        auto* line = v.findChild<QWidget*>("pinnedBurnRateLine");
        if (!line) return nullptr;
        for (auto* label : line->findChildren<QLabel*>())
            if (label->text().contains(QStringLiteral(" left"))) return label;
        return nullptr;
    };
    QLabel* text = lineText();
    ASSERT_NE(text, nullptr);
    const QString before = text->text();
    const int left = minutesLeft(before);
    ASSERT_GT(left, 20) << before.toStdString();
    auto* badge = v.findChild<MenuBarDataAgeView*>();
    ASSERT_NE(badge, nullptr);
    *clock += 10min;
    badge->clock().tick();
    drain();
    ASSERT_EQ(lineText(), text) << "the line was made again";
    EXPECT_EQ(minutesLeft(text->text()), left - 10) << before.toStdString() << " then " << text->text().toStdString();
    EXPECT_EQ(text->text().section(QStringLiteral(" "), 0, 0), before.section(QStringLiteral(" "), 0, 0));
}

// A provider whose sign-in expired has a line of its own, with figures or
// without, under its chip and All but not another's; its button leads to
// the provider in the main window.
TEST_F(PopoverViewTest, AnExpiredSignInHasALineThatLeadsToSigningInAgain) {
    const testing::ScopedEnglishLocale english;
    fixture();
    providers[0].claudeAiUsageError = "Claude session expired - reconnect in Providers";
    providers[1].chatgptUsageError = "Codex token unauthorized - reconnect";
    providers[1].windowStates.clear();
    useProviders();
    bool opened = false;
    router->registerMainSceneOpener([&] { opened = true; });
    auto v = view();
    auto lines = [&] {
        std::vector<std::string> out;
        for (auto* line : v->findChildren<QWidget*>("popoverSignInLine")) out.push_back(line->accessibleName().toStdString());
        return out;
    };
    EXPECT_EQ(lines(), (std::vector<std::string>{"Claude: Sign-in expired", "ChatGPT Subscription: Sign-in expired"}));
    saveShot(*v, "popover-sign-in");
    v->setProviderSelection(MenuBarProviderSelection::provider("openai-api"));
    EXPECT_TRUE(lines().empty());
    v->setProviderSelection(MenuBarProviderSelection::provider("chatgpt-subscription"));
    EXPECT_EQ(lines(), (std::vector<std::string>{"ChatGPT Subscription: Sign-in expired"}));
    auto* again = v->findChild<QPushButton*>("popoverSignInAgain");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->accessibleName().toStdString(), "Sign in to ChatGPT Subscription again");
    EXPECT_TRUE(again->focusPolicy() & Qt::TabFocus);
    QSignalSpy section(&CorvaneDeepLinkRouter::shared(), &CorvaneDeepLinkRouter::mainSelectionWritten);
    again->click();
    EXPECT_TRUE(opened);
    ASSERT_EQ(section.size(), 1);
    EXPECT_EQ(section[0][0].toString(), QStringLiteral("providers"));
}

// Chips that do not fit the column's width run on onto another line: each
// whole inside the strip, in the order the arrow keys go through them, and
// the popup as tall as its content with them (here with four accounts, one
// of a long name, and in the suite's Polish run with Polish texts).
TEST_F(PopoverViewTest, TheFilterChipsWrapOntoAnotherLineEachWhole) {
    fixture();
    MenuBarPopoverContent content(sources());
    MenuBarPopup popup(content, *router);
    popup.showNear({});
    drain();
    auto* column = popup.findChild<MenuBarContentView*>();
    auto* strip = column->findChild<QWidget*>("providerFilterStrip");
    ASSERT_NE(strip, nullptr);
    const auto chips = strip->findChildren<QAbstractButton*>("providerFilterChip");
    ASSERT_EQ(chips.size(), 5);
    QSet<int> lines;
    QPoint last(-1, -1);
    for (QAbstractButton* chip : chips) {
        SCOPED_TRACE(chip->accessibleName().toStdString());
        EXPECT_TRUE(strip->rect().contains(chip->geometry())) << "runs past the strip";
        EXPECT_GE(chip->width(), chip->sizeHint().width()) << "squeezed";
        // Reading order: on along the line, then down to the next.
        EXPECT_TRUE(chip->y() > last.y() || (chip->y() == last.y() && chip->x() > last.x()));
        last = chip->pos();
        lines.insert(chip->y());
    }
    EXPECT_GE(lines.size(), 2) << "the fixture's chips fit on one line; the case needs more";
    // A name too long for a chip ends in "…" and is whole on hover.
    const QStringList cut = testing::cutTextFaults(strip);
    EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
    expectFitted(popup, *column);
    // The arrows go through them in that order.
    chips.front()->setFocus(Qt::TabFocusReason);
    for (int i = 1; i < chips.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        EXPECT_EQ(QApplication::focusWidget(), chips[i]);
    }
    saveShot(popup, QStringLiteral("popup-chips-wrapped"));
}

// The quota rail holds figures, not controls, so it is a Tab stop of its
// own, named, and the keys move it: arrows a tile, End and Home to its ends.
TEST_F(PopoverViewTest, TheQuotaRailIsReachedAndScrolledByKeyboard) {
    fixture();
    for (int i = 0; i < 4; ++i) {
        auto& more = addProvider(ProviderKind::subscription, "claude-subscription-" + std::to_string(i));
        more.displayName = "Claude Team " + std::to_string(i);
        more.windowStates["Current session (5h)"] = providers[0].windowStates.at("Current session (5h)");
    }
    useProviders();
    auto v = view();
    QApplication::setActiveWindow(v.get());
    auto* rail = v->findChild<QScrollArea*>("quotaRail");
    ASSERT_NE(rail, nullptr);
    QScrollBar* bar = rail->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the tiles fit the column; the case needs more";
    EXPECT_FALSE(rail->accessibleName().isEmpty());
    EXPECT_FALSE(rail->accessibleDescription().isEmpty());

    // Tab goes round the popup's stops and comes to the rail.
    v->findChild<QPushButton*>("popoverRefresh")->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 60 && QApplication::focusWidget() != rail; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), rail) << "Tab never reached the rail";

    QTest::keyClick(rail, Qt::Key_Right);
    EXPECT_GT(bar->value(), 0);
    const int oneTile = bar->value();
    QTest::keyClick(rail, Qt::Key_Right);
    EXPECT_EQ(bar->value(), std::min(2 * oneTile, bar->maximum()));
    QTest::keyClick(rail, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(rail, Qt::Key_Left);
    EXPECT_LT(bar->value(), bar->maximum());
    QTest::keyClick(rail, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    saveShot(*v, "quota-rail-focused");
}

// The strip and the control with the focus stay through a refresh with the
// same figures (nothing is made or changed) and one with new figures (shown
// in the same widgets).
TEST_F(PopoverViewTest, ARefreshKeepsTheStripAndTheWidgetsInPlace) {
    fixture();
    auto v = view();
    QApplication::setActiveWindow(v.get());
    auto* strip = v->findChild<QWidget*>("providerFilterStrip");
    ASSERT_NE(strip, nullptr);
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

    providers[1].windowStates["Codex weekly"].directPercent = 0.75;
    useProviders();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(v->findChild<QWidget*>("popoverBody"), body);
    EXPECT_EQ(v->findChild<QWidget*>("providerFilterStrip"), strip);
    EXPECT_EQ(QApplication::focusWidget(), refreshButton);
    bool shown = false;
    for (auto* l : body->findChildren<QLabel*>()) shown = shown || l->text().contains(QStringLiteral("25%"));
    EXPECT_TRUE(shown) << "the new share left";
    for (QWidget* w : before)
        if (!widgets().contains(w)) ADD_FAILURE() << "made again: " << w->metaObject()->className() << " "
                                                  << w->objectName().toStdString();
}

// Runs what the event loop holds until nothing more is queued.
void drain() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The popup follows its content whenever it changes, open or closed: opened
// with nothing connected, then providers connected and refreshed while it
// was closed, it opens as tall as its column (the parts a refresh moved in
// while it was closed were not counted once); a chip with fewer rows makes
// it shorter and Bento lays out without gaps while it is open; a provider
// added while it is closed makes it taller at the next opening; a column
// taller than the screen scrolls inside a popup that stays whole on it.
TEST_F(PopoverViewTest, ThePopupFollowsItsContentOpenOrClosedAndStaysOnScreen) {
    useProviders();
    MenuBarPopoverContent content(sources());
    MenuBarPopup popup(content, *router);
    const QRect trayIcon(500, 0, 24, 24);
    popup.showNear(trayIcon);
    drain();
    const int empty = popup.height();
    auto* column = popup.findChild<MenuBarContentView*>();
    ASSERT_NE(column, nullptr);
    expectFitted(popup, *column);
    popup.hide();
    fixture();
    drain();
    useProviders();  // a refresh with the same figures
    drain();
    popup.showNear(trayIcon);
    // Measured before it shows, not corrected after its first picture.
    expectFitted(popup, *column);
    drain();
    EXPECT_GT(column->minimumHeight(), empty);
    expectFitted(popup, *column);
    expectInsideColumn(*column);
    saveShot(popup, QStringLiteral("popup-opened-again"));
    const int all = popup.height();

    column->setProviderSelection(MenuBarProviderSelection::provider("openai-api"));
    drain();
    EXPECT_LT(popup.height(), all);
    EXPECT_EQ(column->findChild<QWidget*>("popoverCapacityCard"), nullptr) << "an empty card";
    expectFitted(popup, *column);
    saveShot(popup, QStringLiteral("popup-api-chip"));

    column->setProviderSelection(MenuBarProviderSelection::all());
    menuBar->setContentStyle(MenuBarContentStyle::bento);
    drain();
    finishStyleTransition(*column);
    expectFitted(popup, *column);
    const int bento = column->height();

    popup.hide();
    auto& anthropic = addProvider(ProviderKind::api, "anthropic", "vault-anthropic");
    anthropic.displayName = "Anthropic API";
    anthropic.apiSpendMTD = 7;
    anthropic.apiSpendFetchedAt = dateNow() - 1min;
    useProviders();
    drain();
    popup.showNear(trayIcon);
    expectFitted(popup, *column);
    drain();
    EXPECT_GT(column->height(), bento);
    expectFitted(popup, *column);

    // Taller than any screen, from an icon in a bottom panel.
    for (int i = 0; i < 9; ++i) {
        auto& account = addProvider(ProviderKind::api, "account-" + std::to_string(i), "vault");
        account.apiSpendMTD = 1.0 + i;
    }
    useProviders();
    popup.hide();
    const QRect screen = popup.screen()->availableGeometry();
    popup.showNear(QRect(screen.center().x(), screen.bottom() - 10, 24, 24));
    drain();
    ASSERT_GT(column->height(), screen.height());
    expectFitted(popup, *column);
    EXPECT_TRUE(popup.findChild<QScrollArea*>("menuBarPopupScroll")->verticalScrollBar()->isVisible());
    saveShot(popup, QStringLiteral("popup-taller-than-the-screen"));
}

// The month's spend and the budget head the compact and bento styles once a
// window selection is stored (the first reconciliation stores one), over
// budget included; an API account's chip shows that account's spend in
// every style.
TEST_F(PopoverViewTest, TheMoneyShowsWhateverTheWindowSelectionAndAnAPIChipShowsItsSpend) {
    fixture();
    auto v = view();
    ASSERT_TRUE(windows->windowSelection().has_value());
    auto text = [&](const char* name) {
        auto* label = v->findChild<QLabel*>(name);
        return label ? label->text().toStdString() : std::string("(none)");
    };
    // Amounts as the person's locale writes them.
    auto money = [](double amount) {
        return CurrencyFX::moneyText(amount, "USD", CurrencyFX::MoneyDigits::centsWhenFractional).toStdString();
    };
    struct Case {
        MenuBarContentStyle style;
        double budget;
        std::string headline, subtitle;
    };
    const std::vector<Case> cases = {
        {MenuBarContentStyle::compact, 100, money(35.75) + " / " + money(100), "36% of budget"},
        {MenuBarContentStyle::bento, 100, money(35.75) + " / " + money(100), "36% of budget"},
        {MenuBarContentStyle::compact, 30, money(35.75) + " / " + money(30),
         "119% of budget \u00b7 " + money(5.75) + " over"},
        {MenuBarContentStyle::bento, 30, money(35.75) + " / " + money(30), "119% of budget \u00b7 " + money(5.75) + " over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.style == MenuBarContentStyle::bento ? "bento" : "compact") + " budget " +
                     std::to_string(c.budget));
        menuBar->setContentStyle(c.style);
        store->setMonthlyBudgetUSD(c.budget);
        v->rebuildNow();
        finishStyleTransition(*v);
        EXPECT_EQ(text("popoverBudgetHeadline"), c.headline);
        EXPECT_EQ(text("popoverBudgetSubtitle"), c.subtitle);
        EXPECT_NE(v->findChild<QWidget*>("popoverCapacityCard"), nullptr);
    }

    v->setProviderSelection(MenuBarProviderSelection::provider("openai-api"));
    for (const auto style : {MenuBarContentStyle::compact, MenuBarContentStyle::bento, MenuBarContentStyle::gauge}) {
        SCOPED_TRACE(int(style));
        menuBar->setContentStyle(style);
        v->rebuildNow();
        finishStyleTransition(*v);
        QStringList shown;
        for (auto* label : v->findChild<QWidget*>("popoverUsageSection")->findChildren<QLabel*>())
            if (label->isVisibleTo(v.get())) shown << label->text();
        EXPECT_TRUE(shown.contains("OpenAI API")) << shown.join(" | ").toStdString();
        EXPECT_TRUE(shown.contains(QString::fromStdString(money(31.5)))) << shown.join(" | ").toStdString();
        EXPECT_EQ(v->findChild<QWidget*>("popoverCapacityCard"), nullptr);
    }
}

// The View menu is made once: many refreshes with new figures leave as many
// menus alive as the first drawing made, and the style's check follows.
TEST_F(PopoverViewTest, RefreshesMakeNoNewMenus) {
    fixture();
    auto v = view();
    auto menus = [] {
        int n = 0;
        for (QWidget* w : QApplication::allWidgets()) n += qobject_cast<QMenu*>(w) != nullptr;
        return n;
    };
    const int first = menus();
    EXPECT_EQ(v->findChildren<QMenu*>().size(), 2);  // the View menu and its style list
    for (int i = 0; i < 40; ++i) {
        providers[1].windowStates["Codex weekly"].directPercent = 0.5 + i / 200.0;
        useProviders();
        v->rebuildNow();
    }
    drain();
    EXPECT_EQ(menus(), first);
    auto* gauge = v->viewMenuButton()->menu()->findChild<QAction*>("popoverStyle_Gauge");
    ASSERT_NE(gauge, nullptr);
    EXPECT_FALSE(gauge->isChecked());
    gauge->trigger();
    drain();
    EXPECT_TRUE(gauge->isChecked());
    EXPECT_FALSE(v->viewMenuButton()->menu()->findChild<QAction*>("popoverStyle_Compact")->isChecked());
}

// A keyboard alone chooses a chip: the popup opens active with the focus on
// the chosen chip; Tab from the header reaches the strip at that chip and
// leaves it at once; the arrows move along it without choosing, Space
// chooses, the focus stays on the chip; Escape closes the popup (and a
// click on the icon right after opens it again).
TEST_F(PopoverViewTest, AChipIsChosenWithTheKeyboardAlone) {
    fixture();
    MenuBarPopoverContent content(sources());
    MenuBarPopup popup(content, *router);
    popup.showNear({});
    drain();
    ASSERT_EQ(QApplication::activeWindow(), &popup);
    auto* column = popup.findChild<MenuBarContentView*>();
    auto focused = [] { return QApplication::focusWidget(); };
    auto focusedName = [&] { return focused() ? focused()->accessibleName().toStdString() : std::string("(none)"); };
    EXPECT_EQ(focusedName(), "Show All providers");
    column->findChild<QPushButton*>("popoverRefresh")->setFocus(Qt::TabFocusReason);
    std::vector<std::string> stops;
    while (focused()->objectName() != "providerFilterChip" && stops.size() < 10) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        stops.push_back(focusedName());
    }
    EXPECT_EQ(stops, (std::vector<std::string>{"View options", "Open main window", "Show All providers"}));
    QTest::keyClick(focused(), Qt::Key_Right);
    QTest::keyClick(focused(), Qt::Key_Right);
    drain();
    EXPECT_EQ(focusedName(), "Show ChatGPT Subscription providers");
    EXPECT_TRUE(column->providerSelection().isAll()) << "moving chose";
    QTest::keyClick(focused(), Qt::Key_Space);
    drain();
    EXPECT_EQ(column->providerSelection(), MenuBarProviderSelection::provider("chatgpt-subscription"));
    EXPECT_EQ(focusedName(), "Show ChatGPT Subscription providers");
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(focused())->isChecked());
    QTest::keyClick(focused(), Qt::Key_Left);
    EXPECT_EQ(focusedName(), "Show Claude providers");
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_NE(focused()->objectName(), "providerFilterChip");
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(popup.closedJustNow()) << "its own close counted as another window's: the icon would not open it";
}

// A text cut short ends in an ellipsis and gives its whole text on hover
// and to a screen reader: in every style, a long provider name, a chip's
// title and an expired sign-in's line.
TEST_F(PopoverViewTest, ACutTextGivesItsWholeTextOnHoverAndToAScreenReader) {
    fixture();
    providers[1].chatgptUsageError = "Codex token unauthorized - reconnect";
    useProviders();
    int cut = 0;
    for (auto style : {MenuBarContentStyle::compact, MenuBarContentStyle::bento, MenuBarContentStyle::gauge}) {
        menuBar->setContentStyle(style);
        auto v = view();
        finishStyleTransition(*v);
        for (QLabel* label : v->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty() || label->wordWrap()) continue;
            if (label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width()) continue;
            ++cut;
            SCOPED_TRACE(label->text().toStdString());
            QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(label);
            ASSERT_NE(spoken, nullptr);
            EXPECT_EQ(spoken->text(QAccessible::Name), label->text());
            QString hover = label->toolTip();
            for (QWidget* up = label; hover.isEmpty() && up; up = up->parentWidget()) hover = up->toolTip();
            if (hover.isEmpty()) {
                const QPoint at = label->rect().center();
                QHelpEvent event(QEvent::ToolTip, at, label->mapToGlobal(at));
                QApplication::sendEvent(label, &event);
                hover = QToolTip::text();
                QToolTip::hideText();
            }
            EXPECT_TRUE(hover.contains(label->text())) << "on hover: " << hover.toStdString();
        }
    }
    EXPECT_GT(cut, 0) << "the fixture cuts no text short";
}

// Under a Polish interface every text the popup draws, in every style and
// with an expired sign-in, comes from the Polish table.
TEST_F(PopoverViewTest, EveryTextOfThePopupIsInPolish) {
    fixture();
    providers[0].claudeAiUsageError = "Claude session expired - reconnect in Providers";
    useProviders();
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    setPolishLanguageOverride(true);
    for (auto style : {MenuBarContentStyle::compact, MenuBarContentStyle::bento, MenuBarContentStyle::gauge}) {
        menuBar->setContentStyle(style);
        auto v = view();
        finishStyleTransition(*v);
        saveShot(*v, QStringLiteral("popover-pl-%1").arg(int(style)));
        v->setProviderSelection(MenuBarProviderSelection::provider("openai-api"));
    }
    setPolishLanguageOverride(std::nullopt);
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");
}

// Turning to another window closes the popup, as a click outside a menu
// does, and the tray icon's click that did so does not open it again; its
// own View menu takes nothing away.
TEST_F(PopoverViewTest, AnotherWindowTakingTheFocusClosesThePopup) {
    fixture();
    MenuBarPopoverContent content(sources());
    MenuBarPopup popup(content, *router);
    popup.showNear({});
    drain();
    ASSERT_EQ(QApplication::activeWindow(), &popup);
    auto* column = popup.findChild<MenuBarContentView*>();
    QMenu* menu = column->viewMenuButton()->menu();
    menu->popup(column->viewMenuButton()->mapToGlobal(QPoint(0, 0)));
    drain();
    menu->close();
    drain();
    QApplication::setActiveWindow(&popup);
    drain();
    EXPECT_TRUE(popup.isVisible()) << "its own menu closed it";

    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.resize(200, 100);
    other.show();
    QApplication::setActiveWindow(&other);
    drain();
    EXPECT_FALSE(popup.isVisible()) << "still open over the window the person turned to";
    EXPECT_TRUE(popup.closedJustNow());
}

// What a screen reader finds: the popup among the application's windows,
// named and active; in every style and chip, the walk every surface passes
// (every control named in plain words with a role, an action and a way in
// by the keyboard, every painted figure readable) and the chips' bars said
// in words; the View menu's entries named, the current style checked.
TEST_F(PopoverViewTest, ThePopupsAccessibleTreeNamesEveryControlAndFigure) {
    fixture();
    MenuBarPopoverContent content(sources());
    MenuBarPopup popup(content, *router);
    popup.showNear({});
    drain();
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    ASSERT_NE(application, nullptr);
    bool listed = false;
    for (int i = 0; i < application->childCount(); ++i) listed = listed || application->child(i)->object() == &popup;
    EXPECT_TRUE(listed) << "the popup is not among the application's windows";
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&popup);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "Corvane tray popup");
    EXPECT_TRUE(window->state().active);

    auto* column = popup.findChild<MenuBarContentView*>();
    const std::vector<std::optional<std::string>> chips = {std::nullopt, "claude-subscription", "openai-api"};
    for (const auto style : {MenuBarContentStyle::compact, MenuBarContentStyle::bento, MenuBarContentStyle::gauge})
        for (const auto& chip : chips) {
            SCOPED_TRACE(std::to_string(int(style)) + " " + chip.value_or("All"));
            menuBar->setContentStyle(style);
            column->setProviderSelection(chip ? MenuBarProviderSelection::provider(*chip)
                                              : MenuBarProviderSelection::all());
            drain();
            finishStyleTransition(*column);
            EXPECT_EQ(testing::accessibilityFaults(&popup), QStringList());
            int controls = 0;
            for (const auto& node : testing::accessibleNodes(&popup)) controls += testing::isInteractive(node);
            EXPECT_GE(controls, 6);  // the header's three, a chip, the footer's two
            // The chips' bars in words, where they show a figure.
            for (auto* c : column->findChildren<QAbstractButton*>("providerFilterChip"))
                if (c->findChild<PaceProgressBar*>()->value() > 0) {
                    EXPECT_FALSE(c->accessibleDescription().isEmpty()) << c->accessibleName().toStdString();
                }
        }

    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(column->viewMenuButton()->menu());
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (int i = 0; i < menu->childCount(); ++i) {
        QAccessibleInterface* entry = menu->child(i);
        if (entry->role() == QAccessible::Separator) continue;
        entries << entry->text(QAccessible::Name);
        EXPECT_FALSE(entry->actionInterface()->actionNames().isEmpty()) << entries.back().toStdString();
    }
    EXPECT_EQ(entries, (QStringList{"View style", "Budget total", "Specific window", "Most recent change",
                                    "Open Settings > Tray"}));
    QAccessibleInterface* styles = QAccessible::queryAccessibleInterface(column->findChild<QMenu*>("popoverViewStyleMenu"));
    ASSERT_EQ(styles->childCount(), 3);
    EXPECT_TRUE(styles->child(2)->state().checkable);
    EXPECT_TRUE(styles->child(2)->state().checked);  // Gauge, the style left by the walk
    EXPECT_FALSE(styles->child(0)->state().checked);
}

// Spins the event loop until `done`, for at most 20 s.
bool spinFor(const std::function<bool()>& done) { return testing::runEventsUntil(done, std::chrono::seconds(20)); }

// Run on Wayland by the next case.
TEST_F(PopoverViewTest, DISABLED_OnWaylandSide) {
    ASSERT_FALSE(MenuBarPopup::placesItself());
    fixture();
    MenuBarPopoverContent content(sources());
    MenuBarPopup popup(content, *router);
    EXPECT_FALSE(popup.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(popup.windowType(), Qt::Window);
    popup.showNear(QRect(600, 0, 24, 24));
    ASSERT_TRUE(spinFor([&] { return popup.windowHandle()->isExposed(); }));
    drain();
    auto* column = popup.findChild<MenuBarContentView*>();
    const QMargins frame = popup.windowHandle()->frameMargins();
    EXPECT_GT(frame.top(), 0) << "no frame: it could not be moved";
    // 48 px for the panels the desktop does not tell of, the margin above and below.
    const int room = popup.screen()->availableGeometry().height() - 48 - frame.top() - frame.bottom() -
                     2 * MenuBarPopover::screenMargin;
    auto whole = [&] { EXPECT_EQ(popup.height(), std::min(column->height(), room)); };
    whole();
    EXPECT_TRUE(popup.findChild<QScrollArea*>("menuBarPopupScroll")->verticalScrollBar()->isVisible())
        << "the column is taller than this screen";
    column->setProviderSelection(MenuBarProviderSelection::provider("openai-api"));
    ASSERT_TRUE(spinFor([&] { return popup.height() == column->height(); }));
    whole();
}

// On Wayland the desktop places every window: the popup is an ordinary,
// framed window there (a frameless one could not be moved, a Qt::Popup has
// no place at all), as tall as its content and, framed, whole on a screen
// whose panels the program is not told of; a column taller than that
// scrolls. The case above runs on a private headless weston with an
// 800 × 600 screen.
TEST_F(PopoverViewTest, OnWaylandThePopupIsAnOrdinaryWindowWholeOnTheScreen) {
    const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
    if (weston.isEmpty()) GTEST_SKIP() << "weston is not installed (scripts/bootstrap)";
    // Its socket's path must be short (108 bytes): a folder of its own under /tmp.
    QTemporaryDir runtimeDir(QDir::tempPath() + QStringLiteral("/corvane-wl-XXXXXX"));
    ASSERT_TRUE(runtimeDir.isValid());
    const QString runtime = runtimeDir.path();
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(makeTempDir("wayland-config").string()));
    QProcess compositor;
    compositor.setProcessEnvironment(env);
    compositor.setProcessChannelMode(QProcess::MergedChannels);
    compositor.start(weston, {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=corvane-test"),
                              QStringLiteral("--width=800"), QStringLiteral("--height=600"),
                              QStringLiteral("--use-pixman"), QStringLiteral("--idle-time=0")});
    ASSERT_TRUE(compositor.waitForStarted(10000));
    ASSERT_TRUE(spinFor([&] {
        return QFile::exists(runtime + QStringLiteral("/corvane-test")) || compositor.state() != QProcess::Running;
    }));
    ASSERT_EQ(compositor.state(), QProcess::Running) << compositor.readAll().toStdString();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("corvane-test"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    QProcess side;
    side.setProcessEnvironment(env);
    side.setProcessChannelMode(QProcess::MergedChannels);
    // That case alone; the environment carries this run's locale.
    side.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=PopoverViewTest.DISABLED_OnWaylandSide"),
                QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(side.waitForStarted(10000));
    const bool ended = side.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(side.readAll());
    compositor.terminate();
    compositor.waitForFinished(5000);
    ASSERT_TRUE(ended) << output.toStdString();
    if (output.contains(QStringLiteral("Could not find the Qt platform plugin \"wayland\"")))
        GTEST_SKIP() << "Qt's Wayland plugin is not installed (scripts/bootstrap)";
    EXPECT_EQ(side.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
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
}  // namespace corvane::popover_view_test


