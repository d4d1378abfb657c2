// The callback's request table and answer page.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QStringDecoder>

#include "app/signin/CallbackListener.h"
#include "app/signin/OAuthConfig.h"
#include "shared/shell/AppLog.h"

namespace corvane {

namespace {

constexpr const char* kCallbackLogCategory = "oauth";
constexpr const char* kBadRequest = "400 Bad Request";

bool isValidUtf8(std::string_view bytes) {
    // Stateless makes a sequence cut off at the end an error too, instead of waiting for more
    // bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works only when its result is turned into a QString; without this conversion
    // hasError() would report nothing.
    const QString text = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    (void)text;
    return !decoder.hasError();
}

// Empty pieces are dropped: "a&&b&" gives a and b. handleRequest() and parseTarget() thereby pass
// over leading line breaks, doubled spaces and stray ampersands.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto at = text.find(separator, start);
        const auto piece = text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        if (!piece.empty()) out.push_back(piece);
        if (at == std::string_view::npos) break;
        start = at + separator.size();
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-escapes decoded; a plus sign stays a plus sign. None when an escape
// is broken or the result is not UTF-8.
std::optional<std::string> percentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // An escape needs two more characters, so "%4" at the end is refused.
        if (i + 2 >= s.size()) return std::nullopt;
        const int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // For "%2F" this is 2 * 16 + 15 = 47, the slash.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // Checked on the whole result, because one character may span several escapes: "%C5%82" is a
    // single letter.
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

// Characters a request target may hold as they stand.
bool urlCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

struct ParsedTarget {
    std::string path;
    std::map<std::string, std::string> params;  // last occurrence wins
};

// The target read against "http://localhost:1455"; none when that is no URL.
std::optional<ParsedTarget> parseTarget(std::string_view target) {
    // Only a target relative to the host passes; the absolute form with a scheme is refused.
    // "?code=x" passes with an empty path and fails the path check later.
    if (target.empty() || std::string_view("/?#").find(target.front()) == std::string_view::npos) return std::nullopt;
    if (!std::all_of(target.begin(), target.end(), urlCharacter)) return std::nullopt;
    // The fragment goes first, so that a question mark inside it starts no query.
    if (auto hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
    const auto question = target.find('?');
    auto path = percentDecoded(target.substr(0, question));
    if (!path) return std::nullopt;
    ParsedTarget out{*path, {}};
    if (question == std::string_view::npos) return out;
    // Split before decoding, so an escaped separator stays part of its value: "code=a%26b&state=s"
    // gives code "a&b" and state "s".
    for (auto item : split(target.substr(question + 1), "&")) {
        // The first equals sign divides, so "a=b=c" is a with the value "b=c".
        const auto eq = item.find('=');
        auto name = percentDecoded(item.substr(0, eq));
        auto value = eq == std::string_view::npos ? std::optional<std::string>("") : percentDecoded(item.substr(eq + 1));
        if (!name || !value) return std::nullopt;
        out.params[*name] = *value;
    }
    return out;
}

CallbackDecision failure(std::string title, std::string message, OAuthError error) {
    return {kBadRequest, std::move(title), std::move(message), std::move(error)};
}

CallbackDecision networkFailure(const std::string& message) {
    return failure("Sign-in error", message, OAuthError::network(message));
}

}  // namespace

// Checks run from the outside in: encoding, request line, method, path, then state, and only after
// those the error or the code. Each failure returns at once with its page and its error. Header
// lines are covered by the encoding check alone; nothing else reads them.
CallbackDecision handleRequest(std::string_view bytes, const std::string& expectedState) {
    if (bytes.empty() || !isValidUtf8(bytes)) return networkFailure("OAuth callback was malformed.");
    const auto lines = split(bytes, "\r\n");
    if (lines.empty()) return networkFailure("OAuth callback was malformed.");
    const auto request = split(lines.front(), " ");
    if (request.size() < 2 || request[0] != "GET") return networkFailure("OAuth callback was not a GET request.");
    const auto target = parseTarget(request[1]);
    if (!target || target->path != OAuthConfig::callbackPath)
        return networkFailure("OAuth callback arrived at the wrong path.");

    const auto& params = target->params;
    auto param = [&](const char* name) -> std::optional<std::string> {
        auto it = params.find(name);
        return it == params.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    const auto state = param("state");
    // A missing state counts as a mismatch.
    const bool stateMatch = state && *state == expectedState;
    std::string names;
    for (const auto& [name, value] : params) names += (names.empty() ? "" : ",") + name;
    AppLog::notice("callback path=" + target->path + " params=[" + names + "] state_match=" +
                       (stateMatch ? "true" : "false"),
                   kCallbackLogCategory);
    // Comes before error and code, so neither is taken from a request with another state.
    if (!stateMatch)
        return failure("Sign-in aborted", "Corvane rejected the callback because of a state mismatch.",
                       OAuthError::stateMismatch());

    // An error wins over a code in the same request; an empty error parameter is passed over.
    if (auto error = param("error"); error && !error->empty()) {
        const auto description = param("error_description");
        // Without a description the code is shown twice: "Auth0: access_denied — access_denied".
        const std::string detail = description ? *description : *error;
        AppLog::error("callback Auth0 error: code=" + *error + " description_present=" +
                          (detail.empty() ? "false" : "true"),
                      kCallbackLogCategory);
        const std::string message = "Auth0: " + *error + " — " + detail;
        return failure("Sign-in error", message, OAuthError::exchangeFailed(message));
    }
    if (auto code = param("code"); code && !code->empty())
        return {"200 OK", "Signed in to Corvane", "You can close this tab.", OAuthCallback{*code}};
    return networkFailure("OAuth callback did not contain an authorization code.");
}

// Works on one character at a time, so the ampersand of a replacement is not escaped again.
std::string htmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string sendPage(const std::string& status, const std::string& title, const std::string& message) {
    // The message can hold text from the request, such as error_description, and must not be read
    // as markup.
    const std::string t = htmlEscaped(title), m = htmlEscaped(message);
    const std::string body =
        "<!doctype html>\n"
        "<html lang=\"pl\">\n"
        "<head><meta charset=\"utf-8\"><title>" + t + "</title></head>\n"
        "<body style=\"font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',sans-serif;margin:48px;"
        "line-height:1.45\">\n"
        "<h1>" + t + "</h1>\n"
        "<p>" + m + "</p>\n"
        "</body>\n"
        "</html>";
    // size() counts UTF-8 bytes, which is what Content-Length needs. The status goes in unescaped;
    // handleRequest() passes fixed texts.
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

OAuthError listenerError(const std::error_code& error) {
    // errc compares by meaning, so the system category's address-in-use code matches as well.
    if (error == std::errc::address_in_use) return OAuthError::portBusy();
    return OAuthError::network("Local OAuth server error: " + error.message());
}

}  // namespace corvane
