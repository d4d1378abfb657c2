// The settings controls offscreen: segments or a selection sheet by option
// count, "Select" without a match, the slider's reset, the stepper's bounds
// and the disclosure row's action; a wheel over an unfocused slider scrolls
// the page instead of changing the value.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QPushButton>
#include <QScrollArea>
#include <QCheckBox>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/QTest>

#include "shared/kitwidgets/InlineMarkdown.h"
#include "shared/kitwidgets/SettingsKit.h"
#include "shared/kitwidgets/tests/kit_widgets_test_support.h"

namespace corvane {
namespace {

// Each value equals its index, so the selection 1 is the second option and row 2 of a sheet writes
// 2.
std::vector<SettingsOption> options(int n) {
    std::vector<SettingsOption> out;
    for (int i = 0; i < n; ++i) out.push_back({i, QStringLiteral("Option %1").arg(i)});
    return out;
}

// Walks through the controls one after another; each block builds its own control, and only the
// sheet, slider and stepper blocks rely on the order of their steps.
TEST(SettingsKitTest, ChoicesSlidersSteppersAndRows) {
    kit_test::App app;
    // Three options still fit into segments, while the four below go to a sheet.
    SettingsChoiceControl three(QStringLiteral("Format"), 1, options(3), QString());
    EXPECT_TRUE(three.isSegmented());
    EXPECT_TRUE(three.segments()->button(1)->isChecked());

    // 9 is not among the values 0 to 3, so the title reads "Select".
    SettingsChoiceControl four(QStringLiteral("Interval"), 9, options(4), QString());
    EXPECT_FALSE(four.isSegmented());
    EXPECT_EQ(four.selectedTitle(), "Select");
    // Stays invalid until the signal fires, which is how the check after Done tells "nothing
    // written" from any real value.
    QVariant written;
    QObject::connect(&four, &SettingsChoiceControl::selectionChanged, [&](const QVariant& v) { written = v; });
    four.openSheet();
    auto* sheet = static_cast<SettingsSelectionSheet*>(four.sheet());
    ASSERT_NE(sheet, nullptr);
    sheet->doneButton()->click();  // Done writes nothing
    EXPECT_FALSE(written.isValid());
    // The sheet is opened and fetched anew, since the pointer from before Done need not be valid
    // any more.
    four.openSheet();
    sheet = static_cast<SettingsSelectionSheet*>(four.sheet());
    // Emits the list's own signal instead of clicking, so no row position on the screen is needed.
    emit sheet->list()->itemClicked(sheet->list()->item(2));
    EXPECT_EQ(written, 2);
    EXPECT_EQ(four.selectedTitle(), "Option 2");

    // Starts at 10 in a range from 5 to 60 with steps of 5, and 10 is also the value that reset
    // returns to.
    SettingsSliderControl slider(QStringLiteral("Refresh interval"), 10, 5, 60, 5, 10, QString(), true,
                                 [](double v) { return QString::number(v) + " min"; });
    EXPECT_EQ(slider.valueLabel()->objectName(), "settings-slider-value-Refresh interval");
    // Nothing to reset while the value equals the default.
    EXPECT_FALSE(slider.resetButton()->isEnabled());
    // The inner slider counts steps from the minimum, not minutes: position 3 means 5 + 3 × 5 =
    // 20.
    slider.slider()->setValue(3);
    EXPECT_EQ(slider.value(), 20);
    EXPECT_TRUE(slider.resetButton()->isEnabled());
    slider.resetButton()->click();
    EXPECT_EQ(slider.value(), 10);
    EXPECT_FALSE(slider.resetButton()->isEnabled());
    EXPECT_NE(slider.findChild<SettingsAppliesAfterRefreshLabel*>(), nullptr);

    // Starts on its upper bound, so a single step up already tests the limit.
    SettingsStepper hours(23, 0, 23, 1, [](int v) { return QString::number(v); });
    hours.stepBy(1);
    EXPECT_EQ(hours.value(), 23);  // no wrap to 0
    EXPECT_FALSE(hours.upButton()->isEnabled());

    int runs = 0;
    SettingsDisclosureRow row(QStringLiteral("Recent"), QString(), QStringLiteral("view-list"), QString(),
                              [&] { ++runs; });
    EXPECT_TRUE(row.value().isEmpty());
    // Runs the row's callback directly, without a click.
    row.activate();
    EXPECT_EQ(runs, 1);
}

// The texts' inline Markdown draws bold and code and is read as the words
// alone; nothing else is Markdown, and a mark left open shows as typed.
TEST(SettingsKitTest, InlineMarkdownIsDrawnAndReadAsWords) {
    kit_test::App app;
    struct Case {
        const char* text;
        const char* html;
        const char* read;
    };
    // The first case also covers escaping: ">" must become "&gt;" in the drawn text but stay ">"
    // in the words read aloud. The third shows that code wins over bold, its asterisks kept in
    // both.
    const Case cases[] = {
        {"Left sidebar > **Storage** > **https://claude.ai**.",
         "Left sidebar &gt; <b>Storage</b> &gt; <b>https://claude.ai</b>.", "Left sidebar > Storage > https://claude.ai."},
        {"under `~/.claude/projects` only", "under <code>~/.claude/projects</code> only", "under ~/.claude/projects only"},
        {"`**not bold**` in code", "<code>**not bold**</code> in code", "**not bold** in code"},
        {"a **mark left open", "a **mark left open", "a **mark left open"},
        {"one ` tick", "one ` tick", "one ` tick"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QLabel label;
        kit::setInlineMarkdown(&label, QString::fromUtf8(c.text));
        // QLabel::text() returns the markup as it was set, so it is compared with the HTML and not
        // with the visible words.
        EXPECT_EQ(label.text(), QString::fromUtf8(c.html));
        EXPECT_EQ(label.accessibleName(), QString::fromUtf8(c.read));
        // Asked through the accessibility interface as well, because that is where a screen reader
        // gets the name.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&label)->text(QAccessible::Name), QString::fromUtf8(c.read));
    }
}

// The switch shows its state by its knob's side, not by colour alone.
TEST(SettingsKitTest, SwitchDrawsItsKnobOnTheSideOfItsState) {
    kit_test::App app;
    SettingsToggleControl control(QStringLiteral("Quiet hours"), QString(), false, false);
    control.show();
    QCheckBox* box = control.toggle();
    // Both sampled columns, 9 and 25, have to lie inside the switch.
    ASSERT_GE(box->width(), 34);
    // Takes a fresh picture on each call, so it shows the state of that moment. The picture is in
    // device pixels: at a ratio of 2, x = 9 is read from column 18.
    auto knobAt = [box](double x) {
        const QImage picture = box->grab().toImage();
        const qreal ratio = picture.devicePixelRatio();
        return picture.pixelColor(int(x * ratio), int(box->height() / 2.0 * ratio));
    };
    EXPECT_EQ(knobAt(9), QColor(Qt::white));  // off: the knob on the left
    EXPECT_NE(knobAt(25), QColor(Qt::white));
    // No events run between the click and the next picture, so the knob has to be on its new side
    // at once.
    box->click();
    EXPECT_TRUE(control.isOn());
    EXPECT_EQ(knobAt(25), QColor(Qt::white));  // on: on the right
    EXPECT_NE(knobAt(9), QColor(Qt::white));
}

// An icon the desktop's theme lacks leaves no empty slot before the title.
TEST(SettingsKitTest, CardTitleStartsAtTheEdgeWithoutAThemeIcon) {
    kit_test::App app;
    SettingsCard withIcon(QStringLiteral("About"), QStringLiteral("no-such-icon-in-any-theme"));
    SettingsCard without(QStringLiteral("About"), QString());
    // The same size for both cards leaves the icon name as their only difference.
    for (auto* card : {&withIcon, &without}) {
        card->resize(400, 200);
        card->show();
    }
    // Lets pending layout work run before the positions are read.
    QApplication::processEvents();
    auto* a = withIcon.findChild<QLabel*>(QStringLiteral("settings-card-title"));
    auto* b = without.findChild<QLabel*>(QStringLiteral("settings-card-title"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->x(), b->x());
}

TEST(SettingsKitTest, SliderTakesTheWheelOnlyWhenFocused) {
    kit_test::App app;
    QScrollArea page;
    page.resize(300, 200);
    // Handed to the scroll area by setWidget, which then owns it and deletes it along with the
    // control inside.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* control = new SettingsSliderControl(QStringLiteral("Warn at"), 50, 0, 100, 5, 50, QString(), false,
                                              [](double v) { return QString::number(v) + " %"; }, content);
    column->addWidget(control);
    // Makes the content far taller than the 200 px page; otherwise there would be nothing to
    // scroll.
    column->addSpacing(2000);
    page.setWidget(content);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    QSlider* slider = control->slider();
    slider->clearFocus();  // the window gave it the first focus
    // Sends one wheel notch down (-120) to the middle of the slider. Qt passes a wheel event that
    // a widget ignores on to its parents, which is how the page comes to scroll.
    auto wheel = [slider] {
        const QPointF at(slider->width() / 2.0, slider->height() / 2.0);
        QWheelEvent event(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &event);
    };
    // Checked first, as the next two expectations mean nothing if the slider still has the focus.
    ASSERT_FALSE(slider->hasFocus());
    wheel();
    EXPECT_EQ(control->value(), 50);
    EXPECT_GT(page.verticalScrollBar()->value(), 0);  // the page scrolled instead

    slider->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(slider->hasFocus());
    // The same event as before, so the focus alone makes the difference. The check asks only that
    // the value moved, not how far.
    wheel();
    EXPECT_NE(control->value(), 50);
}

}  // namespace
}  // namespace corvane
