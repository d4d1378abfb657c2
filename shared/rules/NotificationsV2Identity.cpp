#include "shared/rules/NotificationsV2Identity.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QUuid>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/base/atomic_file.h"
#include "shared/bindings/NotificationsFunctions.h"
#include "shared/snapshot/AppGroupStateLock.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane::NotificationsV2IdentityResolver {

namespace {

// Another process keeps the app-group lock for one file write or one rules
// evaluation; wait a few seconds at most, then give up rather than guess.
constexpr int kLockAttempts = 500;
constexpr auto kLockRetryPause = std::chrono::milliseconds(10);
constexpr std::size_t kMaximumSuiteBytes = 16 * 1024 * 1024;

std::optional<std::string> present(const std::optional<QString>& value) {
    if (!value || value->trimmed().isEmpty()) return std::nullopt;
    return value->toStdString();
}

std::optional<std::string> storedValue(const platform::UserDefaults& suite, const QString& key) {
    return present(suite.stringValue(key));
}

// What the suite holds right now, read from its file: the suite's own view
// may miss a write another process made while it was reading the file, and
// then takes the file for unchanged. Its view serves only when the file
// cannot be read as a suite.
std::optional<std::string> storedNow(platform::UserDefaults& suite, const QString& key) {
    suite.sync();
    auto bytes = platform::readFile(suite.filePath().toStdString(), kMaximumSuiteBytes);
    if (!bytes)
        return bytes.error().code == platform::FileErrorCode::NotFound ? std::nullopt : storedValue(suite, key);
    const auto values = platform::UserDefaults::decodeDocument(QByteArray::fromStdString(bytes.value()));
    if (!values) return storedValue(suite, key);
    const QVariant value = values->value(key);
    if (value.metaType().id() != QMetaType::QString) return std::nullopt;
    return present(value.toString());
}

std::mutex& withoutContainerMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

}  // namespace

std::optional<platform::UserDefaults> defaults() {
    return CorvaneStorageContext::current().namedDefaults(std::string(CorvaneStorageContext::sharedGroupIdentifier));
}

std::string freshIdentifier() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

namespace {

// The value stored under `key` when it is not blank, else `generate`'s,
// stored first. Two processes never store two values: the first store runs
// under the app-group state lock and reads the file again after taking it.
std::optional<std::string> storedOnce(std::optional<platform::UserDefaults> suite, const char* keyName,
                                      const std::function<std::string()>& generate) {
    if (!suite) return std::nullopt;
    const QString key = QString::fromLatin1(keyName);
    if (auto stored = storedValue(*suite, key)) return stored;

    auto create = [&]() -> std::optional<std::string> {
        if (auto stored = storedNow(*suite, key)) return stored;  // another process was first
        std::string candidate = generate ? generate() : std::string();
        if (QString::fromStdString(candidate).trimmed().isEmpty()) return std::nullopt;
        // A value that did not reach the file would change on the next call.
        if (suite->setString(key, QString::fromStdString(candidate)) != platform::DefaultsStatus::ok)
            return std::nullopt;
        return candidate;
    };

    const auto container = SpendSnapshot::sharedContainerURL();
    if (!container) {
        std::lock_guard guard(withoutContainerMutex());
        return create();
    }
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (auto created = withAppGroupStateLock(*container, create)) return *created;
        std::this_thread::sleep_for(kLockRetryPause);
        if (auto stored = storedNow(*suite, key)) return stored;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> installationIdentifier(std::optional<platform::UserDefaults> suite,
                                                  const std::function<std::string()>& generate) {
    return storedOnce(std::move(suite), installationIdentifierKey, generate);
}

std::optional<std::string> installationIdentifier(std::optional<platform::UserDefaults> suite) {
    return installationIdentifier(std::move(suite), freshIdentifier);
}

std::optional<std::string> installationIdentifier() { return installationIdentifier(defaults()); }

std::optional<std::string> accountIdentifier(std::optional<platform::UserDefaults> suite,
                                             const std::function<std::optional<std::string>()>& candidate) {
    return storedOnce(suite, accountIdentifierKey, [&] {
        if (auto given = candidate ? candidate() : std::nullopt; given && !QString::fromStdString(*given).trimmed().isEmpty())
            return *given;
        // Nobody to name: this installation is its own account.
        return installationIdentifier(suite).value_or(std::string());
    });
}

std::optional<NotificationsV2Identity> digests(const std::string& accountIdentifier,
                                               std::optional<platform::UserDefaults> suite) {
    const std::string account = QString::fromStdString(accountIdentifier).trimmed().toLower().toStdString();
    if (account.empty()) return std::nullopt;
    const auto installation = installationIdentifier(std::move(suite));
    if (!installation) return std::nullopt;
    return NotificationsV2Identity{
        notificationsV2AccountScope(accountScopeInputPrefix + account),
        notificationsV2DeviceDigest(deviceDigestInputPrefix + *installation),
    };
}

std::optional<NotificationsV2Identity> currentIdentity() {
    auto suite = defaults();
    const auto installation = installationIdentifier(suite);
    if (!installation) return std::nullopt;
    return digests(*installation, suite);
}

}  // namespace corvane::NotificationsV2IdentityResolver
