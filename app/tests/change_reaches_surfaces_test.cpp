// A person's change reaches every surface at once, without a refresh. After a
// real refresh against fake providers on loopback, OpenAI API is switched
// off from its row's menu in the Providers screen: within a second the
// large budget widget of a real widget host on this display (Xvfb, its
// reload signal on the session bus) draws the month without it, from a
// snapshot file written again; the tray label, the popover and the Overview
// leave it out; the state the phone is served (the committed carrier with
// its mobile snapshot) no longer holds it; and no provider was asked.
#include "app/refresh/tests/refresh_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/WindowRouter.h"
#include "app/menubar/MenuBarContentView.h"
#include "app/menubar/StatusLabelController.h"
#include "app/refresh/ChangeRepublisher.h"
#include "app/screens/overview/OverviewScreen.h"
#include "app/screens/providers/ProviderRowWidget.h"
#include "app/screens/providers/ProvidersScreen.h"
#include "app/services/StandardServices.h"
#include "platform/qt/widgethost/widget_reload_listener.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/history/SnapshotHistoryRecorders.h"
#include "shared/model/CurrencyFX.h"
#include "shared/overview/ComputerNameCache.h"
#include "shared/overview/OverviewLayout.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"
#include "shared/widgetmodel/SpendEntries.h"
#include "testing/english_locale.h"
#include "testing/painted_texts.h"
#include "widget/host/WidgetHostController.h"

namespace corvane {
namespace {

using testing::ScriptedResponse;

QApplication& changeApplication() {
    // The widget host's windows need the virtual display.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "change-reaches-surfaces-test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

class NoOpener final : public platform::UrlOpener {
public:
    bool open(const QUrl&) override { return true; }
};

class ChangeReachesEverySurfaceTest : public testing::RefreshTest {
protected:
    void SetUp() override {
        changeApplication();
        RefreshTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs the Xvfb display";
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
        group_ = QString::fromStdString(makeTempDir("group").string());
        standard_ = QString::fromStdString(makeTempDir("standard").string());
        windows_ = std::make_unique<ProviderSortPreferenceStore>(suite("group", group_), suite("standard", standard_));
        layout_ = std::make_unique<OverviewLayoutStore>(suite("standard", standard_));
        names_ = std::make_unique<ComputerNameCache>([] { return std::optional<std::string>("studio.local"); });
        router_ = std::make_unique<CorvaneWindowRouter>(CorvaneDeepLinkRouter::shared());
        refresh_ = std::make_unique<GatedRefresh>(*refresher);
        snapshots.signalsTheHost = true;

        server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
        const auto reset = QDateTime::currentDateTimeUtc().addSecs(3 * 3600).toString(Qt::ISODate).toStdString();
        server.on("GET", "/api/organizations/org-1/usage",
                  ScriptedResponse::json(200, R"({"five_hour":{"utilization":40.0,"resets_at":")" + reset + R"("}})"));
        const auto start = QDateTime::currentDateTimeUtc().addSecs(-3600).toSecsSinceEpoch();
        server.on("GET", "/v1/organization/costs",
                  ScriptedResponse::json(200, R"({"object":"page","data":[{"start_time":)" + std::to_string(start) +
                                                  R"(,"end_time":)" + std::to_string(start + 3600) +
                                                  R"(,"results":[{"amount":{"value":76.25,"currency":"usd"}}]}],)"
                                                  R"("has_more":false})"));
        server.on("GET", "/backend-api/wham/usage",
                  ScriptedResponse::json(200, R"({"rate_limit":{"primary_window":)"
                                              R"({"used_percent":12,"limit_window_seconds":18000}}})"));
        KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
        KeychainVault::write("claude_ai_org_id", "org-1");
        KeychainVault::write("chatgpt_access_token", "at-1");
        KeychainVault::write("chatgpt_refresh_token", "rt-1");
        KeychainVault::write("chatgpt_account_id", "acct-1");
        KeychainVault::write("openai_admin_key", "sk-admin-openai");
        for (auto [slug, name, price] : {std::tuple{"claude-subscription", "Claude", 80.0},
                                         std::tuple{"chatgpt-subscription", "ChatGPT", 20.0}}) {
            Provider& p = addProvider(ProviderKind::subscription, slug);
            p.displayName = name;
            p.monthlyPriceUSD = price;
            p.monthlyPriceSource = MonthlyPriceSource::userConfirmed;
        }
        addProvider(ProviderKind::api, "openai-api", "openai_admin_key").displayName = "OpenAI API";
        // Every written reading is a sample of the hourly history.
        installSnapshotHistoryRecorders({.hourly = hourlyUsage});
        useProviders();
        store->setMonthlyBudgetUSD(170);
        store->setBudgetMonitoringEnabled(true);
    }
    static platform::UserDefaults suite(const char* name, const QString& folder) {
        return *platform::UserDefaults::open(name, folder);
    }
    // What the phone is served: the committed state file with the mobile
    // snapshot the daemon fills in from its usage truth; the providers it names.
    std::string phoneProviders() const {
        std::ifstream in(stateFile);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const auto carrier = backfillCarrierMobileSnapshotV3(bytes.str());
        const auto* backfilled = std::get_if<MobileCarrierBackfillResult::Backfilled>(&carrier.value);
        if (!backfilled) return "<no mobile snapshot>";
        const auto json = nlohmann::json::parse(backfilled->rawJson);
        std::string names;
        for (const auto& p : json.at("mobileSnapshotV3").at("providers"))
            names += (names.empty() ? "" : " ") + p.at("providerKey").dump();
        return names;
    }

    void TearDown() override {
        SpendSnapshot::setHistoryRecorders({});
        RefreshTest::TearDown();
    }

    QString group_, standard_;
    std::unique_ptr<ProviderSortPreferenceStore> windows_;
    std::unique_ptr<OverviewLayoutStore> layout_;
    std::unique_ptr<ComputerNameCache> names_;
    std::unique_ptr<CorvaneWindowRouter> router_;
    std::unique_ptr<GatedRefresh> refresh_;
};

// Opens the row's menu with the keyboard, as a person would, and clicks
// "Disable" in it with the mouse.
void disableFromItsMenu(ProviderRowWidget* row) {
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Disable")) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                clicked = true;
            }
        if (!clicked) menu->close();
    });
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(clicked) << "no Disable in the row's menu";
}

TEST_F(ChangeReachesEverySurfaceTest, ASwitchOffInProvidersReachesTheWidgetTheTrayAndThePhoneWithinASecond) {
    const testing::ScopedEnglishLocale english;
    const auto money = [](double amount) { return CurrencyFX::moneyText(amount, "USD", CurrencyFX::MoneyDigits::cents); };
    refreshOnce();
    ASSERT_EQ(store->providers()[2].apiSpendMTD, std::optional<double>(76.25));

    ChangeRepublisher changes({.store = *store,
                               .windows = windows_.get(),
                               .refresher = *refresher,
                               .refreshing = [] { return UsageRefreshSingleFlight::shared().isBusy(); }});
    // The large budget widget, hosted as the desktop host hosts it.
    NoOpener opener;
    SpendTimelineProvider timelines({.sharedDefaults = [] { return SpendEntries::sharedDefaults(); }});
    WidgetHostController host({.provider = timelines,
                               .opener = opener,
                               .configFolder = makeTempDir("widgets"),
                               .snapshotFile = SpendSnapshot::snapshotURL(),
                               .sharedDefaults = [] { return SpendEntries::sharedDefaults(); }});
    platform::WidgetReloadListener listener;
    ASSERT_TRUE(listener.isListening());
    QObject::connect(&listener, &platform::WidgetReloadListener::reloadRequested, &host,
                     &WidgetHostController::scheduleReload);
    WidgetInstance large;
    large.id = "large-1";
    large.family = WidgetFamily::systemLarge;
    large.position = QPoint(40, 40);
    large.configuration.mode = WidgetDisplayMode::budgetTotal;
    WidgetWindow* widget = host.addWidget(large);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));

    StatusLabelController tray({*store, *menuBar, *windows_});
    MenuBarContentView popover(MenuBarContentView::Sources{.store = *store,
                                                           .prefs = *menuBar,
                                                           .windows = *windows_,
                                                           .history = hourlyUsage,
                                                           .refresh = *refresh_,
                                                           .router = *router_,
                                                           .coreVersion = [] { return std::string("9.9.9"); },
                                                           .quit = [] {}});
    popover.show();
    OverviewScreen overview({.model = {*store, *layout_, *windows_, *menuBar, names_.get(), suite("standard", standard_),
                                       [](std::string_view n) { return "Corvane \u00b7 " + std::string(n); }},
                             .refresh = refresh_.get(),
                             .hourlyUsage = &hourlyUsage},
                            dateNow());
    overview.resize(1180, 820);
    overview.show();
    ProvidersScreen providers(*store, ProviderSheets{}, [](const std::string& k) { return KeychainVault::read(k); });
    providers.resize(900, 700);
    providers.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&providers));

    const auto widgetTexts = [&] { return testing::paintedTexts(widget->view()).join(" | "); };
    const auto shown = [&](QWidget* w) { return testing::paintedTexts(w).join(" | "); };
    const auto samples = [&] { return hourlyUsage.allSamples(dateNow()).size(); };
    // The $80 and $20 subscriptions and OpenAI's $76.25 over a $170 budget.
    ASSERT_TRUE(widgetTexts().contains(money(176.25))) << widgetTexts().toStdString();
    ASSERT_TRUE(widgetTexts().contains(QStringLiteral("OpenAI API"))) << widgetTexts().toStdString();
    ASSERT_TRUE(shown(overview.widget()).contains(money(176.25))) << shown(overview.widget()).toStdString();
    store->waitForPendingSaves();
    ASSERT_EQ(phoneProviders(), R"("chatgpt-subscription" "claude-subscription")");
    const std::size_t requests = server.requests().size();
    const std::size_t recorded = samples();
    ASSERT_EQ(recorded, 1u);

    // OpenAI API switched off: the widget's file and picture within a second.
    const QImage before = widget->view()->grab().toImage();
    const int refreshWrites = snapshots.writes;
    disableFromItsMenu(providers.row(store->providers()[2].id()));
    QElapsedTimer clock;
    clock.start();
    ASSERT_FALSE(store->providers()[2].enabled);
    spinUntil([&] { return !widgetTexts().contains(money(176.25)); });
    const qint64 elapsed = clock.elapsed();
    RecordProperty("widget_followed_ms", int(elapsed));
    EXPECT_LT(elapsed, 1000) << "the widget followed only after " << elapsed << " ms";
    EXPECT_EQ(snapshots.writes, refreshWrites + 1);
    const SpendSnapshot written = SpendSnapshot::load();  // named: a loop over a temporary's member outlives it
    for (const auto& p : written.providers())
        if (p.slug() == "openai-api") { EXPECT_FALSE(p.isActive()); }
    EXPECT_FALSE(widgetTexts().contains(money(176.25))) << widgetTexts().toStdString();
    EXPECT_FALSE(widgetTexts().contains(QStringLiteral("OpenAI API"))) << widgetTexts().toStdString();
    EXPECT_TRUE(widgetTexts().contains(CurrencyFX::moneyText(100, "USD", CurrencyFX::MoneyDigits::centsWhenFractional) +
                                       " \u00b7 59%"))
        << widgetTexts().toStdString();
    EXPECT_NE(widget->view()->grab().toImage(), before) << "the picture stayed as it was";
    for (QWidget* surface : {static_cast<QWidget*>(&popover), overview.widget()})
        EXPECT_FALSE(shown(surface).contains(money(76.25)) || shown(surface).contains(money(176.25)))
            << shown(surface).toStdString();
    EXPECT_FALSE(QString::fromStdString(tray.model().line()).contains(money(176.25)));

    // ChatGPT switched off too: the phone's copy leaves it out, committed
    // with usage truth built anew from the state.
    disableFromItsMenu(providers.row(store->providers()[1].id()));
    spinUntil([&] {
        store->waitForPendingSaves();
        return phoneProviders() == R"("claude-subscription")";
    });

    // Nothing was read, so nothing new is in the history.
    EXPECT_EQ(server.requests().size(), requests) << "a provider was asked";
    EXPECT_EQ(samples(), recorded);

    // A refresh's own figures are no person's change: it writes them itself.
    const int publications = changes.publications();
    refreshOnce();
    QTest::qWait(3 * ChangeRepublisher::settleMilliseconds);
    EXPECT_EQ(changes.publications(), publications);
    EXPECT_EQ(samples(), recorded + 1);
}

}  // namespace
}  // namespace corvane
