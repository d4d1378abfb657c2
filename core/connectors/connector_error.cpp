/*
 * Builds the errors that connectors return, renders them as text, and classifies HTTP answers that
 * carry no usable data. The factories pair a kind with its text, and display joins that text to
 * the prefix of the kind. map_http_status picks a factory by status and falls back on the reason
 * phrase table for statuses without a kind of their own. Browser checks and web page bodies have
 * separate constructors because the status alone does not reveal them. The functions share no
 * mutable state, so they can be called in any order.
 */
#include "core/connectors/connector_error.h"

namespace corvane_connectors {

// The constructor is private, so code outside the class picks a kind through these factories. The
// text is taken by value and moved, which leaves the error owning it.
ConnectorError ConnectorError::missingCredential(std::string t) { return {ConnectorErrorKind::MissingCredential, std::move(t)}; }
ConnectorError ConnectorError::providerError(std::string t) { return {ConnectorErrorKind::ProviderError, std::move(t)}; }
ConnectorError ConnectorError::responseParse(std::string t) { return {ConnectorErrorKind::ResponseParse, std::move(t)}; }
ConnectorError ConnectorError::network(std::string t) { return {ConnectorErrorKind::Network, std::move(t)}; }
ConnectorError ConnectorError::authExpired(std::string t) { return {ConnectorErrorKind::AuthExpired, std::move(t)}; }
ConnectorError ConnectorError::authInsufficient(std::string t) { return {ConnectorErrorKind::AuthInsufficient, std::move(t)}; }
ConnectorError ConnectorError::rateLimited(std::string t) { return {ConnectorErrorKind::RateLimited, std::move(t)}; }
ConnectorError ConnectorError::providerUnavailable(std::string t) { return {ConnectorErrorKind::ProviderUnavailable, std::move(t)}; }
// Takes a view, unlike its siblings, and copies it so that the error does not depend on the
// lifetime of the caller's characters.
ConnectorError ConnectorError::notImplemented(std::string_view t) { return {ConnectorErrorKind::NotImplemented, std::string(t)}; }
ConnectorError ConnectorError::botChallenge(std::string t) { return {ConnectorErrorKind::BotChallenge, std::move(t)}; }

// Each prefix ends in a colon and a space because display adds no separator. The switch has no
// default, which lets a compiler warn when a new kind has no prefix.
std::string_view connector_error_prefix(ConnectorErrorKind kind) {
    switch (kind) {
    case ConnectorErrorKind::MissingCredential: return "missing credential: ";
    case ConnectorErrorKind::ProviderError: return "provider error: ";
    case ConnectorErrorKind::ResponseParse: return "response parse error: ";
    case ConnectorErrorKind::Network: return "network error: ";
    case ConnectorErrorKind::AuthExpired: return "auth expired: ";
    case ConnectorErrorKind::AuthInsufficient: return "auth insufficient: ";
    case ConnectorErrorKind::RateLimited: return "rate limited: ";
    case ConnectorErrorKind::ProviderUnavailable: return "provider unavailable: ";
    case ConnectorErrorKind::NotImplemented: return "not implemented yet: ";
    case ConnectorErrorKind::BotChallenge: return "bot check: ";
    }
    // Reached only by a value outside the listed kinds, such as one cast from an integer; display
    // then shows the bare text.
    return "";
}

// RateLimited with the text "wait" gives "rate limited: wait". An empty text leaves the prefix
// with its trailing space.
std::string ConnectorError::display() const {
    std::string out(connector_error_prefix(kind_));
    out += text_;
    return out;
}

// The views point at string literals, so they stay valid for the whole run and callers may keep
// them.
std::string_view http_reason_phrase(int status) {
    switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    // Catches gaps in the table, such as 306, as well as negative or oversized numbers, so the
    // result is never empty.
    default: return "<unknown status code>";
    }
}

// Does not test for success: a 200 passed in would come back as a ProviderError reading "HTTP 200
// OK", so callers must sort out good statuses first.
ConnectorError map_http_status(int status) {
    if (status == 401) return ConnectorError::authExpired("session/cookie/token expired \u2014 reconnect from Providers");
    if (status == 403) return ConnectorError::authInsufficient("the key works but lacks the required scope");
    if (status == 429) return ConnectorError::rateLimited("provider is rate-limiting us \u2014 try again in a few minutes");
    // Both ends are included, and 501 or 505 land here as well, so the phrases for 5xx never reach
    // the message built below.
    if (status >= 500 && status <= 599) return ConnectorError::providerUnavailable("provider returned 5xx \u2014 try again later");
    // A 404 becomes "HTTP 404 Not Found", and 600 becomes "HTTP 600 <unknown status code>".
    std::string text = "HTTP ";
    text += std::to_string(status);
    text += ' ';
    text += http_reason_phrase(status);
    return ConnectorError::providerError(std::move(text));
}

// Must be chosen before the status is mapped: a challenge sent with 403 would otherwise be
// reported as AuthInsufficient and blame the key.
ConnectorError bot_challenge_error() {
    return ConnectorError::botChallenge("the service answered with a browser check instead of data \u2014 try again later");
}

// Shares its kind with other parse failures, so only the text tells them apart. It takes no body,
// which keeps page content out of the message.
ConnectorError html_body_error() {
    return ConnectorError::responseParse("the service answered with a web page instead of JSON");
}

bool looks_like_markup(std::string_view body) {
    // The mark is not in the white space set below, so it has to go first or it would count as the
    // first character. On a body shorter than three bytes substr returns what is there and the
    // comparison fails.
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    const auto first = body.find_first_not_of(" \t\r\n");
    // An empty or blank body yields npos and counts as not markup; that test must come before the
    // indexing. For " \n<html>" first is 2 and the result is true.
    return first != std::string_view::npos && body[first] == '<';
}

}  // namespace corvane_connectors
