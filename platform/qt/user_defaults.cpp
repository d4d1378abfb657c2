#include "platform/qt/user_defaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <mutex>

namespace corvane::platform {
namespace {

using Json = nlohmann::json;

// Tags of the values that JSON has no type of its own for. An object in the
// file is always one of these, so a dictionary key "$data" stays a key.
constexpr const char* kDataTag = "$data";
constexpr const char* kDictTag = "$dict";
constexpr const char* kDoubleTag = "$double";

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

std::optional<Json> encodeValue(const QVariant& value) {
    if (!value.isValid()) return Json(nullptr);
    const int id = value.metaType().id();
    if (id == QMetaType::Bool) return Json(value.toBool());
    if (isIntegerType(id)) {
        if (id == QMetaType::ULongLong || id == QMetaType::ULong || id == QMetaType::UInt) {
            const qulonglong u = value.toULongLong();
            if (u > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max()))
                return Json(static_cast<std::uint64_t>(u));
        }
        return Json(static_cast<std::int64_t>(value.toLongLong()));
    }
    if (id == QMetaType::Double || id == QMetaType::Float) {
        const double d = value.toDouble();
        if (std::isnan(d)) return Json{{kDoubleTag, "nan"}};
        if (std::isinf(d)) return Json{{kDoubleTag, d > 0 ? "inf" : "-inf"}};
        return Json(d);
    }
    if (id == QMetaType::QString) return Json(value.toString().toStdString());
    if (id == QMetaType::QByteArray)
        return Json{{kDataTag, value.toByteArray().toBase64().toStdString()}};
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

std::optional<QVariant> decodeValue(const Json& json) {
    switch (json.type()) {
    case Json::value_t::null:
        return QVariant();
    case Json::value_t::boolean:
        return QVariant(json.get<bool>());
    case Json::value_t::number_integer:
        return QVariant(static_cast<qlonglong>(json.get<std::int64_t>()));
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
        if (json.size() != 1) return std::nullopt;
        const auto first = json.begin();
        const std::string& tag = first.key();
        const Json& payload = first.value();
        if (tag == kDataTag && payload.is_string()) {
            const QByteArray text = QByteArray::fromStdString(payload.get<std::string>());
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

// Keeps a copy of a damaged suite file before QSettings replaces it on the
// next write. The digest in the name stops repeated reads from piling up
// copies of the same bytes.
void keepDamagedCopy(QIODevice& device, const QByteArray& bytes) {
    auto* file = qobject_cast<QFile*>(&device);
    if (!file || file->fileName().isEmpty()) return;
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(12);
    const QString copyPath = file->fileName() + QStringLiteral(".corrupt-") + QString::fromLatin1(digest);
    if (QFileInfo::exists(copyPath)) return;
    QSaveFile copy(copyPath);
    if (!copy.open(QIODevice::WriteOnly)) return;
    copy.write(bytes);
    copy.commit();
}

bool readSuiteFile(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray bytes = device.readAll();
    auto decoded = UserDefaults::decodeDocument(bytes);
    if (!decoded) {
        keepDamagedCopy(device, bytes);
        return false;
    }
    map = std::move(*decoded);
    return true;
}

bool writeSuiteFile(QIODevice& device, const QSettings::SettingsMap& map) {
    auto encoded = UserDefaults::encodeDocument(map);
    if (!encoded) return false;
    return device.write(*encoded) == encoded->size();
}

QSettings::Format suiteFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readSuiteFile, writeSuiteFile, Qt::CaseSensitive);
    return format;
}

DefaultsStatus fromQt(QSettings::Status status) {
    switch (status) {
    case QSettings::NoError:
        return DefaultsStatus::ok;
    case QSettings::FormatError:
        return DefaultsStatus::formatError;
    case QSettings::AccessError:
    default:
        return DefaultsStatus::accessError;
    }
}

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
    return "unknown";
}

struct UserDefaults::Impl {
    QString suiteName;
    QString filePath;
    mutable std::mutex mutex;
    std::unique_ptr<QSettings> settings;

    void reopen() {
        settings = std::make_unique<QSettings>(filePath, suiteFormat());
        // Writes are flushed explicitly; no thread's event loop should run a
        // deferred sync behind the mutex's back.
        settings->moveToThread(nullptr);
    }

    // QSettings keeps the first error for the object's lifetime; a fresh
    // object after an error lets the next operation report its own outcome.
    DefaultsStatus flushLocked() {
        settings->sync();
        const DefaultsStatus status = fromQt(settings->status());
        if (status != DefaultsStatus::ok) reopen();
        return status;
    }
};

UserDefaults::UserDefaults(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

bool UserDefaults::isValidSuiteName(const QString& suiteName) {
    if (suiteName.isEmpty() || suiteName == QLatin1String(".") || suiteName == QLatin1String("..")) return false;
    return !suiteName.contains(QLatin1Char('/')) && !suiteName.contains(QChar(u'\0'));
}

std::optional<UserDefaults> UserDefaults::open(const QString& suiteName, const QString& folder) {
    if (!isValidSuiteName(suiteName) || folder.isEmpty()) return std::nullopt;
    auto impl = std::make_shared<Impl>();
    impl->suiteName = suiteName;
    impl->filePath = QDir(folder).filePath(suiteName + QLatin1Char('.') + QLatin1String(fileExtension));
    impl->reopen();
    return UserDefaults(std::move(impl));
}

QString UserDefaults::suiteName() const { return impl_->suiteName; }
QString UserDefaults::filePath() const { return impl_->filePath; }

bool UserDefaults::contains(const QString& key) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->settings->contains(key);
}

QStringList UserDefaults::keys() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->settings->allKeys();
}

DefaultsStatus UserDefaults::remove(const QString& key) {
    std::lock_guard lock(impl_->mutex);
    impl_->settings->remove(key);
    return impl_->flushLocked();
}

QVariant UserDefaults::value(const QString& key) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->settings->value(key);
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.metaType().id() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
}

std::optional<std::int64_t> UserDefaults::int64Value(const QString& key) const {
    const QVariant v = value(key);
    if (v.metaType().id() != QMetaType::LongLong && v.metaType().id() != QMetaType::Int) return std::nullopt;
    return static_cast<std::int64_t>(v.toLongLong());
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const {
    const QVariant v = value(key);
    const int id = v.metaType().id();
    if (id == QMetaType::Double || id == QMetaType::LongLong || id == QMetaType::Int ||
        id == QMetaType::ULongLong)
        return v.toDouble();
    return std::nullopt;
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.metaType().id() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.metaType().id() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray();
}

std::optional<QVariantList> UserDefaults::listValue(const QString& key) const {
    const QVariant v = value(key);
    const int id = v.metaType().id();
    if (id != QMetaType::QVariantList && id != QMetaType::QStringList) return std::nullopt;
    return v.toList();
}

std::optional<QStringList> UserDefaults::stringListValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.metaType().id() == QMetaType::QStringList) return v.toStringList();
    if (v.metaType().id() != QMetaType::QVariantList) return std::nullopt;
    QStringList out;
    for (const QVariant& item : v.toList()) {
        if (item.metaType().id() != QMetaType::QString) return std::nullopt;
        out.push_back(item.toString());
    }
    return out;
}

std::optional<QVariantMap> UserDefaults::dictionaryValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.metaType().id() != QMetaType::QVariantMap) return std::nullopt;
    return v.toMap();
}

DefaultsStatus UserDefaults::setValue(const QString& key, const QVariant& value) {
    if (!isStorable(value)) return DefaultsStatus::unsupportedValue;
    std::lock_guard lock(impl_->mutex);
    impl_->settings->setValue(key, value);
    return impl_->flushLocked();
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

DefaultsStatus UserDefaults::sync() {
    std::lock_guard lock(impl_->mutex);
    return impl_->flushLocked();
}

DefaultsStatus UserDefaults::removePersistentDomain() {
    std::lock_guard lock(impl_->mutex);
    impl_->settings->clear();
    const DefaultsStatus status = impl_->flushLocked();
    if (status != DefaultsStatus::ok) return status;
    if (QFileInfo::exists(impl_->filePath) && !QFile::remove(impl_->filePath)) return DefaultsStatus::accessError;
    return DefaultsStatus::ok;
}

DefaultsStatus UserDefaults::status() const {
    std::lock_guard lock(impl_->mutex);
    return fromQt(impl_->settings->status());
}

bool UserDefaults::isStorable(const QVariant& value) { return encodeValue(value).has_value(); }

std::optional<QVariantMap> UserDefaults::decodeDocument(const QByteArray& bytes) {
    if (bytes.trimmed().isEmpty()) return QVariantMap{};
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
    const std::string text = object.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    return QByteArray::fromStdString(text);
}

}  // namespace corvane::platform
