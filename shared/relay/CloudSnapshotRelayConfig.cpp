/*
 * Resolves the relay settings and computes the relay's authentication key and request signatures.
 * A reading asks the environment first, then the shared suite, then a default; before the suite is
 * read or written, values left in the legacy suite are moved over. The overloads without suites
 * build the process's own and pass them on, so both forms follow the same rules. Nothing is cached
 * apart from the parsed default URL, so a changed setting shows at the next call.
 */
#include "shared/relay/CloudSnapshotRelayConfig.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "shared/relay/RelayCrypto.h"
#include "shared/relay/RelayKeyLabels.h"
#include "shared/storage/CorvaneStorageContext.h"

#ifndef CORVANE_RELAY_DEFAULT_URL
// The build can define its own value. defaultBaseURL does not put it through httpsURL, so it must
// itself be a complete https URL.
#define CORVANE_RELAY_DEFAULT_URL "https://relay.corvane.app/"
#endif

namespace corvane::relay {

namespace {

// Set but empty differs from unset: an empty variable still counts as an override, which turns a
// switch off and sends baseURL to the default.
std::optional<std::string> environment(const char* key) {
    const char* raw = std::getenv(key);
    if (!raw) return std::nullopt;
    return std::string(raw);
}

// On when the lower-cased value is one of four words; nothing is trimmed.
bool switchFromEnvironment(const std::string& value) {
    const QString lower = QString::fromStdString(value).toLower();
    return lower == "1" || lower == "true" || lower == "yes" || lower == "on";
}

// The suite's Boolean reading of whatever is stored: numbers by value, texts
// that name a truth or a non-zero number.
bool storedBoolean(const platform::UserDefaults& suite, const char* key) {
    // The type decides the reading, since the suite may hold a value as a Boolean, a number or a
    // text.
    const QVariant value = suite.value(QString::fromLatin1(key));
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            return value.toLongLong() != 0;
        case QMetaType::Double:
            return value.toDouble() != 0;
        case QMetaType::QString: {
            // Spaces are trimmed here, unlike in the environment reading.
            const QString text = value.toString().trimmed().toLower();
            if (text == "true" || text == "yes") return true;
            bool ok = false;
            const double number = text.toDouble(&ok);
            // "1" and "0.5" are on, "0" and "no" are off. "on" is not a number either, so a stored
            // "on" reads as off although the environment accepts it.
            return ok && number != 0;
        }
        default:
            return false;
    }
}

// The environment is asked first, so an overridden switch neither migrates nor touches the suite.
bool readSwitch(const char* environmentKey, const char* key, CloudSnapshotRelayConfig::Suites& suites,
                bool whenAbsent) {
    if (const auto value = environment(environmentKey)) return switchFromEnvironment(*value);
    // Must come before the lookup; otherwise a value still in the legacy suite would be missed and
    // the default returned.
    CloudSnapshotRelayConfig::migrateLegacyPreferencesIfNeeded(suites.appGroup, suites.legacy, suites.isExtension);
    // Presence is tested separately so that a stored false stays false and is not replaced by the
    // default.
    if (suites.appGroup.contains(QString::fromLatin1(key))) return storedBoolean(suites.appGroup, key);
    return whenAbsent;
}

std::optional<QUrl> httpsURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

}  // namespace

// Without the shared suite the standard defaults stand in. In test mode that could reach settings
// outside the isolated ones, so the process stops instead.
platform::UserDefaults CloudSnapshotRelayConfig::appGroupDefaults() {
    const auto& context = CorvaneStorageContext::current();
    if (auto suite = context.namedDefaults(suiteName)) return *suite;
    if (context.mode() == CorvaneStorageContext::Mode::test) {
        CorvaneStorageContext::fatal(std::string("isolated named defaults are unavailable for ") + suiteName);
    }
    return context.standardDefaults();
}

// The Linux link to the running executable gives its file name. If the link cannot be read, the
// process counts as the main program.
bool CloudSnapshotRelayConfig::processIsExtension() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return !ec && exe.filename() == "corvane-widget";
}

CloudSnapshotRelayConfig::Suites CloudSnapshotRelayConfig::processSuites() {
    return Suites{appGroupDefaults(), CorvaneStorageContext::current().standardDefaults(), processIsExtension()};
}

// Safe to repeat: once the flag is set it returns early, and a run cut short before that skips the
// keys already moved.
void CloudSnapshotRelayConfig::migrateLegacyPreferencesIfNeeded(platform::UserDefaults& appGroupDefaults,
                                                                platform::UserDefaults& legacyDefaults,
                                                                bool isExtension) {
    // An extension leaves both suites alone; its relayReadEnabled uses the flag as a sign that the
    // program has done the move.
    if (isExtension) return;
    // An absent flag compares unequal to true just as false does, so both lead to a migration.
    if (appGroupDefaults.boolValue(QString::fromLatin1(migratedKey)) == std::optional<bool>(true)) return;
    for (const char* raw : {enabledKey, readEnabledKey, urlKey}) {
        const QString key = QString::fromLatin1(raw);
        // A value already in the shared suite wins over the legacy one. If appGroupDefaults fell
        // back to the standard defaults, both arguments name the same settings, and this check
        // keeps a key from being written and then removed.
        if (appGroupDefaults.contains(key)) continue;
        if (!legacyDefaults.contains(key)) continue;
        // The old value is removed only after the new one is stored, so a failed write does not
        // lose it.
        if (appGroupDefaults.setValue(key, legacyDefaults.value(key)) == platform::DefaultsStatus::ok) {
            legacyDefaults.remove(key);
        }
    }
    // Set last, so an interruption inside the loop leads to another pass.
    appGroupDefaults.setBool(QString::fromLatin1(migratedKey), true);
}

bool CloudSnapshotRelayConfig::relayEnabled(Suites& suites) {
    return readSwitch(enabledEnvironmentKey, enabledKey, suites, true);
}

bool CloudSnapshotRelayConfig::relayEnabled() {
    Suites suites = processSuites();
    return relayEnabled(suites);
}

// Migration first takes any old value out of the legacy suite, then the new one overwrites it. An
// environment override still wins when the switch is read.
void CloudSnapshotRelayConfig::setRelayEnabled(bool enabled, Suites& suites) {
    migrateLegacyPreferencesIfNeeded(suites.appGroup, suites.legacy, suites.isExtension);
    suites.appGroup.setBool(QString::fromLatin1(enabledKey), enabled);
}

void CloudSnapshotRelayConfig::setRelayEnabled(bool enabled) {
    Suites suites = processSuites();
    setRelayEnabled(enabled, suites);
}

// Spelled out instead of calling readSwitch, because the default for an extension depends on the
// migrated flag and not on a constant.
bool CloudSnapshotRelayConfig::relayReadEnabled(Suites& suites) {
    if (const auto value = environment(readEnabledEnvironmentKey)) return switchFromEnvironment(*value);
    migrateLegacyPreferencesIfNeeded(suites.appGroup, suites.legacy, suites.isExtension);
    if (suites.appGroup.contains(QString::fromLatin1(readEnabledKey))) return storedBoolean(suites.appGroup, readEnabledKey);
    // The widget reads from the relay only once the program has migrated.
    return suites.isExtension ? storedBoolean(suites.appGroup, migratedKey) : true;
}

bool CloudSnapshotRelayConfig::relayReadEnabled() {
    Suites suites = processSuites();
    return relayReadEnabled(suites);
}

void CloudSnapshotRelayConfig::setRelayReadEnabled(bool enabled, Suites& suites) {
    migrateLegacyPreferencesIfNeeded(suites.appGroup, suites.legacy, suites.isExtension);
    suites.appGroup.setBool(QString::fromLatin1(readEnabledKey), enabled);
}

void CloudSnapshotRelayConfig::setRelayReadEnabled(bool enabled) {
    Suites suites = processSuites();
    setRelayReadEnabled(enabled, suites);
}

QUrl CloudSnapshotRelayConfig::defaultBaseURL() {
    static const QUrl url(QString::fromLatin1(CORVANE_RELAY_DEFAULT_URL), QUrl::StrictMode);
    return url;
}

QUrl CloudSnapshotRelayConfig::baseURL(Suites& suites) {
    migrateLegacyPreferencesIfNeeded(suites.appGroup, suites.legacy, suites.isExtension);
    std::optional<QString> candidate;
    if (const auto value = environment(urlEnvironmentKey)) {
        candidate = QString::fromStdString(*value);
    } else {
        candidate = suites.appGroup.stringValue(QString::fromLatin1(urlKey));
    }
    if (!candidate) return defaultBaseURL();
    // An unusable override does not fall back to the stored text.
    return httpsURL(*candidate).value_or(defaultBaseURL());
}

QUrl CloudSnapshotRelayConfig::baseURL() {
    Suites suites = processSuites();
    return baseURL(suites);
}

// relaySignature takes this text as its key and decodes it again, so the HMAC runs on the raw key
// bytes, not on the hex digits.
std::string CloudSnapshotRelayConfig::deriveAuthKeyHex(std::span<const std::uint8_t> sharedSecret) {
    const Key256 key = hkdfSha256(sharedSecret, kRelayAuthKeyLabel);
    return lowerHex(key);
}

std::optional<std::string> CloudSnapshotRelayConfig::relaySignature(std::string_view body, std::string_view timestamp,
                                                                    std::string_view hmacKeyHex) {
    const auto key = decodeHex(hmacKeyHex);
    if (!key) return std::nullopt;
    // For timestamp "17" and body "{}" the signed text is "17.{}". The verifier must use the same
    // bytes, so the body has to be sent exactly as signed.
    std::string message;
    message.reserve(timestamp.size() + 1 + body.size());
    message.append(timestamp).append(".").append(body);
    return lowerHex(hmacSha256(*key, bytesOf(message)));
}

}  // namespace corvane::relay
