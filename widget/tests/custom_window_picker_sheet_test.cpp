#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "widget/views/CustomWindowPickerSheet.h"
#include "widget_test_app.h"

using namespace corvane;

namespace {

WindowOptionEntity option(const std::string& id) {
    return WindowOptionEntity::make("claude-subscription", "Claude", id, id);
}

}  // namespace

TEST(CustomWindowPickerSheet, EmptySingleAndOutdatedChoices) {
    widgetTestApp();
    CustomWindowPickerSheet empty({}, {}, nullptr, [] { return std::vector<WindowOptionEntity>{}; });
    ASSERT_EQ(empty.selectedList()->count(), 1);
    EXPECT_EQ(empty.selectedList()->item(0)->text(), QStringLiteral("None selected"));
    EXPECT_FALSE(empty.showAllButton()->isEnabled());

    CustomWindowPickerSheet single({"claude-subscription|weekly"}, {}, nullptr,
                                   [] { return std::vector<WindowOptionEntity>{option("A")}; });
    EXPECT_FALSE(single.moveButton(0, true)->isEnabled());
    EXPECT_FALSE(single.moveButton(0, false)->isEnabled());
    QSignalSpy loaded(&single, &CustomWindowPickerSheet::optionsLoaded);
    single.loadOptions();
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(single.windowsList()->count(), 1);
    EXPECT_TRUE(single.showAllButton()->isEnabled());
}

TEST(CustomWindowPickerSheet, ActionsHandEveryChangeBack) {
    widgetTestApp();
    CustomWindowPickerSheet sheet({"B", "X"}, {option("C"), option("A"), option("B")}, nullptr,
                                  [] { return std::vector<WindowOptionEntity>{option("C"), option("A"), option("B")}; });
    QSignalSpy changed(&sheet, &CustomWindowPickerSheet::selectionChanged);
    QTest::mouseClick(sheet.moveButton(1, true), Qt::LeftButton);
    EXPECT_EQ(sheet.selectionKeys(), (std::vector<std::string>{"X", "B"}));
    sheet.showAll();
    EXPECT_EQ(sheet.selectionKeys(), (std::vector<std::string>{"B", "A", "C"}));
    sheet.toggle("B");
    sheet.toggle("B");
    EXPECT_EQ(sheet.selectionKeys(), (std::vector<std::string>{"A", "C", "B"}));
    ASSERT_EQ(changed.count(), 4);
    EXPECT_EQ(changed.last().at(0).value<std::vector<std::string>>(), sheet.selectionKeys());
    EXPECT_TRUE(sheet.windowsList()->item(2)->data(Qt::UserRole + 2).toBool());
    EXPECT_EQ(sheet.windowsList()->item(2)->data(Qt::UserRole + 1).toInt(), 3);
    sheet.toggle("X");  // offered by no option: listed through its fallback, marked outdated
    EXPECT_EQ(sheet.selectedList()->count(), 4);
    const QString shots = qEnvironmentVariable("CORVANE_WIDGET_SHOTS");
    if (!shots.isEmpty()) {
        sheet.resize(420, 520);
        QSignalSpy loaded(&sheet, &CustomWindowPickerSheet::optionsLoaded);
        sheet.show();
        ASSERT_TRUE(loaded.wait(5000));
        sheet.grab().save(shots + QStringLiteral("/picker-sheet.png"));
    }
}

// The keyboard alone: Tab reaches the windows, the arrows move through them,
// Space and Enter toggle the one under the cursor, and Enter does not close
// the sheet.
TEST(CustomWindowPickerSheet, SpaceAndEnterToggleWindowsFromTheKeyboard) {
    widgetTestApp();
    CustomWindowPickerSheet sheet({}, {}, nullptr,
                                  [] { return std::vector<WindowOptionEntity>{option("A"), option("B"), option("C")}; });
    QSignalSpy loaded(&sheet, &CustomWindowPickerSheet::optionsLoaded);
    QSignalSpy changed(&sheet, &CustomWindowPickerSheet::selectionChanged);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(loaded.wait(5000));
    for (int i = 0; i < 12 && QApplication::focusWidget() != sheet.windowsList(); ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &sheet, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), sheet.windowsList());
    QListWidget* list = sheet.windowsList();
    if (list->currentRow() < 0) QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentRow(), 0);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(sheet.selectionKeys(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(sheet.selectionKeys(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(sheet.isVisible());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Enter);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(sheet.selectionKeys(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(changed.count(), 4);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(list->item(1)->data(Qt::UserRole + 1).toInt() == 0);
}
