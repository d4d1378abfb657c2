/*
 * Keeps named suites of settings as JSON files and serves them through typed getters and setters.
 * open() gives callers with the same file path one shared Impl, whose mutex guards an in-memory
 * copy of the file. Reads load that copy on first use and then answer from memory. Setters,
 * remove() and update() go through writeLocked(), which takes the lock file, reads the file again,
 * applies the change and replaces the file atomically. A file that does not decode is moved aside,
 * and the report of that goes out after the mutex is released.
 */
#include "platform/qt/user_defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <type_traits>
#include <string_view>

#include <sys/stat.h>

#include "platform/base/atomic_file.h"
#include "platform/base/kept_aside.h"

namespace corvane::platform {
namespace {

using Json = nlohmann::json;

// Tags of the values that JSON has no type of its own for. An object in the
// file is always one of these, so a dictionary key "$data" stays a key.
constexpr const char* kDataTag = "$data";
// A map under key "k" is stored as "k": {"$dict": {"a": 1}}. The top level of the document is the
// one object that carries no tag.
constexpr const char* kDictTag = "$dict";
// JSON has no literal for NaN or the infinities, so these three are stored as tagged strings.
// Finite doubles stay plain numbers.
constexpr const char* kDoubleTag = "$double";

// The width of an integer is not kept in the file: whatever type went in, it is read back as
// LongLong, or as ULongLong when it exceeds the signed range.
bool isIntegerType(int id) {
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Returns nullopt for a type the file cannot hold, and one such item deep inside a list or map
// refuses the whole value. An invalid QVariant is storable and becomes null.
std::optional<Json> encodeValue(const QVariant& value) {
    if (!value.isValid()) return Json(nullptr);
    const int id = value.metaType().id();
    if (id == QMetaType::Bool) return Json(value.toBool());
    if (isIntegerType(id)) {
        if (id == QMetaType::ULongLong || id == QMetaType::ULong || id == QMetaType::UInt) {
            const qulonglong u = value.toULongLong();
            // Above the int64 maximum the signed conversion below would turn the number negative:
            // 9223372036854775808 has to stay unsigned, while an unsigned 5 takes the signed path.
            if (u > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max()))
                return Json(static_cast<std::uint64_t>(u));
        }
        return Json(static_cast<std::int64_t>(value.toLongLong()));
    }
    if (id == QMetaType::Double || id == QMetaType::Float) {
        const double d = value.toDouble();
        // The doubled braces build an object with one pair, here {"$double": "nan"}. Passed on as
        // a plain number, a non-finite value would be dumped as null and lost.
        if (std::isnan(d)) return Json{{kDoubleTag, "nan"}};
        if (std::isinf(d)) return Json{{kDoubleTag, d > 0 ? "inf" : "-inf"}};
        return Json(d);
    }
    if (id == QMetaType::QString) return Json(value.toString().toStdString());
    if (id == QMetaType::QByteArray)
        return Json{{kDataTag, value.toByteArray().toBase64().toStdString()}};
    // Written as a plain array, so it comes back from the file as a QVariantList; stringListOf()
    // accepts both forms.
    if (id == QMetaType::QStringList) {
        Json array = Json::array();
        for (const QString& s : value.toStringList()) array.push_back(s.toStdString());
        return array;
    }
    if (id == QMetaType::QVariantList) {
        Json array = Json::array();
        for (const QVariant& item : value.toList()) {
            auto encoded = encodeValue(item);
            if (!encoded) return std::nullopt;
            array.push_back(std::move(*encoded));
        }
        return array;
    }
    if (id == QMetaType::QVariantMap) {
        Json object = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            auto encoded = encodeValue(it.value());
            if (!encoded) return std::nullopt;
            object[it.key().toStdString()] = std::move(*encoded);
        }
        return Json{{kDictTag, std::move(object)}};
    }
    return std::nullopt;
}

// The reverse of encodeValue(). One item that fails makes the enclosing value fail, and through
// decodeDocument() the whole document, which readSuite() then reports as unusable.
std::optional<QVariant> decodeValue(const Json& json) {
    switch (json.type()) {
    case Json::value_t::null:
        return QVariant();
    case Json::value_t::boolean:
        return QVariant(json.get<bool>());
    case Json::value_t::number_integer:
        return QVariant(static_cast<qlonglong>(json.get<std::int64_t>()));
    // The parser gives non-negative integers as unsigned, so a stored 5 arrives here. It is turned
    // back into a signed value because int64Of() does not accept ULongLong.
    case Json::value_t::number_unsigned: {
        const auto u = json.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return QVariant(static_cast<qlonglong>(u));
        return QVariant(static_cast<qulonglong>(u));
    }
    case Json::value_t::number_float:
        return QVariant(json.get<double>());
    case Json::value_t::string:
        return QVariant(QString::fromStdString(json.get<std::string>()));
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(json.size()));
        for (const Json& item : json) {
            auto decoded = decodeValue(item);
            if (!decoded) return std::nullopt;
            list.push_back(std::move(*decoded));
        }
        return QVariant(list);
    }
    case Json::value_t::object: {
        // Must come before begin() is dereferenced, since the object may be empty. An object with
        // no member or with several is not a tagged value.
        if (json.size() != 1) return std::nullopt;
        const auto first = json.begin();
        const std::string& tag = first.key();
        const Json& payload = first.value();
        if (tag == kDataTag && payload.is_string()) {
            const QByteArray text = QByteArray::fromStdString(payload.get<std::string>());
            // Strict decoding: without this flag, characters outside the alphabet would be skipped
            // and damaged text would yield different bytes instead of a failure.
            auto result = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
            if (!result) return std::nullopt;
            return QVariant(*result);
        }
        if (tag == kDoubleTag && payload.is_string()) {
            const std::string s = payload.get<std::string>();
            if (s == "nan") return QVariant(std::numeric_limits<double>::quiet_NaN());
            if (s == "inf") return QVariant(std::numeric_limits<double>::infinity());
            if (s == "-inf") return QVariant(-std::numeric_limits<double>::infinity());
            return std::nullopt;
        }
        if (tag == kDictTag && payload.is_object()) {
            QVariantMap map;
            // Inner keys are taken literally; only the values are decoded again. A user key
            // "$data" inside a dictionary is therefore not mistaken for a tag.
            for (const auto& [key, item] : payload.items()) {
                auto decoded = decodeValue(item);
                if (!decoded) return std::nullopt;
                map.insert(QString::fromStdString(key), std::move(*decoded));
            }
            return QVariant(map);
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Far above any suite the program writes; a larger file cannot be one.
constexpr std::size_t kMaximumSuiteBytes = 8u * 1024 * 1024;

// What a read of the suite file found.
struct SuiteRead {
    // A missing file and an unusable one are kept apart because the first simply means an empty
    // suite, while the second has to be moved away before anything is written.
    enum class Kind { ok, missing, unusable } kind = Kind::ok;
    QVariantMap values;
    std::string problem;  // unusable: why
};

SuiteRead readSuite(const QString& path) {
    const auto read = platform::readFile(QFile::encodeName(path).toStdString(), kMaximumSuiteBytes);
    if (!read) {
        const FileErrorCode code = read.error().code;
        // These two codes mean that there is no file at that path. Every other read failure counts
        // as unusable and carries its text along for the report.
        if (code == FileErrorCode::NotFound || code == FileErrorCode::NotADirectory) return {SuiteRead::Kind::missing, {}, {}};
        return {SuiteRead::Kind::unusable, {}, platform::problemText(read.error())};
    }
    auto decoded = UserDefaults::decodeDocument(QByteArray::fromStdString(read.value()));
    if (!decoded) return {SuiteRead::Kind::unusable, {}, "does not decode"};
    return {SuiteRead::Kind::ok, std::move(*decoded), {}};
}

// Suite files hold the user's settings and identifiers: theirs alone.
constexpr mode_t kSuiteFileMode = platform::kPrivateFileMode;

}  // namespace

const char* toString(DefaultsStatus status) {
    switch (status) {
    case DefaultsStatus::ok:
        return "ok";
    case DefaultsStatus::accessError:
        return "accessError";
    case DefaultsStatus::formatError:
        return "formatError";
    case DefaultsStatus::unsupportedValue:
        return "unsupportedValue";
    }
    // Reached only by a value outside the enumerators above. The switch has no default, so a
    // compiler can warn when a new enumerator is not handled.
    return "unknown";
}

// One state per suite file in a process, shared by every UserDefaults opened
// on it, so a write through one is seen at once through the others.
struct UserDefaults::Impl {
    QString suiteName;
    QString filePath;
    // Guards the mutable state below. It is not recursive, so code running inside locked() must
    // not call a public method of a UserDefaults on the same suite that locks it again. Methods
    // named ...Locked expect it to be held.
    mutable std::mutex mutex;
    // The file as last read, with this process's writes applied.
    QVariantMap values;
    // The result of the last read or write, as returned by status(). A value refused by setValue()
    // or update() does not change it.
    DefaultsStatus lastStatus = DefaultsStatus::ok;
    // Read on first use: most callers sync right after opening a suite.
    bool loaded = false;
    // Tests: see setBeforeUpdate().
    std::function<void()> beforeUpdate;

    // Reports of files kept aside, sent once the mutex is released (a
    // receiver may read this very suite).
    std::vector<StoredFileReset> unsent;

    // Moves the unusable file aside, under the suite's lock file, unless
    // another process has replaced or moved it meanwhile; true when the path
    // is clear for a fresh suite. `holdingLock`: the caller has the lock.
    bool keepAsideLocked(const std::string& problem, bool holdingLock) {
        // Declared outside the if so that the lock lasts until the function returns. When the
        // caller already holds the lock file, a second QLockFile here would wait for the caller's
        // own lock.
        std::optional<QLockFile> lock;
        if (!holdingLock) {
            lock.emplace(filePath + QStringLiteral(".lock"));
            if (!lock->lock()) return false;
        }
        // The caller's first read may have been made without the lock file, so the decision to
        // move the file rests on a second read made while holding it.
        const SuiteRead again = readSuite(filePath);
        if (again.kind != SuiteRead::Kind::unusable) return again.kind == SuiteRead::Kind::missing;
        StoredFileReset reset;
        reset.store = "settings";
        reset.file = QFile::encodeName(filePath).toStdString();
        reset.problem = problem;
        reset.outcome = "starting with the defaults";
        reset.at = KeptAsideClock::now();
        auto kept = keepAside(reset.file, reset.at);
        if (kept)
            reset.copy = kept.value();
        else
            reset.keepFailure = kept.error().message;
        // Queued even when the file could not be moved; the report then carries keepFailure
        // instead of copy. locked() sends it later.
        unsent.push_back(reset);
        return kept.ok();
    }

    // The whole file, decoded; a missing or empty file is an empty suite. A
    // file that cannot be used is kept aside and the suite starts empty
    // (formatError); accessError when it could not be moved.
    DefaultsStatus readFile(QVariantMap& into, bool holdingLock) {
        SuiteRead read = readSuite(filePath);
        into.clear();
        switch (read.kind) {
            case SuiteRead::Kind::missing: return DefaultsStatus::ok;
            case SuiteRead::Kind::ok: into = std::move(read.values); return DefaultsStatus::ok;
            case SuiteRead::Kind::unusable: break;
        }
        if (!keepAsideLocked(read.problem, holdingLock)) return DefaultsStatus::accessError;
        // Another process may have written a fresh suite meanwhile.
        SuiteRead after = readSuite(filePath);
        if (after.kind == SuiteRead::Kind::ok) into = std::move(after.values);
        // Goes with a usable result: `into` is empty or holds the newer suite. Callers treat only
        // accessError as a failed read.
        return DefaultsStatus::formatError;
    }

    // Always reads the file: a shortcut on its size and time can miss a
    // write of another process that lands while the file is being read.
    DefaultsStatus reloadLocked() {
        // Read into a separate map, so that an accessError leaves the values already in memory as
        // they were.
        QVariantMap fresh;
        lastStatus = readFile(fresh, false);
        if (lastStatus != DefaultsStatus::accessError) values = std::move(fresh);
        // Set even after an accessError, so that getters do not go back to the file on each call.
        // A later sync() or write reads it again.
        loaded = true;
        return lastStatus;
    }

    // After the first load the getters answer from memory. What another process writes becomes
    // visible here through sync(), or through the read at the start of a write.
    void ensureLoadedLocked() {
        if (!loaded) reloadLocked();
    }

    // Applies `change` to the file as it is now, under the suite's lock file
    // (the one QSettings used, so older processes still take turns with
    // this one), and replaces the file atomically: what other processes
    // wrote in between is kept, and a failed write leaves the old file. A
    // file that cannot be used is never written over: it is kept aside first.
    template <class Change>
    DefaultsStatus writeLocked(Change change) {
        // The folder has to exist before the lock file can be created in it.
        const QFileInfo info(filePath);
        if (!platform::ensurePrivateFolder(QFile::encodeName(info.absolutePath()).toStdString()))
            return lastStatus = DefaultsStatus::accessError;
        QLockFile lock(filePath + QStringLiteral(".lock"));
        if (!lock.lock()) return lastStatus = DefaultsStatus::accessError;
        ::chmod(QFile::encodeName(filePath + QStringLiteral(".lock")).constData(), 0600);
        // The change is applied to the file's present content, not to `values`. If memory holds
        // {a:1}, another process has added b:2 and this call sets a to 3, the file ends as {a:3,
        // b:2}.
        QVariantMap current;
        const DefaultsStatus read = readFile(current, true);
        // Stop here, since going on would replace a file that could be neither read nor moved
        // away. A formatError may pass: the old file is already aside.
        if (read == DefaultsStatus::accessError) return lastStatus = DefaultsStatus::accessError;
        // The change passed by update() returns an optional status, where nullopt means go on and
        // write. Those of setValue() and remove() return nothing and lead to a write each time.
        if constexpr (std::is_same_v<decltype(change(current)), std::optional<DefaultsStatus>>) {
            // An outcome means nothing to write: the file stays as it is
            // (and, unless `change` refused, as it was read).
            if (const auto outcome = change(current)) {
                // Nothing was edited, so `current` equals what was just read and can refresh the
                // memory copy. After a refusal it may be half edited, so it is dropped and
                // `values` stays.
                if (*outcome == DefaultsStatus::ok) {
                    values = std::move(current);
                    loaded = true;
                    lastStatus = read;
                }
                return *outcome;
            }
        } else {
            change(current);
        }
        const auto encoded = UserDefaults::encodeDocument(current);
        if (!encoded) return lastStatus = DefaultsStatus::unsupportedValue;
        const auto written = writeFileAtomically(QFile::encodeName(filePath).toStdString(),
                                                 std::string_view(encoded->constData(), std::size_t(encoded->size())),
                                                 kSuiteFileMode);
        if (!written) return lastStatus = DefaultsStatus::accessError;
        // Memory follows only after the file has been replaced, so a failed encoding or write
        // leaves both file and memory with the old values.
        values = std::move(current);
        loaded = true;
        return lastStatus = DefaultsStatus::ok;
    }

    // Runs `body` under the mutex, then sends what it kept aside.
    template <class Body>
    auto locked(Body body) -> decltype(body()) {
        std::vector<StoredFileReset> reports;
        // The inner lambda limits the guard's scope: the mutex is released before the reports are
        // sent. The body's result is held in a variable meanwhile, so the body must return
        // something other than void.
        auto result = [&] {
            std::lock_guard guard(mutex);
            auto r = body();
            reports.swap(unsent);
            return r;
        }();
        for (const auto& report : reports) reportStoredFileReset(report);
        return result;
    }
};

UserDefaults::UserDefaults(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The name becomes part of a file name. A slash would lead into another folder, and a null
// character would cut the path short in system calls.
bool UserDefaults::isValidSuiteName(const QString& suiteName) {
    if (suiteName.isEmpty() || suiteName == QLatin1String(".") || suiteName == QLatin1String("..")) return false;
    return !suiteName.contains(QLatin1Char('/')) && !suiteName.contains(QChar(u'\0'));
}

// Only finds or creates the shared state; the file is not read until first use. Returns nullopt
// for an invalid name or an empty folder.
std::optional<UserDefaults> UserDefaults::open(const QString& suiteName, const QString& folder) {
    if (!isValidSuiteName(suiteName) || folder.isEmpty()) return std::nullopt;
    const QString filePath = QDir(folder).filePath(suiteName + QLatin1Char('.') + QLatin1String(fileExtension));
    // Different spellings of one path must share an Impl: "/a/b/../c" and "/a/c" give the same
    // key. Symbolic links are not resolved.
    const QString key = QDir::cleanPath(QFileInfo(filePath).absoluteFilePath());
    // Never destroyed: suites may still be used while statics go away at exit.
    static auto* registryMutex = new std::mutex;
    // Weak pointers, so the registry keeps no suite alive. Once its last user is gone the loaded
    // values go too, and the next open() starts with a fresh read.
    static auto* registry = new std::map<QString, std::weak_ptr<Impl>>;
    std::lock_guard guard(*registryMutex);
    for (auto it = registry->begin(); it != registry->end();) it = it->second.expired() ? registry->erase(it) : ++it;
    auto& slot = (*registry)[key];
    // Can fail even after the sweep above, if the last owner lets go in between; the slot is then
    // filled anew.
    if (auto live = slot.lock()) return UserDefaults(std::move(live));
    auto impl = std::make_shared<Impl>();
    impl->suiteName = suiteName;
    impl->filePath = filePath;
    slot = impl;
    return UserDefaults(std::move(impl));
}

QString UserDefaults::suiteName() const { return impl_->suiteName; }
QString UserDefaults::filePath() const { return impl_->filePath; }

// A key stored with null counts as present, although value() returns an invalid QVariant for it,
// just as for a missing key.
bool UserDefaults::contains(const QString& key) const {
    return impl_->locked([&] {
        impl_->ensureLoadedLocked();
        return impl_->values.contains(key);
    });
}

QStringList UserDefaults::keys() const {
    return impl_->locked([&] {
        impl_->ensureLoadedLocked();
        return impl_->values.keys();
    });
}

// Removing a key that is absent still writes the file.
DefaultsStatus UserDefaults::remove(const QString& key) {
    return impl_->locked([&] { return impl_->writeLocked([&](QVariantMap& values) { values.remove(key); }); });
}

QVariant UserDefaults::value(const QString& key) const {
    return impl_->locked([&] {
        impl_->ensureLoadedLocked();
        return impl_->values.value(key);
    });
}

namespace {

// The typed readings of a stored value, shared by the suite and update().
std::optional<bool> boolOf(const QVariant& v) {
    // The type has to match exactly. QVariant would otherwise convert, so that a stored string or
    // number read as a bool.
    if (v.metaType().id() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
}

std::optional<std::int64_t> int64Of(const QVariant& v) {
    // A value set in this process keeps its original type in memory, such as Int, until the file
    // is read again and yields LongLong. Both must be accepted.
    if (v.metaType().id() != QMetaType::LongLong && v.metaType().id() != QMetaType::Int) return std::nullopt;
    return static_cast<std::int64_t>(v.toLongLong());
}

std::optional<double> doubleOf(const QVariant& v) {
    const int id = v.metaType().id();
    // Integers are accepted too, since a 2 in the file decodes as an integer and should read as
    // 2.0.
    if (id == QMetaType::Double || id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::ULongLong)
        return v.toDouble();
    return std::nullopt;
}

std::optional<QString> stringOf(const QVariant& v) {
    if (v.metaType().id() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

std::optional<QByteArray> dataOf(const QVariant& v) {
    if (v.metaType().id() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray();
}

std::optional<QVariantList> listOf(const QVariant& v) {
    const int id = v.metaType().id();
    if (id != QMetaType::QVariantList && id != QMetaType::QStringList) return std::nullopt;
    return v.toList();
}

std::optional<QStringList> stringListOf(const QVariant& v) {
    if (v.metaType().id() == QMetaType::QStringList) return v.toStringList();
    if (v.metaType().id() != QMetaType::QVariantList) return std::nullopt;
    QStringList out;
    for (const QVariant& item : v.toList()) {
        // A single item that is not a string refuses the whole list; an empty list gives an empty
        // result, not nullopt.
        if (item.metaType().id() != QMetaType::QString) return std::nullopt;
        out.push_back(item.toString());
    }
    return out;
}

std::optional<QVariantMap> dictionaryOf(const QVariant& v) {
    if (v.metaType().id() != QMetaType::QVariantMap) return std::nullopt;
    return v.toMap();
}

}  // namespace

// The typed getters return nullopt both for a missing key and for a value of another type;
// contains() tells the two apart.
std::optional<bool> UserDefaults::boolValue(const QString& key) const { return boolOf(value(key)); }
std::optional<std::int64_t> UserDefaults::int64Value(const QString& key) const { return int64Of(value(key)); }
std::optional<double> UserDefaults::doubleValue(const QString& key) const { return doubleOf(value(key)); }
std::optional<QString> UserDefaults::stringValue(const QString& key) const { return stringOf(value(key)); }
std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const { return dataOf(value(key)); }
std::optional<QVariantList> UserDefaults::listValue(const QString& key) const { return listOf(value(key)); }
std::optional<QStringList> UserDefaults::stringListValue(const QString& key) const {
    return stringListOf(value(key));
}
std::optional<QVariantMap> UserDefaults::dictionaryValue(const QString& key) const {
    return dictionaryOf(value(key));
}

// The Values methods take no lock, because update() holds the mutex while the change runs. Reads
// see the edits made earlier in the same change.
bool UserDefaults::Values::contains(const QString& key) const { return values_.contains(key); }
QVariant UserDefaults::Values::value(const QString& key) const { return values_.value(key); }
std::optional<bool> UserDefaults::Values::boolValue(const QString& key) const { return boolOf(value(key)); }
std::optional<QString> UserDefaults::Values::stringValue(const QString& key) const { return stringOf(value(key)); }
std::optional<QByteArray> UserDefaults::Values::dataValue(const QString& key) const { return dataOf(value(key)); }
std::optional<QStringList> UserDefaults::Values::stringListValue(const QString& key) const {
    return stringListOf(value(key));
}
std::optional<QVariantMap> UserDefaults::Values::dictionaryValue(const QString& key) const {
    return dictionaryOf(value(key));
}
bool UserDefaults::Values::setValue(const QString& key, const QVariant& value) {
    if (!UserDefaults::isStorable(value)) {
        // Stays set for the rest of the change, so update() drops all of its edits even if the
        // callback ignores the false returned here.
        refused_ = true;
        return false;
    }
    values_.insert(key, value);
    touched_ = true;
    return true;
}
void UserDefaults::Values::remove(const QString& key) {
    values_.remove(key);
    touched_ = true;
}

// `change` runs with the mutex and the lock file held. It must work through the Values it
// receives; calling a locking method of this same suite from it would block on the mutex.
DefaultsStatus UserDefaults::update(const std::function<void(Values&)>& change) {
    // The step is copied under the mutex but run outside it, so it can itself read or write this
    // suite before the update begins.
    if (const auto step = impl_->locked([&] { return impl_->beforeUpdate; })) step();
    return impl_->locked([&] {
        return impl_->writeLocked([&](QVariantMap& values) -> std::optional<DefaultsStatus> {
            Values editor(values);
            change(editor);
            // Tested before touched_, so a change is stored whole or not at all: if setting "a"
            // succeeds and "b" is refused, neither reaches the file.
            if (editor.refused_) return DefaultsStatus::unsupportedValue;
            // A change that set and removed nothing (one that found the file
            // no longer as it worked from, say) leaves the file alone.
            if (!editor.touched_) return DefaultsStatus::ok;
            return std::nullopt;
        });
    });
}

void UserDefaults::setBeforeUpdate(std::function<void()> step) {
    impl_->locked([&] {
        impl_->beforeUpdate = std::move(step);
        // A dummy result, needed because locked() stores what its body returns.
        return 0;
    });
}

DefaultsStatus UserDefaults::setValue(const QString& key, const QVariant& value) {
    // Checked first, so a value that cannot be stored costs no file access and leaves status()
    // unchanged.
    if (!isStorable(value)) return DefaultsStatus::unsupportedValue;
    return impl_->locked(
        [&] { return impl_->writeLocked([&](QVariantMap& values) { values.insert(key, value); }); });
}

DefaultsStatus UserDefaults::setBool(const QString& key, bool value) { return setValue(key, QVariant(value)); }
DefaultsStatus UserDefaults::setInt64(const QString& key, std::int64_t value) {
    return setValue(key, QVariant(static_cast<qlonglong>(value)));
}
DefaultsStatus UserDefaults::setDouble(const QString& key, double value) { return setValue(key, QVariant(value)); }
DefaultsStatus UserDefaults::setString(const QString& key, const QString& value) {
    return setValue(key, QVariant(value));
}
DefaultsStatus UserDefaults::setData(const QString& key, const QByteArray& value) {
    return setValue(key, QVariant(value));
}
DefaultsStatus UserDefaults::setList(const QString& key, const QVariantList& value) {
    return setValue(key, QVariant(value));
}
DefaultsStatus UserDefaults::setStringList(const QString& key, const QStringList& value) {
    return setValue(key, QVariant(value));
}
DefaultsStatus UserDefaults::setDictionary(const QString& key, const QVariantMap& value) {
    return setValue(key, QVariant(value));
}

// Only reads: setters have already replaced the file by the time they return ok. formatError means
// that the file was set aside.
DefaultsStatus UserDefaults::sync() {
    return impl_->locked([&] { return impl_->reloadLocked(); });
}

DefaultsStatus UserDefaults::removePersistentDomain() {
    // Taken directly instead of through locked(): nothing here reads the suite, so no report can
    // be queued.
    std::lock_guard lock(impl_->mutex);
    impl_->values.clear();
    // The empty map counts as loaded, so the next getter does not go to the file. A file that does
    // not exist is no error.
    impl_->loaded = true;
    if (QFileInfo::exists(impl_->filePath) && !QFile::remove(impl_->filePath))
        return impl_->lastStatus = DefaultsStatus::accessError;
    return impl_->lastStatus = DefaultsStatus::ok;
}

DefaultsStatus UserDefaults::status() const {
    return impl_->locked([&] {
        // Without this load a newly opened suite would report the initial ok before its file had
        // been looked at.
        impl_->ensureLoadedLocked();
        return impl_->lastStatus;
    });
}

// Runs the full encoding and discards the result, so the answer follows the same rules as a write;
// the cost grows with the size of the value.
bool UserDefaults::isStorable(const QVariant& value) { return encodeValue(value).has_value(); }

std::optional<QVariantMap> UserDefaults::decodeDocument(const QByteArray& bytes) {
    if (bytes.trimmed().isEmpty()) return QVariantMap{};
    // With exceptions off, a syntax error yields a discarded value, which the next line turns into
    // nullopt.
    const Json json = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    QVariantMap map;
    for (const auto& [key, item] : json.items()) {
        auto decoded = decodeValue(item);
        if (!decoded) return std::nullopt;
        map.insert(QString::fromStdString(key), std::move(*decoded));
    }
    return map;
}

std::optional<QByteArray> UserDefaults::encodeDocument(const QVariantMap& values) {
    Json object = Json::object();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        auto encoded = encodeValue(it.value());
        if (!encoded) return std::nullopt;
        object[it.key().toStdString()] = std::move(*encoded);
    }
    // Text that is not valid UTF-8 gets replacement characters instead of making dump() throw.
    // Keys come out sorted, so equal contents give equal bytes.
    const std::string text = object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    return QByteArray::fromStdString(text);
}

}  // namespace corvane::platform
