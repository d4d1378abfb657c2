// The providers screen and its sheets, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>
#include <QMenu>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include "app/screens/providers/ProviderEditSheet.h"
#include "app/screens/providers/ProviderRowWidget.h"
#include "shared/providers/ProviderRowModel.h"
#include "testing/polish_lookup_probe.h"
#include "app/screens/providers/ProvidersScreen.h"
#include "app/screens/providers/KeySheets.h"
#include "app/screens/providers/connect/ConnectSubscriptionWebViewSheet.h"
#include "app/screens/providers/detail/ProviderDetailSheet.h"
#include "app/onboarding/BetaFeedbackBar.h"
#include "app/onboarding/ProviderHowToPanel.h"
#include "app/webview/EmbeddedBrowser.h"
#include "shared/kitwidgets/FittedTextLabel.h"
#include "shared/kitwidgets/PlainToolTip.h"
#include "shared/kitwidgets/SelectionField.h"
#include "app/DeepLinks.h"
#include "shared/connect/BetaConnect.h"
#include "shared/connect/CredentialSteps.h"
#include "shared/detail/StatsSelection.h"
#include "shared/history/HourlyUsageStore.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/shell/KeychainVault.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "testing/private_keyring.h"
#include "testing/keeps_place.h"
#include "testing/test_root.h"
#include "testing/english_locale.h"
#include "testing/event_wait.h"

#include <QClipboard>
#include <QGuiApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace corvane {
namespace {

class FakeClipboard final : public platform::ClipboardSource {
public:
    std::optional<QString> plainText() const override { return text; }
    void setPlainText(const QString& t) override { text = t; }
    std::optional<QString> text;
};

// The embedded browser's library as the guided sheet sees it: counts what
// the sheet asks for; a view is a plain widget that remembers its address.
class FakeWebView final : public webview::Module {
public:
    class Session final : public webview::BrowserSession {
    public:
        void readCookies(webview::CookieQuery, std::function<void(std::vector<BrowserCookieRecord>)> done) override {
            done({});
        }
        void clearDomains(const QStringList&, std::function<void()> done) override { done(); }
    };
    class View final : public webview::BrowserView {
    public:
        View(FakeWebView& owner, QWidget* parent) : owner_(owner), widget_(new QWidget(parent)) { ++owner_.liveViews; }
        ~View() override {
            --owner_.liveViews;
            delete widget_.data();
        }
        QWidget* widget() override { return widget_; }
        void load(const QUrl& url) override { owner_.loaded.push_back(url); }
        QUrl url() const override { return owner_.loaded.empty() ? QUrl() : owner_.loaded.back(); }
        std::vector<webview::PopupWindow> popupWindows() const override { return {}; }
        void setEvents(webview::ViewEvents) override {}

    private:
        FakeWebView& owner_;
        QPointer<QWidget> widget_;
    };
    std::shared_ptr<webview::BrowserSession> persistentSession(const QString& path) override {
        profilePaths.push_back(path);
        return {std::shared_ptr<void>(), &session_};
    }
    webview::BrowserSession* openedPersistentSession() override { return &session_; }
    std::shared_ptr<webview::BrowserSession> offTheRecordSession() override { return std::make_shared<Session>(); }
    std::unique_ptr<webview::BrowserView> createView(std::shared_ptr<webview::BrowserSession>, webview::ViewOptions,
                                                     QWidget* parent) override {
        ++views;
        return std::make_unique<View>(*this, parent);
    }

    int views = 0;
    int liveViews = 0;
    std::vector<QUrl> loaded;
    QStringList profilePaths;

private:
    Session session_;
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
        testing::runEventsUntil(done, std::chrono::seconds(10));
    }
    // Shows the screen; `probes` counts its keyring checks, the first one awaited.
    static void showProbed(ProvidersScreen& screen, int& probes) {
        QObject::connect(&screen, &ProvidersScreen::presenceRefreshed, [&probes] { ++probes; });
        screen.show();
        spin([&] { return probes == 1; });
    }
    // The first provider's connection button, on a screen over the keyring
    // once its first keyring check is done.
    QString connectionAfterTheKeyringCheck() {
        ProvidersScreen screen(*store, sheets(), [](const std::string& k) { return KeychainVault::read(k); });
        bool probed = false;
        QObject::connect(&screen, &ProvidersScreen::presenceRefreshed, [&] { probed = true; });
        screen.show();
        spin([&] { return probed; });
        auto* row = screen.row(store->providers()[0].id());
        return row ? row->connectButton()->text() : QStringLiteral("<no row>");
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
    // Its label draws the switched-off eye; the chevron beside it opens it too.
    EXPECT_FALSE(group->icon().isNull());
    EXPECT_EQ(group->arrowType(), Qt::NoArrow);
    auto* chevron = group->parentWidget()->findChild<QToolButton*>(QStringLiteral("disabledGroupChevron"));
    ASSERT_TRUE(chevron);
    const QImage closedChevron = chevron->icon().pixmap(10, 10).toImage();
    const QUuid b = store->providers()[1].id();
    EXPECT_FALSE(screen.row(b)) << "a closed group holds no rows";
    chevron->click();
    EXPECT_TRUE(group->isChecked());
    EXPECT_NE(chevron->icon().pixmap(10, 10).toImage(), closedChevron) << "points down while open";
    auto* row = screen.row(b);
    ASSERT_TRUE(row);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->mark()->graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.55);
    EXPECT_EQ(row->menuTitles(), (std::vector<QString>{"Enable", "Edit...", "Connect...", "", "Delete"}));
    group->click();
    EXPECT_FALSE(group->isChecked());
    EXPECT_FALSE(screen.row(b));
    // The store still knows it: its toggle works with the group closed.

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

// The first widget showing TEXT: a label, or a button's own text.
QWidget* showing(QWidget* root, const QString& text) {
    for (auto* l : root->findChildren<QLabel*>())
        if (l->text() == text) return l;
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// The darkest pixel a widget draws over white: opaque black text reaches
// nearly 0, the translucent secondary colour stays grey.
int darkestInk(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

TEST_F(ProvidersScreenTest, SecondaryTextsDrawInTheTranslucentSecondaryColour) {
    // The secondary colour is the palette's placeholder colour, translucent:
    // written into a style sheet without its alpha it drew as black.
    ASSERT_LT(QApplication::palette().color(QPalette::PlaceholderText).alpha(), 255);
    struct Case {
        const char* text;
        bool secondary;
    };
    const auto check = [](ProvidersScreen& screen, const std::vector<Case>& cases) {
        screen.resize(900, 900);
        screen.show();
        QCoreApplication::processEvents();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            QWidget* w = showing(&screen, QString::fromUtf8(c.text));
            ASSERT_TRUE(w);
            w->ensurePolished();
            const QColor ink = w->palette().color(w->foregroundRole());
            const int darkest = darkestInk(w);
            if (c.secondary) {
                EXPECT_LT(ink.alpha(), 255) << "the style sheet's colour lost its alpha";
                EXPECT_GT(darkest, 80) << "drawn near-black";
                EXPECT_LT(darkest, 200) << "nothing drawn";
            } else {
                EXPECT_LT(darkest, 60) << "the primary text stays dark";
            }
        }
    };
    Provider api = make(ProviderKind::api, "K");
    api.vaultKey = "openai_admin_api_key";
    store->setProviders({make(ProviderKind::subscription, "A"), make(ProviderKind::subscription, "B", false), api});
    {
        ProvidersScreen screen(*store, sheets(), {});
        check(screen, {{"Subscriptions and paid APIs that contribute to your monthly AI spend.", true},
                       {"Disabled (1)", true},
                       {"Add custom subscription", true},
                       {"Add custom API", true},
                       {"No key stored", true},
                       {"API", true},
                       {"A", false}});
    }
    store->setProviders({make(ProviderKind::subscription, "A")});
    ProvidersScreen screen(*store, sheets(), {});
    check(screen, {{"No API providers yet.", true}});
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

// Typing a slug that becomes, or stops being, a subscription with a plan
// picker shows or hides the picker; the field being typed in stays, with its
// cursor and focus.
TEST_F(ProvidersScreenTest, TypingASlugShowsThePlanPickerWithoutLosingTheCursor) {
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.monthlyPriceSource = MonthlyPriceSource::unknown;
    init.monthlyPriceUSD = 0.0;
    ProviderEditSheet sheet(*store, Provider(init), true);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    QPointer<QLineEdit> slug = sheet.findChild<QLineEdit*>(QStringLiteral("slugField"));
    ASSERT_TRUE(slug);
    slug->setFocus();
    auto* claude = sheet.findChild<QWidget*>(QStringLiteral("claudePlanField"));
    auto* chatgpt = sheet.findChild<QWidget*>(QStringLiteral("chatGptPlanField"));
    ASSERT_TRUE(claude && chatgpt);
    struct Step {
        const char* typed;
        bool claudeShown;
        bool chatGptShown;
    };
    const Step steps[] = {{"claude-subscriptio", false, false}, {"n", true, false}, {"x", false, false},
                          {"\b", true, false}};
    QString expected;
    for (const Step& step : steps) {
        if (QString::fromLatin1(step.typed) == QStringLiteral("\b")) {
            QTest::keyClick(slug, Qt::Key_Backspace);
            expected.chop(1);
        } else {
            QTest::keyClicks(slug, QString::fromLatin1(step.typed));
            expected += QString::fromLatin1(step.typed);
        }
        QApplication::processEvents();
        ASSERT_TRUE(slug) << "the slug field was rebuilt after " << step.typed;
        EXPECT_EQ(slug->text(), expected);
        EXPECT_EQ(slug->cursorPosition(), expected.size());
        EXPECT_TRUE(slug->hasFocus()) << step.typed;
        EXPECT_EQ(claude->isVisibleTo(&sheet), step.claudeShown) << step.typed;
        EXPECT_EQ(chatgpt->isVisibleTo(&sheet), step.chatGptShown) << step.typed;
    }
    EXPECT_EQ(sheet.model().working().slug, "claude-subscription");
    // The cursor can sit inside the text: an edit there keeps it there.
    slug->setCursorPosition(6);
    QTest::keyClick(slug, Qt::Key_Backspace);
    QTest::keyClicks(slug, QStringLiteral("e"));
    QApplication::processEvents();
    ASSERT_TRUE(slug);
    EXPECT_EQ(slug->text(), QStringLiteral("claude-subscription"));
    EXPECT_EQ(slug->cursorPosition(), 6);
    EXPECT_TRUE(claude->isVisibleTo(&sheet));
}

// Picking a plan in the sheet prices it, amount and currency, while no price
// was typed; a typed price stays whatever plan is picked.
TEST_F(ProvidersScreenTest, PickingAPlanPricesItOnlyWithoutATypedPrice) {
    using T = SubscriptionPlanTier;
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.displayName = "Claude";
    init.slug = "claude-subscription";
    init.priceCurrency = "EUR";
    init.monthlyPriceSource = MonthlyPriceSource::unknown;
    ProviderEditSheet sheet(*store, Provider(init), false);
    sheet.show();
    auto* plan = sheet.findChild<CorvaneSelectionField*>(QStringLiteral("claudePlanField"));
    auto* price = sheet.findChild<QDoubleSpinBox*>(QStringLiteral("monthlyPriceField"));
    auto* currency = sheet.findChild<CorvaneSelectionField*>(QStringLiteral("monthlyPriceCurrencyField"));
    ASSERT_TRUE(plan && price && currency);
    EXPECT_EQ(currency->selection().toString(), QStringLiteral("EUR"));

    emit plan->selectionChanged(static_cast<int>(T::claudeMax5x));
    EXPECT_EQ(price->value(), 100.0);
    EXPECT_EQ(currency->selection().toString(), QStringLiteral("USD"));

    price->setValue(89);
    emit currency->selectionChanged(QStringLiteral("PLN"));
    price->setValue(90);
    emit plan->selectionChanged(static_cast<int>(T::claudeMax20x));
    EXPECT_EQ(price->value(), 90.0);
    EXPECT_EQ(currency->selection().toString(), QStringLiteral("PLN"));
    EXPECT_EQ(sheet.model().working().planTier, T::claudeMax20x);
    EXPECT_EQ(sheet.model().working().priceCurrency, "PLN");
    EXPECT_EQ(sheet.model().working().monthlyPriceSource, MonthlyPriceSource::userConfirmed);
}

// A long provider name and a long status line each take at most two lines,
// shrinking to 80 % of their size before the tail is cut, and a narrow row
// stays narrow.
TEST_F(ProvidersScreenTest, RowNameAndStatusLineKeepToTwoLines) {
    const std::string longName =
        "Claude Max for the research team with a very long descriptive name that never ends on one line at all";
    const std::string longNote = "Manual source: the team's shared card, billed on the first of each month in euros, "
                                 "reviewed by finance every quarter and reconciled with the invoices by hand";
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.slug = "custom-subscription";
    init.displayName = longName;
    init.note = longNote;
    init.monthlyPriceSource = MonthlyPriceSource::unknown;
    ProviderRowWidget row(RowInputs{Provider(init)}, {});
    row.resize(360, 200);
    row.show();
    QApplication::processEvents();
    EXPECT_LE(row.minimumSizeHint().width(), 420);  // not the long name's one-line width
    for (const char* name : {"providerName", "statusLine"}) {
        SCOPED_TRACE(name);
        auto* label = row.findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_TRUE(label);
        const int oneLine = QFontMetrics(label->font()).height();
        // Two lines of the full size at most, at the width it was given.
        EXPECT_LE(label->height(), 2 * oneLine + 2);
        EXPECT_LE(label->heightForWidth(label->width()), 2 * oneLine + 2);
        auto* fitted = qobject_cast<FittedTextLabel*>(label);
        ASSERT_TRUE(fitted);
        const auto fit = fitted->currentFit();
        EXPECT_EQ(fit.lines.size(), 2);
        EXPECT_TRUE(fit.elided);
        EXPECT_DOUBLE_EQ(fit.scale, 0.8);
        EXPECT_EQ(fitted->text().toStdString(), std::string(name) == "providerName" ? longName : longNote);
        // Cut on screen, whole in the tooltip.
        EXPECT_EQ(shownToolTipText(label->toolTip()).toStdString(), fitted->text().toStdString());
    }
    // A screen reader hears both whole: the name in the row's, the line as its description.
    EXPECT_EQ(row.accessibleName().toStdString(), "Open " + longName + " details");
    EXPECT_EQ(row.accessibleDescription().toStdString(), longNote);
    // Shrinking comes before cutting: widths at which the text needs three
    // lines at full size but two at 80 %, two at full size, or one.
    auto* fitted = qobject_cast<FittedTextLabel*>(row.findChild<QLabel*>(QStringLiteral("providerName")));
    ASSERT_TRUE(fitted);
    fitted->setText(QStringLiteral("Alpha Beta Gamma Delta Epsilon Zeta Eta Theta Iota Kappa"));
    const int full = QFontMetrics(fitted->font()).horizontalAdvance(fitted->text());
    struct Case {
        double widthShare;  // of the text's one-line width
        int lines;
        bool shrunk;
        bool elided;
    };
    for (const Case& c : {Case{0.47, 2, true, false}, Case{0.7, 2, false, false}, Case{1.1, 1, false, false},
                          Case{0.2, 2, true, true}}) {
        const auto fit = fitted->fit(int(full * c.widthShare));
        EXPECT_EQ(fit.lines.size(), c.lines) << c.widthShare;
        EXPECT_EQ(fit.scale < 1.0, c.shrunk) << c.widthShare;
        EXPECT_GE(fit.scale, 0.8) << c.widthShare;
        EXPECT_EQ(fit.elided, c.elided) << c.widthShare;
    }
}

// A keyboard user goes through the whole screen in reading order and back to
// the window's other controls: both sections' add buttons, every row (the
// row opens its details, Shift+F10 its menu) with its connect button, and
// the custom buttons, also after the keyring check has rebuilt the rows.
TEST_F(ProvidersScreenTest, TabGoesThroughBothSectionsInReadingOrderAndARowOpensByKeyboard) {
    const testing::ScopedEnglishLocale english;
    Provider claude = make(ProviderKind::subscription, "Claude");
    Provider chatgpt = make(ProviderKind::subscription, "Codex");
    chatgpt.slug = "chatgpt-subscription";
    Provider openai = make(ProviderKind::api, "OpenAI API");
    openai.vaultKey = "openai_admin_api_key";
    store->setProviders({claude, chatgpt, openai});
    HourlyUsageStore hourly(std::nullopt, 100);
    UsageHistoryStore days(std::nullopt);
    StatsSelectionModel selection(CorvaneStorageContext::current().standardDefaults());
    ProviderSheets s = sheets();
    s.detail = [&](const Provider& p, QWidget* parent) -> QDialog* {
        return new ProviderDetailSheet(p, {&hourly, &days, &selection}, std::nullopt, parent);
    };
    int connects = 0;
    s.claudeAi = [&](QWidget* parent) -> QDialog* {
        ++connects;
        return new QDialog(parent);
    };

    // The window as the program has it: a sidebar before the screen.
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* sidebar = new QPushButton(QStringLiteral("Sidebar"));
    layout->addWidget(sidebar);
    auto* screen = new ProvidersScreen(*store, s, [](const std::string&) { return std::optional<std::string>(); });
    layout->addWidget(screen, 1);
    bool probed = false;
    QObject::connect(screen, &ProvidersScreen::presenceRefreshed, [&] { probed = true; });
    window.resize(900, 1400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    spin([&] { return probed; });
    ASSERT_TRUE(probed);
    // The rebuilt rows show once their queued show has run.
    auto rowsShown = [&] {
        for (const auto& p : store->providers())
            if (ProviderRowWidget* row = screen->row(p.id()); !row || !row->isVisible()) return false;
        return true;
    };
    spin(rowsShown);
    ASSERT_TRUE(rowsShown());

    auto describe = [&](QWidget* w) -> QString {
        if (!w) return QStringLiteral("(none)");
        if (w == sidebar) return QStringLiteral("sidebar");
        for (const auto& p : store->providers()) {
            ProviderRowWidget* row = screen->row(p.id());
            if (w == row) return QStringLiteral("row ") + QString::fromStdString(p.displayName);
            if (row && w == row->connectButton()) return QStringLiteral("connect ") + QString::fromStdString(p.displayName);
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().isEmpty() ? b->accessibleName() : b->text();
        return w->metaObject()->className();
    };
    sidebar->setFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        const QString now = describe(QApplication::focusWidget());
        if (now == QStringLiteral("sidebar")) break;
        if (now != QStringLiteral("QScrollArea")) order << now;
    }
    EXPECT_EQ(order.join(QStringLiteral(" | ")).toStdString(),
              QStringList({"Add subscription", "row Claude", "Set price, Claude", "connect Claude", "row Codex",
                           "Set price, Codex", "connect Codex", "Add custom subscription", "Add API", "row OpenAI API",
                           "connect OpenAI API", "Add custom API"})
                  .join(QStringLiteral(" | "))
                  .toStdString());

    // Return on a row opens its details; Shift+F10 its menu; the connect
    // button connects.
    ProviderRowWidget* row = screen->row(claude.id());
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Return);
    auto* detail = qobject_cast<ProviderDetailSheet*>(screen->presentedSheet());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(screen->selectedProviderDetail(), claude.id());
    // Its history read ends before the stores it reads go.
    QSignalSpy loaded(detail, &ProviderDetailSheet::historyApplied);
    ASSERT_TRUE(detail->historyLoaded() || loaded.wait(10'000));
    QTest::keyClick(detail, Qt::Key_Escape);
    spin([&] { return screen->presentedSheet() == nullptr; });
    EXPECT_FALSE(screen->selectedProviderDetail());
    EXPECT_EQ(connects, 0);

    row->setFocus(Qt::TabFocusReason);
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QStringList titles;
        for (auto* a : menu->actions())
            if (!a->isSeparator()) titles << a->text();
        EXPECT_EQ(titles, (QStringList{"Disable", "Edit...", "Connect...", "Delete"}));
        menu->close();
    });
    QTest::keyClick(row, Qt::Key_F10, Qt::ShiftModifier);
    row->connectButton()->click();
    EXPECT_EQ(connects, 1);
}

TEST_F(ProvidersScreenTest, KeyStoredForTheVaultKeyTurnsTheRowToReconnect) {
    Provider p = make(ProviderKind::api, "OpenAI");
    p.vaultKey = "openai_admin_api_key";
    store->setProviders({p});
    KeychainVault::resetInMemoryStores();
    KeychainVault::write("openai_admin_api_key", "sk-x");
    EXPECT_EQ(connectionAfterTheKeyringCheck(), QStringLiteral("Reconnect"));
}

// A beta subscription's row reads "Connected" once the session its
// connection sheet stores (under the account its connect configuration
// names) is in the keyring.
TEST_F(ProvidersScreenTest, ASessionStoredByABetaConnectSheetReadsConnected) {
    ProviderInit init;
    init.kind = ProviderKind::subscription;
    init.displayName = "Gemini Advanced";
    init.slug = "gemini-subscription";
    store->setProviders({Provider(init)});
    KeychainVault::resetInMemoryStores();
    for (const auto& step : betaSessionSteps(SubscriptionConnectConfig::forSlug(QStringLiteral("gemini-subscription")),
                                             {{QStringLiteral("__Secure-1PSID"), QStringLiteral("sid-1"),
                                               QStringLiteral(".google.com")}}))
        KeychainVault::write(step.key, step.value);
    EXPECT_EQ(connectionAfterTheKeyringCheck(), QStringLiteral("Connected"));
}

// A key the API sheet stored shows on the row as soon as the sheet closes,
// without leaving the screen.
TEST_F(ProvidersScreenTest, ClosingTheApiKeySheetReadsTheKeyringAgain) {
    Provider p = make(ProviderKind::api, "OpenAI");
    p.vaultKey = "openai_admin_api_key";
    store->setProviders({p});
    KeychainVault::resetInMemoryStores();
    ProviderSheets s = sheets();
    s.apiKey = [](const std::string&, QWidget* parent) -> QDialog* {
        auto* sheet = new QDialog(parent);
        sheet->setObjectName(QStringLiteral("fakeApiKeySheet"));
        return sheet;
    };
    ProvidersScreen screen(*store, std::move(s), [](const std::string& k) { return KeychainVault::read(k); });
    int probes = 0;
    showProbed(screen, probes);
    const QUuid id = store->providers()[0].id();
    ASSERT_TRUE(screen.row(id));
    EXPECT_EQ(screen.row(id)->connectButton()->text(), QStringLiteral("Connect"));
    EXPECT_EQ(text(screen.row(id), "statusLine"), QStringLiteral("No API key stored yet."));

    screen.connectProvider(id);
    auto* sheet = qobject_cast<QDialog*>(screen.presentedSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->objectName(), QStringLiteral("fakeApiKeySheet"));
    KeychainVault::write("openai_admin_api_key", "sk-stored-by-the-sheet");
    sheet->reject();
    spin([&] { return probes == 2; });
    ASSERT_TRUE(screen.row(id));
    EXPECT_EQ(screen.row(id)->connectButton()->text(), QStringLiteral("Reconnect"));
    EXPECT_EQ(text(screen.row(id), "statusLine"), QStringLiteral("Connector ready — press Refresh to fetch spend."));
}

// A keyring that would not be read is never "no key": the stored key's row
// says what the keyring did, and its button retries instead of inviting a
// paste that could not be kept; once the keyring answers, the row follows.
TEST_F(ProvidersScreenTest, ARowWhoseKeyringWouldNotBeReadRetriesInsteadOfConnecting) {
    const testing::ScopedEnglishLocale english;
    Provider p = make(ProviderKind::api, "OpenAI");
    p.vaultKey = "openai_admin_api_key";
    store->setProviders({p});
    KeychainVault::resetInMemoryStores();
    KeychainVault::write("openai_admin_api_key", "sk-stored");
    std::atomic<bool> locked{true};
    int retries = 0;
    ProviderSheets s = sheets();
    s.retryKeyring = [&](std::function<void()> done) {
        ++retries;
        locked = false;  // the person unlocked it meanwhile
        done();
    };
    ProvidersScreen screen(*store, std::move(s), [&locked](const std::string& k) -> std::optional<std::string> {
        if (locked) throw KeychainVault::KeychainError::unhandled(platform::keychain_status::interactionNotAllowed);
        return KeychainVault::read(k);
    });
    int probes = 0;
    showProbed(screen, probes);
    const QUuid id = store->providers()[0].id();
    ASSERT_TRUE(screen.row(id));
    EXPECT_EQ(screen.row(id)->connectButton()->text(), QStringLiteral("Retry"));
    EXPECT_EQ(text(screen.row(id), "statusLine"),
              QStringLiteral("The keyring is locked \u2014 Corvane could not read your keys. Unlock it and click Retry."));
    QStringList labels;
    for (auto* l : screen.row(id)->findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Key not read from the keyring")));
    EXPECT_FALSE(labels.contains(QStringLiteral("No key stored")));

    QTest::mouseClick(screen.row(id)->connectButton(), Qt::LeftButton);
    spin([&] { return probes == 2; });
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(screen.presentedSheet(), nullptr);
    ASSERT_TRUE(screen.row(id));
    EXPECT_EQ(screen.row(id)->connectButton()->text(), QStringLiteral("Reconnect"));
    EXPECT_EQ(text(screen.row(id), "statusLine"), QStringLiteral("Connector ready — press Refresh to fetch spend."));
}

// A keyboard user keeps their place when the rows are built again: after
// the API key sheet opened from a row's Connect button stored a key (the row
// now reads Reconnect), Escape on the sheet gives the focus back to that
// button, not to the window's first control; and a change to the providers
// while a stop has the focus leaves it on the same stop of the new page.
TEST_F(ProvidersScreenTest, TheFocusStaysOnItsStopWhenTheRowsAreBuiltAgain) {
    const testing::ScopedEnglishLocale english;
    Provider claude = make(ProviderKind::subscription, "Claude");
    Provider openai = make(ProviderKind::api, "OpenAI API");
    openai.vaultKey = "openai_admin_api_key";
    store->setProviders({claude, openai});
    KeychainVault::resetInMemoryStores();
    ProviderSheets s = sheets();
    s.apiKey = [](const std::string&, QWidget* parent) -> QDialog* { return new QDialog(parent); };
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* sidebar = new QPushButton(QStringLiteral("Sidebar"));
    layout->addWidget(sidebar);
    auto* screen = new ProvidersScreen(*store, std::move(s), [](const std::string& k) { return KeychainVault::read(k); });
    layout->addWidget(screen, 1);
    int probes = 0;
    QObject::connect(screen, &ProvidersScreen::presenceRefreshed, [&] { ++probes; });
    window.resize(900, 900);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    spin([&] { return probes == 1; });
    auto shown = [&] { return screen->row(openai.id()) && screen->row(openai.id())->isVisible(); };
    spin(shown);
    ASSERT_TRUE(shown());

    QPushButton* connect = screen->row(openai.id())->connectButton();
    connect->setFocus(Qt::TabFocusReason);
    QTest::keyClick(connect, Qt::Key_Return);
    auto* sheet = qobject_cast<QDialog*>(screen->presentedSheet());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    KeychainVault::write("openai_admin_api_key", "sk-stored-by-the-sheet");
    QTest::keyClick(sheet, Qt::Key_Escape);
    spin([&] { return probes == 2; });
    ASSERT_EQ(probes, 2);
    // The window manager activates the window under the closed sheet.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QPushButton* reconnect = screen->row(openai.id())->connectButton();
    ASSERT_EQ(reconnect->text(), QStringLiteral("Reconnect"));
    spin([&] { return QApplication::focusWidget() == reconnect; });
    EXPECT_EQ(QApplication::focusWidget(), reconnect);

    // A change to the providers that draws every row again, for each kind of stop:
    // the row takes its new name in place and the focus stays on the same stop.
    struct Case {
        const char* name;
        std::function<QWidget*()> stop;
    };
    auto button = [&](const char* text) -> QWidget* {
        for (auto* b : screen->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == QString::fromUtf8(text)) return b;
        return nullptr;
    };
    const Case cases[] = {
        {"the row", [&]() -> QWidget* { return screen->row(claude.id()); }},
        {"its connect button", [&]() -> QWidget* { return screen->row(claude.id())->connectButton(); }},
        {"Add API", [&] { return button("Add API"); }},
        {"Add custom subscription", [&] { return button("Add custom subscription"); }},
    };
    int renames = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* before = c.stop();
        ASSERT_TRUE(before);
        before->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), before);
        ProviderRowWidget* oldRow = screen->row(claude.id());
        Provider renamed = store->providers()[0];
        renamed.displayName = "Claude " + std::to_string(++renames);
        store->setProviders({renamed, store->providers()[1]});
        const QString name = QString::fromStdString(renamed.displayName);
        spin([&] { return text(screen->row(claude.id()), "providerName") == name; });
        EXPECT_EQ(text(screen->row(claude.id()), "providerName"), name);
        EXPECT_EQ(screen->row(claude.id()), oldRow);
        QWidget* after = c.stop();
        ASSERT_TRUE(after);
        EXPECT_EQ(after, before);
        EXPECT_EQ(QApplication::focusWidget(), after);
    }
}

// The Claude sign-in sheet opened from the row's Connect button closes
// itself once signed in; the row then has no Connect button any more, and
// the keyboard goes back to the Claude row that opened it, not to the next
// row's "Open OpenAI details".
TEST_F(ProvidersScreenTest, TheFocusGoesBackToTheRowWhoseSignInClosedItself) {
    const testing::ScopedEnglishLocale english;
    // As a new person has it: offered by the catalogue, waiting for its sign-in.
    Provider claude = make(ProviderKind::subscription, "Claude", false);
    claude.catalogueOffer = true;
    Provider openai = make(ProviderKind::api, "OpenAI API");
    openai.vaultKey = "openai_admin_api_key";
    store->setProviders({claude, openai});
    KeychainVault::resetInMemoryStores();
    ProviderSheets s = sheets();
    QPointer<QDialog> signIn;
    s.claudeAi = [&signIn](QWidget* parent) -> QDialog* { return signIn = new QDialog(parent); };
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(new QPushButton(QStringLiteral("Sidebar")));
    auto* screen = new ProvidersScreen(*store, std::move(s), [](const std::string& k) { return KeychainVault::read(k); });
    layout->addWidget(screen, 1);
    int probes = 0;
    QObject::connect(screen, &ProvidersScreen::presenceRefreshed, [&] { ++probes; });
    window.resize(900, 900);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    spin([&] { return probes == 1 && screen->row(claude.id()) && screen->row(claude.id())->isVisible(); });
    ASSERT_EQ(probes, 1);

    QPushButton* connect = screen->row(claude.id())->connectButton();
    ASSERT_TRUE(connect && connect->isVisible());
    connect->setFocus(Qt::TabFocusReason);
    QTest::keyClick(connect, Qt::Key_Return);
    ASSERT_TRUE(signIn);
    ASSERT_TRUE(QTest::qWaitForWindowActive(signIn));
    // Signed in: the cookie and the organisation are stored, and the sheet closes itself.
    KeychainVault::write("claude_ai_session_cookie", "sessionKey=sk-ant-sid");
    KeychainVault::write("claude_ai_org_id", "org-1");
    // The refresh the sheet runs before it closes switches the provider on
    // and draws the rows again while the sheet still has the keyboard.
    Provider on = store->providers()[0];
    on.enabled = true;
    store->setProviders({on, store->providers()[1]});
    QTest::qWait(100);
    signIn->accept();
    spin([&] { return probes == 2; });
    ASSERT_EQ(probes, 2);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::qWait(50);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    ProviderRowWidget* claudeRow = screen->row(claude.id());
    EXPECT_TRUE(focus == claudeRow || claudeRow->isAncestorOf(focus))
        << "the focus is on " << focus->accessibleName().toStdString() << " ("
        << focus->metaObject()->className() << ")";
    EXPECT_FALSE(screen->row(openai.id())->isAncestorOf(focus) || focus == screen->row(openai.id()));
}

// A row reached with Tab on a page scrolled half way: a refresh with the same
// figures changes nothing, one with new figures shows them in the same row,
// and a provider added above leaves the focus and the part in view alone.
TEST_F(ProvidersScreenTest, KeepsTheFocusAndScrollThroughRefreshes) {
    const testing::ScopedEnglishLocale english;
    Provider claude = make(ProviderKind::subscription, "Claude");
    Provider openai = make(ProviderKind::api, "OpenAI API");
    openai.apiSpendMTD = 12.0;
    store->setProviders({claude, openai});
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* screen = new ProvidersScreen(*store, sheets(), [](const std::string&) { return std::optional<std::string>(); });
    layout->addWidget(screen, 1);
    bool probed = false;
    QObject::connect(screen, &ProvidersScreen::presenceRefreshed, [&] { probed = true; });
    window.resize(760, 330);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    spin([&] { return probed && screen->row(openai.id()) && screen->row(openai.id())->isVisible(); });
    ProviderRowWidget* row = screen->row(openai.id());
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(corvane::testing::tabTo(&window, row));
    auto* scroll = screen->findChild<QScrollArea*>();
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    corvane::testing::settle();
    const int scrolled = scroll->verticalScrollBar()->value();
    const auto widgets = corvane::testing::widgetsUnder(&window);

    store->setProviders({claude, openai});
    corvane::testing::settle();
    EXPECT_EQ(corvane::testing::widgetsUnder(&window), widgets);
    EXPECT_EQ(QApplication::focusWidget(), row);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);

    Provider spent = store->providers()[1];
    spent.apiSpendMTD = 15.5;
    store->setProviders({store->providers()[0], spent});
    corvane::testing::settle();
    EXPECT_EQ(screen->row(openai.id()), row);
    EXPECT_TRUE(text(row, "statusLine").startsWith(QStringLiteral("$15.50 this month"))) << text(row, "statusLine").toStdString();
    EXPECT_EQ(corvane::testing::widgetsUnder(&window), widgets);
    EXPECT_EQ(QApplication::focusWidget(), row);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);

    Provider codex = make(ProviderKind::subscription, "Codex");
    codex.slug = "chatgpt-subscription";
    store->setProviders({codex, store->providers()[0], store->providers()[1]});
    corvane::testing::settle();
    EXPECT_NE(screen->row(codex.id()), nullptr);
    EXPECT_EQ(screen->row(openai.id()), row);
    EXPECT_EQ(QApplication::focusWidget(), row);
    for (QWidget* w : widgets) EXPECT_TRUE(corvane::testing::widgetsUnder(&window).contains(w));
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
    if (const char* dir = std::getenv("CORVANE_SHEET_SHOTS"))
        sheet.grab().save(QString(dir) + "/api-key-guided-detected.png");
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

// A key typed into the field with nothing on the clipboard is not said to
// match the clipboard; one taken from the clipboard is.
TEST_F(ProvidersScreenTest, GuidedSheetSaysClipboardOnlyOfAKeyFromTheClipboard) {
    Provider p = make(ProviderKind::api, "OpenAI");
    p.vaultKey = "openai_admin_api_key";
    KeySheetServices s;
    s.providers = [p] { return std::vector<Provider>{p}; };
    s.testKey = [](const std::string&, const std::string&) { return ConnectionTestResult{false, "auth", "no"}; };
    auto clipboard = std::make_shared<FakeClipboard>();
    ConnectApiKeyGuidedSheet sheet("openai", s, clipboard, CorvaneStorageContext::current().standardDefaults());
    sheet.show();
    auto* ending = sheet.findChild<QLabel*>(QStringLiteral("keyEnding"));
    ASSERT_TRUE(ending);
    sheet.model().setManualApiKey(QStringLiteral("sk-admin-") + QString(24, 'a') + QStringLiteral("GbN5Wm"));
    sheet.model().savePastedKey();
    spin([&] { return !sheet.model().saving(); });
    EXPECT_FALSE(sheet.model().valueIsFromClipboard());
    EXPECT_EQ(ending->text(), QStringLiteral("Ending of the key you entered: ...GbN5Wm"));
    clipboard->text = QStringLiteral("sk-") + QString(30, 'z') + QStringLiteral("Clip01");
    spin([&] { return sheet.model().valueIsFromClipboard(); });
    EXPECT_EQ(ending->text(), QStringLiteral("Ending matches your clipboard: ...Clip01"));
}

// A Polish desktop reads the provider rows of a first start in Polish: the
// connect button, the badge of an offer, its status line, an API account's
// spend line and the row menu.
TEST_F(ProvidersScreenTest, TheRowsOfAFirstStartReadPolish) {
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    namespace R = provider_row;
    EXPECT_EQ(R::connectionText(ProviderConnectionState::connect), QStringLiteral("Po\u0142\u0105cz"));
    EXPECT_EQ(R::connectionText(ProviderConnectionState::connected), QStringLiteral("Po\u0142\u0105czono"));
    ProviderInit offerInit;
    offerInit.kind = ProviderKind::subscription;
    offerInit.slug = "claude-subscription";
    offerInit.displayName = "Claude Subscription";
    offerInit.catalogueOffer = true;
    offerInit.enabled = false;
    const Provider offer(offerInit);
    EXPECT_EQ(R::planBadgeText(offer), QStringLiteral("SUBSKRYPCJA"));
    EXPECT_EQ(R::statusLine(offer, false), QStringLiteral("Jeszcze nie po\u0142\u0105czono."));
    Provider api = make(ProviderKind::api, "OpenAI API");
    api.vaultKey = "openai_admin_api_key";
    EXPECT_EQ(R::statusLine(api, false), QStringLiteral("Nie zapisano jeszcze klucza API."));
    api.apiSpendMTD = 12.5;
    const auto spend = R::statusLine(api, true, dateNow(), QLocale(QLocale::Polish, QLocale::Poland));
    ASSERT_TRUE(spend.has_value());
    EXPECT_TRUE(spend->endsWith(QStringLiteral(" w tym miesi\u0105cu"))) << spend->toStdString();
    EXPECT_TRUE(polish.unanswered().isEmpty()) << polish.unanswered().join(" | ").toStdString();
}

// The key sheet names the account it connects by its display name, "OpenAI
// API", never the vendor's "OpenAI" that also names the subscription; the
// vendor's site keeps the vendor's name.
TEST_F(ProvidersScreenTest, GuidedSheetNamesTheAccountItConnects) {
    Provider p = make(ProviderKind::api, "OpenAI API");
    p.vaultKey = "openai_admin_api_key";
    KeySheetServices s;
    s.providers = [p] { return std::vector<Provider>{p}; };
    auto clipboard = std::make_shared<FakeClipboard>();
    ConnectApiKeyGuidedSheet sheet("openai", s, clipboard, CorvaneStorageContext::current().standardDefaults());
    sheet.show();
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Connect OpenAI API"));
    QStringList texts;
    for (auto* l : sheet.findChildren<QLabel*>()) texts << l->text();
    for (auto* b : sheet.findChildren<QAbstractButton*>()) texts << b->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Open OpenAI in my browser"))) << texts.join(" | ").toStdString();
    for (const auto& t : texts) EXPECT_NE(t, QStringLiteral("Connect OpenAI")) << "the subscription's name";

    KeySheetServices none;
    none.providers = [] { return std::vector<Provider>{}; };
    ConnectApiKeyGuidedSheet bare("openai", none, clipboard, CorvaneStorageContext::current().standardDefaults());
    EXPECT_EQ(bare.windowTitle(), QStringLiteral("Connect OpenAI")) << "no record: the vendor's name";
}

// Every wrapped line of the guided sheet keeps the height its text needs, in
// every state a person brings it to: the how-to opened, a key detected with
// its technical details opened, an error line, the built-in browser form.
// The sheet grows to show it whole (within the screen) or its body scrolls.
TEST_F(ProvidersScreenTest, GuidedSheetKeepsEveryWrappedLineWholeAsItsPartsOpen) {
    Provider p = make(ProviderKind::api, "OpenAI");
    p.vaultKey = "openai_admin_api_key";
    enum class Step { howTo, detectedWithDetails, pastedWrongKey, builtInBrowser };
    const struct {
        std::vector<Step> steps;
        const char* name;
    } cases[] = {
        {{}, "as it opens"},
        {{Step::howTo}, "how-to open"},
        {{Step::howTo, Step::detectedWithDetails}, "how-to and technical details open"},
        {{Step::howTo, Step::detectedWithDetails, Step::pastedWrongKey}, "with an error line"},
        {{Step::builtInBrowser, Step::howTo, Step::detectedWithDetails}, "built-in browser form"},
    };
    for (const auto& c : cases) {
        auto defaults = CorvaneStorageContext::current().standardDefaults();
        defaults.remove(QStringLiteral("corvane.providerHowTo.expanded.openai"));
        defaults.setBool(QString::fromLatin1(ConnectApiKeyGuidedModel::embeddedBrowserKey), false);
        KeySheetServices s;
        s.providers = [p] { return std::vector<Provider>{p}; };
        auto clipboard = std::make_shared<FakeClipboard>();
        FakeWebView engine;
        GuidedSheetViews views;
        views.makeHowToPanel = [](const QString& slug, QWidget* parent) -> QWidget* {
            return ProviderHowToPanel::make(slug, parent);
        };
        views.webView = [&] { return static_cast<webview::Module*>(&engine); };
        ConnectApiKeyGuidedSheet sheet("openai", s, clipboard, defaults, nullptr, views);
        sheet.show();
        auto settle = [] {
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        };
        for (Step step : c.steps) {
            switch (step) {
            case Step::howTo:
                static_cast<ProviderHowToPanel*>(sheet.howToPanel())->toggle()->click();
                break;
            case Step::detectedWithDetails: {
                clipboard->text = QStringLiteral("sk-") + QString(30, 'z');
                spin([&] { return sheet.model().clipboardValue().has_value(); });
                QToolButton* details = nullptr;
                for (auto* b : sheet.findChildren<QToolButton*>())
                    if (b->text() == QStringLiteral("Technical details")) details = b;
                ASSERT_NE(details, nullptr) << c.name;
                details->click();
                break;
            }
            case Step::pastedWrongKey: {
                auto* field = sheet.findChild<QLineEdit*>(QStringLiteral("manualKeyField"));
                field->setFocus();
                QTest::keyClicks(field, QStringLiteral("not a key"));
                QTest::keyClick(field, Qt::Key_Return);
                break;
            }
            case Step::builtInBrowser: sheet.browserSwitch()->click(); break;
            }
            settle();
        }
        settle();
        if (const char* dir = std::getenv("CORVANE_SHEET_SHOTS"))
            sheet.grab().save(QStringLiteral("%1/api-key-guided-%2.png").arg(QString::fromUtf8(dir)).arg(&c - cases));
        int checked = 0;
        for (auto* label : sheet.findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&sheet) || !label->wordWrap() || label->text().isEmpty()) continue;
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << c.name << ": " << label->text().toStdString();
            ++checked;
        }
        EXPECT_GE(checked, 2) << c.name;
        if (c.steps.size() > 2 && c.steps[2] == Step::pastedWrongKey) {
            EXPECT_EQ(text(&sheet, "errorLine"),
                      QStringLiteral("Error: The pasted value does not match OpenAI's API key format."));
        }
        // Within the screen the whole body shows: nothing to scroll.
        auto* body = sheet.findChild<QScrollArea*>(QStringLiteral("sheetBody"));
        EXPECT_NE(body, nullptr) << c.name;
        if (body && sheet.height() < sheet.screen()->availableGeometry().height() * 9 / 10) {
            EXPECT_FALSE(body->verticalScrollBar()->isVisible()) << c.name;
        }
    }
}

TEST_F(ProvidersScreenTest, GuidedSheetLoadsTheBuiltInBrowserOnlyWhileItShowsIt) {
    Provider p = make(ProviderKind::api, "OpenAI");
    p.vaultKey = "openai_admin_api_key";
    KeySheetServices s;
    s.providers = [p] { return std::vector<Provider>{p}; };
    FakeWebView engine;
    int asked = 0;
    QStringList howToSlugs;
    GuidedSheetViews views;
    views.webView = [&] {
        ++asked;
        return static_cast<webview::Module*>(&engine);
    };
    views.webProfilePath = QStringLiteral("/profile");
    views.makeHowToPanel = [&](const QString& slug, QWidget* parent) -> QWidget* {
        howToSlugs << slug;
        return ProviderHowToPanel::make(slug, parent);
    };
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    const QString key = QString::fromLatin1(ConnectApiKeyGuidedModel::embeddedBrowserKey);
    auto clipboard = std::make_shared<FakeClipboard>();
    {
        ConnectApiKeyGuidedSheet sheet("openai-api", s, clipboard, defaults, nullptr, views);
        // The how-to of the slug without "-api"; no beta bar for a provider with a connector.
        EXPECT_EQ(howToSlugs, QStringList{QStringLiteral("openai")});
        EXPECT_TRUE(sheet.howToPanel());
        EXPECT_FALSE(sheet.feedbackBar());
        sheet.show();
        EXPECT_EQ(asked, 0) << "the own-browser form never asks for the engine";
        QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("useEmbeddedBrowserButton")), Qt::LeftButton);
        EXPECT_TRUE(defaults.boolValue(key, false));
        EXPECT_EQ(asked, 1);
        ASSERT_TRUE(sheet.browserView());
        EXPECT_TRUE(sheet.browserView()->widget()->isVisible());
        ASSERT_EQ(engine.loaded.size(), 1u);
        EXPECT_EQ(engine.loaded[0], QUrl(sheet.model().config().url));
        EXPECT_EQ(engine.profilePaths, QStringList{QStringLiteral("/profile")});
        EXPECT_GE(sheet.minimumHeight(), 620);
        QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("useExternalBrowserButton")), Qt::LeftButton);
        EXPECT_FALSE(defaults.boolValue(key, true));
        EXPECT_FALSE(sheet.browserView());
        EXPECT_EQ(engine.liveViews, 0) << "leaving the built-in form frees the page";
        EXPECT_TRUE(sheet.findChild<QPushButton*>(QStringLiteral("openBrowserButton"))->isVisible());
    }
    // The choice holds for the next sheet, which builds its view when it appears.
    defaults.setBool(key, true);
    ConnectApiKeyGuidedSheet next("openai", s, clipboard, defaults, nullptr, views);
    EXPECT_EQ(engine.views, 1);
    next.show();
    EXPECT_EQ(engine.views, 2);
    EXPECT_EQ(engine.liveViews, 1);
    QTest::keyClick(&next, Qt::Key_Escape);
    EXPECT_FALSE(next.isVisible());
}

// A beta subscription's connect action opens its web-view sheet, which shows
// the connector notice and then the coming-soon panel; a subscription that is
// not beta, or whose slug is no subscription's, keeps the "Coming soon" message.
TEST_F(ProvidersScreenTest, ConnectingABetaSubscriptionOpensItsWebViewSheet) {
    struct Case {
        const char* slug;
        bool beta;
        const char* sheetTitle;  // null: the "Coming soon" message
    };
    const Case cases[] = {
        {"gemini-subscription", true, "Connect Gemini"},
        {"grok-subscription", true, "Connect Grok"},
        {"gemini-subscription", false, nullptr},
        {"cursor-pro", true, nullptr},
    };
    KeychainVault::resetInMemoryStores();
    int browsers = 0;
    ConnectSheetServices services;
    services.credentials = std::make_shared<KeychainCredentialStore>();
    services.store = store.get();
    services.audit = noConnectionAudit();
    services.clipboard = std::make_shared<FakeClipboard>();
    services.webView = [&browsers]() -> webview::Module* {
        ++browsers;
        return nullptr;
    };
    bool firstSheet = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.slug) + (c.beta ? " beta" : ""));
        ProviderInit init;
        init.kind = ProviderKind::subscription;
        init.slug = c.slug;
        init.displayName = c.slug;
        init.isBeta = c.beta;
        store->setProviders({Provider(init)});
        ProviderSheets s = sheets();
        s.betaWebView = [&services](const std::string& slug, QWidget* parent) -> QDialog* {
            return new ConnectSubscriptionWebViewSheet(QString::fromStdString(slug), services, parent);
        };
        ProvidersScreen screen(*store, std::move(s), {});
        screen.show();
        auto* row = screen.row(store->providers()[0].id());
        ASSERT_TRUE(row);
        row->connectButton()->click();
        QDialog* presented = screen.presentedSheet();
        ASSERT_TRUE(presented);
        EXPECT_EQ(presented->windowModality(), Qt::WindowModal);
        auto* sheet = qobject_cast<ConnectSubscriptionWebViewSheet*>(presented);
        if (!c.sheetTitle) {
            EXPECT_FALSE(sheet);
            auto* box = qobject_cast<QMessageBox*>(presented);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Coming soon"));
            box->reject();
            spin([&] { return screen.presentedSheet() == nullptr; });
            continue;
        }
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->windowTitle(), QString::fromLatin1(c.sheetTitle));
        // The notice's consent is shared by every beta sheet.
        EXPECT_EQ(sheet->disclosureAccepted(), !firstSheet);
        if (firstSheet) sheet->acceptDisclosure();
        firstSheet = false;
        EXPECT_TRUE(sheet->showsComingSoon());
        auto* panel = sheet->findChild<QWidget*>(QStringLiteral("comingSoonPanel"));
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible());
        sheet->reject();
        spin([&] { return screen.presentedSheet() == nullptr; });
        EXPECT_EQ(KeychainVault::read(SubscriptionConnectConfig::forSlug(QString::fromLatin1(c.slug))
                                          .sessionAccount()
                                          .toStdString()),
                  std::nullopt);
    }
    EXPECT_EQ(browsers, 0);  // no browser was built, so nothing could be captured
}

TEST_F(ProvidersScreenTest, GuidedSheetOfABetaProviderReportsItsRefusalInTheFeedbackBar) {
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = "gemini-api";
    init.displayName = "Google Gemini";
    init.vaultKey = "gemini_api_key";
    init.isBeta = true;
    const Provider p(init);
    KeySheetServices s;
    s.providers = [p] { return std::vector<Provider>{p}; };
    GuidedSheetViews views;
    views.feedbackAddress = QStringLiteral("beta@example.invalid");
    std::vector<QUrl> mails;
    views.openUrl = [&](const QUrl& u) { mails.push_back(u); };
    ConnectApiKeyGuidedSheet sheet("gemini", s, std::make_shared<FakeClipboard>(),
                                   CorvaneStorageContext::current().standardDefaults(), nullptr, views);
    sheet.show();
    ASSERT_TRUE(sheet.feedbackBar());
    auto* field = sheet.findChild<QLineEdit*>(QStringLiteral("manualKeyField"));
    QTest::keyClicks(field, QString(30, 'a'));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(sheet.model().saveError());
    EXPECT_TRUE(sheet.model().saveError()->startsWith(QStringLiteral("BETA — connector coming soon.")));
    EXPECT_TRUE(sheet.findChild<QLabel*>(QStringLiteral("errorLine"))->isVisible());
    // The report is built when asked: it names the expected key id and carries the refusal.
    auto* bar = qobject_cast<BetaFeedbackBar*>(sheet.feedbackBar());
    ASSERT_TRUE(bar);
    QTest::mouseClick(bar->mailButton(), Qt::LeftButton);
    QTest::mouseClick(bar->copyButton(), Qt::LeftButton);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].scheme(), QStringLiteral("mailto"));
    const QString report = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(report.contains(QStringLiteral("gemini_api_key"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("connector coming soon"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QString(30, 'a'))) << "never the key";
    if (const char* dir = std::getenv("CORVANE_SHEET_SHOTS")) {
        QCoreApplication::processEvents();  // the bar's layout follows the copied text
        sheet.grab().save(QString(dir) + "/api-key-guided-beta.png");
    }
}

TEST_F(ProvidersScreenTest, GuidedSheetReturnInTheManualFieldSavesOnlyThatField) {
    Provider p = make(ProviderKind::api, "OpenAI");
    p.vaultKey = "openai_admin_api_key";
    KeySheetServices s;
    s.providers = [p] { return std::vector<Provider>{p}; };
    std::vector<std::string> tested;
    s.testKey = [&](const std::string&, const std::string& key) {
        tested.push_back(key);
        return ConnectionTestResult{false, std::nullopt, "no"};
    };
    auto clipboard = std::make_shared<FakeClipboard>();
    clipboard->text = QStringLiteral("sk-") + QString(30, 'z');
    ConnectApiKeyGuidedSheet sheet("openai", s, clipboard, CorvaneStorageContext::current().standardDefaults());
    sheet.show();
    spin([&] { return sheet.model().clipboardValue().has_value(); });
    auto* field = sheet.findChild<QLineEdit*>(QStringLiteral("manualKeyField"));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("not a key"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(sheet.model().saveError(), QStringLiteral("The pasted value does not match OpenAI's API key format."));
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet.model().saving()) << "the detected key was not saved by the same Return";
    EXPECT_TRUE(tested.empty());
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
    // Each sheet's history read ends before the stores it reads go.
    auto historyRead = [&] {
        QSignalSpy loaded(detail(), &ProviderDetailSheet::historyApplied);
        return detail()->historyLoaded() || loaded.wait(10'000);
    };

    // A request waits while the screen is hidden and is taken up when it appears.
    router.requestProviderDetail(QStringLiteral("claude-subscription"));
    EXPECT_FALSE(detail());
    screen.show();
    ASSERT_TRUE(detail());
    EXPECT_EQ(detail()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(screen.selectedProviderDetail(), claude.id());
    EXPECT_FALSE(router.providerDetailRequest());
    EXPECT_TRUE(historyRead());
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
    EXPECT_TRUE(historyRead());
    QTest::keyClick(detail(), Qt::Key_Escape);
    spin([&] { return screen.presentedSheet() == nullptr; });

    // A row's own action never opens the detail sheet.
    screen.connectProvider(first.id());
    EXPECT_FALSE(detail());
    EXPECT_FALSE(screen.selectedProviderDetail());
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

std::string secretToolLookup(const std::string& account) {
    FILE* p = ::popen(("secret-tool lookup service dev.fennory.corvane account " + account + " 2>/dev/null").c_str(),
                      "r");
    std::string out;
    char buffer[256];
    while (p && std::fgets(buffer, sizeof buffer, p)) out += buffer;
    if (p) ::pclose(p);
    return out;
}

// The API key sheet as a person uses it, against a real Secret Service
// (scripts/with-keyring): type, Return, and the desktop's keyring has it.
TEST(PasteKeySheetKeyring, SaveFromTheSheetIsInTheSystemKeyring) {
    if (const auto why = testing::usePrivateKeyringStorage(); !why.empty()) GTEST_SKIP() << why;
    static int argc = 1;
    static char name[] = "providers_screen_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    ASSERT_EQ(CorvaneStorageContext::current().keychainBackend(),
              CorvaneStorageContext::KeychainBackend::securityFramework);
    ProviderInit init;
    init.kind = ProviderKind::api;
    init.slug = "openai-api";
    init.displayName = "OpenAI";
    init.vaultKey = "openai_admin_api_key";
    const Provider provider(init);
    KeySheetServices s;
    s.credentials = std::make_shared<KeychainCredentialStore>();
    s.readSecret = [](const std::string& k) { return KeychainVault::read(k); };
    s.testKey = [](const std::string&, const std::string&) { return ConnectionTestResult{true, std::nullopt, "ok"}; };
    int refreshes = 0;
    s.refresh = [&](std::function<void()> done) {
        ++refreshes;
        done();
    };
    std::vector<std::function<void()>> dismissals;
    s.delayedCall = [&](int, std::function<void()> f) { dismissals.push_back(std::move(f)); };
    auto spin = [](const std::function<bool()>& done) {
        testing::runEventsUntil(done, std::chrono::seconds(30));
    };
    auto header = [](QWidget& sheet) {
        QStringList texts;
        for (auto* l : sheet.findChildren<QLabel*>()) texts << l->text();
        return texts;
    };

    PasteKeySheet sheet(provider, s);
    sheet.show();
    spin([&] { return header(sheet).contains(QStringLiteral("No key stored")); });
    EXPECT_TRUE(header(sheet).contains(QStringLiteral("No key stored")));
    auto* field = sheet.findChild<QLineEdit*>(QStringLiteral("keyField"));
    QTest::keyClicks(field, QStringLiteral("  sk-from-the-sheet-0123456789  "));
    QTest::keyClick(field, Qt::Key_Return);
    spin([&] { return refreshes == 1; });
    EXPECT_EQ(secretToolLookup("openai_admin_api_key"), "sk-from-the-sheet-0123456789");
    EXPECT_TRUE(header(sheet).contains(QStringLiteral("Key stored in keyring")));
    ASSERT_EQ(dismissals.size(), 1u);
    dismissals[0]();
    EXPECT_FALSE(sheet.isVisible());

    // A second sheet finds the stored key and removes it from the keyring.
    PasteKeySheet again(provider, s);
    again.show();
    spin([&] { return header(again).contains(QStringLiteral("Key stored in keyring")); });
    ASSERT_TRUE(again.removeButton()->isEnabled());
    QTest::mouseClick(again.removeButton(), Qt::LeftButton);
    spin([&] { return refreshes == 2; });
    EXPECT_EQ(secretToolLookup("openai_admin_api_key"), "");
    EXPECT_FALSE(again.isVisible());
}

}  // namespace
}  // namespace corvane
