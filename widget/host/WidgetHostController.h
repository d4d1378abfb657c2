#pragma once
// The desktop host of the placed widgets. For each it asks the timeline
// provider for a timeline and shows the last entry not dated after now, with
// a timer to the next entry; it asks again after the timeline's reload date,
// when the program sends its reload signal, when the widget's configuration
// changes (in the editor or in its file) and, as a fallback, when the
// snapshot file is replaced. Widget files added to or removed from the
// folder place or remove their widgets; a widget without a stored place gets
// a free spot on the screen, which its file keeps: clear of every window
// where the screen has room, else clear of Corvane's own windows, else in
// front of them until the person turns to another window. Once a
// minute it redraws, so ages and countdowns move between entries. The clock
// is injected; `evaluate()` is what the timer runs.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "platform/qt/user_defaults.h"
#include "platform/qt/widgethost/url_opener.h"
#include "platform/qt/widgethost/window_system_place.h"
#include "shared/snapshot/AppGroupStateLock.h"
#include "widget/host/TimelineProvider.h"
#include "widget/host/WidgetInstance.h"
#include "widget/host/WidgetWindow.h"

namespace corvane {

class WidgetHostController : public QObject {
    Q_OBJECT
public:
    struct Services {
        TimelineProvider& provider;
        platform::UrlOpener& opener;
        std::function<Date()> clock = dateNow;
        std::filesystem::path configFolder;
        // Watched for replacement; absent: not watched.
        std::optional<std::filesystem::path> snapshotFile;
        // The app-group suite for the views' privacy and compact switches.
        std::function<std::optional<platform::UserDefaults>()> sharedDefaults;
        // Reload requests within this span give one new timeline.
        int coalesceMilliseconds = 250;
        // Where new widgets are placed. Default: the primary screen's free area.
        std::function<QRect()> screenArea;
        // Where widgets with a stored place are kept inside: every screen's
        // free area, the primary's first. Default: the screens' own, or the
        // one area above where only that is given.
        std::function<QList<QRect>()> screenAreas;
        // Other windows on the screen (the program's main window among
        // them), which a new widget keeps clear of where the screen has room;
        // given this host's own widget windows, left out. Default: as the X
        // server has them (none off X).
        std::function<std::vector<platform::CoveringWindow>(const std::vector<const QWidget*>& own)> otherWindows;
        // A widget file that is empty or does not decode is read again until
        // it has stood unchanged this long, and only then judged damaged: a
        // copy or an editor may create it first and write it afterwards.
        std::chrono::milliseconds widgetFileSettle = std::chrono::seconds(3);
    };
    explicit WidgetHostController(Services services);
    ~WidgetHostController() override;

    // Shows the widget at once (placeholder first, then its timeline). One
    // without a place gets a free spot, saved to its file. One just asked
    // for whose spot other windows cover is shown in front of them until
    // the person turns to another window (`inFront`, or found so here).
    WidgetWindow* addWidget(WidgetInstance instance, bool inFront = false);
    // A new widget of the family with the default configuration, in a new
    // file ("Add Widget"); null when its file cannot be written.
    WidgetWindow* placeNewWidget(WidgetFamily family);
    // One new timeline per widget, now.
    void reloadAll();
    // reloadAll() after the coalescing span (reload signal, snapshot watcher).
    void scheduleReload();
    // Saves the configuration and asks for a new timeline.
    bool applyConfiguration(const std::string& id, const WidgetDisplayIntent& configuration);
    // Deletes the widget's file and closes its window.
    bool removeWidget(const std::string& id);
    // Re-reads the widget files: changed configurations get a new timeline,
    // new files are placed, widgets whose file is gone are removed. A file
    // still being written changes nothing yet and is read again later.
    void reloadConfigurations();
    // Shows each widget's current entry, reloads what is due, arms the timer.
    void evaluate();
    // The minute redraw.
    void tick();
    // Shows every widget at its stored place within the screen's free area.
    void keepWidgetsInside();

    int timelineRequests() const { return timelineRequests_; }
    std::size_t widgetCount() const { return slots_.size(); }
    const std::filesystem::path& configFolder() const { return services_.configFolder; }
    std::vector<WidgetWindow*> windows() const;
    const WidgetInstance* instance(const std::string& id) const;
    const SpendEntry* shownEntry(const std::string& id) const;
    // The wait the timer was last armed with; absent when idle.
    std::optional<qint64> nextWakeMilliseconds() const;

    static constexpr int repaintIntervalMilliseconds = 60'000;
    // In the app-group suite: the person was told that this desktop places
    // the widgets itself: a Wayland session without XWayland, or a window
    // manager that left a place undone.
    static constexpr const char* placementNoticeKey = "corvane.widgetPlacementNoticeShown.v1";
    static constexpr const char* placementRefusedNoticeKey = "corvane.widgetPlacementRefusedNoticeShown.v1";
    // That notice while it is open; for tests.
    QWidget* placementNotice() const;

signals:
    // A widget was placed or removed.
    void widgetsChanged();
    void timelineRequested(const QString& id);
    void entryShown(const QString& id);

private:
    struct Slot;
    void request(Slot& slot);
    void openEditor(Slot& slot);
    void snapshotDirectoryChanged();
    void watchConfigFolder();
    void watchWidgetFiles();
    SpendWidgetView::Preferences preferences() const;
    Slot* find(const std::string& id);
    // Where a new widget goes, and whether it must be shown in front of
    // the windows there to be seen whole.
    struct Spot {
        QPoint at;
        bool inFront = false;
    };
    Spot freeSpot(QSize size) const;
    // Where no window can be placed: said once, ever, for each of the two.
    enum class PlacementLimit { noXWayland, windowManager };
    void tellPlacementUnavailableOnce(PlacementLimit limit);

    Services services_;
    std::vector<std::unique_ptr<Slot>> slots_;
    QTimer next_;
    QTimer repaint_;
    QTimer coalesce_;
    QTimer settle_;
    QFileSystemWatcher watcher_;
    QFileSystemWatcher configWatcher_;
    std::optional<AppGroupFileRevision> snapshotRevision_;
    int timelineRequests_ = 0;
    bool rereading_ = false;
    bool placementToldThisRun_ = false;
    QPointer<QWidget> placementNotice_;
};

// The minute the texts are drawn for: the entry's date moved on by whole
// minutes up to `now`.
Date displayDate(const SpendEntry& entry, Date now);

}  // namespace corvane
