/*
 * Keeps a bounded, sorted list of log entries in memory and mirrors it to a JSON file. An append
 * redacts and inserts the entry on the store's own thread, then schedules a write; startWriteRun()
 * copies the list to the serial queue, which encodes and writes it and posts the outcome back to
 * applyOutcome(). A clear empties the list, raises the generation number so that older copies are
 * dropped, and queues the file's deletion behind earlier writes. The constructor reads the file
 * once, and the destructor detaches from the log call before it finishes the queue.
 */
#include "shared/diagnostics/DiagnosticsLogStore.h"

#include "platform/base/serial_queue.h"
#include "platform/base/kept_aside.h"
#include "shared/shell/AppLog.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/shell/StoredFileResets.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <future>

namespace corvane {

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// 2001-01-01T00:00:00Z, the file's time origin, after 1970-01-01.
constexpr microseconds kReferenceDate = std::chrono::seconds(978307200);

// Whole microseconds first, so the text of a time is its shortest decimal form.
double secondsSinceReferenceDate(DiagnosticsLogEntry::TimePoint t) {
    // The origin is subtracted in whole microseconds, before the change to double. A time 1.5 s
    // after the origin gives 1500000 and is stored as 1.5.
    return static_cast<double>((duration_cast<microseconds>(t.time_since_epoch()) - kReferenceDate).count()) / 1e6;
}

std::optional<DiagnosticsLogEntry::TimePoint> fromSecondsSinceReferenceDate(double secs) {
    // Far beyond any real time: refused rather than overflowed.
    if (!std::isfinite(secs) || std::fabs(secs) > 1e11) return std::nullopt;
    // Rounding, not truncation, brings back the microsecond that was saved: a product that lands
    // just below a whole number would otherwise lose one.
    return DiagnosticsLogEntry::TimePoint(
        duration_cast<system_clock::duration>(microseconds(std::llround(secs * 1e6)) + kReferenceDate));
}

// Gives every accepted id one spelling, since newerFirst() compares ids as text. The length check
// refuses forms with braces, which have 38 characters.
std::optional<std::string> canonicalUuid(const std::string& text) {
    if (text.size() != 36) return std::nullopt;
    const QUuid uuid = QUuid::fromString(QString::fromStdString(text));
    // QUuid reports a failed parse as the null UUID, so the text of the real null UUID has to be
    // told apart by comparison.
    if (uuid.isNull() && text != "00000000-0000-0000-0000-000000000000") return std::nullopt;
    return uuid.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::string newEntryId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

std::string upperLevel(AppLogLevel level) {
    std::string text(toRawValue(level));
    // The unsigned parameter matters: std::toupper has undefined behaviour for a negative char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// Cuts to whole milliseconds. The export's lines ask for UTC, its file name for local time.
QDateTime toQDateTime(DiagnosticsLogEntry::TimePoint t, Qt::TimeSpec spec) {
    return QDateTime::fromMSecsSinceEpoch(duration_cast<milliseconds>(t.time_since_epoch()).count(), spec);
}

}  // namespace

// Result of one write run, carried from the queue to the store's thread. It starts as success, so
// a run only changes it when it is dropped or fails.
struct DiagnosticsLogStore::Outcome {
    enum class Kind { success, failure, dropped };
    Kind kind = Kind::success;
    std::string failure;
};

// ---- entry ----

DiagnosticsLogEntry DiagnosticsLogEntry::make(std::string id, TimePoint timestamp, AppLogLevel level,
                                              std::string_view category, std::string_view message) {
    // append() and decode() both build their entries here, so text read back from the file is
    // redacted just like a new line.
    return DiagnosticsLogEntry{std::move(id), timestamp, level, AppLog::redact(category), AppLog::redact(message)};
}

// ---- storage ----

fs::path DiagnosticsLogStorage::resolve(const fs::path& path) const {
    // The entry itself, as in production: a link at the log's place is not followed.
    return CorvaneStorageContext::current().validatedEntryURLForIO(path);
}

platform::ReadResult DiagnosticsLogStorage::read(const fs::path& path) const {
    // Far above what 800 entries take.
    return platform::readFile(path, 32u * 1024 * 1024);
}

void DiagnosticsLogStorage::createDirectories(const fs::path& path) const {
    std::string failure;
    // A false result becomes a std::runtime_error carrying the helper's message; startWriteRun()
    // and exportLogFile() both catch it as std::exception.
    if (!platform::ensurePrivateFolder(path, &failure)) throw std::runtime_error(failure);
}

platform::WriteResult DiagnosticsLogStorage::write(const fs::path& path, std::string_view bytes) const {
    return platform::writeFileAtomically(path, bytes);
}

void DiagnosticsLogStorage::remove(const fs::path& path) const {
    // The overload with an error code reports file system errors there instead of throwing.
    std::error_code ignored;
    fs::remove(path, ignored);
}

void DiagnosticsLogStorage::keepAside(const fs::path& path, const std::string& problem) const {
    keepStoredFileAside(stored_file_store::diagnosticsLog, path, problem, "the diagnostics log starts again");
}

// ---- codec ----

std::string DiagnosticsLogStore::encode(const std::vector<Entry>& entries) {
    // The ordered type keeps the keys as inserted; plain nlohmann::json would sort them by name.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const Entry& e : entries) {
        nlohmann::ordered_json object;
        object["id"] = e.id;
        object["timestamp"] = secondsSinceReferenceDate(e.timestamp);
        object["level"] = std::string(toRawValue(e.level));
        object["category"] = e.category;
        object["message"] = e.message;
        array.push_back(std::move(object));
    }
    // The replace handler turns invalid UTF-8 into U+FFFD. With the default handler dump() would
    // throw, and one bad message would make every write fail for as long as it stayed in the list.
    return array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// All or nothing: one unusable object rejects the whole file, and the constructor then keeps it
// aside. An empty array is valid and gives an empty list, while empty input does not parse and
// gives none.
std::optional<std::vector<DiagnosticsLogStore::Entry>> DiagnosticsLogStore::decode(std::string_view bytes) {
    const auto document = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a parse error yields a discarded value, which is not an array and so
    // ends here too.
    if (!document.is_array()) return std::nullopt;
    std::vector<Entry> out;
    out.reserve(document.size());
    for (const auto& item : document) {
        if (!item.is_object()) return std::nullopt;
        const auto id = item.find("id");
        const auto timestamp = item.find("timestamp");
        const auto level = item.find("level");
        const auto category = item.find("category");
        const auto message = item.find("message");
        if (id == item.end() || timestamp == item.end() || level == item.end() || category == item.end() ||
            message == item.end())
            return std::nullopt;
        // These checks come before the get() calls below, which throw on a wrong type.
        // Whole-number timestamps pass as well.
        if (!id->is_string() || !timestamp->is_number() || !level->is_string() || !category->is_string() ||
            !message->is_string())
            return std::nullopt;
        const auto uuid = canonicalUuid(id->get<std::string>());
        const auto parsedLevel = appLogLevelFromRawValue(level->get<std::string>());
        const auto at = fromSecondsSinceReferenceDate(timestamp->get<double>());
        if (!uuid || !parsedLevel || !at) return std::nullopt;
        out.push_back(Entry::make(*uuid, *at, *parsedLevel,
                                  category->get<std::string>(), message->get<std::string>()));
    }
    return out;
}

// The constructor's sort and append()'s binary search must share this order. The id decides
// between equal timestamps, so they come out the same way after a reload.
bool DiagnosticsLogStore::newerFirst(const Entry& a, const Entry& b) {
    if (a.timestamp != b.timestamp) return a.timestamp > b.timestamp;
    return a.id > b.id;
}

// ---- store ----

fs::path DiagnosticsLogStore::defaultStorageURL() {
    return CorvaneStorageContext::current().applicationSupportURL({"Corvane", "diagnostics-log.v1.json"});
}

DiagnosticsLogStore::DiagnosticsLogStore(Options options, QObject* parent)
    : QObject(parent),
      maxEntries_(options.maxEntries < 2 ? 1 : options.maxEntries),
      persistDebounceInterval_(std::isnan(options.persistDebounceInterval) || options.persistDebounceInterval < 0
                                   ? 0.0
                                   : options.persistDebounceInterval),
      clock_(std::move(options.clock)),
      storage_(options.storage ? std::move(options.storage) : std::make_shared<const DiagnosticsLogStorage>()),
      exportDirectory_(std::move(options.exportDirectory)),
      generation_(std::make_shared<std::atomic<std::uint64_t>>(0)),
      queue_(std::make_unique<platform::SerialQueue>("corvane.diagnostics-log")) {
    // Kept as requested beside the resolved path, because keepAside() has to act on the entry at
    // that place itself.
    const fs::path requested = options.storageURL ? *options.storageURL : defaultStorageURL();
    try {
        storageURL_ = storage_->resolve(requested);
    } catch (const std::exception& error) {
        CorvaneStorageContext::fatal(std::string("unsafe diagnostics storage URL: ") + error.what());
    }

    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    connect(debounce_, &QTimer::timeout, this, [this] { persistNow(); });

    // Loading writes nothing back; the next write run replaces the file, so
    // one that cannot be used is kept aside first.
    const platform::ReadResult bytes = storage_->read(storageURL_);
    if (bytes) {
        if (auto loaded = decode(bytes.value())) {
            entries_ = std::move(*loaded);
            // A file keeps its entries in any order; from here on each new
            // one is put in its place.
            std::sort(entries_.begin(), entries_.end(), newerFirst);
            // Must follow the sort, since trimming cuts the tail: of 900 loaded entries with a
            // limit of 800, the oldest 100 go.
            trimToMaxEntries();
        } else {
            storage_->keepAside(requested, "does not decode");
        }
    } else if (bytes.error().code != platform::FileErrorCode::NotFound &&
               bytes.error().code != platform::FileErrorCode::NotADirectory) {
        storage_->keepAside(requested, platform::problemText(bytes.error()));
    }
}

DiagnosticsLogStore::~DiagnosticsLogStore() {
    // Comes first, so that no new log call is directed at an object being torn down.
    if (sinkInstalled_) AppLog::removeDiagnosticsSink(this);
    // Queued runs use `this`, so the queue must end while the other members still exist. Entries
    // whose write is still waiting on the timer are not saved here; flushSynchronously() has to be
    // called beforehand for that.
    queue_.reset();  // runs what is queued, then joins
}

// The sink holds a bare `this`; the same pointer is passed as its owner, and the destructor uses
// it to take the sink out again.
void DiagnosticsLogStore::installAsLogSink() {
    AppLog::setDiagnosticsSink(
        [this](AppLogLevel level, const std::string& category, const std::string& message) {
            append(level, category, message);
        },
        this);
    sinkInstalled_ = true;
}

DiagnosticsLogStore::TimePoint DiagnosticsLogStore::now() const { return clock_ ? clock_() : system_clock::now(); }

// The stored time moves only when an entry is kept, so a steady stream still gets through. With
// entries at 0, 3, 5 and 9 s, those at 0 and 5 are kept: 5 - 0 is not below the interval, 9 - 5
// is.
bool DiagnosticsLogStore::shouldKeepDebugEntry(const std::string& category, TimePoint at) {
    const auto it = lastDebugPersistAt_.find(category);
    if (it != lastDebugPersistAt_.end() && at - it->second < debugThrottleInterval) return false;
    lastDebugPersistAt_[category] = at;
    return true;
}

void DiagnosticsLogStore::append(AppLogLevel level, std::string_view category, std::string_view message) {
    // One clock reading serves both the throttle and the entry's timestamp.
    const TimePoint at = now();
    if (level == AppLogLevel::debug && !shouldKeepDebugEntry(std::string(category), at)) return;
    // The entries stay newest first: the new one goes where it belongs (the
    // top, unless the clock went back) instead of the whole list being
    // sorted again at every line.
    Entry entry = Entry::make(newEntryId(), at, level, category, message);
    // std::move is only a cast here; the entry is emptied inside insert(), after the search has
    // read it.
    entries_.insert(std::upper_bound(entries_.begin(), entries_.end(), entry, newerFirst), std::move(entry));
    trimToMaxEntries();
    emit entriesChanged();
    schedulePersist(level == AppLogLevel::error || level == AppLogLevel::fault);
}

void DiagnosticsLogStore::trimToMaxEntries() {
    // The list is newest first, so resizing drops the oldest. At the limit of 800 an append makes
    // 801 and this brings it back.
    if (static_cast<std::int64_t>(entries_.size()) > maxEntries_) entries_.resize(static_cast<std::size_t>(maxEntries_));
}

bool DiagnosticsLogStore::hasPendingPersist() const { return debounce_->isActive() || immediatePosted_; }

// A stopped timer does not fire, but a call already posted cannot be taken back; clearing the flag
// makes it return without writing.
void DiagnosticsLogStore::cancelPendingPersist() {
    debounce_->stop();
    immediatePosted_ = false;
}

void DiagnosticsLogStore::schedulePersist(bool immediately) {
    cancelPendingPersist();
    if (writingStopped_) return;
    if (!immediately) {
        // Each start replaces the running wait. With 3.0 s, giving 3000 ms, info entries at 0, 2
        // and 4 s lead to one write at 7 s.
        debounce_->start(static_cast<int>(std::lround(persistDebounceInterval_ * 1000.0)));
        return;
    }
    // On the next turn, so a burst of errors costs one write.
    immediatePosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Three errors in one turn post three calls: the first finds the flag set, clears it
            // and writes, and the other two return here.
            if (!immediatePosted_) return;  // flushed or cleared meanwhile
            immediatePosted_ = false;
            persistNow();
        },
        Qt::QueuedConnection);
}

void DiagnosticsLogStore::startWriteRun(std::function<void()> done, std::function<void()> finished) {
    // Both callbacks are still honoured when nothing is written: without `finished`,
    // flushSynchronously() would wait out its whole limit. `done` is posted so that it runs on a
    // later turn, as after a real run.
    if (writingStopped_) {
        if (finished) finished();
        if (done) QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
        return;
    }
    ++persistExecutionCount_;
    // Read on the same thread that changes the entries and runs clear(), so number and copy belong
    // together.
    const std::uint64_t generation = generation_->load();
    queue_->post([this, entries = entries_, url = storageURL_, storage = storage_, generationNow = generation_,
                  generation, done = std::move(done), finished = std::move(finished)]() mutable {
        Outcome outcome;
        // A copy taken at generation 0 finds 1 here after a clear and is not written. If the clear
        // comes after this check, the write goes through, but the deletion queued behind it
        // removes the file.
        if (generationNow->load() != generation) {
            outcome.kind = Outcome::Kind::dropped;  // a clear came after this copy
        } else {
            try {
                // The location is resolved anew in each run and again right before the write, so
                // one that has come to be refused ends as a failure outcome.
                const fs::path file = storage->resolve(url);
                storage->createDirectories(storage->resolve(file.parent_path()));
                const std::string bytes = encode(entries);
                const platform::WriteResult written = storage->write(storage->resolve(url), bytes);
                if (!written) {
                    outcome.kind = Outcome::Kind::failure;
                    outcome.failure = written.error().message;
                }
            } catch (const std::exception& error) {
                // Catching here keeps the run going to its end, so the outcome is still posted and
                // `finished` is still called.
                outcome.kind = Outcome::Kind::failure;
                outcome.failure = error.what();
            }
        }
        // The store outlives its queue, so `this` is still there; an event
        // left over when it goes is discarded with it.
        postToReceiver(this, [this, outcome, done = std::move(done)] {
            applyOutcome(outcome);
            if (done) done();
        });
        // Must come after the post above: flushSynchronously() wakes on this and at once delivers
        // the posted events, expecting the outcome among them.
        if (finished) finished();
    });
}

void DiagnosticsLogStore::applyOutcome(const Outcome& outcome) {
    switch (outcome.kind) {
        // Leaves an earlier failure time as it is and sends no signal; the run's `done` is still
        // called afterwards.
        case Outcome::Kind::dropped: return;
        case Outcome::Kind::failure:
            // The journal only: a line here would feed the log that failed.
            AppLog::systemOnly(platform::LogLevel::Error, AppLog::kSubsystem, "diagnostics-persist",
                               "diagnostics log persist failed: " + outcome.failure);
            // Set before the signals, so a slot that reads lastPersistFailureAt() sees the new
            // value.
            lastPersistFailureAt_ = now();
            emit lastPersistFailureAtChanged();
            emit persistFinished(false);
            return;
        case Outcome::Kind::success:
            // Success announces a change only when it ends a failure; repeated successes send just
            // persistFinished.
            if (lastPersistFailureAt_) {
                lastPersistFailureAt_.reset();
                emit lastPersistFailureAtChanged();
            }
            emit persistFinished(true);
            return;
    }
}

void DiagnosticsLogStore::persistNow(std::function<void()> done) { startWriteRun(std::move(done), {}); }

void DiagnosticsLogStore::flushPendingPersist(std::function<void()> done) {
    // Without this the waiting write would fire later and save the same entries a second time.
    cancelPendingPersist();
    persistNow(std::move(done));
}

// Must run on the store's own thread, because it delivers this object's posted events directly.
bool DiagnosticsLogStore::flushSynchronously(std::chrono::milliseconds limit) {
    // Log calls made before this point wait in this object's event queue.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    cancelPendingPersist();
    // Shared with the run, because after a timeout this function returns while the run may still
    // fulfil the promise.
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> finished = written->get_future();
    startWriteRun({}, [written] { written->set_value(); });
    // True means the run ended, even if its write failed; lastPersistFailureAt() tells the
    // difference once the outcome is applied.
    const bool done = finished.wait_for(limit) == std::future_status::ready;
    if (done) QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);  // its outcome
    return done;
}

void DiagnosticsLogStore::waitForQueuedWork() { queue_->drain(); }

void DiagnosticsLogStore::clear() {
    cancelPendingPersist();
    const bool hadEntries = !entries_.empty();
    entries_.clear();
    // Raised before the deletion is queued, so runs still waiting ahead of it skip their write.
    generation_->fetch_add(1);
    // Posted even when memory was already empty, since a file may exist all the same. It captures
    // copies and does not use `this`.
    queue_->post([url = storageURL_, storage = storage_] {
        try {
            storage->remove(storage->resolve(url));
        } catch (const std::exception&) {
            // A refused location has nothing of ours to delete.
        }
    });
    if (hadEntries) emit entriesChanged();
}

void DiagnosticsLogStore::clearAndStopWriting() {
    // Set before clear(), so a slot reacting to entriesChanged cannot start a new write. Nothing
    // sets it back, so it holds for the life of the object.
    writingStopped_ = true;
    clear();
}

std::string DiagnosticsLogStore::exportText() const {
    std::string out;
    for (const Entry& e : entries_) {
        // The break goes between entries, so the text has none added at its end, and an empty log
        // gives an empty text.
        if (!out.empty()) out += '\n';
        out += toQDateTime(e.timestamp, Qt::UTC)
                   .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"))
                   .toStdString();
        out += "  [" + upperLevel(e.level) + "]  " + e.category + ": " + e.message;
    }
    return out;
}

// Writes directly on the calling thread, from the entries in memory, so it does not depend on the
// log file or the queue.
std::optional<fs::path> DiagnosticsLogStore::exportLogFile() const {
    try {
        // The C locale keeps the digits plain whatever the user's settings. Local 2025-03-04
        // 09:15:02 gives "20250304-091502"; two exports within one second get the same name.
        const QString stamp = QLocale::c().toString(toQDateTime(now(), Qt::LocalTime), QStringLiteral("yyyyMMdd-HHmmss"));
        const fs::path directory =
            exportDirectory_ ? *exportDirectory_ : CorvaneStorageContext::current().scratchDirectory();
        const fs::path file =
            storage_->resolve(directory / ("corvane-diagnostics-" + stamp.toStdString() + ".log"));
        storage_->createDirectories(storage_->resolve(file.parent_path()));
        if (!storage_->write(file, exportText())) return std::nullopt;
        return storage_->resolve(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace corvane

#include "moc_DiagnosticsLogStore.cpp"
