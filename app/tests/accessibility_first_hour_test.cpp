// A person's first hour with the keyboard alone, checked as a screen reader
// hears it over the desktop's accessibility bus: the first-run sheet
// finished with Return, every Settings control reached with Tab and changed
// with the keys of its role (Space on a switch, the arrows in a segmented
// choice and on a stepper, Space, Down and Return in a choice box), the new
// value read off the bus where the focus is; an estimated price confirmed
// from its chip; a detail sheet opened with Return and put away with Escape,
// the focus back on its row. In the desktop's language (Polish in the
// suite's Polish run).
#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include "app/onboarding/OnboardingDialog.h"
#include "app/refresh/UsageRefreshSingleFlight.h"
#include "app/screens/providers/ProviderRowWidget.h"
#include "app/screens/providers/ProvidersScreen.h"
#include "app/tests/accessibility_fixture.h"
#include "app/screens/settings/SettingsScreen.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/SettingsKit.h"
#include "shared/settings/SettingsSections.h"
#include "testing/atspi_bus.h"

namespace corvane {
namespace {

using testing::AtSpiBus;
using testing::BusNode;

class FirstHourTest : public testing::AccessibilityFixture {
protected:
    void SetUp() override {
        AccessibilityFixture::SetUp();
        speakTheDesktopsLanguage();
        spinUntil([] { return QAccessible::isActive(); });
        ASSERT_TRUE(QAccessible::isActive()) << "no accessibility bus on this display";
        bus_ = AtSpiBus::open();
        ASSERT_TRUE(bus_) << "this process is not on the accessibility bus";
    }
    static void activate(QWidget& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 5000));
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    static void key(Qt::Key k, QWidget* fallback) {
        QTest::keyClick(focused() ? focused() : fallback, k);
        settle();
    }
    static QAccessible::Role role(QWidget* w) {
        auto* iface = QAccessible::queryAccessibleInterface(w);
        return iface ? iface->role() : QAccessible::NoRole;
    }
    // What a reader gets of a control as its current value.
    static QString valueOf(const BusNode& n) {
        if (n.role == QLatin1String("combo box")) return n.text;
        if (n.value) return QString::number(*n.value);
        return n.has("checked") ? QStringLiteral("checked") : QStringLiteral("not checked");
    }
    // The refresh a saved credential starts ends before the test does (it
    // reads the fixture's stores): quiet for a few rounds in a row.
    void waitForTheRefreshSavingStarted() {
        for (int quiet = 0; quiet < 5;) {
            settle();
            quiet = UsageRefreshSingleFlight::shared().isBusy() ? 0 : quiet + 1;
            if (quiet == 0) QTest::qWait(10);
        }
    }
    std::optional<AtSpiBus> bus_;
};

TEST_F(FirstHourTest, TheFirstRunSheetIsFinishedWithReturnEachStepNamed) {
    bool finished = false;
    OnboardingDialog dialog(onboarding::PageFacts{}, [&] { finished = true; });
    activate(dialog);
    for (int step = 0; step < 8 && dialog.isVisible(); ++step) {
        SCOPED_TRACE(step);
        // Where Return goes, the bus names it.
        const BusNode forward = bus_->read(dialog.forwardButton());
        EXPECT_EQ(forward.role, QStringLiteral("push button"));
        EXPECT_EQ(forward.name, dialog.forwardButton()->text());
        // The first Tab stop of the page is a named control, no page of its own.
        key(Qt::Key_Tab, &dialog);
        ASSERT_NE(focused(), nullptr);
        const BusNode stop = bus_->read(focused());
        EXPECT_FALSE((stop.labelledBy.join(QString()) + stop.name).trimmed().isEmpty()) << stop.role.toStdString();
        EXPECT_NE(stop.role, QStringLiteral("scroll pane"));
        QTest::keyClick(&dialog, Qt::Key_Return);
        settle();
    }
    EXPECT_TRUE(finished);
    EXPECT_FALSE(dialog.isVisible());
}

// Each Settings page, Tab by Tab: every stop is named on the bus and ringed,
// the stops go down the page as they are shown, and every control whose
// role has keys is changed with them, the bus telling its new value.
TEST_F(FirstHourTest, EverySettingsControlIsChangedWithItsKeysAndReadsItsNewValue) {
    // A sheet or a menu a control opens is answered as a person would:
    // the list's next choice taken, any other window put away with Escape.
    QTimer answer;
    answer.setInterval(40);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        }
    });
    answer.start();
    // The ring the program draws around the keyboard's control.
    kit::KeyboardFocus keyboard;
    int changed = 0;
    for (const auto id : SettingsSections::sidebarSections()) {
        const QString page = SettingsSections::title(id);
        SCOPED_TRACE(page.toStdString());
        SettingsView view(services_, SettingsSections::rawValue(id));
        view.resize(1180, 820);
        activate(view);
        settle();
        view.sidebar()->setFocus(Qt::TabFocusReason);
        QList<QWidget*> seen;
        for (int i = 0; i < 90; ++i) {
            key(Qt::Key_Tab, &view);
            QWidget* at = focused();
            ASSERT_NE(at, nullptr) << "the focus went nowhere";
            if (at == view.sidebar() || seen.contains(at)) break;  // round the page
            // In the order they are read: down the page, a row from its start.
            QWidget* content = view.findChild<QScrollArea*>(QStringLiteral("settings-detail"))->widget();
            const QRect here(at->mapTo(content, QPoint(0, 0)), at->size());
            if (!seen.isEmpty() && seen.back()->isVisible() && content->isAncestorOf(seen.back())) {
                const QRect was(seen.back()->mapTo(content, QPoint(0, 0)), seen.back()->size());
                const bool sameRow = here.top() < was.bottom() && was.top() < here.bottom();
                EXPECT_TRUE(sameRow ? here.left() >= was.left() : here.top() >= was.bottom() - 2)
                    << "Tab goes back up the page, from \"" << seen.back()->accessibleName().toStdString() << "\" to \""
                    << at->accessibleName().toStdString() << "\"";
            }
            seen << at;
            const BusNode before = bus_->read(at);
            const QString where = page + QStringLiteral(": ") + before.role + QStringLiteral(" \"") + before.name +
                                  QStringLiteral("\"");
            EXPECT_FALSE((before.labelledBy.join(QString()) + before.name).trimmed().isEmpty())
                << "a Tab stop without a name: " << where.toStdString();
            EXPECT_TRUE(before.has("focused")) << where.toStdString();
            if (kit::takesFocusRing(at)) EXPECT_EQ(keyboard.ringedWidget(), at) << "no ring: " << where.toStdString();
            Qt::Key press = Qt::Key_unknown;
            const QAccessible::Role r = role(at);
            auto* button = qobject_cast<QAbstractButton*>(at);
            if (r == QAccessible::RadioButton) press = Qt::Key_Right;
            else if (r == QAccessible::SpinBox || r == QAccessible::Slider)
                press = Qt::Key_Up;
            else if (r == QAccessible::CheckBox || (button && button->isCheckable() && r == QAccessible::Button))
                press = Qt::Key_Space;
            else if (r == QAccessible::ComboBox && before.childCount > 1)
                press = Qt::Key_Space;
            if (press == Qt::Key_unknown) continue;
            // The background-sync switch shows what the user manager answers, and
            // this bus has none: it goes back with a note (its own tests cover it).
            if (at->parentWidget() && at->parentWidget()->objectName() == QLatin1String("settings-background-sync"))
                continue;
            if (r == QAccessible::RadioButton && button && button->group()) {
                int choosable = 0;
                for (auto* b : button->group()->buttons()) choosable += b->isEnabled() && !b->isHidden();
                if (choosable < 2) continue;
            }
            if (r == QAccessible::Slider) press = Qt::Key_Right;
            QPointer<QWidget> control = at;
            auto choice = [&] {
                auto* iface = control ? QAccessible::queryAccessibleInterface(control) : nullptr;
                return iface ? iface->text(QAccessible::Value) : QString();
            };
            const QString was = choice();
            key(press, at);
            // A choice box opens its list (a sheet, or a menu the timer answers):
            // the next choice, taken with Return.
            if (r == QAccessible::ComboBox) {
                auto sheetList = [&] {
                    auto* list = qobject_cast<QListWidget*>(focused());
                    return list && list->window() != &view ? list : nullptr;
                };
                QTest::qWaitFor([&] { return QApplication::activePopupWidget() || sheetList() || choice() != was; }, 3000);
                if (QListWidget* list = sheetList()) {
                    QTest::keyClick(list, list->currentRow() + 1 < list->count() ? Qt::Key_Down : Qt::Key_Up);
                    QTest::keyClick(list, Qt::Key_Return);
                }
                QTest::qWaitFor([&] {
                    return !QApplication::activePopupWidget() && focused() && focused()->window() == &view &&
                           choice() != was;
                }, 5000);
            }
            settle();
            ASSERT_NE(focused(), nullptr) << where.toStdString();
            EXPECT_EQ(focused()->window(), &view) << "the focus left the page: " << where.toStdString();
            // A stepper at its top steps down instead.
            if (r == QAccessible::SpinBox && focused() == control && bus_->read(focused()).value == before.value) {
                key(Qt::Key_Down, focused());
                key(Qt::Key_Down, focused());
            }
            // Where the focus is now (the same control, or the segment chosen) reads the new value.
            const BusNode after = bus_->read(focused());
            if (r == QAccessible::RadioButton) {
                EXPECT_NE(focused(), control.data()) << where.toStdString();
                EXPECT_TRUE(after.has("checked")) << where.toStdString();
            } else {
                EXPECT_NE(valueOf(after), valueOf(before)) << where.toStdString();
            }
            EXPECT_TRUE(after.has("focused")) << where.toStdString();
            ++changed;
            if (qEnvironmentVariableIsSet("CORVANE_DUMP_BUS"))
                fprintf(stderr, "%s: %s -> %s\n", qPrintable(where), qPrintable(valueOf(before)),
                        qPrintable(valueOf(after)));
        }
        EXPECT_GT(seen.size(), 1) << "Tab reaches nothing on the page";
    }
    EXPECT_GT(changed, 10);
}

// From the Providers screen, after a refresh drew it again: the estimated
// price's chip opens the price to confirm; Return on a row opens its details, Escape puts them away and the
// focus is back on the row.
TEST_F(FirstHourTest, TheEstimateChipAndADetailSheetAreUsedWithTheKeys) {
    auto screen = section("providers");
    activate(*screen);
    auto& providers = static_cast<ProvidersScreen&>(*screen);
    const Provider claude = store->providers()[0];
    ProviderRowWidget* row = providers.row(claude.id());
    ASSERT_NE(row, nullptr);

    const QString chipName = QCoreApplication::translate("corvane::ProviderRowWidget", "%1, %2")
                                 .arg(QCoreApplication::translate("ProviderRow", "\u2248 estimate"),
                                      QString::fromStdString(claude.displayName));
    // A refresh first: the row drawn again in place, its chip kept.
    fiveHour_ = 33;
    refreshOnce();
    settle();
    ASSERT_EQ(providers.row(claude.id()), row);
    row->setFocus(Qt::TabFocusReason);
    QPushButton* chip = nullptr;
    for (int i = 0; i < 12 && !chip; ++i) {
        key(Qt::Key_Tab, screen.get());
        if (auto* b = qobject_cast<QPushButton*>(focused()); b && b->accessibleName() == chipName) chip = b;
    }
    ASSERT_NE(chip, nullptr) << "Tab does not reach " << chipName.toStdString();
    EXPECT_EQ(bus_->read(chip).role, QStringLiteral("push button"));
    key(Qt::Key_Space, chip);
    QDialog* edit = providers.presentedSheet();
    ASSERT_NE(edit, nullptr) << "the chip does nothing";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(edit));
    spinUntil([&] { return focused() && focused()->window() == edit; });
    QTest::keyClick(focused() ? focused() : edit, Qt::Key_Escape);
    spinUntil([&] { return !providers.presentedSheet() && focused() == chip; });
    EXPECT_EQ(providers.presentedSheet(), nullptr) << "Escape leaves the sheet open";

    row->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return, row);
    QDialog* detail = providers.presentedSheet();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail));
    spinUntil([&] { return focused() && focused()->window() == detail; });
    // Where the focus lands when it opens is a named control, no page of its own.
    ASSERT_NE(focused(), nullptr);
    const BusNode first = bus_->read(focused());
    EXPECT_NE(first.role, QStringLiteral("scroll pane"));
    EXPECT_FALSE(first.name.trimmed().isEmpty()) << first.role.toStdString();
    QTest::keyClick(focused(), Qt::Key_Escape);
    spinUntil([&] { return !providers.presentedSheet() && focused() == row; });
    EXPECT_EQ(providers.presentedSheet(), nullptr) << "Escape leaves the details open";
    EXPECT_EQ(focused(), row);
    EXPECT_TRUE(bus_->read(row).has("focused"));
}

// An API key connected from its row with the keyboard alone: Space on the
// row's Reconnect, Tab to the field, the key typed, Tab to its Save, Space;
// the key is kept, Escape puts the sheet away and the focus is back on a
// named control of the screen.
TEST_F(FirstHourTest, AKeyIsConnectedFromItsRowWithTheKeys) {
    auto screen = section("providers");
    activate(*screen);
    auto& providers = static_cast<ProvidersScreen&>(*screen);
    const Provider openai = store->providers()[2];
    ProviderRowWidget* row = providers.row(openai.id());
    ASSERT_NE(row, nullptr);
    auto* connect = row->findChild<QPushButton*>(QStringLiteral("connectButton"));
    ASSERT_NE(connect, nullptr);
    row->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        key(Qt::Key_Tab, screen.get());
        return focused() == connect;
    }, 5000)) << "Tab does not reach the row's connect button";
    EXPECT_EQ(bus_->read(connect).name, connect->accessibleName());
    key(Qt::Key_Space, connect);
    QDialog* sheet = providers.presentedSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    auto tabTo = [&](const char* objectName) {
        for (int i = 0; i < 30; ++i) {
            if (focused() && focused()->objectName() == QLatin1String(objectName)) return true;
            key(Qt::Key_Tab, sheet);
            EXPECT_TRUE(focused() && focused()->window() == sheet) << "Tab left the sheet";
        }
        return false;
    };
    ASSERT_TRUE(tabTo("manualKeyField"));
    const BusNode field = bus_->read(focused());
    EXPECT_FALSE(field.name.isEmpty());
    const std::string typed = "sk-admin-" + std::string(24, 'k') + "Kb0ard";
    QTest::keyClicks(focused(), QString::fromStdString(typed));
    ASSERT_TRUE(tabTo("savePastedButton"));
    EXPECT_EQ(bus_->read(focused()).role, QStringLiteral("push button"));
    key(Qt::Key_Space, focused());
    // Saved, said in the sheet; Escape puts it away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return KeychainVault::read("openai_admin_key") == typed; }, 10000));
    ASSERT_NE(focused(), nullptr);
    QTest::keyClick(focused(), Qt::Key_Escape);
    QTest::qWaitFor([&] { return !providers.presentedSheet() && focused() && focused()->window() == screen.get(); },
                    5000);
    ASSERT_EQ(providers.presentedSheet(), nullptr) << "Escape leaves the sheet open";
    EXPECT_EQ(KeychainVault::read("openai_admin_key"), typed);
    ASSERT_NE(focused(), nullptr) << "the focus went nowhere";
    EXPECT_EQ(focused()->window(), screen.get());
    EXPECT_FALSE(bus_->read(focused()).name.isEmpty());
    waitForTheRefreshSavingStarted();
}

// Claude connected from its row with the keyboard alone: the unofficial
// connector's notice taken with Connect anyway, the sign-in's paste choice,
// the cookie and organization typed, Save; everything closes, the cookie is
// kept and the focus is back on a named control of the screen.
TEST_F(FirstHourTest, ClaudeIsConnectedFromItsRowWithTheKeys) {
    auto screen = section("providers");
    activate(*screen);
    auto& providers = static_cast<ProvidersScreen&>(*screen);
    const QUuid claude = store->providers()[0].id();
    auto* connect = providers.row(claude)->findChild<QPushButton*>(QStringLiteral("connectButton"));
    ASSERT_NE(connect, nullptr);
    providers.row(claude)->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 10 && focused() != connect; ++i) key(Qt::Key_Tab, screen.get());
    ASSERT_EQ(focused(), connect) << "Tab does not reach the row's connect button";
    key(Qt::Key_Space, connect);
    // Tab within the window on top to the control of that name (or text), then Space or typing.
    auto top = [] { return QApplication::activeWindow(); };
    auto tabTo = [&](const std::function<bool(QWidget*)>& is) {
        for (int i = 0; i < 40; ++i) {
            if (focused() && is(focused())) return true;
            QWidget* at = focused() ? focused() : top();
            if (!at) return false;
            QTest::keyClick(at, Qt::Key_Tab);
            settle();
        }
        return false;
    };
    auto named = [](const char* objectName) {
        return [objectName](QWidget* w) { return w->objectName() == QLatin1String(objectName); };
    };
    // The notice, where this computer has not taken it yet.
    QTest::qWaitFor([&] { return top() && top() != screen.get(); }, 5000);
    ASSERT_NE(top(), screen.get()) << "Space on Connect opens nothing";
    if (tabTo(named("connectAnyway"))) {
        EXPECT_EQ(bus_->read(focused()).name, static_cast<QPushButton*>(focused())->text());
        key(Qt::Key_Space, focused());
    }
    ASSERT_TRUE(tabTo(named("pasteCookieButton"))) << "the sign-in's paste choice is not reached";
    key(Qt::Key_Space, focused());
    QTest::qWaitFor([&] { return focused() && focused()->window()->objectName() == QLatin1String("pasteClaudeAiCookieSheet"); },
                    5000);
    const QString cookie = QStringLiteral("sk-ant-sid01-") + QString(60, 'k');
    ASSERT_TRUE(tabTo(named("cookieField")));
    EXPECT_FALSE(bus_->read(focused()).name.isEmpty());
    QTest::keyClicks(focused(), cookie);
    ASSERT_TRUE(tabTo(named("orgField")));
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused(), QStringLiteral("a1b2c3d4-0000-4abc-9def-0123456789ab"));
    ASSERT_TRUE(tabTo(named("saveButton")));
    key(Qt::Key_Space, focused());
    QTest::qWaitFor([&] { return !providers.presentedSheet() && focused() && focused()->window() == screen.get(); },
                    10000);
    EXPECT_EQ(providers.presentedSheet(), nullptr) << "saving leaves a sheet open";
    EXPECT_EQ(KeychainVault::read("claude_ai_session_cookie"), cookie.toStdString());
    ASSERT_NE(focused(), nullptr) << "the focus went nowhere";
    EXPECT_EQ(focused()->window(), screen.get());
    EXPECT_FALSE(bus_->read(focused()).name.isEmpty());
    waitForTheRefreshSavingStarted();
}

}  // namespace
}  // namespace corvane
