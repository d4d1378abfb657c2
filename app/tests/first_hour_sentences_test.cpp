// What the first hour's screens say in states a new person meets (a start
// at a locked keyring, the first look at Connection, a widget whose chosen
// provider was switched off), in English and in Polish: each says what
// holds at that moment, never the sentence of another state beside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include <functional>

#include "shared/model/Localization.h"
#include "shared/model/ProviderFailure.h"
#include "shared/overview/OverviewFigures.h"
#include "shared/providers/ProviderRowModel.h"
#include "shared/store/PersistenceCoordinator.h"
#include "shared/store/ProviderStore.h"
#include "shared/sync/SyncSharePresentation.h"
#include "shared/widgetmodel/SnapshotWindowRecords.h"
#include "shared/widgetmodel/SpendEntries.h"
#include "testing/painted_texts.h"
#include "app/tests/interface_language.h"
#include "testing/test_root.h"
#include "widget/views/SpendWidgetView.h"

namespace corvane::first_hour_sentences_test {
namespace {

using namespace std::chrono_literals;

const Date kReadAt = dateFromSecondsSince1970(1'800'000'000);
const Date kNow = kReadAt + 3min;  // a start three minutes after the last reading

Provider claude(bool enabled) {
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.slug = "claude-subscription";
    init.displayName = "Claude";
    UsageState weekly;
    weekly.directPercent = 0.4;
    weekly.resetAt = kNow + 48h;
    weekly.limitWindowSeconds = 604800;
    weekly.lastReadAt = kReadAt;
    init.windowStates = {{"Weekly", weekly}};
    Provider p(std::move(init));
    p.enabled = enabled;
    return p;
}

Provider openAI() {
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = "openai-api";
    init.displayName = "OpenAI";
    init.apiSpendMTD = 12.5;
    Provider p(std::move(init));
    p.apiSpendFetchedAt = kReadAt - 1min;
    return p;
}

class FirstHourSentencesTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "first-hour-sentences-test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
    void TearDown() override {
        language_.reset();
        IsolatedStorageTest::TearDown();
    }
    void useLocale(bool polish) { language_.use(polish); }
    testing::InterfaceLanguage language_;
};

// The Overview's header after a restart at a locked keyring: the stored
// figures' time, read back by a store started anew.
QString lockedStartHeader() {
    {
        ProviderStore::Options options;
        options.writer = [](const CorvanePersistedState& s) { return ProviderStorePersistence::save(s); };
        ProviderStore before(std::move(options));
        before.setProviders({claude(true), openAI()});
        before.persistenceCoordinator().drain();
    }
    ProviderStore::Options options;
    options.writer = [](const CorvanePersistedState& s) { return ProviderStorePersistence::save(s); };
    const ProviderStore restarted(std::move(options));
    return OverviewFigures::refreshStatusText(restarted.lastRefreshedAt(), kNow, 5, std::nullopt);
}

// An API row on the Providers screen while the keyring stays locked.
QString lockedProvidersRow() {
    RowInputs row{openAI()};
    row.hasStoredKey = true;
    row.keyringProblem = ProviderFailure::ofKeyring(KeychainVault::KeychainError::Reason::locked);
    return provider_row::renderSignature(row).liveDetailLine.value_or(QString());
}

// Settings › Connection opened for the first time, over the PIN the daemon
// made when it started and that ran out four minutes ago.
QString firstOpenOfConnection() {
    SyncSharePanelState s;
    s.running = true;
    s.port = 7642;
    s.fingerprintHex = QString(64, QLatin1Char('a'));
    s.pairPin = QStringLiteral("893650");
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    s.pairPinExpiresAt = now.addSecs(-240);
    s.displayHostName = QStringLiteral("Corvane · Studio");
    s.pairUrl = QStringLiteral("halvorin://pair?host=Studio&port=7642&fp=ab&secret=x&v=1");
    const auto p = SyncSharePresentation::make(s, now);
    return p.pin + QLatin1Char('|') + p.expiry.value_or(QString());
}

// A medium widget whose one chosen window is Claude's, Claude since switched off.
QString widgetOfASwitchedOffProvider() {
    auto snapshotWith = [](bool claudeOn) {
        using P = SpendSnapshot::SnapshotProvider;
        using W = SpendSnapshot::SnapshotWindow;
        return SpendSnapshot(
            {.writtenAt = kNow,
             .providers = {P({.slug = "claude-subscription", .displayName = "Claude", .kind = "subscription",
                              .isActive = claudeOn, .isEnabled = claudeOn,
                              .windows = {W({.label = "Weekly", .percent = 0.4})}}),
                           P({.slug = "chatgpt-subscription", .displayName = "ChatGPT", .kind = "subscription",
                              .windows = {W({.label = "Codex session (5h)", .percent = 0.7})}})}});
    };
    const WidgetCustomWindowSelectionStore store(std::nullopt);
    WidgetDisplayIntent intent;
    const auto on = snapshotWith(true);
    intent.customWindows =
        WindowOptionEntityQuery::entities({SnapshotWindowRecords::windowChips(on).front().id}, on);
    const auto entry = SpendEntries::entry(snapshotWith(false), intent, kNow, 30, store);
    SpendWidgetView view(entry, WidgetFamily::systemMedium, {});
    // Joined as read: the button's sentence wraps after its dash.
    return corvane::testing::paintedTexts(&view).join(QLatin1Char(' '));
}

TEST_F(FirstHourSentencesTest, EachStateSaysWhatHoldsInEnglishAndPolish) {
    const struct {
        const char* state;
        std::function<QString()> text;
        const char* english;
        const char* polish;
        std::vector<const char*> neverEnglish;
        std::vector<const char*> neverPolish;
    } states[] = {
        {"locked start: the Overview's header", lockedStartHeader, "Last refresh 3m ago \u00b7 next in 2m",
         "Ostatnie od\u015bwie\u017cenie 3 min temu \u00b7 nast\u0119pne za 2 min", {"Never refreshed"},
         {"Jeszcze nie od\u015bwie\u017cono", "Never"}},
        {"locked start: an API account's row", lockedProvidersRow, "$12.50 this month \u00b7 refreshed ",
         "12,50 $ w tym miesi\u0105cu \u00b7 od\u015bwie\u017cono ", {"No API key"}, {"this month"}},
        {"first open of Connection", firstOpenOfConnection, "|Getting the current PIN\u2026",
         "|Pobieranie aktualnego PIN-u\u2026", {"893", "Expired", "ago"}, {"893", "Wygas", "Getting"}},
        {"a widget's one chosen provider switched off", widgetOfASwitchedOffProvider,
         "Claude is switched off \u2014 switch it on in Corvane",
         "Dostawca Claude jest wy\u0142\u0105czony \u2014 w\u0142\u0105cz go w Corvane",
         {"No windows chosen", "Codex", "ChatGPT"}, {"Nie wybrano okien", "Codex", "ChatGPT", "switched"}},
    };
    for (const bool polish : {false, true}) {
        useLocale(polish);
        for (const auto& s : states) {
            SCOPED_TRACE(std::string(s.state) + (polish ? " (pl)" : " (en)"));
            const QString said = s.text().replace(QChar(0x00a0), QLatin1Char(' ')).simplified();
            EXPECT_TRUE(said.contains(QString::fromUtf8(polish ? s.polish : s.english))) << said.toStdString();
            for (const char* never : polish ? s.neverPolish : s.neverEnglish)
                EXPECT_FALSE(said.contains(QString::fromUtf8(never))) << never << " in " << said.toStdString();
        }
    }
}

}  // namespace
}  // namespace corvane::first_hour_sentences_test
