/*
 * Holds the notification preferences that a settings page edits, and derives the rows and texts it
 * shows. load() reads on a worker thread and hands the result to applyLoaded() on the GUI thread.
 * Setters change preferences_ in memory and call commit(), which rebuilds the display, emits
 * changed() and starts a save. The saves form a chain through preferenceSaveTask_: each waits for
 * the one before it, and both load() and the destructor wait for the latest.
 */
#include "shared/settings/NotificationsV2SettingsModel.h"

#include <algorithm>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "shared/bindings/NotificationsFunctions.h"
#include "shared/rules/NotificationsV2DeliverySwitch.h"
#include "shared/shell/OffGuiThread.h"

namespace corvane {

NotificationsV2SettingsModel::NotificationsV2SettingsModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies)) {}

// Destruction blocks until the newest save has finished. Results it posted that are still waiting
// for the GUI thread then find their QPointer null and do nothing.
NotificationsV2SettingsModel::~NotificationsV2SettingsModel() {
    *alive_ = false;
    // Writes already started still land; the file must not be left behind a change.
    waitForPendingSaves();
}

// Waiting for the newest task covers the earlier ones, since each waits for its predecessor. The
// valid() test matters before the first change, because waiting on an empty shared_future is
// undefined.
void NotificationsV2SettingsModel::waitForPendingSaves() {
    if (preferenceSaveTask_.valid()) preferenceSaveTask_.wait();
}

void NotificationsV2SettingsModel::load(Date now) {
    // The worker gets copies of what it needs and does not touch the model's members, so setters
    // may go on changing them while the read runs.
    auto store = deps_.store;
    auto identity = deps_.identity;
    auto pending = preferenceSaveTask_;
    QPointer<NotificationsV2SettingsModel> self(this);
    auto read = [store, identity, pending] {
        // A read overtaking a pending write would bring back older preferences.
        if (pending.valid()) pending.wait();
        LoadedState state;
        if (store) {
            if (auto p = store->loadPreferences(app_group_state_lock::briefWait))
                state.preferences = *p;
            else
                state.preferencesRead = !store->lockDirectoryURL();  // no location: the defaults are them
            // Without an identity no document is loaded. rebuild() copes with that: the sections
            // get a null document and the list of recent decisions stays empty.
            if (const auto id = identity ? identity() : std::nullopt) {
                if (const auto loaded = store->load(id->deviceDigest)) state.document = loaded->document();
            }
        }
        return state;
    };
    runOffGuiThread("alert settings read", this, std::move(read), [self, now](LoadedState state) {
        if (self) self->applyLoaded(std::move(state), now);
    });
}

void NotificationsV2SettingsModel::applyLoaded(LoadedState state, Date now) {
    if (!state.preferencesRead) {
        // Showing the defaults would let the next change save them over the
        // person's settings, and would turn the delivery switch off.
        storageProblem_ = StorageProblem::notRead;
        // loaded() is sent on failure too, so it means that the read has ended, not that it
        // succeeded. isLoaded_, the preferences and the cached delivery switch keep the values
        // they had.
        emit changed();
        emit loaded();
        return;
    }
    storageProblem_ = StorageProblem::none;
    catalog_ = notificationsV2Catalog();
    catalogDigest_ = notificationsV2CatalogDigest();
    // Pruning works against the catalog, so catalog_ must be assigned first. It also has to
    // precede rebuild(), which derives the rows from the pruned preferences.
    state.preferences.pruneEventOverrides(catalog_);
    preferences_ = std::move(state.preferences);
    document_ = std::move(state.document);
    // Set before the signals go out, so a listener that consults the cached switch sees the value
    // just read.
    setCachedV2DeliveryEnabled(preferences_.deliveryEnabled);
    rebuild(now);
    isLoaded_ = true;
    emit changed();
    emit loaded();
}

void NotificationsV2SettingsModel::rebuild(Date now) {
    const auto defaults = notificationsV2DefaultSettings();
    // Thresholds are kept in basis points and shown in whole percent: 8000 gives 80, and 8050 also
    // gives 80 because the fraction is dropped.
    usageBasePercent_ =
        static_cast<int>(preferences_.effectiveUsageBaseThresholdBasisPoints(defaults.usageBaseThresholdBasisPoints) / 100);
    std::string ladder;
    for (const auto rung : preferences_.usageThresholdLadder()) {
        if (!ladder.empty()) ladder += ", ";
        ladder += std::to_string(rung / 100) + "%";
    }
    usageLadderText_ = ladder;
    // Points into document_, so it is valid only while that member is not reassigned; it is used
    // within this call and not stored.
    const NotificationsV2Document* doc = document_ ? &*document_ : nullptr;
    sections_ = NotificationsV2SettingsCatalog::sections(catalog_, preferences_, doc, now);
    recentDecisions_.clear();
    if (doc) {
        // One entry per decision, however many runs found it standing.
        for (const auto& decision : NotificationsV2SettingsCatalog::decisions(doc->audit)) {
            const auto& row = decision.row;
            // The raw event id serves as the name until a catalog entry matches, so a decision
            // about an event the catalog lacks is still listed.
            std::string name = row.eventID;
            for (const auto& entry : catalog_)
                if (entry.id == row.eventID) name = NotificationsV2SettingsCatalog::title(entry.event);
            recentDecisions_.push_back({static_cast<int>(decision.position), name,
                                        NotificationsV2SettingsCatalog::decisionSentence(row, now)});
        }
    }
}

// Shows the change first and saves it afterwards, so the page does not wait for the disk. If the
// save fails, the edit stays in memory and saveFinished() reports the problem.
void NotificationsV2SettingsModel::commit() {
    rebuild(dateNow());
    emit changed();

    auto store = deps_.store;
    auto previous = preferenceSaveTask_;
    // A copy of the complete preferences, so edits made while the task waits cannot alter what it
    // writes.
    const auto snapshot = preferences_;
    auto withdraw = deps_.withdrawMuted;
    QPointer<NotificationsV2SettingsModel> self(this);
    // The last future of a std::async task blocks when it is released. The copy captured as
    // previous keeps the replaced task's state alive inside the new task, so this assignment does
    // not stall the GUI thread.
    preferenceSaveTask_ = std::async(std::launch::async, [store, previous, snapshot, withdraw, self] {
                              if (previous.valid()) previous.wait();
                              const bool saved =
                                  store && store->savePreferences(snapshot, app_group_state_lock::briefWait);
                              postToGuiThread([self, saved] {
                                  if (self) self->saveFinished(saved);
                              });
                              // After a failed save nothing is withdrawn, as the mute has not
                              // reached the disk.
                              if (!saved) return false;
                              // Collects every window muted in the snapshot, not just the one
                              // changed now. withdraw therefore receives the same ids again with
                              // each later save while they stay muted.
                              std::set<std::string> muted;
                              for (const auto& [id, on] : snapshot.windowNotificationOverrides)
                                  if (!on) muted.insert(id);
                              if (!muted.empty() && withdraw) {
                                  postToGuiThread([withdraw, muted] { withdraw(muted); });
                              }
                              return true;
                          }).share();
}

void NotificationsV2SettingsModel::saveFinished(bool saved) {
    // Saves finish in change order, and each writes every change before it.
    const auto problem = saved ? StorageProblem::none : StorageProblem::notSaved;
    // Signals only a transition: repeated successes stay quiet, and the first success after a
    // failure clears the notice.
    if (problem == storageProblem_) return;
    storageProblem_ = problem;
    emit changed();
}

bool NotificationsV2SettingsModel::isEnabled(const NotificationsV2SettingsRow& row) const {
    // The row is a copy from some earlier rebuild, so the current preferences are asked first. Its
    // own flag counts only when the catalog has no such id.
    for (const auto& entry : catalog_)
        if (entry.id == row.id) return preferences_.isEnabled(entry);
    return row.isEnabled;
}

void NotificationsV2SettingsModel::setEnabled(bool enabled, const NotificationsV2SettingsRow& row) {
    const auto it = std::find_if(catalog_.begin(), catalog_.end(),
                                 [&](const NotificationsV2CatalogEntry& e) { return e.id == row.id; });
    // An id that is not in the catalog changes nothing and starts no save.
    if (it == catalog_.end()) return;
    preferences_.setEnabled(enabled, *it);
    commit();
}

bool NotificationsV2SettingsModel::isWindowNotificationEnabled(const std::string& stableWindowID) const {
    return preferences_.isWindowNotificationEnabled(stableWindowID);
}

void NotificationsV2SettingsModel::setWindowNotification(bool enabled, const std::string& stableWindowID) {
    preferences_.setWindowNotification(enabled, stableWindowID);
    commit();
}

void NotificationsV2SettingsModel::setQuietHoursEnabled(bool enabled) {
    preferences_.quietHoursEnabled = enabled;
    commit();
}

void NotificationsV2SettingsModel::setQuietHours(int start, int end) {
    preferences_.quietHoursStartHour = start;
    preferences_.quietHoursEndHour = end;
    commit();
}

void NotificationsV2SettingsModel::setQuietHours(const QuietHoursSetting& setting) {
    // A control that reports the value already in force causes neither a rebuild nor a write.
    if (QuietHours::of(preferences_) == setting) return;
    QuietHours::apply(setting, preferences_);
    commit();
}

void NotificationsV2SettingsModel::setDailyCap(int count) {
    // Zero and negative counts mean no cap and clear the optional; 1 is the smallest cap that can
    // be stored.
    if (count < 1)
        preferences_.dailyCap.reset();
    else
        preferences_.dailyCap = count;
    commit();
}

void NotificationsV2SettingsModel::setUsageBasePercent(int percent) {
    // Limited while still in percent, then converted: within the bounds, 75 is stored as 7500, and
    // a value beyond a bound becomes that bound.
    const auto clamped = std::clamp<std::int64_t>(percent, NotificationsV2Preferences::minimumUsageBasePercent,
                                                  NotificationsV2Preferences::maximumUsageBasePercent);
    preferences_.usageBaseThresholdBasisPoints = clamped * 100;
    commit();
}

void NotificationsV2SettingsModel::setDeliveryEnabled(bool enabled) {
    preferences_.deliveryEnabled = enabled;
    // The cached switch is set at once and does not wait for the write that commit() starts.
    setCachedV2DeliveryEnabled(enabled);
    commit();
}

}  // namespace corvane

#include "moc_NotificationsV2SettingsModel.cpp"
