// The Settings section offscreen: the sidebar, the content block, every page
// built so far, the refresh interval against the isolated standard suite,
// and the connection log sheet over a real audit log.

#include "app/Autostart.h"
#include "app/screens/settings/ConnectionLogSheet.h"
#include "app/screens/settings/SettingsScreen.h"
#include "app/screens/settings/tests/settings_test_support.h"
#include "app/sync/SyncHostNames.h"
#include "platform/base/notification_center.h"
#include "shared/kit/VisualKit.h"
#include "shared/kitwidgets/SettingsKit.h"
#include "shared/model/Localization.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/privacy/PrivacyAuditLog.h"
#include "shared/settings/SettingsPresentation.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "testing/fake_systemd_manager.h"
#include "testing/polish_lookup_probe.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace corvane {
namespace {

using testing::application;
using testing::eventually;

// Builds Settings pages and log sheets on throwaway storage, changes one side of a binding and
// reads the other: a click must reach the preferences, and a preference written directly must
// reach the widget. The fixture's store and menu bar preferences are handed to the view through
// raw pointers in services_, so views are made inside the test bodies and die before them. Widgets
// are looked up mostly by object name, which makes those names part of what the tests fix. Work
// that finishes later is waited for by turning the event loop. The background sync tests talk to a
// fake service manager on its own thread, whose state is read and written alongside the view.
class SettingsScreenTest : public testing::IsolatedStorageTest {
protected:
    // The base fixture goes first because the folder for the preferences comes from its temporary
    // storage, and the application must exist before a test makes widgets. The store gets an empty
    // provider list, so no provider data shapes the pages.
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        application();
        folder_ = QString::fromStdString(makeTempDir("defaults").string());
        store_ = std::make_unique<ProviderStore>();
        store_->setProviders({});
        menuBar_ = std::make_unique<MenuBarPreferences>(*platform::UserDefaults::open("menubar", folder_));
        services_.store = store_.get();
        services_.menuBar = menuBar_.get();
    }
    QString folder_;
    std::unique_ptr<ProviderStore> store_;
    std::unique_ptr<MenuBarPreferences> menuBar_;
    // Points into store_ and menuBar_ without owning them. Being declared last, it is destroyed
    // before both.
    ScreenServices services_;
};

TEST_F(SettingsScreenTest, SixSectionsEveryPageAndTheContentBlock) {
    // No section is asked for here, so the view must open on the first one, which the
    // selectedSection() check below confirms.
    SettingsView view(services_, std::nullopt);
    // The window is made wide so that the content block's width limit has a chance to matter on
    // every page.
    view.resize(1400, 900);
    view.show();
    ASSERT_EQ(view.sidebar()->count(), 6);
    EXPECT_TRUE(view.sidebar()->item(0)->text().startsWith(QStringLiteral("Connection & source")));
    EXPECT_TRUE(view.sidebar()->item(5)->text().startsWith(QStringLiteral("Diagnostics & about")));
    EXPECT_EQ(view.sidebar()->item(4)->data(SettingsView::kIdentifierRole).toString(),
              QStringLiteral("settings-section-privacy"));
    EXPECT_EQ(view.selectedSection(), SettingsSectionID::connectionAndSource);

    for (int row = 0; row < 6; ++row) {
        // Selecting the row is what changes the page; the events are processed before the block
        // and title are looked up again for that row.
        view.sidebar()->setCurrentRow(row);
        QApplication::processEvents();
        auto* block = view.findChild<QWidget*>(QStringLiteral("settings-content-block"));
        ASSERT_NE(block, nullptr) << row;
        EXPECT_EQ(block->maximumWidth(), SettingsView::kMaxContentWidth);
        EXPECT_LE(block->width(), SettingsView::kMaxContentWidth);
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("settings-section-title"))->text(),
                  SettingsSections::title(SettingsSections::sidebarSections()[row]));
    }
    // "appearance" resolves but is not listed; every visit starts over.
    SettingsView again(services_, QStringLiteral("appearance"));
    EXPECT_EQ(again.selectedSection(), SettingsSectionID::connectionAndSource);
    SettingsView alerts(services_, QStringLiteral("notifications"));
    EXPECT_EQ(alerts.selectedSection(), SettingsSectionID::alertsAndDigests);
}

TEST_F(SettingsScreenTest, TheMenuBarCardFollowsItsPreferences) {
    // Starts from a format other than the custom template, with no chips on, so that the editor's
    // appearance and the chip list below can be traced to the changes made here.
    menuBar_->setFormat(MenuBarFormat::shortLabel);
    menuBar_->setCyclingEnabled(true);
    menuBar_->setSystemChips({});
    menuBar_->setCustomTemplate("${pct}%");
    SettingsView view(services_, QStringLiteral("glance"));
    view.show();
    auto* editor = view.findChild<QWidget*>(QStringLiteral("settings-template-editor"));
    ASSERT_NE(editor, nullptr);
    // isHidden() reads the widget's own flag, whereas isVisible() would also depend on its parents
    // being shown.
    EXPECT_TRUE(editor->isHidden()) << "only for the custom template";
    menuBar_->setFormat(MenuBarFormat::customTemplate);
    EXPECT_FALSE(editor->isHidden());
    // The preview fills the template with a sample value: "${pct}%" becomes "73%", with the final
    // percent sign taken literally from the template.
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("settings-template-preview"))->text(), QStringLiteral("Preview: 73%"));
    auto* rotation = view.findChild<QLabel*>(QStringLiteral("settings-rotation-status"));
    // The hint is expected only when nothing can rotate, so its text is checked only if the item
    // count is zero at this point.
    if (menuBar_->cyclingItemCount() == 0) {
        EXPECT_EQ(rotation->text(), QStringLiteral("Show a window or enable a chip to see rotation in the tray."));
    }
    view.findChild<SettingsToggleControl*>(QStringLiteral("settings-chip-days_left_in_month"))->toggle()->click();
    view.findChild<SettingsToggleControl*>(QStringLiteral("settings-chip-budget_total_dollar"))->toggle()->click();
    // The comparison covers order as well as content, so a third chip or a swapped pair would fail
    // it.
    EXPECT_EQ(menuBar_->systemChips(),
              (std::vector<MenuBarSystemChip>{MenuBarSystemChip::daysLeftInMonth, MenuBarSystemChip::budgetTotalDollar}));
    // With two chips on there is something to rotate, so the same label must now have left the
    // hint behind.
    EXPECT_TRUE(rotation->text().startsWith(QStringLiteral("Currently rotating ")));
}

// The menu-bar card on the settings kit: each slider's "Reset to default"
// writes its default and is off at it, the threshold says what it does,
// every chip says what it shows, and the choices take their kit shapes.
TEST_F(SettingsScreenTest, TheMenuBarCardsSlidersResetAndEveryRowExplainsItself) {
    namespace G = MenuBarGlanceSettings;
    MenuBarPreferences& prefs = *menuBar_;
    // Cycling and auto-switch are turned on because the loop below requires every slider to be
    // visible, and the threshold slider disappears without auto-switch.
    prefs.setCyclingEnabled(true);
    prefs.setConditionalAutoSwitch(true);
    // One row of the slider table: the control's object name, its spec with the default, a value
    // to move to, and the preference's setter and getter. The value in other must differ from the
    // default, or the reset button would stay off and the check on it would fail.
    struct Slider {
        const char* name;
        G::SliderSpec spec;
        double other;
        std::function<void(double)> write;
        std::function<double()> read;
    };
    // The callbacks capture prefs by reference, so they act on the same preferences object that
    // the view follows.
    const Slider sliders[] = {
        {"settings-menubar-interval", G::cyclingInterval, 25, [&](double v) { prefs.setCyclingIntervalSec(v); },
         [&] { return prefs.cyclingIntervalSec(); }},
        {"settings-menubar-threshold", G::conditionalThreshold, 0.6, [&](double v) { prefs.setConditionalThreshold(v); },
         [&] { return prefs.conditionalThreshold(); }},
        {"settings-menubar-green-until", G::greenUntil, 0.3, [&](double v) { prefs.setColoringGreenUntil(v); },
         [&] { return prefs.coloringGreenUntil(); }},
        {"settings-menubar-orange-until", G::orangeUntil, 0.9, [&](double v) { prefs.setColoringOrangeUntil(v); },
         [&] { return prefs.coloringOrangeUntil(); }},
    };
    SettingsView view(services_, QStringLiteral("glance"));
    view.show();
    for (const Slider& c : sliders) {
        SCOPED_TRACE(c.name);
        auto* control = view.findChild<SettingsSliderControl*>(QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->isVisible());
        // Written through the preferences, not the slider, to test the path from preference to
        // control. The reset click below tests the way back, which is why both c.read() and
        // control->value() are compared with the default afterwards.
        c.write(c.other);
        EXPECT_DOUBLE_EQ(control->value(), c.other) << "follows the preferences";
        ASSERT_TRUE(control->resetButton()->isEnabled());
        EXPECT_EQ(control->resetButton()->text(), QStringLiteral("Reset to default"));
        control->resetButton()->click();
        EXPECT_DOUBLE_EQ(c.read(), c.spec.defaultValue);
        EXPECT_DOUBLE_EQ(control->value(), c.spec.defaultValue);
        EXPECT_FALSE(control->resetButton()->isEnabled()) << "nothing to reset at the default";
    }
    auto* threshold = view.findChild<SettingsSliderControl*>(QStringLiteral("settings-menubar-threshold"));
    QStringList captions;
    // All labels inside the control are gathered, so the check does not depend on which of them
    // carries the explanation.
    for (auto* label : threshold->findChildren<QLabel*>()) captions << label->text();
    EXPECT_TRUE(captions.join('\n').contains(QStringLiteral("temporarily shows that window instead of your default")))
        << captions.join('\n').toStdString();
    prefs.setConditionalAutoSwitch(false);
    EXPECT_FALSE(threshold->isVisible()) << "only with auto-switch on";

    const auto rows = G::chipRows();
    // Asserted rather than expected, because the loop uses one index for both lists and would run
    // past the shorter one.
    ASSERT_EQ(rows.size(), menubar_system_chip::allCases().size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].chip, menubar_system_chip::allCases()[i]) << "in the chips' order";
        // The object name is built from the chip's raw value, the same scheme that gives names
        // such as "settings-chip-days_left_in_month".
        auto* chip = view.findChild<SettingsToggleControl*>(
            QStringLiteral("settings-chip-") + QString::fromStdString(menubar_system_chip::rawValue(rows[i].chip)));
        ASSERT_NE(chip, nullptr) << i;
        EXPECT_FALSE(rows[i].title.isEmpty());
        EXPECT_EQ(chip->explanationLabel()->text(), rows[i].description);
        EXPECT_FALSE(rows[i].description.isEmpty()) << rows[i].title.toStdString();
        EXPECT_FALSE(chip->explanationLabel()->isHidden());
    }
    auto* theme = view.findChild<SettingsChoiceControl*>(QStringLiteral("settings-color-theme"));
    auto* format = view.findChild<SettingsChoiceControl*>(QStringLiteral("settings-menubar-format"));
    ASSERT_TRUE(theme && format);
    EXPECT_TRUE(theme->isSegmented()) << "three themes: segments";
    EXPECT_EQ(theme->segments()->buttons().size(), 3);
    EXPECT_FALSE(format->isSegmented()) << "six formats: a list";
    // The call comes back with the sheet still open, so the list can be examined on the next
    // lines.
    format->openSheet();
    ASSERT_NE(format->sheet(), nullptr);
    auto* list = format->sheet()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), static_cast<int>(menubar_format::allCases().size()));
    // Closes the sheet without choosing, so the format stays as it was before the note is checked.
    format->sheet()->reject();
    // Beside the choice, what this desktop's tray shows of it, following the choice.
    auto* shown = view.findChild<QLabel*>(QStringLiteral("settings-menubar-format-note"));
    ASSERT_NE(shown, nullptr);
    for (auto f : {MenuBarFormat::longLabel, MenuBarFormat::dotOnly}) {
        prefs.setFormat(f);
        // The expected text comes from the same function for each format, so the test fixes that
        // the label follows the choice, not the wording.
        EXPECT_EQ(shown->text(), G::formatShownNote(f));
        EXPECT_TRUE(shown->isVisibleTo(&view));
    }
    // For looking: CORVANE_SHOT_DIR=<folder> keeps a picture of the card.
    if (const char* folder = std::getenv("CORVANE_SHOT_DIR"))
        view.findChild<QWidget*>(QStringLiteral("settings-menubar-card"))
            ->grab()
            .save(QString::fromLocal8Bit(folder) + QStringLiteral("/settings-tray.png"));
}

TEST_F(SettingsScreenTest, PickingTwoMinutesWritesPostsOnceAndNotesOnce) {
    int posted = 0;
    // Delivery on the posting thread runs the observer inside the post itself, so the counter is
    // up to date as soon as the write that posts returns.
    auto token = platform::NotificationCenter::defaultCenter().observe(
        kCorvaneRefreshIntervalChanged, platform::DeliveryThread::Posting, [&](const std::any&) { ++posted; });
    SettingsView view(services_, QStringLiteral("data"));
    view.show();
    auto* picker = view.findChild<SettingsChoiceControl*>(QStringLiteral("settings-refresh-interval-picker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->isSegmented()) << "nine choices open a list";
    // Nothing has been picked yet, so this is the title shown for the default interval.
    EXPECT_EQ(picker->selectedTitle(), QStringLiteral("5 min"));

    // Through the selection sheet, as a person picks.
    auto pick = [&](const char* title) {
        // Opens the sheet the way a click does, and the sheet is fetched afresh on each call
        // because every pick opens one.
        picker->selectorButton()->click();
        auto* sheet = qobject_cast<SettingsSelectionSheet*>(picker->sheet());
        // An ASSERT inside a lambda leaves only the lambda, so after a failure here the test goes
        // on with its next line.
        ASSERT_NE(sheet, nullptr);
        // A prefix match that must give exactly one row. "1 min" does not catch "10 min", since
        // the second character already differs, and a title such as "15 min" does not start with
        // "5 min".
        const auto rows = sheet->list()->findItems(QString::fromLatin1(title), Qt::MatchStartsWith);
        ASSERT_EQ(rows.size(), 1) << title;
        // Emits the list's signal directly, which spares the test from working out where the row
        // is on the screen.
        emit sheet->list()->itemClicked(rows.first());
        QApplication::processEvents();
    };
    // Looked up on each call instead of being kept, because the box comes and goes. findChild also
    // returns hidden children, so a null result means that the box is gone, not merely closed.
    auto note = [&] { return view.findChild<QMessageBox*>(QStringLiteral("settings-fast-refresh-note")); };
    pick("2 min");
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    // The fallback of 0 cannot pass for the expected 2, so this also proves that the key was
    // written.
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("halvorin.refresh.intervalMin"), 0), 2);
    EXPECT_EQ(posted, 1);
    ASSERT_NE(note(), nullptr);
    // Dismisses the note so that the next lookup can tell a new note from the old one.
    note()->buttons().first()->click();
    QApplication::processEvents();
    pick("1 min");
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(note(), nullptr) << "the note shows once";
    pick("10 min");
    EXPECT_EQ(note(), nullptr);

    // Written straight to the defaults, past the picker, because 3 is a value that the list does
    // not offer. A second view is then built to read it from the start.
    defaults.setDouble(QStringLiteral("halvorin.refresh.intervalMin"), 3);
    SettingsView stored(services_, QStringLiteral("data"));
    auto* storedPicker = stored.findChild<SettingsChoiceControl*>(QStringLiteral("settings-refresh-interval-picker"));
    EXPECT_EQ(storedPicker->selectedTitle(), QStringLiteral("Select")) << "a stored 3 stays and the picker shows Select";
    // Read again after the view is built, to show that displaying "Select" did not replace the
    // stored number.
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("halvorin.refresh.intervalMin"), 0), 3);
}

TEST_F(SettingsScreenTest, TheConnectionLogFoldsNeighboursAndClears) {
    const auto file = makeTempDir("audit") / "privacy-audit-log.v1.json";
    PrivacyAuditLog log(PrivacyAuditLog::Options{*platform::UserDefaults::open("audit", folder_), "legacy", file, 200});
    // Three equal records in a row are what makes one folded row; the differing one after them
    // must stay on its own.
    for (int i = 0; i < 3; ++i) log.record("api.anthropic.com", "Usage fetch", "ok");
    log.record("", "Relay upload", "ok", 200);
    // The records are flushed before the sheet is built, so the sheet opens on all four.
    log.flush();
    ConnectionLogSheet sheet(log, [](std::string_view h) { return sync::displayHostName(h); });
    auto* list = sheet.findChild<QListWidget*>(QStringLiteral("connection-log-list"));
    auto* clear = sheet.findChild<QPushButton*>(QStringLiteral("connection-log-clear"));
    // Four records give two rows: the upload at the top, being the newest, and the three fetches
    // folded below it.
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("Relay upload · Corvane"))) << "an empty host";
    // The role after Qt::UserRole carries how many records the row stands for; Qt::UserRole itself
    // holds the entry's id, which the next test reads.
    EXPECT_EQ(list->item(1)->data(Qt::UserRole + 1).toInt(), 3);
    EXPECT_TRUE(list->item(1)->text().contains(QStringLiteral("×3")));
    EXPECT_TRUE(clear->isEnabled());
    clear->click();
    QApplication::processEvents();
    EXPECT_FALSE(clear->isEnabled());
    // The sheet is never shown in this test, so isVisible() would be false for any label;
    // isHidden() still tells whether the empty text was switched on.
    EXPECT_FALSE(sheet.findChild<QLabel*>(QStringLiteral("connection-log-empty"))->isHidden());
}

// The log read half way down with an entry chosen: entries recorded while the
// sheet is open come in above without taking the choice or the rows in view.
TEST_F(SettingsScreenTest, TheConnectionLogKeepsTheChosenEntryAndTheRowsInViewAsEntriesArrive) {
    const auto file = makeTempDir("audit-live") / "privacy-audit-log.v1.json";
    PrivacyAuditLog log(PrivacyAuditLog::Options{*platform::UserDefaults::open("audit-live", folder_), "legacy", file, 200});
    // Each host is different, so nothing folds and 40 records make 40 rows, enough to overflow the
    // small sheet.
    for (int i = 0; i < 40; ++i) log.record("host" + std::to_string(i) + ".example", "Usage fetch", "ok");
    log.flush();
    ConnectionLogSheet sheet(log, [](std::string_view h) { return sync::displayHostName(h); });
    sheet.resize(480, 320);
    // Shown because itemAt() and visualItemRect() need a list that has been laid out.
    sheet.show();
    // QApplication::focusWidget() reports a widget only in the active window, so the sheet is made
    // active for the focus check at the end.
    QApplication::setActiveWindow(&sheet);
    QApplication::processEvents();
    auto* list = sheet.findChild<QListWidget*>(QStringLiteral("connection-log-list"));
    // Without a scroll range the rest would prove nothing, since all rows would be in view anyway.
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    QListWidgetItem* chosen = list->itemAt(QPoint(5, list->viewport()->height() / 2));
    ASSERT_NE(chosen, nullptr);
    list->setCurrentItem(chosen);
    list->setFocus();
    const QString chosenId = chosen->data(Qt::UserRole).toString();
    // The item at the top edge of the view and its pixel offset are noted together. Keeping them
    // while a row is added above means that the scroll position has to move along with the new
    // row.
    QListWidgetItem* top = list->itemAt(QPoint(5, 2));
    const int topY = list->visualItemRect(top).top();

    log.record("newer.example", "Usage fetch", "ok");
    log.flush();
    QApplication::processEvents();
    EXPECT_EQ(list->count(), 41);
    // Compares pointers, so the list must keep its existing items when an entry arrives.
    // Rebuilding all rows would lose this item even if an equal one were selected.
    EXPECT_EQ(list->currentItem(), chosen);
    // The id is checked as well, in case the same item were reused to show a different entry.
    EXPECT_EQ(list->currentItem()->data(Qt::UserRole).toString(), chosenId);
    EXPECT_EQ(list->itemAt(QPoint(5, 2)), top);
    EXPECT_EQ(list->visualItemRect(top).top(), topY);
    EXPECT_EQ(QApplication::focusWidget(), list);
}

TEST_F(SettingsScreenTest, TheBudgetTargetShowsWholeUnitsAndIsStoredUnchanged) {
    // A default-constructed QLocale copies the current default, which is put back at the end. The
    // test sets US English because the expected text depends on its comma for thousands.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    store_->setMonthlyBudgetUSD(1234.6);
    {
        SettingsView view(services_, QStringLiteral("data"));
        auto* target = view.findChild<QLineEdit*>(QStringLiteral("settings-budget-target"));
        ASSERT_NE(target, nullptr);
        // 1234.6 is rounded to 1235 for display and then grouped as "1,235".
        EXPECT_EQ(target->text(), QStringLiteral("1,235"));
        EXPECT_DOUBLE_EQ(store_->monthlyBudgetUSD(), 1234.6) << "showing it rounds nothing that is stored";
        target->setText(QStringLiteral("2,500"));
        // setText() does not emit editingFinished, so the signal is sent by hand to commit the
        // edit. The text "2,500" must then be read back with its grouping comma as 2500.
        emit target->editingFinished();
        EXPECT_DOUBLE_EQ(store_->monthlyBudgetUSD(), 2500);
        EXPECT_EQ(target->text(), QStringLiteral("2,500"));
    }
    QLocale::setDefault(saved);
}

// Every page drawn under the Polish table, with the rows that show only on
// a condition shown: nothing is left in English.
TEST_F(SettingsScreenTest, EveryPageSpeaksPolish) {
    // The probe is in place before the view is built, so it can notice lookups made while the
    // pages are being constructed.
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    setPolishLanguageOverride(true);
    // These three settings bring out the conditional parts of the menu bar card: the rotation
    // rows, the threshold slider and the template editor.
    menuBar_->setCyclingEnabled(true);
    menuBar_->setConditionalAutoSwitch(true);
    menuBar_->setFormat(MenuBarFormat::customTemplate);
    SettingsView view(services_, std::nullopt);
    view.resize(1400, 900);
    view.show();
    QStringList texts;
    for (int row = 0; row < view.sidebar()->count(); ++row) {
        view.sidebar()->setCurrentRow(row);
        QApplication::processEvents();
        // findChildren also returns hidden widgets, so texts are collected whether or not they are
        // on show. Gathering after each row change covers pages that exist only while selected.
        for (auto* label : view.findChildren<QLabel*>()) texts << label->text();
        for (auto* button : view.findChildren<QAbstractButton*>()) texts << button->text();
    }
    const QString all = texts.join('\n');
    for (const char* expected : {"Sparowane urządzenia", "Interwał odświeżania", "Monitorowanie budżetu",
                                 "Przywróć domyślne"}) {
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected;
    }
    // The language override is cleared before the last check, so a failure there does not leave it
    // set for later tests.
    setPolishLanguageOverride(std::nullopt);
    // Compared as one joined string, so a failure prints the lookups that had no Polish answer.
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");
}

TEST_F(SettingsScreenTest, TheConnectionLogSheetSpeaksPolish) {
    setPolishLanguageOverride(true);
    testing::PolishLookupProbe polish;  // the rows' ages come from the Polish table, as in the program
    ASSERT_TRUE(polish.loaded());
    const auto file = makeTempDir("audit-pl") / "privacy-audit-log.v1.json";
    PrivacyAuditLog log(PrivacyAuditLog::Options{*platform::UserDefaults::open("audit-pl", folder_), "legacy", file, 200});
    {
        // Built while the log has no records, to read the empty text; it is gone again before the
        // first record is made.
        ConnectionLogSheet empty(log, [](std::string_view h) { return sync::displayHostName(h); });
        EXPECT_EQ(empty.windowTitle(), QStringLiteral("Dziennik połączeń"));
        EXPECT_EQ(empty.findChild<QPushButton*>(QStringLiteral("connection-log-clear"))->text(), QStringLiteral("Wyczyść"));
        EXPECT_EQ(empty.findChild<QLabel*>(QStringLiteral("connection-log-empty"))->text(),
                  QStringLiteral("Brak zapisanych połączeń."));
    }
    log.record("api.openai.com", "Usage fetch", "ok");
    log.flush();
    ConnectionLogSheet sheet(log, [](std::string_view h) { return sync::displayHostName(h); });
    auto* list = sheet.findChild<QListWidget*>(QStringLiteral("connection-log-list"));
    ASSERT_EQ(list->count(), 1);
    // The entry was recorded a moment ago, so its age must be the Polish wording for "just now".
    EXPECT_TRUE(list->item(0)->text().contains(QStringLiteral("przed chwilą"))) << list->item(0)->text().toStdString();
    setPolishLanguageOverride(std::nullopt);
}

TEST_F(SettingsScreenTest, BackgroundSyncShowsWhatTheServiceManagerReports) {
    testing::FakeManagerThread fake;
    fake.start();
    // Blocks until the thread signals that it is ready; the manager object is used only after
    // that.
    fake.ready.acquire();
    auto calls = [&](const char* member) {
        // The manager works on another thread, so its list of calls is read under its mutex.
        std::lock_guard guard(fake.manager->mutex);
        return fake.manager->calls.count(QString::fromLatin1(member));
    };
    {
        SettingsView view(services_, std::nullopt);
        auto* box = view.findChild<SettingsToggleControl*>(QStringLiteral("settings-background-sync"))->toggle();
        box->click();
        // The box is off as soon as click() returns, before any events run. It comes back on once
        // the change has ended, which is what the waits below look for.
        EXPECT_FALSE(box->isEnabled()) << "no second change while one runs";
        ASSERT_TRUE(eventually([&] { return box->isEnabled(); }));
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(fake.manager->enabled) << "the unit is enabled";
        EXPECT_GE(calls("GetUnitFileState"), 1) << "the switch shows what the manager reports";
        box->click();
        // Waits for both conditions, because the box being usable again does not by itself say
        // that it ended up off.
        ASSERT_TRUE(eventually([&] { return box->isEnabled() && !box->isChecked(); }));
        EXPECT_FALSE(fake.manager->enabled);
    }
    {
        {
            std::lock_guard guard(fake.manager->mutex);
            // Names the manager method that is to fail, so turning the switch on is refused while
            // status queries can still be answered.
            fake.manager->refuse = QStringLiteral("EnableUnitFiles");
        }
        // A new view on the same manager, whose unit was left disabled by the block above, so this
        // click asks to turn sync on.
        SettingsView view(services_, std::nullopt);
        auto* box = view.findChild<SettingsToggleControl*>(QStringLiteral("settings-background-sync"))->toggle();
        auto* note = view.findChild<QLabel*>(QStringLiteral("settings-background-sync-note"));
        box->click();
        ASSERT_TRUE(eventually([&] { return box->isEnabled(); }));
        EXPECT_FALSE(box->isChecked()) << "a failed change turns the switch back";
        EXPECT_FALSE(note->isHidden());
        EXPECT_EQ(note->text(), ConnectionSettings::backgroundSyncFailureNote());
    }
    // The thread is told to quit first, since wait() returns only when it has ended.
    fake.quit();
    fake.wait();
}

// A masked unit: the switch shows on with the approval note and the unmask
// action; the action lifts the mask and enables the agent. Both places a
// mask lives: the user's link, and one only the manager knows (found when
// turning the switch on).
TEST_F(SettingsScreenTest, AMaskedBackgroundSyncAsksToBeUnmaskedAndTheActionFinishesEnablingIt) {
    const auto config = CorvaneStorageContext::FileManager::defaultManager().configDirectory();
    ASSERT_TRUE(config);
    const std::filesystem::path unit = platform::background_agent::unitPath(*config);
    testing::FakeManagerThread fake;
    fake.start();
    fake.ready.acquire();
    // The first pass has the mask on disk, so the view can show it without a click; the second has
    // it only in the manager, where it comes to light when the switch is used.
    for (const bool userLink : {true, false}) {
        SCOPED_TRACE(userLink ? "mask link" : "mask known to the manager");
        std::filesystem::create_directories(unit.parent_path());
        // A link to /dev/null at the unit's path is how systemd represents a masked unit.
        if (userLink) std::filesystem::create_symlink("/dev/null", unit);
        {
            std::lock_guard guard(fake.manager->mutex);
            fake.manager->masked = true;
            fake.manager->enabled = false;
            // An empty path tells the fake that there is no link on disk behind the mask.
            fake.manager->maskLink = userLink ? unit : std::filesystem::path();
        }
        SettingsView view(services_, std::nullopt);
        auto* control = view.findChild<SettingsToggleControl*>(QStringLiteral("settings-background-sync"));
        auto* box = control->toggle();
        auto* note = view.findChild<QLabel*>(QStringLiteral("settings-background-sync-note"));
        auto* unmask = view.findChild<QPushButton*>(QStringLiteral("settings-background-sync-unmask"));
        ASSERT_NE(unmask, nullptr);
        if (!userLink) {
            // Nothing of ours on disk: it reads off until turning it on meets the mask.
            ASSERT_TRUE(eventually([&] { return box->isEnabled(); }));
            ASSERT_FALSE(box->isChecked());
            box->click();
        }
        // All three are waited for together, because the box may already be enabled while the note
        // is still to come.
        ASSERT_TRUE(eventually([&] { return box->isEnabled() && box->isChecked() && !note->isHidden(); }));
        EXPECT_EQ(note->text(), *ConnectionSettings::backgroundSyncStatusNote(LoginItemStatus::requiresApproval))
            << "the approval note, not the failure note";
        EXPECT_FALSE(unmask->isHidden());
        EXPECT_EQ(unmask->text(), ConnectionSettings::backgroundSyncUnmaskAction());
        // The switch reads on although nothing is enabled yet: it shows the wish that awaits
        // approval, not a running agent.
        EXPECT_FALSE(fake.manager->enabled);

        unmask->click();
        // The hidden note marks the end of the unmasking, so the manager's state is looked at only
        // after it.
        ASSERT_TRUE(eventually([&] { return box->isEnabled() && note->isHidden(); }));
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(unmask->isHidden());
        EXPECT_FALSE(fake.manager->masked);
        EXPECT_TRUE(fake.manager->enabled);
        // symlink_status() looks at the path itself and does not follow a link, so a link left in
        // place would not count as a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(unit)))
            << "the link gave way to the unit file";
        // Switches the agent off again so that the second pass starts with a switch that reads
        // off, as its first check requires.
        ASSERT_FALSE(BackgroundPublisherAgent::setEnabled(false));
    }
    fake.quit();
    fake.wait();
}

}  // namespace
}  // namespace corvane
