// The Overview screen offscreen over the real provider store in test storage,
// real defaults suites and the real layout and sort stores; and over a real
// refresh against fake providers on loopback.

#include "app/menubar/MenuBarContentView.h"
#include "app/refresh/tests/refresh_test_support.h"
#include "app/screens/overview/OverviewCustomizeSheet.h"
#include "app/screens/overview/OverviewScreen.h"
#include "app/screens/overview/OverviewSections.h"
#include "app/screens/overview/OverviewTiles.h"
#include "app/screens/overview/tests/connect_sheet_names.h"
#include "app/screens/providers/detail/ProviderDetailSheet.h"
#include "app/screens/ScreenServices.h"
#include "app/DeepLinks.h"
#include "platform/base/notification_center.h"
#include "shared/model/CurrencyFX.h"
#include "shared/snapshot/AppGroupStateLock.h"
#include "shared/detail/StatsSelection.h"
#include "shared/history/UsageHistoryStore.h"
#include "app/screens/today/TodayView.h"
#include "app/screens/today/TodayWidgetKit.h"
#include "app/Autostart.h"
#include "app/screens/providers/ProviderStatusIncidentView.h"
#include "app/services/StandardServices.h"
#include "shared/providers/ProviderStatusService.h"
#include "shared/history/HourlyUsageStore.h"
#include "shared/history/SnapshotHistoryRecorders.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/overview/ComputerNameCache.h"
#include "shared/overview/OverviewGrid.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"
#include "testing/english_locale.h"
#include "testing/keeps_place.h"
#include "testing/event_wait.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include "platform/qt/kit/symbols.h"

#include <fstream>
#include <set>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QPointer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane::overview_screen_test {
namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "overview-tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

const double kNow = 1'781'000'000;  // a June 2026 day
Date at(double offset) { return dateFromSecondsSince1970(kNow + offset); }

Provider claude(double used = 0.92, bool enabled = true) {
    ProviderInit init;
    init.displayName = "Claude";
    init.slug = "claude-subscription";
    init.enabled = enabled;
    init.monthlyPriceUSD = 20;
    init.monthlyPriceSource = MonthlyPriceSource::userConfirmed;
    UsageState five(0, at(-60), Confidence::official, std::nullopt, at(2 * 3600), used, std::string("five_hour"), 18000);
    UsageState week(0, at(-60), Confidence::official, std::nullopt, at(3 * 86400), 0.41, std::string("seven_day"), 604800);
    init.windowStates = {{"5h", five}, {"weekly", week}};
    return Provider(init);
}

Provider openai(double spend = 41.27) {
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.displayName = "OpenAI API";
    init.slug = "openai-api";
    init.apiSpendMTD = spend;
    init.apiSpendFetchedAt = at(-60);
    return Provider(init);
}

// A window read a minute ago; a percent of none counts against the cap's limit of 100.
UsageState reading(std::optional<double> percent, std::optional<double> resetIn,
                  std::optional<std::int64_t> length = 18000, std::int64_t current = 0) {
    return UsageState(current, at(-60), Confidence::official, std::nullopt,
                      resetIn ? std::optional<Date>(at(*resetIn)) : std::nullopt, percent, std::nullopt, length);
}

Provider subscription(const std::string& slug, std::map<std::string, UsageState> windows, bool enabled = true) {
    ProviderInit init;
    init.displayName = slug;
    init.slug = slug;
    init.enabled = enabled;
    init.windowStates = std::move(windows);
    return Provider(init);
}

TEST(MostAtRiskWindowTest, ChoosesTheFullestLiveWindow) {
    struct Case {
        const char* name;
        std::vector<Provider> providers;
        std::optional<std::string> slug;  // none: no window at all
        std::string label;
        double percent = 0;
        std::optional<double> length;
    };
    const std::string c = "claude-subscription", g = "chatgpt-subscription";
    const std::vector<Case> cases = {
        {"a window reset 2 minutes ago contributes nothing",
         {subscription(c, {{"5h", reading(1.0, -120)}}), subscription(g, {{"5h", reading(0.3, 3600)}})}, g, "5h", 0.3,
         18000},
        {"one reset 30 s ago still counts",
         {subscription(c, {{"5h", reading(1.0, -30)}}), subscription(g, {{"5h", reading(0.3, 3600)}})}, c, "5h", 1.0,
         18000},
        {"equal fractions: the earlier reset",
         {subscription(c, {{"5h", reading(0.6, 3600)}}), subscription(g, {{"5h", reading(0.6, 7200)}})}, c, "5h", 0.6,
         18000},
        {"equal resets: the smaller slug",
         {subscription(c, {{"5h", reading(0.6, 3600)}}), subscription(g, {{"5h", reading(0.6, 3600)}})}, g, "5h", 0.6,
         18000},
        {"no reset counts as the distant future",
         {subscription(c, {{"5h", reading(0.6, 86400)}}), subscription(g, {{"5h", reading(0.6, std::nullopt)}})}, c,
         "5h", 0.6, 18000},
        {"one provider's equal windows: the smaller label",
         {subscription(c, {{"weekly", reading(0.6, 3600, 604800)}, {"5h", reading(0.6, 3600)}})}, c, "5h", 0.6, 18000},
        {"a disabled provider is passed over",
         {subscription(c, {{"5h", reading(0.9, 3600)}}, false), subscription(g, {{"5h", reading(0.3, 3600)}})}, g, "5h",
         0.3, 18000},
        {"a direct fraction of 1.3 reads as full", {subscription(c, {{"5h", reading(1.3, 3600)}})}, c, "5h", 1.0, 18000},
        {"a count against the cap's limit", {subscription(c, {{"5h", reading(std::nullopt, 3600, 18000, 40)}})}, c,
         "5h", 0.4, 18000},
        {"no stored length: the label's hours", {subscription(c, {{"weekly", reading(0.5, 3600, std::nullopt)}})}, c,
         "weekly", 0.5, 168 * 3600},
        {"no stored length and no hours", {subscription(c, {{"Extra", reading(0.5, 3600, std::nullopt)}})}, c, "Extra",
         0.5, std::nullopt},
        {"only windows that have reset", {subscription(c, {{"5h", reading(0.9, -3600)}}), openai()}, std::nullopt},
        {"no providers", {}, std::nullopt},
    };
    for (const auto& k : cases) {
        const auto chosen = mostAtRiskWindow(k.providers, at(0));
        if (!k.slug) {
            EXPECT_FALSE(chosen.has_value()) << k.name;
            continue;
        }
        ASSERT_TRUE(chosen.has_value()) << k.name;
        EXPECT_EQ(chosen->providerSlug, *k.slug) << k.name;
        EXPECT_EQ(chosen->label, k.label) << k.name;
        EXPECT_DOUBLE_EQ(chosen->percent, k.percent) << k.name;
        EXPECT_EQ(chosen->windowLength, k.length) << k.name;
    }
}

class OverviewScreenTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        application();
        folder_ = QString::fromStdString(makeTempDir("defaults").string());
        store_ = std::make_unique<ProviderStore>();
        store_->setProviders({});
        layout_ = std::make_unique<OverviewLayoutStore>(standard());
        sort_ = std::make_unique<ProviderSortPreferenceStore>(*platform::UserDefaults::open("group", folder_), standard());
        menuBar_ = std::make_unique<MenuBarPreferences>(*platform::UserDefaults::open("menubar", folder_));
        names_ = std::make_unique<ComputerNameCache>([] { return std::optional<std::string>("studio.local"); });
    }
    platform::UserDefaults standard() { return *platform::UserDefaults::open("standard", folder_); }
    QByteArray suiteBytes() {
        QFile f(standard().filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<OverviewScreen> makeScreen(bool autostart = false,
                                               const std::function<void(OverviewScreen::Services&)>& adjust = {}) {
        OverviewScreen::Services s{
            .model = {*store_, *layout_, *sort_, *menuBar_, names_.get(), standard(),
                      [](std::string_view n) { return "Corvane \u00b7 " + std::string(n); }},
            .refresh = nullptr,
            .hourlyUsage = &HourlyUsageStore::shared(),
            .selectSection = [this](const QString& raw) { selected_ << raw; },
            .openDetail = [this](const Provider& p) { opened_.push_back(p.slug); },
            .openConnectSheet = [this](OverviewConnectAction a) { sheets_.push_back(a); },
            .checksAutostartPrompt = autostart,
            .enableAutostart = [this] { return autostartSucceeds_; },
            .version = {},
            .clock = [this] { return clock_; },
        };
        if (adjust) adjust(s);
        auto screen = std::make_unique<OverviewScreen>(std::move(s), at(0));
        screen->resize(1180, 820);
        screen->show();
        settle();
        return screen;
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    template <class T>
    static T* find(OverviewScreen& screen, const char* name) {
        return screen.widget()->findChild<T*>(QString::fromLatin1(name));
    }
    static QStringList texts(QWidget* root) {
        QStringList out;
        for (auto* l : root->findChildren<QLabel*>()) out << l->text();
        return out;
    }

    QString folder_;
    std::unique_ptr<ProviderStore> store_;
    std::unique_ptr<OverviewLayoutStore> layout_;
    std::unique_ptr<ProviderSortPreferenceStore> sort_;
    std::unique_ptr<MenuBarPreferences> menuBar_;
    std::unique_ptr<ComputerNameCache> names_;
    // What the screen's minute ticker reads: the fixture's day, whatever today is.
    Date clock_ = at(0);
    QStringList selected_;
    std::vector<std::string> opened_;
    std::vector<OverviewConnectAction> sheets_;
    bool autostartSucceeds_ = true;
};

// The spend and sync tiles share a cell: side by side while each keeps a
// readable width, one above the other in a narrow cell.
TEST(OverviewTilePairTest, StacksTheTilesInANarrowCell) {
    application();
    OverviewTilePair pair;
    auto* spend = new QLabel(QStringLiteral("$145"));
    auto* sync = new QLabel(QStringLiteral("Last refresh 0m ago \u00b7 next in 5m"));
    pair.add(spend);
    pair.add(sync);
    pair.resize(260, 200);
    pair.show();
    QApplication::processEvents();
    EXPECT_FALSE(pair.sideBySide());
    EXPECT_EQ(sync->geometry().left(), spend->geometry().left());
    EXPECT_GE(sync->geometry().top(), spend->geometry().bottom());
    EXPECT_EQ(sync->width(), pair.width());
    pair.resize(2 * OverviewTilePair::minimumTileWidth + OverviewTilePair::gap, 200);
    QApplication::processEvents();
    EXPECT_TRUE(pair.sideBySide());
    EXPECT_GT(sync->geometry().left(), spend->geometry().right());
}

TEST_F(OverviewScreenTest, EmptyStateUntilAProviderHasReadings) {
    auto screen = makeScreen();
    auto* connect = find<QPushButton>(*screen, "overview-connect-provider");
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->accessibleName(), "Connect a provider");
    connect->click();
    EXPECT_EQ(selected_, QStringList{"providers"});
    EXPECT_EQ(find<QLabel>(*screen, "overview-refresh-status")->text(), "Never refreshed \u2014 press Ctrl+R");
    // No version and no bundle identifier in the test's services.
    EXPECT_EQ(texts(find<QWidget>(*screen, "overview-footer")),
              (QStringList{"Private by design. Provider APIs only. No prompt storage.",
                           "Corvane v0.1.0 \u00b7 app id \u2014"}));

    store_->setProviders({claude(), openai()});
    settle();
    EXPECT_EQ(find<QWidget>(*screen, "overview-empty-state"), nullptr);
    EXPECT_EQ(find<QLabel>(*screen, "overview-insight")->text().toStdString(),
              "Claude 5h at 92% \u2014 pace +32% ahead");
}

// A drawing reads its amounts in one currency, and the next drawing in the
// currency chosen since.
TEST_F(OverviewScreenTest, AmountsFollowTheDisplayCurrencyFromOneDrawingToTheNext) {
    // Written by its symbol or its code, as the locale has it.
    const auto euro = [](const QString& t) { return t.contains(QStringLiteral("\u20ac")) || t.contains(QStringLiteral("EUR")); };
    const auto zloty = [](const QString& t) { return t.contains(QStringLiteral("z\u0142")) || t.contains(QStringLiteral("PLN")); };
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    defaults.setString(CurrencyFX::displayCurrencyDefaultsKey, "EUR");
    store_->setProviders({claude(), openai()});
    auto screen = makeScreen();
    const QString first = texts(screen->widget()).join(QLatin1Char('|'));
    EXPECT_TRUE(euro(first) && !zloty(first)) << first.toStdString();

    defaults.setString(CurrencyFX::displayCurrencyDefaultsKey, "PLN");
    store_->setProviders({claude(0.5), openai()});
    settle();
    const QString next = texts(screen->widget()).join(QLatin1Char('|'));
    EXPECT_TRUE(zloty(next) && !euro(next)) << next.toStdString();
}

// Nothing is recorded while the shared folder's lock cannot be used: the
// header says so under the refresh line, naming the file, until a lock works.
TEST_F(OverviewScreenTest, SaysThatRecordingStoppedWhileTheSharedLockCannotBeUsed) {
    store_->setProviders({claude(), openai()});
    auto screen = makeScreen();
    EXPECT_EQ(find<QLabel>(*screen, "overview-recording-stopped"), nullptr);

    const auto taken = testDirectory() / "container";
    std::ofstream(taken) << "a file where the shared folder belongs";
    EXPECT_FALSE(withAppGroupStateLock(taken, [] {}));
    platform::NotificationCenter::defaultCenter().drainMainThreadQueue();  // as the program's executor does
    settle();
    auto* line = find<QLabel>(*screen, "overview-recording-stopped");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->text().contains("Recording stopped")) << line->text().toStdString();
    EXPECT_TRUE(line->text().contains(QString::fromStdString(taken.string())));
    EXPECT_TRUE(line->wordWrap()) << "a long path wraps instead of widening the page";
    EXPECT_NE(find<QWidget>(*screen, "overview-hero-gauge"), nullptr) << "the rest stays";

    EXPECT_TRUE(withAppGroupStateLock(testDirectory() / "shared", [] {}));
    platform::NotificationCenter::defaultCenter().drainMainThreadQueue();  // as the program's executor does
    settle();
    EXPECT_EQ(find<QLabel>(*screen, "overview-recording-stopped"), nullptr);
}

TEST_F(OverviewScreenTest, SectionsBuildAndCardsOpenTheirProvider) {
    store_->setProviders({claude(), openai()});
    store_->setMonthlyBudgetUSD(200);
    store_->setBudgetMonitoringEnabled(true);
    auto screen = makeScreen();
    for (const char* name : {"overview-hero-gauge", "overview-section-subscriptionUsage", "overview-section-monthToDate",
                             "overview-section-budget", "overview-section-extraCredits", "overview-section-apiSpend",
                             "overview-today-first", "overview-today-second"})
        EXPECT_NE(find<QWidget>(*screen, name), nullptr) << name;
    auto* hero = find<OverviewClickableCard>(*screen, "overview-hero-gauge");
    EXPECT_EQ(hero->accessibleName(), "Most at risk: Claude, 92 percent");
    find<OverviewClickableCard>(*screen, "overview-provider-card-openai-api")->activate();
    hero->activate();
    EXPECT_EQ(opened_, (std::vector<std::string>{"openai-api", "claude-subscription"}));
    EXPECT_TRUE(texts(find<QWidget>(*screen, "overview-sync-tile")).contains("Corvane \u00b7 studio.local"));
    EXPECT_EQ(screen->gridColumns(), 3);
}

// As the program builds it, a card opens the provider's detail sheet over
// the Overview: the window stays on the Overview and no request is left for
// the providers screen. The sheet fits the screen it opens on.
TEST_F(OverviewScreenTest, ProviderCardOpensTheDetailSheetOverTheOverview) {
    store_->setProviders({claude(), openai()});
    HourlyUsageStore hourly(std::nullopt, 100);
    UsageHistoryStore days(std::nullopt);
    StatsSelectionModel selection(standard());
    ScreenServices services;
    services.store = store_.get();
    services.menuBar = menuBar_.get();
    services.sortPreferences = sort_.get();
    services.overviewLayout = layout_.get();
    services.computerName = names_.get();
    services.links = &CorvaneDeepLinkRouter::shared();
    services.hourlyUsage = &hourly;
    services.usageDays = &days;
    services.statsSelection = &selection;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QWidget* screen = makeOverviewScreen(services, &window);
    ASSERT_TRUE(screen);
    layout->addWidget(screen);
    window.resize(1180, 820);
    window.show();
    settle();
    auto* card = screen->findChild<OverviewClickableCard*>(QStringLiteral("overview-provider-card-openai-api"));
    ASSERT_TRUE(card);
    card->activate();
    settle();
    const auto sheets = window.findChildren<ProviderDetailSheet*>();
    ASSERT_EQ(sheets.size(), 1);
    ProviderDetailSheet* sheet = sheets.front();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->provider().slug, "openai-api");
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_FALSE(CorvaneDeepLinkRouter::shared().providerDetailRequest());
    // Each sheet's history read ends before the stores it reads go.
    auto historyRead = [](ProviderDetailSheet* shown) {
        QSignalSpy loaded(shown, &ProviderDetailSheet::historyApplied);
        return shown->historyLoaded() || loaded.wait(10'000);
    };
    ASSERT_TRUE(historyRead(sheet));
    // Sized from its content within the screen, not a fixed 560 x 760.
    const QRect area = sheet->screen()->availableGeometry();
    EXPECT_EQ(sheet->size(), sheet->fittedSize(area));
    EXPECT_NE(sheet->size(), QSize(560, 760));
    EXPECT_LE(sheet->height(), area.height());
    EXPECT_LE(sheet->width(), area.width());
    const QSize roomy = sheet->fittedSize(QRect(0, 0, 4000, 4000));
    EXPECT_GT(roomy.height(), 760);
    EXPECT_EQ(sheet->fittedSize(QRect(0, 0, 800, 600)).height(), 540);
    // Opening again replaces the first sheet.
    card = screen->findChild<OverviewClickableCard*>(QStringLiteral("overview-provider-card-openai-api"));
    ASSERT_TRUE(card);
    card->activate();
    settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int open = 0;
    for (auto* s : window.findChildren<ProviderDetailSheet*>())
        if (s->isVisible()) {
            ++open;
            EXPECT_TRUE(historyRead(s));
        }
    EXPECT_EQ(open, 1);
    for (auto* s : window.findChildren<ProviderDetailSheet*>()) s->close();
    settle();
}

// 2 h of the 5-hour window left, so 0.6 of it has passed.
TEST_F(OverviewScreenTest, HeroGaugePaceAndSpokenPercent) {
    struct Case {
        double used;
        const char* pace;
        const char* spoken;
    };
    auto screen = makeScreen();
    for (const Case& c : {Case{0.75, "Pace: +15% ahead", "Most at risk: Claude, 75 percent"},
                          Case{0.65, "Pace: on track", "Most at risk: Claude, 65 percent"},
                          Case{0.915, nullptr, "Most at risk: Claude, 92 percent"}}) {
        store_->setProviders({claude(c.used)});
        settle();
        auto* hero = find<OverviewClickableCard>(*screen, "overview-hero-gauge");
        ASSERT_NE(hero, nullptr) << c.used;
        EXPECT_EQ(hero->accessibleName(), c.spoken);
        EXPECT_EQ(hero->accessibleDescription(), "Shows provider usage, history, and reset details");
        if (!c.pace) continue;
        QStringList pills;
        for (auto* pill : hero->findChildren<today_kit::CapsuleBadge*>()) pills << pill->text();
        EXPECT_TRUE(pills.contains(c.pace)) << c.used << ": " << pills.join(" | ").toStdString();
    }
}

// The slug's colour without a brand colour, the brand colour over the slug's;
// one button with its label and hint.
TEST_F(OverviewScreenTest, ProviderCardsTakeTheirColourAndReadAsOneButton) {
    Provider branded = openai();
    branded.brandHex = "#123456";
    store_->setProviders({claude(), branded});
    auto screen = makeScreen();
    struct Case {
        const char* card;
        QRgb rgb;
        const char* label;
    };
    for (const Case& c : {Case{"overview-provider-card-claude-subscription", 0xD9731A, "Open read-only details for Claude"},
                          Case{"overview-provider-card-openai-api", 0x123456, "Open read-only details for OpenAI API"}}) {
        auto* card = find<OverviewClickableCard>(*screen, c.card);
        ASSERT_NE(card, nullptr) << c.card;
        EXPECT_EQ(card->stroke().rgb() & 0xFFFFFFu, c.rgb) << c.card;
        EXPECT_NEAR(card->stroke().alphaF(), 0.18, 0.005) << c.card;
        EXPECT_EQ(card->accessibleName(), c.label);
        EXPECT_EQ(card->accessibleDescription(), "Shows provider usage, history, and reset details");
    }
}

// Texts in the styles the dashboard gives them: the hero gauge's figure at
// 30 px on a 12-px ring in its 112-px square (the popover's ring keeps 22 px
// on 9), the "Set price" badge in caption, not the pills' caption2, and the
// provider names in subheadline, bold only on the subscription cards.
TEST_F(OverviewScreenTest, TextsTakeTheStylesTheDashboardGivesThem) {
    Provider unpriced = claude();
    unpriced.monthlyPriceSource = MonthlyPriceSource::unknown;
    Provider withExtra = unpriced;
    withExtra.extraUsage = ExtraUsageState(true, 50, 12.5, at(-60));
    store_->setProviders({withExtra, openai()});
    auto screen = makeScreen();
    settle();
    auto* ring = screen->findChild<GaugeRing*>();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->size(), QSize(112, 112));
    EXPECT_EQ(ring->stroke(), 12);
    EXPECT_EQ(ring->textPixels(), 30);
    EXPECT_EQ(GaugeRing(0.5, Qt::red, QStringLiteral("50%")).textPixels(), 22);

    auto* badge = find<today_kit::CapsuleBadge>(*screen, "overview-set-price-badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), QStringLiteral("Set price"));
    const QFont caption = today_kit::font(today_kit::TextStyle::caption, QFont::DemiBold, QApplication::font());
    EXPECT_EQ(badge->font().pointSizeF(), caption.pointSizeF());

    struct Case {
        const char* card;
        QFont::Weight weight;
    };
    for (const Case& c : {Case{"overview-provider-card-claude-subscription", QFont::Bold},
                          Case{"overview-extra-credits-claude-subscription", QFont::Normal},
                          Case{"overview-provider-card-openai-api", QFont::Normal}}) {
        SCOPED_TRACE(c.card);
        auto* card = find<QWidget>(*screen, c.card);
        ASSERT_NE(card, nullptr);
        auto* name = card->findChild<today_kit::KitLabel*>(QStringLiteral("overview-provider-name"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->textStyle(), today_kit::TextStyle::subheadline);
        EXPECT_EQ(name->font().weight(), c.weight);
    }
}

// The window row's pace is a label of its own in the pace rule's colour, apart
// from the time to limit; 0.6 of the 5-hour window has passed.
TEST_F(OverviewScreenTest, WindowRowPaceStandsOutInItsOwnColour) {
    auto screen = makeScreen();
    struct Case {
        double used;
        const char* pace;
        KitColor tint;
    };
    for (const Case& c : {Case{0.65, "Pace: on track", KitColor::secondary},
                          Case{0.75, "Pace: +15% ahead", KitColor::warning},
                          Case{1.0, "Pace: +40% ahead", KitColor::systemRed}}) {
        store_->setProviders({claude(c.used)});
        settle();
        auto* section = find<QWidget>(*screen, "overview-section-subscriptionUsage");
        ASSERT_NE(section, nullptr);
        const auto paces = section->findChildren<today_kit::KitLabel*>("overview-window-pace");
        ASSERT_EQ(paces.size(), 2) << c.used;  // the 5-hour and the weekly window
        EXPECT_EQ(paces[0]->text(), c.pace) << c.used;
        EXPECT_EQ(paces[0]->tint().color, c.tint) << c.used;
        for (auto* l : section->findChildren<today_kit::KitLabel*>())
            if (l != paces[0] && l != paces[1]) { EXPECT_FALSE(l->text().contains("Pace:")) << l->text().toStdString(); }
    }
}

// A credits row is a provider card: striped in the provider's colour, one
// button with its label and hint, opened by a click anywhere on it.
TEST_F(OverviewScreenTest, CreditCardsOpenTheirProviderAndReadAsOneButton) {
    Provider withExtra = claude(0.42);
    withExtra.extraUsage = ExtraUsageState(true, 50, 12.5, at(-60));
    store_->setProviders({withExtra});
    auto screen = makeScreen();
    auto* card = find<OverviewClickableCard>(*screen, "overview-extra-credits-claude-subscription");
    ASSERT_NE(card, nullptr);
    // Named apart from the provider's usage card beside it.
    EXPECT_EQ(card->accessibleName(), "Open read-only details for Claude extra usage");
    EXPECT_EQ(card->accessibleDescription(), "Shows provider usage, history, and reset details");
    EXPECT_EQ(card->stroke().rgb() & 0xFFFFFFu, 0xD9731Au);
    EXPECT_NEAR(card->stroke().alphaF(), 0.18, 0.005);
    // The stripe runs the card's whole height at its left edge.
    EXPECT_EQ(card->stripe().rgb() & 0xFFFFFFu, 0xD9731Au);
    const QImage drawn = card->grab().toImage();
    for (const double at : {0.25, 0.5, 0.75})
        EXPECT_EQ(drawn.pixelColor(2, int(drawn.height() * at)).rgb() & 0xFFFFFFu, 0xD9731Au) << at;

    // Click where the provider's name is drawn, as a person would.
    QLabel* name = nullptr;
    for (auto* l : card->findChildren<QLabel*>())
        if (l->text() == "Claude") name = l;
    ASSERT_NE(name, nullptr);
    screen->ensureWidgetVisible(card);
    settle();
    const QPoint inWindow = name->mapTo(screen->window(), name->rect().center());
    QWidget* hit = screen->window()->childAt(inWindow);
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(screen->window(), inWindow));
    settle();
    EXPECT_EQ(opened_, std::vector<std::string>{"claude-subscription"});
}

Provider apiAccount(std::string slug, std::string name, std::optional<std::string> error);

using testing::connectSheetName;

// The wallet line draws each figure behind its symbol: the banked resets
// behind the counter-clockwise arrow in a circle (in the accent once there is
// one), the credits behind a card; without a count, "Resets unknown" in grey.
TEST_F(OverviewScreenTest, WalletFiguresStandBehindTheirSymbols) {
    Provider banked = claude(0.42);
    QuotaWalletState wallet;
    wallet.bankedResetCount = 2;
    wallet.creditsBalance = "12.5";
    banked.quotaWallet = wallet;
    Provider unknown = claude(0.2);
    unknown.slug = "chatgpt-subscription";
    unknown.displayName = "Codex";
    unknown.quotaWallet = QuotaWalletState{};
    store_->setProviders({banked, unknown});
    auto screen = makeScreen();
    struct Case {
        const char* card;
        const char* part;
        const char* symbol;
        KitColor tint;
        const char* text;
    };
    const Case cases[] = {
        {"overview-extra-credits-claude-subscription", "overview-wallet-banked", "arrow.counterclockwise.circle",
         KitColor::accent, "2 banked"},
        {"overview-extra-credits-claude-subscription", "overview-wallet-credits", "creditcard", KitColor::secondary,
         nullptr},
        {"overview-extra-credits-chatgpt-subscription", "overview-wallet-banked", "arrow.counterclockwise.circle",
         KitColor::secondary, "Resets unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.card) + " " + c.part);
        auto* card = find<QWidget>(*screen, c.card);
        ASSERT_NE(card, nullptr);
        auto* part = card->findChild<QWidget*>(QString::fromLatin1(c.part));
        ASSERT_NE(part, nullptr);
        auto* symbol = part->findChild<today_kit::SymbolView*>();
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->symbolName(), QString::fromLatin1(c.symbol));
        EXPECT_EQ(symbol->tint().color, c.tint);
        EXPECT_TRUE(platform::Symbols::hasBundledGlyph(symbol->symbolName()));
        auto* text = part->findChild<QLabel*>();
        ASSERT_NE(text, nullptr);
        if (c.text) { EXPECT_EQ(text->text(), QString::fromLatin1(c.text)); }
        EXPECT_FALSE(text->text().isEmpty());
    }
}

// A provider card holds its own buttons: a connect or key button inside it
// opens its sheet and not the detail, while a click anywhere else on the card
// (its margin, its chevron) opens the detail. Every card ends in a chevron at
// its top right.
TEST_F(OverviewScreenTest, ButtonsInsideAProviderCardTakeTheirOwnClicks) {
    Provider codex = claude(0.3);
    codex.slug = "chatgpt-subscription";
    codex.displayName = "Codex";
    codex.chatgptUsageError = "Token expired (401)";
    store_->setProviders({codex, apiAccount("anthropic-api", "Anthropic API", "HTTP 401 from costs")});
    std::vector<std::string> sheets;
    auto screen = makeScreen(true, [&](OverviewScreen::Services& s) {
        s.signInForKey = [&](const Provider& p) { sheets.push_back("sign in " + p.slug); };
        s.openConnectSheet = [&](OverviewConnectAction a) { sheets.push_back(connectSheetName(a)); };
    });
    screen->resize(1180, 900);
    settle();
    struct Case {
        const char* card;
        const char* button;
        const char* sheet;
        const char* slug;
    };
    for (const Case& c : {Case{"overview-provider-card-chatgpt-subscription", "overview-connect-action",
                               "browser sign-in chatgpt", "chatgpt-subscription"},
                          Case{"overview-provider-card-anthropic-api", "overview-api-sign-in", "sign in anthropic-api",
                               "anthropic-api"}}) {
        SCOPED_TRACE(c.card);
        auto* card = find<OverviewClickableCard>(*screen, c.card);
        ASSERT_NE(card, nullptr);
        QAbstractButton* button = nullptr;
        for (auto* b : card->findChildren<QAbstractButton*>(QString::fromLatin1(c.button))) button = b;
        ASSERT_NE(button, nullptr) << "the button is inside the card";
        ASSERT_NE(card->findChild<QWidget*>(QStringLiteral("overview-provider-card-chevron")), nullptr);
        screen->ensureWidgetVisible(button);
        settle();
        opened_.clear();
        sheets.clear();
        const QPoint onButton = button->mapTo(screen->window(), button->rect().center());
        QWidget* hit = screen->window()->childAt(onButton);
        ASSERT_EQ(hit, button);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(screen->window(), onButton));
        settle();
        EXPECT_EQ(sheets, std::vector<std::string>{c.sheet});
        EXPECT_TRUE(opened_.empty()) << "the button's click is its own";

        auto* chevron = card->findChild<QWidget*>(QStringLiteral("overview-provider-card-chevron"));
        for (const QPoint inCard : {QPoint(card->width() - 3, card->height() / 2),
                                    chevron->mapTo(card, chevron->rect().center())}) {
            opened_.clear();
            const QPoint inWindow = card->mapTo(screen->window(), inCard);
            QWidget* under = screen->window()->childAt(inWindow);
            ASSERT_NE(under, nullptr);
            QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(screen->window(), inWindow));
            settle();
            EXPECT_EQ(opened_, std::vector<std::string>{c.slug});
        }
    }
}

// In edit mode each section lies under a dashed accent outline at 45 % that
// ignores clicks, so the section under it cannot be opened.
TEST_F(OverviewScreenTest, EditModeOutlinesEverySection) {
    store_->setProviders({claude(), openai()});
    layout_->setVisible(false, OverviewSection::apiSpend);
    auto screen = makeScreen();
    screen->setEditingLayout(true);
    settle();
    const QColor accent = kit::color(KitColor::accent, screen->palette());
    int outlined = 0;
    for (auto section : overview_section::allCases()) {
        const QString name = "overview-edit-" + QString::fromStdString(overview_section::rawValue(section));
        auto* holder = find<QWidget>(*screen, name.toLatin1().constData());
        if (!holder) continue;
        auto* frame = holder->findChild<OverviewEditFrame*>();
        ASSERT_NE(frame, nullptr) << name.toStdString();
        auto* outline = frame->findChild<QWidget*>("overview-edit-outline");
        ASSERT_NE(outline, nullptr) << name.toStdString();
        EXPECT_EQ(outline->geometry(), frame->rect()) << name.toStdString();
        EXPECT_TRUE(outline->isVisible());
        EXPECT_EQ(frame->children().last(), outline) << "drawn over the section";
        EXPECT_EQ(frame->stroke().rgb(), accent.rgb());
        EXPECT_NEAR(frame->stroke().alphaF(), 0.45, 0.005);
        // Dashed: along the middle of the top edge the stroke comes and goes.
        const QImage image = frame->grab().toImage();
        std::set<QRgb> topEdge;
        for (int x = image.width() / 3; x < 2 * image.width() / 3; ++x) topEdge.insert(image.pixel(x, 0));
        EXPECT_GE(topEdge.size(), 2u) << name.toStdString();
        ++outlined;
    }
    EXPECT_EQ(outlined, 5);

    auto* card = find<OverviewClickableCard>(*screen, "overview-provider-card-openai-api");
    ASSERT_NE(card, nullptr);
    screen->ensureWidgetVisible(card);
    settle();
    const QPoint inWindow = card->mapTo(screen->window(), card->rect().center());
    QWidget* hit = screen->window()->childAt(inWindow);
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(screen->window(), inWindow));
    settle();
    EXPECT_TRUE(opened_.empty());
}

// The grid's columns follow the window's width, never its figures: a most-at-
// risk window with a much wider line keeps the count; a column more needs
// 32 px past its boundary, a column fewer comes at the boundary; in every
// column the cards stand one under the other with the grid's gap, each as tall
// as its content, so no card leaves a hole beside a taller one.
TEST_F(OverviewScreenTest, TheGridFollowsTheWidthAndLeavesNoHoles) {
    store_->setPrivacy(PrivacyMode{});
    store_->setMonthlyBudgetUSD(200);
    store_->setBudgetMonitoringEnabled(true);
    Provider codex = claude(0.3);
    codex.slug = "chatgpt-subscription";
    codex.displayName = "Codex";
    store_->setProviders({claude(0.42), codex, openai()});
    auto screen = makeScreen();
    screen->resize(1180, 700);
    settle();
    const int chrome = screen->width() - screen->viewport()->width();  // frame and scroll bar
    auto atRoom = [&](int room) {
        screen->resize(room + 40 + chrome, 700);
        settle();
        EXPECT_EQ(screen->viewport()->width() - 40, room);
        return screen->gridColumns();
    };
    auto noHoles = [&](const char* when) {
        SCOPED_TRACE(when);
        auto* grid = find<QWidget>(*screen, "overview-grid");
        std::map<int, std::vector<QWidget*>> byColumn;
        for (auto* c : grid->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c->isVisible()) byColumn[c->x()].push_back(c);
        EXPECT_EQ(int(byColumn.size()), screen->gridColumns());
        int bottom = 0;
        for (auto& [x, cells] : byColumn) {
            std::sort(cells.begin(), cells.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
            int top = 0;
            for (QWidget* c : cells) {
                EXPECT_EQ(c->y(), top) << c->objectName().toStdString();
                EXPECT_EQ(c->height(), c->heightForWidth(c->width())) << c->objectName().toStdString();
                top = c->geometry().bottom() + 1 + OverviewGrid::spacing;
                bottom = std::max(bottom, c->geometry().bottom() + 1);
            }
        }
        EXPECT_EQ(grid->height(), bottom) << "the grid as tall as its longest column";
    };

    EXPECT_EQ(atRoom(880), 3);
    noHoles("three columns");
    // The most-at-risk window becomes one with a far wider name and label.
    Provider wide = claude(0.97);
    wide.slug = "northwind-subscription";
    wide.displayName = "Northwind Research Gateway Subscription";
    wide.windowStates = {{"weekly \u00b7 All models, Sonnet and Claude Design", wide.windowStates.at("5h")}};
    store_->setProviders({claude(0.42), codex, openai(), wide});
    settle();
    ASSERT_TRUE(find<QWidget>(*screen, "overview-hero-gauge")->findChildren<QLabel*>().size() > 0);
    EXPECT_EQ(screen->gridColumns(), 3);
    noHoles("a wider most-at-risk line");
    screen->rebuild();  // as the next minute's tick does
    settle();
    EXPECT_EQ(screen->gridColumns(), 3);

    // 862 px hold three columns of 280.
    struct Step {
        int room, columns;
    };
    for (const Step& s : {Step{861, 2}, Step{880, 2}, Step{893, 2}, Step{894, 3}, Step{862, 3}, Step{861, 2},
                          Step{560, 1}, Step{571, 1}, Step{603, 2}, Step{571, 2}, Step{570, 1}}) {
        EXPECT_EQ(atRoom(s.room), s.columns) << s.room;
        noHoles("after a resize");
    }

    // An error that comes makes its card taller and the cards under it move down; gone, they come back.
    codex.chatgptUsageError = "Token expired (401)";
    store_->setProviders({claude(0.42), codex, openai(), wide});
    settle();
    noHoles("an error came");
    codex.chatgptUsageError.reset();
    store_->setProviders({claude(0.42), codex, openai(), wide});
    for (int i = 0; i < 4; ++i) settle();  // each level of nested cards lays out in a pass of its own
    noHoles("the error went");
}

// The page's parts stand one gap apart in a window taller than they are,
// however few Today sections there are: none keeps a place or a share of the
// room left over, and a card's empty line wraps inside its column.
TEST_F(OverviewScreenTest, SectionsStandOneGapApartWhateverTheyShow) {
    auto screen = makeScreen();
    auto gaps = [&](const char* when) {
        SCOPED_TRACE(when);
        screen->resize(1180, 2400);
        settle();
        QWidget* content = screen->widget();
        ASSERT_NE(content, nullptr);
        std::vector<QWidget*> parts;
        for (auto* c : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c->isVisible()) parts.push_back(c);
        std::sort(parts.begin(), parts.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        ASSERT_GE(parts.size(), 3u);
        for (auto* c : parts)  // as tall as its content, the room left over is the page's end
            EXPECT_LE(c->height(), std::max(c->sizeHint().height(), c->heightForWidth(c->width())))
                << c->objectName().toStdString();
        for (std::size_t i = 1; i < parts.size(); ++i) {
            EXPECT_GT(parts[i - 1]->height(), 0) << parts[i - 1]->objectName().toStdString();
            EXPECT_LE(parts[i]->y() - parts[i - 1]->geometry().bottom() - 1, 11 + 8)
                << parts[i - 1]->objectName().toStdString() << " to " << parts[i]->objectName().toStdString();
        }
        for (auto* label : find<QWidget>(*screen, "overview-grid")->findChildren<QLabel*>())
            if (label->isVisibleTo(screen.get()) && !label->text().isEmpty() && !label->wordWrap()) {
                EXPECT_LE(label->width(), label->parentWidget()->width()) << label->text().toStdString();
            }
    };
    // An API account that was never read: no Today section at all.
    store_->setProviders({apiAccount("anthropic-api", "Anthropic API", "HTTP 401 from costs")});
    gaps("no Today section");
    store_->setProviders({claude(), openai()});
    gaps("both Today views");
    auto* empty = [&]() -> QLabel* {
        store_->setProviders({openai()});
        settle();
        for (auto* label : find<QWidget>(*screen, "overview-grid")->findChildren<QLabel*>())
            if (label->text().startsWith("No subscriptions enabled")) return label;
        return nullptr;
    }();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->wordWrap()) << "a longer translation would be cut at the column's edge";
}

// The automatic layout's one column stops at 520 px, its cards centred in the
// row; a fixed layout's take the whole row.
TEST_F(OverviewScreenTest, AutomaticColumnsStopAt520Pixels) {
    store_->setProviders({claude(), openai()});
    auto screen = makeScreen();
    screen->resize(610, 820);
    settle();
    const int room = screen->viewport()->width() - 40;
    ASSERT_GT(room, 520);
    ASSERT_LT(room, 2 * 280 + 11);
    auto* grid = find<QWidget>(*screen, "overview-grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(screen->gridColumns(), 1);
    EXPECT_EQ(grid->width(), room);
    const auto cells = [&] {
        std::vector<QWidget*> out;
        for (auto* c : find<QWidget>(*screen, "overview-grid")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c->isVisible()) out.push_back(c);
        return out;
    };
    ASSERT_FALSE(cells().empty());
    for (QWidget* cell : cells()) {
        EXPECT_EQ(cell->width(), 520) << cell->objectName().toStdString();
        EXPECT_NEAR(cell->x(), grid->width() - cell->geometry().right() - 1, 1) << cell->objectName().toStdString();
    }

    layout_->setLayoutOption(OverviewLayoutOption::singleColumn);
    settle();
    for (QWidget* cell : cells()) EXPECT_EQ(cell->width(), room) << cell->objectName().toStdString();
}

TEST_F(OverviewScreenTest, TodayViewsSkipDisabledProvidersAndRedactOnlyForCosts) {
    Provider off = openai(12);
    off.enabled = false;
    off.slug = "anthropic-api";
    off.displayName = "Anthropic API";
    store_->setProviders({claude(), off});
    auto screen = makeScreen();
    const QString twenty = CurrencyFX::moneyText(20, "USD", CurrencyFX::MoneyDigits::centsWhenFractional);
    const QStringList all = texts(find<QWidget>(*screen, "overview-today-first")) +
                            texts(find<QWidget>(*screen, "overview-today-second"));
    EXPECT_FALSE(all.join('|').contains("Anthropic"));
    EXPECT_TRUE(all.join('|').contains(twenty));

    PrivacyMode budgetOnly;
    budgetOnly.hideBudget = true;
    store_->setPrivacy(budgetOnly);
    settle();
    EXPECT_TRUE(texts(find<QWidget>(*screen, "overview-today-second")).join('|').contains(twenty));
    PrivacyMode costs;
    costs.hideCosts = true;
    store_->setPrivacy(costs);
    settle();
    EXPECT_FALSE(texts(find<QWidget>(*screen, "overview-today-second")).join('|').contains(twenty));
}

// A reading waits one refresh interval for the next: refreshed every 30
// minutes, one read 20 minutes ago is current; refreshed every 5 minutes it
// is older than two refreshes should leave it.
TEST_F(OverviewScreenTest, TodayCardsCallAReadingStaleByTheRefreshInterval) {
    Provider read = claude(0.5);
    for (auto& [label, state] : read.windowStates) state.lastReadAt = at(-20 * 60);
    store_->setProviders({read});
    const struct {
        double intervalMinutes;
        bool stale;
    } cases[] = {{5, true}, {30, false}, {10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intervalMinutes);
        store_->setRefreshIntervalMin(c.intervalMinutes);
        auto screen = makeScreen();
        const QString shown = texts(find<QWidget>(*screen, "overview-today-first")).join('|');
        EXPECT_EQ(shown.contains(QCoreApplication::translate("CorvaneDataStateBanner", "Showing older data")), c.stale)
            << shown.toStdString();
    }
}

TEST_F(OverviewScreenTest, EditingLeavesTheLayoutAloneAndOffersMoves) {
    store_->setProviders({claude()});
    for (auto s : overview_section::allCases()) layout_->setVisible(false, s);
    layout_->setTileVisible(false, OverviewTile::heroGauge);
    auto screen = makeScreen();
    auto* grid = find<QWidget>(*screen, "overview-grid");
    EXPECT_TRUE(grid->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());

    const QByteArray before = suiteBytes();
    find<QToolButton>(*screen, "overview-edit-layout")->click();
    settle();
    EXPECT_TRUE(screen->isEditingLayout());
    auto* first = find<QWidget>(*screen, "overview-edit-subscriptionUsage");
    auto* last = find<QWidget>(*screen, "overview-edit-apiSpend");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(find<QWidget>(*screen, "overview-grid")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 5);
    // A move that cannot be made is off and says why.
    auto* firstUp = first->findChild<QToolButton*>("move-up");
    auto* lastDown = last->findChild<QToolButton*>("move-down");
    EXPECT_FALSE(firstUp->isEnabled());
    EXPECT_FALSE(lastDown->isEnabled());
    EXPECT_EQ(firstUp->toolTip(), "Subscription usage is already first");
    EXPECT_EQ(lastDown->toolTip(), "API spend is already last");
    EXPECT_EQ(first->findChild<QToolButton*>("move-down")->toolTip(), "Move Subscription usage down");
    for (auto* b : first->findChildren<QToolButton*>()) {
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
        EXPECT_TRUE(b->text().isEmpty()) << b->objectName().toStdString();
    }
    EXPECT_EQ(first->findChild<QToolButton*>("toggle-visibility")->accessibleName(), "Show Subscription usage");
    find<QToolButton>(*screen, "overview-edit-layout")->click();
    settle();
    EXPECT_FALSE(screen->isEditingLayout());
    EXPECT_EQ(suiteBytes(), before);
}

TEST_F(OverviewScreenTest, SortMenuStoresOnlyAChange) {
    auto screen = makeScreen();
    auto* sort = find<QToolButton>(*screen, "overview-sort-menu");
    int changes = 0;
    QObject::connect(sort_.get(), &ProviderSortPreferenceStore::orderChanged, [&] { ++changes; });
    auto action = [&](const char* raw) {
        for (auto* a : find<QToolButton>(*screen, "overview-sort-menu")->menu()->actions())
            if (a->data().toString() == raw) return a;
        return static_cast<QAction*>(nullptr);
    };
    action("default")->trigger();
    EXPECT_EQ(changes, 0);
    action("nextReset")->trigger();
    settle();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(sort_->order(), ProviderSortOrder::nextReset);
    EXPECT_TRUE(action("nextReset")->isChecked());
    (void)sort;
}

// The sort button shows the chosen order's own drawing, in the accent colour
// while the providers are sorted and in the muted text colour for "My
// order": never a text in place of the icon, nor the icon theme's colour
// warning sign for "Highest usage first".
TEST_F(OverviewScreenTest, SortButtonDrawsEachOrdersOwnSymbolInItsTint) {
    auto screen = makeScreen();
    for (auto order : provider_sort_order::allCases()) {
        sort_->setOrder(order);
        settle();
        auto* sort = find<QToolButton>(*screen, "overview-sort-menu");
        ASSERT_NE(sort, nullptr);
        const std::string raw = provider_sort_order::rawValue(order);
        EXPECT_TRUE(sort->text().isEmpty()) << raw;
        EXPECT_EQ(sort->accessibleName(), "Sort by") << raw;
        EXPECT_EQ(sort->accessibleDescription().toStdString(), provider_sort_order::label(order)) << raw;
        const QColor tint = order == ProviderSortOrder::defaultOrder
                                ? kit::color(KitTint{KitColor::primary, 0.7}, sort->palette())
                                : kit::color(KitColor::accent, sort->palette());
        const QImage shown = sort->icon().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage drawing = platform::Symbols::tintedIcon(QString::fromStdString(provider_sort_order::systemImage(order)),
                                                             tint, QSize(16, 16))
                                   .pixmap(QSize(16, 16))
                                   .toImage()
                                   .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(shown.isNull()) << raw;
        EXPECT_EQ(shown, drawing) << raw;
    }
}

// A provider connected while the sheet is open gets its row, and the arrows
// move among the providers listed now.
TEST_F(OverviewScreenTest, CustomizeListsTheProvidersTheStoreHasNow) {
    store_->setProviders({claude()});
    OverviewCustomizeSheet sheet(*store_, *layout_);
    sheet.show();
    settle();
    auto* claudeRow = sheet.findChild<QWidget*>("provider-claude-subscription");
    ASSERT_NE(claudeRow, nullptr);
    EXPECT_FALSE(claudeRow->findChild<QToolButton*>("move-down")->isEnabled());
    store_->setProviders({claude(), openai()});
    settle();
    EXPECT_EQ(sheet.findChild<QWidget*>("provider-claude-subscription"), claudeRow) << "the row is kept";
    ASSERT_NE(sheet.findChild<QWidget*>("provider-openai-api"), nullptr);
    auto* down = claudeRow->findChild<QToolButton*>("move-down");
    ASSERT_TRUE(down->isEnabled());
    QTest::mouseClick(down, Qt::LeftButton, {}, down->rect().center());
    settle();
    EXPECT_EQ(layout_->providerOrder(), (std::vector<std::string>{"openai-api", "claude-subscription"}));
}

TEST_F(OverviewScreenTest, CustomizeResetsAndMovesProviders) {
    store_->setProviders({claude(), openai()});
    layout_->move(OverviewSection::budget, -1);
    layout_->setVisible(false, OverviewSection::apiSpend);
    layout_->setLayoutOption(OverviewLayoutOption::twoColumns);
    OverviewCustomizeSheet sheet(*store_, *layout_);
    sheet.show();
    settle();
    auto* down = sheet.findChild<QWidget*>("provider-claude-subscription")->findChild<QToolButton*>("move-down");
    EXPECT_FALSE(sheet.findChild<QWidget*>("provider-claude-subscription")->findChild<QToolButton*>("move-up")->isEnabled());
    down->click();
    settle();
    EXPECT_EQ(layout_->providerOrder(), (std::vector<std::string>{"openai-api", "claude-subscription"}));
    sheet.findChild<QPushButton*>("overview-customize-reset")->click();
    settle();
    EXPECT_EQ(layout_->order(), overview_section::allCases());
    EXPECT_TRUE(layout_->hidden().empty());
    EXPECT_EQ(layout_->layoutOption(), OverviewLayoutOption::automatic);
    EXPECT_TRUE(layout_->providerOrder().empty());
    EXPECT_TRUE(sheet.findChild<QAbstractButton*>("columns-auto")->isChecked());
}

// Customize with the keyboard: moving a section or a provider and turning a
// tile off keep the focus on the control used and the list where it was
// scrolled; the moved rows are the same widgets in their new places.
TEST_F(OverviewScreenTest, CustomizeKeepsTheFocusAndScrollThroughEachChange) {
    store_->setProviders({claude(), openai()});
    OverviewCustomizeSheet sheet(*store_, *layout_);
    sheet.resize(420, 360);
    sheet.show();
    settle();
    auto* scroll = sheet.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QWidget* content = scroll->widget();
    auto* budget = sheet.findChild<QWidget*>("section-budget");
    ASSERT_NE(budget, nullptr);
    auto* down = budget->findChild<QToolButton*>("move-down");
    ASSERT_TRUE(corvane::testing::tabTo(&sheet, down));
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    const int scrolled = scroll->verticalScrollBar()->value();
    const auto widgets = corvane::testing::widgetsUnder(&sheet);
    const auto index = [&](QWidget* w) { return content->layout()->indexOf(w); };
    const int before = index(budget);

    QTest::keyClick(down, Qt::Key_Space);
    settle();
    EXPECT_EQ(sheet.findChild<QWidget*>("section-budget"), budget);
    EXPECT_EQ(index(budget), before + 1);
    EXPECT_EQ(QApplication::focusWidget(), down);
    EXPECT_EQ(scroll->widget(), content);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(corvane::testing::widgetsUnder(&sheet), widgets);

    auto* tile = sheet.findChild<QCheckBox*>("tile-status");
    ASSERT_NE(tile, nullptr);
    tile->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tile, Qt::Key_Space);
    settle();
    EXPECT_FALSE(layout_->isTileVisible(OverviewTile::status));
    EXPECT_EQ(sheet.findChild<QCheckBox*>("tile-status"), tile);
    EXPECT_FALSE(tile->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), tile);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);

    auto* provider = sheet.findChild<QWidget*>("provider-claude-subscription");
    auto* providerDown = provider->findChild<QToolButton*>("move-down");
    providerDown->setFocus(Qt::TabFocusReason);
    QTest::keyClick(providerDown, Qt::Key_Space);
    settle();
    EXPECT_EQ(layout_->providerOrder(), (std::vector<std::string>{"openai-api", "claude-subscription"}));
    EXPECT_EQ(sheet.findChild<QWidget*>("provider-claude-subscription"), provider);
    // Last now: its own "move down" can no longer act, and the focus is where Qt sends it.
    EXPECT_FALSE(providerDown->isEnabled());
    EXPECT_EQ(corvane::testing::widgetsUnder(&sheet), widgets);
}

// While a refresh waits at the keyring's unlock prompt the keyring line says
// so, as soon as the prompt is told open, and goes when it closes; what the
// last refresh found stands again then. The focus stays where it was, and
// no timer looks at the keyring meanwhile.
TEST_F(OverviewScreenTest, TheKeyringLineSaysAnOpenUnlockPromptWhileItIsOpen) {
    const testing::ScopedEnglishLocale english;
    bool open = false;
    std::function<void()> told;
    auto screen = makeScreen(false, [&](OverviewScreen::Services& s) {
        s.keyringPromptOpen = [&] { return open; };
        s.followKeyringPrompt = [&](QObject*, std::function<void()> changed) { told = std::move(changed); };
    });
    ASSERT_TRUE(told);
    EXPECT_EQ(screen->findChildren<QTimer*>(QStringLiteral("overview-keyring-prompt-watch")).size(), 0);
    EXPECT_EQ(find<QWidget>(*screen, "overview-keyring"), nullptr);
    auto* customize = find<QToolButton>(*screen, "overview-customize");
    ASSERT_NE(customize, nullptr);
    customize->setFocus();
    const auto keyringText = [&]() -> QString {
        auto* text = find<QLabel>(*screen, "overview-keyring-text");
        return text ? text->text() : QString();
    };
    const auto nextWatch = [&] {
        const QString before = keyringText();
        told();
        testing::runEventsUntil([&] { return keyringText() != before; }, std::chrono::seconds(5));
    };

    open = true;
    nextWatch();
    EXPECT_EQ(keyringText(), QStringLiteral("Waiting for you to unlock the keyring \u2014 its prompt is open; Corvane "
                                            "reads your keys as soon as you unlock it."));
    EXPECT_NE(find<QPushButton>(*screen, "overview-keyring-retry"), nullptr);
    EXPECT_TRUE(find<QToolButton>(*screen, "overview-customize")->hasFocus());

    // Refused meanwhile: the line says what the refresh found.
    Provider p = openai();
    p.apiSpendError = "Keyring: locked (Keyring status -25308)";
    store_->setProviders({p});
    open = false;
    nextWatch();
    EXPECT_EQ(keyringText(), QStringLiteral("The keyring is locked \u2014 Corvane could not read your keys. Unlock it "
                                            "and click Retry."));
}

TEST_F(OverviewScreenTest, StartAtLoginPromptFromTheSecondLaunch) {
    AutostartPromptState::reset();
    AutostartPromptState::recordLaunch();
    EXPECT_EQ(find<QWidget>(*makeScreen(true), "overview-autostart-prompt-banner"), nullptr);
    AutostartPromptState::recordLaunch();
    autostartSucceeds_ = false;
    auto screen = makeScreen(true);
    ASSERT_NE(find<QWidget>(*screen, "overview-autostart-prompt-banner"), nullptr);
    find<QPushButton>(*screen, "overview-autostart-prompt-enable")->click();
    settle();
    ASSERT_NE(find<QWidget>(*screen, "overview-autostart-prompt-message"), nullptr);
    EXPECT_NE(find<QPushButton>(*screen, "overview-autostart-prompt-dismiss"), nullptr);
    EXPECT_TRUE(AutostartPromptState::hasResponded());
    autostartSucceeds_ = true;
    find<QPushButton>(*screen, "overview-autostart-prompt-enable")->click();
    settle();
    EXPECT_EQ(find<QWidget>(*screen, "overview-autostart-prompt-banner"), nullptr);
    EXPECT_EQ(find<QWidget>(*makeScreen(true), "overview-autostart-prompt-banner"), nullptr);
}

TEST_F(OverviewScreenTest, IssueRowButtonsOpenTheirSheets) {
    const testing::ScopedEnglishLocale english;
    Provider broken = claude();
    broken.claudeAiUsageError = "Session expired (401)";
    store_->setProviders({broken});
    auto screen = makeScreen();
    auto* issue = find<QWidget>(*screen, "overview-provider-issue");
    ASSERT_NE(issue, nullptr);
    EXPECT_TRUE(texts(issue).contains("Connector stopped working"));
    QStringList titles;
    for (auto* b : screen->widget()->findChildren<QPushButton*>("overview-connect-action")) titles << b->text();
    EXPECT_EQ(titles, (QStringList{"Paste cookie", "Sign in"}));
    screen->widget()->findChildren<QPushButton*>("overview-connect-action").front()->click();
    settle();  // the sheet opens once the click has been handled
    EXPECT_EQ(sheets_, std::vector<OverviewConnectAction>{OverviewConnectAction::pasteClaudeAi});
}

// A card without windows but with an issue text shows only the banner; window rows carry the
// window labels (the card already names the provider); the examples start collapsed.
TEST_F(OverviewScreenTest, BannerOnlyCardWindowLabelsAndProviderExamples) {
    ProviderInit init;
    init.displayName = "Codex";
    init.slug = "chatgpt-subscription";
    init.chatgptUsageError = "The request timed out";
    store_->setProviders({claude(), Provider(init)});
    auto screen = makeScreen();
    auto* codex = find<QWidget>(*screen, "overview-provider-card-chatgpt-subscription");
    ASSERT_NE(codex, nullptr);
    EXPECT_NE(codex->findChild<QWidget*>("overview-provider-issue"), nullptr);
    EXPECT_EQ(codex->findChild<QWidget*>("overview-connect-prompt"), nullptr);
    EXPECT_TRUE(codex->findChildren<QWidget*>("overview-window-row").isEmpty());

    QStringList labels;
    for (auto* row : find<QWidget>(*screen, "overview-provider-card-claude-subscription")
                         ->findChildren<QWidget*>("overview-window-row"))
        labels << texts(row).value(0);
    EXPECT_EQ(labels, (QStringList{"5h", "weekly"}));

    auto* examples = find<QWidget>(*screen, "overview-provider-examples");
    ASSERT_NE(examples, nullptr);
    auto* toggle = examples->findChild<QToolButton*>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), "Provider examples");
    const auto body = [&] {
        for (auto* l : examples->findChildren<QLabel*>())
            if (l->text().startsWith("Examples include Claude Extra Usage")) return l;
        return static_cast<QLabel*>(nullptr);
    }();
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->isVisible());
    toggle->click();
    EXPECT_TRUE(body->isVisible());
}

// Answers every status document at once with the same indicator.
class CannedStatus final : public ProviderStatusTransport {
public:
    void fetch(const std::string& url, std::function<void(Result)> done) override {
        urls.push_back(url);
        done({std::string(R"({"status":{"indicator":"minor","description":"Partial outage"}})"), {}});
    }
    std::vector<std::string> urls;
};

Provider apiAccount(std::string slug, std::string name, std::optional<std::string> error) {
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.displayName = std::move(name);
    init.slug = slug;
    init.vaultKey = slug + "_key";
    init.apiSpendError = std::move(error);
    return Provider(init);
}

TEST_F(OverviewScreenTest, VendorStatusMarksPriceButtonsAndApiRows) {
    store_->setPrivacy(PrivacyMode{});  // an earlier case may have hidden costs
    Provider unpriced = claude();
    unpriced.monthlyPriceSource = MonthlyPriceSource::unknown;
    unpriced.monthlyPriceUSD = 0;
    store_->setProviders({unpriced, apiAccount("anthropic-api", "Anthropic API", "HTTP 401 from costs"),
                          apiAccount("openai-api", "OpenAI API", std::nullopt)});
    auto transport = std::make_shared<CannedStatus>();
    ProviderStatusService status(transport, [](ProviderStatusFeed f) { return "https://127.0.0.1/" + provider_status::rawValue(f); });
    std::vector<std::string> prices, signIns, pastes;
    int localCards = 0;
    auto screen = makeScreen(false, [&](OverviewScreen::Services& s) {
        s.vendorStatus = &status;
        s.editPrice = [&](const Provider* p) { prices.push_back(p ? p->slug : "none"); };
        s.signInForKey = [&](const Provider& p) { signIns.push_back(p.slug); };
        s.pasteKey = [&](const Provider& p) { pastes.push_back(p.slug); };
        s.readSecret = [](const std::string& account) -> std::optional<std::string> {
            if (account == "openai_api_key") return std::string("sk-test");
            return std::nullopt;
        };
        s.makeLocalCard = [&] {
            ++localCards;
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("overview-local-card"));
            return w;
        };
    });
    // Shown: both feeds fetched once, an incident mark beside each section heading.
    EXPECT_EQ(transport->urls.size(), 2u);
    settle();
    const auto marks = screen->widget()->findChildren<ProviderStatusIncidentView*>("overview-vendor-status");
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0]->marks().size(), 1u);  // Claude: anthropic
    EXPECT_EQ(marks[1]->marks().size(), 2u);  // anthropic-api and openai-api

    // The keyring probe runs off the GUI thread; the fallback account marks the OpenAI key stored.
    testing::runEventsUntil([&] { return !texts(screen->widget()).filter("API key in the keyring").isEmpty(); },
                            std::chrono::seconds(2));
    const auto api = texts(find<QWidget>(*screen, "overview-section-apiSpend"));
    EXPECT_TRUE(api.contains("The provider rejected the key (HTTP 401) — paste a valid key."));
    EXPECT_TRUE(api.contains("API key in the keyring. Press Refresh to update."));
    EXPECT_TRUE(api.filter("No API keys stored yet").isEmpty());  // one account has an error
    const auto signInButtons = screen->widget()->findChildren<QPushButton*>("overview-api-sign-in");
    ASSERT_EQ(signInButtons.size(), 1);  // the OpenAI key is stored: no buttons for it
    signInButtons.front()->click();
    screen->widget()->findChildren<QPushButton*>("overview-api-paste-key").front()->click();
    settle();
    EXPECT_EQ(signIns, std::vector<std::string>{"anthropic-api"});
    EXPECT_EQ(pastes, std::vector<std::string>{"anthropic-api"});

    auto* setPrices = find<QPushButton>(*screen, "overview-set-prices");
    ASSERT_NE(setPrices, nullptr) << texts(find<QWidget>(*screen, "overview-section-subscriptionUsage")).join("|").toStdString();
    setPrices->click();
    settle();
    EXPECT_EQ(prices, std::vector<std::string>{"claude-subscription"});

    // The local card is made once and survives redraws.
    ASSERT_NE(find<QWidget>(*screen, "overview-local-card"), nullptr);
    screen->rebuild();
    EXPECT_NE(find<QWidget>(*screen, "overview-local-card"), nullptr);
    EXPECT_EQ(localCards, 1);

    // The status tile hidden: no marks; costs hidden: no price buttons.
    layout_->setTileVisible(false, OverviewTile::status);
    auto privacy = store_->privacy();
    privacy.hideCosts = true;
    store_->setPrivacy(privacy);
    settle();
    screen->rebuild();
    EXPECT_TRUE(screen->widget()->findChildren<ProviderStatusIncidentView*>().isEmpty());
    EXPECT_EQ(find<QPushButton>(*screen, "overview-set-prices"), nullptr);
    EXPECT_TRUE(texts(find<QWidget>(*screen, "overview-section-subscriptionUsage")).contains("subscription"));
}

// A click that changes what the screen shows redraws it after the click: the
// button still exists when its click returns and every other listener of the
// click hears it. So does a sheet whose own event loop changes the store
// under the click that opened it, as a saved key's refresh does.
TEST_F(OverviewScreenTest, ButtonsOutliveTheClickThatRedrawsTheScreen) {
    AutostartPromptState::reset();
    AutostartPromptState::recordLaunch();
    AutostartPromptState::recordLaunch();
    autostartSucceeds_ = false;
    Provider broken = claude();
    broken.monthlyPriceSource = MonthlyPriceSource::unknown;
    broken.monthlyPriceUSD = 0;
    broken.claudeAiUsageError = "Session expired (401)";
    store_->setPrivacy(PrivacyMode{});
    store_->setProviders({broken, apiAccount("anthropic-api", "Anthropic API", std::nullopt)});
    std::vector<std::string> sheets;
    int commits = 0;
    // A sheet: its own event loop, during which a refresh commits.
    auto sheet = [&](std::string what) {
        sheets.push_back(std::move(what));
        store_->setLastRefreshedAt(at(++commits));
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    };
    auto screen = makeScreen(true, [&](OverviewScreen::Services& s) {
        s.editPrice = [&](const Provider* p) { sheet("price " + (p ? p->slug : std::string("none"))); };
        s.signInForKey = [&](const Provider& p) { sheet("sign in " + p.slug); };
        s.pasteKey = [&](const Provider& p) { sheet("paste " + p.slug); };
        s.openConnectSheet = [&](OverviewConnectAction a) { sheet(connectSheetName(a)); };
    });
    struct Case {
        const char* button;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"overview-autostart-prompt-enable",
         [&] { EXPECT_NE(find<QWidget>(*screen, "overview-autostart-prompt-message"), nullptr); }},
        {"overview-autostart-prompt-dismiss",
         [&] { EXPECT_EQ(find<QWidget>(*screen, "overview-autostart-prompt-banner"), nullptr); }},
        {"overview-edit-layout", [&] { EXPECT_TRUE(screen->isEditingLayout()); }},
        {"overview-edit-layout", [&] { EXPECT_FALSE(screen->isEditingLayout()); }},
        {"overview-set-prices", [&] { EXPECT_EQ(sheets.back(), "price claude-subscription"); }},
        {"overview-connect-action", [&] { EXPECT_EQ(sheets.back(), "paste cookie claude"); }},
        {"overview-api-sign-in", [&] { EXPECT_EQ(sheets.back(), "sign in anthropic-api"); }},
        {"overview-api-paste-key", [&] { EXPECT_EQ(sheets.back(), "paste anthropic-api"); }},
    };
    for (const auto& c : cases) {
        auto* button = find<QAbstractButton>(*screen, c.button);
        ASSERT_NE(button, nullptr) << c.button;
        QPointer<QAbstractButton> alive(button);
        bool heard = false;
        QObject listening;  // the button may stay for the next case
        QObject::connect(button, &QAbstractButton::clicked, &listening, [&heard] { heard = true; });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(alive) << c.button << " was deleted inside its own click";
        EXPECT_TRUE(heard) << c.button;
        settle();
        c.check();
    }
    EXPECT_EQ(sheets.size(), 4u);
}

// A control reached with Tab and a page scrolled half way stay as they are
// through the minute tick and through refreshes with the same and with new
// figures; a tick that changes no text changes, makes and paints no widget.
TEST_F(OverviewScreenTest, KeepsTheFocusAndScrollThroughTicksAndRefreshes) {
    store_->setProviders({claude(0.40), openai(41.27)});
    store_->setLastRefreshedAt(at(-120));
    auto screen = makeScreen();
    screen->resize(900, 420);
    settle();
    auto* card = find<QWidget>(*screen, "overview-provider-card-claude-subscription");
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(corvane::testing::tabTo(screen.get(), card));
    auto* bar = screen->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    QWidget* content = screen->widget();
    // Where the part being read sits in the view.
    auto shownAt = [&] { return card->mapTo(screen->viewport(), QPoint(0, 0)).y(); };
    const int readAt = shownAt();

    auto* ticker = screen->findChild<QTimer*>("overview-minute-ticker");
    ASSERT_NE(ticker, nullptr);
    clock_ = at(3600);  // an hour on the figures are older than the refresh interval: a banner comes in above
    corvane::testing::fire(ticker);
    settle();
    ASSERT_NE(find<QWidget>(*screen, "today-data-state-banner"), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), card);
    EXPECT_EQ(shownAt(), readAt);
    EXPECT_EQ(screen->widget(), content);
    const int scrolled = bar->value();

    // A minute later on a page whose texts do not move: nothing at all.
    settle();  // the banner's longer Polish lines take a few rounds more to lay out
    const auto widgets = corvane::testing::widgetsUnder(screen.get());
    {
        corvane::testing::PaintCounter paints(screen.get());
        corvane::testing::fire(ticker);
        settle();
        EXPECT_FALSE(screen->lastDraw().any());
        EXPECT_EQ(corvane::testing::widgetsUnder(screen.get()), widgets);
        EXPECT_EQ(paints.count(), 0);
    }

    // A refresh that brings the same figures.
    store_->setProviders({claude(0.40), openai(41.27)});
    settle();
    EXPECT_FALSE(screen->lastDraw().any());
    EXPECT_EQ(corvane::testing::widgetsUnder(screen.get()), widgets);
    EXPECT_EQ(QApplication::focusWidget(), card);
    EXPECT_EQ(bar->value(), scrolled);

    // New figures: shown in the same widgets.
    store_->setProviders({claude(0.75), openai(55.10)});
    settle();
    EXPECT_TRUE(screen->lastDraw().changed > 0);
    EXPECT_EQ(screen->lastDraw().added, 0);
    EXPECT_EQ(screen->lastDraw().removed, 0);
    const QStringList shown = texts(content);
    EXPECT_FALSE(shown.filter(CurrencyFX::moneyText(55.10, "USD", CurrencyFX::MoneyDigits::cents)).isEmpty())
        << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("75%"))) << shown.join(" | ").toStdString();
    // Neither the old amount nor the old session figure is left anywhere.
    for (const QString& old : {CurrencyFX::moneyText(41.27, "USD", CurrencyFX::MoneyDigits::cents),
                              CurrencyFX::moneyText(41.27, "USD", CurrencyFX::MoneyDigits::whole), QStringLiteral("40%")})
        EXPECT_TRUE(shown.filter(old).isEmpty()) << old.toStdString() << ": " << shown.join(" | ").toStdString();
    EXPECT_EQ(QApplication::focusWidget(), card);
    EXPECT_EQ(find<QWidget>(*screen, "overview-provider-card-claude-subscription"), card);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(corvane::testing::widgetsUnder(screen.get()), widgets);

    // A provider connected: one card more, the focused one stays and so does Tab's way on.
    Provider second = claude(0.20);
    second.slug = "claude-second";
    second.displayName = "Claude Team";
    store_->setProviders({claude(0.75), second, openai(55.10)});
    settle();
    // Added beside what was there (the window choices it brings may draw once more, adding nothing).
    EXPECT_TRUE(corvane::testing::widgetsUnder(screen.get()).contains(widgets));
    EXPECT_EQ(QApplication::focusWidget(), card);
    auto* added = find<QWidget>(*screen, "overview-provider-card-claude-second");
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(widgets.contains(added));
    QTest::keyClick(card, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), added);
}

// The Today cards on the Overview: a row reached with Tab stays the focused
// row through the tick and a refresh that changes its figures.
TEST_F(OverviewScreenTest, TodayRowsKeepTheFocusThroughTicksAndRefreshes) {
    store_->setProviders({claude(0.97), openai(41.27)});
    store_->setLastRefreshedAt(at(-120));
    auto screen = makeScreen();
    auto* today = find<QWidget>(*screen, "overview-today-first");
    ASSERT_NE(today, nullptr);
    today_kit::TodayRow* row = nullptr;
    for (auto* r : today->findChildren<today_kit::TodayRow*>())
        if (r->isClickable() && !row) row = r;
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(corvane::testing::tabTo(screen.get(), row));
    corvane::testing::fire(screen->findChild<QTimer*>("overview-minute-ticker"));
    corvane::testing::settle();
    EXPECT_EQ(QApplication::focusWidget(), row);
    store_->setProviders({claude(0.99), openai(41.27)});
    corvane::testing::settle();
    EXPECT_TRUE(today->isAncestorOf(row));
    EXPECT_EQ(QApplication::focusWidget(), row);
    // Its action is the one drawn last: it opens the provider it shows now.
    row->activate();
    EXPECT_FALSE(opened_.empty());
}

// Holds each status fetch until the test answers it.
class HeldStatus final : public ProviderStatusTransport {
public:
    void fetch(const std::string&, std::function<void(Result)> done) override { pending.push_back(std::move(done)); }
    void answer(const std::string& indicator) {
        auto all = std::move(pending);
        pending.clear();
        for (auto& done : all)
            done({R"({"status":{"indicator":")" + indicator + R"(","description":"Elevated errors"}})", {}});
    }
    std::vector<std::function<void(Result)>> pending;
};

// Counts the windows shown while it is installed.
struct ShownWindows : QObject {
    int count = 0;
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* w = qobject_cast<QWidget*>(object); w && w->isWindow()) ++count;
        return false;
    }
};

// An incident that begins or ends while the screen is shown redraws it: the
// marks come and go beside both headings, the automatic columns are chosen
// again for the wider headings, and no mark flashes up as a window of its own.
TEST_F(OverviewScreenTest, VendorIncidentsRedrawTheScreenWhileShown) {
    store_->setPrivacy(PrivacyMode{});
    store_->setProviders({claude(), apiAccount("anthropic-api", "Anthropic API", std::nullopt), openai()});
    auto transport = std::make_shared<HeldStatus>();
    ProviderStatusService status(transport, [](ProviderStatusFeed f) { return "https://127.0.0.1/" + provider_status::rawValue(f); });
    auto screen = makeScreen(false, [&](OverviewScreen::Services& s) { s.vendorStatus = &status; });
    screen->resize(940, 820);
    settle();
    auto marks = [&] {
        std::size_t n = 0;
        for (auto* view : screen->widget()->findChildren<ProviderStatusIncidentView*>("overview-vendor-status"))
            if (view->isVisibleTo(screen.get())) n += view->marks().size();
        return n;
    };
    auto fits = [&] {
        return find<QWidget>(*screen, "overview-grid")->minimumSizeHint().width() <= screen->viewport()->width() - 40;
    };
    ShownWindows windows;
    qApp->installEventFilter(&windows);
    EXPECT_EQ(marks(), 0u);
    ASSERT_EQ(transport->pending.size(), 1u);  // one fetch at a time

    struct Step {
        const char* indicator;
        std::size_t marks;
    };
    const Date shown = dateNow();
    int step = 0;
    for (const Step& s : {Step{"major", 3}, Step{"none", 0}, Step{"minor", 3}}) {
        if (step > 0) status.refreshIfNeeded(shown + std::chrono::seconds(901 * step));
        ++step;
        while (!transport->pending.empty()) transport->answer(s.indicator);
        settle();
        EXPECT_EQ(marks(), s.marks) << s.indicator;
        EXPECT_TRUE(fits()) << s.indicator;
        screen->rebuild();  // as each minute's tick does
        settle();
    }
    qApp->removeEventFilter(&windows);
    EXPECT_EQ(windows.count, 0);
}

// Every text of the tile grid shows whole at the program's window width, in
// the narrow columns too (a wrapped error line, the sync tile's lines), and
// the header's controls never make the page wider than the window.
TEST_F(OverviewScreenTest, TextsAreNotClippedAndTheHeaderFitsAtTheWindowWidth) {
    store_->setPrivacy(PrivacyMode{});
    Provider withExtra = claude(0.42);
    withExtra.extraUsage = ExtraUsageState(true, 50, 12.5, at(-60));
    Provider spendWithError = openai(12.43);
    spendWithError.apiSpendError = "network error \u2014 check your connection and retry";
    // A long name does not wrap: its card is wider than the automatic layout's column.
    Provider longName = openai(4.25);
    longName.slug = "northwind-api";
    longName.displayName = "Northwind Research Gateway API";
    store_->setProviders({withExtra, spendWithError,
                          apiAccount("anthropic-api", "Anthropic API", *spendWithError.apiSpendError), longName});
    store_->setMonthlyBudgetUSD(200);
    store_->setBudgetMonitoringEnabled(true);
    store_->setLastRefreshedAt(at(-120));
    auto screen = makeScreen();
    int checked = 0;
    for (int width : {1180, 960, 700}) {
        screen->resize(width, 820);
        settle();
        for (auto* label : find<QWidget>(*screen, "overview-grid")->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(screen.get()) || label->text().isEmpty() || label->width() <= 0) continue;
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            EXPECT_GE(label->height(), needed) << width << ": " << label->text().toStdString();
            ++checked;
        }
        // The header never widens the page: narrower than its controls need, they go under the title.
        auto* header = find<QWidget>(*screen, "overview-header");
        ASSERT_NE(header, nullptr);
        EXPECT_LE(header->minimumSizeHint().width(), screen->viewport()->width() - 40) << width;
        ASSERT_NE(find<QWidget>(*screen, "overview-customize"), nullptr);
        // Nor do the automatic layout's columns.
        EXPECT_LE(find<QWidget>(*screen, "overview-grid")->minimumSizeHint().width(), screen->viewport()->width() - 40)
            << width;
    }
    EXPECT_GT(checked, 30);
}

// Saves what a person sees when CORVANE_OVERVIEW_SHOT names a file prefix.
TEST_F(OverviewScreenTest, Screenshots) {
    const QString prefix = qEnvironmentVariable("CORVANE_OVERVIEW_SHOT");
    if (prefix.isEmpty()) GTEST_SKIP() << "no screenshot asked for";
    Provider codex = claude(0.3);
    codex.slug = "chatgpt-subscription";
    codex.displayName = "Codex";
    codex.chatgptUsageError = "Token expired (401)";
    Provider withExtra = claude();
    withExtra.extraUsage = ExtraUsageState(true, 50, 31.5, at(-60));
    QuotaWalletState wallet;
    wallet.bankedResetCount = 2;
    wallet.creditsBalance = "12.5";
    withExtra.quotaWallet = wallet;
    store_->setProviders({withExtra, codex, openai(), apiAccount("anthropic-api", "Anthropic API", "HTTP 401 from costs")});
    store_->setMonthlyBudgetUSD(200);
    store_->setBudgetMonitoringEnabled(true);
    store_->setLastRefreshedAt(at(-120));
    ProviderStatusService status(std::make_shared<CannedStatus>(),
                                 [](ProviderStatusFeed f) { return "https://127.0.0.1/" + provider_status::rawValue(f); });
    auto screen = makeScreen(false, [&](OverviewScreen::Services& s) { s.vendorStatus = &status; });
    settle();
    screen->grab().save(prefix + "-1180x820.png");
    screen->widget()->grab().save(prefix + "-full.png");
    if (auto* examples = find<QWidget>(*screen, "overview-provider-examples")) {
        examples->findChild<QToolButton*>()->click();
        settle();
        find<QWidget>(*screen, "overview-section-extraCredits")->grab().save(prefix + "-credits-examples.png");
    }
    screen->setEditingLayout(true);
    settle();
    screen->grab().save(prefix + "-edit.png");
    find<QWidget>(*screen, "overview-grid")->grab().save(prefix + "-edit-grid.png");
}

// The screen over the real refresh: the fake Claude usage service on loopback,
// the real core and the process's one refresh gate.
class OverviewRefreshTest : public testing::RefreshTest {
protected:
    void SetUp() override {
        application();
        RefreshTest::SetUp();
        folder_ = QString::fromStdString(makeTempDir("defaults").string());
        layout_ = std::make_unique<OverviewLayoutStore>(standard());
        sort_ = std::make_unique<ProviderSortPreferenceStore>(*platform::UserDefaults::open("group", folder_), standard());
        names_ = std::make_unique<ComputerNameCache>([] { return std::optional<std::string>("studio.local"); });
        server.on("GET", "/api/organizations", testing::ScriptedResponse::json(200, "[]"));
        server.onHandler("GET", "/api/organizations/org-1/usage", [this](const testing::RecordedRequest&) {
            ++usageCalls_;
            // Held until the test lets it go, so presses land while the refresh runs.
            QDeadlineTimer deadline(30'000);
            while (!released_ && !deadline.hasExpired()) QThread::msleep(5);
            std::string body = R"({"five_hour":{"utilization":42,"resets_at":"2099-01-01T00:00:00Z"})";
            if (const double credits = usedCredits_; credits > 0)
                body += R"(,"extra_usage":{"is_enabled":true,"used_credits":)" + QString::number(credits, 'f', 0).toStdString() +
                        R"(,"monthly_limit":5000,"currency":"USD"})";
            return testing::ScriptedResponse::json(200, body + "}");
        });
        KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
        KeychainVault::write("claude_ai_org_id", "org-1");
        addProvider(ProviderKind::subscription, "claude-subscription").displayName = "Claude";
        useProviders();
    }
    void TearDown() override {
        released_ = true;
        RefreshTest::TearDown();
    }
    platform::UserDefaults standard() { return *platform::UserDefaults::open("standard", folder_); }

    std::unique_ptr<OverviewScreen> makeScreen(StandardRefresh& refresh, UsageHistoryStore* days = nullptr) {
        OverviewScreen::Services s{
            .model = {*store, *layout_, *sort_, *menuBar, names_.get(), standard(),
                      [](std::string_view n) { return "Corvane \u00b7 " + std::string(n); }},
            .refresh = &refresh,
            .hourlyUsage = &hourlyUsage,
            .usageDays = days,
        };
        auto screen = std::make_unique<OverviewScreen>(std::move(s), dateNow());
        screen->resize(1180, 820);
        screen->show();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        return screen;
    }
    static QWidget* find(OverviewScreen& screen, const char* name) {
        return screen.widget()->findChild<QWidget*>(QString::fromLatin1(name));
    }
    static QString allTexts(QWidget* root) {
        QStringList out;
        if (root)
            for (auto* l : root->findChildren<QLabel*>()) out << l->text();
        return out.join('|');
    }
    void pressSyncTile(OverviewScreen& screen) {
        auto* tile = find(screen, "overview-sync-tile");
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton);
    }

    QString folder_;
    std::unique_ptr<OverviewLayoutStore> layout_;
    std::unique_ptr<ProviderSortPreferenceStore> sort_;
    std::unique_ptr<ComputerNameCache> names_;
    std::atomic<int> usageCalls_{0};
    std::atomic<bool> released_{false};
    std::atomic<double> usedCredits_{0};  // extra usage in cents; 0: none reported
};

TEST_F(OverviewRefreshTest, SyncTilePressedTwiceDuringARefreshRefreshesOnce) {
    // The sync tile needs usage data: one refresh first, then the held one.
    released_ = true;
    const Date first = refreshOnce();
    released_ = false;
    GatedRefresh refresh(*refresher);
    auto screen = makeScreen(refresh);
    auto& gate = UsageRefreshSingleFlight::shared();
    ASSERT_FALSE(gate.isBusy());
    usageCalls_ = 0;

    ASSERT_NO_FATAL_FAILURE(pressSyncTile(*screen));
    spinUntil([&] { return usageCalls_ == 1; });
    ASSERT_TRUE(gate.isBusy());
    ASSERT_NO_FATAL_FAILURE(pressSyncTile(*screen));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    released_ = true;
    spinUntil([&] { return !gate.isBusy(); });
    store->persistenceCoordinator().drain();
    EXPECT_EQ(usageCalls_, 1);
    EXPECT_GT(store->lastRefreshedAt().value_or(first), first);

    // Once it has ended, a press starts the next one.
    ASSERT_NO_FATAL_FAILURE(pressSyncTile(*screen));
    spinUntil([&] { return usageCalls_ == 2 && !gate.isBusy(); });
}

TEST_F(OverviewRefreshTest, ScreenShowsTheWindowsOfARealRefresh) {
    released_ = true;
    GatedRefresh refresh(*refresher);
    auto screen = makeScreen(refresh);
    ASSERT_NE(find(*screen, "overview-empty-state"), nullptr);

    refreshOnce();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(find(*screen, "overview-empty-state"), nullptr);
    const QString section = allTexts(find(*screen, "overview-section-subscriptionUsage"));
    EXPECT_TRUE(section.contains("Claude")) << section.toStdString();
    EXPECT_TRUE(section.contains("42%")) << section.toStdString();
    auto* line = screen->widget()->findChild<QLabel*>("overview-refresh-status");
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->text().startsWith("Never refreshed")) << line->text().toStdString();
}

// A keyring that would not give the keys is said on the Overview's own line
// after a real refresh, with a Retry that reads them again once the person
// has unlocked it: no restart, and the line goes with the problem.
TEST_F(OverviewRefreshTest, TheKeyringLineSaysWhatTheKeyringDidAndRetryReadsAgain) {
    const testing::ScopedEnglishLocale english;
    released_ = true;
    secrets.failReads = true;
    GatedRefresh refresh(*refresher);
    auto screen = makeScreen(refresh);
    refreshOnce();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(usageCalls_, 0);
    auto* text = screen->widget()->findChild<QLabel*>("overview-keyring-text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("The keyring is locked \u2014 Corvane could not read your keys. Unlock it "
                                           "and click Retry."));
    auto* retry = screen->widget()->findChild<QPushButton*>("overview-keyring-retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->accessibleName(), QStringLiteral("Retry"));

    secrets.failReads = false;  // unlocked
    QTest::mouseClick(retry, Qt::LeftButton);
    spinUntil([&] { return usageCalls_ == 1 && !UsageRefreshSingleFlight::shared().isBusy(); });
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(find(*screen, "overview-keyring"), nullptr);
    EXPECT_TRUE(allTexts(find(*screen, "overview-section-subscriptionUsage")).contains("42%"));
}

// The spend tile's bars are the day store's: the spend a refresh records
// shows in today's bar once that refresh commits, a second refresh's higher
// spend replaces it, and a recording the screen did not start (another day's,
// another instance's) shows at the next minute tick.
TEST_F(OverviewRefreshTest, SpendBarsFollowTheDayStore) {
    // Lives on to the end of the process, as the program's own store does:
    // the screen's last reads may still be on the worker pool, which the end
    // of the test process finishes.
    static UsageHistoryStore* kept = nullptr;
    kept = new UsageHistoryStore(makeTempDir("days") / UsageHistoryStore::fileName);
    UsageHistoryStore& days = *kept;
    installSnapshotHistoryRecorders({.days = days});
    released_ = true;
    GatedRefresh refresh(*refresher);
    auto screen = makeScreen(refresh, &days);
    const std::string today = UsageHistoryStore::dayKey(dateNow());
    auto bars = [&] {
        auto* chart = screen->widget()->findChild<SpendChart*>();
        return chart ? chart->points() : std::vector<SpendBarPoint>{};
    };
    auto todaysBar = [&]() -> std::optional<double> {
        const auto points = bars();
        if (points.empty() || points.back().day != today) return std::nullopt;
        return points.back().amount;
    };
    EXPECT_TRUE(bars().empty());

    for (const double credits : {1000.0, 2500.0}) {
        usedCredits_ = credits;
        refreshOnce();
        spinUntil([&] { return todaysBar() == credits / 100; });
        EXPECT_EQ(todaysBar(), credits / 100) << credits;
    }

    days.record(refresher->makeSpendSnapshot(*store, {}), dateNow() - std::chrono::hours(24));
    days.waitForPendingWork();
    for (auto* timer : screen->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        if (timer->interval() == 60'000) QMetaObject::invokeMethod(timer, "timeout");
    spinUntil([&] { return bars().size() == 2; });
    ASSERT_EQ(bars().size(), 2u);
    EXPECT_EQ(bars().front().day, UsageHistoryStore::dayKey(dateNow() - std::chrono::hours(24)));
    EXPECT_EQ(todaysBar(), 25.0);

    installSnapshotHistoryRecorders({});
}

}  // namespace
}  // namespace corvane::overview_screen_test
