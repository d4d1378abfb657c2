/*
 * Sets unusable stored files aside and turns the reports of them into log lines and notices. A
 * StoredFileResets object receives reports on whichever thread posts them, holds them until
 * attach(), then logs them and queues the noticed ones to its own thread, where they join a list
 * in the defaults suite. That list is the one record of the notices. lock_ guards the attached
 * flag, the early reports and the suite handle; pendingChanged is emitted after the lock is
 * released, so a slot may call pending() directly.
 */
#include "shared/shell/StoredFileResets.h"

#include <QCoreApplication>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

#include "shared/shell/AppLog.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

namespace {

// Looked up at the call, so the language in use then applies; a text without a translation comes
// back unchanged.
QString storedFileText(const char* text) { return QCoreApplication::translate("StoredFileResets", text); }

// Cuts the time to whole milliseconds: 12.3456 s becomes 12.345 s.
Date dateOf(platform::KeptAsideClock::time_point at) {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(at);
}

}  // namespace

platform::StoredFileReset keepStoredFileAside(std::string store, const std::filesystem::path& file,
                                              std::string problem, std::string outcome, std::string logCategory) {
    platform::StoredFileReset reset;
    reset.store = std::move(store);
    // The path as given goes in first, so a report of a refused location still names the file; the
    // validated path replaces it below.
    reset.file = file;
    reset.problem = std::move(problem);
    reset.outcome = std::move(outcome);
    reset.logCategory = std::move(logCategory);
    reset.at = platform::KeptAsideClock::now();
    try {
        reset.file = CorvaneStorageContext::current().validatedEntryURLForIO(file);
    } catch (const std::exception& refused) {
        // The file is not touched at a refused location. The report goes out with the reason and
        // no copy, which body() words as left where it is.
        reset.keepFailure = std::string("location refused: ") + refused.what();
        platform::reportStoredFileReset(reset);
        return reset;
    }
    return platform::keepAsideAndReport(std::move(reset));
}

bool StoredFileResets::isNoticed(std::string_view store) {
    namespace s = stored_file_store;
    // Compared by content, not by pointer. title() and body() have a text for these same six
    // stores; one added here alone would get their general wording.
    return store == s::providerState || store == s::settings || store == s::hourlyUsage || store == s::usageDays ||
           store == s::usageHistory || store == s::alertSettings;
}

StoredFileResets::StoredFileResets(QObject* parent) : QObject(parent) {
    // With Posting delivery the handler runs on the reporting thread, so take() can be entered
    // from several threads at once.
    token_ = platform::NotificationCenter::defaultCenter().observe(
        platform::kStoredFileResetNotification, platform::DeliveryThread::Posting,
        [this](const platform::Notification& n) {
            if (const auto* reset = std::any_cast<platform::StoredFileReset>(&n.payload)) take(*reset);
        });
}

// Ends the observation before the members that take() uses are destroyed.
StoredFileResets::~StoredFileResets() { token_.reset(); }

void StoredFileResets::take(const platform::StoredFileReset& reset) {
    {
        // The test and the append share one lock: otherwise attach() could empty early_ between
        // them, and the report would stay there undelivered.
        std::lock_guard guard(lock_);
        if (!attached_) {
            early_.push_back(reset);
            return;
        }
    }
    // Called without the lock, which is not recursive: a report raised while this one is being
    // logged would come back into take() on the same thread.
    deliver(reset);
}

// Runs on the reporting thread for a later report, and on the thread that called attach() for an
// early one.
void StoredFileResets::deliver(const platform::StoredFileReset& reset) {
    AppLog::diagnosticsOnly(AppLogLevel::error, reset.logLine(), logCategory);
    if (!isNoticed(reset.store)) return;
    Notice notice{reset.store, reset.file.string(), reset.copy ? reset.copy->string() : std::string(), dateOf(reset.at)};
    // The suite may be the very file being reported, its lock held by the
    // reporting thread: the notice is written on the GUI thread, later.
    postToReceiver(this, [this, notice] { addPending(notice); });
}

void StoredFileResets::attach(platform::UserDefaults defaults) {
    std::vector<platform::StoredFileReset> early;
    {
        std::lock_guard guard(lock_);
        defaults_ = std::move(defaults);
        attached_ = true;
        // Swapped out in the same locked step that sets attached_, so a report is either in this
        // batch or delivered by take() itself.
        early.swap(early_);
    }
    for (const auto& reset : early) deliver(reset);
    // Tells of notices an earlier run left in the suite. Those from the early reports are still
    // queued here and emit again when added.
    emit pendingChanged();
}

std::vector<StoredFileResets::Notice> StoredFileResets::pending() const {
    std::lock_guard guard(lock_);
    if (!defaults_) return {};
    return readPending(*defaults_);
}

void StoredFileResets::addPending(const Notice& notice) {
    {
        std::lock_guard guard(lock_);
        if (!defaults_) return;
        defaults_->sync();  // another process may have added one
        auto notices = readPending(*defaults_);
        // The same file, copy and time mean the same report, which is not listed twice; the store
        // is not compared.
        const bool known = std::any_of(notices.begin(), notices.end(), [&](const Notice& n) {
            return n.file == notice.file && n.copy == notice.copy && n.at == notice.at;
        });
        if (!known) {
            notices.push_back(notice);
            // New notices go to the back, so the oldest are dropped from the front: with 17 in the
            // list and a limit of 16, the first one goes.
            if (notices.size() > static_cast<std::size_t>(maxPending))
                notices.erase(notices.begin(), notices.end() - maxPending);
            writePending(*defaults_, notices);
        }
    }
    emit pendingChanged();
}

void StoredFileResets::dismissAll() {
    {
        std::lock_guard guard(lock_);
        if (!defaults_) return;
        defaults_->remove(QString::fromLatin1(pendingKey));
    }
    emit pendingChanged();
}

std::vector<StoredFileResets::Notice> StoredFileResets::readPending(const platform::UserDefaults& defaults) {
    std::vector<Notice> notices;
    const auto list = defaults.listValue(QString::fromLatin1(pendingKey));
    if (!list) return notices;
    for (const QVariant& item : *list) {
        const QVariantMap map = item.toMap();
        const QString store = map.value(QStringLiteral("store")).toString();
        const QString file = map.value(QStringLiteral("file")).toString();
        const auto at = parseIsoDate(map.value(QStringLiteral("at")).toString().toStdString());
        // An entry without a store, a file or a readable time is skipped, and is gone from the
        // suite once addPending() writes the list again. A missing copy is accepted and reads as
        // not moved aside.
        if (store.isEmpty() || file.isEmpty() || !at) continue;
        notices.push_back({store.toStdString(), file.toStdString(),
                           map.value(QStringLiteral("copy")).toString().toStdString(), *at});
    }
    return notices;
}

// Replaces the whole list, so the caller passes the notices to keep as well as the new one. The
// keys and the time format must match what readPending() looks for.
void StoredFileResets::writePending(platform::UserDefaults& defaults, const std::vector<Notice>& notices) {
    QVariantList list;
    for (const auto& n : notices) {
        QVariantMap map;
        map.insert(QStringLiteral("store"), QString::fromStdString(n.store));
        map.insert(QStringLiteral("file"), QString::fromStdString(n.file));
        map.insert(QStringLiteral("copy"), QString::fromStdString(n.copy));
        map.insert(QStringLiteral("at"), QString::fromStdString(isoDateString(n.at)));
        list.push_back(map);
    }
    defaults.setList(QString::fromLatin1(pendingKey), list);
}

QString StoredFileResets::title(const Notice& notice) {
    namespace s = stored_file_store;
    if (notice.store == s::providerState) return storedFileText("Your providers and budget could not be read");
    if (notice.store == s::settings) return storedFileText("Your settings could not be read");
    if (notice.store == s::hourlyUsage) return storedFileText("Your recent usage readings could not be read");
    if (notice.store == s::usageDays) return storedFileText("Your daily usage history could not be read");
    if (notice.store == s::usageHistory) return storedFileText("Your usage history could not be read");
    if (notice.store == s::alertSettings) return storedFileText("Your alert settings could not be read");
    // Reached when the suite's list holds a store key outside the six, since deliver() lets no
    // such report through.
    return storedFileText("A file Corvane keeps could not be read");
}

QString StoredFileResets::body(const Notice& notice) {
    namespace s = stored_file_store;
    QString what;
    if (notice.store == s::providerState)
        what = storedFileText("Corvane started again from the built-in provider list: your monthly budget and "
                              "provider choices are back to their defaults.");
    else if (notice.store == s::settings)
        what = storedFileText("These settings are back to their defaults.");
    else if (notice.store == s::hourlyUsage)
        what = storedFileText("Burn rates, forecasts and charts start again from the next readings.");
    else if (notice.store == s::usageDays)
        what = storedFileText("The daily history starts again from what the usage history still holds.");
    else if (notice.store == s::usageHistory)
        what = storedFileText("The history charts start again from the next update.");
    else if (notice.store == s::alertSettings)
        what = storedFileText("Alert delivery is off and quiet hours and the daily limit are back to their defaults: "
                              "turn alerts on again in Settings.");
    else
        what = storedFileText("It starts again empty.");
    const QString file = QString::fromStdString(notice.file);
    // An empty copy is how a notice says that the file was not moved.
    if (notice.copy.empty())
        return storedFileText("%1 The file %2 could not be moved aside and was left as it is.").arg(what, file);
    // Both values go in with one arg() call, so a "%1" inside a file name is not taken for a place
    // to fill, as it could be with two chained calls.
    return storedFileText("%1 Nothing was deleted: the unreadable file is kept as %2.")
        .arg(what, QString::fromStdString(notice.copy));
}

}  // namespace corvane

#include "moc_StoredFileResets.cpp"
