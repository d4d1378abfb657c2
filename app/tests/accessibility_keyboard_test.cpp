// A keyboard and a screen reader alone, on a display with the desktop's
// accessibility bus: the refresh interval changed with arrows and Return,
// the notice's link reached with Tab and its Connect anyway taken with
// Space, a stepper's new value heard where the focus is, the focus back on
// a named control after each sheet, a focused row's new percent heard after
// a refresh, and the desktop widget named and pressed.
#include "app/tests/accessibility_fixture.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "app/screens/providers/ProviderRowWidget.h"
#include "app/screens/providers/ProvidersScreen.h"
#include "app/screens/providers/connect/ConnectClaudeAiSheet.h"
#include "app/screens/settings/SettingsScreen.h"
#include "shared/kit/DeepLinkRoute.h"
#include "shared/kitwidgets/AccessibleFace.h"
#include "shared/kitwidgets/SettingsKit.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "testing/english_locale.h"
#include "widget/host/TimelineProvider.h"
#include "widget/host/WidgetWindow.h"
#include "widget/views/WidgetViewModel.h"

namespace corvane {
namespace {

using testing::AccessibilityFixture;

// What the program tells a screen reader, event by event, with the texts
// the object had at that moment.
class Heard {
public:
    struct Event {
        QAccessible::Event type;
        QObject* object;
        QString name, description, value;
    };
    Heard() {
        current() = this;
        previous_ = QAccessible::installUpdateHandler(&record);
    }
    ~Heard() {
        QAccessible::installUpdateHandler(previous_);
        current() = nullptr;
    }
    bool any(QAccessible::Event type, const QObject* object, const std::function<bool(const Event&)>& also = {}) const {
        return std::any_of(events.begin(), events.end(), [&](const Event& e) {
            return e.type == type && e.object == object && (!also || also(e));
        });
    }
    std::vector<Event> events;

private:
    static Heard*& current() {
        static Heard* heard = nullptr;
        return heard;
    }
    static void record(QAccessibleEvent* event) {
        Heard* self = current();
        if (!self) return;
        Event e{event->type(), event->object(), {}, {}, {}};
        if (QAccessibleInterface* iface = event->accessibleInterface()) {
            e.name = iface->text(QAccessible::Name);
            e.description = iface->text(QAccessible::Description);
            e.value = iface->text(QAccessible::Value);
        }
        if (event->type() == QAccessible::ValueChanged)
            e.value = static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
        self->events.push_back(std::move(e));
    }
    QAccessible::UpdateHandler previous_ = nullptr;
};

// Takes the links the program opens instead of the desktop's browser.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    OpenedLinks() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~OpenedLinks() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

class AccessibilityKeyboardTest : public AccessibilityFixture {
protected:
    void SetUp() override {
        AccessibilityFixture::SetUp();
        // The bridge switches itself on once the accessibility bus answers.
        spinUntil([] { return QAccessible::isActive(); });
        ASSERT_TRUE(QAccessible::isActive()) << "no accessibility bus on this display";
    }
    // Shown and given the keyboard, as the window manager gives it.
    static void activate(QWidget& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 5000));
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // Tab until `done` holds, at most a page's worth of stops.
    static bool tabUntil(QWidget& window, const std::function<bool()>& done) {
        for (int i = 0; i < 40 && !done(); ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
            settle();
        }
        return done();
    }
    const testing::ScopedEnglishLocale english_;
};

TEST_F(AccessibilityKeyboardTest, TheRefreshIntervalIsChangedWithArrowsAndReturnOrSpace) {
    SettingsView view(services_, QStringLiteral("data"));
    view.resize(1180, 820);
    activate(view);
    auto* picker = view.findChild<SettingsChoiceControl*>(QStringLiteral("settings-refresh-interval-picker"));
    ASSERT_NE(picker, nullptr);
    auto* button = picker->selectorButton();
    button->setFocus(Qt::TabFocusReason);
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    auto interval = [&] { return defaults.doubleValue(QStringLiteral("halvorin.refresh.intervalMin"), 5); };
    Heard heard;

    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space)}) {
        SCOPED_TRACE(key);
        const double before = interval();
        QTest::keyClick(button, Qt::Key_Space);
        auto* sheet = qobject_cast<SettingsSelectionSheet*>(picker->sheet());
        ASSERT_NE(sheet, nullptr) << "Space opens the list";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        QListWidget* list = sheet->list();
        spinUntil([&] { return focused() == list; });
        ASSERT_EQ(focused(), list) << "the list takes the keyboard";
        // It opens on the current choice, which is read as chosen.
        ASSERT_NE(list->currentItem(), nullptr);
        EXPECT_EQ(list->currentItem()->data(Qt::UserRole).toDouble(), before);
        EXPECT_TRUE(list->currentItem()->isSelected() || list->selectionModel()->isSelected(list->currentIndex()));
        QTest::keyClick(list, Qt::Key_Down);
        const double next = list->currentItem()->data(Qt::UserRole).toDouble();
        ASSERT_NE(next, before);
        QTest::keyClick(list, Qt::Key(key));
        spinUntil([&] { return !picker->sheet() && focused() == button; });
        EXPECT_EQ(picker->sheet(), nullptr) << "the choice closes the list";
        EXPECT_EQ(interval(), next);
        // Back on the button that opened it, which reads the new choice.
        EXPECT_EQ(focused(), button);
        EXPECT_TRUE(heard.any(QAccessible::Focus, button));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Value), picker->selectedTitle());
    }
}

TEST_F(AccessibilityKeyboardTest, TheNoticesLinkIsReachedWithTabAndSpaceOnConnectAnywayGoesOn) {
    OpenedLinks links;
    ConnectClaudeAiSheet sheet(sheetServices());
    activate(sheet);
    auto* link = sheet.findChild<QPushButton*>(QStringLiteral("privacyPolicyLink"));
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(tabUntil(sheet, [&] { return focused() == link; })) << "Tab never reaches the Privacy Policy";
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(link);
    EXPECT_EQ(read->role(), QAccessible::Link);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Privacy Policy"));
    QTest::keyClick(link, Qt::Key_Return);
    ASSERT_EQ(links.urls.size(), 1u) << "Return opens the link, not the notice's default button";
    EXPECT_EQ(links.urls[0], UnofficialConnectorDisclosure::privacyPolicyURL());
    EXPECT_FALSE(sheet.disclosureAccepted());

    auto* connectAnyway = sheet.findChild<QPushButton*>(QStringLiteral("connectAnyway"));
    ASSERT_TRUE(tabUntil(sheet, [&] { return focused() == connectAnyway; }));
    QTest::keyClick(connectAnyway, Qt::Key_Space);
    settle();
    // The notice gives way to the sign-in, in the same open sheet.
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(sheet.disclosureAccepted());
    EXPECT_EQ(sheet.findChild<QStackedWidget*>()->currentIndex(), 1);
    EXPECT_NE(focused(), nullptr) << "the keyboard is somewhere in the sign-in";
    EXPECT_EQ(focused() ? focused()->window() : nullptr, &sheet);
}

TEST_F(AccessibilityKeyboardTest, AStepperSaysItsNewValueWhereTheFocusIs) {
    SettingsView view(services_, QStringLiteral("alerts"));
    view.resize(1180, 820);
    activate(view);
    SettingsStepper* first = nullptr;
    spinUntil([&] {
        first = view.findChild<SettingsStepper*>(QStringLiteral("alerts-first-alert"));
        return first && first->upButton()->isEnabled();
    });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->upButton()->accessibleName(), QStringLiteral("Increase first alert"));
    EXPECT_EQ(first->downButton()->accessibleName(), QStringLiteral("Decrease first alert"));
    // One Tab stop, the stepper itself, not its buttons.
    ASSERT_TRUE(tabUntil(view, [&] { return focused() == first; }));
    Heard heard;
    const int before = first->value();
    QTest::keyClick(first, Qt::Key_Up);
    QTest::keyClick(first, Qt::Key_Up);
    settle();
    ASSERT_EQ(view.findChild<SettingsStepper*>(QStringLiteral("alerts-first-alert")), first);
    const int after = first->value();
    ASSERT_GT(after, before);
    EXPECT_EQ(focused(), first);
    const QString said = first->label()->text();
    EXPECT_TRUE(said.contains(QString::number(after))) << said.toStdString();
    // Said as the focused spin box's new value.
    EXPECT_TRUE(heard.any(QAccessible::ValueChanged, first,
                          [&](const Heard::Event& e) { return e.value == QString::number(after); }));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(first)->role(), QAccessible::SpinBox);
    // Home and End reach its bounds; Down from the least changes nothing.
    QTest::keyClick(first, Qt::Key_Home);
    const int least = first->value();
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_EQ(first->value(), least);
    QTest::keyClick(first, Qt::Key_End);
    EXPECT_GT(first->value(), least);
    EXPECT_FALSE(first->upButton()->isEnabled());
    EXPECT_EQ(focused(), first);
}

TEST_F(AccessibilityKeyboardTest, TheFocusComesBackToANamedControlAfterEachSheet) {
    auto screen = section("providers");
    activate(*screen);
    auto& providers = static_cast<ProvidersScreen&>(*screen);
    const QUuid claude = store->providers()[0].id();
    Heard heard;

    // The detail sheet, opened with Return on a row and closed with its Close.
    providers.row(claude)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(providers.row(claude), Qt::Key_Return);
    QDialog* detail = providers.presentedSheet();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail));
    detail->findChildren<QPushButton*>(QStringLiteral("provider-detail-done")).front()->click();
    spinUntil([&] { return focused() == providers.row(claude); });
    EXPECT_EQ(focused(), providers.row(claude));
    EXPECT_TRUE(heard.any(QAccessible::Focus, providers.row(claude),
                          [](const Heard::Event& e) { return e.name == QStringLiteral("Open Claude details"); }));

    // The cookie walkthrough, from the row's connect button, saved.
    CorvaneStorageContext::current().standardDefaults().setBool(
        UnofficialConnectorDisclosureStore::key(UnofficialConnectorKind::claudeAiCookie), true);
    auto* connect = providers.row(claude)->findChild<QPushButton*>(QStringLiteral("connectButton"));
    connect->setFocus(Qt::TabFocusReason);
    QTest::keyClick(connect, Qt::Key_Space);
    QDialog* signIn = providers.presentedSheet();
    ASSERT_NE(signIn, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(signIn));
    signIn->findChild<QPushButton*>(QStringLiteral("pasteCookieButton"))->click();
    QDialog* walkthrough = nullptr;
    spinUntil([&] {
        walkthrough = signIn->findChild<QDialog*>(QStringLiteral("pasteClaudeAiCookieSheet"));
        return walkthrough && walkthrough->isVisible();
    });
    ASSERT_NE(walkthrough, nullptr);
    walkthrough->findChild<QLineEdit*>(QStringLiteral("cookieField"))->setText(QStringLiteral("sk-ant-sid01-") + QString(60, 'c'));
    walkthrough->findChild<QLineEdit*>(QStringLiteral("orgField"))->setText(QStringLiteral("a1b2c3d4-0000-4abc-9def-0123456789ab"));
    heard.events.clear();
    walkthrough->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    spinUntil([&] { return !providers.presentedSheet() && focused() && focused()->window() == screen.get(); });
    ASSERT_EQ(providers.presentedSheet(), nullptr) << "saving closes the walkthrough and the sign-in";
    ASSERT_NE(focused(), nullptr) << "the focus went nowhere";
    EXPECT_EQ(focused()->window(), screen.get());
    const auto focusEvents = std::count_if(heard.events.begin(), heard.events.end(), [&](const Heard::Event& e) {
        return e.type == QAccessible::Focus && e.object == focused() && !e.name.isEmpty();
    });
    EXPECT_GE(focusEvents, 1) << "no focus event, or one without a name";
}

TEST_F(AccessibilityKeyboardTest, AFocusedRowSaysItsNewPercentAfterARefresh) {
    auto screen = section("providers");
    activate(*screen);
    auto& providers = static_cast<ProvidersScreen&>(*screen);
    const QUuid claude = store->providers()[0].id();
    ProviderRowWidget* row = providers.row(claude);
    row->setFocus(Qt::TabFocusReason);
    Heard heard;
    fiveHour_ = 95;
    refreshOnce();
    settle();
    EXPECT_EQ(providers.row(claude), row) << "the row stays where the focus is";
    EXPECT_EQ(focused(), row);
    EXPECT_TRUE(row->accessibleDescription().contains(QStringLiteral("95%"))) << row->accessibleDescription().toStdString();
    EXPECT_TRUE(heard.any(QAccessible::DescriptionChanged, row,
                          [](const Heard::Event& e) { return e.description.contains(QStringLiteral("95%")); }));
}

TEST_F(AccessibilityKeyboardTest, TheDesktopWidgetIsOneNamedButtonReadRowByRow) {
    SpendTimelineProvider timeline({.clock = [] { return dateNow(); },
                                    .loadSnapshot = [] { return SpendSnapshot::load(); },
                                    .sharedDefaults = [this] { return std::optional(suite("group", group_)); }});
    WidgetDisplayIntent intent;
    intent.mode = WidgetDisplayMode::customWindows;
    WidgetWindow window(QStringLiteral("w1"), WidgetFamily::systemMedium,
                        timeline.snapshot(intent, {WidgetFamily::systemMedium, false}), {});
    std::vector<QUrl> opened;
    QObject::connect(&window, &WidgetWindow::linkActivated, [&](const QUrl& url) { opened.push_back(url); });
    activate(window);
    window.setFocus(Qt::ActiveWindowFocusReason);
    settle();
    SpendWidgetView* view = window.view();
    EXPECT_EQ(focused(), view) << "the keyboard reaches the widget's own view";
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(view);
    EXPECT_EQ(read->role(), QAccessible::Button);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Open Corvane"));
    // Its rows, each a sentence the row's link opens.
    const auto rows = kit::accessibleParts(view);
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const kit::AccessiblePart& p) {
        return p.name.startsWith(QStringLiteral("Claude, 5-hour session limit, 9% used, resets in 3 h "));
    })) << rows.front().name.toStdString();
    ASSERT_GT(read->childCount(), 0);
    QAccessibleInterface* first = read->child(0);
    ASSERT_NE(first->actionInterface(), nullptr);
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    read->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 3u);
    QList<QUrl> providerLinks;
    for (const auto& p : store->providers()) providerLinks << CorvaneDeepLinkRoute::providerURL(QString::fromStdString(p.slug));
    EXPECT_TRUE(providerLinks.contains(opened[0])) << "a row opens its provider: " << opened[0].toString().toStdString();
    EXPECT_EQ(opened[1], view->tapURL());
    EXPECT_EQ(opened[2], view->tapURL());
}

}  // namespace
}  // namespace corvane

#include "accessibility_keyboard_test.moc"
