#pragma once
// The main window: a sidebar of the sections (app/screens/Sections.h), the
// selected section's screen, a toolbar with the last-refresh text and the
// Refresh button, and the application and View menu commands (with "Add
// Widget", which places a desktop widget through the widget host).

#include "app/screens/Sections.h"
#include "app/services/ShellServices.h"
#include "platform/base/notification_center.h"

#include <QMainWindow>
#include <QString>

#include <optional>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace corvane {

class AutoRefreshController;
class LocalNetworkServicesStarter;
class StoredFileNoticeBar;
class StoredFileResets;
class UpdaterController;

inline constexpr int kMainWindowDefaultWidth = 1180;
inline constexpr int kMainWindowDefaultHeight = 820;

// What the window works with; the composition root passes the real
// services, tests pass fakes.
struct MainWindowServices {
    StandardRefresh& refresh;
    RefreshReadings& readings;
    OnboardingState& onboarding;
    OnboardingSheet& onboardingSheet;
    NotificationCentre& notifications;
    AutoRefreshController& autoRefresh;
    LocalNetworkServicesStarter& localNetwork;
    UpdaterController* updater = nullptr;
    // "Add Widget" in the program's menu; absent: no such command.
    WidgetGallery* widgetGallery = nullptr;
    // Stored files found unusable; none: no notices shown.
    StoredFileResets* storedFileResets = nullptr;
    // What the section screens are built with, and the sections in sidebar order.
    ScreenServices screens{};
    std::vector<SectionEntry> sections = standardSections();
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const MainWindowServices& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Reading gives the stored section, or overview for an unknown value.
    Section selection() const;
    // The stored raw value when it names a section of the list, else the first's.
    QString selectionRawValue() const;
    // Stores the section's raw value and shows it.
    void setSelection(Section section);
    void setSelection(const QString& rawValue);
    // Shows what "halvorin.mainSelection" holds now.
    void reloadSelection();

    QListWidget* sidebar() const { return sidebar_; }
    // Null without stored-file notices to show.
    StoredFileNoticeBar* storedFileNotices() const { return storedFileNotices_; }
    QWidget* currentScreen() const;
    QString lastRefreshText() const;
    bool isRefreshing() const { return refreshing_; }
    QAction* refreshNowAction() const { return refreshNowAction_; }
    QAction* checkForUpdatesAction() const { return checkForUpdatesAction_; }
    QAction* showOnboardingAction() const { return showOnboardingAction_; }
    // The "Add Widget" submenu; null without a widget gallery.
    QMenu* addWidgetMenu() const { return addWidgetMenu_; }
    QAction* sectionAction(Section section) const;
    QAction* sectionAction(const QString& rawValue) const;

    // The toolbar button's action, and Ctrl+R's: a refresh, the button
    // turning until it ends.
    void refreshNow();
    // Shows the onboarding sheet; dismissal starts the local network services.
    void showOnboarding();
    void updateLastRefreshText();

signals:
    void sectionShown(const QString& rawValue);
    void contentShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void showSection(const QString& rawValue);
    int rowOf(const QString& rawValue) const;
    void setRefreshing(bool on);

    MainWindowServices services_;
    UpdaterController* updater_ = nullptr;
    QListWidget* sidebar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    StoredFileNoticeBar* storedFileNotices_ = nullptr;
    QLabel* lastRefreshLabel_ = nullptr;
    QToolButton* refreshButton_ = nullptr;
    QVariantAnimation* spin_ = nullptr;
    QTimer* heapSettle_ = nullptr;
    QAction* refreshNowAction_ = nullptr;
    QAction* checkForUpdatesAction_ = nullptr;
    QAction* showOnboardingAction_ = nullptr;
    QMenu* addWidgetMenu_ = nullptr;
    std::vector<QAction*> sectionActions_;  // by sidebar row
    bool refreshing_ = false;
    bool onboardingShowing_ = false;
    bool syncingSidebar_ = false;
    platform::ObserverToken onboardingObserver_;
    platform::ObserverToken intervalObserver_;
    platform::ObserverToken cyclingObserver_;
};

// Notification names the window observes.
inline constexpr const char* kShowOnboardingRequested = "corvaneShowOnboardingRequested";
inline constexpr const char* kRefreshIntervalChanged = "corvaneRefreshIntervalChanged";
inline constexpr const char* kMenuBarCyclingChanged = "corvaneMenuBarCyclingChanged";

}  // namespace corvane
