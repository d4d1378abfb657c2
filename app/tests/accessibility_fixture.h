#pragma once
// The program's screens as a screen reader meets them: three providers
// connected (Claude, ChatGPT, an OpenAI API account) and one switched off,
// read by a real refresh from fake services on loopback, with a few days and
// hours of history, and the screens built by their own factories over the
// stores the refresh filled.
#include "app/refresh/tests/refresh_test_support.h"

#include <QApplication>
#include <QDateTime>
#include <QTranslator>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/WindowRouter.h"
#include "app/screens/ScreenServices.h"
#include "app/screens/Sections.h"
#include "app/screens/providers/connect/StandardConnectSheets.h"
#include "app/services/StandardServices.h"
#include "shared/detail/StatsSelection.h"
#include "shared/history/UsageHistoryRepository.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/kit/DeepLinkRoute.h"
#include "shared/model/Localization.h"
#include "shared/overview/ComputerNameCache.h"
#include "shared/overview/OverviewLayout.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"

namespace corvane::testing {

inline QApplication& accessibilityApplication() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    static int argc = 1;
    static char name[] = "accessibility-tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

class AccessibilityFixture : public RefreshTest {
protected:
    void SetUp() override {
        accessibilityApplication();
        RefreshTest::SetUp();
        // Where a page writes the start-at-login entry and the background
        // unit when its switch is used: never the person's own folder.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) savedConfig_ = old;
        ::setenv("XDG_CONFIG_HOME", makeTempDir("config").c_str(), 1);
        group_ = QString::fromStdString(makeTempDir("group").string());
        standard_ = QString::fromStdString(makeTempDir("standard").string());
        windows_ = std::make_unique<ProviderSortPreferenceStore>(suite("group", group_), suite("standard", standard_));
        layout_ = std::make_unique<OverviewLayoutStore>(suite("standard", standard_));
        names_ = std::make_unique<ComputerNameCache>([] { return std::optional<std::string>("studio.local"); });
        router_ = std::make_unique<CorvaneWindowRouter>(CorvaneDeepLinkRouter::shared());
        selection_ = std::make_unique<StatsSelectionModel>(suite("standard", standard_));
        refresh_ = std::make_unique<GatedRefresh>(*refresher);

        server.on("GET", "/api/organizations", ScriptedResponse::json(200, "[]"));
        server.onHandler("GET", "/api/organizations/org-1/usage", [this](const RecordedRequest&) {
            const auto reset = QDateTime::currentDateTimeUtc().addSecs(4 * 3600).toString(Qt::ISODate).toStdString();
            return ScriptedResponse::json(200, R"({"five_hour":{"utilization":)" + std::to_string(fiveHour_.load()) +
                                                   R"(,"resets_at":")" + reset + R"("},"seven_day":{"utilization":41,)"
                                                   R"("resets_at":")" + reset + R"("}})");
        });
        server.on("GET", "/backend-api/wham/usage",
                  ScriptedResponse::json(200, R"({"plan_type":"plus","rate_limit":{"primary_window":)"
                                              R"({"used_percent":12,"limit_window_seconds":18000}}})"));
        const auto start = QDateTime::currentDateTimeUtc().addSecs(-3600).toSecsSinceEpoch();
        server.on("GET", "/v1/organization/costs",
                  ScriptedResponse::json(200, R"({"object":"page","data":[{"start_time":)" + std::to_string(start) +
                                                  R"(,"end_time":)" + std::to_string(start + 3600) +
                                                  R"(,"results":[{"amount":{"value":41.68,"currency":"usd"}}]}],)"
                                                  R"("has_more":false})"));
        KeychainVault::write("claude_ai_session_cookie", "sk-ant-sid-1");
        KeychainVault::write("claude_ai_org_id", "org-1");
        KeychainVault::write("chatgpt_access_token", "at-1");
        KeychainVault::write("openai_admin_key", "sk-admin-openai");
        addProvider(ProviderKind::subscription, "claude-subscription").displayName = "Claude";
        addProvider(ProviderKind::subscription, "chatgpt-subscription").displayName = "ChatGPT";
        addProvider(ProviderKind::api, "openai-api", "openai_admin_key").displayName = "OpenAI API";
        addProvider(ProviderKind::api, "anthropic-api", "anthropic_admin_key", false).displayName = "Anthropic API";
        useProviders();
        refreshOnce();
        recordHistory();

        services_.store = store.get();
        services_.menuBar = menuBar.get();
        services_.refresh = refresh_.get();
        services_.links = &CorvaneDeepLinkRouter::shared();
        services_.router = router_.get();
        services_.usageHistory = &UsageHistoryRepository::shared();
        services_.sortPreferences = windows_.get();
        services_.hourlyUsage = &hourlyUsage;
        services_.overviewLayout = layout_.get();
        services_.computerName = names_.get();
        services_.usageDays = &UsageHistoryStore::shared();
        services_.statsSelection = selection_.get();
    }
    void TearDown() override {
        if (translator_) QCoreApplication::removeTranslator(translator_.get());
        setPolishLanguageOverride(std::nullopt);
        if (savedConfig_)
            ::setenv("XDG_CONFIG_HOME", savedConfig_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        RefreshTest::TearDown();
    }

    // The last refresh's snapshot recorded over past hours, days and months,
    // so every chart has points.
    void recordHistory() {
        const SpendSnapshot snapshot = SpendSnapshot::load();
        const Date now = dateNow();
        using std::chrono::hours;
        for (int h = 6; h >= 1; --h) hourlyUsage.record(snapshot, now - hours(h));
        for (int d = 45; d >= 1; d -= 4) UsageHistoryStore::shared().record(snapshot, now - hours(24 * d));
        for (int h = 3; h >= 1; --h) UsageHistoryRepository::shared().ingest(snapshot, now - hours(h));
        UsageHistoryStore::shared().waitForPendingWork();
        hourlyUsage.waitForPendingWork();
    }

    // On a Polish desktop (the suite's second run) the interface is Polish too.
    void speakTheDesktopsLanguage() {
        if (QLocale::system().language() != QLocale::Polish) return;
        translator_ = std::make_unique<QTranslator>();
        ASSERT_TRUE(translator_->load(QStringLiteral(":/i18n/corvane_pl.qm")));
        QCoreApplication::installTranslator(translator_.get());
        setPolishLanguageOverride(true);
    }

    static platform::UserDefaults suite(const char* name, const QString& folder) {
        return *platform::UserDefaults::open(name, folder);
    }
    static void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }
    // A section's screen as the main window builds it, shown at the window's size.
    std::unique_ptr<QWidget> section(const char* raw) {
        for (const auto& entry : standardSections())
            if (entry.rawValue == QLatin1String(raw)) {
                std::unique_ptr<QWidget> screen(entry.makeScreen(services_, nullptr));
                if (!screen) return nullptr;
                screen->resize(1180, 820);
                screen->show();
                settle();
                return screen;
            }
        return nullptr;
    }
    // The connection sheets' services, without the embedded browser.
    ConnectSheetServices sheetServices() {
        ConnectSheetServices s = standardConnectSheetServices(*store, *refresh_, noConnectionAudit());
        s.webView = [] { return static_cast<webview::Module*>(nullptr); };
        s.disclosureDefaults = suite("standard", standard_);
        return s;
    }

    QString group_, standard_;
    std::unique_ptr<ProviderSortPreferenceStore> windows_;
    std::unique_ptr<OverviewLayoutStore> layout_;
    std::unique_ptr<ComputerNameCache> names_;
    std::unique_ptr<CorvaneWindowRouter> router_;
    std::unique_ptr<StatsSelectionModel> selection_;
    std::unique_ptr<GatedRefresh> refresh_;
    std::unique_ptr<QTranslator> translator_;
    ScreenServices services_;
    std::atomic<int> fiveHour_{9};  // Claude's five-hour window, in percent
    std::optional<std::string> savedConfig_;
};

}  // namespace corvane::testing
