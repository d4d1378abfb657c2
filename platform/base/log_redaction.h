#pragma once

// The word rules that keep paths and secrets out of every log line: shared by
// the application's log call (which splits and cuts its text with Unicode
// rules) and the core's daemon lines (plain C++, redactLine()).

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform::log_redaction {

// Case-sensitive markers of file-system paths (macOS and Linux user/data folders).
std::span<const std::string_view> pathMarkers();
// Matched against the lower-cased word.
std::span<const std::string_view> sensitiveFragments();

bool containsPathMarker(std::string_view text);
bool containsSensitiveFragment(std::string_view text);

// Replaces, word by word and in place: a word holding a path with "<path>";
// a word holding a credential fragment, a key=value or "key":value pair of a
// secret-bearing key, or a value of a known secret shape with "<redacted>";
// and the word that follows a secret-bearing keyword ("Bearer x",
// "password: x", "token = x", "Authorization: Basic x") with "<redacted>".
// Whole-word length fields (api_key_len=40), presence flags
// (cookie_present=false), counts (x_count=3) and kinds made of lower-case
// words (cookie/org) are kept as they are.
void redactWords(std::vector<std::string>& words);

// The whole routine for callers without Qt: cut to 4000 bytes at a white-space
// boundary (" <truncated>" appended), line breaks to spaces, split at ASCII
// white space, redactWords(), joined with single spaces, and the digits of
// every *_len=N field replaced by "<redacted>".
std::string redactLine(std::string_view text);

}  // namespace corvane::platform::log_redaction
