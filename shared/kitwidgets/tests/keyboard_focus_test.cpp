// The kit's keyboard answers: the focus ring a keyboard user follows through
// a window, and Return on a focused button.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit_widgets_test_support.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/KitPalette.h"

namespace {

using corvane::kit::KeyboardFocus;

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

void pressTab(bool back = false) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    settle();
}

QWidget* ring(QWidget& window) { return window.findChild<QWidget*>(QStringLiteral("keyboardFocusRing")); }

// The ring's rectangle in the window: around the control, or none.
QRect ringRect(QWidget& window) {
    QWidget* r = ring(window);
    return r && r->isVisible() ? r->geometry() : QRect();
}

QRect inWindow(QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// A person's window: buttons, a text field, a flat button styled like a
// provider row's pill (a style sheet, no focus frame of its own), and a list
// that scrolls.
struct FocusWindow {
    QWidget window;
    QPushButton* first;
    QLineEdit* field;
    QPushButton* pill;
    QScrollArea* scroll;
    std::vector<QPushButton*> listed;
    QToolButton* last;
    FocusWindow() {
        auto* v = new QVBoxLayout(&window);
        first = new QPushButton(QStringLiteral("First"));
        field = new QLineEdit;
        pill = new QPushButton(QStringLiteral("Connect"));
        pill->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        scroll = new QScrollArea;
        scroll->setFocusPolicy(Qt::NoFocus);
        auto* content = new QWidget;
        auto* cv = new QVBoxLayout(content);
        for (int i = 0; i < 12; ++i) {
            listed.push_back(new QPushButton(QStringLiteral("Row %1").arg(i)));
            cv->addWidget(listed.back());
        }
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        scroll->setFixedHeight(120);
        last = new QToolButton;
        last->setText(QStringLiteral("Last"));
        last->setFocusPolicy(Qt::StrongFocus);
        for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(field), static_cast<QWidget*>(pill),
                           static_cast<QWidget*>(scroll), static_cast<QWidget*>(last)})
            v->addWidget(w);
        window.resize(320, 360);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST(KeyboardFocusTest, TheRingFollowsTheKeyboardThroughTheWindowAndGoesAtTheMouse) {
    kit_test::App app;
    KeyboardFocus keyboard;
    FocusWindow w;
    // Focus set by the program or by a click shows no ring.
    w.first->setFocus(Qt::OtherFocusReason);
    settle();
    EXPECT_EQ(keyboard.ringedWidget(), nullptr);

    pressTab();  // the text field: its caret and frame show the focus
    EXPECT_TRUE(w.field->hasFocus());
    EXPECT_EQ(keyboard.ringedWidget(), nullptr);
    pressTab();  // the styled pill, which draws no focus of its own
    ASSERT_TRUE(w.pill->hasFocus());
    EXPECT_EQ(keyboard.ringedWidget(), w.pill);
    const QRect around = ringRect(w.window);
    EXPECT_TRUE(around.contains(inWindow(w.pill))) << "the ring lies around the control";
    EXPECT_FALSE(inWindow(w.pill).contains(around));

    // Drawn in the accent colour, two pixels wide, where a person sees it.
    const QImage shown = w.window.grab().toImage();
    const QColor accent = corvane::kit::color(corvane::KitColor::accent, w.window.palette());
    int ringPixels = 0;
    for (int x = around.left() + 6; x < around.right() - 6; ++x)
        for (int y : {around.top(), around.top() + 1, around.bottom() - 1, around.bottom()})
            if (kit_test::distance(shown.pixelColor(x, y), accent) < 40) ++ringPixels;
    EXPECT_GT(ringPixels, 2 * (around.width() - 12) * 3 / 4);

    // Into the scrolled list, then out of its view: the ring moves along and
    // shows only the part that is in view.
    pressTab();
    ASSERT_TRUE(w.listed[0]->hasFocus());
    EXPECT_EQ(keyboard.ringedWidget(), w.listed[0]);
    for (int i = 1; i < 8; ++i) pressTab();
    ASSERT_TRUE(w.listed[7]->hasFocus());
    const QRect viewport = inWindow(w.scroll->viewport());
    EXPECT_TRUE(viewport.contains(ringRect(w.window))) << "cut to the list's view";
    EXPECT_TRUE(ringRect(w.window).intersects(inWindow(w.listed[7])));
    w.scroll->verticalScrollBar()->setValue(0);
    settle();
    EXPECT_EQ(ringRect(w.window).intersected(inWindow(w.listed[7])), ringRect(w.window).intersected(viewport));
    pressTab(/*back=*/true);
    EXPECT_EQ(keyboard.ringedWidget(), w.listed[6]);

    // A mouse press ends keyboard use: no ring, also for the focus it gives.
    QTest::mouseClick(w.last, Qt::LeftButton);
    settle();
    EXPECT_EQ(keyboard.ringedWidget(), nullptr);
    EXPECT_FALSE(ringRect(w.window).isValid());
    w.first->setFocus(Qt::OtherFocusReason);
    settle();
    EXPECT_EQ(keyboard.ringedWidget(), nullptr);
    // The next Tab brings it back.
    pressTab();
    pressTab();
    EXPECT_EQ(keyboard.ringedWidget(), w.pill);

    // After a click, the program hiding the focused control (a screen
    // rebuilding its rows) moves the focus on with Qt's "Tab" reason: that
    // is no keyboard use and draws no ring.
    QTest::mouseClick(w.listed[2], Qt::LeftButton);
    settle();
    ASSERT_TRUE(w.listed[2]->hasFocus());
    w.listed[2]->hide();
    settle();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_NE(QApplication::focusWidget(), w.listed[2]);
    EXPECT_EQ(keyboard.ringedWidget(), nullptr);
    w.listed[2]->show();
}

// Return and Enter press a focused button in the main window as Space does;
// in a dialog they stay with its default button.
TEST(KeyboardFocusTest, ReturnPressesTheFocusedButtonOutsideADialog) {
    kit_test::App app;
    KeyboardFocus keyboard;
    FocusWindow w;
    int pills = 0, tools = 0;
    QObject::connect(w.pill, &QPushButton::clicked, [&] { ++pills; });
    QObject::connect(w.last, &QToolButton::clicked, [&] { ++tools; });
    auto* toggle = new QPushButton(QStringLiteral("Toggle"), &w.window);
    toggle->setCheckable(true);
    toggle->show();
    const struct {
        QAbstractButton* button;
        Qt::Key key;
        int* count;
    } cases[] = {{w.pill, Qt::Key_Return, &pills}, {w.pill, Qt::Key_Enter, &pills}, {w.last, Qt::Key_Return, &tools}};
    for (const auto& c : cases) {
        const int before = *c.count;
        c.button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(c.button, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        settle();
        EXPECT_EQ(*c.count, before + 1) << c.button->text().toStdString() << " " << c.key;
    }
    toggle->setFocus(Qt::TabFocusReason);
    QTest::keyClick(toggle, Qt::Key_Return);
    EXPECT_TRUE(toggle->isChecked());
    // With a modifier it is someone else's shortcut; a disabled button stays still.
    QTest::keyClick(w.pill, Qt::Key_Return, Qt::ControlModifier);
    w.pill->setEnabled(false);
    QTest::keyClick(w.pill, Qt::Key_Return);
    settle();
    EXPECT_EQ(pills, 2);

    QDialog dialog;
    auto* row = new QHBoxLayout(&dialog);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    auto* save = new QPushButton(QStringLiteral("Save"));
    save->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(save);
    int cancels = 0, saves = 0;
    QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancels; });
    QObject::connect(save, &QPushButton::clicked, [&] { ++saves; });
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    cancel->setFocus(Qt::TabFocusReason);
    QTest::keyClick(cancel, Qt::Key_Return);
    settle();
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(saves, 1);
}

// A sheet closed however (its button, Escape, by itself) gives the keyboard
// back to the control that opened it; where that control went meanwhile
// (its row drawn again without it), to its row, not to the page's first
// control.
TEST(KeyboardFocusTest, AClosedSheetGivesTheKeyboardBackToItsOpenerOrItsRow) {
    kit_test::App app;
    for (const bool openerGoes : {false, true}) {
        SCOPED_TRACE(openerGoes ? "the opener went" : "the opener stays");
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        auto* add = new QPushButton(QStringLiteral("Add subscription"));
        column->addWidget(add);
        auto* row = new QWidget;
        row->setFocusPolicy(Qt::StrongFocus);
        auto* rowLine = new QHBoxLayout(row);
        auto* connect = new QPushButton(QStringLiteral("Connect"));
        rowLine->addWidget(connect);
        column->addWidget(row);
        page.show();
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        connect->setFocus(Qt::TabFocusReason);
        auto* sheet = new QDialog(&page);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        auto* field = new QLineEdit(sheet);
        corvane::kit::returnFocusOnClose(sheet, &page);
        sheet->open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        field->setFocus();
        if (openerGoes) delete connect;
        sheet->accept();  // closed by itself, as on a sign-in
        page.activateWindow();
        QWidget* expected = openerGoes ? row : static_cast<QWidget*>(connect);
        for (int i = 0; i < 50 && QApplication::focusWidget() != expected; ++i) {
            QTest::qWait(10);
            settle();
        }
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
}

}  // namespace

namespace {

// A choice box's list or a button's menu opened from the keyboard takes the
// keyboard for a moment; the ring stays on the control while it is open and
// after it closes (a choice box gives its list the focus as "other", which
// took the ring away), also when the choice changes the layout under it.
TEST(KeyboardFocusTest, TheRingStaysOnAControlWhileItsListOrMenuIsOpen) {
    kit_test::App app;
    KeyboardFocus keyboard;
    QDialog dialog;
    auto* v = new QVBoxLayout(&dialog);
    auto* before = new QPushButton(QStringLiteral("Before"));
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Windows"), QStringLiteral("Budget")});
    auto* note = new QLabel(QStringLiteral("Shown for windows only"));
    auto* menuButton = new QToolButton;
    menuButton->setText(QStringLiteral("More"));
    menuButton->setFocusPolicy(Qt::StrongFocus);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(menuButton);
    menu->addAction(QStringLiteral("One"));
    menu->addAction(QStringLiteral("Two"));
    menuButton->setMenu(menu);
    for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(note), static_cast<QWidget*>(combo),
                       static_cast<QWidget*>(menuButton)})
        v->addWidget(w);
    QObject::connect(combo, &QComboBox::currentIndexChanged, note, [note](int i) { note->setVisible(i == 0); });
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    struct Case {
        const char* name;
        QWidget* control;
        std::vector<Qt::Key> inside;  // pressed while the list or menu is open
    };
    const Case cases[] = {
        {"choice box, a new choice", combo, {Qt::Key_Down, Qt::Key_Return}},
        {"choice box, Escape", combo, {Qt::Key_Escape}},
        {"menu button, Escape", menuButton, {Qt::Key_Escape}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        before->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 3 && !c.control->hasFocus(); ++i) pressTab();
        ASSERT_TRUE(c.control->hasFocus());
        ASSERT_EQ(keyboard.ringedWidget(), c.control);
        // A menu runs its own loop inside the key press: its keys go in from
        // there; a choice box's list stays open after the press.
        bool opened = false;
        QWidget* ringedWhileOpen = nullptr;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            opened = true;
            ringedWhileOpen = keyboard.ringedWidget();
            for (Qt::Key key : c.inside) QTest::keyClick(menu, key);
        });
        QTest::keyClick(c.control, Qt::Key_Space);
        settle();
        if (QApplication::activePopupWidget()) {
            opened = true;
            ringedWhileOpen = keyboard.ringedWidget();
            for (Qt::Key key : c.inside) QTest::keyClick(QApplication::focusWidget(), key);
            settle();
        }
        EXPECT_TRUE(opened);
        EXPECT_EQ(ringedWhileOpen, c.control) << "while open";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(dialog.focusWidget(), c.control);
        EXPECT_EQ(keyboard.ringedWidget(), c.control) << "after it closed";
        EXPECT_TRUE(ringRect(dialog).contains(inWindow(c.control))) << "around the control where it is now";
    }
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_FALSE(note->isVisible());
}

}  // namespace
