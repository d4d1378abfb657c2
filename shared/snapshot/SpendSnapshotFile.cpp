// Where the snapshot file lives, how it is read and written, the history
// hand-off and the one-time legacy migration.
#include "shared/snapshot/SpendSnapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <system_error>

#include "platform/base/atomic_file.h"
#include "platform/base/kept_aside.h"
#include "platform/base/system_error_text.h"
#include "platform/base/system_log.h"
#include "shared/shell/AppLog.h"
#include "shared/snapshot/AppGroupStateLock.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

namespace {

using Path = std::filesystem::path;
using platform::LogLevel;

// The snapshot file logs under its own subsystem, to the system log only,
// sanitised as every log line.
void log(LogLevel level, const std::string& message) {
    // Takes the system-only path of AppLog under one fixed subsystem and category, so the
    // functions below pass just a level and a text.
    AppLog::systemOnly(level, "corvane.widget", "snapshot", message);
}

// Allocated once and never freed, so a write that runs while the process is shutting down still
// finds a live mutex.
std::mutex& recordersMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Guarded by recordersMutex(): setHistoryRecorders() and write() both hold it while they touch
// this value. Kept on the heap for the same reason as the mutex.
SpendSnapshot::HistoryRecorders& recorders() {
    static auto* value = new SpendSnapshot::HistoryRecorders;
    return *value;
}

// The shared folder holds other users' nothing: keep it private to its owner.
void makePrivate(const Path& directory) {
    struct stat st {};
    // A missing path, something other than a folder, or a folder owned by another user is left as
    // it is.
    if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return;
    // Clears the group and other bits and adds none: 0755 & 077 is 055, so the mode becomes 0700,
    // while a folder already at 0700 needs no chmod.
    if ((st.st_mode & 077) != 0) ::chmod(directory.c_str(), st.st_mode & 0700);
}

// Every read and write of the shared files resolves the folder, several a
// refresh: it is told once, and again only when it is another.
void logResolved(const Path& container) {
    static std::mutex mutex;
    // Starts as an empty path, so the first real container counts as a change and is logged.
    static auto* told = new Path;
    {
        // The guard covers only the comparison and the update; logging happens after it is
        // released.
        std::lock_guard<std::mutex> guard(mutex);
        if (*told == container) return;
        *told = container;
    }
    log(LogLevel::Debug, std::string("app group container resolved: id=") + SpendSnapshot::appGroupId);
}

// Looks at the name itself without following a link, so a dangling link counts as an existing
// file. With ec, a status that can't be read comes back as "no file" instead of an exception.
bool fileExists(const Path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

// Replaces the whole set at once. A write that has already copied the recorders finishes with the
// set it copied.
void SpendSnapshot::setHistoryRecorders(HistoryRecorders value) {
    std::lock_guard<std::mutex> guard(recordersMutex());
    recorders() = std::move(value);
}

// Prefers the app group container and otherwise creates a fallback folder under application
// support. An empty result means neither can be used; load() then returns the fallback snapshot
// and write() returns false.
std::optional<Path> SpendSnapshot::sharedContainerURL() {
    const auto& context = CorvaneStorageContext::current();
    if (auto container = context.appGroupContainerURL(appGroupId)) {
        logResolved(*container);
        makePrivate(*container);
        return container;
    }
    log(LogLevel::Notice,
        std::string("app group container unavailable for ") + appGroupId + "; using macOS app-support fallback");
    // Declared outside the try block so the handler can tell how far things got: while it is
    // empty, validation gave no folder that could be reported.
    Path folder;
    try {
        folder = context.validatedStorageURLForIO(context.applicationSupportURL({fallbackFolderName}));
        std::filesystem::create_directories(folder);
        makePrivate(folder);
        // Validated before anything is created and again afterwards, so the path handed out comes
        // from a check made with the folder in place.
        return context.validatedStorageURLForIO(folder);
    } catch (const std::filesystem::filesystem_error& error) {
        // This handler has to stand before the std::exception one, its base class, and it is the
        // one with an error code to report.
        log(LogLevel::Error, std::string("macOS app-support fallback rejected: ") + error.what());
        // Nothing shared can be recorded now: History and the Overview say so.
        if (!folder.empty()) app_group_state_lock::reportUnusableFolder(folder, platform::systemErrorText(error.code()));
        return std::nullopt;
    } catch (const std::exception& error) {
        log(LogLevel::Error, std::string("macOS app-support fallback rejected: ") + error.what());
        return std::nullopt;
    }
}

// A path that validation rejects becomes an empty result, so callers handle it just like a missing
// container.
std::optional<Path> SpendSnapshot::snapshotURL() {
    auto directory = sharedContainerURL();
    if (!directory) return std::nullopt;
    try {
        return CorvaneStorageContext::current().validatedStorageURLForIO(*directory / fileName);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

SpendSnapshot SpendSnapshot::load() {
    auto url = snapshotURL();
    if (!url) {
        log(LogLevel::Notice, std::string("snapshot load failed: app group container unavailable id=") + appGroupId);
        return fallback();
    }
    return load(*url);
}

// Each failure is logged and ends in fallback(), so the caller gets a snapshot without having to
// check for errors. Reading and decoding have separate try blocks because a missing file is a mere
// notice, while bytes that don't decode are an error.
SpendSnapshot SpendSnapshot::load(const Path& file) {
    std::string bytes;
    try {
        const Path resolved = CorvaneStorageContext::current().validatedStorageURLForIO(file);
        auto read = platform::readFile(resolved, maximumFileBytes);
        if (!read) {
            log(LogLevel::Notice, "snapshot load failed: file missing or unreadable error=" + read.error().message);
            return fallback();
        }
        bytes = std::move(read).value();
    } catch (const std::exception& error) {
        log(LogLevel::Notice, std::string("snapshot load failed: file missing or unreadable error=") + error.what());
        return fallback();
    }
    try {
        SpendSnapshot snapshot = decode(bytes);
        log(LogLevel::Info, "snapshot loaded: providers=" + std::to_string(snapshot.providers().size()) +
                                " bytes=" + std::to_string(bytes.size()));
        return snapshot;
    } catch (const std::exception& error) {
        log(LogLevel::Error, std::string("snapshot load failed: decode error=") + error.what() +
                                 " bytes=" + std::to_string(bytes.size()));
        return fallback();
    }
}

bool SpendSnapshot::write(const SpendSnapshot& snapshot, Write kind) {
    auto url = snapshotURL();
    if (!url) {
        log(LogLevel::Error, std::string("snapshot write skipped: app group container unavailable id=") + appGroupId);
        return false;
    }
    return write(snapshot, *url, kind);
}

// The file write and the history recorders run under one hold of the folder's state lock, so other
// users of that lock don't get in between the two.
bool SpendSnapshot::write(const SpendSnapshot& snapshot, const Path& file, Write kind) {
    auto result = withAppGroupStateLock(file.parent_path(), [&]() -> bool {
        std::size_t written = 0;
        try {
            const Path resolved = CorvaneStorageContext::current().validatedStorageURLForIO(file);
            // Encoded in full before the file is touched: if encoding throws, the previous
            // snapshot stays in place.
            const std::string bytes = snapshot.encoded();
            auto outcome = platform::writeFileAtomically(resolved, bytes, platform::kPrivateFileMode);
            if (!outcome) {
                log(LogLevel::Error, "write failed: " + outcome.error().message);
                return false;
            }
            written = bytes.size();
        } catch (const std::exception& error) {
            log(LogLevel::Error, std::string("write failed: ") + error.what());
            return false;
        }
        log(LogLevel::Info, "snapshot written: providers=" + std::to_string(snapshot.providers().size()) +
                                " bytes=" + std::to_string(written));
        // With figuresOnly the file is updated but the recorders hear nothing of it.
        if (kind == Write::figuresOnly) return true;
        // Copied under the mutex and called after its release, so a recorder may itself call
        // setHistoryRecorders() without deadlocking on the non-recursive mutex.
        HistoryRecorders current;
        {
            std::lock_guard<std::mutex> guard(recordersMutex());
            current = recorders();
        }
        if (current.dayStore) current.dayStore(snapshot, dateNow());
        if (current.hourlyStore) current.hourlyStore(snapshot, dateNow());
        if (current.repository) current.repository(snapshot, dateNow());
        return true;
    });
    // Empty when the lock was not obtained and the body never ran; the caller sees that as a
    // failed write.
    return result.value_or(false);
}

// Each key has the same name in the old and the new defaults, so the values move without renaming.
const std::vector<std::string>& SpendSnapshot::migratedWidgetPreferenceKeys() {
    static const std::vector<std::string> keys = {
        "corvane.widget.privacyMode",       "corvane.widget.refreshIntervalMin", "corvane.widget.lockScreenCompact",
        "corvane.widget.standByMode",       "corvane.widget.windowSort",         "widget.customWindows.v1",
    };
    return keys;
}

// Runs until the flag is stored: first the snapshot file, then the preferences, then the flag. A
// run cut short is repeated at the next call, and what was already copied is skipped because the
// new place has it.
void SpendSnapshot::migrateLegacyMacAppGroupIfNeeded() {
    const auto& context = CorvaneStorageContext::current();
    auto shared = context.namedDefaults(appGroupId);
    if (!shared) {
        log(LogLevel::Notice, "primary macOS app group defaults unavailable; skipping legacy migration");
        return;
    }
    shared->sync();
    if (shared->boolValue(migrationFlagKey, false)) return;

    auto newContainer = context.appGroupContainerURL(appGroupId);
    auto legacyContainer = context.appGroupContainerURL(legacyAppGroupId);
    // Linux names the legacy folder whether or not an older install made it.
    if (legacyContainer) {
        std::error_code ec;
        // The overload with ec doesn't throw; a folder that can't be examined is treated as
        // absent.
        if (!std::filesystem::is_directory(*legacyContainer, ec)) legacyContainer.reset();
    }
    if (newContainer && legacyContainer) {
        Path newFile, legacyFile;
        try {
            newFile = context.validatedStorageURLForIO(*newContainer / fileName);
            legacyFile = context.validatedStorageURLForIO(*legacyContainer / fileName);
        } catch (const std::exception&) {
            CorvaneStorageContext::fatal("unsafe App Group migration URL");
        }
        // A snapshot already in the new container wins; the legacy one is copied only where there
        // is none.
        if (!fileExists(newFile) && fileExists(legacyFile)) {
            try {
                const Path made = context.validatedStorageURLForIO(*newContainer);
                std::string folderFailure;
                // Failures in this block are thrown so that the single handler below logs them;
                // the preferences are still migrated afterwards.
                if (!platform::ensurePrivateFolder(made, &folderFailure)) throw std::runtime_error(folderFailure);
                const Path source = context.validatedStorageURLForIO(legacyFile);
                const Path target = context.validatedStorageURLForIO(newFile);
                // Copied as raw bytes without decoding, under the same size limit that load()
                // applies.
                auto bytes = platform::readFile(source, maximumFileBytes);
                if (!bytes) throw std::runtime_error(bytes.error().message);
                auto outcome = platform::writeFileAtomically(target, bytes.value(), platform::kPrivateFileMode);
                if (!outcome) throw std::runtime_error(outcome.error().message);
                log(LogLevel::Info, "migrated widget snapshot from legacy macOS app group");
            } catch (const std::exception& error) {
                log(LogLevel::Error, std::string("legacy app group snapshot migration failed: ") + error.what());
            }
        }
    }
    if (!legacyContainer)
        log(LogLevel::Notice, "legacy macOS app group unavailable or denied; continuing with fresh Team-ID app group");

    if (auto legacy = context.namedDefaults(legacyAppGroupId)) {
        legacy->sync();
        for (const auto& key : migratedWidgetPreferenceKeys()) {
            const QString name = QString::fromStdString(key);
            // A value already set in the new group is kept, and a key the old group lacks is not
            // written. If both have windowSort and only the old one has standByMode, just
            // standByMode is copied.
            if (shared->contains(name) || !legacy->contains(name)) continue;
            shared->setValue(name, legacy->value(name));
        }
        shared->sync();
    }
    // Set after the copied values have been synced, so the flag is not stored ahead of them.
    shared->setBool(migrationFlagKey, true);
    shared->sync();
}

}  // namespace corvane
