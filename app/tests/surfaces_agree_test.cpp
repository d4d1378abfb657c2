// Every surface built from one provider store after a real refresh against
// fake providers on loopback: the tray label, the popover, the Overview, the
// Providers screen and the desktop widget (from the snapshot file the
// refresh wrote) show the same percent, reset and pace for one window and
// the same amount for one account.
#include "app/refresh/tests/refresh_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPainter>

#include "app/WindowRouter.h"
#include "app/screens/history/HistoryScreen.h"
#include "app/screens/providers/detail/ProviderDetailSheet.h"
#include "app/menubar/MenuBarContentView.h"
#include "app/menubar/StatusItemView.h"
#include "app/menubar/StatusLabelController.h"
#include "app/screens/overview/OverviewScreen.h"
#include "app/screens/providers/KeySheets.h"
#include "app/screens/providers/ProvidersScreen.h"
#include "app/screens/today/TodayWidgetKit.h"
#include "app/services/StandardServices.h"
#include "platform/base/background_work.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/detail/ProviderWindowDetail.h"
#include "shared/detail/StatsSelection.h"
#include "shared/history/UsageHistoryRepository.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/CurrencyFX.h"
#include "shared/model/Localization.h"
#include "shared/notifications/SnapshotNotificationPass.h"
#include "shared/overview/ComputerNameCache.h"
#include "shared/overview/OverviewLayout.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"
#include "testing/english_locale.h"
#include "testing/keeps_place.h"
#include "testing/painted_texts.h"
#include "translations/Translations.h"
#include "widget/host/TimelineProvider.h"
#include "widget/views/SpendWidgetView.h"

namespace corvane::surfaces_agree_test {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedResponse;

QApplication& application() {
    static int argc = 1;
    static char name[] = "surfaces-agree-test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// What a person sees of a widget tree: every text it paints.
QStringList painted(QWidget* root) { return testing::paintedTexts(root); }

class SurfacesAgreeTest : public testing::RefreshTest {
protected:
    void SetUp() override {
        application();
        RefreshTest::SetUp();
        group_ = QString::fromStdString(makeTempDir("group").string());
        standard_ = QString::fromStdString(makeTempDir("standard").string());
        windows_ = std::make_unique<ProviderSortPreferenceStore>(suite("group", group_), suite("standard", standard_));
        layout_ = std::make_unique<OverviewLayoutStore>(suite("standard", standard_));
        names_ = std::make_unique<ComputerNameCache>([] { return std::optional<std::string>("studio.local"); });
        router_ = std::make_unique<CorvaneWindowRouter>(CorvaneDeepLinkRouter::shared());
        refresh_ = std::make_unique<GatedRefresh>(*refresher);

        server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
        server.onHandler("GET", "/api/organizations/org-1/usage", [this](const testing::RecordedRequest&) {
            if (std::lock_guard guard(costsLock_); usageAnswer_) return *usageAnswer_;
            const auto reset = QDateTime::fromSecsSinceEpoch(resetAt_.load(), Qt::UTC).toString(Qt::ISODate);
            std::string extra;
            if (const int cents = extraCents_; cents > 0)
                extra = R"(,"extra_usage":{"is_enabled":true,"used_credits":)" + std::to_string(cents) +
                        R"(,"monthly_limit":5000,"currency":"USD"})";
            return ScriptedResponse::json(200, R"({"five_hour":{"utilization":)" +
                                                   QString::number(utilizationTenths_.load() / 10.0, 'f', 1).toStdString() +
                                                   R"(,"resets_at":")" + reset.toStdString() + R"("})" + extra + "}");
        });
        server.onHandler("GET", "/v1/organization/costs", [this](const testing::RecordedRequest&) {
            if (std::lock_guard guard(costsLock_); costsAnswer_) return *costsAnswer_;
            const auto start = QDateTime::currentDateTimeUtc().addSecs(-3600).toSecsSinceEpoch();
            return ScriptedResponse::json(
                200, R"({"object":"page","data":[{"start_time":)" + std::to_string(start) + R"(,"end_time":)" +
                         std::to_string(start + 3600) + R"(,"results":[{"amount":{"value":)" +
                         QString::number(spendCents_.load() / 100.0, 'f', 2).toStdString() +
                         R"(,"currency":"usd"}}]}],"has_more":false})");
        });
        KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
        KeychainVault::write("claude_ai_org_id", "org-1");
        KeychainVault::write("openai_admin_key", "sk-admin-openai");
        addProvider(ProviderKind::subscription, "claude-subscription").displayName = "Claude";
        addProvider(ProviderKind::api, "openai-api", "openai_admin_key").displayName = "OpenAI API";
        useProviders();
    }
    static platform::UserDefaults suite(const char* name, const QString& folder) {
        return *platform::UserDefaults::open(name, folder);
    }

    std::unique_ptr<MenuBarContentView> popover() {
        auto v = std::make_unique<MenuBarContentView>(MenuBarContentView::Sources{
            .store = *store,
            .prefs = *menuBar,
            .windows = *windows_,
            .history = hourlyUsage,
            .refresh = *refresh_,
            .router = *router_,
            .coreVersion = [] { return std::string("9.9.9"); },
            .quit = [] {},
        });
        v->show();
        settle();
        return v;
    }
    // The Providers screen, open beside the other surfaces.
    std::unique_ptr<ProvidersScreen> providersScreen() {
        auto screen = std::make_unique<ProvidersScreen>(*store, ProviderSheets{},
                                                        [](const std::string& k) { return KeychainVault::read(k); });
        screen->resize(900, 700);
        screen->show();
        return screen;
    }
    void switchOff(std::size_t index) {
        auto all = store->providers();
        all[index].enabled = false;
        store->setProviders(all);
    }
    std::unique_ptr<OverviewScreen> overview() {
        OverviewScreen::Services s{
            .model = {*store, *layout_, *windows_, *menuBar, names_.get(), suite("standard", standard_),
                      [](std::string_view n) { return "Corvane \u00b7 " + std::string(n); }},
            .refresh = refresh_.get(),
            .hourlyUsage = &hourlyUsage,
        };
        auto screen = std::make_unique<OverviewScreen>(std::move(s), dateNow());
        screen->resize(1180, 820);
        screen->show();
        settle();
        return screen;
    }
    QStringList widgetTexts(WidgetDisplayMode mode, WidgetStyle style, WidgetFamily family,
                            std::optional<Date> at = std::nullopt) {
        SpendTimelineProvider timeline({.clock = [at] { return at.value_or(dateNow()); },
                                        .loadSnapshot = [] { return SpendSnapshot::load(); },
                                        .sharedDefaults = [this] { return std::optional(suite("group", group_)); }});
        WidgetDisplayIntent intent;
        intent.mode = mode;
        intent.style = style;
        SpendWidgetView view(timeline.snapshot(intent, {family, false}), family, {});
        view.resize(SpendWidgetView::familySize(family));
        return painted(&view);
    }
    static void settle() {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }

    QString group_, standard_;
    std::unique_ptr<ProviderSortPreferenceStore> windows_;
    std::unique_ptr<OverviewLayoutStore> layout_;
    std::unique_ptr<ComputerNameCache> names_;
    std::unique_ptr<CorvaneWindowRouter> router_;
    std::unique_ptr<GatedRefresh> refresh_;
    std::atomic<int> utilizationTenths_{706};  // the five-hour window, in tenths of a percent
    std::atomic<qint64> resetAt_{0};
    std::atomic<int> spendCents_{4168};
    std::atomic<int> extraCents_{0};  // Claude's extra usage this month; 0: none reported
    // Set: the cost report's answer instead of the month's spend.
    std::mutex costsLock_;
    std::optional<ScriptedResponse> costsAnswer_;
    void answerCosts(std::optional<ScriptedResponse> answer) {
        std::lock_guard guard(costsLock_);
        costsAnswer_ = std::move(answer);
    }
    // Set: Claude.ai's usage answer instead of the window.
    std::optional<ScriptedResponse> usageAnswer_;
    void answerUsage(std::optional<ScriptedResponse> answer) {
        std::lock_guard guard(costsLock_);
        usageAnswer_ = std::move(answer);
    }
};

// What one refresh's figures look like on each surface.
struct Figures {
    int percent;          // of the 5-hour window
    int otherRounding;    // what cutting or rounding halves up would show instead
    QString countdown;    // to its reset
    QString resetClock;   // the reset's local time
    QString pace;
    double spend;         // the OpenAI account's month so far
    QString left;         // what remains of the window

    QString percentText() const { return QString::number(percent) + "%"; }
    // Every amount in the locale's currency form ("$41.68", "41,68 $").
    QString amount() const { return CurrencyFX::moneyText(spend, "USD", CurrencyFX::MoneyDigits::cents); }
    // The same where a surface shows whole units.
    QString wholeAmount() const { return CurrencyFX::moneyText(spend, "USD", CurrencyFX::MoneyDigits::whole); }
    QString reset() const { return "\u21ba " + countdown; }
    QString resetAndClock() const { return reset() + " \u00b7 " + resetClock; }
};

struct Surface {
    const char* name;
    QStringList texts;
    QStringList expected;
};

// Every expected text is painted; none of the other refresh's pace, percent
// or amount is, nor the percent another rounding would give.
void expectShows(const std::vector<Surface>& surfaces, const Figures& f, const Figures& other, const char* step) {
    for (const auto& s : surfaces) {
        const QString all = s.texts.join(" | ");
        for (const auto& token : s.expected)
            EXPECT_TRUE(all.contains(token)) << step << " " << s.name << " lacks \"" << token.toStdString()
                                             << "\": " << all.toStdString();
        for (const auto& stale : {other.pace, other.amount()})
            EXPECT_FALSE(all.contains(stale))
                << step << " " << s.name << " still shows \"" << stale.toStdString() << "\": " << all.toStdString();
        // As a figure: a text of its own, or at the start or end of one (the
        // headline and the connector's note say it inside a sentence).
        for (int wrong : {other.percent, f.otherRounding}) {
            const QString percent = QString::number(wrong) + "%";
            for (const auto& text : s.texts)
                EXPECT_FALSE(text == percent || text.startsWith(percent + " ") || text.endsWith(" " + percent))
                    << step << " " << s.name << " shows " << text.toStdString();
        }
    }
}

// Claude's five-hour window and the OpenAI account, refreshed twice from the
// fake services: after each refresh the tray label, the popover in each of
// its layouts, the Overview, the Providers screen and the widget in each
// family read the same percent, reset and pace, and the same amount (in
// whole dollars where the surface is compact, rounded, not cut; with the
// locale's decimal sign where the surface writes amounts the locale's way). The tray
// label, the compact popover, the Overview and the Providers screen stay
// open across both refreshes. With windows read, a window selection is
// stored: the label shows the chosen windows, and the compact and bento
// popovers give way to the capacity card (no pace, no amounts).
TEST_F(SurfacesAgreeTest, OneWindowAndOneAmountReadTheSameEverywhere) {
    auto clockOf = [](qint64 seconds) {
        return resetMomentText(dateFromSecondsSince1970(double(seconds)), dateNow(), QLocale());
    };
    // 2 h 30 m of 5 h left: 0.498 elapsed, so 70.6 % (shown 71 %) runs 21 %
    // ahead; then 3 h 20 m left, 0.332 elapsed, and 82.5 % runs 49 % ahead.
    // 82.5 is a tie: percent texts round it to even, 82 %, the way printf
    // does, wherever they are drawn, the Overview's headline too. The spare
    // seconds keep the countdowns for the test's run.
    const qint64 firstReset = QDateTime::currentSecsSinceEpoch() + 2 * 3600 + 30 * 60 + 50;
    const qint64 secondReset = QDateTime::currentSecsSinceEpoch() + 3 * 3600 + 20 * 60 + 50;
    const Figures first{71, 70, "2h 30m", clockOf(firstReset), "+21% ahead", 41.68, "29% left"};
    const Figures second{82, 83, "3h 20m", clockOf(secondReset), "+49% ahead", 52.35, "18% left"};

    resetAt_ = firstReset;
    refreshOnce();
    StatusLabelController tray({*store, *menuBar, *windows_});
    auto compact = popover();
    auto screen = overview();
    auto providers = providersScreen();
    settle();

    auto surfaces = [&](const Figures& f) {
        std::vector<Surface> out;
        out.push_back({"tray", {QString::fromStdString(tray.model().line())}, {"Claude 5h " + f.percentText()}});
        out.push_back({"popover", painted(compact.get()), {f.percentText(), f.left, f.resetAndClock()}});
        out.push_back({"overview", painted(screen->widget()),
                       {"Claude 5h at " + f.percentText() + " \u2014 pace " + f.pace, f.percentText(), f.left,
                        f.resetAndClock(), "Pace: " + f.pace, f.amount()}});
        out.push_back({"providers", painted(providers.get()),
                       {f.percentText() + " used \u00b7 " + f.resetAndClock(), f.amount() + " this month"}});
        // Layouts of another style: built afresh, with the open popover
        // hidden so it changes without a cross-fade.
        compact->hide();
        menuBar->setContentStyle(MenuBarContentStyle::bento);
        out.push_back({"popover bento", painted(popover().get()), {f.percentText(), f.left, f.resetAndClock()}});
        menuBar->setContentStyle(MenuBarContentStyle::gauge);
        out.push_back({"popover gauge", painted(popover().get()), {f.percentText(), "Pace: " + f.pace, f.reset()}});
        menuBar->setContentStyle(MenuBarContentStyle::compact);
        settle();
        compact->show();
        settle();
        using WF = WidgetFamily;
        using WS = WidgetStyle;
        out.push_back({"widget rows small", widgetTexts(WidgetDisplayMode::customWindows, WS::rows, WF::systemSmall),
                       {f.percentText(), f.reset()}});
        out.push_back({"widget rows medium", widgetTexts(WidgetDisplayMode::customWindows, WS::rows, WF::systemMedium),
                       {f.percentText(), f.resetAndClock()}});
        out.push_back({"widget rows large", widgetTexts(WidgetDisplayMode::customWindows, WS::rows, WF::systemLarge),
                       {f.percentText(), f.resetAndClock()}});
        out.push_back({"widget gauge small", widgetTexts(WidgetDisplayMode::customWindows, WS::gauge, WF::systemSmall),
                       {f.percentText(), f.reset()}});
        out.push_back({"widget gauge medium",
                       widgetTexts(WidgetDisplayMode::customWindows, WS::gauge, WF::systemMedium),
                       {f.percentText(), f.reset(), f.pace}});
        out.push_back({"widget budget", widgetTexts(WidgetDisplayMode::budgetTotal, WS::rows, WF::systemMedium),
                       {f.amount() + " MTD", "API " + f.amount()}});
        return out;
    };
    expectShows(surfaces(first), first, second, "first refresh:");

    utilizationTenths_ = 825;
    resetAt_ = secondReset;
    spendCents_ = 5235;
    refreshOnce();
    settle();
    expectShows(surfaces(second), second, first, "second refresh:");
}

// Pace at the edge of its band, read by every surface that shows it at one
// fixed clock: 2 h of the 5-hour window left, so 0.6 has passed and 0.7 − 0.6
// lands a hair below 0.1 in binary. A lead or lag of exactly 0.1 is off pace
// on all of them; anything inside is on track.
TEST_F(SurfacesAgreeTest, PaceAtTheEdgeOfItsBandIsOneVerdictEverywhere) {
    const Date now = dateFromSecondsSince1970(std::floor(secondsSince1970(dateNow())));
    auto deps = dependencies();
    deps.clock = [now] { return now; };
    UsageRefresher atTheClock(std::move(deps));
    menuBar->setContentStyle(MenuBarContentStyle::compact);

    struct Case {
        double used;
        const char* pace;     // without "Pace: "
        const char* insight;  // the Overview's headline
    };
    const Case cases[] = {
        {0.7, "+10% ahead", "Claude 5h at 70% \u2014 pace +10% ahead"},
        {0.5, "10% behind", nullptr},
        {0.6999, "on track", nullptr},
        {0.5001, "on track", nullptr},
        {1.0, "+40% ahead", "Claude 5h at 100% \u2014 pace +40% ahead"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        Provider claude = providers[0];
        UsageState s;
        s.directPercent = c.used;
        s.resetAt = now + 2h;
        s.lastReadAt = now - 1min;
        s.limitWindowSeconds = 18000;
        claude.windowStates = {{"Current session (5h)", s}};
        store->setProviders({claude, providers[1]});
        settle();
        ASSERT_TRUE(SpendSnapshot::write(atTheClock.makeSpendSnapshot(*store, {})));

        const QString pace = c.pace;
        std::vector<std::pair<std::string, QStringList>> shown;
        // Of the popover's layouts only the gauge shows a pace while a window
        // selection is stored (the capacity card shows none).
        for (auto style : {MenuBarContentStyle::gauge}) {
            menuBar->setContentStyle(style);
            MenuBarContentView view(MenuBarContentView::Sources{.store = *store, .prefs = *menuBar, .windows = *windows_,
                                                                .history = hourlyUsage, .refresh = *refresh_,
                                                                .router = *router_,
                                                                .coreVersion = [] { return std::string("9.9.9"); },
                                                                .quit = [] {}},
                                    [now] { return now; });
            view.show();
            settle();
            shown.push_back({"popover " + std::to_string(int(style)), painted(&view)});
        }
        menuBar->setContentStyle(MenuBarContentStyle::compact);
        OverviewScreen screen(
            OverviewScreen::Services{
                .model = {*store, *layout_, *windows_, *menuBar, names_.get(), suite("standard", standard_),
                          [](std::string_view n) { return "Corvane \u00b7 " + std::string(n); }},
                .hourlyUsage = &hourlyUsage,
            },
            now);
        screen.resize(1180, 820);
        screen.show();
        settle();
        const QStringList overview = painted(screen.widget());
        shown.push_back({"overview", overview});
        shown.push_back({"widget gauge medium", widgetTexts(WidgetDisplayMode::customWindows, WidgetStyle::gauge,
                                                            WidgetFamily::systemMedium, now)});

        for (const auto& [name, texts] : shown) {
            // The Overview's headline reads "You're on track" whenever no window runs ahead.
            QStringList verdicts = texts;
            verdicts.removeIf([](const QString& t) { return t.startsWith("You're on track"); });
            const QString all = verdicts.join(" | ");
            EXPECT_TRUE(all.contains(pace)) << name << ": " << all.toStdString();
            for (const char* other : {"ahead", "behind", "on track"}) {
                if (!pace.endsWith(other)) {
                    EXPECT_FALSE(all.contains(other)) << name << ": " << all.toStdString();
                }
            }
        }
        // The Overview shows it three times: the window row, the most-at-risk
        // tile and, off pace, the headline.
        EXPECT_EQ(overview.filter("Pace: " + pace).size(), 2) << overview.join(" | ").toStdString();
        if (c.insight) {
            EXPECT_TRUE(overview.contains(c.insight)) << overview.join(" | ").toStdString();
        }
    }
}


// Every surface drawn over the store at `now`, without a refresh: the
// Overview with its Today sections, the popover in its three styles, the
// Providers screen, the detail sheet of the store's first provider, the
// History over `history` and the widget's rows. Each is made anew and then
// drawn once more at `later` (the clock moving on without a new reading).
struct Drawn {
    std::string name;
    QStringList texts;
};

class SurfacesAtAMomentTest : public SurfacesAgreeTest {
protected:
    std::vector<Drawn> everySurface(Date now, Date later, const UsageHistoryFile& history) {
        std::vector<Drawn> out;
        for (auto style : {MenuBarContentStyle::compact, MenuBarContentStyle::bento, MenuBarContentStyle::gauge}) {
            menuBar->setContentStyle(style);
            auto clock = std::make_shared<Date>(now);
            MenuBarContentView view(MenuBarContentView::Sources{.store = *store, .prefs = *menuBar, .windows = *windows_,
                                                                .history = hourlyUsage, .refresh = *refresh_,
                                                                .router = *router_,
                                                                .coreVersion = [] { return std::string("9.9.9"); },
                                                                .quit = [] {}},
                                    [clock] { return *clock; });
            view.show();
            settle();
            const std::string name = "popover " + std::to_string(int(style));
            out.push_back({name, painted(&view)});
            *clock = later;
            view.rebuildNow();
            settle();
            out.push_back({name + " later", painted(&view)});
        }
        menuBar->setContentStyle(MenuBarContentStyle::compact);
        {
            auto clock = std::make_shared<Date>(now);
            OverviewScreen screen(
                OverviewScreen::Services{
                    .model = {*store, *layout_, *windows_, *menuBar, names_.get(), suite("standard", standard_),
                              [](std::string_view n) { return "Corvane \u00b7 " + std::string(n); }},
                    .hourlyUsage = &hourlyUsage,
                    .clock = [clock] { return *clock; },
                },
                now);
            screen.resize(1180, 1600);
            screen.show();
            settle();
            out.push_back({"overview", painted(screen.widget())});
            *clock = later;
            testing::fire(screen.findChild<QTimer*>(QStringLiteral("overview-minute-ticker")));
            settle();
            out.push_back({"overview later", painted(screen.widget())});
        }
        {
            auto screen = providersScreen();
            settle();
            out.push_back({"providers", painted(screen.get())});
        }
        {
            UsageHistoryStore days(std::nullopt);
            StatsSelectionModel selection{CorvaneStorageContext::current().standardDefaults()};
            ProviderDetailSheet sheet(store->providers()[0], {&hourlyUsage, &days, &selection});
            sheet.resize(700, 2400);
            sheet.show();
            spinUntil([&] { return sheet.historyLoaded(); });
            settle();
            out.push_back({"detail sheet", painted(&sheet)});
            EXPECT_TRUE(platform::processWorkers().waitUntilIdle(std::chrono::steady_clock::now() + std::chrono::seconds(5)));
        }
        {
            auto clock = std::make_shared<Date>(now);
            HistoryScreen screen(
                [history](Date at) { return HistoryView::stateFrom(history, at, {{"claude-subscription", "Claude"}}); },
                nullptr, [clock] { return *clock; });
            screen.resize(900, 1400);
            screen.show();
            spinUntil([&] { return screen.model().content() != HistoryView::Content::progress; });
            settle();
            out.push_back({"history", painted(&screen)});
            *clock = later;
            screen.reload();
            spinUntil([&] { return screen.model().now() == later; });
            settle();
            out.push_back({"history later", painted(&screen)});
        }
        for (const Date at : {now, later})
            out.push_back({at == now ? "widget rows" : "widget rows later",
                           widgetTexts(WidgetDisplayMode::customWindows, WidgetStyle::rows, WidgetFamily::systemMedium, at)});
        return out;
    }
    // Claude's five-hour window with the reading `state`, the OpenAI account
    // as the refresh left it; the widget's snapshot written from the store.
    void hold(const UsageState& state, Date now) {
        Provider claude = providers[0];
        claude.windowStates = {{"Current session (5h)", state}};
        store->setProviders({claude, providers[1]});
        auto deps = dependencies();
        deps.clock = [now] { return now; };
        ASSERT_TRUE(SpendSnapshot::write(UsageRefresher(std::move(deps)).makeSpendSnapshot(*store, {})));
        settle();
    }
    // The snapshot of Claude's five-hour window at `share`, as a refresh writes it.
    static SpendSnapshot sessionAt(double share, Date readAt, Date resetAt) {
        SpendSnapshot::SnapshotWindow w({.label = "Current session (5h)", .percent = share, .resetAt = resetAt,
                                         .windowKey = "five_hour", .limitWindowSeconds = 18000, .lastReadAt = readAt});
        return SpendSnapshot({.writtenAt = readAt,
                              .providers = {SpendSnapshot::SnapshotProvider({.slug = "claude-subscription",
                                                                             .displayName = "Claude",
                                                                             .kind = "subscription",
                                                                             .windows = {w}})}});
    }
};

// Claude's five-hour window read twice half an hour apart, 30 % then 50 %,
// the second reading two minutes ago: 40 points an hour, out in 1 h 15 m,
// 45 m before its reset. The Overview's gauge, the popover's line, the
// detail sheet's statistics and the History's estimate say it in the same
// words, whole percents per hour as the burn rate writes them; three
// minutes later, with nothing new read, the rate and the moment it runs out
// stand and what is left has counted down by three minutes.
TEST_F(SurfacesAtAMomentTest, OneBurnRateOnEverySurfaceWhoseTimeLeftCountsDown) {
    const testing::ScopedEnglishLocale english;
    const Date readAt = dateFromSecondsSince1970(std::floor(secondsSince1970(dateNow()) / 60) * 60 - 120);
    const Date now = readAt + std::chrono::minutes(2), later = now + std::chrono::minutes(3);
    const Date resetAt = readAt + std::chrono::hours(2);
    UsageState s;
    s.directPercent = 0.5;
    s.resetAt = resetAt;
    s.lastReadAt = readAt;
    s.limitWindowSeconds = 18000;
    s.windowKey = "five_hour";
    // Each reading recorded as the snapshot writer records it, a moment after it was read.
    UsageHistoryFile history;
    for (auto [share, at] : {std::pair{0.3, readAt - std::chrono::minutes(30)}, std::pair{0.5, readAt}}) {
        hourlyUsage.record(sessionAt(share, at, resetAt), at);
        history = UsageHistoryRepository::applyIngest(sessionAt(share, at, resetAt), history, at + std::chrono::seconds(1)).file;
    }
    hold(s, now);

    auto lineLeft = [&](const char* left) {
        return QStringLiteral("40%/h \u00b7 ~%1 left \u00b7 out ").arg(QString::fromLatin1(left)) +
               resetMomentText(readAt + std::chrono::seconds(4500), now) + QStringLiteral(" (45m early)");
    };
    for (const auto& [name, texts] : everySurface(now, later, history)) {
        // Run out 1 h 15 m after the reading: 1 h 13 m left now, 1 h 10 m
        // later; the detail sheet keeps the real clock, up to a minute on.
        QString line = lineLeft(name.ends_with(" later") ? "1h 10m" : "1h 13m");
        if (name == "detail sheet" && !texts.join(" ").contains(line)) line = lineLeft("1h 12m");
        if (name.rfind("widget", 0) == 0 || name == "providers") continue;  // they show no burn rate
        if (name.rfind("popover 2", 0) == 0) continue;  // the gauge style shows the pace, not the burn rate
        const QString all = texts.join(" ");  // a line wrapped in two reads as one
        EXPECT_TRUE(all.contains(line)) << name << " lacks \"" << line.toStdString() << "\": " << all.toStdString();
        for (const char* other : {"%/h \u00b7 lasts until the reset", "idle", "Burn rate unavailable", "40.0%/h"})
            EXPECT_FALSE(all.contains(QString::fromUtf8(other))) << name << ": " << all.toStdString();
    }
}

// Claude's five-hour window read at 70 %, its reset two minutes past and no
// new reading since: the Overview's row, the detail sheet (its window and
// its statistics), the popup's list and tiles, the Providers row and the
// widget say that it awaits a refresh, in one wording, the popup's gauge
// leaves it out, and none still reads the old figure as what is used or
// left, now or a minute later.
TEST_F(SurfacesAtAMomentTest, AWindowPastItsResetAwaitsARefreshInOneWording) {
    const testing::ScopedEnglishLocale english;
    const Date now = dateNow(), later = now + std::chrono::minutes(1);
    UsageState s;
    s.directPercent = 0.7;
    s.resetAt = now - std::chrono::minutes(2);
    s.lastReadAt = now - std::chrono::minutes(10);
    s.limitWindowSeconds = 18000;
    s.windowKey = "five_hour";
    hold(s, now);
    const QString awaiting = QCoreApplication::translate("CorvaneWidgetTexts", "Awaiting refresh");
    for (const auto& [name, texts] : everySurface(now, later, UsageHistoryFile{})) {
        const QString all = texts.join(" ");
        // The gauge leaves it out as at risk of nothing; every other surface says so.
        if (name.rfind("popover 2", 0) != 0 && name.rfind("history", 0) != 0) {
            EXPECT_TRUE(all.contains(awaiting)) << name << ": " << all.toStdString();
        }
        for (const char* other : {"Unknown", "70% used", "30% left", "100% left", "70%"})
            EXPECT_FALSE(all.contains(QString::fromUtf8(other))) << name << " shows \"" << other << "\": " << all.toStdString();
    }
}

// Four windows of two providers, OpenAI's five hours the fullest, under a
// table of window selections: the popup's gauge and the Overview's tile name
// the same window most at risk, the fullest one the selection shows; the
// popup's rows follow it by use and leave the hidden ones out, while the
// tray label keeps the person's order.
TEST_F(SurfacesAtAMomentTest, ThePopupAndTheOverviewNameOneWindowMostAtRiskWhateverTheSelection) {
    const testing::ScopedEnglishLocale english;
    const Date now = dateNow();
    struct Window {
        const char* slug;
        const char* label;
        const char* key;
        std::int64_t seconds;
        double percent;
    };
    const std::vector<Window> windows = {{"claude-subscription", "Current session (5h)", "five_hour", 18000, 0.38},
                                         {"claude-subscription", "Weekly (all models)", "seven_day", 604800, 0.3},
                                         {"claude-subscription", "Weekly (Sonnet)", "seven_day_sonnet", 604800, 0.12},
                                         {"chatgpt-subscription", "5h", "primary_window", 18000, 0.42}};
    Provider claude = providers[0];
    Provider openai({.kind = ProviderKind::subscription, .displayName = "OpenAI", .slug = "chatgpt-subscription"});
    for (const auto& w : windows) {
        UsageState s;
        s.directPercent = w.percent;
        s.resetAt = now + std::chrono::hours(3);
        s.lastReadAt = now - std::chrono::minutes(2);
        s.windowKey = w.key;
        s.limitWindowSeconds = w.seconds;
        (w.slug == std::string("claude-subscription") ? claude : openai).windowStates[w.label] = s;
    }
    store->setProviders({claude, openai});
    menuBar->setContentStyle(MenuBarContentStyle::gauge);
    const auto catalog = MenuBarLabel::labelWindowCatalog(store->providers(), now);
    windows_->reconcileWindows(catalog);
    auto idOf = [&](std::size_t i) {
        for (const auto& entry : catalog)
            if (entry.label == windows[i].label) return entry.id;
        ADD_FAILURE() << "no catalogue entry for " << windows[i].label;
        return std::string();
    };
    // The windows each selection shows, in its order.
    const std::vector<std::vector<std::size_t>> selections = {
        {0, 1, 2, 3},  // Claude's first, as the window picker leaves them
        {3, 2, 1, 0},
        {0, 1, 2},     // OpenAI's five hours hidden
        {2, 1},
        {2},
    };
    for (const auto& shown : selections) {
        std::vector<std::string> ids;
        for (auto i : shown) ids.push_back(idOf(i));
        windows_->selectWindows(ids, catalog);
        std::vector<std::size_t> byUse = shown;
        std::sort(byUse.begin(), byUse.end(), [&](auto a, auto b) { return windows[a].percent > windows[b].percent; });
        const Window& top = windows[byUse.front()];
        const std::string name = top.slug == std::string("claude-subscription") ? claude.displayName : "OpenAI";
        SCOPED_TRACE(::testing::PrintToString(shown));

        auto overviewScreen = overview();
        const auto* hero = overviewScreen->findChild<QWidget*>(QStringLiteral("overview-hero-gauge"));
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->accessibleName().toStdString(),
                  "Most at risk: " + name + ", " + std::to_string(std::lround(top.percent * 100)) + " percent");

        auto popup = popover();
        const auto* ring = popup->findChild<GaugeRing*>();
        ASSERT_NE(ring, nullptr);
        EXPECT_DOUBLE_EQ(ring->percent(), top.percent);
        EXPECT_EQ(ring->accessibleName().toStdString().rfind(name + ", ", 0), 0u) << ring->accessibleName().toStdString();
        std::vector<std::string> rows, expected;
        for (const auto* row : popup->findChildren<QWidget*>(QStringLiteral("popoverRiskRow")))
            rows.push_back(row->accessibleDescription().section(' ', 0, 0).toStdString());
        for (std::size_t i = 0; i < byUse.size() && i < MenuBarPopover::maximumRiskRows; ++i)
            expected.push_back(std::to_string(std::lround(windows[byUse[i]].percent * 100)) + "%");
        EXPECT_EQ(rows, expected);

        std::vector<std::string> label, chosen;
        for (const auto& w : MenuBarLabel::labelWindows(StatusLabelInput::of(*store, windows_->windowSelection(), now),
                                                        *menuBar))
            label.push_back(w.window);
        for (std::size_t i = 0; i < shown.size() && i < MenuBarLabel::maximumWindows; ++i)
            chosen.push_back(windows[shown[i]].label);
        EXPECT_EQ(label, chosen) << "the tray label left the person's order";
    }
}

// Every row-like widget of that name under `root`, its painted texts as one line.
QStringList rowLines(QWidget* root, const char* name) {
    QStringList out;
    if (!root) return out;
    for (auto* row : root->findChildren<QWidget*>(QString::fromLatin1(name)))
        if (row->isVisibleTo(root)) out << testing::paintedTexts(row).join(' ');
    return out;
}

// A surface drawn as one run of texts: each text with the one after it (a
// title and the figure beside it).
QStringList textPairs(const QStringList& texts) {
    QStringList out;
    for (qsizetype i = 0; i + 1 < texts.size(); ++i) out << texts[i] + ' ' + texts[i + 1];
    return out;
}

// `name` and `figure` in one line, each as whole words.
bool namedWithFigure(const QStringList& lines, const QString& name, const QString& figure) {
    for (const auto& line : lines) {
        const QString spaced = ' ' + QString(line).replace('\n', ' ') + ' ';
        if (spaced.contains(' ' + name + ' ') && spaced.contains(' ' + figure + ' ')) return true;
    }
    return false;
}

// OpenAI's five hours beside Codex Spark's five hours, Claude's weekly window
// beside its Sonnet weekly one, each pair read as "5h" or "wk" by the short
// form alone: on every surface that names a window, each reads apart from
// the other with its own figure beside its name (its percent, what it has
// left or its burn rate) - the tray label and its tooltip, the popup's
// burn-rate line under each provider's chip whichever window comes first, its
// capacity card and its gauge, the Overview's gauge and the widget's gauge
// and rows - first with the windows of all models fuller, then with the
// scoped ones.
TEST_F(SurfacesAtAMomentTest, WindowsThatShortenAlikeReadApartWithTheirOwnFigures) {
    const testing::ScopedEnglishLocale english;
    const Date readAt = dateFromSecondsSince1970(std::floor(secondsSince1970(dateNow()) / 60) * 60 - 120);
    const Date now = readAt + std::chrono::minutes(2);
    struct Window {
        const char* slug;
        const char* label;
        const char* key;
        std::int64_t seconds;
        int before, used;  // in 128ths: a rate of 1.5625 %/h for each over half an hour
        const char* provider;
        const char* shortPart;  // after the provider's name where room is tight
        const char* fullPart;   // where the whole name fits
        const char* rate;
        QString shortName() const { return QString::fromUtf8(provider) + ' ' + QString::fromUtf8(shortPart); }
        QString fullName() const { return QString::fromUtf8(provider) + ' ' + QString::fromUtf8(fullPart); }
    };
    auto windowsWith = [](int sparkBefore, int spark, int sonnetBefore, int sonnet, const char* sparkRate,
                          const char* sonnetRate) {
        return std::vector<Window>{
            {"claude-subscription", "Current session (5h)", "five_hour", 18000, 38, 38, "Claude", "5h", "5h", ""},
            {"claude-subscription", "Weekly \u00b7 All models", "seven_day", 604800, 12, 15, "Claude", "wk", "weekly",
             "4.7%/h"},
            {"claude-subscription", "Weekly \u00b7 Sonnet only", "seven_day_sonnet", 604800, sonnetBefore, sonnet,
             "Claude", "Sonnet wk", "Sonnet weekly", sonnetRate},
            {"chatgpt-subscription", "Current session (5h)", "primary", 18000, 48, 56, "OpenAI", "5h", "5h", "13%/h"},
            {"chatgpt-subscription", "Codex Spark (5h)", "codex_other", 18000, sparkBefore, spark, "OpenAI", "Spark 5h",
             "Codex Spark 5h", sparkRate},
            {"chatgpt-subscription", "Weekly \u00b7 All models", "secondary", 604800, 26, 26, "OpenAI", "wk", "weekly",
             ""},
        };
    };
    const struct {
        const char* name;
        std::vector<Window> windows;
    } states[] = {{"the windows of all models fuller", windowsWith(3, 4, 3, 5, "1.6%/h", "3.1%/h")},
                  {"the scoped windows fuller", windowsWith(91, 96, 77, 84, "7.8%/h", "11%/h")}};
    menuBar->setContentStyle(MenuBarContentStyle::compact);
    for (const auto& state : states) {
        SCOPED_TRACE(state.name);
        const auto& ws = state.windows;
        Provider claude = providers[0];
        claude.windowStates.clear();
        Provider openai({.kind = ProviderKind::subscription, .displayName = "OpenAI", .slug = "chatgpt-subscription"});
        std::map<std::string, std::vector<SpendSnapshot::SnapshotWindow>> earlier;
        for (const auto& w : ws) {
            UsageState s;
            s.directPercent = w.used / 128.0;
            s.resetAt = now + std::chrono::hours(w.seconds == 18000 ? 3 : 60);
            s.lastReadAt = readAt;
            s.windowKey = w.key;
            s.limitWindowSeconds = w.seconds;
            (w.slug == std::string("claude-subscription") ? claude : openai).windowStates[w.label] = s;
            earlier[w.slug].push_back(SpendSnapshot::SnapshotWindow({.label = w.label, .percent = w.before / 128.0,
                                                                     .windowKey = w.key,
                                                                     .limitWindowSeconds = w.seconds}));
        }
        hourlyUsage.removePersistedSamples();
        hourlyUsage.record(
            SpendSnapshot({.writtenAt = readAt - std::chrono::minutes(30),
                           .providers = {SpendSnapshot::SnapshotProvider({.slug = "claude-subscription",
                                                                          .displayName = "Claude",
                                                                          .kind = "subscription",
                                                                          .windows = earlier["claude-subscription"]}),
                                         SpendSnapshot::SnapshotProvider({.slug = "chatgpt-subscription",
                                                                          .displayName = "OpenAI",
                                                                          .kind = "subscription",
                                                                          .windows = earlier["chatgpt-subscription"]})}}),
            readAt - std::chrono::minutes(30));
        store->setProviders({claude, openai});
        auto deps = dependencies();
        deps.clock = [now] { return now; };
        ASSERT_TRUE(SpendSnapshot::write(UsageRefresher(std::move(deps)).makeSpendSnapshot(*store, {})));
        const auto catalog = MenuBarLabel::labelWindowCatalog(store->providers(), now);
        windows_->reconcileWindows(catalog);
        auto select = [&](std::vector<std::size_t> shown) {
            std::vector<std::string> ids;
            for (auto i : shown)
                for (const auto& entry : catalog)
                    if (entry.label == ws[i].label && entry.providerSlug == ws[i].slug) ids.push_back(entry.id);
            ASSERT_EQ(ids.size(), shown.size());
            windows_->selectWindows(ids, catalog);
            settle();
        };
        auto percentOf = [](const Window& w) { return QString::number(std::lround(w.used / 128.0 * 100)) + "%"; };
        auto leftOf = [](const Window& w) { return QString::number(100 - std::lround(w.used / 128.0 * 100)) + "%"; };
        struct Expected {
            QString name, figure;
        };
        auto expectApart = [&](const char* surface, const QStringList& lines, const std::vector<Expected>& expected) {
            for (const auto& e : expected)
                EXPECT_TRUE(namedWithFigure(lines, e.name, e.figure))
                    << surface << ": no \"" << e.name.toStdString() << "\" with \"" << e.figure.toStdString()
                    << "\" in: " << lines.join(" | ").toStdString();
        };
        auto shortWith = [&](std::size_t i, const QString& figure) { return Expected{ws[i].shortName(), figure}; };

        // The tray label and its tooltip, for two selections.
        const std::vector<std::size_t> traySelections[] = {{1, 2, 4}, {3, 4, 0}};
        for (const auto& shown : traySelections) {
            select(shown);
            StatusLabelController tray({*store, *menuBar, *windows_}, [now] { return now; });
            StatusItemView icon(tray, [now] { return now; });
            QStringList cells;
            for (const auto& cell : tray.model().cells) cells << QString::fromStdString(cell.text);
            const QStringList tooltip = icon.toolTip().section('\n', 0, 0).split(QStringLiteral("  "));
            std::vector<Expected> expected;
            for (auto i : shown) expected.push_back(shortWith(i, percentOf(ws[i])));
            expectApart("tray label", cells, expected);
            expectApart("tray tooltip", tooltip, expected);
        }

        // The popup under each provider's chip, each of its two look-alikes first.
        const std::tuple<const char*, std::size_t, std::size_t> firsts[] = {
            {"chatgpt-subscription", 4, 3}, {"chatgpt-subscription", 3, 4},
            {"claude-subscription", 2, 1},  {"claude-subscription", 1, 2}};
        for (const auto& [chip, first, second] : firsts) {
            select({first, second});
            auto popup = popover();
            popup->setProviderSelection(MenuBarProviderSelection::provider(chip));
            popup->rebuildNow();
            settle();
            expectApart("popup burn-rate line", rowLines(popup.get(), "pinnedBurnRateLine"),
                        {shortWith(first, ws[first].rate)});
        }
        select({1, 2, 3, 4});
        {
            auto popup = popover();
            std::vector<Expected> rows;
            for (std::size_t i : {1, 2, 3, 4}) rows.push_back({ws[i].fullName(), leftOf(ws[i])});
            QStringList lines;
            for (auto* row : popup->findChildren<QWidget*>(QStringLiteral("popoverCapacityCard")))
                for (auto* line : row->findChildren<today_kit::TodayRow*>()) lines << testing::paintedTexts(line).join(' ');
            expectApart("popup capacity card", lines, rows);
        }
        menuBar->setContentStyle(MenuBarContentStyle::gauge);
        select({0, 1, 2, 3, 4, 5});
        for (const char* chip : {"chatgpt-subscription", "claude-subscription"}) {
            auto popup = popover();
            popup->setProviderSelection(MenuBarProviderSelection::provider(chip));
            popup->rebuildNow();
            settle();
            std::vector<Expected> rows;
            for (std::size_t i = 0; i < ws.size(); ++i)
                if (ws[i].slug == std::string(chip)) rows.push_back(shortWith(i, percentOf(ws[i])));
            expectApart("popup gauge", rowLines(popup.get(), "popoverRiskRow"), rows);
        }
        menuBar->setContentStyle(MenuBarContentStyle::compact);

        // The one window most at risk: the Overview's gauge and the widget's.
        std::size_t fullest = 0;
        for (std::size_t i = 1; i < ws.size(); ++i)
            if (ws[i].used > ws[fullest].used) fullest = i;
        {
            auto screen = overview();
            const auto texts = rowLines(screen.get(), "overview-hero-gauge");
            expectApart("Overview gauge", texts, {shortWith(fullest, percentOf(ws[fullest]))});
        }
        const QString line = QString::fromUtf8(ws[fullest].provider) + " \u00b7 " + QString::fromUtf8(ws[fullest].shortPart);
        const auto small = widgetTexts(WidgetDisplayMode::customWindows, WidgetStyle::gauge, WidgetFamily::systemSmall, now);
        EXPECT_TRUE(small.contains(line) && small.contains(percentOf(ws[fullest])))
            << "widget gauge lacks \"" << line.toStdString() << "\": " << small.join(" | ").toStdString();
        std::vector<Expected> rows;
        for (std::size_t i : {1, 2, 3, 4}) rows.push_back({ws[i].fullName(), percentOf(ws[i])});
        expectApart("widget rows",
                    textPairs(widgetTexts(WidgetDisplayMode::customWindows, WidgetStyle::rows, WidgetFamily::systemLarge, now)),
                    rows);
    }
}

// The texts of every label under `root`, visible or not.
QStringList labelTexts(const QWidget* root) {
    QStringList out;
    if (!root) return out;
    for (const auto* label : root->findChildren<QLabel*>())
        if (!label->text().isEmpty()) out << label->text();
    return out;
}

QString labelText(const QWidget* root, const char* name) {
    const auto* label = root->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

// The status line of the Providers row that shows `name`.
QString providerStatusLine(const QWidget& screen, const char* name) {
    for (const auto* row : screen.findChildren<QWidget*>(QStringLiteral("providerRow"))) {
        const auto* title = row->findChild<QLabel*>(QStringLiteral("providerName"));
        if (title && title->text() == QString::fromUtf8(name)) return labelText(row, "statusLine");
    }
    return QStringLiteral("<no row %1>").arg(QString::fromUtf8(name));
}

// What the key sheet's error line says when the same answer comes back to
// the key's test.
QString keySheetLine() {
    const auto test = testApiKeyConnection("openai-api", "sk-admin-openai");
    if (test.ok) return QStringLiteral("<test passed>");
    const auto services = standardKeySheetServices(ConnectSheetServices{});
    return QString::fromStdString(services.failureText(test.errorKind.value_or("provider"), "OpenAI API", test.message));
}

// Whether the tray icon carries the red failure mark in its top right corner.
bool trayMarked(const StatusItemView& view) {
    const QImage image = view.pixmap().toImage();
    const qreal dpr = view.pixmap().devicePixelRatio();
    // The disc's left part, beside the white exclamation mark.
    const QColor c = image.pixelColor(int((status_item::iconSide - 10) * dpr), int(6.5 * dpr));
    return c.alpha() > 200 && c.red() > 180 && c.green() < 110 && c.blue() < 110;
}

// The month's money and one window's figure over a store with disabled
// providers beside the enabled ones: the total, its parts and the window's
// percent, what it leaves and its note read the same on every surface, and
// the parts add up to the total. The disabled subscription's price and the
// disabled API account's last spend count nowhere; Claude's extra usage
// counts as spend beyond the prices, as the Overview's "API" figure has it.
TEST_F(SurfacesAgreeTest, TheMonthsPartsAddUpAndOneWindowReadsOneFigure) {
    auto all = store->providers();
    all[0].monthlyPriceUSD = 100;
    all[0].monthlyPriceSource = MonthlyPriceSource::userConfirmed;
    for (auto [slug, kind, name] : {std::tuple{"chatgpt-subscription", ProviderKind::subscription, "ChatGPT"},
                                    std::tuple{"anthropic-api", ProviderKind::api, "Anthropic API"}}) {
        ProviderInit init;
        init.kind = kind;
        init.slug = slug;
        init.displayName = name;
        init.enabled = false;
        Provider off(init);
        if (kind == ProviderKind::subscription) {
            off.monthlyPriceUSD = 289;
            off.monthlyPriceSource = MonthlyPriceSource::userConfirmed;
        } else {
            off.apiSpendMTD = 50;
        }
        all.push_back(off);
    }
    store->setProviders(all);
    // 37.5 % of the five-hour window: a tie that every percent text rounds
    // to even, 38 %, so 62 % is left.
    utilizationTenths_ = 375;
    resetAt_ = QDateTime::currentSecsSinceEpoch() + 2 * 3600 + 30 * 60 + 50;
    extraCents_ = 1225;
    spendCents_ = 200;
    refreshOnce();
    settle();

    using Digits = CurrencyFX::MoneyDigits;
    const auto money = [](double amount, Digits digits = Digits::centsWhenFractional) {
        return CurrencyFX::moneyText(amount, "USD", digits);
    };
    StatusLabelController tray({*store, *menuBar, *windows_});
    auto compact = popover();
    auto screen = overview();
    auto providers = providersScreen();
    settle();
    const std::vector<Surface> surfaces = {
        // The label and the popover show the chosen window (a selection is
        // stored); the money is on the other surfaces.
        {"tray", {QString::fromStdString(tray.model().line())}, {"Claude 5h 38%"}},
        {"popover", painted(compact.get()), {"38%", "62% left"}},
        {"overview", painted(screen->widget()),
         // The spend tile's parts: the price, the API account, the extra usage.
         {money(114.25), money(100), money(2), money(12.25), "38%", "62% left"}},
        {"providers", painted(providers.get()), {"38% used", money(2, Digits::cents) + " this month"}},
        {"widget budget", widgetTexts(WidgetDisplayMode::budgetTotal, WidgetStyle::rows, WidgetFamily::systemMedium),
         {money(114.25) + " MTD", "API " + money(14.25) + " \u00b7 Subscriptions " + money(100) + "/mo"}},
        {"widget rows", widgetTexts(WidgetDisplayMode::customWindows, WidgetStyle::rows, WidgetFamily::systemMedium),
         {"38%"}},
    };
    for (const auto& s : surfaces) {
        const QString texts = s.texts.join(" | ");
        for (const auto& token : s.expected)
            EXPECT_TRUE(texts.contains(token)) << s.name << " lacks \"" << token.toStdString() << "\": " << texts.toStdString();
        // Cut or rounded away from even, the window would read 37 % or 63 %
        // left; with the disabled rows the parts would be $389 and $52 (or
        // $64 with the extra usage).
        for (const QString& wrong : {QStringLiteral("37%"), QStringLiteral("63%"), money(389), money(52), money(64)})
            EXPECT_FALSE(texts.contains(wrong)) << s.name << " shows " << wrong.toStdString() << ": " << texts.toStdString();
    }
    // The window's stored note and the detail sheet's figures say the same.
    const UsageState& window = store->providers()[0].windowStates.at("Current session (5h)");
    EXPECT_EQ(window.sourceNote, "claude.ai session \u2014 38% used.");
    EXPECT_EQ(usedPercentText(*window.directPercent), "38% used");
    EXPECT_EQ(remainingPercentText(*window.directPercent), "62% left");
}

// The slugs of the providers the snapshot pass over the snapshot file posts for.
std::vector<std::string> alertedSlugs(Date now) {
    struct Recorder final : LegacyNotificationPoster {
        void post(NotificationCategory, const std::string&, const std::string&, const std::optional<std::string>& slug,
                  std::optional<double>, bool, NoticeSettled settled) override {
            slugs.push_back(slug.value_or(""));
            if (settled.record) settled.record();
        }
        void flushDigest() override {}
        std::vector<std::string> slugs;
    } recorder;
    NotificationPrefs prefs;
    prefs.enabledCategories = {NotificationCategory::windowThreshold, NotificationCategory::windowResetReminder};
    prefs.quietHoursEnabled = false;
    prefs.windowThreshold = 0.8;
    NotificationDispatcher::State state(std::nullopt, [] { return std::optional<NotificationsV2Preferences>(); });
    std::vector<NotificationDispatcher::WindowResetReminder> reminders;
    NotificationDispatcher::evaluateLegacyChecks(state, SpendSnapshot::load(), prefs, now, 5, now, recorder,
                                                 [&](auto planned) { reminders = std::move(planned); });
    for (const auto& r : reminders) recorder.slugs.push_back("reminder:" + r.slug);
    return recorder.slugs;
}

// A subscription switched off keeps its last windows in the store, since no
// refresh reads it any more: the snapshot the refresh writes marks it
// inactive, so the widget lists none of its windows and the snapshot's
// alerts leave it out, as every other surface does.
TEST_F(SurfacesAgreeTest, ASwitchedOffSubscriptionLeavesTheWidgetAndTheAlerts) {
    utilizationTenths_ = 914;
    resetAt_ = QDateTime::currentSecsSinceEpoch() + 3 * 3600 + 10 * 60;
    refreshOnce();
    const auto rows = [this] {
        return widgetTexts(WidgetDisplayMode::customWindows, WidgetStyle::rows, WidgetFamily::systemMedium).join(" | ");
    };
    const auto claudeOf = [](const SpendSnapshot& s) {
        for (const auto& p : s.providers())
            if (p.slug() == "claude-subscription") return p;
        throw std::runtime_error("no Claude in the snapshot");
    };
    ASSERT_TRUE(rows().contains("91%")) << rows().toStdString();
    ASSERT_EQ(alertedSlugs(dateNow()), (std::vector<std::string>{"claude-subscription", "reminder:claude-subscription"}));

    auto all = store->providers();
    all[0].enabled = false;
    store->setProviders(all);
    refreshOnce();
    ASSERT_FALSE(store->providers()[0].windowStates.empty());  // kept, not read again
    const auto snapshot = SpendSnapshot::load();
    EXPECT_FALSE(claudeOf(snapshot).isEnabled());
    EXPECT_FALSE(claudeOf(snapshot).isActive());
    EXPECT_FALSE(rows().contains("91%")) << rows().toStdString();
    EXPECT_TRUE(alertedSlugs(dateNow()).empty());

    // Switched on again, the next refresh brings it back everywhere.
    all[0].enabled = true;
    store->setProviders(all);
    refreshOnce();
    EXPECT_TRUE(rows().contains("91%")) << rows().toStdString();
}

// Per answer of the provider: the sentence every place that explains the
// failure shows, and the few words the lists use. The Providers screen, the
// Overview and the tray stay open across all the refreshes, as a person would
// have them; the last refresh gets spend again and every mark goes.
TEST_F(SurfacesAgreeTest, EachAnswerIsOneWordingOnEverySurfaceUntilTheProviderAnswersAgain) {
    const testing::ScopedEnglishLocale english;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* sentence;
        const char* words;
    };
    auto status = [this](int code, testing::HttpHeaders headers = {}) {
        return [this, code, headers] {
            auto response = ScriptedResponse::json(code, R"({"error":{"message":"no"}})");
            response.headers = headers;
            answerCosts(std::move(response));
        };
    };
    const Case cases[] = {
        {"401", status(401), "The provider rejected the key (HTTP 401) \u2014 paste a valid key.", "key rejected"},
        {"403", status(403),
         "The key works but lacks billing permission (HTTP 403) \u2014 use a billing or admin key.",
         "key lacks billing permission"},
        {"429", status(429),
         "The provider is limiting requests (HTTP 429) \u2014 Corvane tries again at the next refresh.",
         "rate limited"},
        {"500", status(500),
         "The provider's service failed (HTTP 5xx) \u2014 Corvane tries again at the next refresh.",
         "provider unavailable"},
        {"302 redirect", status(302, {{"Location", "https://login.example.com/"}}),
         "The provider answered HTTP 302 Found instead of usage data \u2014 check the key's account, then refresh.",
         "unexpected answer (HTTP 302 Found)"},
        {"timeout",
         [this] {
             ::setenv("CORVANE_TEST_HTTP_TIMEOUT_MS", "400", 1);
             auto slow = ScriptedResponse::json(200, "{}");
             slow.delay = std::chrono::milliseconds(2500);
             answerCosts(std::move(slow));
         },
         "The provider did not answer in time \u2014 check your connection; Corvane tries again at the next refresh.",
         "no answer in time"},
        {"TLS",
         [this] {
             ::unsetenv("CORVANE_TEST_HTTP_TIMEOUT_MS");
             ::unsetenv("CORVANE_TEST_CA_FILE");  // the loopback certificate is not trusted
             answerCosts(std::nullopt);
         },
         "No secure connection to the provider (TLS) \u2014 check the network, a proxy or the system's certificates.",
         "secure connection failed"},
    };

    // The OpenAI account alone: a TLS failure would stop Claude too.
    switchOff(0);
    refreshOnce();
    StatusLabelController tray({*store, *menuBar, *windows_});
    StatusItemView icon(tray);
    auto screen = overview();
    auto providers = providersScreen();
    settle();
    const auto openAiStatus = [&providers] { return providerStatusLine(*providers, "OpenAI API"); };
    ASSERT_FALSE(trayMarked(icon));
    ASSERT_EQ(openAiStatus().left(6), QStringLiteral("$41.68"));
    ASSERT_TRUE(labelText(screen->widget(), "overview-insight").startsWith("You're on track"));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        refreshOnce();
        settle();
        const QString sentence = QString::fromUtf8(c.sentence);
        const QString words = QString::fromUtf8(c.words);
        EXPECT_EQ(openAiStatus(), sentence) << "Providers";
        EXPECT_EQ(labelText(screen->widget(), "overview-api-error"), sentence) << "Overview";
        const auto* attention = screen->widget()->findChild<QWidget*>(QStringLiteral("today-needs-attention"));
        const QStringList attentionTexts = labelTexts(attention);
        EXPECT_TRUE(attentionTexts.contains(QStringLiteral("Refresh failed"))) << attentionTexts.join(" | ").toStdString();
        // One name for the account: Today, the header and the tray call it
        // "OpenAI API", as the popover and the window headline do (the
        // subscription is "OpenAI", another thing).
        EXPECT_TRUE(attentionTexts.contains(QStringLiteral("OpenAI API"))) << attentionTexts.join(" | ").toStdString();
        EXPECT_TRUE(attentionTexts.contains(sentence)) << attentionTexts.join(" | ").toStdString();
        EXPECT_EQ(labelText(screen->widget(), "overview-insight").toStdString(),
                  ("OpenAI API needs attention \u2014 " + words).toStdString());
        EXPECT_TRUE(trayMarked(icon)) << "tray icon";
        EXPECT_TRUE(icon.toolTip().split('\n').contains("OpenAI API: " + words)) << icon.toolTip().toStdString();
        EXPECT_EQ(keySheetLine(), sentence) << "key sheet";
        // For looking: CORVANE_FAILURE_SHOTS=<folder> keeps each surface as drawn.
        if (const char* folder = std::getenv("CORVANE_FAILURE_SHOTS")) {
            const QString stem = QString::fromLocal8Bit(folder) + "/" + QString::fromLatin1(c.name).replace(' ', '-');
            screen->grab().save(stem + "-overview.png");
            providers->grab().save(stem + "-providers.png");
            icon.pixmap().scaled(128, 128).save(stem + "-tray.png");
        }
    }

    ::setenv("CORVANE_TEST_CA_FILE", server.caFilePath().c_str(), 1);
    answerCosts(std::nullopt);
    refreshOnce();
    settle();
    EXPECT_EQ(openAiStatus().left(6), QStringLiteral("$41.68"));
    EXPECT_EQ(screen->widget()->findChild<QWidget*>(QStringLiteral("overview-api-error")), nullptr);
    EXPECT_EQ(screen->widget()->findChild<QWidget*>(QStringLiteral("today-needs-attention")), nullptr);
    EXPECT_TRUE(labelText(screen->widget(), "overview-insight").startsWith("You're on track"));
    EXPECT_FALSE(trayMarked(icon));
    EXPECT_EQ(icon.toolTip().count('\n'), 1) << icon.toolTip().toStdString();
    EXPECT_EQ(keySheetLine(), QStringLiteral("<test passed>"));
}

// The same answers to Claude.ai's usage read: the sign-in's failure reads as
// a key's does on every surface that explains it (a rate limit, a 5xx, a
// redirect, a time-out and a TLS failure read as a network or service
// problem before), and a rejected sign-in asks to sign in again. The surfaces
// stay open; the last refresh reads the window again and every mark goes.
TEST_F(SurfacesAgreeTest, ASignInFailsInTheWordsOfAKeyOnEverySurface) {
    const testing::ScopedEnglishLocale english;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* sentence;
        const char* words;
        const char* attention;  // the kind of Today's item
    };
    auto status = [this](int code, testing::HttpHeaders headers = {}) {
        return [this, code, headers] {
            auto response = ScriptedResponse::json(code, R"({"error":{"type":"no"}})");
            response.headers = headers;
            answerUsage(std::move(response));
        };
    };
    const Case cases[] = {
        {"401", status(401), "Sign-in expired \u2014 reconnect.", "sign-in expired", "Sign-in expired"},
        {"429", status(429),
         "The provider is limiting requests (HTTP 429) \u2014 Corvane tries again at the next refresh.", "rate limited",
         "Refresh failed"},
        {"500", status(500),
         "The provider's service failed (HTTP 5xx) \u2014 Corvane tries again at the next refresh.",
         "provider unavailable", "Refresh failed"},
        {"302 redirect", status(302, {{"Location", "https://claude.ai/login"}}),
         "The provider answered HTTP 302 Found instead of usage data \u2014 check the key's account, then refresh.",
         "unexpected answer (HTTP 302 Found)", "Refresh failed"},
        {"timeout",
         [this] {
             ::setenv("CORVANE_TEST_HTTP_TIMEOUT_MS", "400", 1);
             auto slow = ScriptedResponse::json(200, "{}");
             slow.delay = std::chrono::milliseconds(1500);
             answerUsage(std::move(slow));
         },
         "The provider did not answer in time \u2014 check your connection; Corvane tries again at the next refresh.",
         "no answer in time", "Refresh failed"},
        {"TLS",
         [this] {
             ::unsetenv("CORVANE_TEST_HTTP_TIMEOUT_MS");
             ::unsetenv("CORVANE_TEST_CA_FILE");  // the loopback certificate is not trusted
             answerUsage(std::nullopt);
         },
         "No secure connection to the provider (TLS) \u2014 check the network, a proxy or the system's certificates.",
         "secure connection failed", "Refresh failed"},
    };

    // Claude alone, a tenth of its window used: no window in the header.
    switchOff(1);
    utilizationTenths_ = 100;
    resetAt_ = QDateTime::currentSecsSinceEpoch() + 2 * 3600 + 30 * 60;
    refreshOnce();
    StatusLabelController tray({*store, *menuBar, *windows_});
    StatusItemView icon(tray);
    auto screen = overview();
    auto providers = providersScreen();
    settle();
    const auto claudeStatus = [&providers] { return providerStatusLine(*providers, "Claude"); };
    ASSERT_TRUE(claudeStatus().contains("10% used")) << claudeStatus().toStdString();
    ASSERT_FALSE(trayMarked(icon));
    ASSERT_TRUE(labelText(screen->widget(), "overview-insight").startsWith("You're on track"));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        refreshOnce();
        settle();
        const QString sentence = QString::fromUtf8(c.sentence);
        const QString words = QString::fromUtf8(c.words);
        EXPECT_EQ(claudeStatus().toStdString(), sentence.toStdString()) << "Providers";
        const QStringList issue =
            labelTexts(screen->widget()->findChild<QWidget*>(QStringLiteral("overview-provider-issue")));
        EXPECT_TRUE(issue.contains(sentence)) << "Overview: " << issue.join(" | ").toStdString();
        const QStringList attention =
            labelTexts(screen->widget()->findChild<QWidget*>(QStringLiteral("today-needs-attention")));
        EXPECT_TRUE(attention.contains(QString::fromUtf8(c.attention))) << attention.join(" | ").toStdString();
        EXPECT_TRUE(attention.contains(QStringLiteral("Claude"))) << attention.join(" | ").toStdString();
        EXPECT_EQ(labelText(screen->widget(), "overview-insight").toStdString(),
                  ("Claude needs attention \u2014 " + words).toStdString());
        EXPECT_TRUE(trayMarked(icon)) << "tray icon";
        EXPECT_TRUE(icon.toolTip().split('\n').contains("Claude: " + words)) << icon.toolTip().toStdString();
        if (const char* folder = std::getenv("CORVANE_FAILURE_SHOTS")) {
            const QString stem =
                QString::fromLocal8Bit(folder) + "/sign-in-" + QString::fromLatin1(c.name).replace(' ', '-');
            screen->grab().save(stem + "-overview.png");
            providers->grab().save(stem + "-providers.png");
        }
    }

    ::setenv("CORVANE_TEST_CA_FILE", server.caFilePath().c_str(), 1);
    answerUsage(std::nullopt);
    refreshOnce();
    settle();
    EXPECT_TRUE(claudeStatus().contains("10% used")) << claudeStatus().toStdString();
    EXPECT_EQ(screen->widget()->findChild<QWidget*>(QStringLiteral("overview-provider-issue")), nullptr);
    EXPECT_EQ(screen->widget()->findChild<QWidget*>(QStringLiteral("today-needs-attention")), nullptr);
    EXPECT_TRUE(labelText(screen->widget(), "overview-insight").startsWith("You're on track"));
    EXPECT_FALSE(trayMarked(icon));
}

// The same under the Polish interface: a rejected key in Polish everywhere.
TEST_F(SurfacesAgreeTest, ARejectedKeyReadsInPolishEverywhere) {
    setPolishLanguageOverride(true);
    ASSERT_TRUE(installTranslations(application()));
    switchOff(0);
    answerCosts(ScriptedResponse::json(401, "{}"));
    refreshOnce();
    StatusLabelController tray({*store, *menuBar, *windows_});
    StatusItemView icon(tray);
    auto screen = overview();
    auto providers = providersScreen();
    settle();
    const QString sentence = QStringLiteral("Dostawca odrzuci\u0142 klucz (HTTP 401) \u2014 wklej prawid\u0142owy klucz.");
    EXPECT_EQ(providerStatusLine(*providers, "OpenAI API"), sentence);
    EXPECT_EQ(labelText(screen->widget(), "overview-api-error"), sentence);
    const QStringList attention =
        labelTexts(screen->widget()->findChild<QWidget*>(QStringLiteral("today-needs-attention")));
    EXPECT_TRUE(attention.contains(sentence)) << attention.join(" | ").toStdString();
    EXPECT_TRUE(attention.contains(QStringLiteral("OpenAI API"))) << attention.join(" | ").toStdString();
    EXPECT_TRUE(attention.contains(QStringLiteral("Od\u015bwie\u017canie nie powiod\u0142o si\u0119")))
        << attention.join(" | ").toStdString();
    EXPECT_EQ(labelText(screen->widget(), "overview-insight"),
              QStringLiteral("OpenAI API wymaga uwagi \u2014 klucz odrzucony"));
    EXPECT_TRUE(icon.toolTip().split('\n').contains(QStringLiteral("OpenAI API: klucz odrzucony")))
        << icon.toolTip().toStdString();
    EXPECT_EQ(keySheetLine(), sentence);
    if (const char* folder = std::getenv("CORVANE_FAILURE_SHOTS")) {
        screen->grab().save(QString::fromLocal8Bit(folder) + "/pl-401-overview.png");
        providers->grab().save(QString::fromLocal8Bit(folder) + "/pl-401-providers.png");
    }
    setPolishLanguageOverride(std::nullopt);
}

}  // namespace
}  // namespace corvane::surfaces_agree_test
