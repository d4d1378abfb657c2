/*
 * Keeps a capped list of outside connections in memory, newest first, and mirrors it to a JSON
 * file. A record may come from any thread: its texts wait in a list under a lock until
 * applyPending() on the log's own thread turns them into normalised entries. Each new entry sends
 * a full snapshot to one serial queue, so writes and the removal on clearing reach the disk in the
 * order they were posted. At start the file is tried first, and the older value in the defaults
 * counts only when the file gives no list. The entries have no lock of their own, so everything
 * but recording belongs on the log's thread.
 */
#include "shared/privacy/PrivacyAuditLog.h"

#include <QUrl>

#include <algorithm>
#include <cctype>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/base/atomic_file.h"
#include "platform/base/serial_queue.h"
#include "platform/base/thread_priority.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/shell/StoredFileResets.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

namespace {

namespace fs = std::filesystem;
using Clock = PrivacyAuditLog::Clock;

// The file counts time from 2001-01-01T00:00:00Z.
constexpr double kReferenceDateOffsetSeconds = 978307200.0;
// 16 MiB, the limit passed to each read of the log: at load, in the check after a write and when a
// bad file is examined.
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

// Microseconds survive the file's double seconds exactly, so an entry read
// back equals the one written.
Clock::time_point wholeMicroseconds(Clock::time_point t) {
    // Anything below a microsecond is cut off, and the result widens back to the clock's own
    // precision on return.
    return std::chrono::time_point_cast<std::chrono::microseconds>(t);
}

// One second into 2001 is 978307201 s in Unix time and is stored as 1.0.
double referenceSeconds(Clock::time_point t) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    return static_cast<double>(micros) / 1e6 - kReferenceDateOffsetSeconds;
}

// The reverse of referenceSeconds(). It rounds to the nearest microsecond instead of cutting off,
// because the sum in doubles can land just below the whole number and would lose one.
Clock::time_point fromReferenceSeconds(double seconds) {
    const double micros = (seconds + kReferenceDateOffsetSeconds) * 1e6;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::microseconds(static_cast<std::int64_t>(std::llround(micros)))));
}

// The form used in the file, upper case and without braces. It also decides the order of entries
// with equal times.
std::string upperId(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper().toStdString(); }

// Accepts 36 characters with hyphens at 8, 13, 18 and 23 and hex digits of either case elsewhere.
// It is needed ahead of QUuid::fromString(), which answers bad text with a null id and not with an
// error, and which also takes the form with braces.
bool isCanonicalUuidText(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast matters for bytes above 127: isxdigit() has no defined result for a negative
        // char.
        if (hyphen ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// A fixed ASCII set, so trimming does not change with the locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// The first non-empty piece between separators, or the whole text when none.
std::string firstPiece(const std::string& text, char separator) {
    // Leading separators are skipped, so //a/b split at the slash gives a. A text made up of
    // separators alone comes back unchanged.
    const auto start = text.find_first_not_of(separator);
    if (start == std::string::npos) return text;
    const auto end = text.find(separator, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Turns a refused path into an empty result, so the load and save steps can give up quietly
// instead of throwing. Other exceptions still pass through.
std::optional<fs::path> checked(const fs::path& url) {
    try {
        return CorvaneStorageContext::current().validatedStorageURLForIO(url);
    } catch (const CorvaneStorageContext::ResolutionError&) {
        return std::nullopt;
    }
}

}  // namespace

// Recorded and decoded entries are both made here, so those read from a file follow the same text
// rules as new ones.
PrivacyAuditLog::Entry PrivacyAuditLog::Entry::make(QUuid id, Clock::time_point timestamp, std::string_view host,
                                                    std::string_view purpose, std::string_view outcome,
                                                    std::optional<int> statusCode) {
    return Entry{id, timestamp, normalizedHost(host), normalizedText(purpose), normalizedText(outcome), statusCode};
}

// Each line break becomes one blank, so a carriage return with a line feed leaves two. Blanks at
// the ends are trimmed after that, which also removes breaks that stood there.
std::string PrivacyAuditLog::normalizedText(std::string_view text) {
    std::string out(text);
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return trimmed(out);
}

std::string PrivacyAuditLog::normalizedHost(std::string_view text) {
    const std::string normal = normalizedText(text);
    const QUrl url(QString::fromStdString(normal), QUrl::StrictMode);
    // When the text parses as a full URL the host alone is kept, without user, port, path or
    // query. A bare name with a path parses too, but as a relative URL with an empty host, and
    // goes on to the steps below.
    if (url.isValid() && !url.host().isEmpty()) return url.host().toLower().toStdString();

    std::string piece = normal;
    for (std::size_t at; (at = piece.find("://")) != std::string::npos;) piece.erase(0, at + 3);
    piece = firstPiece(firstPiece(piece, '/'), '?');
    if (std::any_of(piece.begin(), piece.end(), isSpace)) return piece;  // free text stays as written
    std::transform(piece.begin(), piece.end(), piece.begin(), [](unsigned char c) { return std::tolower(c); });
    return piece;
}

// Newest first, with the id text in descending order for equal times, so the same entries come out
// in the same order after each load. The callers cut the list at its end, which therefore drops
// the oldest.
void PrivacyAuditLog::sortInLogOrder(std::vector<Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.timestamp != b.timestamp) return a.timestamp > b.timestamp;
        return upperId(a.id) > upperId(b.id);
    });
}

// Keys are written in the order they are set here, so the same entries give the same bytes. An
// absent status code is left out altogether.
std::string PrivacyAuditLog::encode(const std::vector<Entry>& entries) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const Entry& e : entries) {
        nlohmann::ordered_json o;
        o["id"] = upperId(e.id);
        o["timestamp"] = referenceSeconds(e.timestamp);
        o["host"] = e.host;
        o["purpose"] = e.purpose;
        o["outcome"] = e.outcome;
        if (e.statusCode) o["statusCode"] = *e.statusCode;
        array.push_back(std::move(o));
    }
    // Bytes that are not valid UTF-8 are replaced; by default dump() would throw on them.
    return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// All or nothing: one bad element makes the whole text unusable. An empty array is a valid log
// with no entries and differs from the empty optional for failure.
std::optional<std::vector<PrivacyAuditLog::Entry>> PrivacyAuditLog::decode(std::string_view bytes) {
    // With exceptions turned off, bad JSON gives a discarded value, which the next line checks.
    // Empty input ends there too.
    const auto document = nlohmann::json::parse(bytes, nullptr, false);
    if (document.is_discarded() || !document.is_array()) return std::nullopt;
    std::vector<Entry> entries;
    entries.reserve(document.size());
    for (const auto& element : document) {
        if (!element.is_object()) return std::nullopt;
        // Gives null for a missing key as well as for a value that is not text. The pointer
        // reaches into the parsed document and is good only while that lives.
        const auto text = [&](const char* key) -> const nlohmann::json* {
            const auto it = element.find(key);
            return it != element.end() && it->is_string() ? &*it : nullptr;
        };
        const auto* id = text("id");
        const auto* host = text("host");
        const auto* purpose = text("purpose");
        const auto* outcome = text("outcome");
        const auto timestamp = element.find("timestamp");
        if (!id || !host || !purpose || !outcome || timestamp == element.end() || !timestamp->is_number()) {
            return std::nullopt;
        }
        const std::string idText = id->get<std::string>();
        if (!isCanonicalUuidText(idText)) return std::nullopt;
        std::optional<int> statusCode;
        if (const auto code = element.find("statusCode"); code != element.end() && !code->is_null()) {
            // A code written as 200.0 is refused, while a missing or null one is allowed. The
            // range is checked in 64 bits before narrowing, so 3000000000 is rejected instead of
            // wrapping in a 32-bit int.
            if (!code->is_number_integer()) return std::nullopt;
            const auto value = code->get<std::int64_t>();
            if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
            statusCode = static_cast<int>(value);
        }
        entries.push_back(Entry::make(QUuid::fromString(QString::fromStdString(idText)),
                                      fromReferenceSeconds(timestamp->get<double>()), host->get<std::string>(),
                                      purpose->get<std::string>(), outcome->get<std::string>(), statusCode));
    }
    return entries;
}

// Empty when the path is refused, the file can't be read or its content does not decode. The
// caller can't tell these apart here, so keepUnusableFileAside() looks at the file again.
std::optional<std::vector<PrivacyAuditLog::Entry>> PrivacyAuditLog::loadEntries(const fs::path& url, int maxEntries) {
    const auto location = checked(url);
    if (!location) return std::nullopt;
    const auto bytes = platform::readFile(*location, kMaxFileBytes);
    if (!bytes) return std::nullopt;
    auto entries = decode(bytes.value());
    if (!entries) return std::nullopt;
    // Sorting must come before the cut. With a cap of 2, times 10, 30, 20 become 30, 20; cutting
    // first would have kept the 10.
    sortInLogOrder(*entries);
    if (entries->size() > static_cast<std::size_t>(std::max(maxEntries, 1))) entries->resize(std::max(maxEntries, 1));
    return entries;
}

// Reads the same JSON from the defaults. Here a missing or unusable value is simply an empty list,
// as there is no further place to look.
std::vector<PrivacyAuditLog::Entry> PrivacyAuditLog::loadLegacyEntries(const platform::UserDefaults& defaults,
                                                                       const std::string& key, int maxEntries) {
    const auto data = defaults.dataValue(QString::fromStdString(key));
    if (!data) return {};
    auto entries = decode(std::string_view(data->constData(), static_cast<std::size_t>(data->size())));
    if (!entries) return {};
    sortInLogOrder(*entries);
    if (entries->size() > static_cast<std::size_t>(std::max(maxEntries, 1))) entries->resize(std::max(maxEntries, 1));
    return *entries;
}

// True only when the file, read back, holds exactly the bytes that were encoded. The path is
// checked again before each step, so one that stops being accepted midway ends the save with
// false. The constructor relies on the result; the queued writes ignore it.
bool PrivacyAuditLog::persist(const std::vector<Entry>& entries, const fs::path& url) {
    const auto target = checked(url);
    if (!target) return false;
    const auto parent = checked(target->parent_path());
    if (!parent) return false;
    if (!platform::ensurePrivateFolder(*parent)) return false;
    const std::string bytes = encode(entries);
    const auto writeTarget = checked(url);
    if (!writeTarget || !platform::writeFileAtomically(*writeTarget, bytes)) return false;
    // Linux has no excluded-from-backup flag to set; the file stays 0600.
    const auto readTarget = checked(url);
    if (!readTarget) return false;
    const auto written = platform::readFile(*readTarget, kMaxFileBytes);
    return written && written.value() == bytes;
}

fs::path PrivacyAuditLog::defaultStorageURL() {
    return CorvaneStorageContext::current().applicationSupportURL({"Corvane", "privacy-audit-log.v1.json"});
}

// No storage path is set here, so the constructor falls back to defaultStorageURL().
PrivacyAuditLog::Options PrivacyAuditLog::standardOptions() {
    return Options{CorvaneStorageContext::current().standardDefaults(), standardLegacyStorageKey, std::nullopt,
                   defaultMaxEntries};
}

PrivacyAuditLog::PrivacyAuditLog(Options options, QObject* parent)
    : QObject(parent),
      defaults_(std::move(options.defaults)),
      legacyStorageKey_(std::move(options.legacyStorageKey)),
      maxEntries_(std::max(options.maxEntries, 1)),
      persistenceQueue_(std::make_unique<platform::SerialQueue>(persistenceQueueLabel)) {
    // Posted before any write, so the queue's thread has its lower priority by the time the first
    // one runs.
    persistenceQueue_->post([] { platform::lowerCurrentThreadToUtilityPriority(); });
    const fs::path location = options.storageURL.value_or(defaultStorageURL());
    // Both checks throw when they refuse a path. The first gives the path that is kept, and the
    // second is called just for its refusal.
    try {
        // The entry itself: a link planted there is kept aside, not followed.
        storageURL_ = CorvaneStorageContext::current().validatedEntryURLForIO(location);
        (void)CorvaneStorageContext::current().validatedStorageURLForIO(location);
    } catch (const CorvaneStorageContext::ResolutionError& error) {
        CorvaneStorageContext::fatal("unsafe privacy audit URL: " + error.description());
    }

    // A file with an empty list counts as loaded too, so an empty log does not bring the legacy
    // entries back.
    if (auto loaded = loadEntries(storageURL_, maxEntries_)) {
        entries_ = std::move(*loaded);  // the legacy value is not consulted
        return;
    }
    // Must run before the legacy entries are saved, since that save would replace the file that
    // could not be used.
    keepUnusableFileAside();
    entries_ = loadLegacyEntries(defaults_, legacyStorageKey_, maxEntries_);
    if (entries_.empty()) return;
    // A failed write keeps the legacy value for the next start.
    if (persist(entries_, storageURL_)) defaults_.remove(QString::fromStdString(legacyStorageKey_));
}

void PrivacyAuditLog::keepUnusableFileAside() {
    // The next entry would write a fresh log over it: kept aside first.
    const auto location = checked(storageURL_);
    if (!location) return;
    const auto bytes = platform::readFile(*location, kMaxFileBytes);
    std::string problem;
    if (!bytes) {
        // No file is the normal case on a first start, so nothing is kept aside or reported.
        if (bytes.error().code == platform::FileErrorCode::NotFound) return;
        problem = platform::problemText(bytes.error());
    } else if (!decode(bytes.value())) {
        problem = "does not decode";
    } else {
        return;
    }
    // Reached only for a file that exists but can't be read or decoded. The entry path is passed,
    // not the checked location.
    keepStoredFileAside(stored_file_store::auditLog, storageURL_, problem, "the connection log starts again");
}

PrivacyAuditLog::~PrivacyAuditLog() {
    // Must come before the queue is given up, because taking in the waiting records posts their
    // writes to it.
    applyPending();
    persistenceQueue_.reset();  // runs every queued write, then joins
}

void PrivacyAuditLog::record(const std::string& host, const std::string& purpose, const std::string& outcome,
                             std::optional<int> statusCode) {
    {
        std::lock_guard guard(pendingLock_);
        // Just the raw values are stored while the lock is held. Normalising, sorting and writing
        // happen later, so the calling thread does not wait for them.
        pending_.push_back(Pending{host, purpose, outcome, statusCode});
    }
    // Any thread records; the entries are taken in on the log's own.
    postToReceiver(this, [this] { applyPending(); });
}

void PrivacyAuditLog::applyPending() {
    std::vector<Pending> pending;
    {
        std::lock_guard guard(pendingLock_);
        // Takes the whole batch at once and frees the lock before the slower work, so other
        // threads can go on recording.
        pending.swap(pending_);
    }
    // Several records can post several calls. The first takes them all, and the later ones stop
    // here without a needless signal.
    if (pending.empty()) return;
    for (const Pending& p : pending) {
        // The time is that of taking the record in, not of the call to record(). It is cut to
        // whole microseconds so that the entry in memory equals the one read back.
        entries_.push_back(Entry::make(QUuid::createUuid(), wholeMicroseconds(Clock::now()), p.host, p.purpose,
                                       p.outcome, p.statusCode));
        sortAndCap();
        // Three waiting records post three snapshots, each holding one more entry, and the last
        // one written stands. The signal after the loop is sent once for the batch.
        schedulePersist();
    }
    emit entriesChanged();
}

void PrivacyAuditLog::sortAndCap() {
    sortInLogOrder(entries_);
    if (entries_.size() > static_cast<std::size_t>(maxEntries_)) entries_.resize(static_cast<std::size_t>(maxEntries_));
}

void PrivacyAuditLog::schedulePersist() {
    if (writingStopped_) return;
    // The entries and the path are copied into the task, so the queue's thread never touches
    // members that the log's thread may be changing.
    persistenceQueue_->post([snapshot = entries_, url = storageURL_] { persist(snapshot, url); });
}

// Takes in the waiting records first, as their writes would otherwise not be on the queue yet,
// then waits for the queue. It works on the entries directly, so it belongs on the log's thread.
void PrivacyAuditLog::flush() {
    applyPending();
    persistenceQueue_->drain();
}

void PrivacyAuditLog::clear() {
    entries_.clear();
    emit entriesChanged();
    // The legacy value has to go as well: with the file removed, the next start would otherwise
    // load the old entries from it.
    defaults_.remove(QString::fromStdString(legacyStorageKey_));
    // Removal goes through the same queue as the writes. A snapshot posted earlier is written
    // first and then removed, so it can't bring the file back afterwards.
    persistenceQueue_->post([url = storageURL_] {
        if (const auto target = checked(url)) {
            std::error_code ec;
            // With the error code passed in, a file that is already gone or can't be removed does
            // not throw on the queue's thread.
            fs::remove(*target, ec);
        }
    });
}

void PrivacyAuditLog::clearAndStopWriting() {
    // Set before clearing, so no later entry posts a write that would create the file again. New
    // records still enter the list in memory and are still signalled.
    writingStopped_ = true;
    clear();
}

// Returns a sorted copy, so the caller can keep it while further records change the log.
std::vector<PrivacyAuditLog::Entry> PrivacyAuditLog::entriesNewestFirst() const {
    std::vector<Entry> copy = entries_;
    sortInLogOrder(copy);
    return copy;
}

}  // namespace corvane

#include "moc_PrivacyAuditLog.cpp"
