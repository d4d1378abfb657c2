// The one error type every connector reports, and the result wrapper that
// carries either a value or that error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace corvane_connectors {

// The order is part of the contract: the retry policy and the bridge select
// variants by position.
enum class ConnectorErrorKind : std::uint8_t {
    MissingCredential = 0,
    ProviderError = 1,
    ResponseParse = 2,
    Network = 3,
    AuthExpired = 4,
    AuthInsufficient = 5,
    RateLimited = 6,
    ProviderUnavailable = 7,
    NotImplemented = 8,
    // The service's bot check turned the request away (a challenge page for
    // a browser to answer); signing in again does not help.
    BotChallenge = 9,
};

class ConnectorError {
public:
    static ConnectorError missingCredential(std::string itemName);
    static ConnectorError providerError(std::string text);
    static ConnectorError responseParse(std::string text);
    static ConnectorError network(std::string text);
    static ConnectorError authExpired(std::string text);
    static ConnectorError authInsufficient(std::string text);
    static ConnectorError rateLimited(std::string text);
    static ConnectorError providerUnavailable(std::string text);
    // The text is a constant of the connector, not something built at run time.
    static ConnectorError notImplemented(std::string_view fixedText);
    static ConnectorError botChallenge(std::string text);

    ConnectorErrorKind kind() const { return kind_; }
    int index() const { return static_cast<int>(kind_); }
    const std::string& text() const { return text_; }
    // Prefix of the variant followed by the carried text, nothing trimmed.
    std::string display() const;

    bool operator==(const ConnectorError&) const = default;

private:
    ConnectorError(ConnectorErrorKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    ConnectorErrorKind kind_;
    std::string text_;
};

std::string_view connector_error_prefix(ConnectorErrorKind kind);

// Either a value or a ConnectorError.
template <class T>
class ConnectorResult {
public:
    ConnectorResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    ConnectorResult(ConnectorError error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const ConnectorError& error() const { return std::get<1>(v_); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

private:
    std::variant<T, ConnectorError> v_;
};

// The error for an HTTP status outside 200..299.
ConnectorError map_http_status(int status);

// An answer that carries the header "cf-mitigated: challenge", whatever its
// status: the service wants a browser to answer a check first.
ConnectorError bot_challenge_error();

// A body that is a web page: it is never handed to a JSON reader, and none
// of it reaches a message.
ConnectorError html_body_error();
// A body whose first byte past white space (and a byte-order mark) is "<":
// HTML or XML, never JSON.
bool looks_like_markup(std::string_view body);

// Registered reason phrase, or "<unknown status code>".
std::string_view http_reason_phrase(int status);

}  // namespace corvane_connectors
