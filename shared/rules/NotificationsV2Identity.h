#pragma once
// Who this installation is to the second-generation rules: an account scope
// and a device digest, both hashed by the core from fixed-prefix inputs.
// Raw identifiers never leave this file.
//
// The installation identifier is created once, in the app-group defaults
// suite, so the program, its background instance and the widget share it.
// The first creation runs under the app-group state lock and re-reads the
// suite after taking it: two processes never store two identifiers (two
// device digests would make each replace the other's ledger).

#include <functional>
#include <optional>
#include <string>

#include "platform/qt/user_defaults.h"

namespace corvane {

struct NotificationsV2Identity {
    std::string accountScopeDigest;
    std::string deviceDigest;
    bool operator==(const NotificationsV2Identity&) const = default;
};

namespace NotificationsV2IdentityResolver {

inline constexpr const char* installationIdentifierKey = "corvane.notifications.v2.installationIdentifier";
inline constexpr const char* accountIdentifierKey = "corvane.notifications.v2.accountIdentifier";
inline constexpr const char* accountScopeInputPrefix = "corvane.apple.notifications.v2.account:";
inline constexpr const char* deviceDigestInputPrefix = "corvane.apple.notifications.v2.device:";

// The app-group suite of the process's storage context, or none.
std::optional<platform::UserDefaults> defaults();

// The stored identifier when it is not blank (returned as stored), else a
// new candidate from `generate`, stored and returned. None without a suite,
// for a blank candidate, when the candidate cannot be stored, or when another
// process keeps the app-group lock for longer than a short wait.
std::optional<std::string> installationIdentifier(std::optional<platform::UserDefaults> defaults,
                                                  const std::function<std::string()>& generate);
// The same with a new random UUID (upper case, 8-4-4-4-12).
std::optional<std::string> installationIdentifier(std::optional<platform::UserDefaults> defaults);
// The same on the app-group suite.
std::optional<std::string> installationIdentifier();

// The account the rules key their ledger on: the one stored in the suite,
// else `candidate`'s (the relay account, say), else the installation
// identifier, stored first. It never changes afterwards, so events already
// delivered are never posted again under a new scope (the relay account id
// is made late and replaced after a refused upload). None as for the
// installation identifier.
std::optional<std::string> accountIdentifier(std::optional<platform::UserDefaults> defaults,
                                             const std::function<std::optional<std::string>()>& candidate);

// None for an account identifier that is blank after trimming (nothing is
// created then) or when there is no installation identifier.
std::optional<NotificationsV2Identity> digests(const std::string& accountIdentifier,
                                               std::optional<platform::UserDefaults> defaults);
// This installation, its identifier standing in as the account.
std::optional<NotificationsV2Identity> currentIdentity();

// A new random UUID text, upper case.
std::string freshIdentifier();

}  // namespace NotificationsV2IdentityResolver

}  // namespace corvane
