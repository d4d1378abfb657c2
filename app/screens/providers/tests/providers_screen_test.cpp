// The providers screen and its sheets, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include "app/screens/providers/ProviderEditSheet.h"
#include "app/screens/providers/ProviderRowWidget.h"
#include "app/screens/providers/ProvidersScreen.h"
#include "app/screens/providers/KeySheets.h"
#include "app/screens/providers/detail/ProviderDetailSheet.h"
#include "app/DeepLinks.h"
#include "shared/detail/StatsSelection.h"
#include "shared/history/HourlyUsageStore.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/shell/KeychainVault.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "testing/test_root.h"

namespace corvane {
namespace {

class FakeClipboard final : public platform::ClipboardSource {
public:
    std::optional<QString> plainText() const override { return text; }
    void setPlainText(const QString& t) override { text = t; }
    std::optional<QString> text;
};

class ProvidersScreenTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        static int argc = 1;
        static char name[] = "providers_screen_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        ProviderStore::Options options;
        options.writer = [](const CorvanePersistedState&) { return true; };
        options.stateURL = testDirectory() / "state.json";
        store = std::make_unique<ProviderStore>(options);
        store->setProviders({});
    }
    static Provider make(ProviderKind kind, const std::string& name, bool enabled = true) {
        ProviderInit init;
        init.kind = kind;
        init.displayName = name;
        init.slug = kind == ProviderKind::api ? "openai-api" : "claude-subscription";
        init.enabled = enabled;
        return Provider(init);
    }
    ProviderSheets sheets() {
        ProviderSheets s;
        s.edit = [this](const Provider& p, bool isNew, QWidget* parent) -> QDialog* {
            return new ProviderEditSheet(*store, p, isNew, parent);
        };
        return s;
    }
    static void spin(const std::function<bool()>& done) {
        QDeadlineTimer deadline(10'000);
        while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    std::unique_ptr<ProviderStore> store;
};

QString text(QWidget* root, const char* name) {
    auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QString();
}

TEST_F(ProvidersScreenTest, EmptyStoreShowsBothEmptyCards) {
    ProvidersScreen screen(*store, sheets(), {});
    QStringList texts;
    for (auto* l : screen.findChildren<QLabel*>(QStringLiteral("emptyText"))) texts << l->text();
    EXPECT_EQ(texts, (QStringList{"No subscription providers yet.", "No API providers yet."}));
    QStringList buttons;
    for (auto* b : screen.findChildren<QPushButton*>(QStringLiteral("emptyAddButton"))) buttons << b->text();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Add a API")));
    EXPECT_EQ(text(&screen, "subscriptionTitle"), QStringLiteral("Subscription"));
}

TEST_F(ProvidersScreenTest, SectionsOrderToggleAndStaleActions) {
    store->setProviders({make(ProviderKind::subscription, "A"), make(ProviderKind::subscription, "B", false),
                         make(ProviderKind::subscription, "C")});
    ProvidersScreen screen(*store, sheets(), {});
    EXPECT_EQ(text(&screen, "subscriptionTitle"), QStringLiteral("Subscription (3)"));
    auto* group = screen.findChild<QToolButton*>(QStringLiteral("subscriptionDisabledGroup"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->text(), QStringLiteral("Disabled (1)"));
    EXPECT_FALSE(group->isChecked());
    const QUuid b = store->providers()[1].id();
    auto* row = screen.row(b);
    ASSERT_TRUE(row);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->mark()->graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.55);
    EXPECT_EQ(row->menuTitles(), (std::vector<QString>{"Enable", "Edit...", "Connect...", "", "Delete"}));

    screen.toggleProvider(b);
    std::vector<std::string> names;
    for (const auto& p : store->providers()) names.push_back(p.displayName);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_FALSE(screen.findChild<QToolButton*>(QStringLiteral("subscriptionDisabledGroup")));

    const Provider gone = store->providers()[0];
    store->remove(gone);
    screen.toggleProvider(gone.id());
    screen.deleteProvider(gone.id());
    screen.connectProvider(gone.id());
    EXPECT_EQ(store->providers().size(), 2u);
    EXPECT_EQ(screen.presentedSheet(), nullptr);
}

TEST_F(ProvidersScreenTest, AddAnApiProviderThroughTheEditSheetAndEditIt) {
    ProvidersScreen screen(*store, sheets(), {});
    screen.show();
    screen.addProvider(ProviderKind::api);
    auto* sheet = qobject_cast<ProviderEditSheet*>(screen.presentedSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("displayNameField")), QStringLiteral("OpenAI"));
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("slugField")), QStringLiteral("openai-api"));
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("vaultKeyField")), QStringLiteral("chatgpt_access_token"));
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());  // a reserved account
    auto* vault = sheet->findChild<QLineEdit*>(QStringLiteral("vaultKeyField"));
    vault->clear();
    QTest::keyClicks(vault, QStringLiteral("openai_admin_api_key"));
    EXPECT_TRUE(sheet->confirmButton()->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Return);
    spin([&] { return screen.presentedSheet() == nullptr; });
    ASSERT_EQ(store->providers().size(), 1u);
    EXPECT_EQ(store->providers()[0].vaultKey, "openai_admin_api_key");
    EXPECT_EQ(text(&screen, "apiTitle"), QStringLiteral("API (1)"));
    auto* row = screen.row(store->providers()[0].id());
    ASSERT_TRUE(row);
    EXPECT_EQ(text(row, "statusLine"), QStringLiteral("No API key stored yet."));

    // Escape cancels the edit sheet.
    screen.editProvider(store->providers()[0].id());
    auto* edit = qobject_cast<ProviderEditSheet*>(screen.presentedSheet());
    ASSERT_TRUE(edit);
    QTest::keyClick(edit, Qt::Key_Escape);
    spin([&] { return screen.presentedSheet() == nullptr; });
}

TEST_F(ProvidersScreenTest, KeyStoredForTheVaultKeyTurnsTheRowToReconnect) {
    Provider p = make(ProviderKind::api, "OpenAI");
    p.vaultKey = "openai_admin_api_key";
    store->setProviders({p});
    KeychainVault::resetInMemoryStores();
    KeychainVault::write("openai_admin_api_key", "sk-x");
    ProvidersScreen screen(*store, sheets(), [](const std::string& k) { return KeychainVault::read(k); });
    bool probed = false;
    QObject::connect(&screen, &ProvidersScreen::presenceRefreshed, [&] { probed = true; });
    screen.show();
    spin([&] { return probed; });
    auto* row = screen.row(store->providers()[0].id());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->connectButton()->text(), QStringLiteral("Reconnect"));
}

TEST_F(ProvidersScreenTest, GuidedSheetDetectsAKeyAlreadyOnTheClipboardAfterASecond) {
    Provider p = make(ProviderKind::api, "OpenAI");
    p.vaultKey = "openai_admin_api_key";
    KeySheetServices s;
    s.providers = [p] { return std::vector<Provider>{p}; };
    auto clipboard = std::make_shared<FakeClipboard>();
    clipboard->text = QStringLiteral("sk-") + QString(30, 'z');
    ConnectApiKeyGuidedSheet sheet("openai", s, clipboard, CorvaneStorageContext::current().standardDefaults());
    sheet.show();
    EXPECT_FALSE(sheet.model().clipboardValue());
    spin([&] { return sheet.model().clipboardValue().has_value(); });
    EXPECT_TRUE(sheet.model().clipboardValue());
    EXPECT_TRUE(sheet.saveButton()->isVisible());
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(ProvidersScreenTest, PasteKeySheetSmoke) {
    Provider p = make(ProviderKind::api, "OpenAI");
    p.vaultKey = "openai_admin_api_key";
    KeySheetServices s;
    PasteKeySheet sheet(p, s);
    sheet.show();
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    QTest::keyClicks(sheet.findChild<QLineEdit*>(QStringLiteral("keyField")), QStringLiteral(" "));
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(ProvidersScreenTest, DetailRequestOpensTheFirstExactSlugOnceItExists) {
    HourlyUsageStore hourly(std::nullopt, 100);
    UsageHistoryStore days(std::nullopt);
    StatsSelectionModel selection(CorvaneStorageContext::current().standardDefaults());
    ProviderSheets s = sheets();
    s.detail = [&](const Provider& p, QWidget* parent) -> QDialog* {
        return new ProviderDetailSheet(p, {&hourly, &days, &selection}, std::nullopt, parent);
    };
    auto named = [](const std::string& name, const std::string& slug) {
        Provider p = make(ProviderKind::subscription, name);
        p.slug = slug;
        return p;
    };
    const Provider claude = named("Claude", "claude-subscription");
    store->setProviders({claude});
    CorvaneDeepLinkRouter router;
    ProvidersScreen screen(*store, s, {}, &router);
    auto detail = [&] { return qobject_cast<ProviderDetailSheet*>(screen.presentedSheet()); };

    // A request waits while the screen is hidden and is taken up when it appears.
    router.requestProviderDetail(QStringLiteral("claude-subscription"));
    EXPECT_FALSE(detail());
    screen.show();
    ASSERT_TRUE(detail());
    EXPECT_EQ(detail()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(screen.selectedProviderDetail(), claude.id());
    EXPECT_FALSE(router.providerDetailRequest());
    QTest::keyClick(detail(), Qt::Key_Escape);
    spin([&] { return screen.presentedSheet() == nullptr; });
    EXPECT_FALSE(screen.selectedProviderDetail());

    // Slugs compare exactly; an unknown one stays pending.
    for (const char* slug : {"Claude-Subscription", "gemini-subscription"}) {
        router.requestProviderDetail(QString::fromLatin1(slug));
        EXPECT_FALSE(detail()) << slug;
        ASSERT_TRUE(router.providerDetailRequest()) << slug;
    }
    // A change that keeps the slugs opens nothing.
    Provider renamed = claude;
    renamed.displayName = "Claude Pro";
    store->setProviders({renamed});
    EXPECT_FALSE(detail());

    // The slug arrives: the first provider carrying it opens, the request is gone.
    const Provider first = named("Gemini", "gemini-subscription");
    const Provider second = named("Gemini two", "gemini-subscription");
    store->setProviders({renamed, first, second});
    ASSERT_TRUE(detail());
    EXPECT_EQ(screen.selectedProviderDetail(), first.id());
    EXPECT_FALSE(router.providerDetailRequest());
    QTest::keyClick(detail(), Qt::Key_Escape);
    spin([&] { return screen.presentedSheet() == nullptr; });

    // A row's own action never opens the detail sheet.
    screen.connectProvider(first.id());
    EXPECT_FALSE(detail());
    EXPECT_FALSE(screen.selectedProviderDetail());
}

}  // namespace
}  // namespace corvane
