#pragma once
// The editor of one placed widget: a picker per configuration parameter
// the widget draws (the option types' English titles), the custom-window
// picker sheet for the configuration's own windows, and a preview of the
// entry the choices give. The amount style, density, top-providers and
// refresh-time parameters change no entry, so they are not offered (their
// stored values are kept). Nothing is stored until Done; the host then saves
// and reloads. Ctrl+Q, from the editor or the window picker over it, quits
// the editor as Cancel does: the widgets stay on the desktop.
#include <functional>
#include <map>
#include <string>

#include <QDialog>

#include "shared/widgetmodel/WidgetDisplayIntent.h"
#include "widget/host/TimelineProvider.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace corvane {

class CustomWindowPickerSheet;
class SpendWidgetView;

class WidgetEditorDialog : public QDialog {
    Q_OBJECT
public:
    WidgetEditorDialog(WidgetDisplayIntent configuration, WidgetFamily family, TimelineProvider& provider,
                       QWidget* parent = nullptr);

    const WidgetDisplayIntent& configuration() const { return configuration_; }
    QComboBox* picker(const std::string& parameter) const;
    QPushButton* customWindowsButton() const { return customWindowsButton_; }
    QListWidget* multiProvidersList() const { return multiProviders_; }
    // Shown while as many providers are ticked as a widget lists.
    QLabel* multiProvidersLimitNote() const { return multiProvidersLimit_; }
    CustomWindowPickerSheet* openCustomWindowPicker();
    SpendWidgetView* preview() const { return preview_; }

signals:
    void configurationChosen(const WidgetDisplayIntent& configuration);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void changed();
    void refreshCustomWindowsSummary();
    void limitMultiProviders();

    WidgetDisplayIntent configuration_;
    WidgetFamily family_;
    TimelineProvider& provider_;
    std::map<std::string, QComboBox*> pickers_;
    std::map<std::string, std::function<void()>> readers_;
    QListWidget* multiProviders_ = nullptr;
    QLabel* multiProvidersLimit_ = nullptr;
    QLabel* customWindowsSummary_ = nullptr;
    QPushButton* customWindowsButton_ = nullptr;
    SpendWidgetView* preview_ = nullptr;
};

}  // namespace corvane
