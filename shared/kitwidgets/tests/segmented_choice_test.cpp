// A segmented choice for the keyboard and a screen reader: one Tab stop at
// the choice, the arrows (and Home, End) choosing with the focus and the ring
// on the choice, round past the ends, Tab leaving the group; each segment a
// radio button, checked when chosen, inside a group of the choice's name.
// And a control that waits for an answer keeps the keyboard.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QButtonGroup>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit_widgets_test_support.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/SettingsKit.h"

namespace segmented_choice_test {

using corvane::SettingsChoiceControl;
using corvane::SettingsOption;

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QWidget* focused() { return QApplication::focusWidget(); }

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    ASSERT_NE(focused(), nullptr);
    QTest::keyClick(focused(), key, modifiers);
    settle();
}

struct ChoiceWindow {
    QWidget window;
    QPushButton* before;
    SettingsChoiceControl* choice;
    QPushButton* after;
    std::vector<QVariant> chosen;
    explicit ChoiceWindow(const QVariant& selection) {
        auto* v = new QVBoxLayout(&window);
        before = new QPushButton(QStringLiteral("Before"));
        choice = new SettingsChoiceControl(QStringLiteral("Color theme"), selection,
                                           {{1, QStringLiteral("Traffic light")},
                                            {2, QStringLiteral("Monochrome")},
                                            {3, QStringLiteral("Accent color")}},
                                           QString());
        after = new QPushButton(QStringLiteral("After"));
        v->addWidget(before);
        v->addWidget(choice);
        v->addWidget(after);
        QObject::connect(choice, &SettingsChoiceControl::selectionChanged,
                         [this](const QVariant& value) { chosen.push_back(value); });
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QAbstractButton* segment(int i) const { return choice->segments()->button(i); }
};

QAccessibleInterface* face(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

TEST(SegmentedChoiceTest, OneTabStopTheArrowsChooseAndTabLeaves) {
    kit_test::App app;
    corvane::kit::KeyboardFocus keyboard;
    ChoiceWindow w(2);
    ASSERT_TRUE(w.choice->isSegmented());

    // Read as a group of radio buttons, the choice checked.
    EXPECT_EQ(face(w.choice)->role(), QAccessible::Grouping);
    EXPECT_EQ(face(w.choice)->text(QAccessible::Name), QStringLiteral("Color theme"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(face(w.segment(i))->role(), QAccessible::RadioButton) << i;
        EXPECT_TRUE(face(w.segment(i))->state().checkable) << i;
        EXPECT_EQ(face(w.segment(i))->state().checked, i == 1) << i;
    }

    // Tab lands on the choice, not on the first segment; the ring is there.
    w.before->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), w.segment(1));
    EXPECT_EQ(keyboard.ringedWidget(), w.segment(1));

    struct Step {
        Qt::Key key;
        int lands;  // the segment chosen and focused after it
    };
    const Step steps[] = {{Qt::Key_Right, 2}, {Qt::Key_Right, 0} /* round past the end */, {Qt::Key_Left, 2},
                          {Qt::Key_Up, 1},    {Qt::Key_Home, 0}, {Qt::Key_End, 2},        {Qt::Key_Down, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        press(s.key);
        EXPECT_EQ(focused(), w.segment(s.lands));
        EXPECT_EQ(w.choice->selection(), QVariant(s.lands + 1));
        EXPECT_TRUE(face(w.segment(s.lands))->state().checked);
        EXPECT_EQ(keyboard.ringedWidget(), w.segment(s.lands));
    }
    EXPECT_EQ(w.chosen.size(), std::size(steps));

    // Tab leaves the group; Shift+Tab comes back to the choice.
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), w.after);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), w.segment(0));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), w.before);

    // A choice made elsewhere (the same setting changed in another window) moves the Tab stop.
    w.choice->setSelection(3);
    settle();
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), w.segment(2));
}

TEST(SegmentedChoiceTest, WithNothingChosenTabLandsOnTheFirstAndTheArrowsChoose) {
    kit_test::App app;
    ChoiceWindow w(QVariant(9));  // a stored value no segment shows
    w.before->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), w.segment(0));
    EXPECT_FALSE(w.segment(0)->isChecked());
    press(Qt::Key_Right);
    EXPECT_EQ(focused(), w.segment(1));
    EXPECT_EQ(w.choice->selection(), QVariant(2));
}

// A switch waiting for an answer: pressed with the keyboard, it keeps the
// focus while it waits and takes no second press; one without the focus is
// disabled as usual.
TEST(SegmentedChoiceTest, AControlThatWaitsKeepsTheKeyboard) {
    kit_test::App app;
    QWidget window;
    auto* v = new QVBoxLayout(&window);
    auto* waiting = new QPushButton(QStringLiteral("Sync after quitting"));
    auto* other = new QPushButton(QStringLiteral("Unmask"));
    v->addWidget(waiting);
    v->addWidget(other);
    int presses = 0;
    QObject::connect(waiting, &QPushButton::clicked, [&] { ++presses; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    waiting->setFocus(Qt::TabFocusReason);

    corvane::kit::setBusy(waiting, true);
    corvane::kit::setBusy(other, true);
    EXPECT_EQ(focused(), waiting);
    EXPECT_TRUE(waiting->isEnabled());
    EXPECT_FALSE(other->isEnabled());
    press(Qt::Key_Space);
    QTest::mouseClick(waiting, Qt::LeftButton);
    EXPECT_EQ(presses, 0);

    corvane::kit::setBusy(waiting, false);
    corvane::kit::setBusy(other, false);
    EXPECT_TRUE(other->isEnabled());
    press(Qt::Key_Space);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(focused(), waiting);
}

}  // namespace segmented_choice_test
