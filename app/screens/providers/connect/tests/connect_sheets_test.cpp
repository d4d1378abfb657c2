// One offscreen run through each connection sheet: the widgets wired to
// their models, the keychain (in memory), the clipboard and the notice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "app/QuitKey.h"
#include "app/UnofficialConnectorDisclosure.h"
#include "app/onboarding/ProviderHowToPanel.h"
#include "app/screens/providers/connect/ConnectChatGptSheet.h"
#include "app/screens/providers/connect/ConnectClaudeAiSheet.h"
#include "app/screens/providers/connect/ConnectSubscriptionWebViewSheet.h"
#include "app/screens/providers/connect/PasteChatGptTokenSheet.h"
#include "app/screens/providers/connect/PasteClaudeAiCookieSheet.h"
#include "app/webview/tests/fake_web_view.h"
#include "shared/connect/BetaConnect.h"
#include "shared/connect/tests/scripted_sign_in.h"
#include "shared/overview/OverviewConnectorPresentation.h"
#include "shared/shell/KeychainVault.h"
#include "shared/store/ProviderStore.h"
#include "testing/https_test_server.h"
#include "testing/polish_lookup_probe.h"
#include "testing/polish_texts_check.h"
#include "testing/shown_texts.h"
#include "testing/test_root.h"
#include "testing/event_wait.h"

namespace corvane {
namespace {

class MemoryClipboard final : public platform::ClipboardSource {
public:
    std::optional<QString> plainText() const override { return text; }
    void setPlainText(const QString& t) override {
        text = t;
        emit changed();
    }
    std::optional<QString> text;
};

class ConnectSheets : public testing::IsolatedStorageTest {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "connect_sheets_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        KeychainVault::resetInMemoryStores();
        ProviderStore::Options options;
        options.stateURL = testDirectory() / "state.json";
        options.writer = [](const CorvanePersistedState&) { return true; };
        store = std::make_unique<ProviderStore>(std::move(options));
        store->setProviders({});
        services.credentials = std::make_shared<KeychainCredentialStore>();
        services.refresh = [this](std::function<void()> done) {
            ++refreshes;
            done();
        };
        services.store = store.get();
        services.audit = noConnectionAudit();
        services.clipboard = clipboard;
        services.makeChatGptSignIn = [this] { return signIn; };
        services.identityHost = "auth.example";
        services.disclosureDefaults =
            platform::UserDefaults::open("standard", QString::fromStdString(makeTempDir("defaults").string()));
        services.delayedCall = [this](int ms, std::function<void()> f) { delayed.emplace_back(ms, std::move(f)); };
    }
    void TearDown() override { store->persistenceCoordinator().drain(); }

    static void spinUntil(const std::function<bool()>& done) {
        testing::runEventsUntil(done, std::chrono::seconds(20));
    }
    void fire(int ms) {
        for (auto& [delay, f] : delayed)
            if (delay == ms && f) std::exchange(f, nullptr)();
    }
    // Saves a picture of the sheet when CORVANE_SHEET_SHOTS names a folder.
    static void shoot(QWidget& w, const char* name) {
        if (const char* dir = std::getenv("CORVANE_SHEET_SHOTS"))
            w.grab().save(QString::fromUtf8(dir) + "/" + name + ".png");
    }

    std::shared_ptr<MemoryClipboard> clipboard = std::make_shared<MemoryClipboard>();
    std::shared_ptr<testing::ScriptedSignIn> signIn = std::make_shared<testing::ScriptedSignIn>();
    std::unique_ptr<ProviderStore> store;
    ConnectSheetServices services;
    int refreshes = 0;
    std::vector<std::pair<int, std::function<void()>>> delayed;
};

TEST_F(ConnectSheets, PasteSheetFillsFromTheClipboardSavesAndCloses) {
    const QString token = QString(90, 'k');
    clipboard->text = QStringLiteral("notes from the meeting");  // no token: the field waits
    KeychainVault::write("chatgpt_refresh_token", "stale");
    PasteChatGptTokenSheet sheet(services);
    sheet.show();
    auto* field = sheet.findChild<QLineEdit*>("tokenField");
    auto* save = sheet.findChild<QPushButton*>("saveButton");
    ASSERT_TRUE(field && save);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(save->isEnabled());
    shoot(sheet, "paste-chatgpt-token-waiting");

    // A copied command lands on the clipboard and leaves the field alone.
    for (auto* copy : sheet.findChildren<QToolButton*>()) {
        if (copy->accessibleName() == "Copy command") {
            copy->click();
            break;
        }
    }
    ASSERT_TRUE(clipboard->text);
    EXPECT_TRUE(clipboard->text->startsWith("jq -r .access"));
    EXPECT_TRUE(field->text().isEmpty());

    clipboard->setPlainText("  " + token + "\n");
    EXPECT_EQ(field->text(), token);
    EXPECT_TRUE(save->isEnabled());
    shoot(sheet, "paste-chatgpt-token-detected");

    QTest::keyClick(field, Qt::Key_Return);  // Return saves
    spinUntil([&] { return refreshes == 1; });
    EXPECT_EQ(KeychainVault::read("chatgpt_access_token"), token.toStdString());
    EXPECT_EQ(KeychainVault::read("chatgpt_account_id"), "");
    EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), std::nullopt);
    EXPECT_TRUE(sheet.isVisible());
    fire(1400);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);

    PasteChatGptTokenSheet second(services);
    second.show();
    QTest::keyClick(&second, Qt::Key_Escape);
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(second.result(), QDialog::Rejected);
}

TEST_F(ConnectSheets, ConnectSheetNoticeSignInFailureThenPriceAndEscapeCancels) {
    ProviderInit init;
    init.slug = "chatgpt-subscription";
    init.displayName = "ChatGPT Plus";
    init.monthlyPriceSource = MonthlyPriceSource::unknown;
    store->setProviders({Provider(init)});
    const QString key = "corvane.unofficialConnectorDisclosure.accepted.chatgpt_oauth";

    {
        ConnectChatGptSheet sheet(services);
        sheet.show();
        EXPECT_FALSE(sheet.disclosureAccepted());
        shoot(sheet, "connect-chatgpt-notice");
        auto* accept = sheet.findChild<QPushButton*>("connectAnyway");
        ASSERT_TRUE(accept);
        accept->click();
        EXPECT_TRUE(sheet.disclosureAccepted());
        EXPECT_EQ(services.disclosureDefaults->boolValue(key), true);
        auto* signInButton = sheet.findChild<QPushButton*>("signInButton");
        ASSERT_TRUE(signInButton && signInButton->isVisible());
        shoot(sheet, "connect-chatgpt-idle");

        signIn->finish({SignInOutcome::Kind::signInError, {},
                       "Port 1455 is busy — close the other process or use the paste flow."});
        signInButton->click();
        EXPECT_FALSE(signInButton->isEnabled());
        spinUntil([&] { return signInButton->isEnabled(); });
        EXPECT_TRUE(sheet.findChild<QPushButton*>("recoveryButton")->isEnabled());
        bool shown = false;
        for (auto* label : sheet.findChildren<QLabel*>())
            shown = shown || label->text() == "Port 1455 is busy — close the other process or use the paste flow.";
        EXPECT_TRUE(shown);
        shoot(sheet, "connect-chatgpt-port-busy");

        signIn->finish({SignInOutcome::Kind::tokens, {"access-1", "refresh-1", "acct-1"}, {}});
        signInButton->click();
        auto* price = sheet.findChild<QDoubleSpinBox*>("priceField");
        spinUntil([&] { return price->isVisible(); });
        EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), "refresh-1");
        EXPECT_EQ(refreshes, 1);
        auto* savePrice = sheet.findChild<QPushButton*>("savePriceButton");
        EXPECT_FALSE(savePrice->isEnabled());
        price->setValue(20);
        sheet.findChild<QComboBox*>("currencyField")->setCurrentText("EUR");
        shoot(sheet, "connect-chatgpt-price");
        savePrice->click();
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(store->providers()[0].monthlyPriceUSD, 20);
        EXPECT_EQ(store->providers()[0].priceCurrency, "EUR");
        EXPECT_EQ(store->providers()[0].monthlyPriceSource, MonthlyPriceSource::userConfirmed);
    }

    // The next presentation skips the notice; Escape ends a waiting sign-in with the sheet.
    ConnectChatGptSheet sheet(services);
    sheet.show();
    EXPECT_TRUE(sheet.disclosureAccepted());
    // One "Technical details" disclosure, holding the sign-in's and the callback's lines.
    int technical = 0;
    for (auto* toggle : sheet.findChildren<QToolButton*>())
        technical += toggle->accessibleName() == QCoreApplication::translate("ConnectChatGptSheet", "Technical details");
    EXPECT_EQ(technical, 1);
    sheet.findChild<QPushButton*>("signInButton")->click();
    spinUntil([&] { return sheet.findChild<QLineEdit*>("authorizeAddress")->isVisible(); });
    fire(450);
    EXPECT_EQ(sheet.controller().status(), ChatGptConnectStatus::waiting());
    shoot(sheet, "connect-chatgpt-waiting");
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(sheet.controller().hasLoginTask());
}

// As the program opens it: with the how-to panel above the steps, every
// line of the steps keeps its full height instead of being squeezed.
TEST_F(ConnectSheets, ConnectSheetWithHowToPanelShowsEveryStepLineWhole) {
    services.makeHowToPanel = [](const QString& slug, QWidget* parent) -> QWidget* {
        return ProviderHowToPanel::make(slug, parent);
    };
    ConnectChatGptSheet sheet(services);
    sheet.show();
    sheet.findChild<QPushButton*>("connectAnyway")->click();
    QApplication::processEvents();
    auto* signInButton = sheet.findChild<QPushButton*>("signInButton");
    ASSERT_TRUE(signInButton && signInButton->isVisible());
    shoot(sheet, "connect-chatgpt-with-how-to");
    int checked = 0;
    for (auto* label : sheet.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&sheet) || label->text().isEmpty() || label->width() <= 0) continue;
        const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_GE(label->height(), needed) << label->text().toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 6);
    EXPECT_GE(signInButton->height(), signInButton->minimumSizeHint().height());
}

// With the how-to panel open above it, the Claude sheet cannot be made so
// small that its browser loses its minimum height.
TEST_F(ConnectSheets, ClaudeSheetWithTheHowToOpenKeepsItsBrowserHeight) {
    services.makeHowToPanel = [](const QString& slug, QWidget* parent) -> QWidget* {
        auto* panel = ProviderHowToPanel::make(slug, parent);
        if (panel) panel->setExpanded(true);
        return panel;
    };
    ConnectClaudeAiSheet sheet(services);
    sheet.show();
    if (auto* accept = sheet.findChild<QPushButton*>("connectAnyway"); accept && accept->isVisible()) accept->click();
    QApplication::processEvents();
    auto* web = sheet.findChild<QWidget*>("webArea");
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(web->isVisible());
    // Even at its smallest the sheet leaves the browser its height.
    sheet.resize(sheet.minimumSizeHint().expandedTo(sheet.minimumSize()));
    QApplication::processEvents();
    shoot(sheet, "connect-claude-with-how-to");
    EXPECT_GE(web->height(), 260);
}

// Keyring writes that hold until the test lets them go.
class HeldCredentials final : public CredentialStore {
public:
    void write(const std::string& key, const std::string& value) override {
        ++started;
        while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        KeychainVault::write(key, value);
    }
    void remove(const std::string& key) override { KeychainVault::remove(key); }
    std::atomic<bool> hold{true};
    std::atomic<int> started{0};
};

// The refresh follows a stored session even when the user closed the sheet
// while the keyring was still writing it.
TEST_F(ConnectSheets, ClaudeSheetClosedDuringTheKeyringWriteStillRefreshes) {
    auto held = std::make_shared<HeldCredentials>();
    services.credentials = held;
    testing::FakeWebViewModule engine;
    engine.session.cookies_ = {{"sessionKey", "sk-ant-sid01-session", ".claude.test", "/"},
                               {"lastActiveOrg", "org-1", "claude.test", "/"}};
    services.webView = [&engine] { return &engine; };
    services.claudeWeb.host = "claude.test";
    UnofficialConnectorDisclosureStore(services.disclosureDefaults).acknowledge(UnofficialConnectorKind::claudeAiCookie);
    auto* sheet = new ConnectClaudeAiSheet(services);
    sheet->show();
    spinUntil([&] { return held->started >= 1; });
    ASSERT_EQ(held->started, 1);
    delete sheet;  // closed while the first write waits
    held->hold = false;
    spinUntil([&] { return refreshes == 1; });
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(KeychainVault::read("claude_ai_session_cookie"), "sk-ant-sid01-session");
    EXPECT_EQ(KeychainVault::read("claude_ai_org_id"), "org-1");
    EXPECT_TRUE(std::none_of(delayed.begin(), delayed.end(), [](const auto& d) {
        return d.first == 1400;
    }));
}

// A cookie copied before the sheet opened is taken when it opens; cleared,
// it comes back with the next copy, even of the same text.
TEST_F(ConnectSheets, ClaudeCookiePasteSheetTakesTheOpeningClipboardAndEveryCopyAndSaves) {
    const QString cookie = QStringLiteral("sk-ant-sid01-") + QString(50, 'c');
    clipboard->text = cookie;  // already there when the sheet opens
    PasteClaudeAiCookieSheet sheet(services);
    sheet.show();
    auto* field = sheet.findChild<QLineEdit*>("cookieField");
    auto* org = sheet.findChild<QLineEdit*>("orgField");
    auto* save = sheet.findChild<QPushButton*>("saveButton");
    auto* clear = sheet.findChild<QPushButton*>("clearButton");
    ASSERT_TRUE(field && org && save && clear);
    EXPECT_EQ(field->text(), cookie);
    clear->click();
    EXPECT_TRUE(field->text().isEmpty());
    shoot(sheet, "claude-paste-waiting");
    clipboard->setPlainText(cookie);  // copied again, the same text
    EXPECT_EQ(field->text(), cookie);
    clipboard->setPlainText(cookie + "x");
    EXPECT_EQ(field->text(), cookie + "x");
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    org->setText(QStringLiteral("A1B2C3D4-0000-4ABC-9DEF-0123456789AB"));
    EXPECT_FALSE(save->isEnabled());
    org->setText(QStringLiteral("a1b2c3d4-0000-4abc-9def-0123456789ab"));
    EXPECT_TRUE(save->isEnabled());
    shoot(sheet, "claude-paste-ready");
    save->click();
    spinUntil([&] { return refreshes == 1; });
    EXPECT_EQ(KeychainVault::read("claude_ai_session_cookie"), (cookie + "x").toStdString());
    fire(1400);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

// The organisation id left empty: Save is on, the footer says the
// organisation is found, and the one found fills the field with a note.
TEST_F(ConnectSheets, ClaudeCookiePasteSheetSavesWithAnEmptyOrgId) {
    std::vector<std::string> asked;
    services.findClaudeOrganization = [&asked](const std::string& cookie) {
        asked.push_back(cookie);
        ClaudeAiOrganizationLookup found{};
        found.orgId = "bbbbbbbb-0000-4000-8000-000000000002";
        found.name = "Ann's team";
        found.organizationCount = 2;
        found.bySubscription = true;
        return found;
    };
    PasteClaudeAiCookieSheet sheet(services);
    sheet.show();
    const QString cookie = QStringLiteral("sk-ant-sid01-") + QString(50, 'c');
    clipboard->setPlainText(cookie);
    auto* org = sheet.findChild<QLineEdit*>("orgField");
    auto* save = sheet.findChild<QPushButton*>("saveButton");
    auto* note = sheet.findChild<QLabel*>("ownerNote");
    ASSERT_TRUE(org && save && note);
    EXPECT_TRUE(org->text().isEmpty());
    EXPECT_TRUE(save->isEnabled());
    bool hinted = false;
    for (auto* label : sheet.findChildren<QLabel*>())
        hinted = hinted || label->text() == "Ready — click Save; Corvane finds your organization";
    EXPECT_TRUE(hinted);
    save->click();
    spinUntil([&] { return refreshes == 1; });
    EXPECT_EQ(asked, std::vector<std::string>{cookie.toStdString()});
    EXPECT_EQ(KeychainVault::read("claude_ai_org_id"), "bbbbbbbb-0000-4000-8000-000000000002");
    EXPECT_EQ(org->text(), "bbbbbbbb-0000-4000-8000-000000000002");
    EXPECT_EQ(note->text(), "Your account has 2 organizations; using “Ann's team”, the only one with a subscription.");
    shoot(sheet, "claude-paste-org-found");
}

// An account with two subscriptions, a personal Pro listed before a team's
// Max, on a loopback claude.ai: Save lists both with their plans, the Max
// selected, and stores nothing until the person confirms; the Pro chosen by
// keyboard is the one stored. Pasted again, the choice made is kept.
TEST_F(ConnectSheets, ClaudeCookiePasteSheetLetsThePersonChooseAmongTwoPaidOrganizations) {
    testing::HttpsTestServer server;
    server.on("GET", "/api/organizations",
              testing::ScriptedResponse::json(
                  200, R"([{"uuid":"aaaaaaaa-0000-4000-8000-000000000001","name":"Ann's org",)"
                       R"("rate_limit_tier":"default_claude_pro","capabilities":["chat"]},)"
                       R"({"uuid":"bbbbbbbb-0000-4000-8000-000000000002","name":"Team Ops",)"
                       R"("rate_limit_tier":"default_claude_max_20x","capabilities":["chat","claude_max"]}])"));
    ::setenv("CORVANE_TEST_CLAUDE_AI_BASE_URL", server.baseUrl().c_str(), 1);
    ::setenv("CORVANE_TEST_CA_FILE", server.caFilePath().c_str(), 1);
    services.findClaudeOrganization = findClaudeAiOrganization;
    const std::string pro = "aaaaaaaa-0000-4000-8000-000000000001";
    const std::string max = "bbbbbbbb-0000-4000-8000-000000000002";
    struct Round {
        const char* name;
        std::string preselected;
        const char* note;
    };
    const Round rounds[] = {
        {"first connection: the highest plan", max,
         "Your account has 2 organizations with a subscription; the highest plan is selected. Choose the one whose "
         "limits Corvane shows, then click Save."},
        {"connected again: the choice made before", pro,
         "Your account has 2 organizations with a subscription; the one you chose before is selected. Choose the one "
         "whose limits Corvane shows, then click Save."},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        refreshes = 0;
        delayed.clear();
        PasteClaudeAiCookieSheet sheet(services);
        sheet.show();
        const QString cookie = QStringLiteral("sk-ant-sid01-") + QString(50, 'c');
        clipboard->setPlainText(cookie);
        auto* save = sheet.findChild<QPushButton*>("saveButton");
        auto* org = sheet.findChild<QLineEdit*>("orgField");
        auto* note = sheet.findChild<QLabel*>("ownerNote");
        ASSERT_TRUE(save && org && note);
        save->click();
        spinUntil([&] { return !sheet.findChildren<QRadioButton*>("ownerChoice").isEmpty(); });
        const auto choices = sheet.findChildren<QRadioButton*>("ownerChoice");
        ASSERT_EQ(choices.size(), 2);
        EXPECT_EQ(choices[0]->text(), QStringLiteral("Team Ops \u2014 Claude Max 20x"));
        EXPECT_EQ(choices[1]->text(), QStringLiteral("Ann's org \u2014 Claude Pro"));
        QRadioButton* selected = choices[0]->isChecked() ? choices[0] : choices[1];
        EXPECT_TRUE(selected->isChecked());
        EXPECT_EQ(selected->property("ownerId").toString().toStdString(), round.preselected);
        EXPECT_EQ(org->text().toStdString(), round.preselected);
        EXPECT_EQ(note->text(), QString::fromUtf8(round.note));
        // Said at the top, and the list scrolled into view.
        QStringList shown;
        for (auto* label : sheet.findChildren<QLabel*>()) shown << label->text();
        EXPECT_EQ(shown.count(QString::fromUtf8(round.note)), 2) << "in the banner and under the field";
        QTest::qWait(20);
        auto* scroll = sheet.findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        const QRect inView = scroll->viewport()->rect();
        const QRect list(choices[0]->mapTo(scroll->viewport(), QPoint(0, 0)),
                         choices[1]->mapTo(scroll->viewport(), QPoint(0, choices[1]->height())));
        EXPECT_TRUE(inView.contains(list)) << list.y() << ".." << list.bottom() << " of " << inView.height();
        EXPECT_TRUE(save->isEnabled());
        EXPECT_EQ(refreshes, 0);  // nothing stored before the person chose
        if (round.preselected == max) {
            EXPECT_EQ(KeychainVault::read("claude_ai_org_id"), std::nullopt);
            // The list has the focus; an arrow takes the other one.
            EXPECT_TRUE(selected->hasFocus());
            QTest::keyClick(selected, Qt::Key_Down);
            EXPECT_TRUE(choices[1]->isChecked());
            EXPECT_EQ(org->text().toStdString(), pro);
        }
        shoot(sheet, round.preselected == max ? "claude-paste-org-choice" : "claude-paste-org-choice-kept");
        save->click();
        spinUntil([&] { return refreshes == 1; });
        EXPECT_EQ(KeychainVault::read("claude_ai_org_id"), pro);
        EXPECT_EQ(KeychainVault::read("claude_ai_session_cookie"), cookie.toStdString());
        fire(1400);
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
    EXPECT_EQ(server.requestsFor("/api/organizations").size(), 2u);
    ::unsetenv("CORVANE_TEST_CLAUDE_AI_BASE_URL");
    ::unsetenv("CORVANE_TEST_CA_FILE");
}

// Ctrl+Q quits from a sheet, which blocks its window's own shortcuts, as
// from the window itself, once each time: the menu item and the key do not
// both answer.
TEST_F(ConnectSheets, QuitKeyQuitsFromASheetAsFromTheWindow) {
    int quits = 0;
    QuitKey quitKey([&] { ++quits; });
    QMainWindow window;
    QAction* quit = window.menuBar()->addMenu(QStringLiteral("Corvane"))->addAction(QStringLiteral("Quit Corvane"));
    quit->setShortcut(QuitKey::sequence());
    QObject::connect(quit, &QAction::triggered, [&] { ++quits; });
    auto* field = new QLineEdit(&window);
    window.setCentralWidget(field);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);

    auto* sheet = new PasteClaudeAiCookieSheet(services, &window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    auto* cookie = sheet->findChild<QLineEdit*>("cookieField");
    ASSERT_TRUE(cookie);
    cookie->setFocus();
    QTest::keyClick(cookie, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 2);
    EXPECT_TRUE(cookie->text().isEmpty());
    // Other keys still reach the field.
    QTest::keyClick(cookie, Qt::Key_Q);
    EXPECT_EQ(cookie->text(), QStringLiteral("q"));
    EXPECT_EQ(quits, 2);
    sheet->close();
}

// The built-in sign-in offers the pasted cookie where the browser cannot
// sign in; the paste sheet opens over it.
TEST_F(ConnectSheets, ClaudeSignInOffersThePastedCookie) {
    UnofficialConnectorDisclosureStore(services.disclosureDefaults).acknowledge(UnofficialConnectorKind::claudeAiCookie);
    services.webView = []() -> webview::Module* { return nullptr; };
    ConnectClaudeAiSheet sheet(services);
    sheet.show();
    auto* paste = sheet.findChild<QPushButton*>("pasteCookieButton");
    ASSERT_TRUE(paste);
    EXPECT_TRUE(sheet.status().message.contains("paste")) << sheet.status().message.toStdString();
    paste->click();
    spinUntil([&] { return sheet.findChild<PasteClaudeAiCookieSheet*>() != nullptr; });
    auto* opened = sheet.findChild<PasteClaudeAiCookieSheet*>();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isVisible());
    // Saved there (its own close after the refresh): the sign-in closes too.
    opened->accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
}

// The Overview's ChatGPT button and the sheet it opens promise the same
// thing; the English sheet holds no Polish word.
TEST_F(ConnectSheets, TheTokenSheetIsWhatItsButtonSays) {
    ProviderInit init;
    init.slug = "chatgpt-subscription";
    init.displayName = "OpenAI";
    const auto prompt = OverviewConnector::connectPrompt(Provider(init));
    ASSERT_EQ(prompt.buttons.size(), 2u);
    ASSERT_EQ(prompt.buttons[1].action, OverviewConnectAction::pasteChatGpt);
    PasteChatGptTokenSheet sheet(services);
    EXPECT_EQ(sheet.windowTitle(), prompt.buttons[1].title);
    // The sign-in names the provider as Providers does, not by its windows' family.
    ConnectChatGptSheet signIn(services);
    EXPECT_EQ(signIn.windowTitle(), QStringLiteral("Connect OpenAI"));
    EXPECT_EQ(prompt.buttons[0].title, QStringLiteral("Connect OpenAI"));
    EXPECT_EQ(sheet.findChild<QLineEdit*>("accountField")->placeholderText(), QStringLiteral("Usually left empty"));
}

// Each connect sheet has one button that leaves it, and one "Technical
// details"; at its smallest it fits what a 32-px panel leaves of a 1280×720
// screen, with a window manager's frame (25 px) around it.
TEST_F(ConnectSheets, EachSheetHasOneWayOutAndOneTechnicalDetailsAndFitsASmallLaptop) {
    testing::FakeWebViewModule engine;
    services.webView = [&engine] { return &engine; };
    services.claudeWeb.host = "claude.test";
    UnofficialConnectorDisclosureStore disclosures(services.disclosureDefaults);
    for (auto kind : allUnofficialConnectorKinds()) disclosures.acknowledge(kind);
    struct Sheet {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
    };
    const Sheet sheets[] = {
        {"Claude sign-in", [&] { return std::make_unique<ConnectClaudeAiSheet>(services); }},
        {"OpenAI sign-in", [&] { return std::make_unique<ConnectChatGptSheet>(services); }},
        {"cookie walkthrough", [&] { return std::make_unique<PasteClaudeAiCookieSheet>(services); }},
        {"token recovery", [&] { return std::make_unique<PasteChatGptTokenSheet>(services); }},
        {"beta coming soon", [&] { return std::make_unique<ConnectSubscriptionWebViewSheet>("grok-subscription", services); }},
    };
    for (const auto& entry : sheets) {
        SCOPED_TRACE(entry.name);
        auto sheet = entry.make();
        sheet->show();
        QStringList exits, details;
        for (auto* b : sheet->findChildren<QPushButton*>())
            if (b->isVisible() && QStringList{"Close", "Cancel", "Done"}.contains(b->text())) exits << b->text();
        for (auto* t : sheet->findChildren<QToolButton*>())
            if (t->text() == "Technical details") details << t->text();
        EXPECT_EQ(exits.size(), 1) << exits.join(", ").toStdString();
        EXPECT_LE(details.size(), 1);
        const QSize least = sheet->minimumSize().expandedTo(sheet->minimumSizeHint());
        EXPECT_LE(least.height(), 720 - 32 - 25) << least.width() << "x" << least.height();
        EXPECT_LE(least.width(), 1280 - 2);
    }
}

// Both paste sheets, every step and field, under a Polish interface.
TEST_F(ConnectSheets, PasteSheetsArePolishUnderAPolishInterface) {
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    PasteChatGptTokenSheet token(services);
    token.show();
    token.grab();
    PasteClaudeAiCookieSheet cookie(services);
    cookie.show();
    cookie.grab();
    shoot(cookie, "paste-cookie-pl");
    EXPECT_EQ(cookie.findChild<QLineEdit*>("cookieField")->accessibleName(), QStringLiteral("Cookie sesji"));
    EXPECT_EQ(cookie.findChild<QPushButton*>("saveButton")->text(), QStringLiteral("Zapisz"));
    // The field's own edit menu (right button) is Polish too.
    std::unique_ptr<QMenu> menu(cookie.findChild<QLineEdit*>("cookieField")->createStandardContextMenu());
    QStringList items;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) items << action->text().section(QLatin1Char('\t'), 0, 0);
    EXPECT_EQ(items, (QStringList{"&Cofnij", "&Przywróć", "W&ytnij", "S&kopiuj", "&Wklej", "Usuń", "Zaznacz wszystko"}));
    // Every sheet of the connection flow reads whole in Polish.
    const testing::PolishTextsCheck check(polish, {QStringLiteral("Claude"), QStringLiteral("ChatGPT"), QStringLiteral("Grok")});
    QStringList faults;
    faults << check.faultsIn(testing::shownTexts(&token)) << check.faultsIn(testing::shownTexts(&cookie));
    for (auto make : std::initializer_list<std::function<std::unique_ptr<QWidget>()>>{
             [&] { return std::make_unique<ConnectClaudeAiSheet>(services); },
             [&] { return std::make_unique<ConnectChatGptSheet>(services); },
             [&] { return std::make_unique<ConnectSubscriptionWebViewSheet>("grok-subscription", services); }}) {
        auto sheet = make();
        sheet->show();
        sheet->grab();
        faults << check.faultsIn(testing::shownTexts(sheet.get()));
    }
    faults << check.lookupFaults();
    faults.removeDuplicates();
    EXPECT_EQ(faults.join('\n').toStdString(), "");
}

TEST_F(ConnectSheets, EveryBetaSlugShowsTheComingSoonPanelAndWritesNothing) {
    std::vector<Provider> providers;
    for (const QString& slug : SubscriptionConnectConfig::tableSlugs()) {
        ProviderInit init;
        init.slug = slug.toStdString();
        providers.push_back(Provider(init));
    }
    store->setProviders(providers);
    UnofficialConnectorDisclosureStore(services.disclosureDefaults).acknowledge(UnofficialConnectorKind::betaWebViewCookie);
    int built = 0;
    services.webView = [&built]() -> webview::Module* {
        ++built;
        return nullptr;
    };
    for (const QString& slug : SubscriptionConnectConfig::tableSlugs()) {
        ConnectSubscriptionWebViewSheet sheet(slug, services);
        sheet.show();
        EXPECT_TRUE(sheet.showsComingSoon()) << slug.toStdString();
        auto* panel = sheet.findChild<QWidget*>("comingSoonPanel");
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible());
        if (slug == "grok-subscription") {
            EXPECT_EQ(sheet.windowTitle(), "Connect Grok");
            shoot(sheet, "beta-coming-soon");
        }
    }
    EXPECT_EQ(built, 0);  // no web view, so nothing could be captured
    for (const QString& slug : SubscriptionConnectConfig::tableSlugs())
        EXPECT_EQ(KeychainVault::read(SubscriptionConnectConfig::forSlug(slug).sessionAccount().toStdString()),
                  std::nullopt);
}

}  // namespace
}  // namespace corvane
