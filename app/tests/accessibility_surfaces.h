#pragma once
// Every screen, its sections and sheets, and the desktop widget in each of
// its faces, as the accessibility tests open them after a real refresh.
#include "app/tests/accessibility_fixture.h"

#include <QListWidget>
#include <QStackedWidget>
#include <QToolButton>

#include "app/diagnostics/DiagnosticsLogWindow.h"
#include "app/onboarding/OnboardingDialog.h"
#include "app/screens/overview/OverviewCustomizeSheet.h"
#include "app/screens/overview/OverviewTiles.h"
#include "app/screens/providers/KeySheets.h"
#include "app/screens/providers/ProviderEditSheet.h"
#include "app/screens/providers/connect/ConnectClaudeAiSheet.h"
#include "app/screens/providers/connect/PasteChatGptTokenSheet.h"
#include "app/screens/providers/connect/PasteClaudeAiCookieSheet.h"
#include "app/screens/providers/detail/ProviderDetailSheet.h"
#include "app/screens/settings/ConnectionLogSheet.h"
#include "app/screens/settings/SettingsScreen.h"
#include "app/screens/settings/SyncSharePanel.h"
#include "app/sync/SyncDaemonController.h"
#include "shared/diagnostics/DiagnosticsLogStore.h"
#include "shared/kitwidgets/SettingsKit.h"
#include "shared/privacy/PrivacyAuditLog.h"
#include "shared/settings/SettingsSections.h"
#include "testing/accessibility_walk.h"
#include "widget/host/TimelineProvider.h"
#include "widget/host/WidgetEditorDialog.h"
#include "widget/views/CustomWindowPickerSheet.h"
#include "widget/views/SpendWidgetView.h"

namespace corvane::testing {

// A running daemon whose pairing link the panel draws as its QR code.
class PairingDaemon final : public SyncDaemonProtocol {
public:
    SyncDaemonStatus refreshPin() override { return status(); }
    void regenerate() override {}
    void setPublisherAccountId(const std::optional<std::string>&) override {}
    void shutdown() override {}
    SyncDaemonStatus start() override { return status(); }
    SyncDaemonStatus status() override {
        SyncDaemonStatus s{};
        s.running = true;
        s.port = 7642;
        s.hostname = "studio.local";
        s.fingerprintHex = std::string(64, 'c');
        s.pairUrl = "halvorin://pair?host=studio.local&port=7642&fp=cc&secret=x&v=1";
        s.pairPin = "123456";
        s.pairPinExpiresAt = std::uint64_t(QDateTime::currentSecsSinceEpoch() + 600);
        return s;
    }
};

class QuietAdvertisement final : public platform::ZeroconfService {
public:
    using ZeroconfService::ZeroconfService;
    void publish() override {}
    void stop() override {}
};

struct Surface {
    QString name;
    std::function<std::unique_ptr<QWidget>()> open;
    // What a screen reader must hear there (the walk reached what matters).
    QStringList heard;
    testing::WalkOptions options = {};
};

class AccessibilitySurfaces : public AccessibilityFixture {
protected:
    void SetUp() override {
        AccessibilityFixture::SetUp();
        speakTheDesktopsLanguage();
    }
    // Shown, and given time to load what it reads off the GUI thread.
    template <class W>
    std::unique_ptr<QWidget> shown(std::unique_ptr<W> w, QSize size = {}) {
        if (!size.isEmpty()) w->resize(size);
        w->show();
        settle();
        return w;
    }
    std::unique_ptr<sync::SyncDaemonController> pairingController() {
        sync::SyncDaemonLaunch launch;
        launch.stateDirectory = testDirectory() / "syncd";
        launch.statePath = testDirectory() / "state.json";
        launch.hostLabel = "corvane-accessibility";
        launch.port = 0;
        sync::SyncDaemonControllerServices s;
        s.makeDaemon = [](const sync::SyncDaemonLaunch&) { return std::make_unique<PairingDaemon>(); };
        s.log = [](AppLogLevel, const std::string&, const std::string&) {};
        s.makeAdvertisement = [](const std::string& domain, const std::string& type, const std::string& name,
                                 std::uint16_t port) {
            return std::make_unique<QuietAdvertisement>(domain, type, name, port);
        };
        s.hostName = [] { return std::string("studio.local"); };
        return std::make_unique<sync::SyncDaemonController>(launch, std::move(s));
    }
    std::unique_ptr<QWidget> detail(const Provider& p, CorvaneStatsGranularity granularity) {
        selection_->chooseGranularity(granularity);
        auto sheet = std::make_unique<ProviderDetailSheet>(p, ProviderDetailServices{&hourlyUsage,
                                                                                      &UsageHistoryStore::shared(),
                                                                                      selection_.get()});
        sheet->show();
        spinUntil([&] { return sheet->historyLoaded(); });
        settle();
        return sheet;
    }
    // Names as the program's own texts make them, in the interface's language.
    static QString tr(const char* text) { return QCoreApplication::translate("Overview", text); }
    static QString row(const char* text, const char* provider) {
        return QCoreApplication::translate("corvane::ProviderRowWidget", text).arg(QString::fromLatin1(provider));
    }
    static QString rowButton(const char* text, const char* provider) {
        return QCoreApplication::translate("ProviderRow", text).arg(QString::fromLatin1(provider));
    }
    static QString sheet(const char* text, const char* context = "corvane::ProviderDetailSheet") {
        const QString t = QCoreApplication::translate(context, text);
        return t.contains(QLatin1String("%1")) ? t.arg(QStringLiteral("Claude")) : t;
    }
    static QString openCorvane() { return QCoreApplication::translate("SpendWidgetView", "Open Corvane"); }
    std::unique_ptr<QWidget> widget(WidgetFamily family, WidgetDisplayMode mode, WidgetStyle style,
                                    SpendWidgetView::Preferences preferences = {}) {
        SpendTimelineProvider timeline({.clock = [] { return dateNow(); },
                                        .loadSnapshot = [] { return SpendSnapshot::load(); },
                                        .sharedDefaults = [this] { return std::optional(suite("group", group_)); }});
        WidgetDisplayIntent intent;
        intent.mode = mode;
        intent.style = style;
        return shown(std::make_unique<SpendWidgetView>(timeline.snapshot(intent, {family, false}), family, preferences));
    }

    // Every screen, its sections and sheets, and the desktop widget in each of its faces.
    // What they need lives in the fixture, so a surface opens whenever it is asked.
    std::vector<Surface> everySurface() {
        if (!pairing_) {
            pairing_ = pairingController();
            pairing_->start();
            audit_ = std::make_unique<PrivacyAuditLog>(PrivacyAuditLog::Options{
                .defaults = suite("standard", standard_), .storageURL = testDirectory() / "audit.json"});
            audit_->record("api.openai.com", "API spend", "ok");
        }
        const Provider claude = store->providers()[0];
        const Provider openai = store->providers()[2];
        sync::SyncDaemonController* pairing = pairing_.get();
        PrivacyAuditLog* audit = audit_.get();
        DiagnosticsLogStore* diagnostics = &diagnostics_;
        SpendTimelineProvider* timeline = &timeline_;
        using G = CorvaneStatsGranularity;
        using WF = WidgetFamily;
        using WM = WidgetDisplayMode;
        using WS = WidgetStyle;

        std::vector<Surface> surfaces = {
            {"Overview", [=, this] { return section("overview"); },
             {tr("Open read-only details for %1").arg("Claude"), SpendChart::tr("Spend, last 14 days")}},
            {"Providers, switched-off ones shown",
             [=, this] {
                 auto screen = section("providers");
                 for (auto* group : screen->findChildren<QToolButton*>(QStringLiteral("apiDisabledGroup"))) group->click();
                 settle();
                 return screen;
             },
             {row("Open %1 details", "Claude"), row("Open %1 details", "Anthropic API"), rowButton("Connected: %1", "Claude"),
              rowButton("Connect %1", "Anthropic API")}},
            {"History", [=, this] { return section("history"); }},
            {"Data Inventory", [=, this] { return section("data"); }},
            {"Provider details, hourly", [=, this] { return detail(claude, G::hourly); },
             {sheet("Close %1 details"), sheet("Done with %1 details"), sheet("Hourly usage of each window"),
              sheet("Usage windows", "corvane::ProviderLimitsSection")}},
            {"Provider details, daily", [=, this] { return detail(claude, G::daily); }, {sheet("Daily peak usage")}},
            {"Provider details, monthly", [=, this] { return detail(openai, G::monthly); }, {sheet("Monthly peak usage")}},
            {"Unofficial connector notice", [=, this] { return shown(std::make_unique<ConnectClaudeAiSheet>(sheetServices())); },
             {UnofficialConnectorDisclosureView::tr("Privacy Policy")},
             {.sameActions = {UnofficialConnectorDisclosureView::tr("Cancel")}}},
            {"Claude cookie walkthrough", [=, this] { return shown(std::make_unique<PasteClaudeAiCookieSheet>(sheetServices())); }},
            {"ChatGPT token sheet", [=, this] { return shown(std::make_unique<PasteChatGptTokenSheet>(sheetServices())); }},
            {"API key sheet", [=, this] { return shown(std::make_unique<ConnectApiKeyGuidedSheet>("openai", sheetServices())); },
             {},
             {.sameActions = {QCoreApplication::translate("ConnectApiKeyGuidedSheet", "Close")}}},
            {"Provider edit sheet", [=, this] { return shown(std::make_unique<ProviderEditSheet>(*store, claude, false)); }},
            {"Overview layout sheet",
             [=, this] { return shown(std::make_unique<OverviewCustomizeSheet>(*store, *layout_)); },
             {OverviewCustomizeSheet::tr("Move %1 up").arg("Claude")}},
            {"Connection log",
             [=, this] {
                 return shown(std::make_unique<ConnectionLogSheet>(*audit, [](std::string_view h) { return std::string(h); }));
             }},
            {"Diagnostics log", [=, this] { return shown(std::make_unique<DiagnosticsLogWindow>(*diagnostics)); }},
            {"Pairing panel",
             [=, this] {
                 auto panel = shown(std::make_unique<SyncSharePanel>(*pairing), {700, 420});
                 spinUntil([&] { return !static_cast<SyncSharePanel&>(*panel).qrImage().isNull(); });
                 return panel;
             },
             {SyncSharePanel::tr("QR code — pairing link for Corvane on your phone")}},
            {"Onboarding, welcome", [=, this] { return shown(std::make_unique<OnboardingDialog>(onboarding::PageFacts{}, [] {})); }},
            {"Widget editor",
             [=, this] {
                 return shown(std::make_unique<WidgetEditorDialog>(WidgetDisplayIntent{}, WF::systemMedium, *timeline));
             }},
            {"Widget window picker",
             [=, this] {
                 auto sheet = std::make_unique<CustomWindowPickerSheet>(std::vector<std::string>{},
                                                                         std::vector<WindowOptionEntity>{});
                 sheet->loadOptions();
                 return shown(std::move(sheet), {480, 620});
             }},
            {"Widget, small budget", [=, this] { return widget(WF::systemSmall, WM::budgetTotal, WS::rows); }, {openCorvane()}},
            {"Widget, medium budget", [=, this] { return widget(WF::systemMedium, WM::budgetTotal, WS::rows); }, {openCorvane()}},
            {"Widget, large budget", [=, this] { return widget(WF::systemLarge, WM::budgetTotal, WS::rows); }, {openCorvane()}},
            {"Widget, small windows", [=, this] { return widget(WF::systemSmall, WM::customWindows, WS::rows); }, {openCorvane()}},
            {"Widget, medium windows", [=, this] { return widget(WF::systemMedium, WM::customWindows, WS::rows); },
             {openCorvane()}},
            {"Widget, large windows", [=, this] { return widget(WF::systemLarge, WM::customWindows, WS::rows); }, {openCorvane()}},
            {"Widget, small gauge", [=, this] { return widget(WF::systemSmall, WM::customWindows, WS::gauge); }, {openCorvane()}},
            {"Widget, medium gauge", [=, this] { return widget(WF::systemMedium, WM::customWindows, WS::gauge); },
             {openCorvane()}},
            {"Widget, privacy",
             [=, this] { return widget(WF::systemMedium, WM::budgetTotal, WS::rows, {.privacyMode = true}); }, {openCorvane()}},
        };
        for (auto id : SettingsSections::sidebarSections())
            surfaces.push_back({QStringLiteral("Settings, ") + SettingsSections::title(id), [this, id] {
                                    auto view = std::make_unique<SettingsView>(services_, SettingsSections::rawValue(id));
                                    return shown(std::move(view), {1180, 820});
                                }});
        // The refresh interval's list, as its picker opens it.
        surfaces.push_back({"Settings, refresh interval list", [=, this] {
                                dataPage_ = shown(std::make_unique<SettingsView>(services_, QStringLiteral("data")));
                                auto* picker = dataPage_->findChild<SettingsChoiceControl*>(
                                    QStringLiteral("settings-refresh-interval-picker"));
                                picker->openSheet();
                                settle();
                                return std::unique_ptr<QWidget>(picker->sheet());
                            }});

        return surfaces;
    }
    void TearDown() override {
        if (pairing_) pairing_->stop();
        dataPage_.reset();
        AccessibilityFixture::TearDown();
    }

    std::unique_ptr<sync::SyncDaemonController> pairing_;
    std::unique_ptr<PrivacyAuditLog> audit_;
    DiagnosticsLogStore diagnostics_;
    SpendTimelineProvider timeline_;
    std::unique_ptr<QWidget> dataPage_;
};

}  // namespace corvane::testing
