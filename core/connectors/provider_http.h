// One GET to a provider's web endpoint, from sending to body text, with the
// outcome classified into a ConnectorError.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/connectors/connector_error.h"
#include "core/models/json/json_text.h"

namespace corvane_connectors {

struct ProviderHeader {
    std::string name;
    std::string value;
    bool sensitive = false;  // kept out of any diagnostic output
};

struct ProviderRequest {
    std::string url;  // absolute https URL
    std::vector<ProviderHeader> headers;  // sent in this order
};

// Settings of one connector's HTTP client. TLS verification is always on, only
// https is spoken and redirects are never followed (they would carry keys and
// cookies to another host).
class ProviderHttpClient {
public:
    static constexpr std::chrono::milliseconds defaultTotalTimeout{20000};
    // Usage and cost reports are kilobytes; a body past this is refused
    // instead of being held in memory.
    static constexpr std::size_t defaultMaxBodyBytes = std::size_t{16} << 20;

    std::chrono::milliseconds totalTimeout() const { return totalTimeout_; }
    std::size_t maxBodyBytes() const { return maxBodyBytes_; }
    // Extra trusted CA bundle on top of the system store; empty for none.
    const std::string& extraCaFile() const { return extraCaFile_; }

    ProviderHttpClient withTotalTimeout(std::chrono::milliseconds timeout) const;
    ProviderHttpClient withExtraCaFile(std::string path) const;
    ProviderHttpClient withMaxBodyBytes(std::size_t bytes) const;

private:
    friend ProviderHttpClient build_provider_client();
    std::chrono::milliseconds totalTimeout_ = defaultTotalTimeout;
    std::size_t maxBodyBytes_ = defaultMaxBodyBytes;
    std::string extraCaFile_;
};

ProviderHttpClient build_provider_client();

// Network: the request cannot be sent (bad URL, a header value with control
// characters, connect, TLS, time-out before the head). "cf-mitigated:
// challenge" on any status: bot_challenge_error, body unread. Non-2xx:
// map_http_status, body unread. A web page (an HTML content type, or a body
// that starts with markup): html_body_error. Body read failure: Network "read
// body: ...", also for a body larger than the client's bound (stopped as soon
// as it is known to be, before reading on). Invalid UTF-8 is replaced by
// U+FFFD.
ConnectorResult<std::string> send_provider_request(const ProviderHttpClient& client, const ProviderRequest& request);

// The end of the process: every provider request under way ends now, and
// every later one at once, with request_cancelled_error(); the waits between
// attempts end too. Nobody waits for their answers any more. Any thread.
void cancel_provider_requests();
bool provider_requests_cancelled();
ConnectorError request_cancelled_error();
// Waits `delay`, or until the requests are cancelled.
void wait_unless_cancelled(std::chrono::milliseconds delay);

// Percent-encodes everything but unreserved characters, so the value stays one
// path segment.
std::string percent_encode_path_segment(std::string_view value);

// Host name of an absolute URL ("claude.ai" for "https://claude.ai/x"); user
// info, port and IPv6 brackets are dropped.
std::string url_host(std::string_view url);

// Lossy UTF-8 decode: each maximal invalid subsequence becomes U+FFFD.
using corvane_json::utf8_lossy;

enum class ProviderEndpoint { ClaudeAi, ChatGpt, OpenAi, Anthropic, OpenRouter };

// The connector's default base address (a build setting; test builds may
// override it through the environment).
std::string default_base_url(ProviderEndpoint endpoint);

// "Corvane/0.1 (+<project page>)", sent by the subscription connectors.
std::string product_user_agent();

// The subscription connectors' JSON GET: the credential header first, then
// Accept and the product User-Agent.
ProviderRequest subscription_json_get(std::string url, ProviderHeader credential);

}  // namespace corvane_connectors
