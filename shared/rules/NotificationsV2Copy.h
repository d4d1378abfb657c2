#pragma once
// The words of a second-generation notification: one decision of the core
// (which names the event, route, severity, provider, window and level but
// carries no text) becomes a title, a body, a deep link, a thread and a
// time-sensitivity flag, in English or Polish as isPolishLanguage() says.
// Figures a decision lacks come from a context built once per run from the
// evaluated snapshot. Never fails: every missing figure has a wording.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include <QUrl>

#include "shared/bindings/BridgeMirrors.h"
#include "shared/mobile/MobilePresentationSnapshot.h"
#include "shared/model/JsonCoding.h"
#include "shared/notifications/NotificationsV2Rendered.h"

namespace corvane {

struct NotificationsV2CopyContext {
    std::map<std::string, Date> windowResetAt;         // stable window id -> next reset
    std::map<std::string, Date> walletResetExpiry;     // provider key -> earliest future expiry
    std::map<std::string, std::int64_t> walletResetCount;  // provider key -> banked resets
    std::int64_t trackedWindowCount = 0;
    std::optional<double> contentAge;  // seconds; negative for content from the future

    NotificationsV2CopyContext() = default;
    NotificationsV2CopyContext(const std::optional<MobilePresentationSnapshot>& snapshot, Date now);

    bool operator==(const NotificationsV2CopyContext&) const = default;
};

namespace NotificationsV2Copy {

// Longest suffixed title, in user-perceived characters.
inline constexpr int titleCharacterLimit = 48;

struct ParsedWindowID {
    std::string providerKey;
    std::string windowKey;
    std::optional<std::int64_t> durationSeconds;
    bool operator==(const ParsedWindowID&) const = default;
};

NotificationsV2Rendered render(const NotificationsV2Decision& decision, const NotificationsV2CopyContext& context,
                               Date now);
std::string providerName(const std::optional<std::string>& providerKey);
std::string windowName(const std::optional<std::string>& stableWindowID, const std::optional<std::string>& providerKey);
// "provider:window:duration", exactly three pieces.
std::optional<ParsedWindowID> parseStableWindowID(const std::string& text);
std::string resetPhrase(const std::optional<Date>& at, Date now);
std::string agePhrase(const std::optional<double>& seconds);
QUrl deepLink(const NotificationsV2Decision& decision);
// (levelBasisPoints + 50) / 100; 0 without a level.
std::int64_t levelPercent(const std::optional<std::uint16_t>& levelBasisPoints);
// name · suffix, or the name alone (cut to 47 characters and "…") when that
// would be longer than the limit.
std::string suffixedTitle(const std::string& name, const std::string& suffix);
// User-perceived characters.
int graphemeCount(const std::string& text);

}  // namespace NotificationsV2Copy

}  // namespace corvane
