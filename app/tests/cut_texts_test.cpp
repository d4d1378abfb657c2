// Every text of the main window's screens, the sheets they open, the tray's
// popup and the desktop widgets reads whole at the size they first come up
// at, in English and (the suite's second run) in Polish: after a real refresh
// against fake providers on loopback, four accounts, one with a long name,
// each screen in the main window at its first size, each sheet, the popup and
// each widget at the size it gives itself.
#include "app/tests/accessibility_fixture.h"
#include "app/tests/app_test_support.h"

#include <QButtonGroup>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>

#include "app/MainWindow.h"
#include "app/menubar/MenuBarContentView.h"
#include "app/menubar/MenuBarPopup.h"
#include "app/diagnostics/DiagnosticsLogWindow.h"
#include "app/onboarding/OnboardingDialog.h"
#include "app/screens/history/HistoryScreen.h"
#include "app/screens/overview/OverviewCustomizeSheet.h"
#include "app/screens/overview/OverviewTiles.h"
#include "app/screens/providers/KeySheets.h"
#include "app/screens/providers/ProviderEditSheet.h"
#include "app/screens/providers/connect/ConnectClaudeAiSheet.h"
#include "app/screens/providers/connect/PasteChatGptTokenSheet.h"
#include "app/screens/providers/connect/PasteClaudeAiCookieSheet.h"
#include "app/screens/providers/detail/ProviderDetailSheet.h"
#include "app/screens/settings/ConnectionLogSheet.h"
#include "shared/diagnostics/DiagnosticsLogStore.h"
#include "shared/model/ProviderCatalog.h"
#include "shared/overview/OverviewFigures.h"
#include "shared/privacy/PrivacyAuditLog.h"
#include "shared/settings/SettingsSections.h"
#include "testing/calendar_days.h"
#include "testing/cut_texts.h"
#include "widget/host/TimelineProvider.h"
#include "widget/host/WidgetEditorDialog.h"
#include "widget/views/SpendWidgetView.h"

namespace corvane::cut_texts_test {

// Builds on the fixture's fake server, store and services. SetUp fills the store once per test;
// the helpers below each open one surface, let it settle and hand it over to the caller, who owns
// it.
class CutTextsTest : public testing::AccessibilityFixture {
protected:
    void SetUp() override {
        AccessibilityFixture::SetUp();
        speakTheDesktopsLanguage();
        // As a person's first week has it: every window the services send,
        // the catalogue's names, extra usage, a budget the month is past,
        // and one window whose reset passed before the last reading.
        server.onHandler("GET", "/api/organizations/org-1/usage", [](const testing::RecordedRequest&) {
            // This service gives its reset times as ISO 8601 text in UTC. They are worked out
            // inside the handler, on each request, so they lie ahead of the clock whenever the
            // refresh comes.
            const auto in = [](int hours) {
                return QDateTime::currentDateTimeUtc().addSecs(hours * 3600).toString(Qt::ISODate).toStdString();
            };
            return testing::ScriptedResponse::json(
                200, R"({"five_hour":{"utilization":38,"resets_at":")" + in(3) +
                         R"("},"seven_day":{"utilization":41,"resets_at":")" + in(80) +
                         R"("},"seven_day_sonnet":{"utilization":12,"resets_at":")" + in(80) +
                         R"("},"seven_day_opus":{"utilization":3,"resets_at":")" + in(80) +
                         R"("},"seven_day_cowork":{"utilization":27,"resets_at":")" + in(30) +
                         R"("},"extra_usage":{"is_enabled":true,"used_credits":913,"monthly_limit":5000,)"
                         R"("currency":"USD"}})");
        });
        // The second service gives Unix seconds. Its reply is a fixed text, so these times are
        // worked out once, here at set-up: at(2) is now plus 7200 seconds.
        const auto at = [](int hours) { return std::to_string(QDateTime::currentSecsSinceEpoch() + hours * 3600); };
        // Two lengths of window are sent: 18000 seconds is five hours, 604800 is seven days. The
        // seven-day one is looked up by that length further down.
        server.on("GET", "/backend-api/wham/usage",
                  testing::ScriptedResponse::json(
                      200, R"({"plan_type":"plus","rate_limit":{"primary_window":{"used_percent":42,)"
                           R"("limit_window_seconds":18000,"reset_at":)" + at(2) +
                           R"(},"secondary_window":{"used_percent":20,"limit_window_seconds":604800,"reset_at":)" +
                           at(100) + R"(}},"additional_rate_limits":[{"limit_name":"codex","metered_feature":"codex_cli",)"
                           R"("rate_limit":{"primary_window":{"used_percent":3,"limit_window_seconds":18000,"reset_at":)" +
                           at(4) + R"(}}}],"credits":{"has_credits":true,"unlimited":false,"balance":"12.50"}})"));
        // A copy: nothing changes in the store until setProviders hands the list back.
        std::vector<Provider> named = store->providers();
        for (Provider& p : named)
            for (const Provider& offer : ProviderCatalog::seedV2())
                if (offer.slug == p.slug) {
                    // Matched by slug, so an account the catalogue does not offer keeps the name
                    // and price it had.
                    p.displayName = offer.displayName;
                    p.monthlyPriceUSD = offer.monthlyPriceUSD;
                    p.monthlyPriceSource = offer.monthlyPriceSource;
                }
        // A name a person gives a work account, longer than any catalogue's.
        for (Provider& p : named)
            if (p.slug == "openai-api") p.displayName = "OpenAI API \u2014 Pracownia Projektowa P\u00f3\u0142noc";
        // Handed over before the refresh, so the refresh runs on the accounts under the names they
        // will be shown with.
        store->setProviders(named);
        store->setMonthlyBudgetUSD(60);
        store->setBudgetMonitoringEnabled(true);
        refreshOnce();
        // Read again, because the refresh has filled in the windows since the first copy was
        // taken; handing that older copy back would undo it.
        named = store->providers();
        // Relies on the fixture's order of accounts: the second is the one with a seven-day
        // window. This has to follow the refresh, as the service itself puts that reset 100 hours
        // ahead and would overwrite the passed one.
        for (auto& [label, state] : named[1].windowStates)
            if (state.limitWindowSeconds == 604800) state.resetAt = dateNow() - std::chrono::hours(2);
        store->setProviders(named);
        // Lets the interface take in the last change before a test opens anything.
        settle();
    }
    // What the check looked at, as a picture, when CORVANE_CUT_TEXTS_SHOTS names a folder.
    static void keepPicture(QWidget* root, const QString& name) {
        // Without the variable nothing is written, so an ordinary run leaves no files. The folder
        // has to exist already, as saving a picture does not create it.
        const QString folder = qEnvironmentVariable("CORVANE_CUT_TEXTS_SHOTS");
        if (folder.isEmpty()) return;
        QString file = name;
        // Each run of other characters becomes one hyphen, so "Popup, compact" gives
        // "Popup-compact". The locale's name is added after it, which keeps the English and the
        // Polish pictures apart in one folder.
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        const QString stem = folder + QLatin1Char('/') + file + QLatin1Char('-') + QLocale().name();
        // A grab of the root shows a scrolled page only as far as its viewport does, hence the
        // extra pictures below.
        root->grab().save(stem + QStringLiteral(".png"));
        // And the whole page of what scrolls.
        int n = 0;
        // A page counts as scrolling when it is more than 40 pixels taller than its viewport: at a
        // viewport of 560, a page of 600 is passed over and one of 601 is saved. Areas on hidden
        // pages are left out, and n numbers the rest.
        for (auto* area : root->findChildren<QScrollArea*>())
            if (area->isVisibleTo(root) && area->widget() && area->widget()->height() > area->viewport()->height() + 40)
                area->widget()->grab().save(stem + QStringLiteral("-page%1.png").arg(n++));
    }
    // The main window as the program first opens it, showing `section`.
    std::unique_ptr<MainWindow> window(const char* section) {
        MainWindowServices s = shell_.windowServices();
        // The shell supplies the window's own services, but the screens get the fixture's, so they
        // show the accounts that SetUp prepared.
        s.screens = services_;
        auto w = std::make_unique<MainWindow>(s);
        // Shown without a resize, since the size the window gives itself is what the check is
        // about. Settling comes after the section is chosen, so the new screen is laid out before
        // it is measured.
        w->show();
        w->setSelection(QString::fromLatin1(section));
        settle();
        return w;
    }
    std::unique_ptr<QWidget> detail(const Provider& p, CorvaneStatsGranularity granularity) {
        // Chosen before the sheet is built, because the sheet is given the shared selection and
        // should come up in this granularity.
        selection_->chooseGranularity(granularity);
        auto sheet = std::make_unique<ProviderDetailSheet>(
            p, ProviderDetailServices{&hourlyUsage, &UsageHistoryStore::shared(), selection_.get()});
        sheet->show();
        // The history arrives after the sheet is shown. Measured earlier, the sheet would be
        // checked without the texts that come with it.
        spinUntil([&] { return sheet->historyLoaded(); });
        settle();
        return sheet;
    }
    // The tray's popup as it opens, in one of its content styles.
    std::unique_ptr<QWidget> popup(MenuBarContentStyle style) {
        // Set first, so the content below is built in this style from the start.
        menuBar->setContentStyle(style);
        // Each call replaces the content of the previous popup, so that popup must be gone by
        // then. The loop over the surfaces sees to it by ending each one before it opens the next.
        content_ = std::make_unique<MenuBarPopoverContent>(MenuBarContentView::Sources{
            .store = *store,
            .prefs = *menuBar,
            .windows = *windows_,
            .history = hourlyUsage,
            .refresh = *refresh_,
            .router = *router_,
            .coreVersion = [] { return std::string("9.9.9"); },
            .quit = [] {},
        });
        auto w = std::make_unique<MenuBarPopup>(*content_, *router_);
        // The rectangle takes the place of the tray icon, 24 by 24 pixels at the screen's top
        // edge; the popup places itself by it.
        w->showNear(QRect(500, 0, 24, 24));
        settle();
        return w;
    }
    // The figures come through the saved snapshot and the fixture's group defaults, not from the
    // store directly. The clock is the tests' own dateNow, and the view keeps default preferences,
    // so family, mode and style are all that differ between calls.
    std::unique_ptr<QWidget> widget(WidgetFamily family, WidgetDisplayMode mode, WidgetStyle style) {
        SpendTimelineProvider timeline({.clock = [] { return dateNow(); },
                                        .loadSnapshot = [] { return SpendSnapshot::load(); },
                                        .sharedDefaults = [this] { return std::optional(suite("group", group_)); }});
        WidgetDisplayIntent intent;
        intent.mode = mode;
        intent.style = style;
        return shown(std::make_unique<SpendWidgetView>(timeline.snapshot(intent, {family, false}), family,
                                                       SpendWidgetView::Preferences{}));
    }
    // For surfaces that decide their own size: shown as they come, with no resize, then settled.
    // The result is handed on as a plain QWidget, whose virtual destructor lets the caller delete
    // it.
    template <class W>
    static std::unique_ptr<QWidget> shown(std::unique_ptr<W> w) {
        w->show();
        settle();
        return w;
    }
    test::FakeShell shell_;
    // Held by the fixture because the popup is built on a reference to it: the content has to
    // outlive the widget that popup() returns.
    std::unique_ptr<MenuBarPopoverContent> content_;
};

// The name is used three times: in the failure's text, in the picture's file name and, by its
// first word, to choose whether shortened names are allowed. Opening is put off until the loop, so
// one surface at a time is on screen.
struct Surface {
    QString name;
    std::function<std::unique_ptr<QWidget>()> open;
};

TEST_F(CutTextsTest, EveryScreenAndSheetReadsWholeAtItsFirstSize) {
    // Taken by position, so these two lines depend on the fixture's order of accounts, as SetUp
    // does.
    const Provider claude = store->providers()[0];
    const Provider openai = store->providers()[2];
    // One entry is recorded below, so the connection log opens with a row to measure and not just
    // its empty state.
    PrivacyAuditLog audit(PrivacyAuditLog::Options{.defaults = suite("standard", standard_),
                                                   .storageURL = testDirectory() / "audit.json"});
    audit.record("api.openai.com", "API spend", "ok");
    using G = CorvaneStatsGranularity;
    // This store and the timeline below are handed to windows opened later in the test. Being
    // locals declared before the table, they last until the last of those windows is closed.
    DiagnosticsLogStore diagnostics;
    SpendTimelineProvider timeline;
    // The lambdas capture by reference, which holds because they all run inside this test, while
    // the accounts and stores above still exist.
    std::vector<Surface> surfaces = {
        {"Overview", [&] { return window("overview"); }},
        {"Providers, switched-off ones shown",
         [&] {
             auto w = window("providers");
             // The click opens each group of switched-off accounts, whose rows would otherwise
             // stay out of the check. The second settle lays them out.
             for (auto* group : w->findChildren<QToolButton*>(QStringLiteral("apiDisabledGroup"))) group->click();
             settle();
             return w;
         }},
        {"History", [&] {
             auto w = window("history");
             settle();
             return w;
         }},
        {"Data Inventory", [&] { return window("data"); }},
        {"Provider details, hourly", [&] { return detail(claude, G::hourly); }},
        {"Provider details, daily", [&] { return detail(claude, G::daily); }},
        {"Provider details, monthly", [&] { return detail(openai, G::monthly); }},
        {"Provider edit sheet", [&] { return shown(std::make_unique<ProviderEditSheet>(*store, claude, false)); }},
        {"Overview layout sheet",
         [&] { return shown(std::make_unique<OverviewCustomizeSheet>(*store, *layout_)); }},
        {"Unofficial connector notice", [&] { return shown(std::make_unique<ConnectClaudeAiSheet>(sheetServices())); }},
        {"Claude cookie walkthrough", [&] { return shown(std::make_unique<PasteClaudeAiCookieSheet>(sheetServices())); }},
        {"ChatGPT token sheet", [&] { return shown(std::make_unique<PasteChatGptTokenSheet>(sheetServices())); }},
        {"API key sheet", [&] { return shown(std::make_unique<ConnectApiKeyGuidedSheet>("openai", sheetServices())); }},
        {"Diagnostics log", [&] { return shown(std::make_unique<DiagnosticsLogWindow>(diagnostics)); }},
        {"Widget editor",
         [&] {
             return shown(std::make_unique<WidgetEditorDialog>(WidgetDisplayIntent{}, WidgetFamily::systemMedium,
                                                               timeline));
         }},
        {"Popup, compact", [&] { return popup(MenuBarContentStyle::compact); }},
        {"Popup, bento", [&] { return popup(MenuBarContentStyle::bento); }},
        {"Popup, gauge", [&] { return popup(MenuBarContentStyle::gauge); }},
        {"Onboarding, welcome", [&] { return shown(std::make_unique<OnboardingDialog>(standardOnboardingFacts(), [] {})); }},
        {"Connection log",
         [&] {
             return shown(std::make_unique<ConnectionLogSheet>(audit, [](std::string_view h) { return std::string(h); }));
         }},
    };
    using WF = WidgetFamily;
    using WM = WidgetDisplayMode;
    using WS = WidgetStyle;
    // Three sizes by three faces make nine surfaces, such as "Widget, small budget". The lambdas
    // take family, mode and style by value, as the loops are over by the time they run.
    for (auto [family, size] : {std::pair{WF::systemSmall, "small"}, std::pair{WF::systemMedium, "medium"},
                                std::pair{WF::systemLarge, "large"}})
        for (auto [mode, style, face] : {std::tuple{WM::budgetTotal, WS::rows, "budget"},
                                         std::tuple{WM::customWindows, WS::rows, "windows"},
                                         std::tuple{WM::customWindows, WS::gauge, "gauge"}})
            surfaces.push_back({QStringLiteral("Widget, %1 %2").arg(QLatin1String(size), QLatin1String(face)),
                                [this, family, mode, style] { return widget(family, mode, style); }});
    // Driven by the sidebar's own list, so a section added there is checked without a change here.
    for (auto id : SettingsSections::sidebarSections())
        surfaces.push_back({QStringLiteral("Settings, ") + SettingsSections::title(id), [this, id] {
                                auto w = window("settings");
                                auto* view = w->findChild<SettingsView*>();
                                if (view) view->select(id);
                                settle();
                                return std::unique_ptr<QWidget>(std::move(w));
                            }});
    for (const auto& s : surfaces) {
        SCOPED_TRACE(s.name.toStdString());
        auto root = s.open();
        // A surface that did not open ends the test, since there is nothing to measure. Cut texts,
        // by contrast, are expectations: the loop goes on and one run reports them for all
        // surfaces.
        ASSERT_NE(root, nullptr);
        // Saved before the check, so the picture is there whether or not the texts pass.
        keepPicture(root.get(), s.name);
        // The window's screens and sheets have the room to show every text
        // whole; the popup and the widgets may shorten a name, shown whole on hover.
        testing::CutTextOptions options;
        // The name decides the rule, so renaming a surface can change how strictly it is checked.
        options.noElision = !s.name.startsWith(QLatin1String("Popup")) && !s.name.startsWith(QLatin1String("Widget"));
        const QStringList faults = testing::cutTextFaults(root.get(), options);
        // The size is part of the message because whether a text fits depends on it.
        EXPECT_TRUE(faults.isEmpty()) << s.name.toStdString() << " at " << root->width() << "\u00d7" << root->height()
                                      << ":\n  " << faults.join("\n  ").toStdString();
    }
}

// The Overview's budget card on every day of the calendar table, at the
// width the window's first size gives it: the month's spend as it grows by
// the day, under the budget, at it and past it, in the interface's language
// and the desktop's amounts.
TEST_F(CutTextsTest, TheBudgetCardReadsWholeOnEveryDayOfTheMonth) {
    auto w = window("overview");
    auto* placed = w->findChild<QWidget*>(QStringLiteral("overview-section-budget"));
    ASSERT_NE(placed, nullptr);
    // The width is read from the card as the settled window lays it out, so a change to the
    // window's first size or to the Overview's layout carries over to the cards measured below.
    const int width = placed->width();
    for (const testing::CalendarDay& day : testing::calendarDays()) {
        SCOPED_TRACE(day.name);
        // Set before the date is worked out: the conversion below uses the process's local zone,
        // and one instant can fall on different days of the month in two zones.
        const testing::ProcessTimeZone zone(day.zone);
        // Drives the amounts: spending is 40 plus 2.80 a day, so 42.80 on the 1st, 59.60 on the
        // 7th, still under the budget of 60, 62.40 on the 8th and 126.80 on the 31st.
        const int dayOfMonth = QDateTime::fromSecsSinceEpoch(qint64(secondsSince1970(day.instant()))).date().day();
        // $40 of subscriptions, then API and extra usage by the day: under
        // the $60 budget early in the month, well past it at its end.
        const OverviewSpend spend{40, 0.87 * dayOfMonth, 1.93 * dayOfMonth};
        // Both settings are measured, because hiding the costs changes the texts the card has to
        // fit.
        for (const bool hideCosts : {false, true}) {
            PrivacyMode privacy;
            privacy.hideCosts = hideCosts;
            const auto figures = OverviewFigures::budgetCard(spend, 60, true, privacy, std::nullopt,
                                                             ProviderStore::PriceNote::estimated, "USD");
            // The card is made without a parent, so the unique_ptr is its owner and deletes it
            // before the next one is built.
            std::unique_ptr<QWidget> card(makeBudgetCard(figures, [] {}));
            // Wrapped text needs more height the narrower the card is, so the height is asked for
            // at this width. A card whose height does not depend on its width takes its size hint.
            // Left to itself, the card would come up at a width of its own choosing.
            card->resize(width, card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height());
            card->show();
            settle();
            // Elision counts as a fault here, as it does for the window's screens above.
            const QStringList faults = testing::cutTextFaults(card.get(), {.noElision = true});
            EXPECT_TRUE(faults.isEmpty()) << day.name << (hideCosts ? ", costs hidden" : "") << " at " << width
                                          << " px:\n  " << faults.join("\n  ").toStdString();
        }
    }
}

}  // namespace corvane::cut_texts_test
