#pragma once
// The widget card of "Glance surfaces": which windows the widgets, Today and
// the menu bar show and in which order (edited in the window picker sheet),
// a five-row preview of that choice, the widget order and rotation while no
// window choice is stored, privacy mode, the two layout flags and the widget
// refresh interval. Every setting lives in the app-group suite the widget
// reads; each change the widget can see is followed by one reload request.

#include "shared/kitwidgets/InPlace.h"
#include "shared/widgetmodel/WidgetOptions.h"
#include "widget/views/CustomWindowPickerSheet.h"
#include "shared/surfaces/SurfacePreferences.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace corvane {

class ProviderSortPreferenceStore;
class SettingsChoiceControl;
class SettingsDisclosureRow;
class SettingsSliderControl;
class SettingsToggleControl;

class WidgetGlanceCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The windows on offer; runs off the GUI thread. Default: the shared
        // snapshot's windows, or the built-in catalogue.
        std::function<std::vector<WindowOptionEntity>()> loadOptions;
        // Asks every widget to rebuild its timeline. Default: the reload
        // signal on the session bus.
        std::function<void()> reloadWidgets;
    };
    // `sortPreferences` may be null: the card then keeps its own store over
    // the same suites.
    explicit WidgetGlanceCard(ProviderSortPreferenceStore* sortPreferences, QWidget* parent = nullptr,
                              Options options = {});
    ~WidgetGlanceCard() override;

    // Reads the windows on offer off the GUI thread, then the selection.
    void loadWindowOptions();
    void refreshSelectionState();
    // A fresh selection state, then the picker sheet.
    void presentWindowPicker();

    const std::vector<WindowOptionEntity>& windowOptions() const { return options_; }
    const std::vector<std::string>& selectedWindowKeys() const { return selectedKeys_; }
    const SurfacePreferences& surfacePreferences() const { return preferences_; }
    CustomWindowPickerSheet* picker() const { return picker_; }

signals:
    void windowOptionsLoaded();

private:
    void windowsPicked(const std::vector<std::string>& ids);
    void orderChosen(int order);
    void rotationChanged(bool on);
    void rebuildPreview();

    std::unique_ptr<ProviderSortPreferenceStore> ownStore_;
    ProviderSortPreferenceStore* sort_ = nullptr;
    Options options_fns_;
    std::vector<WindowOptionEntity> options_;
    std::vector<std::string> selectedKeys_;
    SurfacePreferences preferences_;
    SettingsDisclosureRow* windowsRow_ = nullptr;
    QWidget* preview_ = nullptr;
    QVBoxLayout* previewLayout_ = nullptr;
    QPointer<QWidget> previewRows_;  // laid over in place
    QWidget* poolControls_ = nullptr;
    SettingsChoiceControl* order_ = nullptr;
    SettingsToggleControl* rotate_ = nullptr;
    QPointer<CustomWindowPickerSheet> picker_;
};

}  // namespace corvane
