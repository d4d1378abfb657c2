#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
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

// The text of the chosen row at `index`: its title over its subtitle and marks.
QString chosenRowText(const CustomWindowPickerSheet& sheet, int index) {
    QWidget* row = sheet.selectedList()->itemWidget(sheet.selectedList()->item(index));
    if (!row) return {};
    QString text;
    for (auto* label : row->findChildren<QLabel*>()) text += label->text();
    return text;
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

    // The chosen window no option offers is marked "Outdated"; one that is
    // offered is not, and a chosen window that comes back loses the mark.
    ASSERT_EQ(single.selectedList()->count(), 1);
    EXPECT_TRUE(chosenRowText(single, 0).contains(QStringLiteral("Outdated"))) << chosenRowText(single, 0).toStdString();
    single.toggle("A");
    ASSERT_EQ(single.selectedList()->count(), 2);
    EXPECT_TRUE(chosenRowText(single, 0).contains(QStringLiteral("Outdated")));
    EXPECT_FALSE(chosenRowText(single, 1).contains(QStringLiteral("Outdated"))) << chosenRowText(single, 1).toStdString();

    CustomWindowPickerSheet back({"B"}, {}, nullptr, [] { return std::vector<WindowOptionEntity>{option("B")}; });
    EXPECT_TRUE(chosenRowText(back, 0).contains(QStringLiteral("Outdated"))) << "nothing offered yet";
    QSignalSpy backLoaded(&back, &CustomWindowPickerSheet::optionsLoaded);
    back.loadOptions();
    ASSERT_TRUE(backLoaded.wait(5000));
    EXPECT_FALSE(chosenRowText(back, 0).contains(QStringLiteral("Outdated")));
}

// A window row's title is the canonical label, which it is read by first;
// the provider's own wording of the window is its tooltip and accessible
// description.
TEST(CustomWindowPickerSheet, WindowRowsKeepTheProvidersWording) {
    widgetTestApp();
    const auto sonnet = WindowOptionEntity::make("claude-subscription", "Claude", " Weekly · Sonnet ", "s");
    CustomWindowPickerSheet sheet({}, {sonnet}, nullptr, [sonnet] { return std::vector<WindowOptionEntity>{sonnet}; });
    ASSERT_EQ(sheet.windowsList()->count(), 1);
    auto* item = sheet.windowsList()->item(0);
    // Read by its title first, then its length and that it is not chosen.
    EXPECT_EQ(item->data(Qt::AccessibleTextRole).toString(),
              QString::fromStdString(sonnet.displayTitle() + ", " + sonnet.humanSubtitle() + ", not selected"));
    EXPECT_EQ(item->toolTip(), QString::fromUtf8("Provider label: \u201CWeekly · Sonnet\u201D."));
    EXPECT_EQ(item->data(Qt::AccessibleDescriptionRole).toString(), item->toolTip());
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

// Moving a window with its button from the keyboard keeps the focus on that
// window's button in its new row; toggling a window in a list scrolled half
// way keeps the list where it is and the keyboard's current window.
TEST(CustomWindowPickerSheet, AChangeKeepsTheFocusTheCurrentWindowAndTheScrollPosition) {
    widgetTestApp();
    std::vector<WindowOptionEntity> options;
    for (int i = 0; i < 30; ++i) options.push_back(option("W" + std::to_string(i)));
    CustomWindowPickerSheet sheet({"W1", "W2", "W3", "W4"}, options, nullptr, [options] { return options; });
    QSignalSpy loaded(&sheet, &CustomWindowPickerSheet::optionsLoaded);
    sheet.resize(420, 520);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(loaded.wait(5000));
    QApplication::processEvents();

    QPushButton* down = sheet.moveButton(0, false);
    down->setFocus(Qt::TabFocusReason);
    QTest::keyClick(down, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(sheet.selectionKeys(), (std::vector<std::string>{"W2", "W1", "W3", "W4"}));
    // The moved window's own button, one row further down.
    EXPECT_EQ(QApplication::focusWidget(), sheet.moveButton(1, false));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(sheet.selectionKeys(), (std::vector<std::string>{"W2", "W3", "W1", "W4"}));
    EXPECT_EQ(QApplication::focusWidget(), sheet.moveButton(2, false));

    QListWidget* windows = sheet.windowsList();
    auto* bar = windows->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum() / 2);
    QListWidgetItem* current = windows->itemAt(QPoint(5, windows->viewport()->height() / 2));
    ASSERT_NE(current, nullptr);
    windows->setCurrentItem(current);
    windows->setFocus(Qt::TabFocusReason);
    const int scrolled = bar->value();
    const QString id = current->data(Qt::UserRole).toString();
    QWidget* row = windows->itemWidget(current);
    QTest::keyClick(windows, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(sheet.selectionKeys().back(), id.toStdString());
    EXPECT_EQ(windows->currentItem(), current);
    EXPECT_EQ(windows->itemWidget(current), row);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(QApplication::focusWidget(), windows);
}

// The windows' marks stand left of the list's scroll bar: the sheet opens
// with a few windows and its scroll bar comes when the rest arrive, and the
// rows narrow with it; so they do in the chosen list.
TEST(CustomWindowPickerSheet, NoMarkOrButtonLiesUnderAScrollBar) {
    widgetTestApp();
    std::vector<WindowOptionEntity> options;
    for (int i = 0; i < 30; ++i) options.push_back(option("W" + std::to_string(i)));
    std::vector<std::string> chosen;
    for (int i = 0; i < 12; ++i) chosen.push_back("W" + std::to_string(i));
    CustomWindowPickerSheet sheet(chosen, {options[0]}, nullptr, [options] { return options; });
    QSignalSpy loaded(&sheet, &CustomWindowPickerSheet::optionsLoaded);
    sheet.resize(420, 520);
    sheet.show();
    ASSERT_TRUE(loaded.wait(5000));
    QApplication::processEvents();
    for (QListWidget* list : {sheet.windowsList(), sheet.selectedList()}) {
        SCOPED_TRACE(list->accessibleName().toStdString());
        ASSERT_TRUE(list->verticalScrollBar()->isVisible());
        const int right = list->viewport()->width();
        int rows = 0;
        for (int i = 0; i < list->count(); ++i) {
            QWidget* row = list->itemWidget(list->item(i));
            if (!row) continue;
            ++rows;
            for (QWidget* part : row->findChildren<QWidget*>()) {
                if (!part->isVisibleTo(row)) continue;
                const int partRight = part->mapTo(list->viewport(), QPoint(part->width(), 0)).x();
                EXPECT_LE(partRight, right) << "row " << i << " ends at " << partRight << " beside a viewport of "
                                            << right;
            }
        }
        EXPECT_GT(rows, 0);
    }
}
