#pragma once
// Names the desktop goes by on the local network: the label the LAN daemon
// advertises, the local host label of the fallback advertisement, and the
// readable forms the screens show.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::sync {

// "halvorin-" + the host name without any ".local" and with "-" for spaces.
std::string productionDaemonHostLabel(std::string_view hostName);
// "corvane-test-" + at most 24 characters of the session folder's name
// ("isolated" without a session folder).
std::string testDaemonHostLabel(const std::optional<std::filesystem::path>& testSessionRoot);

// The host name without its ".local" / ".local." ending; "Corvane-Desktop" when empty.
std::string localHostLabel(std::string_view hostName);
// "halvorin-Studio.local" reads "Corvane · Studio".
std::string displayHostName(std::string_view hostLabel);
// Where shown data comes from: "This device", "Mirrored", "Studio", "from Studio",
// "from Studio · 1 of 3".
std::string sourceLabel(std::string_view name, bool mirrored, std::int64_t count);

// The pair link with the value of its first "host" item replaced. Only that
// item's text changes, so the other items keep their exact encoding; a text
// that is not a URL, or has no "host" item, comes back unchanged.
std::string replacingHostQueryItem(const std::string& pairUrl, std::string_view host);

}  // namespace corvane::sync
