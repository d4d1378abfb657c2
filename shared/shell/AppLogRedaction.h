#pragma once
// The one sanitising routine every log line and crash-report text passes.
#include <span>
#include <string>
#include <string_view>

namespace corvane::log_redaction {

// Case-sensitive markers of file-system paths (macOS and Linux user/data folders).
std::span<const std::string_view> pathMarkers();
// Matched against the lower-cased text.
std::span<const std::string_view> sensitiveFragments();

inline constexpr int kMaxCharacters = 4000;

bool containsPathMarker(std::string_view text);
bool containsSensitiveFragment(std::string_view text);

// Paths become "<path>", credential-looking words, secret values and the value
// after a secret-bearing keyword "<redacted>", the digits of *_len=N fields
// "<redacted>", texts over 4000 characters are cut. The word rules are
// platform::log_redaction's, which the core's daemon lines share.
std::string redact(std::string_view text);

}  // namespace corvane::log_redaction
