/*
 * Runs the desktop widgets: a slot ties a stored configuration to its window and to the timeline
 * the provider last gave for it. request() fetches a timeline and marks it as not yet shown;
 * evaluate() then puts the current entry on the window and arms a single timer for the next moment
 * something changes. A new request therefore needs an evaluate() after it. Changes to the snapshot
 * file lead through a short delay to reloadAll(), while changes in the configuration folder lead
 * to reloadConfigurations(), which adds, updates and drops slots. A slower repeating timer moves
 * the displayed time on between entries.
 */
#include "widget/host/WidgetHostController.h"

#include <algorithm>

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "platform/base/kept_aside.h"
#include "platform/qt/widgethost/widget_host_display.h"
#include "platform/qt/widgethost/window_system_place.h"
#include "platform/qt/windowfit/window_fit.h"
#include "shared/mobile/DesktopUpgradeLatch.h"
#include "shared/shell/AppLog.h"
#include "widget/host/WidgetEditorDialog.h"
#include "widget/host/WidgetPlacement.h"

namespace corvane {

namespace {

using std::chrono::milliseconds;
// Stands in for the reload time when a timeline's own is not later than its request; evaluate()
// uses it both to decide what is due and to set the next wake.
constexpr auto retryAfterEmpty = std::chrono::seconds(60);
// In milliseconds, so one hour. The cap keeps the wait within the timer's int: 30 days would be
// 2,592,000,000 ms, past the 32-bit limit. A wake that comes early finds nothing due and arms the
// timer again.
constexpr qint64 longestWait = 3'600'000;

}  // namespace

// Held by unique_ptr in slots_, so a Slot keeps its address while others are added. It owns its
// window until removal hands that to deleteLater().
struct WidgetHostController::Slot {
    WidgetInstance instance;
    std::unique_ptr<WidgetWindow> window;
    Timeline timeline;
    Date requestedAt{};
    // Index into timeline.entries of the entry on the window; -1 means nothing of this timeline
    // has been shown, so even index 0 counts as a change.
    int shown = -1;
};

// Moves on from the entry's date in whole minutes, keeping its seconds. An entry of 12:00:20 seen
// at 12:03:05 is 165 seconds old, so the result is 12:02:20. Before the entry's date, that date
// itself is returned.
Date displayDate(const SpendEntry& entry, Date now) {
    if (now <= entry.date) return entry.date;
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - entry.date);
    return entry.date + std::chrono::duration_cast<milliseconds>(minutes);
}

// Fills in the services the caller left out, then wires timers and watchers. No widget is loaded
// here; that takes a call to reloadConfigurations() or one of the adding methods.
WidgetHostController::WidgetHostController(Services services) : services_(std::move(services)) {
    if (!services_.clock) services_.clock = dateNow;
    // Must come before the default for screenArea: a caller that gave just one area gets a list of
    // that area. With the order turned round, screenArea would already be set and the platform's
    // list of areas would never be used.
    if (!services_.screenAreas)
        services_.screenAreas = services_.screenArea ? std::function<QList<QRect>()>([area = services_.screenArea] {
            return QList<QRect>{area()};
        })
                                                     : std::function<QList<QRect>()>(platform::freeScreenAreas);
    if (!services_.screenArea)
        services_.screenArea = [] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            // Without a primary screen a fixed area still gives the placement code a rectangle to
            // work in.
            return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        };
    if (!services_.otherWindows) services_.otherWindows = platform::coveringWindows;
    // A panel that comes (or goes) later moves the widgets it would cover.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::availableGeometryChanged, this, &WidgetHostController::keepWidgetsInside);
    // A monitor unplugged: its widgets come to the screens left.
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &WidgetHostController::keepWidgetsInside,
            Qt::QueuedConnection);
    // Single shot, because evaluate() works out a new wait at the end of its run.
    next_.setSingleShot(true);
    connect(&next_, &QTimer::timeout, this, &WidgetHostController::evaluate);
    repaint_.setInterval(repaintIntervalMilliseconds);
    connect(&repaint_, &QTimer::timeout, this, &WidgetHostController::tick);
    repaint_.start();
    coalesce_.setSingleShot(true);
    coalesce_.setInterval(services_.coalesceMilliseconds);
    connect(&coalesce_, &QTimer::timeout, this, &WidgetHostController::reloadAll);
    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, &WidgetHostController::reloadConfigurations);
    if (services_.snapshotFile) {
        // The writer replaces the file by renaming over it, so the folder is
        // watched too; the file's revision tells a replacement from the
        // other files that live beside it.
        snapshotRevision_ = AppGroupFileRevision::current(*services_.snapshotFile);
        watcher_.addPath(QString::fromStdString(services_.snapshotFile->parent_path().string()));
        watcher_.addPath(QString::fromStdString(services_.snapshotFile->string()));
        connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
                &WidgetHostController::snapshotDirectoryChanged);
        connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &WidgetHostController::snapshotDirectoryChanged);
    }
    connect(&configWatcher_, &QFileSystemWatcher::directoryChanged, this,
            &WidgetHostController::reloadConfigurations);
    connect(&configWatcher_, &QFileSystemWatcher::fileChanged, this, &WidgetHostController::reloadConfigurations);
    // Watches the folder alone; the files in it join the watch when reloadConfigurations() first
    // runs.
    watchConfigFolder();
}

// Can be called again at no cost: an empty path or a folder already watched returns at once. The
// saving methods call it so that a folder which could not be watched earlier gets another try.
void WidgetHostController::watchConfigFolder() {
    const QString folder = QString::fromStdString(services_.configFolder.string());
    if (folder.isEmpty() || configWatcher_.directories().contains(folder)) return;
    // Made here, so a widget file dropped in before any was saved is seen.
    platform::ensurePrivateFolder(services_.configFolder);
    // The error_code form does not throw; a folder that cannot be made or read is left unwatched
    // until the next call.
    std::error_code ec;
    if (std::filesystem::is_directory(services_.configFolder, ec)) configWatcher_.addPath(folder);
}

void WidgetHostController::watchWidgetFiles() {
    // The folder's watch sees a file come and go but not its bytes: a file
    // created first and written after (a copy, an editor) would be read
    // while still empty and then never again. Watching each file sees the
    // writing end; a file replaced by a rename drops out and is added back.
    QStringList files;
    for (const auto& path : WidgetInstance::widgetFiles(services_.configFolder))
        files << QString::fromStdString(path.string());
    const QStringList watched = configWatcher_.files();
    for (const auto& file : files)
        if (!watched.contains(file)) configWatcher_.addPath(file);
}

// Defined here because destroying the unique_ptrs to Slot needs its full type.
WidgetHostController::~WidgetHostController() = default;

// Read anew at each call, so changed defaults are picked up without a restart. A placed window
// gets them with its next showEntry(), which reloadAll() brings on by resetting the shown index.
SpendWidgetView::Preferences WidgetHostController::preferences() const {
    const auto suite = services_.sharedDefaults ? services_.sharedDefaults() : std::nullopt;
    const bool upgrade = suite && DesktopUpgradeRequirementLatch::requiredSince(&*suite).has_value();
    return SpendWidgetView::readPreferences(suite ? &*suite : nullptr, upgrade);
}

// Searches with fewer obstacles each time: all windows on the area, then the widgets and Corvane's
// own windows, then the widgets alone. The first two searches are skipped when they would add no
// obstacle to the widgets.
WidgetHostController::Spot WidgetHostController::freeSpot(QSize size) const {
    std::vector<QRect> taken;
    std::vector<const QWidget*> own;
    for (const auto& slot : slots_) {
        // Relies on a slot in the list having its window; addWidget() asks for a spot before it
        // adds the new slot, so the newcomer is not counted as an obstacle to itself.
        taken.push_back(slot->window->geometry());
        own.push_back(slot->window.get());
    }
    const QRect area = services_.screenArea();
    // Clear of every window first; then of Corvane's own at least (a widget
    // below the main window is as good as hidden; another program's window
    // the person moves away as they would from any desktop widget).
    std::vector<QRect> everyWindow = taken;
    std::vector<QRect> corvanes = taken;
    for (const auto& other : services_.otherWindows(own)) {
        if (!other.frame.intersects(area)) continue;
        everyWindow.push_back(other.frame);
        if (other.corvanes) corvanes.push_back(other.frame);
    }
    if (everyWindow.size() > taken.size())
        if (const auto spot = freeWidgetSpotIfAny(size, area, everyWindow)) return {*spot};
    if (corvanes.size() > taken.size())
        if (const auto spot = freeWidgetSpotIfAny(size, area, corvanes)) return {*spot};
    // No room beside them: among the widgets, and in front of what lies
    // there until the person turns to another window, never half under it.
    const QPoint at = freeWidgetSpot(size, area, taken);
    const QRect spot(at, size);
    // everyWindow begins as a copy of taken, so skipping that many entries tests other windows
    // only. Overlap with another widget does not ask for the front.
    const bool covered = std::any_of(everyWindow.begin() + std::ptrdiff_t(taken.size()), everyWindow.end(),
                                     [&](const QRect& r) { return r.intersects(spot); });
    return {at, covered};
}

// Starts from the stored position, not from where the window stands now, so a widget pushed aside
// by a panel returns to its place when the panel goes.
void WidgetHostController::keepWidgetsInside() {
    const QList<QRect> areas = services_.screenAreas();
    for (const auto& slot : slots_)
        if (slot->window && slot->instance.position)
            slot->window->placeAt(keptInside(*slot->instance.position,
                                             SpendWidgetView::familySize(slot->instance.family), areas));
}

// The file is written before the window exists; if that fails nothing is added and null is
// returned.
WidgetWindow* WidgetHostController::placeNewWidget(WidgetFamily family) {
    const Spot spot = freeSpot(SpendWidgetView::familySize(family));
    auto created = WidgetInstance::createNew(services_.configFolder, family, spot.at);
    if (!created) {
        AppLog::log(AppLogLevel::error, "cannot write a new widget file in " + services_.configFolder.string(),
                    "widget");
        return nullptr;
    }
    watchConfigFolder();
    // The new file also sets off a folder event. By the time it is handled the slot is in the
    // list, so reloadConfigurations() finds the id and makes no second window.
    return addWidget(std::move(*created), spot.inFront);
}

// Takes an instance whose id is not yet in the list and returns its window, which the slot goes on
// owning. The caller must not delete it.
WidgetWindow* WidgetHostController::addWidget(WidgetInstance instance, bool inFront) {
    auto slot = std::make_unique<Slot>();
    slot->instance = std::move(instance);
    if (!slot->instance.position) {
        // Its file keeps the spot, so the widget stays there after a restart.
        const Spot spot = freeSpot(SpendWidgetView::familySize(slot->instance.family));
        slot->instance.position = spot.at;
        inFront = inFront || spot.inFront;
        slot->instance.save(services_.configFolder);
    }
    const TimelineContext context{slot->instance.family, false};
    // Starts with the provider's placeholder, since the real timeline is fetched further down,
    // once the slot is in the list.
    slot->window = std::make_unique<WidgetWindow>(QString::fromStdString(slot->instance.id), slot->instance.family,
                                                  services_.provider.placeholder(context), preferences());
    auto* window = slot->window.get();
    // Its stored place, kept clear of what reserves the screen's edges; the
    // file keeps the place as the person left it.
    if (slot->instance.position)
        window->placeAt(keptInside(*slot->instance.position, SpendWidgetView::familySize(slot->instance.family),
                                   services_.screenAreas()));
    if (!platform::platformPlacesWindows()) tellPlacementUnavailableOnce(PlacementLimit::noXWayland);
    connect(window, &WidgetWindow::placementRefused, this,
            [this] { tellPlacementUnavailableOnce(PlacementLimit::windowManager); });
    // The handlers capture the id, not the slot. A removed window lives on until deleteLater()
    // runs, and a signal it sends in that time then finds no slot instead of a dangling pointer.
    const std::string id = slot->instance.id;
    connect(window, &WidgetWindow::linkActivated, this, [this](const QUrl& url) { services_.opener.open(url); });
    connect(window, &WidgetWindow::editRequested, this, [this, id] {
        if (auto* s = find(id)) openEditor(*s);
    });
    connect(window, &WidgetWindow::removeRequested, this, [this, id] { removeWidget(id); });
    connect(window, &WidgetWindow::addRequested, this, [this](WidgetFamily family) { placeNewWidget(family); });
    connect(window, &WidgetWindow::moved, this, [this, id](QPoint position) {
        if (auto* s = find(id)) {
            s->instance.position = position;
            // A configuration changed in the file and not read yet stays.
            s->instance.savePosition(services_.configFolder);
        }
    });
    if (inFront) window->showInFrontUntilLeft();
    else window->show();
    // Has to come before evaluate(), which walks the list. The local pointer is empty after the
    // move, hence back() in the next call.
    slots_.push_back(std::move(slot));
    request(*slots_.back());
    evaluate();
    if (!rereading_) emit widgetsChanged();
    return window;
}

// The run flag is shared by both limits while the stored key is separate for each. So one run
// shows at most one notice, and a limit already told in an earlier run stays quiet. Without shared
// defaults nothing is remembered and the notice can return in the next run.
void WidgetHostController::tellPlacementUnavailableOnce(PlacementLimit limit) {
    if (placementToldThisRun_) return;
    placementToldThisRun_ = true;
    const QString key = QString::fromLatin1(limit == PlacementLimit::noXWayland ? placementNoticeKey
                                                                                 : placementRefusedNoticeKey);
    auto defaults = services_.sharedDefaults ? services_.sharedDefaults() : std::nullopt;
    if (defaults && defaults->boolValue(key, false)) return;
    if (defaults) defaults->setBool(key, true);
    AppLog::notice(limit == PlacementLimit::noXWayland
                       ? "widgets cannot be placed or kept below other windows on this desktop: told once"
                       : "the window manager left a widget's place undone; its saved place is kept: told once",
                   "widget-host");
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Corvane"),
                                tr("This desktop places Corvane's widgets itself"));
    box->setObjectName(QStringLiteral("widgetPlacementNotice"));
    // Only what holds for this session: the host takes XWayland wherever
    // the session has it, so the first text is said only where it has none.
    box->setInformativeText(
        limit == PlacementLimit::noXWayland
            ? tr("This Wayland session has no XWayland, so Corvane can neither put its widgets where you left them "
                 "nor keep them below other windows. Drag a widget to move it for now. The places you chose are "
                 "kept for a session with XWayland or an X11 session.")
            : tr("The window manager did not put a widget where Corvane asked it to. Drag a widget to move it for "
                 "now; the places you chose are kept and used again where the desktop allows it."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Not modal and opened with show(), so the addWidget() call that may have led here carries on
    // at once.
    box->setModal(false);
    placementNotice_ = box;
    box->show();
}

QWidget* WidgetHostController::placementNotice() const { return placementNotice_; }

// The pointer holds until that slot is erased; adding other widgets does not move it. Null for an
// unknown id.
WidgetHostController::Slot* WidgetHostController::find(const std::string& id) {
    for (auto& slot : slots_)
        if (slot->instance.id == id) return slot.get();
    return nullptr;
}

const WidgetInstance* WidgetHostController::instance(const std::string& id) const {
    for (const auto& slot : slots_)
        if (slot->instance.id == id) return &slot->instance;
    return nullptr;
}

std::vector<WidgetWindow*> WidgetHostController::windows() const {
    std::vector<WidgetWindow*> out;
    for (const auto& slot : slots_) out.push_back(slot->window.get());
    return out;
}

// Taken from the window's view, not from the timeline, so between request() and evaluate() it is
// still the previous entry.
const SpendEntry* WidgetHostController::shownEntry(const std::string& id) const {
    for (const auto& slot : slots_)
        if (slot->instance.id == id) return &slot->window->view()->entry();
    return nullptr;
}

void WidgetHostController::request(Slot& slot) {
    slot.requestedAt = services_.clock();
    slot.timeline = services_.provider.timeline(slot.instance.configuration, {slot.instance.family, false});
    // The new timeline may have another entry at the same index; without the reset evaluate()
    // would take it for the one already on the window.
    slot.shown = -1;
    ++timelineRequests_;
    emit timelineRequested(QString::fromStdString(slot.instance.id));
}

void WidgetHostController::reloadAll() {
    // A reload that was waiting is covered by this one, so it is not run a second time.
    coalesce_.stop();
    for (auto& slot : slots_) request(*slot);
    evaluate();
}

void WidgetHostController::scheduleReload() {
    // A running timer is not restarted, so steady writes cannot put the reload off for ever. With
    // a delay of 200 ms, calls at 0, 50 and 150 ms give one reload at 200 ms.
    if (!coalesce_.isActive()) coalesce_.start();
}

// The new configuration is shown even if saving fails; the result tells whether it was stored, and
// is also false for an unknown id.
bool WidgetHostController::applyConfiguration(const std::string& id, const WidgetDisplayIntent& configuration) {
    Slot* slot = find(id);
    if (!slot) return false;
    slot->instance.configuration = configuration;
    const bool saved = slot->instance.save(services_.configFolder);
    watchConfigFolder();
    request(*slot);
    evaluate();
    return saved;
}

bool WidgetHostController::removeWidget(const std::string& id) {
    const auto found = std::find_if(slots_.begin(), slots_.end(), [&](const auto& s) { return s->instance.id == id; });
    if (found == slots_.end()) return false;
    // The file is what makes a widget come back: one left in the folder would be added again by
    // the next reloadConfigurations().
    if (auto file = WidgetDisplayIntent::fileFor(services_.configFolder, id)) {
        std::error_code ec;
        std::filesystem::remove(*file, ec);
    }
    // The window may be the sender of the request: let it finish first.
    (*found)->window.release()->deleteLater();
    // The slot gave up its window above, so erasing it does not destroy a window whose signal is
    // still being handled.
    slots_.erase(found);
    evaluate();
    emit widgetsChanged();
    return true;
}

// Brings the slots in line with the folder in three steps: find those without a file, drop them,
// then update or add the rest. The folder watch, the file watches and the settle timer all lead
// here.
void WidgetHostController::reloadConfigurations() {
    // Before the reading, so a write that lands after a file was read still raises an event.
    watchWidgetFiles();
    std::vector<std::string> pending;
    // The pending ids serve twice: they start another reading a little after the settle time,
    // 2,100 ms for a settle time of 2 s, and they keep their widgets from being counted as gone.
    auto stored =
        WidgetInstance::loadAll(services_.configFolder, SpendSnapshot::load(), services_.widgetFileSettle, &pending);
    // Read once more when the last of them has settled (or its writer is done).
    if (!pending.empty())
        settle_.start(int(std::chrono::duration_cast<milliseconds>(services_.widgetFileSettle).count()) + 100);
    // Collected first and erased afterwards, because erasing inside the loop would invalidate its
    // iterators.
    std::vector<std::string> gone;
    int added = 0;
    for (const auto& slot : slots_) {
        const auto it = std::find_if(stored.begin(), stored.end(),
                                     [&](const WidgetInstance& w) { return w.id == slot->instance.id; });
        // A widget whose file is being rewritten stays as it is meanwhile.
        if (it == stored.end() && std::find(pending.begin(), pending.end(), slot->instance.id) == pending.end())
            gone.push_back(slot->instance.id);
    }
    for (const auto& id : gone) {
        const auto found =
            std::find_if(slots_.begin(), slots_.end(), [&](const auto& s) { return s->instance.id == id; });
        (*found)->window.release()->deleteLater();
        slots_.erase(found);
    }
    // One change for the whole folder, so a file swapped for another never
    // looks like a moment without widgets.
    rereading_ = true;
    for (auto& instance : stored) {
        if (Slot* slot = find(instance.id)) {
            // The host's own saves come back as file events; equal configurations end here without
            // a new timeline. The position is not compared, so one edited in the file does not
            // move a widget already placed.
            if (slot->instance.configuration == instance.configuration) continue;
            slot->instance.configuration = std::move(instance.configuration);
            request(*slot);
        } else {
            addWidget(std::move(instance));
            ++added;
        }
    }
    rereading_ = false;
    evaluate();
    // A change of configuration alone is not announced, as the set of widgets is the same.
    if (!gone.empty() || added > 0) emit widgetsChanged();
}

// For each slot, renews the timeline if it is due, shows the entry for now, and notes when it next
// needs attention. The earliest of those moments sets the one timer.
void WidgetHostController::evaluate() {
    const Date now = services_.clock();
    const auto prefs = preferences();
    std::optional<Date> wake;
    for (auto& slotPtr : slots_) {
        Slot& slot = *slotPtr;
        // With a request at 12:00 and a reload time of 12:15, the slot is due at 12:15. If the
        // reload time is 12:00 as well, it is due at 12:01.
        const Date reload = slot.timeline.reloadAfter;
        // An empty timeline says "after now": ask again a minute later, not in a loop.
        const bool due = now >= reload && (reload > slot.requestedAt || now >= slot.requestedAt + retryAfterEmpty);
        if (due) request(slot);
        const auto& entries = slot.timeline.entries;
        if (!entries.empty()) {
            // Takes the last entry whose date has come, which needs the entries in rising order of
            // date. With entries at 10:00, 11:00 and 12:00, a look at 11:20 gives index 1 and a
            // wake at 12:00. If none has come yet, the first is shown early.
            int index = 0;
            for (int i = 0; i < int(entries.size()); ++i)
                if (entries[std::size_t(i)].date <= now) index = i;
            if (index != slot.shown) {
                slot.shown = index;
                slot.window->showEntry(entries[std::size_t(index)], displayDate(entries[std::size_t(index)], now),
                                       prefs);
                emit entryShown(QString::fromStdString(slot.instance.id));
            }
            if (index + 1 < int(entries.size())) {
                const Date nextDate = entries[std::size_t(index) + 1].date;
                if (!wake || nextDate < *wake) wake = nextDate;
            }
        }
        // Read again, since a request above may have replaced the timeline.
        Date reloadAt = slot.timeline.reloadAfter;
        if (reloadAt <= slot.requestedAt) reloadAt = slot.requestedAt + retryAfterEmpty;
        if (!wake || reloadAt < *wake) wake = reloadAt;
    }
    // A slot always sets a wake, so this happens only when no widgets are left.
    if (!wake) {
        next_.stop();
        return;
    }
    // A moment already past gives 0, which fires as soon as the event loop is back.
    const qint64 ms = std::clamp<qint64>(std::chrono::duration_cast<milliseconds>(*wake - now).count(), 0, longestWait);
    next_.start(int(ms));
}

// Only moves the displayed time on; the entry stays the same and the provider is not asked.
void WidgetHostController::tick() {
    const Date now = services_.clock();
    for (auto& slot : slots_) {
        auto* view = slot->window->view();
        view->setDisplayDate(displayDate(view->entry(), now));
    }
}

// The full wait the timer was armed with, not the time still left.
std::optional<qint64> WidgetHostController::nextWakeMilliseconds() const {
    if (!next_.isActive()) return std::nullopt;
    return next_.interval();
}

// Connected only when a snapshot file is set, which is why it can be dereferenced unchecked.
void WidgetHostController::snapshotDirectoryChanged() {
    const auto& file = *services_.snapshotFile;
    // A replaced file drops out of the watch list; put it back.
    const QString path = QString::fromStdString(file.string());
    if (!watcher_.files().contains(path)) watcher_.addPath(path);
    const auto revision = AppGroupFileRevision::current(file);
    // An event from a neighbouring file leaves the revision as it was and ends here.
    if (revision == snapshotRevision_) return;
    snapshotRevision_ = revision;
    scheduleReload();
}

void WidgetHostController::openEditor(Slot& slot) {
    // Copied because the slot may be gone when the choice arrives; applyConfiguration() then finds
    // no such id and does nothing.
    const std::string id = slot.instance.id;
    auto* dialog = new WidgetEditorDialog(slot.instance.configuration, slot.instance.family, services_.provider,
                                          slot.window.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &WidgetEditorDialog::configurationChosen, this,
            [this, id](const WidgetDisplayIntent& configuration) { applyConfiguration(id, configuration); });
    // Returns at once, unlike exec(); the choice comes later through the signal, and closing
    // deletes the dialog.
    dialog->open();
}

}  // namespace corvane

#include "moc_WidgetHostController.cpp"
