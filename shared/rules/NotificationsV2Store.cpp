/*
 * Reads and writes the alert ledger and the alert preferences, turning failures into return values
 * instead of exceptions. The public operations find the lock folder, take the app-group lock and
 * then call readDocument(), readPreferences() or the write functions, which take no lock
 * themselves and count on the caller holding it. Both files share one lock. Locations are checked
 * when the store is built and again at each read or write. A file that cannot be read or decoded
 * is handed to keepStoredFileAside() before fresh contents stand in for it.
 */
#include "shared/rules/NotificationsV2Store.h"

#include <unistd.h>

#include "platform/base/atomic_file.h"
#include "shared/bindings/NotificationsFunctions.h"
#include "shared/shell/StoredFileResets.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

namespace {

using Path = std::filesystem::path;

// The storage context's check of one access; none when it refuses.
std::optional<Path> checked(const std::optional<Path>& url) {
    // No location and a refused location give the same answer, so callers need a single test.
    // Taking the current context is inside the try as well, so a failure there also ends as none.
    if (!url) return std::nullopt;
    try {
        return CorvaneStorageContext::current().validatedStorageURLForIO(*url);
    } catch (...) {
        return std::nullopt;
    }
}

// Swaps the snapshot's file name for the given one, so both documents follow the snapshot wherever
// it is kept.
std::optional<Path> besideSnapshot(const char* fileName) {
    const auto snapshot = SpendSnapshot::snapshotURL();
    if (!snapshot) return std::nullopt;
    return snapshot->parent_path() / fileName;
}

// The file's own entry: a link there is the file, not where it points.
std::optional<Path> checkedEntry(const std::optional<Path>& url) {
    if (!url) return std::nullopt;
    try {
        return CorvaneStorageContext::current().validatedEntryURLForIO(*url);
    } catch (...) {
        return std::nullopt;
    }
}

// Encodes the whole document in memory before the file is touched, so an encoder that throws
// leaves the stored file as it was. False covers a refused location, a failed encoding and a
// failed write alike.
bool writeBytes(const std::optional<Path>& url, const std::function<std::string()>& encode) {
    const auto target = checked(url);
    if (!target) return false;
    std::string bytes;
    try {
        bytes = encode();
    } catch (...) {
        return false;
    }
    return platform::writeFileAtomically(*target, bytes, platform::kPrivateFileMode).ok();
}

}  // namespace

// ---- load values ----

bool NotificationsV2StoreLoad::replacedExisting() const {
    const auto* e = std::get_if<Empty>(&value_);
    return e && e->replacedExisting;
}

std::optional<NotificationsV2StoreRefusal> NotificationsV2StoreLoad::refusal() const {
    if (const auto* r = std::get_if<Refused>(&value_)) return r->refusal;
    return std::nullopt;
}

// The pointer leads into this object and is valid only while the load lives unchanged; document()
// makes a copy instead. It is null just for a refused load, which is why a commit may dereference
// it once it has ruled out a refusal.
const NotificationsV2Document* NotificationsV2StoreLoad::documentPointer() const {
    if (const auto* e = std::get_if<Empty>(&value_)) return &e->document;
    if (const auto* r = std::get_if<Restored>(&value_)) return &r->document;
    return nullptr;
}

std::optional<NotificationsV2Document> NotificationsV2StoreLoad::document() const {
    if (const auto* d = documentPointer()) return *d;
    return std::nullopt;
}

// ---- the store ----

std::optional<Path> NotificationsV2Store::defaultLedgerURL() { return besideSnapshot(ledgerFileName); }

std::optional<Path> NotificationsV2Store::defaultPreferencesURL() { return besideSnapshot(preferencesFileName); }

NotificationsV2Store::NotificationsV2Store(const std::optional<Path>& fileURL, const std::optional<Path>& preferencesURL)
    : fileURL_(checkedEntry(fileURL)), preferencesURL_(checkedEntry(preferencesURL)) {}

// The ledger's folder comes first so that both documents are guarded by the same lock even if they
// lie in different folders: with the ledger in one and the preferences in another, saving
// preferences still locks the ledger's folder.
std::optional<Path> NotificationsV2Store::lockDirectoryURL() const {
    if (fileURL_) return fileURL_->parent_path();
    if (preferencesURL_) return preferencesURL_->parent_path();
    return std::nullopt;
}

NotificationsV2Document NotificationsV2Store::freshDocument(const std::string& deviceDigest) {
    NotificationsV2Document document;
    document.schemaVersion = NotificationsV2Document::currentSchemaVersion;
    document.deviceDigest = deviceDigest;
    // When the core does not create a ledger, the field keeps its default. readDocument() does not
    // restore a document with an empty ledger, so such a file is started afresh at the next read.
    const auto ledger = notificationsV2EmptyLedgerJson(deviceDigest);
    if (const auto* created = std::get_if<NotificationsV2LedgerResult::Created>(&ledger.value))
        document.ledger = created->ledgerJson;
    return document;
}

// Sorts the file into restored, empty or refused. Only a refusal stops a commit; an empty load
// carries a fresh document that the commit may write over the file.
NotificationsV2StoreLoad NotificationsV2Store::readDocument(const std::string& deviceDigest) const {
    const auto target = checked(fileURL_);
    if (!target) return NotificationsV2StoreLoad::refused(NotificationsV2StoreRefusal::unreadable());
    auto bytes = platform::readFile(*target, maximumFileBytes);
    if (!bytes) {
        // A read error that does not mark the file as unusable is taken as having no ledger yet:
        // nothing is kept aside and replacedExisting stays false.
        if (!platform::isUnusableFile(bytes.error())) return NotificationsV2StoreLoad::empty(freshDocument(deviceDigest), false);
        // Never written over: kept aside, and the ledger starts afresh.
        const auto kept = keepStoredFileAside(stored_file_store::alertLedger, *fileURL_,
                                              platform::problemText(bytes.error()), "starting a fresh ledger");
        return NotificationsV2StoreLoad::empty(freshDocument(deviceDigest), kept.copy.has_value());
    }
    NotificationsV2Document decoded;
    try {
        decoded = NotificationsV2Document::decode(bytes.value());
    } catch (...) {
        keepStoredFileAside(stored_file_store::alertLedger, *fileURL_, "does not decode", "starting a fresh ledger");
        return NotificationsV2StoreLoad::empty(freshDocument(deviceDigest), true);
    }
    // Tested before the device digest, so a newer file is refused whichever device wrote it. With
    // a current version of 1, a file that says 2 gives a refusal carrying 2, and the commit ends
    // before it writes.
    if (decoded.schemaVersion > NotificationsV2Document::currentSchemaVersion)
        return NotificationsV2StoreLoad::refused(NotificationsV2StoreRefusal::futureSchema(decoded.schemaVersion));
    if (decoded.deviceDigest == deviceDigest && !decoded.ledger.empty())
        return NotificationsV2StoreLoad::restored(std::move(decoded));
    // Reached by a document that decodes but belongs to another device or has no ledger text. It
    // is not merged; the next commit that writes replaces it.
    return NotificationsV2StoreLoad::empty(freshDocument(deviceDigest), true);
}

bool NotificationsV2Store::writeDocument(const NotificationsV2Document& document) const {
    return writeBytes(fileURL_, [&] { return document.encoded(); });
}

// Answers with the default preferences whenever no usable record can be had, so the result alone
// does not tell a missing file from a user who changed nothing.
NotificationsV2Preferences NotificationsV2Store::readPreferences() const {
    const auto target = checked(preferencesURL_);
    if (!target) return {};
    auto bytes = platform::readFile(*target, maximumFileBytes);
    if (!bytes) {
        // The defaults would be written over it at the next save: kept aside first.
        if (platform::isUnusableFile(bytes.error()))
            keepStoredFileAside(stored_file_store::alertSettings, *preferencesURL_,
                                platform::problemText(bytes.error()), "alerts use their default settings");
        return {};
    }
    try {
        auto preferences = NotificationsV2Preferences::decode(bytes.value());
        if (preferences.schemaVersion > NotificationsV2Preferences::currentSchemaVersion) return {};
        return preferences;
    } catch (...) {
        keepStoredFileAside(stored_file_store::alertSettings, *preferencesURL_, "does not decode",
                            "alerts use their default settings");
        return {};
    }
}

bool NotificationsV2Store::writePreferences(const NotificationsV2Preferences& preferences) const {
    return writeBytes(preferencesURL_, [&] { return preferences.encoded(); });
}

std::optional<NotificationsV2Preferences> NotificationsV2Store::loadPreferences(std::chrono::milliseconds patience) const {
    const auto directory = lockDirectoryURL();
    if (!directory) return std::nullopt;
    return withAppGroupStateLockWaiting(*directory, patience, [&] { return readPreferences(); });
}

// Uses no patience, so a lock held by another process gives the defaults at once. Use
// loadPreferences() where that difference matters.
NotificationsV2Preferences NotificationsV2Store::loadPreferencesOrDefault() const {
    return loadPreferences().value_or(NotificationsV2Preferences{});
}

bool NotificationsV2Store::savePreferences(const NotificationsV2Preferences& preferences,
                                           std::chrono::milliseconds patience) const {
    const auto directory = lockDirectoryURL();
    if (!directory) return false;
    // A lock that was not obtained counts as a failed save.
    return withAppGroupStateLockWaiting(*directory, patience, [&] { return writePreferences(preferences); })
        .value_or(false);
}

// Reading, changing and writing happen under one hold of the lock, so a change saved by another
// process under that lock cannot slip in between and be lost. The transform runs inside the lock
// and should be short; an empty one is allowed and just rewrites the record.
std::optional<NotificationsV2Preferences> NotificationsV2Store::updatePreferences(
    const std::function<void(NotificationsV2Preferences&)>& transform, std::chrono::milliseconds patience) const {
    const auto directory = lockDirectoryURL();
    if (!directory) return std::nullopt;
    auto saved = withAppGroupStateLockWaiting(*directory, patience, [&]() -> std::optional<NotificationsV2Preferences> {
        NotificationsV2Preferences preferences = readPreferences();
        if (transform) transform(preferences);
        // Set after the transform, so the transform cannot leave a different version in the file.
        preferences.schemaVersion = NotificationsV2Preferences::currentSchemaVersion;
        if (!writePreferences(preferences)) return std::nullopt;
        return preferences;
    });
    // The outer optional says whether the lock ran the body, the inner one whether the write
    // succeeded; both failures become a plain none.
    return saved.value_or(std::nullopt);
}

std::optional<NotificationsV2StoreLoad> NotificationsV2Store::load(const std::string& deviceDigest) const {
    const auto directory = lockDirectoryURL();
    if (!directory) return std::nullopt;
    return withAppGroupStateLock(*directory, [&] { return readDocument(deviceDigest); });
}

// For callers that need a load in every case: a missing folder or a busy lock becomes the
// unreadable refusal, which carries no document to work on.
NotificationsV2StoreLoad NotificationsV2Store::loadOrRefuse(const std::string& deviceDigest) const {
    if (auto loaded = load(deviceDigest)) return std::move(*loaded);
    return NotificationsV2StoreLoad::refused(NotificationsV2StoreRefusal::unreadable());
}

// None means the removal did not run, for want of a folder or the lock. False arises when only the
// preferences have a location: the lock is then taken in their folder, but there is no ledger to
// delete.
std::optional<bool> NotificationsV2Store::removeLedger() const {
    const auto directory = lockDirectoryURL();
    if (!directory) return std::nullopt;
    return withAppGroupStateLock(*directory, [&] {
        if (!fileURL_) return false;
        ::unlink(fileURL_->c_str());  // an absent file is as good as a removed one
        return true;
    });
}

}  // namespace corvane
