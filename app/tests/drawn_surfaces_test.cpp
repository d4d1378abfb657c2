// Every surface that draws itself anew as its data changes, through one
// check (testing/drawn_surface_check.h): drawn in state A and then B, it
// shows and does what one made in B shows and does. A table of state pairs
// per surface: a provider added or removed, an error that comes or goes, a
// connect state that switches, a chip, style or window choice changed, a
// longer text; under C and, in the pl_PL run, with the Polish texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>
#include <fstream>

#include "app/WindowRouter.h"
#include "app/menubar/MenuBarContentView.h"
#include "app/refresh/tests/refresh_test_support.h"
#include "app/screens/ScreenServices.h"
#include "app/screens/history/HistoryScreen.h"
#include "app/screens/overview/OverviewCustomizeSheet.h"
#include "app/screens/overview/OverviewScreen.h"
#include "app/screens/overview/tests/connect_sheet_names.h"
#include "app/screens/providers/ProvidersScreen.h"
#include "app/screens/providers/detail/ProviderDetailSheet.h"
#include "app/screens/settings/SettingsScreen.h"
#include "platform/base/background_work.h"
#include "shared/detail/StatsSelection.h"
#include "shared/history/UsageHistoryProjection.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/menubar/StatusLabelModel.h"
#include "shared/model/Localization.h"
#include "shared/model/ProviderCatalog.h"
#include "shared/naming/WidgetWindowLabelFormatter.h"
#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/overview/ComputerNameCache.h"
#include "shared/overview/OverviewLayout.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"
#include "shared/widgetmodel/SpendEntries.h"
#include "testing/drawn_surface_check.h"
#include "testing/polish_texts_check.h"
#include "testing/shown_texts.h"
#include "widget/host/TimelineProvider.h"
#include "widget/host/WidgetEditorDialog.h"
#include "widget/views/CustomWindowPickerSheet.h"
#include "widget/views/SpendWidgetView.h"

namespace corvane::drawn_surfaces_test {
namespace {

using testing::DrawnSurface;
using testing::StatePair;
using testing::SurfaceState;

// The moment the worlds here are built around. The Overview, the popup, the widgets' timeline and
// the History are handed at(0) as their present, so two of them made a while apart still draw the
// same ages and reset times.
const double kNow = 1'781'000'000;  // a June 2026 day
// The offset is in seconds, negative for the past: at(-60) is a minute before kNow, at(3600) an
// hour after it.
Date at(double offset) { return dateFromSecondsSince1970(kNow + offset); }

// resetIn counts seconds from kNow and length is the whole window in seconds. With resetIn 7200
// and length 18000 the window is a five-hour one that resets in two hours, so three hours of it
// have passed.
UsageState reading(double used, double resetIn, std::int64_t length, std::string key) {
    return UsageState(0, at(-60), Confidence::official, std::nullopt, at(resetIn), used, std::move(key), length);
}

// The same provider in every state, as the store keeps it.
QUuid idOf(const std::string& slug) { return QUuid::createUuidV5(QUuid(), QString::fromStdString(slug)); }

// The id is taken from the slug before the slug is moved into init; the other way round the id
// would be made from a moved-from string, and providers with different slugs could end up sharing
// one.
Provider subscription(std::string slug, std::string name, std::map<std::string, UsageState> windows) {
    ProviderInit init;
    init.id = idOf(slug);
    init.displayName = std::move(name);
    init.slug = std::move(slug);
    init.monthlyPriceUSD = 20;
    init.monthlyPriceSource = MonthlyPriceSource::userConfirmed;
    init.windowStates = std::move(windows);
    return Provider(init);
}

// A window goes by two names: the map key ("5h") is its label, and the key inside the reading
// ("five_hour") is the one that window ids such as claude-subscription|five_hour are built from.
// Labels are map keys, so two windows of one provider need different labels.
Provider claude(double used = 0.42) {
    return subscription("claude-subscription", "Claude",
                        {{"5h", reading(used, 2 * 3600, 18000, "five_hour")},
                         {"weekly", reading(0.41, 3 * 86400, 604800, "seven_day")}});
}

Provider codex(double used = 0.3) {
    return subscription("chatgpt-subscription", "Codex", {{"5h", reading(used, 3600, 18000, "five_hour")}});
}

// The slug is copied here, not moved, because the vault key is still to be built from it:
// openai-api gives openai-api_key. Without a spend the account has neither a figure nor a time of
// fetching; with one it has both.
Provider api(std::string slug, std::string name, std::optional<double> spend) {
    ProviderInit init;
    init.id = idOf(slug);
    init.kind = ProviderKind::api;
    init.displayName = std::move(name);
    init.slug = slug;
    init.vaultKey = slug + "_key";
    init.apiSpendMTD = spend;
    if (spend) init.apiSpendFetchedAt = at(-60);
    return Provider(init);
}

// Lets the work a surface handed the process's workers (a history read, a
// window list) end and its answer be drawn.
void settleWork(QWidget* = nullptr) {
    // Two rounds, because drawing the first answer may hand the workers something more, which the
    // second round waits for. Each wait has a deadline of five seconds. The unused widget
    // parameter lets the function serve as a surface's ready step as well as be called on its own.
    for (int i = 0; i < 2; ++i) {
        platform::processWorkers().waitUntilIdle(std::chrono::steady_clock::now() + std::chrono::seconds(5));
        testing::detail::settleSurface();
    }
}

// A refresh that only says it was asked for.
struct RecordingRefresh final : StandardRefresh {
    // The log is the fixture's own and is held by reference, so a refresh lands in one sequence
    // with the other requests and takeLog returns them in the order they were made.
    explicit RecordingRefresh(std::vector<std::string>& log) : log_(log) {}
    void run(std::function<void()> done) override {
        // The end is reported at once, inside the call, so a surface that waits for done to leave
        // its refreshing state has left it by the time run returns.
        log_.push_back("refresh");
        if (done) done();
    }
    // Stopping writes nothing to the log, so a surface that stops a refresh shows no effect of it;
    // the caller's continuation still runs, at once.
    void stopThen(std::function<void()> stopped) override {
        if (stopped) stopped();
    }
    void stop() override {}
    std::vector<std::string>& log_;
};

// The world the surfaces are drawn from, and the builders that describe each surface to the check.
// A builder returns a set of lambdas (make it, take what it asked for, tell the world as text, put
// the world back) that capture this, so a DrawnSurface must not outlive the test that built it.
// Stores and preferences are shared by the surfaces made in one test; the settings page alone
// brings a world of its own.
class DrawnSurfacesTest : public testing::RefreshTest {
protected:
    void SetUp() override {
        if (!QCoreApplication::instance()) {
            // QApplication keeps a reference to argc and uses argv for as long as it lives, so
            // both are static. The application is made by the first test that finds none, and
            // later tests in the process find it through instance().
            static int argc = 1;
            static char name[] = "drawn-surfaces-test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        RefreshTest::SetUp();
        // Where a page writes the start-at-login entry: never the person's own folder.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) savedConfig_ = old;
        ::setenv("XDG_CONFIG_HOME", testing::makeTempDir("config").c_str(), 1);
        // The pl_PL run reads every text in Polish, as a Polish desktop does.
        if (QLocale::system().language() == QLocale::Polish) {
            // Two switches are needed for Polish: the override, and the Qt translator for texts
            // looked up through the application. TearDown takes both back, so a later test starts
            // without them.
            setPolishLanguageOverride(true);
            if (translator_.load(QStringLiteral(":/i18n/corvane_pl.qm"))) QCoreApplication::installTranslator(&translator_);
        }
        // One folder holds both the standard and the group suite of this test. standard() opens
        // the suite by name and folder at each call, so the stores made below and the Overview's
        // model are all given the same one.
        folder_ = QString::fromStdString(makeTempDir("defaults").string());
        layout_ = std::make_unique<OverviewLayoutStore>(standard());
        sort_ = std::make_unique<ProviderSortPreferenceStore>(*platform::UserDefaults::open("group", folder_), standard());
        // A fixed computer name keeps the name of the machine the test runs on out of the texts.
        // keptWholeNames lists the same studio.local, so the two have to change together.
        names_ = std::make_unique<ComputerNameCache>([] { return std::optional<std::string>("studio.local"); });
        selection_ = std::make_unique<StatsSelectionModel>(standard());
        router_ = std::make_unique<CorvaneWindowRouter>(links_);
        // A control that opens the main window leaves "main window" in the log, where the check
        // can compare it like any other request.
        router_->registerMainSceneOpener([this] { log("main window"); });
    }
    void TearDown() override {
        // A sheet's history read runs on the workers; it ends before the stores go.
        platform::processWorkers().waitUntilIdle(std::chrono::steady_clock::now() + std::chrono::seconds(10));
        // The translator is a member of the fixture, so the application has to let go of it before
        // the fixture is destroyed. Removing one that was not installed, as in the run under C,
        // does nothing.
        QCoreApplication::removeTranslator(&translator_);
        setPolishLanguageOverride(std::nullopt);
        // An empty savedConfig_ means the variable was not set at all, so it is unset again and
        // not left as an empty string; later tests in the process see the environment as this one
        // found it.
        if (savedConfig_)
            ::setenv("XDG_CONFIG_HOME", savedConfig_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        RefreshTest::TearDown();
    }
    platform::UserDefaults standard() { return *platform::UserDefaults::open("standard", folder_); }

    // What the controls asked for, one entry a request, in the order asked.
    std::string takeLog() {
        // Each entry ends in "; ", so a click that opens a card's details and then refreshes reads
        // "detail claude-subscription; refresh; ". Taking the log empties it: the next call
        // returns what was asked since, and an empty string when nothing was.
        std::string out;
        for (const auto& line : log_) out += line + "; ";
        log_.clear();
        return out;
    }
    void log(std::string line) { log_.push_back(std::move(line)); }

    // The world's parts a surface shows, set whole.
    void setProviders(std::vector<Provider> providers) {
        // A list equal to the stored one is not set again, which spares a save and a redraw. This
        // relies on idOf giving the same id for the same slug: with a random id, a provider built
        // anew would not be the one the store already has.
        if (store->providers() != providers) store->setProviders(std::move(providers));
    }

    // What a click may change of the world, as text.
    std::string layoutText() const {
        // Sections are written in their order, a hidden one marked "(hidden)" in its place, so
        // both a move and a hiding change the text. A tile appears only when it is hidden, as "no"
        // and its name. The providers' own order and the sort order close the line.
        std::string out = "layout " + overview_layout_option::rawValue(layout_->layoutOption());
        for (auto s : layout_->order())
            out += " " + overview_section::rawValue(s) + (layout_->isVisible(s) ? "" : "(hidden)");
        for (auto t : overview_tile::allCases()) out += layout_->isTileVisible(t) ? "" : " no " + overview_tile::rawValue(t);
        for (const auto& slug : layout_->providerOrder()) out += " " + slug;
        return out + " sort " + provider_sort_order::rawValue(sort_->order());
    }
    // The layout as it is, and back to it by the fewest changes (each change
    // is a save); `remake` makes it from scratch where moves cannot.
    struct Layout {
        OverviewLayoutOption option;
        std::vector<OverviewSection> order;
        std::set<OverviewSection> hidden;
        std::set<OverviewTile> hiddenTiles;
        std::vector<std::string> providers;  // as stored
    };
    // The fields are values, so the snapshot stays as it was when the store changes afterwards.
    Layout layoutNow() const {
        return {layout_->layoutOption(), layout_->order(), layout_->hidden(), layout_->hiddenTiles(),
                layout_->providerOrder()};
    }
    // Option, visibility and tiles are compared one by one and set only where they differ, then
    // the sections are moved. The result of remake is not checked again, so the caller's remake
    // must itself arrive at the layout asked for.
    void restoreLayout(const Layout& to, const std::function<void()>& remake) {
        if (layout_->layoutOption() != to.option) layout_->setLayoutOption(to.option);
        // The test reads as "visible equals should be hidden": true both for a section that shows
        // but should not and for one that is hidden but should show, the two cases that need a
        // change. The tiles below are compared the same way.
        for (auto s : overview_section::allCases())
            if (layout_->isVisible(s) == bool(to.hidden.count(s))) layout_->setVisible(!to.hidden.count(s), s);
        for (auto tile : overview_tile::allCases())
            if (layout_->isTileVisible(tile) == bool(to.hiddenTiles.count(tile)))
                layout_->setTileVisible(!to.hiddenTiles.count(tile), tile);
        // A section moved by one: moved back.
        for (std::size_t i = 0; i < to.order.size() && layout_->order() != to.order; ++i)
            if (layout_->order()[i] != to.order[i] && layout_->canMove(to.order[i], -1)) layout_->move(to.order[i], -1);
        // The pass above lifts a section by one step at most at each place. For the target A B C,
        // the order B A C is mended by lifting A once. From B C A the same lift gives B A C, which
        // may stay wrong after the pass, so the layout is made anew. The order of providers is not
        // moved back at all: any difference there leads to remake.
        if (layout_->order() != to.order || layout_->providerOrder() != to.providers) remake();
    }

    // Lists the slugs in store order, "(off)" after a disabled one. Errors and figures are left
    // out, so a change in those alone does not show in this text.
    std::string storeText() const {
        std::string out = "providers";
        for (const auto& p : store->providers()) out += " " + p.slug + (p.enabled ? "" : "(off)");
        return out;
    }

    DrawnSurface overview();
    DrawnSurface providersScreen();
    DrawnSurface customizeSheet();
    DrawnSurface detailSheet(Provider provider);
    DrawnSurface popup();
    DrawnSurface widget(WidgetFamily family);
    DrawnSurface windowPicker();
    DrawnSurface widgetEditor();
    DrawnSurface history();
    DrawnSurface settingsPage(const QString& section);
    // A SurfaceState has two parts. The first sets the world; the second works on the widget
    // itself, for what the widget keeps on its own, such as the popup's chip or the picker's
    // selection. Where the second is empty, the surface is expected to follow the world by itself.
    SurfaceState providers(std::vector<Provider> list);
    SurfaceState widgetState(WidgetDisplayIntent intent, bool monitoring, WidgetFamily family);
    SurfaceState picked(std::vector<std::string> keys);
    SurfaceState popupState(MenuBarContentStyle style, MenuBarProviderSelection selection);

    QString folder_;
    // Empty when the variable was not set before the test; TearDown tells the two cases apart.
    std::optional<std::string> savedConfig_;
    QTranslator translator_;
    std::unique_ptr<OverviewLayoutStore> layout_;
    std::unique_ptr<ProviderSortPreferenceStore> sort_;
    std::unique_ptr<ComputerNameCache> names_;
    std::vector<std::string> log_;
    // Holds a reference to log_, which is declared just before it and so is destroyed after it.
    RecordingRefresh refresh_{log_};
    // The sheets' and widgets' own parts of the world.
    std::unique_ptr<StatsSelectionModel> selection_;
    UsageHistoryStore days_{std::nullopt};
    CorvaneDeepLinkRouter links_;
    // Made over links_ and declared after it, so the router goes first when the fixture is
    // destroyed.
    std::unique_ptr<CorvaneWindowRouter> router_;
    // intent_ and monitoring_ are what a widget state sets. The widget's entry is made from them
    // at the moment of the call, so a state changes the next snapshot without a new timeline.
    WidgetDisplayIntent intent_;
    bool monitoring_ = true;
    // The clock stands still at kNow, and the snapshot is the demo one taken five minutes earlier.
    // The lambda reads monitoring_ anew at each load, so the flag takes effect on the next
    // snapshot. No shared defaults are offered.
    SpendTimelineProvider timeline_{{.clock = [] { return at(0); },
                                     .loadSnapshot = [this] { return SpendEntries::demoSnapshot(at(-300), monitoring_); },
                                     .sharedDefaults = [] { return std::optional<platform::UserDefaults>(); }}};
    std::vector<std::string> pickerKeys_;
    // A History screen keeps its own share of this pointer for the reads on the workers. New
    // readings are therefore written into the file it points to; pointing historyFile_ at another
    // file would leave a screen already made reading the old one.
    std::shared_ptr<UsageHistoryFile> historyFile_ = std::make_shared<UsageHistoryFile>();
    // Null until a settings page's renew has run, and pointed at a new store by each renew. The
    // page's world owns the store, so the pointer is good only while that page's DrawnSurface
    // lives.
    ProviderStore* settingsStore_ = nullptr;  // the settings page's world of the moment
};

using testing::connectSheetName;

// The Overview with services that say what they were asked for.
DrawnSurface DrawnSurfacesTest::overview() {
    return DrawnSurface{
        .make =
            [this] {
                // The services that would open a sheet, a page or a sign-in write a line with the
                // slug or section instead. A button that survives a redraw but still acts for the
                // provider it was first drawn for is thus caught by its line, even when it looks
                // right.
                OverviewScreen::Services s{
                    .model = {*store, *layout_, *sort_, *menuBar, names_.get(), standard(),
                              [](std::string_view n) { return std::string(n); }},
                    .refresh = &refresh_,
                    .hourlyUsage = &hourlyUsage,
                    .selectSection = [this](const QString& raw) { log("section " + raw.toStdString()); },
                    .openDetail = [this](const Provider& p) { log("detail " + p.slug); },
                    .openConnectSheet = [this](OverviewConnectAction a) { log(connectSheetName(a)); },
                    .editPrice = [this](const Provider* p) { log("price " + (p ? p->slug : std::string("-"))); },
                    .signInForKey = [this](const Provider& p) { log("key sign-in " + p.slug); },
                    .pasteKey = [this](const Provider& p) { log("key paste " + p.slug); },
                };
                return std::unique_ptr<QWidget>(new OverviewScreen(std::move(s), at(0)));
            },
        .takeEffects = [this] { return takeLog(); },
        .world = [this] { return layoutText() + " " + storeText(); },
        .reset =
            [this, initial = layoutNow()] {
                // initial is captured when overview() is called, on the layout the fixture has
                // just made. That is why resetToDefault serves as the remake here: the layout to
                // return to is the default one. The providers are not put back, since each state
                // sets them.
                restoreLayout(initial, [this] { layout_->resetToDefault(); });
                sort_->setOrder(ProviderSortOrder::defaultOrder);
            },
        .back =
            [](QWidget* w) {
                // A click may have put the screen into layout editing, which is a state of the
                // widget and not of the world, so reset cannot undo it. The cast holds because
                // make above returns nothing but an OverviewScreen.
                if (auto* screen = static_cast<OverviewScreen*>(w); screen->isEditingLayout()) screen->setEditingLayout(false);
            },
        .size = QSize(1180, 900),
    };
}

SurfaceState DrawnSurfacesTest::providers(std::vector<Provider> list) {
    // The list is captured by value and copied at each use, so one state can be applied several
    // times, both to a shown surface and before a new one is made.
    return SurfaceState{[this, list] { setProviders(list); }, {}};
}

// Two API accounts, one with a spend for the month and one without, so both forms of the row are
// drawn. They are built before main, when no application exists yet, and so may use nothing that
// needs one.
const Provider kOpenAi = api("openai-api", "OpenAI API", 41.27);
const Provider kAnthropic = api("anthropic-api", "Anthropic API", std::nullopt);

// A long error, in Polish as the provider may send it.
Provider failingClaude() {
    // The error is added to a provider that keeps both its windows, so the card has figures and an
    // error to show at once, unlike the one from expired() below, which has no windows.
    Provider p = claude();
    p.claudeAiUsageError = "Nie uda\u0142o si\u0119 po\u0142\u0105czy\u0107 z dostawc\u0105: serwer nie "
                           "odpowiedzia\u0142 w wyznaczonym czasie, spr\u00f3buj ponownie za kilka minut";
    return p;
}

TEST_F(DrawnSurfacesTest, OverviewWithAProviderAdded) {
    // A row of the table is its label, the state drawn first and the state drawn next. Here a
    // single card is joined by two more, one a subscription and one an API account.
    testing::checkStatePairs(overview(), {
        {"a provider added", providers({claude()}), providers({claude(), codex(), kOpenAi})},
    });
}

TEST_F(DrawnSurfacesTest, OverviewWithAProviderRemoved) {
    // The provider taken out is the first one, so those that stay move up into places that another
    // card held.
    testing::checkStatePairs(overview(), {
        {"a provider removed", providers({claude(), codex(), kOpenAi}), providers({codex(), kOpenAi})},
    });
}

// The connect prompt ("Connect Claude.ai", "Paste cookie (30s)") and the
// reconnect row ("Paste cookie", "Sign in") of a card in each other's place.
Provider needsConnect(const char* slug, const char* name) { return subscription(slug, name, {}); }
Provider expired(const char* slug, const char* name) {
    // Any slug other than claude-subscription puts the error into the ChatGPT field, so this
    // serves just the two subscriptions. The provider has no windows: with the error its card
    // offers to reconnect, without it to connect.
    Provider p = needsConnect(slug, name);
    (std::string(slug) == "claude-subscription" ? p.claudeAiUsageError : p.chatgptUsageError) = "Session expired (401)";
    return p;
}

TEST_F(DrawnSurfacesTest, OverviewWithTheConnectPromptBecomingTheReconnectRow) {
    // The two cards change in opposite directions in one step: Claude goes from the prompt to the
    // reconnect row while Codex goes from the row to the prompt. Parts swapped between the cards,
    // or kept from the earlier state, would show.
    testing::checkStatePairs(overview(), {
        {"the connect prompt becomes the reconnect row",
         providers({needsConnect("claude-subscription", "Claude"), expired("chatgpt-subscription", "Codex")}),
         providers({expired("claude-subscription", "Claude"), needsConnect("chatgpt-subscription", "Codex")})},
    });
}

TEST_F(DrawnSurfacesTest, OverviewWithTheReconnectRowBecomingTheConnectPrompt) {
    testing::checkStatePairs(overview(), {
        {"the reconnect row becomes the connect prompt",
         providers({expired("claude-subscription", "Claude"), expired("chatgpt-subscription", "Codex")}),
         providers({needsConnect("claude-subscription", "Claude"), needsConnect("chatgpt-subscription", "Codex")})},
    });
}

TEST_F(DrawnSurfacesTest, OverviewWithALongErrorThatComes) {
    testing::checkStatePairs(overview(), {
        {"a long error comes", providers({claude(), kOpenAi}), providers({failingClaude(), kOpenAi})},
    });
}

TEST_F(DrawnSurfacesTest, OverviewWithAnErrorThatGoes) {
    testing::checkStatePairs(overview(), {
        {"an error goes", providers({failingClaude(), kAnthropic}), providers({claude(), kAnthropic})},
    });
}

TEST_F(DrawnSurfacesTest, OverviewWithAnotherColumnChoice) {
    // The first state names no layout and so stands for the default one, to which the surface's
    // reset returns. The second sets the providers again although they are the same, because a
    // surface made directly in it has not been through the first.
    testing::checkStatePairs(overview(), {
        {"two columns chosen", providers({claude(), codex(), kOpenAi}),
         {[this] {
              setProviders({claude(), codex(), kOpenAi});
              layout_->setLayoutOption(OverviewLayoutOption::twoColumns);
          },
          {}}},
    });
}

// The Providers screen with sheets that say which they are instead of opening.
DrawnSurface DrawnSurfacesTest::providersScreen() {
    // No reset is given: what a click changes is the provider list, and the states set that list
    // whole.
    return DrawnSurface{
        .make =
            [this] {
                // The line is logged and a null dialog returned, so nothing opens during the
                // check. The helper is local to make, and the sheets outlive that call, so each of
                // them takes a copy of it.
                auto sheet = [this](std::string what) {
                    log("sheet " + what);
                    return static_cast<QDialog*>(nullptr);
                };
                ProviderSheets sheets{
                    .claudeAi = [sheet](QWidget*) { return sheet("claude.ai sign-in"); },
                    .chatGpt = [sheet](QWidget*) { return sheet("chatgpt sign-in"); },
                    .apiKey = [sheet](const std::string& base, QWidget*) { return sheet("key " + base); },
                    .betaWebView = [sheet](const std::string& slug, QWidget*) { return sheet("web " + slug); },
                    .edit = [sheet](const Provider& p, bool isNew,
                                    QWidget*) { return sheet("edit " + (isNew ? std::string("new ") : "") + p.slug); },
                    .detail = [sheet](const Provider& p, QWidget*) { return sheet("detail " + p.slug); },
                };
                return std::unique_ptr<QWidget>(new ProvidersScreen(*store, std::move(sheets), {}));
            },
        .takeEffects = [this] { return takeLog(); },
        .world = [this] { return storeText(); },
        .size = QSize(900, 1000),
    };
}

TEST_F(DrawnSurfacesTest, ProvidersWithAProviderAddedOrRemoved) {
    testing::checkStatePairs(providersScreen(), {
        {"a provider added", providers({claude(), kOpenAi}), providers({claude(), codex(), kOpenAi, kAnthropic})},
        {"a provider removed", providers({claude(), codex(), kOpenAi, kAnthropic}), providers({codex(), kAnthropic})},
    });
}

// A provider switched off moves into the disabled group; an error gives its
// row a status line and its pill another action.
TEST_F(DrawnSurfacesTest, ProvidersWithAProviderSwitchedOffOrAnErrorThatComes) {
    Provider off = codex();
    off.enabled = false;
    // This local hides the function expired() within the test. Unlike that function's provider,
    // this one keeps its windows, so its row has figures and a failed sign-in together.
    Provider expired = claude();
    expired.claudeAiUsageError = "Session expired (401)";
    // Each change is checked in both directions, since a redraw that adds a row's status line or
    // moves the row to another group may still fail to take it back.
    testing::checkStatePairs(providersScreen(), {
        {"a provider switched off", providers({claude(), codex(), kOpenAi}), providers({claude(), off, kOpenAi})},
        {"a provider switched on", providers({claude(), off, kOpenAi}), providers({claude(), codex(), kOpenAi})},
        {"an error comes", providers({claude(), kOpenAi}), providers({expired, kOpenAi})},
        {"an error goes", providers({failingClaude(), kOpenAi}), providers({claude(), kOpenAi})},
    });
}

// ---- the Customize sheet ----

DrawnSurface DrawnSurfacesTest::customizeSheet() {
    // The sheet is handed the providers as they are when it is made, so they are set once at the
    // start of the test and no state changes them. It needs no reset either: the states below
    // bring the layout back themselves.
    return DrawnSurface{
        .make = [this] { return std::unique_ptr<QWidget>(new OverviewCustomizeSheet(store->providers(), *layout_)); },
        .takeEffects = [this] { return takeLog(); },
        .world = [this] { return layoutText(); },
        .size = QSize(420, 700),
    };
}

TEST_F(DrawnSurfacesTest, CustomizeSheetWithAnotherLayout) {
    setProviders({claude(), codex(), kOpenAi});
    // A layout made from the default one once, and put back to after a click.
    auto layout = [this](std::function<void()> change) {
        // Remembers the layout this state arrived at the first time. It is shared because the
        // state's function may be copied, and the copies must find the same remembered layout.
        // Each call of layout() makes a memory of its own, so the two states do not mix.
        auto target = std::make_shared<std::optional<Layout>>();
        return SurfaceState{[this, change, target] {
                                auto remake = [this, change] {
                                    layout_->resetToDefault();
                                    change();
                                };
                                // On the first use nothing is remembered: the layout is made from
                                // the default one and then recorded. Later uses go back to the
                                // record by single changes, and fall back on remake when moves are
                                // not enough.
                                if (*target) return restoreLayout(**target, remake);
                                remake();
                                *target = layoutNow();
                            },
                            {}};
    };
    testing::checkStatePairs(customizeSheet(), {
        {"a section hidden and moved, three columns and a provider moved", layout([] {}), layout([this] {
             // One change of each kind the sheet offers. Moving the provider matters for the way
             // back too: restoreLayout cannot undo an order of providers by moves, so returning to
             // the first state goes through remake.
             layout_->setVisible(false, OverviewSection::budget);
             layout_->move(OverviewSection::apiSpend, -1);
             layout_->setLayoutOption(OverviewLayoutOption::threeColumns);
             layout_->moveProvider("openai-api", -1, {"claude-subscription", "chatgpt-subscription", "openai-api"});
         })},
    });
}

// ---- the detail sheet ----

DrawnSurface DrawnSurfacesTest::detailSheet(Provider provider) {
    return DrawnSurface{
        .make =
            [this, provider] {
                // The sheet gets its provider by value and no state changes it; what the pairs
                // vary is the selection, shared through selection_. That is also all the world
                // text holds: the granularity and the range it has at present.
                return std::unique_ptr<QWidget>(
                    new ProviderDetailSheet(provider, {&hourlyUsage, &days_, selection_.get()}));
            },
        .takeEffects = [this] { return takeLog(); },
        .world =
            [this] {
                const auto& s = selection_->selection();
                return std::to_string(int(s.granularity)) + " " + std::to_string(int(s.currentRange()));
            },
        // Its history is read on the workers after every change of the selection.
        .ready = settleWork,
    };
}

TEST_F(DrawnSurfacesTest, DetailSheetWithAnotherGranularityOrRange) {
    // The whole selection, each granularity keeping a range of its own; only
    // what differs is chosen, each choice being written to the suite.
    auto chosen = [this](CorvaneStatsGranularity g, CorvaneStatsRange r) {
        return SurfaceState{[this, g, r] {
                                // Takes each granularity to the range it should have: r for g, and
                                // the listed default for the other two. For daily and 7 days that
                                // means 24 hours for hourly, 7 days for daily and 6 months for
                                // monthly, whatever an earlier state or click left there.
                                for (auto [each, range] : {std::pair(CorvaneStatsGranularity::hourly, CorvaneStatsRange::hours24),
                                                           std::pair(CorvaneStatsGranularity::daily, CorvaneStatsRange::days30),
                                                           std::pair(CorvaneStatsGranularity::monthly, CorvaneStatsRange::months6)}) {
                                    const auto wanted = each == g ? r : range;
                                    if (CorvaneStatsSelection::range(each, selection_->selection().ranges) == wanted) continue;
                                    // The granularity comes first because a range is chosen for
                                    // the granularity in force; the other way round the range
                                    // would go to the wrong one.
                                    selection_->chooseGranularity(each);
                                    selection_->chooseRange(wanted);
                                }
                                // Correcting another granularity's range above leaves that one
                                // chosen, so the wanted one is chosen again at the end, if it is
                                // not already in force.
                                if (selection_->selection().granularity != g) selection_->chooseGranularity(g);
                            },
                            {}};
    };
    testing::checkStatePairs(detailSheet(failingClaude()), {
        {"hourly chosen", chosen(CorvaneStatsGranularity::daily, CorvaneStatsRange::days7),
         chosen(CorvaneStatsGranularity::hourly, CorvaneStatsRange::hours24)},
        {"a longer range", chosen(CorvaneStatsGranularity::daily, CorvaneStatsRange::days7),
         chosen(CorvaneStatsGranularity::daily, CorvaneStatsRange::days30)},
    });
}

// ---- the tray popup ----

DrawnSurface DrawnSurfacesTest::popup() {
    return DrawnSurface{
        .make =
            [this] {
                // Quitting and opening the main window are logged instead of done. The version is
                // a made-up one, and keptWholeNames lists the line it gives, "core 9.9.9", so the
                // two have to change together.
                MenuBarContentView::Sources sources{
                    .store = *store,
                    .prefs = *menuBar,
                    .windows = *sort_,
                    .history = hourlyUsage,
                    .refresh = refresh_,
                    .router = *router_,
                    .coreVersion = [] { return std::string("9.9.9"); },
                    .quit = [this] { log("quit"); },
                };
                return std::unique_ptr<QWidget>(new MenuBarContentView(sources, [] { return at(0); }));
            },
        .takeEffects = [this] { return takeLog(); },
        .world =
            [this] {
                std::string out = storeText() + " style " + std::to_string(int(menuBar->contentStyle())) + " mode " +
                                  std::to_string(int(menuBar->displayMode()));
                for (const auto& pin : menuBar->pinnedWindows()) out += " pin " + pin.slug + "|" + pin.window;
                return out;
            },
        .reset =
            [this] {
                // Puts back the pins and the display mode that a click may have changed, and each
                // only when it differs. The style needs no reset since each state sets it, and the
                // chip is kept by the view, where a state's second part chooses it.
                if (!menuBar->pinnedWindows().empty()) menuBar->setPinnedWindows({});
                if (menuBar->displayMode() != MenuBarDisplayMode::budgetTotal)
                    menuBar->setDisplayMode(MenuBarDisplayMode::budgetTotal);
            },
        // A change of style fades the old column out over a fifth of a second.
        .ready =
            [](QWidget* w) {
                // Looks for the fading column up to a hundred times, ten milliseconds apart, so
                // about a second at most, and goes on as soon as it is gone or hidden. Texts read
                // earlier would include those of the old style.
                for (int i = 0; i < 100; ++i) {
                    auto* ghost = w->findChild<QWidget*>(QStringLiteral("popoverStyleGhost"));
                    if (!ghost || !ghost->isVisible()) break;
                    QTest::qWait(10);
                }
                testing::detail::settleSurface();
            },
    };
}

// The popup's state for a style, its providers and the chip chosen.
SurfaceState DrawnSurfacesTest::popupState(MenuBarContentStyle style, MenuBarProviderSelection selection) {
    // The style lives in the preferences and the chip in the view, so the two are set by different
    // parts of the state. The providers are the same three in each such state, which leaves style
    // and chip as the differences.
    return {[this, style] {
                setProviders({claude(), codex(), kOpenAi});
                menuBar->setContentStyle(style);
            },
            [selection](QWidget* w) { static_cast<MenuBarContentView*>(w)->setProviderSelection(selection); }};
}

TEST_F(DrawnSurfacesTest, PopupInEachChip) {
    const auto claudeChip = MenuBarProviderSelection::provider("claude-subscription");
    // The second pair starts from the Claude chip and not from all of them, so one provider's rows
    // have to give way entirely to those of an API account, which has no windows.
    testing::checkStatePairs(popup(), {
        {"a chip with fewer rows", popupState(MenuBarContentStyle::compact, MenuBarProviderSelection::all()),
         popupState(MenuBarContentStyle::compact, claudeChip)},
        {"the API chip", popupState(MenuBarContentStyle::compact, claudeChip),
         popupState(MenuBarContentStyle::compact, MenuBarProviderSelection::provider("openai-api"))},
    });
}

TEST_F(DrawnSurfacesTest, PopupInEachStyle) {
    const auto all = MenuBarProviderSelection::all();
    testing::checkStatePairs(popup(), {
        {"bento", popupState(MenuBarContentStyle::compact, all), popupState(MenuBarContentStyle::bento, all)},
        {"the gauge", popupState(MenuBarContentStyle::bento, all), popupState(MenuBarContentStyle::gauge, all)},
    });
}

// A subscription whose sign-in is no longer accepted, its last figures kept.
Provider signedOut(Provider p) {
    (p.slug == "claude-subscription" ? p.claudeAiUsageError : p.chatgptUsageError) =
        "Session expired \u2014 reconnect to read usage again";
    return p;
}

TEST_F(DrawnSurfacesTest, PopupWithAProviderAddedOrAnError) {
    auto compact = [this](std::vector<Provider> list) {
        return SurfaceState{[this, list] {
                                setProviders(list);
                                menuBar->setContentStyle(MenuBarContentStyle::compact);
                            },
                            {}};
    };
    // In the last pair the two subscriptions trade places: the expired sign-in passes from Codex
    // to Claude in one step, while both keep their windows.
    testing::checkStatePairs(popup(), {
        {"a provider added", compact({claude()}), compact({claude(), codex(), kOpenAi})},
        {"an error comes", compact({claude(), kOpenAi}), compact({failingClaude(), kOpenAi})},
        {"a sign-in expires, another is renewed", compact({claude(), signedOut(codex()), kOpenAi}),
         compact({signedOut(claude()), codex(), kOpenAi})},
    });
}

// ---- the desktop widget in each size ----

DrawnSurface DrawnSurfacesTest::widget(WidgetFamily family) {
    // Reads intent_ at the time of the call, not when the surface is described, so a widget made
    // after a state was applied starts with that state's intent.
    auto entry = [this, family] { return timeline_.snapshot(intent_, {family, false}); };
    return DrawnSurface{
        .make =
            [this, family, entry] {
                auto view = std::make_unique<SpendWidgetView>(entry(), family, SpendWidgetView::Preferences{});
                // The view is the context of its own connection, so the connection ends with the
                // view. A link that is clicked leaves "open" and its address in the log.
                QObject::connect(view.get(), &SpendWidgetView::linkActivated, view.get(),
                                 [this](const QUrl& url) { log("open " + url.toString().toStdString()); });
                return std::unique_ptr<QWidget>(std::move(view));
            },
        .takeEffects = [this] { return takeLog(); },
        .size = SpendWidgetView::familySize(family),
        .points = true,
    };
}

// What the widget host hands a placed widget when its entry changes.
SurfaceState DrawnSurfacesTest::widgetState(WidgetDisplayIntent intent, bool monitoring, WidgetFamily family) {
    // The world part has to run first: the snapshot given to display below is built from intent_
    // and monitoring_. A widget made afresh gets the same entry through make, so both ways lead to
    // the same content.
    return {[this, intent, monitoring] {
                intent_ = intent;
                monitoring_ = monitoring;
            },
            [this, family](QWidget* w) {
                static_cast<SpendWidgetView*>(w)->display(timeline_.snapshot(intent_, {family, false}), std::nullopt, {});
            }};
}

TEST_F(DrawnSurfacesTest, WidgetInEachSize) {
    WidgetDisplayIntent windows;
    WidgetDisplayIntent budget;
    budget.mode = WidgetDisplayMode::budgetTotal;
    WidgetDisplayIntent gauge = windows;
    gauge.style = WidgetStyle::gauge;
    for (auto family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
        // The labels of the pairs are the same for each size, so the trace is what tells which
        // size failed.
        SCOPED_TRACE(int(family));
        testing::checkStatePairs(widget(family), {
            {"windows, then the budget", widgetState(windows, true, family), widgetState(budget, true, family)},
            {"the budget, then over it without monitoring", widgetState(budget, true, family),
             widgetState(budget, false, family)},
            {"rows, then the gauge", widgetState(windows, true, family), widgetState(gauge, true, family)},
        });
    }
}

// ---- the window picker and the widget editor ----

std::vector<WindowOptionEntity> pickerOptions() {
    return {WindowOptionEntity::make("claude-subscription", "Claude", "Current session (5h)", "claude-subscription|five_hour"),
            WindowOptionEntity::make("claude-subscription", "Claude", "Weekly", "claude-subscription|seven_day"),
            WindowOptionEntity::make("chatgpt-subscription", "Codex", "Codex 5h", "chatgpt-subscription|five_hour"),
            WindowOptionEntity::make("chatgpt-subscription", "Codex", "Codex weekly, all models together",
                                     "chatgpt-subscription|seven_day")};
}

DrawnSurface DrawnSurfacesTest::windowPicker() {
    return DrawnSurface{
        .make =
            [this] {
                // The reader given to the sheet returns a copy of the same options, so reading the
                // window list again on a worker changes nothing in it.
                const auto options = pickerOptions();
                auto sheet = std::make_unique<CustomWindowPickerSheet>(pickerKeys_, options, nullptr,
                                                                       [options] { return options; });
                QObject::connect(sheet.get(), &CustomWindowPickerSheet::selectionChanged, sheet.get(),
                                 [this](const std::vector<std::string>& keys) {
                                     // What is chosen goes to the log alone, as "chosen" and the
                                     // ids in order; pickerKeys_ is not changed by it. A click in
                                     // one sheet therefore does not alter what the next sheet
                                     // starts with.
                                     std::string line = "chosen";
                                     for (const auto& k : keys) line += " " + k;
                                     log(line);
                                 });
                return std::unique_ptr<QWidget>(std::move(sheet));
            },
        .takeEffects = [this] { return takeLog(); },
        .size = QSize(480, 620),
        .ready = settleWork,
    };
}

// The keys chosen, reached on a shown sheet by its own toggles and moves.
SurfaceState DrawnSurfacesTest::picked(std::vector<std::string> keys) {
    return {[this, keys] { pickerKeys_ = keys; },
            [keys](QWidget* w) {
                auto* sheet = static_cast<CustomWindowPickerSheet*>(w);
                // Works on a copy of the keys, because toggle changes the selection this loop goes
                // through. Unwanted keys are taken out first and missing ones added after, so that
                // only the order is left to mend.
                for (const auto& k : std::vector<std::string>(sheet->selectionKeys()))
                    if (std::find(keys.begin(), keys.end(), k) == keys.end()) sheet->toggle(k);
                for (const auto& k : keys)
                    if (std::find(sheet->selectionKeys().begin(), sheet->selectionKeys().end(), k) ==
                        sheet->selectionKeys().end())
                        sheet->toggle(k);
                // Places the keys from the front. From a, b, c to c, a: b is toggled off above,
                // which leaves a, c; then c is found at 1 and moved by -1, giving c, a; a is
                // already at 1. The places before i are settled, so a key is found at i or later
                // and the move is always towards the front.
                for (int i = 0; i < int(keys.size()); ++i) {
                    const auto& now = sheet->selectionKeys();
                    const int at = int(std::find(now.begin(), now.end(), keys[std::size_t(i)]) - now.begin());
                    if (at != i) sheet->move(at, i - at);
                }
            }};
}

TEST_F(DrawnSurfacesTest, WindowPickerWithWindowsChosenAndMoved) {
    const auto options = pickerOptions();
    const std::string a = options[0].id, b = options[1].id, c = options[2].id;
    testing::checkStatePairs(windowPicker(), {
        {"a window added", picked({a}), picked({a, b})},
        {"windows in another order, one taken out", picked({a, b, c}), picked({c, a})},
    });
}

DrawnSurface DrawnSurfacesTest::widgetEditor() {
    return DrawnSurface{
        .make =
            [this] {
                // The dialog starts from intent_ and reports its choice to the log as "chosen" and
                // the mode's number; intent_ itself stays as the state set it.
                auto dialog = std::make_unique<WidgetEditorDialog>(intent_, WidgetFamily::systemMedium, timeline_);
                QObject::connect(dialog.get(), &WidgetEditorDialog::configurationChosen, dialog.get(),
                                 [this](const WidgetDisplayIntent& c) { log("chosen " + std::to_string(int(c.mode))); });
                return std::unique_ptr<QWidget>(std::move(dialog));
            },
        .takeEffects = [this] { return takeLog(); },
    };
}

TEST_F(DrawnSurfacesTest, WidgetEditorWithAnotherMode) {
    auto mode = [this](WidgetDisplayMode m) {
        return SurfaceState{[this, m] {
                                // The whole intent is cleared before the mode is set, so nothing
                                // from an earlier state, such as a style, is carried along.
                                intent_ = {};
                                intent_.mode = m;
                            },
                            [m](QWidget* w) {
                                // The entry is found by the mode stored with it, not by its text
                                // or place, so the search works in either language. If the mode is
                                // already the current one, setting the index again changes
                                // nothing.
                                QComboBox* picker = static_cast<WidgetEditorDialog*>(w)->picker("mode");
                                for (int i = 0; i < picker->count(); ++i)
                                    if (picker->itemData(i).toInt() == int(m)) picker->setCurrentIndex(i);
                            }};
    };
    testing::checkStatePairs(widgetEditor(), {
        {"the budget chosen", mode(WidgetDisplayMode::customWindows), mode(WidgetDisplayMode::budgetTotal)},
    });
}

// ---- the History ----

UsageHistorySample historyReading(const std::string& slug, const std::string& key, std::int64_t length, double hoursAgo,
                                  double fraction) {
    // The id joins slug, key and length, as in claude-subscription|five_hour|18000, so the
    // readings of one window share it and form one series. The fraction is stored in
    // ten-thousandths, 0.4 as 4000, and rounded, since a product that falls a hair short would
    // otherwise lose a unit.
    return {slug + "|" + key + "|" + std::to_string(length), slug, key, length, "", at(-hoursAgo * 3600),
            static_cast<std::int64_t>(std::llround(fraction * 10000)), std::nullopt, at(3600), 0,
            UsageHistorySampleOrigin::carrier};
}

DrawnSurface DrawnSurfacesTest::history() {
    return DrawnSurface{
        .make =
            [this] {
                // The screen's reader gets its own share of the file, so it stays valid for a read
                // on a worker and finds whatever the last state wrote into it.
                auto file = historyFile_;
                return std::unique_ptr<QWidget>(new HistoryScreen(
                    [file](Date now) {
                        return HistoryView::stateFrom(*file, now, {{"claude-subscription", "Claude"}, {"chatgpt-subscription", "Codex"}});
                    },
                    nullptr, [] { return at(0); }));
            },
        .takeEffects = [this] { return takeLog(); },
        .size = QSize(900, 1200),
        // Its document is read on a worker, at the start and after each change.
        .ready = settleWork,
    };
}

TEST_F(DrawnSurfacesTest, HistoryWithASeriesAddedOrAnotherRangeAndMode) {
    // Hourly readings, or every half hour: more than the table's first rows.
    auto readings = [this](bool codexToo, std::optional<HistoryView::HistoryRange> range = {},
                           std::optional<HistoryView::DisplayMode> mode = {}, double step = 1) {
        return SurfaceState{[this, codexToo, step] {
                                UsageHistoryFile file;
                                // Goes from the oldest reading to the newest: 31 of them with a
                                // step of 1 and 61 with 0.5, both of which reach 0 exactly.
                                // Claude's fraction climbs from 0 to 0.6 over the thirty hours,
                                // Codex's from 0.4 to 0.55, so the two lines differ.
                                for (double h = 30; h >= 0; h -= step) {
                                    file.samples.push_back(historyReading("claude-subscription", "five_hour", 18000, h,
                                                                          std::min(1.0, 0.02 * (30 - h))));
                                    if (codexToo)
                                        file.samples.push_back(historyReading("chatgpt-subscription", "seven_day", 604800,
                                                                              h, 0.4 + 0.005 * (30 - h)));
                                }
                                *historyFile_ = std::move(file);
                            },
                            [range, mode](QWidget* w) {
                                auto* screen = static_cast<HistoryScreen*>(w);
                                // The file was changed behind the screen's back, so a shown screen
                                // has to be told to read it again. The wait that follows lets the
                                // new readings arrive before range and mode are set. Both are set
                                // each time, month and chart by default, so an earlier state's
                                // choice does not linger.
                                screen->reloadNewGeneration();
                                settleWork();
                                screen->setRange(range.value_or(HistoryView::HistoryRange::month));
                                screen->setMode(mode.value_or(HistoryView::DisplayMode::chart));
                            }};
    };
    // The last pair uses half-hourly readings and the table from the start, so a second series
    // joins a table that already holds more rows than it shows at first.
    testing::checkStatePairs(history(), {
        {"a series added", readings(false), readings(true)},
        {"a week, as a table", readings(true), readings(true, HistoryView::HistoryRange::week, HistoryView::DisplayMode::table)},
        {"a series added to the table, each with older observations",
         readings(false, HistoryView::HistoryRange::week, HistoryView::DisplayMode::table, 0.5),
         readings(true, HistoryView::HistoryRange::week, HistoryView::DisplayMode::table, 0.5)},
    });
}

// ---- each Settings page ----

// Links a page opens, said instead of handed to the desktop.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by the name "open" through the meta-object, so the method must stay a
    // slot of that name taking a QUrl; renaming it would not fail to compile. The four schemes
    // listed are the ones caught.
    explicit OpenedLinks(std::vector<std::string>& log) : log_(log) {
        for (const char* scheme : {"file", "mailto", "http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // The handlers are set for the whole process, so they are taken back before the object they
    // point to is gone.
    ~OpenedLinks() override {
        for (const char* scheme : {"file", "mailto", "http", "https"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
public slots:
    void open(const QUrl& url) { log_.push_back("link " + url.toString().toStdString()); }

private:
    std::vector<std::string>& log_;
};

// The files of the process's storage (the suites, the app-group files) as
// they were, written back: a settings page reads them when it is made.
class StorageAsItWas {
public:
    // leaveOut is a folder under the session's root whose content is neither recorded nor removed;
    // the settings page passes the test's own directory, which the fixture goes on using.
    explicit StorageAsItWas(std::filesystem::path leaveOut) : leaveOut_(std::move(leaveOut)) {}
    void putBack() {
        // Work still on the workers may be writing files, so it is given up to five seconds to end
        // before anything is read or put back.
        platform::processWorkers().waitUntilIdle(std::chrono::steady_clock::now() + std::chrono::seconds(5));
        const auto root = testing::sessionRoot();
        // The first call records the files and changes nothing; later calls return to that record.
        // The first call must therefore come before the page has changed anything.
        if (!taken_) {
            for (const auto& f : files(root)) files_[f] = read(f);
            taken_ = true;
            return;
        }
        // Files made since the record are removed first. The list is complete before the first
        // removal, so no folder is changed while it is being walked. Folders themselves are left
        // in place.
        for (const auto& f : files(root))
            if (!files_.count(f)) std::filesystem::remove(f);
        for (const auto& [f, bytes] : files_) {
            // A folder may have been removed since the record, and opening a file for writing does
            // not create it.
            std::filesystem::create_directories(f.parent_path());
            std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
        }
    }

private:
    std::vector<std::filesystem::path> files(const std::filesystem::path& root) const {
        std::vector<std::filesystem::path> out;
        for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator(); ++it) {
            if (it->path() == leaveOut_) {
                // Keeps the walk from going down into the folder left out, not just from listing
                // it. The comparison above is of paths as written, so leaveOut has to be spelled
                // the way the walk from the root spells it.
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file()) out.push_back(it->path());
        }
        return out;
    }
    static std::string read(const std::filesystem::path& f) {
        std::ifstream in(f, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path leaveOut_;
    bool taken_ = false;
    std::map<std::filesystem::path, std::string> files_;
};

// The page over a world of its own for each of the two surfaces: its
// controls change preferences no reset could put all back.
DrawnSurface DrawnSurfacesTest::settingsPage(const QString& section) {
    // The store exists from the start but the preferences do not: they are made by renew, which
    // must therefore run before make hands them to a page.
    struct World {
        std::unique_ptr<ProviderStore> store = std::make_unique<ProviderStore>();
        std::unique_ptr<MenuBarPreferences> prefs;
    };
    // The lambdas share the world and the stored files, so both live as long as any copy of this
    // DrawnSurface does.
    auto world = std::make_shared<World>();
    auto storage = std::make_shared<StorageAsItWas>(testDirectory());
    return DrawnSurface{
        .make =
            [this, world, section] {
                ScreenServices services;
                services.store = world->store.get();
                services.menuBar = world->prefs.get();
                services.refresh = &refresh_;
                return std::unique_ptr<QWidget>(new SettingsView(services, section));
            },
        .takeEffects = [this] { return takeLog(); },
        .world =
            [world] {
                std::string out;
                for (const auto& p : world->store->providers()) out += p.slug + " ";
                return out;
            },
        .size = QSize(1100, 900),
        // The alert settings are read on the workers.
        .ready = settleWork,
        .renew =
            [this, world, storage] {
                // The last world's saves land before its files are put back.
                world->store.reset();
                world->prefs.reset();
                storage->putBack();
                world->store = std::make_unique<ProviderStore>();
                // The preferences get a suite in a folder of their own and not the fixture's
                // menuBar, so what a page's controls change there does not reach the popup's
                // preferences.
                world->prefs = std::make_unique<MenuBarPreferences>(
                    *platform::UserDefaults::open("menubar", QString::fromStdString(makeTempDir("menubar").string())));
                settingsStore_ = world->store.get();
            },
    };
}

TEST_F(DrawnSurfacesTest, EachSettingsPageWithProvidersAddedAndAnError) {
    // Stands before the pages are made and lasts to the end of the test, so a link clicked on any
    // of them is logged and no program is started for it.
    OpenedLinks links(log_);
    Provider failingOpenAi = kOpenAi;
    failingOpenAi.apiSpendError = "HTTP 401 from costs";
    auto listed = [this](std::vector<Provider> list) {
        // settingsStore_ is read when the state is applied, not when it is described: renew
        // replaces the store between the surfaces, and a pointer taken here would be to one
        // already gone.
        return SurfaceState{[this, list] { settingsStore_->setProviders(list); }, {}};
    };
    for (const char* section : {"connection", "glance", "alerts", "data", "privacy", "diagnostics"}) {
        SCOPED_TRACE(section);
        testing::checkStatePairs(settingsPage(QString::fromLatin1(section)), {
            {"providers added, one failing", listed({claude()}), listed({claude(), codex(), failingOpenAi})},
        });
    }
}

// ---- every surface in Polish ----

// What every surface shows as it stands in both languages: the providers of
// the catalogue and of these worlds, and the window names, which are English
// in every language (a window's label, its descriptive name and subtitle, a
// widget's short name); so are the History's "Chart" and "Table" and its
// coverage line, and the core library's version line.
QStringList keptWholeNames() {
    QStringList names = {QStringLiteral("Claude"), QStringLiteral("Codex"), QStringLiteral("OpenAI API"),
                         QStringLiteral("Anthropic API"), QStringLiteral("studio.local"), QStringLiteral("Chart"),
                         QStringLiteral("Table"), QStringLiteral("core 9.9.9")};
    for (const Provider& p : ProviderCatalog::seedV2()) names << QString::fromStdString(p.displayName);
    // Adds each form in which one window may be named: the label as it is, its formatted,
    // descriptive and short forms, the subtitle, and the names that start with the provider's.
    // Running the formatters themselves keeps the list in step with them.
    auto window = [&names](const std::string& provider, const std::string& slug, const std::string& label,
                           const std::optional<std::string>& key, std::optional<std::int64_t> length) {
        namespace T = WindowLabelTaxonomy;
        for (const std::string& name :
             {T::windowLabel(label, key, length), T::descriptiveWindowLabel(label, key, length),
              T::humanSubtitle(label, key, length), T::fullLabel(provider, slug, label, key, length), label,
              WidgetWindowLabelFormatter::compactAccessoryLabel(label),
              T::providerLabel(provider, slug) + " " + WidgetWindowLabelFormatter::compactAccessoryLabel(label)})
            names << QString::fromStdString(name);
        // Not each window has such a title, so it is added only when there is one.
        if (const auto cadence = T::cadenceTitle(label, key, length)) names << QString::fromStdString(*cadence);
    };
    for (const Provider& p : {claude(), codex()})
        for (const auto& [label, state] : p.windowStates)
            window(p.displayName, p.slug, label, state.windowKey, state.limitWindowSeconds);
    // The widgets draw the demo snapshot and not the store's providers, so its windows have to be
    // named here as well.
    const auto demo = SpendEntries::demoSnapshot(at(0), true);
    for (const auto& p : demo.providers())
        for (const auto& w : p.windows()) window(p.displayName(), p.slug(), w.label(), w.windowKey(), w.limitWindowSeconds());
    for (const auto& o : pickerOptions())
        for (const std::string& name : {o.windowLabel, o.displayTitle(), o.humanSubtitle()}) names << QString::fromStdString(name);
    // The coverage line of the History: 30 days, none captured; the widget's
    // short name of a monthly window.
    names << QStringLiteral("0 of 30 days captured") << QStringLiteral("Gemini API mo");
    // Drops the empty names too, since a null QString compares equal to an empty one; a formatter
    // may return an empty text, and that is no name to keep.
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

// Each surface made under the Polish table and shown; what fails in what it
// shows, led by the surface's name.
QStringList polishFaults(const QString& name, const DrawnSurface& surface, const testing::PolishTextsCheck& check,
                         const std::function<void(QWidget*)>& onto = {}) {
    std::unique_ptr<QWidget> w = surface.make();
    // The widget is adjusted before it is shown, so the texts read are those of the chip asked
    // for.
    if (onto) onto(w.get());
    testing::detail::show(surface, w.get());
    // Throws away what the surface asked for while it was made and shown; the requests are not
    // part of this check and would pile up in the log from one surface to the next.
    if (surface.takeEffects) surface.takeEffects();
    QStringList faults;
    for (const QString& fault : check.faultsIn(testing::shownTexts(w.get()))) faults << name + QStringLiteral(": ") + fault;
    return faults;
}

// In a world with each kind of row (windows, a sign-in expired, an API
// account with and without its month's spend), every text of every surface
// is Polish or a name kept whole.
TEST_F(DrawnSurfacesTest, EverySurfaceReadsWholeInPolish) {
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    // Set here as well as in SetUp, because this test reads Polish in the run under C too.
    // TearDown clears it.
    setPolishLanguageOverride(true);
    const testing::PolishTextsCheck check(polish, keptWholeNames());
    setProviders({claude(), signedOut(codex()), kOpenAi, kAnthropic});
    QStringList faults;
    faults << polishFaults("Overview", overview(), check) << polishFaults("Providers", providersScreen(), check)
           << polishFaults("Customize", customizeSheet(), check);
    for (const Provider& p : {claude(), signedOut(codex()), kOpenAi, kAnthropic})
        faults << polishFaults(QString::fromStdString("detail " + p.slug), detailSheet(p), check);
    for (auto style : {MenuBarContentStyle::compact, MenuBarContentStyle::bento, MenuBarContentStyle::gauge}) {
        // The style is read from the preferences, so it is set before the popup is made; the chip
        // belongs to the view and is chosen on each new one.
        menuBar->setContentStyle(style);
        for (const auto& chip : {MenuBarProviderSelection::all(), MenuBarProviderSelection::provider("claude-subscription"),
                                 MenuBarProviderSelection::provider("openai-api")})
            faults << polishFaults(QStringLiteral("popup %1").arg(int(style)), popup(), check, [chip](QWidget* w) {
                static_cast<MenuBarContentView*>(w)->setProviderSelection(chip);
            });
    }
    WidgetDisplayIntent gauge;
    gauge.style = WidgetStyle::gauge;
    WidgetDisplayIntent budget;
    budget.mode = WidgetDisplayMode::budgetTotal;
    // Three intents in three sizes, nine widgets. intent_ is set before each is built, because
    // make takes its entry from it.
    for (const auto& intent : {WidgetDisplayIntent{}, gauge, budget})
        for (auto family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium, WidgetFamily::systemLarge}) {
            intent_ = intent;
            faults << polishFaults(QStringLiteral("widget %1 %2").arg(int(family)).arg(int(intent.mode)), widget(family), check);
        }
    pickerKeys_ = {pickerOptions()[0].id};
    faults << polishFaults("window picker", windowPicker(), check);
    for (auto mode : {WidgetDisplayMode::budgetTotal, WidgetDisplayMode::customWindows}) {
        intent_ = {};
        intent_.mode = mode;
        faults << polishFaults(QStringLiteral("widget editor %1").arg(int(mode)), widgetEditor(), check);
    }
    // No test state has filled historyFile_ here, so the History is drawn empty, with the line "0
    // of 30 days captured" that keptWholeNames allows for.
    faults << polishFaults("History", history(), check);
    for (const char* section : {"connection", "glance", "alerts", "data", "privacy", "diagnostics"}) {
        const DrawnSurface page = settingsPage(QString::fromLatin1(section));
        // polishFaults does not renew the world, so it is done here: before it the page's
        // preferences do not exist and settingsStore_ does not point to this page's store. The
        // providers can be set only afterwards.
        page.renew();
        settingsStore_->setProviders({claude(), signedOut(codex()), kOpenAi, kAnthropic});
        faults << polishFaults(QStringLiteral("Settings %1").arg(section), page, check);
    }
    // The tray icon's tooltip in each of its modes.
    for (auto mode : {MenuBarDisplayMode::budgetTotal, MenuBarDisplayMode::specificWindow, MenuBarDisplayMode::mostRecentChange}) {
        menuBar->setDisplayMode(mode);
        // The tooltip belongs to no widget, so its text is taken from the label's model directly
        // and put through the same check.
        const auto label = StatusLabelModel::make(StatusLabelInput::of(*store, std::nullopt, at(0)), *menuBar);
        for (const QString& fault : check.faultsIn({QString::fromStdString(label.line())}))
            faults << QStringLiteral("tray tooltip: ") + fault;
    }
    // Asked for after the last surface, so that the look-ups of all of them are covered.
    faults << check.lookupFaults();
    faults.removeDuplicates();
    // Faults are gathered over all surfaces and compared as one text, so a failure lists each of
    // them at once instead of stopping at the first.
    EXPECT_EQ(faults.join('\n').toStdString(), "");
}

// A count reads in the Polish form for its number: one window, two to four
// (and 22), five and more; the sheet's header and its limits line alike.
TEST_F(DrawnSurfacesTest, TheDetailSheetCountsWindowsInPolishForms) {
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    setPolishLanguageOverride(true);
    const testing::PolishTextsCheck check(polish, keptWholeNames());
    QStringList faults;
    // Polish takes the second form when a number ends in 2, 3 or 4 but not in 12, 13 or 14. So 2
    // and 22 share a form though they are far apart, 5 takes the third, and 1 has one of its own.
    for (int n : {1, 2, 5, 22}) {
        std::map<std::string, UsageState> windows;
        for (int i = 0; i < n; ++i)
            windows.emplace("model " + std::to_string(i + 1), reading(0.1, 3600, 18000, "model_" + std::to_string(i + 1)));
        const Provider p = subscription("claude-subscription", "Claude", std::move(windows));
        QStringList shown;
        {
            const DrawnSurface sheet = detailSheet(p);
            std::unique_ptr<QWidget> w = sheet.make();
            testing::detail::show(sheet, w.get());
            shown = testing::shownTexts(w.get());
        }
        // The space after the number keeps one count from passing for another: "2 " does not match
        // a text that starts with "22 ".
        const QString count = QString::number(n) + QLatin1Char(' ');
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QString& t) { return t.startsWith(count); }))
            << n << " windows: no text counts them";
        // The made-up labels, "model 1" and so on, are not among the names kept whole, so only
        // faults about counting are held against the sheet here; the look-up faults below are
        // narrowed in the same way.
        for (const QString& fault : check.faultsIn(shown))
            if (fault.contains(QLatin1String("does not count"))) faults << fault;
    }
    faults << check.lookupFaults().filter(QStringLiteral("without its count"));
    EXPECT_EQ(faults.join('\n').toStdString(), "");
}

}  // namespace
}  // namespace corvane::drawn_surfaces_test

#include "drawn_surfaces_test.moc"
