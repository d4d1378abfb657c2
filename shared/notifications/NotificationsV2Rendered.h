#pragma once
// One second-generation notification, rendered and ready to post.

#include <QUrl>

#include <optional>
#include <string>

namespace corvane {

struct NotificationsV2Rendered {
    std::string eventID;  // the catalogue id, e.g. "usage.threshold"
    std::string title;
    std::string body;
    QUrl deepLink;  // where a click leads
    std::optional<std::string> threadIdentifier;  // the provider key, when there is one
    bool timeSensitive = false;
    bool operator==(const NotificationsV2Rendered&) const = default;
};

}  // namespace corvane
