/*
 * Lays out the card's controls from stored values and keeps three things in step: what is stored,
 * the card's own copies of it, and the preview. The constructor shows the stored selection first,
 * then starts a read of the windows on offer away from the GUI thread; its result is reconciled
 * with the store and read back. User changes follow one order: write to storage, refresh the card
 * from storage if the windows, order or rotation changed, then ask the widgets to reload. The
 * refresh goes through refreshSelectionState(), which replaces preferences_ and selectedKeys_
 * together and redraws the preview from them.
 */
#include "app/screens/settings/WidgetGlanceCard.h"

#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/SliderWheelGuard.h"
#include "platform/qt/widgethost/widget_host.h"
#include "shared/kitwidgets/SettingsKit.h"
#include "shared/settings/WidgetGlanceSettings.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"
#include "widget/views/CustomWindowPickerSheet.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {
namespace {

namespace W = WidgetGlanceSettings;

// The context is spelled out because tr() in a class inside namespace corvane would look texts up
// under the qualified class name. Entries in the translation files must carry exactly this
// context.
QString trGlanceCard(const char* english) { return QCoreApplication::translate("WidgetGlanceCard", english); }

// The app-group suite the widget reads; absent when it cannot be opened.
std::optional<platform::UserDefaults> appGroupSuite() {
    return CorvaneStorageContext::current().namedDefaults(std::string(CorvaneStorageContext::sharedGroupIdentifier));
}
// Where the card's own keys go: the app-group suite, else the standard one.
platform::UserDefaults keySuite() {
    auto suite = appGroupSuite();
    return suite ? *suite : CorvaneStorageContext::current().standardDefaults();
}
// Unlike keySuite(), this hands the optional on as it is, without falling back to the standard
// suite here.
SurfacePreferencesStore surfaceStore() { return SurfacePreferencesStore(appGroupSuite()); }

}  // namespace

WidgetGlanceCard::WidgetGlanceCard(ProviderSortPreferenceStore* sortPreferences, QWidget* parent, Options options)
    : QWidget(parent), sort_(sortPreferences), options_fns_(std::move(options)) {
    setObjectName(QStringLiteral("settings-widget-card"));
    // sort_ does not own its store; ownStore_ holds one only when the caller passed null. This has
    // to be settled before the order control below reads sort_->order().
    if (!sort_) {
        ownStore_ = ProviderSortPreferenceStore::create(CorvaneStorageContext::current());
        sort_ = ownStore_.get();
    }
    // Both callbacks are filled in here so that later code can call them without a check; calling
    // an empty std::function throws.
    if (!options_fns_.loadOptions) options_fns_.loadOptions = [] { return WindowOptionEntityQuery::suggestedEntities(); };
    if (!options_fns_.reloadWidgets) options_fns_.reloadWidgets = [] { platform::WidgetHost::reloadAllTimelines(); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new SettingsCard(trGlanceCard("Widgets"), QStringLiteral("view-grid"), this);
    outer->addWidget(card);
    QVBoxLayout* body = card->body();
    auto* here = new SettingsSubsection(trGlanceCard("On this computer"), card);
    here->body()->addWidget(settingsCaption(trGlanceCard("Choose the windows and order for Today, widgets and the tray on "
                                                         "this computer. Paired devices keep their own choices."),
                                            here));
    body->addWidget(here);

    // The summary for 0 windows is only a starting value, replaced by refreshSelectionState() at
    // the end of the constructor.
    windowsRow_ = new SettingsDisclosureRow(trGlanceCard("Visible windows and order"),
                                            trGlanceCard("Smaller views show the first windows in this order."),
                                            QStringLiteral("view-list-details"), W::selectionSummary(0),
                                            [this] { presentWindowPicker(); }, card);
    windowsRow_->setObjectName(QStringLiteral("settings-widget-custom-windows-row"));
    windowsRow_->setSpokenTitle(trGlanceCard("Visible windows and order on widgets"));
    body->addWidget(windowsRow_);
    preview_ = new QWidget(card);
    preview_->setObjectName(QStringLiteral("settings-widget-window-preview"));
    previewLayout_ = new QVBoxLayout(preview_);
    previewLayout_->setContentsMargins(0, 0, 0, 0);
    previewLayout_->setSpacing(6);
    preview_->hide();
    body->addWidget(preview_);
    body->addWidget(settingsDivider(card));

    // Order and rotation apply only while no window choice is stored.
    poolControls_ = new QWidget(card);
    auto* pool = new QVBoxLayout(poolControls_);
    pool->setContentsMargins(0, 0, 0, 0);
    pool->setSpacing(10);
    std::vector<SettingsOption> orders;
    // The enum travels through the control as an int, and orderChosen() casts it back, so the
    // option values must stay the enum's own numbers.
    for (const auto& choice : W::sortChoices()) orders.push_back({static_cast<int>(choice.order), choice.title});
    order_ = new SettingsChoiceControl(trGlanceCard("Widget order"), static_cast<int>(sort_->order()), orders, QString(),
                                       poolControls_);
    order_->setObjectName(QStringLiteral("settings-widget-order-control"));
    pool->addWidget(order_);
    connect(order_, &SettingsChoiceControl::selectionChanged, this,
            [this](const QVariant& v) { orderChosen(v.toInt()); });
    // This suite only supplies the starting values of the controls below. The change handlers call
    // keySuite() again when they write.
    auto suite = keySuite();
    rotate_ = new SettingsToggleControl(trGlanceCard("Rotate shown limits"),
                                        trGlanceCard("When more limits are tracked than fit, each widget refresh cycles which "
                                                     "ones are shown so all of them appear over time."),
                                        false, suite.boolValue(QString::fromLatin1(W::rotateLimitsKey), false),
                                        poolControls_);
    rotate_->setObjectName(QStringLiteral("settings-widget-rotate-limits"));
    pool->addWidget(rotate_);
    connect(rotate_, &SettingsToggleControl::toggled, this, &WidgetGlanceCard::rotationChanged);
    body->addWidget(poolControls_);

    // fallback is what the toggle shows while its key has no stored value; showing it writes
    // nothing. With nothing stored, privacy mode starts off and the two layout flags start on.
    struct Flag {
        const char* title;
        const char* explanation;
        const char* key;
        bool fallback;
        const char* name;
    };
    // The table is filled once per process, so it keeps the English texts and the loop translates
    // them for each card as it is built.
    static const Flag flags[] = {
        {"Privacy mode", "On this computer, widgets hide numbers and show only \"click to view\".", W::privacyModeKey,
         false, "settings-widget-privacy-mode"},
        {"Compact lock-screen layout", "Affects compact widget layouts on this computer.", W::lockScreenCompactKey,
         true, "settings-widget-lock-screen-compact"},
        {"StandBy support", "Allows widgets to render in the StandBy-style compact layout.", W::standByModeKey, true,
         "settings-widget-standby"},
    };
    for (const auto& flag : flags) {
        const QString key = QString::fromLatin1(flag.key);
        auto* toggle = new SettingsToggleControl(trGlanceCard(flag.title), trGlanceCard(flag.explanation), false,
                                                 suite.boolValue(key, flag.fallback), card);
        toggle->setObjectName(QString::fromLatin1(flag.name));
        body->addWidget(toggle);
        // The key is captured by value because the handler outlives this pass of the loop. It is
        // stored before the reload request, so a widget that reads its settings on that request
        // finds the new value.
        connect(toggle, &SettingsToggleControl::toggled, this, [this, key](bool on) {
            keySuite().setBool(key, on);
            options_fns_.reloadWidgets();
        });
    }
    const QString intervalKey = QString::fromLatin1(W::refreshIntervalKey);
    // The default is passed twice: first as the fallback when no interval is stored, then as the
    // control's own default after minimum, maximum and step.
    auto* interval = new SettingsSliderControl(
        trGlanceCard("Refresh interval"), suite.doubleValue(intervalKey, W::refreshSlider.defaultValue),
        W::refreshSlider.minimum, W::refreshSlider.maximum, W::refreshSlider.step, W::refreshSlider.defaultValue,
        trGlanceCard("Used for widget timelines and stale-data labeling on this computer."), true, &W::refreshIntervalText,
        card);
    interval->setObjectName(QStringLiteral("settings-widget-refresh-interval"));
    body->addWidget(interval);
    connect(interval, &SettingsSliderControl::valueChanged, this, [this, intervalKey](double minutes) {
        keySuite().setDouble(intervalKey, minutes);
        options_fns_.reloadWidgets();
    });

    body->addWidget(settingsDivider(card));
    body->addWidget(settingsCaption(trGlanceCard("A widget's own menu chooses only WHAT that widget shows. Everything else — "
                                                 "which windows, budget/cost mode, appearance, privacy, refresh — lives in "
                                                 "the app: Settings."),
                                    card));
    auto* help = new QPushButton(trGlanceCard("How to add a widget"), card);
    help->setAccessibleName(trGlanceCard("How to add a widget"));
    help->setObjectName(QStringLiteral("settings-widget-help"));
    connect(help, &QPushButton::clicked, this, [this] {
        // open() returns at once instead of running a nested event loop, so the box must live on
        // the heap; WA_DeleteOnClose frees it when it is closed.
        auto* box = new QMessageBox(QMessageBox::Information, trGlanceCard("How to add a widget"),
                                    trGlanceCard("The desktop widget is the program corvane-widget, installed beside "
                                                 "Corvane. Start it from a terminal or add it to your desktop's startup "
                                                 "applications to keep it on the desktop. The windows it shows, their "
                                                 "order, privacy and refresh follow these settings."),
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    body->addWidget(help, 0, Qt::AlignLeft);

    // Runs after all the widgets it touches exist, and before the load, so the card shows the
    // stored state while options_ is still empty. The load's completion refreshes it again.
    refreshSelectionState();
    loadWindowOptions();
}

// Defined here because ownStore_ points to a type the header only declares; unique_ptr needs the
// complete type to delete it.
WidgetGlanceCard::~WidgetGlanceCard() = default;

void WidgetGlanceCard::loadWindowOptions() {
    QPointer<WidgetGlanceCard> self(this);
    runOffGuiThread(
        "widget window options read", this,
        [load = options_fns_.loadOptions] {
            auto options = load();
            // An empty read is replaced by the built-in catalogue before it becomes options_.
            if (options.empty()) options = WindowOptionEntity::defaultCatalog();
            return options;
        },
        [self](auto options) {
            // Must come first: the catalogue for reconcileWindows() and the key lookup in
            // refreshSelectionState() are both built from options_.
            self->options_ = std::move(options);
            // Stores a selection when none is stored yet: the older choices,
            // or the windows on offer in their order.
            self->sort_->reconcileWindows(W::windowCatalog(self->options_));
            // Reads back what reconcileWindows() may just have stored; a new selection also hides
            // the order and rotation controls. The signal follows, so listeners find the accessors
            // up to date.
            self->refreshSelectionState();
            emit self->windowOptionsLoaded();
        });
}

void WidgetGlanceCard::refreshSelectionState() {
    // Always loaded from storage, not patched from what a handler knows, so callers must finish
    // their writes before calling this.
    preferences_ = surfaceStore().load();
    selectedKeys_ = W::selectedWindowKeys(preferences_, options_);
    windowsRow_->setValue(W::selectionSummary(selectedKeys_.size()));
    // Tests whether a selection is stored, not whether it has keys: a stored selection that
    // resolves to no keys still hides these controls, and rebuildPreview() hides the preview as
    // well.
    poolControls_->setVisible(!preferences_.windowSelection.has_value());
    rebuildPreview();
}

void WidgetGlanceCard::rebuildPreview() {
    preview_->setVisible(!selectedKeys_.empty());
    // Drawn afresh and laid over the rows shown.
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("settings-widget-preview-rows"));
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // With no keys the container stays empty but is still passed to in_place::show() below;
    // returning early would leave the previous rows in the preview.
    if (!selectedKeys_.empty()) {
        const auto lines = W::previewLines(
            W::previewConfiguration(preferences_, W::selectedWindowOptions(options_, selectedKeys_), dateNow()));
        for (std::size_t i = 0; i < lines.rows.size(); ++i) {
            // Positions count from 1 while i counts from 0: three lines are numbered 1, 2 and 3.
            auto* row = new SettingsOrderedWindowRow(static_cast<int>(i) + 1, lines.rows[i], rows);
            row->setObjectName(QStringLiteral("settings-widget-preview-row"));
            layout->addWidget(row);
        }
        if (lines.more) {
            auto* more = settingsCaption(*lines.more, rows, true);
            more->setObjectName(QStringLiteral("settings-widget-preview-more"));
            layout->addWidget(more);
        }
        if (lines.rotation) {
            auto* rotation = settingsCaption(*lines.rotation, rows, true);
            rotation->setObjectName(QStringLiteral("settings-widget-preview-rotation"));
            layout->addWidget(rotation);
        }
    }
    in_place::show(previewRows_, previewLayout_, 0, rows);
}

void WidgetGlanceCard::presentWindowPicker() {
    // Comes before the sheet is made because the sheet starts from selectedKeys_.
    refreshSelectionState();
    // One sheet at a time: a second request raises the open one. picker_ is a QPointer, so it
    // turns null once the closed sheet is deleted and the next request makes a new one.
    if (picker_) {
        picker_->raise();
        return;
    }
    // The sheet loads its own options; every change is applied at once.
    auto* sheet = new CustomWindowPickerSheet(selectedKeys_, {}, window(), options_fns_.loadOptions);
    sheet->setObjectName(QStringLiteral("settings-window-picker"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->resize(480, 620);
    connect(sheet, &CustomWindowPickerSheet::selectionChanged, this, &WidgetGlanceCard::windowsPicked);
    picker_ = sheet;
    kit::returnFocusOnClose(sheet, this);
    sheet->open();
}

void WidgetGlanceCard::windowsPicked(const std::vector<std::string>& ids) {
    // ids is the sheet's whole choice, stored against the catalogue of the options loaded last.
    // The refresh then takes the keys back from storage instead of copying ids.
    sort_->selectWindows(ids, W::windowCatalog(options_));
    refreshSelectionState();
    options_fns_.reloadWidgets();
}

void WidgetGlanceCard::orderChosen(int order) {
    const auto chosen = static_cast<ProviderSortOrder>(order);
    sort_->setOrder(chosen);
    // Saved again with the older mirror keys the widget still reads.
    surfaceStore().update([chosen](SurfacePreferences& p) { p.sortOrder = chosen; });
    // Comes after both writes, because the preview is drawn from what surfaceStore() loads, not
    // from sort_.
    refreshSelectionState();
    options_fns_.reloadWidgets();
}

void WidgetGlanceCard::rotationChanged(bool on) {
    // Written in two places because it is read in two: the constructor takes the toggle's starting
    // value from this key, while the preview uses the preferences loaded through surfaceStore().
    keySuite().setBool(QString::fromLatin1(W::rotateLimitsKey), on);
    surfaceStore().update([on](SurfacePreferences& p) { p.rotateLimits = on; });
    refreshSelectionState();
    options_fns_.reloadWidgets();
}

}  // namespace corvane

#include "moc_WidgetGlanceCard.cpp"
