#pragma once
// A prepared libcurl transfer run to its end unless told to stop: it runs on
// a multi handle of its own and looks every kCancelCheck whether to stop, so
// a peer that never answers holds the caller no longer than that after the
// word. For the .cpp files that speak HTTP themselves.

#include <chrono>
#include <functional>

#include <curl/curl.h>

namespace corvane::http {

inline constexpr std::chrono::milliseconds kCancelCheck{50};

// The transfer's own result, or CURLE_ABORTED_BY_CALLBACK once `cancelled`
// said so (an empty one never does).
CURLcode performUnlessCancelled(CURL* easy, const std::function<bool()>& cancelled);

}  // namespace corvane::http
