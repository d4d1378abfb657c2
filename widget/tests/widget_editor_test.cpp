// A placed widget's file and its editor: the file keeps family, place and
// configuration (a file naming no offered family is left out); the editor's
// pickers change the configuration and its preview, the custom-window picker
// sets the configuration's own windows, and only Done hands it back.
#include "widget/host/WidgetEditorDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/base/atomic_file.h"
#include "platform/base/kept_aside.h"
#include "platform/base/system_log.h"
#include "shared/widgetmodel/SpendEntries.h"
#include "testing/polish_lookup_probe.h"
#include "testing/damaged_files.h"
#include "testing/test_root.h"
#include "widget/host/WidgetInstance.h"
#include "widget/views/CustomWindowPickerSheet.h"
#include "widget/views/SpendWidgetView.h"
#include "widget_test_app.h"

namespace corvane {
namespace {

const Date kEditorNow = dateFromSecondsSince1970(1'800'000'000);

class WidgetEditorTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        widgetTestApp();
    }
    SpendTimelineProvider provider{{.clock = [] { return kEditorNow; },
                                    .loadSnapshot = [] { return SpendEntries::demoSnapshot(kEditorNow, true); },
                                    .sharedDefaults = [] { return std::optional<platform::UserDefaults>(); }}};
};

TEST_F(WidgetEditorTest, WidgetFilesKeepFamilyPlaceAndConfiguration) {
    const auto folder = makeTempDir("widgets");
    EXPECT_EQ(WidgetInstance::newID(folder, WidgetFamily::systemLarge), "large-1");
    WidgetInstance saved;
    saved.id = WidgetInstance::newID(folder, WidgetFamily::systemSmall);
    saved.family = WidgetFamily::systemSmall;
    saved.position = QPoint(12, 640);
    saved.configuration.mode = WidgetDisplayMode::budgetTotal;
    saved.configuration.colorTheme = WidgetColorTheme::monochrome;
    ASSERT_TRUE(saved.save(folder));
    EXPECT_EQ(WidgetInstance::newID(folder, WidgetFamily::systemSmall), "small-2");
    ASSERT_TRUE(platform::writeFileAtomically(folder / "widget-odd.json", R"({"family":"extraLarge"})"));
    ASSERT_TRUE(platform::writeFileAtomically(folder / "widget-broken.json", "{"));

    const auto loaded = WidgetInstance::loadAll(folder, SpendEntries::demoSnapshot(kEditorNow, true));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1].id, "small-1");
    EXPECT_EQ(loaded[1].family, WidgetFamily::systemSmall);
    EXPECT_EQ(loaded[1].position, QPoint(12, 640));
    EXPECT_EQ(loaded[1].configuration, saved.configuration);
    // A family not offered here is left as it is; a broken file does not
    // make its widget vanish: kept aside, the widget starts with the defaults.
    EXPECT_EQ(platform::readFile(folder / "widget-odd.json").value(), R"({"family":"extraLarge"})");
    EXPECT_EQ(loaded[0].id, "broken");
    EXPECT_EQ(loaded[0].configuration, WidgetDisplayIntent{});
    const auto kept = testing::keptAsideCopyOf(folder / "widget-broken.json");
    ASSERT_TRUE(kept);
    EXPECT_EQ(platform::readFile(*kept).value(), "{");
}

// Each way a disk or an editor leaves a widget's file: the widget keeps its
// place and kind with the default configuration, the damaged file is kept
// as it was and named in the journal, and the widget beside it is untouched.
TEST_F(WidgetEditorTest, EveryDamagedWidgetFileKeepsItsWidgetAndIsKeptAsIs) {
    const auto folder = makeTempDir("widgets");
    WidgetInstance beside;
    beside.id = "small-1";
    beside.family = WidgetFamily::systemSmall;
    beside.configuration.mode = WidgetDisplayMode::budgetTotal;
    ASSERT_TRUE(beside.save(folder));
    const std::string besideBytes = platform::readFile(folder / "widget-small-1.json").value();
    WidgetInstance damaged;
    damaged.id = "medium-1";
    damaged.family = WidgetFamily::systemMedium;
    damaged.position = QPoint(40, 80);
    damaged.configuration.colorTheme = WidgetColorTheme::monochrome;
    ASSERT_TRUE(damaged.save(folder));
    const auto file = folder / "widget-medium-1.json";
    const std::string sound = platform::readFile(file).value();
    const auto notes = testDirectory() / "notes.txt";

    for (const testing::DamageForm form : testing::kAllDamageForms) {
        SCOPED_TRACE(testing::toString(form));
        for (const auto& copy : testing::keptAsideCopiesOf(file)) std::filesystem::remove_all(copy);
        const auto damage = testing::damageFile(file, form, sound, notes);
        platform::ScopedLogCapture capture;
        std::vector<WidgetInstance> loaded;
        {
            testing::WithoutFileAccessOverride asAUser;  // or root reads a mode-000 file
            loaded = WidgetInstance::loadAll(folder, SpendEntries::demoSnapshot(kEditorNow, true));
        }
        ASSERT_EQ(loaded.size(), 2u);
        EXPECT_EQ(loaded[0].id, "medium-1");
        EXPECT_EQ(loaded[0].family, WidgetFamily::systemMedium);
        EXPECT_EQ(loaded[0].configuration, WidgetDisplayIntent{});
        EXPECT_EQ(loaded[1].id, "small-1");
        EXPECT_EQ(loaded[1].configuration, beside.configuration);
        EXPECT_EQ(platform::readFile(folder / "widget-small-1.json").value(), besideBytes);
        const auto copy = testing::expectKeptAsIsAndNamedOnce(damage, capture.entries());
        ASSERT_TRUE(copy);
        // A sound file of the same kind took its place: the next start reads it.
        struct stat st {};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        const auto again = WidgetInstance::loadAll(folder, SpendEntries::demoSnapshot(kEditorNow, true));
        ASSERT_EQ(again.size(), 2u);
        EXPECT_EQ(again[0].family, WidgetFamily::systemMedium);
        EXPECT_TRUE(testing::keptAsideCopiesOf(file).size() == 1u) << "told once";
        if (std::filesystem::exists(notes)) { EXPECT_EQ(platform::readFile(notes).value(), testing::kOtherFileBytes); }
    }
}

TEST_F(WidgetEditorTest, PickersAndTheCustomWindowPickerChangeTheConfiguration) {
    WidgetEditorDialog editor({}, WidgetFamily::systemMedium, provider);
    QSignalSpy chosen(&editor, &WidgetEditorDialog::configurationChosen);
    for (const char* name : {"mode", "style", "openOnTap", "tapProvider", "providerSlug", "windowLabel", "multiMetric",
                             "colorTheme"})
        EXPECT_TRUE(editor.picker(name)) << name;
    // What no entry reads is not offered.
    for (const char* name : {"amountStyle", "density"}) EXPECT_FALSE(editor.picker(name)) << name;
    auto* mode = editor.picker("mode");
    EXPECT_EQ(mode->currentText(), QStringLiteral("Windows"));
    EXPECT_EQ(editor.preview()->entry().mode, WidgetDisplayMode::customWindows);
    mode->setCurrentIndex(mode->findData(QStringLiteral("budget_total")));
    EXPECT_EQ(editor.configuration().mode, WidgetDisplayMode::budgetTotal);
    EXPECT_EQ(editor.preview()->entry().mode, WidgetDisplayMode::budgetTotal);
    mode->setCurrentIndex(mode->findData(QStringLiteral("custom_windows")));

    auto* sheet = editor.openCustomWindowPicker();
    // The sheet's load reads the snapshot; it ends before the test's folders go.
    QSignalSpy loaded(sheet, &CustomWindowPickerSheet::optionsLoaded);
    sheet->toggle("chatgpt-subscription|codex-weekly");
    sheet->toggle("claude-subscription|session-5h");
    const auto windows = editor.configuration().effectiveCustomWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].id, "chatgpt-subscription|codex-weekly");
    EXPECT_EQ(windows[0].providerName, "OpenAI");
    EXPECT_EQ(editor.preview()->entry().customWindowRows.at(0).id, "chatgpt-subscription|codex-weekly");
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(10'000));
    sheet->close();
    EXPECT_EQ(chosen.count(), 0);  // nothing is handed back before Done

    const QString shots = qEnvironmentVariable("CORVANE_WIDGET_SHOTS");
    if (!shots.isEmpty()) {
        editor.show();
        editor.grab().save(shots + "/widget-editor.png");
    }
    auto* done = editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_EQ(done->text(), QStringLiteral("Done"));
    QTest::mouseClick(done, Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<WidgetDisplayIntent>(), editor.configuration());
}

// The providers list of a widget holds five: with five ticked the others
// cannot be ticked and a note says why; unticking one frees them again. The
// parameters no entry reads are not offered, and the values a widget file
// holds for them stay as they are.
TEST_F(WidgetEditorTest, TheProvidersListStopsAtFiveAndSaysSo) {
    WidgetDisplayIntent stored;
    stored.amountStyle = WidgetAmountStyle::percent;
    stored.density = WidgetDensity::compact;
    stored.showTopProviders = false;
    stored.showRefreshTime = true;
    WidgetEditorDialog editor(stored, WidgetFamily::systemMedium, provider);
    editor.show();
    auto* list = editor.multiProvidersList();
    auto* note = editor.multiProvidersLimitNote();
    ASSERT_TRUE(list && note);
    ASSERT_GE(list->count(), 6);
    EXPECT_FALSE(note->isVisible());
    for (int i = 0; i < 5; ++i) list->item(i)->setCheckState(Qt::Checked);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("A widget lists up to 5 providers: untick one to pick another."));
    for (int i = 5; i < list->count(); ++i) EXPECT_FALSE(list->item(i)->flags() & Qt::ItemIsEnabled) << i;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(list->item(i)->flags() & Qt::ItemIsEnabled) << "a ticked one can be unticked";
    ASSERT_TRUE(editor.configuration().multiProviders);
    EXPECT_EQ(editor.configuration().multiProviders->size(), 5u);

    list->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(note->isVisible());
    for (int i = 0; i < list->count(); ++i) EXPECT_TRUE(list->item(i)->flags() & Qt::ItemIsEnabled) << i;
    list->item(5)->setCheckState(Qt::Checked);
    EXPECT_EQ(editor.configuration().multiProviders->size(), 5u);
    EXPECT_EQ(editor.configuration().multiProviders->back(),
              *widget_option::fromRawValue<WidgetProviderOption>(list->item(5)->data(Qt::UserRole).toString().toStdString()));

    EXPECT_EQ(editor.configuration().amountStyle, WidgetAmountStyle::percent);
    EXPECT_EQ(editor.configuration().density, WidgetDensity::compact);
    EXPECT_FALSE(editor.configuration().showTopProviders);
    EXPECT_TRUE(editor.configuration().showRefreshTime);
}

// Under a Polish interface the editor's title, buttons, pickers and preview
// all come from the Polish table.
TEST_F(WidgetEditorTest, EveryTextIsPolishUnderAPolishInterface) {
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    WidgetEditorDialog editor({}, WidgetFamily::systemMedium, provider);
    editor.grab();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edytuj widżet"));
    EXPECT_EQ(editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Gotowe"));
    // Qt's standard button beside it too, not "Cancel".
    EXPECT_EQ(editor.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Anuluj"));
    QStringList buttons;
    for (auto* button : editor.findChildren<QPushButton*>()) buttons << button->text();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Wybierz…"))) << buttons.join(", ").toStdString();
    // Its rows are drawn too, and its load is over before the test's folders go.
    auto* sheet = editor.openCustomWindowPicker();
    QSignalSpy loaded(sheet, &CustomWindowPickerSheet::optionsLoaded);
    ASSERT_TRUE(loaded.wait(10'000));
    sheet->close();
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");
}

}  // namespace
}  // namespace corvane
