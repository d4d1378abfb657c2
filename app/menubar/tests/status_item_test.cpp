// The status label on the tray, offscreen: the icon's size for every kind of
// content, redraws only for a changed model, the badge's minute clock, and
// the label following a refresh against fake providers without a tray host.
#include "app/refresh/tests/refresh_test_support.h"

#include <QApplication>
#include <QImage>
#include <QSystemTrayIcon>

#include <cstdlib>

#include "app/MenuBarExtra.h"
#include "app/WindowRouter.h"
#include "app/menubar/MenuBarDataAgeView.h"
#include "app/menubar/StatusItemView.h"
#include "app/menubar/StatusLabelController.h"
#include "app/services/NotAvailable.h"
#include "app/services/StandardServices.h"
#include "shared/settings/SettingsPresentation.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"

namespace corvane::status_item_test {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedResponse;

QApplication& application() {
    static int argc = 1;
    static char name[] = "menubar-tray-test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

platform::UserDefaults suiteIn(const std::filesystem::path& folder, const char* name) {
    return *platform::UserDefaults::open(name, QString::fromStdString(folder.string()));
}

const Date kNow = *parseIsoDate("2026-03-10T12:00:00Z");

Provider subscription(const std::string& slug, const std::string& window, double fraction) {
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.slug = slug;
    UsageState state;
    state.directPercent = fraction;
    state.lastReadAt = kNow - 5min;
    init.windowStates[window] = state;
    return Provider(init);
}

bool hasInk(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

class TrayTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        application();
        IsolatedStorageTest::SetUp();
    }
};

TEST_F(TrayTest, IconHasTheTraySizeForEveryKindOfContent) {
    MenuBarPreferences prefs(suiteIn(makeTempDir("prefs"), "standard"));
    StatusLabelInput input;
    input.now = kNow;
    input.providers = {subscription("claude-subscription", "5h session", 0.85),
                       subscription("chatgpt-subscription", "weekly", 0.3)};
    const std::vector<PinnedWindow> pins{{"claude-subscription", "5h session"}, {"chatgpt-subscription", "weekly"}};
    prefs.recordRefresh({subscription("claude-subscription", "5h session", 0.5)}, kNow - 1h);
    prefs.recordRefresh({subscription("claude-subscription", "5h session", 0.85)}, kNow);

    const std::vector<std::pair<StatusLabelContentKind, std::function<void()>>> kinds = {
        {StatusLabelContentKind::budgetTotal, [] {}},
        {StatusLabelContentKind::specificWindow,
         [&] {
             prefs.setDisplayMode(MenuBarDisplayMode::specificWindow);
             prefs.setSpecificWindowLabel("5h session");
         }},
        {StatusLabelContentKind::mostRecentChange, [&] { prefs.setDisplayMode(MenuBarDisplayMode::mostRecentChange); }},
        {StatusLabelContentKind::systemChips,
         [&] { prefs.setSystemChips({MenuBarSystemChip::daysLeftInMonth, MenuBarSystemChip::budgetTotalDollar}); }},
        {StatusLabelContentKind::pinnedWindows, [&] { prefs.setPinnedWindows(pins); }},
        {StatusLabelContentKind::cyclingItem, [&] { prefs.setCyclingEnabled(true); }},
        {StatusLabelContentKind::compactDots, [&] { prefs.setCompactDotsEnabled(true); }},
    };
    for (const auto& [kind, arrange] : kinds) {
        arrange();
        const auto model = StatusLabelModel::make(input, prefs);
        ASSERT_EQ(model.kind, kind);
        for (const qreal dpr : {1.0, 2.0}) {
            const QPixmap icon = status_item::paint(model, dpr, /*dark=*/true);
            EXPECT_EQ(icon.deviceIndependentSize(), QSizeF(status_item::iconSide, status_item::iconSide));
            EXPECT_EQ(icon.size(), QSize(status_item::iconSide, status_item::iconSide) * dpr);
            EXPECT_TRUE(hasInk(icon)) << int(kind);
        }
    }
}

TEST_F(TrayTest, BadgeClockMovesFiveMinutesToAnHourInSixtyTicks) {
    Date clock = kNow;
    MenuBarDataAgeView badge(/*compact=*/true, [&] { return clock; });
    badge.setReadAt(kNow - 5min);
    EXPECT_FALSE(badge.clock().isRunning());
    badge.show();
    ASSERT_TRUE(badge.clock().isRunning());
    EXPECT_EQ(badge.clock().timer().interval(), 60'000);
    EXPECT_EQ(badge.clock().timer().timerType(), Qt::PreciseTimer);
    EXPECT_EQ(badge.text(), QString::fromUtf8("\u00B7 5m"));
    EXPECT_EQ(badge.toolTip(), "Data 5m old");
    for (int tick = 0; tick < 60; ++tick) {
        clock += 60s;
        badge.clock().tick();
    }
    EXPECT_EQ(badge.text(), QString::fromUtf8("\u00B7 1h"));
    EXPECT_EQ(badge.accessibleName(), "Data 1h old");
    badge.setReadAt(std::nullopt);
    EXPECT_EQ(badge.text(), QString::fromUtf8("\u00B7 ?"));
    badge.hide();
    EXPECT_FALSE(badge.clock().isRunning());

    MenuBarDataAgeView full(/*compact=*/false, [&] { return clock; });
    EXPECT_EQ(full.text(), "Data age unknown");
}

// The label's windows are those of the window selection, which its first
// look at the windows stores; windows shown or hidden there while cycling is
// on reach the cycle: the label reports its new window list, so the timer's
// advance turns it to the next window and the Settings rotation line counts
// what is shown. Pins no longer choose anything once a selection exists.
TEST_F(TrayTest, WindowsShownOrHiddenWhileCyclingRotateTheLabel) {
    ProviderStore store;
    store.setProviders({subscription("claude-subscription", "5h session", 0.42),
                        subscription("chatgpt-subscription", "weekly", 0.3)});
    MenuBarPreferences prefs(suiteIn(makeTempDir("prefs"), "standard"));
    ProviderSortPreferenceStore windows(suiteIn(makeTempDir("group"), "group"),
                                        suiteIn(makeTempDir("standard"), "standard"));
    prefs.setSystemChips({});
    prefs.setCyclingEnabled(true);
    StatusLabelController label({store, prefs, windows}, [] { return kNow; });
    MenuBarLabelCycling cycling(prefs);  // what the cycling timer calls
    ASSERT_TRUE(windows.windowSelection()) << "stored at the label's first look";
    EXPECT_EQ(cycling.itemCount(), 2);
    EXPECT_EQ(MenuBarGlanceSettings::rotationStatus(prefs.cyclingItemCount(), prefs.cyclingIntervalSec()).text,
              MenuBarGlanceSettings::rotationStatus(2, prefs.cyclingIntervalSec()).text);
    QStringList shown;
    for (int tick = 0; tick < 3; ++tick) {
        ASSERT_EQ(label.model().kind, StatusLabelContentKind::cyclingItem);
        shown << QString::fromStdString(label.model().cells.at(0).text);
        cycling.advance();
    }
    // New windows join the selection in ascending id order: chatgpt before claude.
    EXPECT_EQ(shown, (QStringList{"OpenAI wk 30%", "Claude 5h 42%", "OpenAI wk 30%"}));

    prefs.setPinnedWindows({{"chatgpt-subscription", "weekly"}});
    EXPECT_EQ(cycling.itemCount(), 2);

    const auto catalog = MenuBarLabel::labelWindowCatalog(store.providers(), kNow);
    ASSERT_EQ(catalog.size(), 2u);
    windows.setWindowVisibility({catalog[1].id}, false, catalog);
    EXPECT_EQ(cycling.itemCount(), 1);
    EXPECT_EQ(prefs.globalWindowPins(), (std::vector<PinnedWindow>{{"claude-subscription", "5h session"}}));
    windows.setWindowVisibility({catalog[1].id}, true, catalog);
    EXPECT_EQ(cycling.itemCount(), 2);

    // A second, disabled Claude leaves the catalogue as it was but makes its
    // window ambiguous: the label drops it, and so does the cycle.
    auto providers = store.providers();
    Provider second = subscription("claude-subscription", "5h session", 0.9);
    second.enabled = false;
    providers.push_back(second);
    store.setProviders(providers);
    EXPECT_EQ(MenuBarLabel::labelWindowCatalog(store.providers(), kNow), catalog);
    EXPECT_EQ(prefs.globalWindowPins(), (std::vector<PinnedWindow>{{"chatgpt-subscription", "weekly"}}));
    EXPECT_EQ(cycling.itemCount(), 1);
    cycling.advance();
    EXPECT_EQ(label.model().cells.at(0).text, "OpenAI wk 30%");
}

// A refresh against the fake Claude usage service, seen by the tray label.
class TrayRefreshTest : public testing::RefreshTest {
protected:
    void SetUp() override {
        application();
        RefreshTest::SetUp();
        windows = std::make_unique<ProviderSortPreferenceStore>(suiteIn(makeTempDir("group"), "group"),
                                                                suiteIn(makeTempDir("standard"), "standard"));
    }
    std::unique_ptr<ProviderSortPreferenceStore> windows;
};

TEST_F(TrayRefreshTest, LabelFollowsARefreshWithoutATrayHost) {
    server.on("GET", "/api/organizations/org-1/usage",
              ScriptedResponse::json(200, R"({"five_hour":{"utilization":42,"resets_at":"2099-01-01T00:00:00Z"}})"));
    server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
    KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
    KeychainVault::write("claude_ai_org_id", "org-1");
    addProvider(ProviderKind::subscription, "claude-subscription");
    useProviders();
    menuBar->setPinnedWindows({{"claude-subscription", "Current session (5h)"}});

    GatedRefresh refresh(*refresher);
    CorvaneWindowRouter router(CorvaneDeepLinkRouter::shared());
    PopoverContentNotAvailable popover;
    MenuBarExtra extra({refresh, router, popover, {*store, *menuBar, *windows}});
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_FALSE(extra.install());

    auto& label = extra.statusLabel();
    auto& item = extra.statusItem();
    EXPECT_EQ(label.model().cells.at(0).text, "Claude 5h 0%");
    EXPECT_EQ(menuBar->globalWindowPins(), menuBar->pinnedWindows());
    const int redraws = item.redraws();

    // Settings that change nothing the label shows draw nothing.
    menuBar->setColoringGreenUntil(menuBar->coloringGreenUntil());
    store->setMonthlyBudgetUSD(store->monthlyBudgetUSD());
    EXPECT_EQ(item.redraws(), redraws);

    const Date refreshedAt = refreshOnce();
    const auto& model = label.model();
    ASSERT_EQ(model.kind, StatusLabelContentKind::pinnedWindows);
    EXPECT_EQ(model.cells.at(0).text, "Claude 5h 42%");
    EXPECT_EQ(model.dataReadAt, refreshedAt);
    EXPECT_GT(item.redraws(), redraws);
    // The line, then its age once, in words.
    EXPECT_EQ(item.toolTip().section('\n', 0, 1).toStdString(),
              "Claude 5h 42%\n" + MenuBarDataAge::fullText(refreshedAt, item.badgeClock().now()));
    EXPECT_FALSE(item.toolTip().contains(QString::fromUtf8("\u00B7"))) << item.toolTip().toStdString();

    // A window selection takes over the label's list and is reported back.
    const auto catalog = MenuBarLabel::labelWindowCatalog(store->providers(), dateNow());
    ASSERT_EQ(catalog.size(), 1u);
    windows->selectWindows({}, catalog);
    EXPECT_TRUE(menuBar->globalWindowPins().has_value());
    EXPECT_TRUE(menuBar->globalWindowPins()->empty());
    EXPECT_EQ(label.model().kind, StatusLabelContentKind::budgetTotal);
    windows->selectWindows({catalog[0].id}, catalog);
    EXPECT_EQ(menuBar->globalWindowPins(),
              (std::vector<PinnedWindow>{{"claude-subscription", "Current session (5h)"}}));
    EXPECT_EQ(menuBar->cyclingItemCount(), 1);

    // With nothing shown but the month's spend, each format the settings
    // offer draws another icon, and the long label spells the figure out.
    windows->selectWindows({}, catalog);
    ASSERT_EQ(label.model().kind, StatusLabelContentKind::budgetTotal);
    std::map<MenuBarFormat, QImage> icons;
    for (const auto format : menubar_format::allCases()) {
        menuBar->setFormat(format);
        icons[format] = item.pixmap().toImage();
        // For looking: CORVANE_TRAY_SHOTS=<folder> keeps each format's icon, enlarged.
        if (const char* folder = std::getenv("CORVANE_TRAY_SHOTS"))
            item.pixmap().scaled(128, 128).save(QString::fromLocal8Bit(folder) + "/tray-" +
                                                QString::fromStdString(menubar_format::rawValue(format)) + ".png");
    }
    using F = MenuBarFormat;
    for (const auto a : {F::dotOnly, F::percentOnly, F::shortLabel, F::symbol})
        for (const auto b : {F::dotOnly, F::percentOnly, F::shortLabel, F::symbol})
            if (a < b) { EXPECT_NE(icons[a], icons[b]) << menubar_format::rawValue(a) << " " << menubar_format::rawValue(b); }
    // The icon has no room for more words: the long label says them in the tooltip.
    EXPECT_EQ(icons[F::longLabel], icons[F::shortLabel]);
    // The month's spend as every amount is written, in the locale's form.
    const QString none = CurrencyFX::moneyText(0, "USD", CurrencyFX::MoneyDigits::whole);
    EXPECT_TRUE(item.toolTip().startsWith(none)) << item.toolTip().toStdString();
    menuBar->setFormat(F::longLabel);
    EXPECT_TRUE(item.toolTip().startsWith("Spent this month " + none)) << item.toolTip().toStdString();
}

}  // namespace
}  // namespace corvane::status_item_test
