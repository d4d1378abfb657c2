#pragma once
// Whether off-network relay publishing and relay reading are on, which relay
// service to use, and the relay authentication key and request signature
// derived from the LAN pairing secret.
//
// The settings live in the "group.dev.fennory.corvane" defaults suite that
// the program and the widget share; CORVANE_RELAY_ENABLED,
// CORVANE_RELAY_READ_ENABLED and CORVANE_RELAY_URL override them, read at
// every call. The first use in the program moves values an earlier version
// kept in the standard defaults into that suite. Nothing here throws.

#include <QUrl>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/qt/user_defaults.h"

namespace corvane::relay {

struct CloudSnapshotRelayConfig {
    static constexpr const char* suiteName = "group.dev.fennory.corvane";
    static constexpr const char* enabledKey = "corvane.relay.enabled";
    static constexpr const char* readEnabledKey = "corvane.relay.readEnabled";
    static constexpr const char* urlKey = "corvane.relay.url";
    static constexpr const char* migratedKey = "corvane.relay.preferencesMigrated.v1";
    static constexpr const char* enabledEnvironmentKey = "CORVANE_RELAY_ENABLED";
    static constexpr const char* readEnabledEnvironmentKey = "CORVANE_RELAY_READ_ENABLED";
    static constexpr const char* urlEnvironmentKey = "CORVANE_RELAY_URL";

    // The suites a reading works with. The process's own come from the
    // storage context; tests hand in isolated ones.
    struct Suites {
        platform::UserDefaults appGroup;
        platform::UserDefaults legacy;
        bool isExtension = false;
    };
    static Suites processSuites();
    // The relay settings suite; in test mode a missing suite stops the process.
    static platform::UserDefaults appGroupDefaults();
    // True in the widget executable.
    static bool processIsExtension();

    static bool relayEnabled();
    static bool relayEnabled(Suites& suites);
    static void setRelayEnabled(bool enabled);
    static void setRelayEnabled(bool enabled, Suites& suites);
    static bool relayReadEnabled();
    static bool relayReadEnabled(Suites& suites);
    static void setRelayReadEnabled(bool enabled);
    static void setRelayReadEnabled(bool enabled, Suites& suites);

    // An https URL: the override, else the stored text, else the default.
    static QUrl baseURL();
    static QUrl baseURL(Suites& suites);
    // The build's relay service (CORVANE_RELAY_DEFAULT_URL).
    static QUrl defaultBaseURL();

    // 64 lower-case hex digits of the relay authentication key.
    static std::string deriveAuthKeyHex(std::span<const std::uint8_t> sharedSecret);
    // HMAC-SHA256 over timestamp, '.', body, as lower-case hex; none when the
    // key text is not even-length hexadecimal.
    static std::optional<std::string> relaySignature(std::string_view body, std::string_view timestamp,
                                                     std::string_view hmacKeyHex);

    // Once per suite pair: keys the relay suite lacks move over from the
    // legacy suite, then the flag is set. Does nothing in an extension.
    static void migrateLegacyPreferencesIfNeeded(platform::UserDefaults& appGroupDefaults,
                                                 platform::UserDefaults& legacyDefaults, bool isExtension);
};

}  // namespace corvane::relay
