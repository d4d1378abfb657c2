#pragma once
// "Visible windows and order": the chosen windows as a numbered list that can
// be reordered, and every window on offer to toggle. The presenter owns the
// list; every change is handed back at once through `selectionChanged`.
#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "shared/widgetmodel/WidgetOptions.h"

class QListWidget;
class QPushButton;

namespace corvane {

class CustomWindowPickerSheet : public QDialog {
    Q_OBJECT
public:
    using OptionsLoader = std::function<std::vector<WindowOptionEntity>()>;
    // `loader` runs off the GUI thread; by default the snapshot's windows or
    // the built-in catalogue.
    CustomWindowPickerSheet(std::vector<std::string> selectionKeys, std::vector<WindowOptionEntity> initialOptions,
                            QWidget* parent = nullptr, OptionsLoader loader = {});

    const std::vector<std::string>& selectionKeys() const { return keys_; }
    const std::vector<WindowOptionEntity>& options() const { return options_; }
    // Starts the load; done when `optionsLoaded` is emitted.
    void loadOptions();

    void toggle(const std::string& id);
    void move(int index, int offset);
    void showAll();

    QListWidget* selectedList() const { return selected_; }
    QListWidget* windowsList() const { return windows_; }
    QPushButton* showAllButton() const { return showAll_; }
    // The move buttons of selected row `index`.
    QPushButton* moveButton(int index, bool up) const;

signals:
    void selectionChanged(const std::vector<std::string>& keys);
    void optionsLoaded();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(std::vector<std::string> keys);
    void rebuild();

    std::vector<std::string> keys_;
    std::vector<WindowOptionEntity> options_;
    OptionsLoader loader_;
    bool loadStarted_ = false;
    QListWidget* selected_ = nullptr;
    QListWidget* windows_ = nullptr;
    QPushButton* showAll_ = nullptr;
    std::vector<std::pair<QPushButton*, QPushButton*>> moveButtons_;
};

}  // namespace corvane
