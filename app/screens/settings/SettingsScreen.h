#pragma once
// The Settings section of the main window: a sidebar of six sections and a
// detail column (its content block at most 820 px wide) that builds the
// chosen section's page afresh on every choice. Every visit starts at
// "Connection & source".

#include "app/screens/ScreenServices.h"
#include "shared/settings/SettingsSections.h"

#include <QWidget>

#include <optional>

class QListWidget;
class QScrollArea;

namespace corvane {

class SettingsView : public QWidget {
    Q_OBJECT
public:
    SettingsView(const ScreenServices& services, std::optional<QString> initialSection, QWidget* parent = nullptr);

    QListWidget* sidebar() const { return sidebar_; }
    SettingsSectionID selectedSection() const { return selected_; }
    void select(SettingsSectionID section);
    // The widest the padded content block gets.
    static constexpr int kMaxContentWidth = 820;
    // A sidebar item's identifier ("settings-section-privacy").
    static constexpr int kIdentifierRole = Qt::UserRole + 1;

private:
    void showSection(SettingsSectionID section);
    QWidget* buildPage(SettingsSectionID section, QWidget* parent);

    ScreenServices services_;
    QListWidget* sidebar_ = nullptr;
    QScrollArea* detail_ = nullptr;
    SettingsSectionID selected_ = SettingsSections::defaultSection;
};

QWidget* makeSettingsScreen(const ScreenServices& services, QWidget* parent);

}  // namespace corvane
