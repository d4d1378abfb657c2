#pragma once
// User-defaults suites: one JSON file per suite (0600, in a 0700 folder) in a
// typed JSON format, so values keep their types across processes. Every setter writes through to
// disk (under the suite's lock file, over what is on disk then); suites opened
// on one file in one process share their state; call sync() to see what other
// processes wrote since the last read.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace corvane::platform {

enum class DefaultsStatus {
    ok,
    // The file or its folder could not be read or written.
    accessError,
    // The file on disk could not be used (not a valid defaults document,
    // unreadable, a folder…); it was moved to "<file>.unreadable-<time>",
    // reported (platform/base/kept_aside.h), and the suite starts empty.
    formatError,
    // The value holds a type that the suite file cannot represent; nothing
    // was stored.
    unsupportedValue,
};

const char* toString(DefaultsStatus status);

class UserDefaults {
public:
    // Opens (without creating) the suite `suiteName` stored as
    // "<folder>/<suiteName>.json". Absent when the name cannot be a file name
    // ("", ".", "..", or holding "/" or NUL).
    static std::optional<UserDefaults> open(const QString& suiteName, const QString& folder);

    // True when `suiteName` is acceptable to open().
    static bool isValidSuiteName(const QString& suiteName);

    // The file extension of suite files.
    static constexpr const char* fileExtension = "json";

    QString suiteName() const;
    QString filePath() const;

    bool contains(const QString& key) const;
    QStringList keys() const;
    DefaultsStatus remove(const QString& key);

    // Typed readers: absent when the key is missing or holds another type.
    // doubleValue() also accepts stored integers; stringList() accepts a list
    // made only of strings.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<std::int64_t> int64Value(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    std::optional<QVariantList> listValue(const QString& key) const;
    std::optional<QStringList> stringListValue(const QString& key) const;
    std::optional<QVariantMap> dictionaryValue(const QString& key) const;
    // The stored value as read (invalid QVariant when missing).
    QVariant value(const QString& key) const;

    bool boolValue(const QString& key, bool fallback) const { return boolValue(key).value_or(fallback); }
    std::int64_t int64Value(const QString& key, std::int64_t fallback) const {
        return int64Value(key).value_or(fallback);
    }
    double doubleValue(const QString& key, double fallback) const { return doubleValue(key).value_or(fallback); }
    QString stringValue(const QString& key, const QString& fallback) const {
        return stringValue(key).value_or(fallback);
    }

    DefaultsStatus setBool(const QString& key, bool value);
    DefaultsStatus setInt64(const QString& key, std::int64_t value);
    DefaultsStatus setDouble(const QString& key, double value);
    DefaultsStatus setString(const QString& key, const QString& value);
    DefaultsStatus setData(const QString& key, const QByteArray& value);
    DefaultsStatus setList(const QString& key, const QVariantList& value);
    DefaultsStatus setStringList(const QString& key, const QStringList& value);
    DefaultsStatus setDictionary(const QString& key, const QVariantMap& value);
    // Any value made of the types above (nested lists and dictionaries too).
    DefaultsStatus setValue(const QString& key, const QVariant& value);

    // The values inside update(): the file as it is now, read under its lock
    // file; what `change` sets or removes is what gets written. The typed
    // readers answer as the suite's own do.
    class Values {
    public:
        bool contains(const QString& key) const;
        QVariant value(const QString& key) const;
        std::optional<bool> boolValue(const QString& key) const;
        std::optional<QString> stringValue(const QString& key) const;
        std::optional<QByteArray> dataValue(const QString& key) const;
        std::optional<QStringList> stringListValue(const QString& key) const;
        std::optional<QVariantMap> dictionaryValue(const QString& key) const;
        // False (and nothing set) when the value cannot be stored.
        bool setValue(const QString& key, const QVariant& value);
        void remove(const QString& key);

    private:
        friend class UserDefaults;
        explicit Values(QVariantMap& values) : values_(values) {}
        QVariantMap& values_;
        bool refused_ = false;
        bool touched_ = false;
    };

    // One read, change and write of the file under its lock file, with no
    // other writer of this process or another in between, so keys `change`
    // leaves alone (and parts of a value it rebuilds from the file) stay as
    // the other writer left them. A `change` that sets and removes nothing
    // writes nothing, so a caller that finds the file no longer holding what
    // it worked its change out from can back out (compare and set).
    // unsupportedValue when `change` set a value the file cannot hold:
    // nothing is written then.
    DefaultsStatus update(const std::function<void(Values&)>& change);

    // Tests: `step` runs at the start of every update() of this suite file in
    // this process, before its lock is taken, which is where another
    // process's write lands between what a caller read and its update. An
    // empty function removes it.
    void setBeforeUpdate(std::function<void()> step);

    // Writes pending changes and re-reads the file, picking up what other
    // processes wrote.
    DefaultsStatus sync();

    // Removes every key of the suite and deletes its file.
    DefaultsStatus removePersistentDomain();

    // Status of the last read of the file (formatError when the file on disk
    // is damaged).
    DefaultsStatus status() const;

    // True when `value` can be stored (see setValue()).
    static bool isStorable(const QVariant& value);

    // The suite file codec, exposed for tests.
    static std::optional<QVariantMap> decodeDocument(const QByteArray& bytes);
    static std::optional<QByteArray> encodeDocument(const QVariantMap& values);

private:
    struct Impl;
    explicit UserDefaults(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

}  // namespace corvane::platform
