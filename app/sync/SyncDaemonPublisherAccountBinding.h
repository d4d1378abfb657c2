#pragma once
// The path by which the relay account id reaches the LAN daemon: the daemon
// hands it to phones when they pair and adds it to the snapshots it serves.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::sync {

// White space and line breaks trimmed from both ends; empty gives none.
std::optional<std::string> trimmedPublisherAccountId(std::string_view text);

class SyncDaemonPublisherAccountBinding {
public:
    // Forwards an id to the controller; it holds the controller weakly.
    using Setter = std::function<void(const std::optional<std::string>& accountId)>;

    explicit SyncDaemonPublisherAccountBinding(Setter setter) : setter_(std::move(setter)) {}

    // Main thread. An id that is empty after trimming clears the daemon's.
    void bind(std::string_view accountId) const { setter_(trimmedPublisherAccountId(accountId)); }

private:
    Setter setter_;
};

}  // namespace corvane::sync
