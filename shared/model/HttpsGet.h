#pragma once
// One small HTTPS GET with verification on, for the app side's few fetches.

#include <cstddef>
#include <string>
#include <vector>

namespace corvane::http {

struct GetRequest {
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    long timeoutMs = 6000;
    std::size_t maximumBodyBytes = 1 << 20;
    std::string caFile;  // empty: the system's trust store
};

struct GetResponse {
    bool transportOk = false;
    long status = 0;
    std::string body;
    std::string error;  // transport failure text
};

// Only https, for the request and for every redirect.
GetResponse get(const GetRequest& request);

}  // namespace corvane::http
