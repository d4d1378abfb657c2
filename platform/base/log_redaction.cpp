#include "platform/base/log_redaction.h"

#include "platform/base/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <regex>

namespace corvane::platform::log_redaction {
namespace {

// "/home/", "/root/", "/tmp/" and "/run/" keep Linux user paths out of the
// journal and the crash service as the macOS markers do there.
constexpr std::array<std::string_view, 7> kPathMarkers = {
    "/Users/", "/var/", "/private/", "/home/", "/root/", "/tmp/", "/run/"};

constexpr std::array<std::string_view, 16> kSensitiveFragments = {
    "authorization", "bearer", "cookie", "set-cookie", "password", "secret=", "api_key", "apikey",
    "sk-", "eyj", "token=", "x-corvane-signature", "account_id", "org_id", "lastactiveorg", "email="};

// Names whose value is a secret, as keys of key=value, "key":value and
// "key: value" (lower-cased, quotes stripped).
constexpr std::array<std::string_view, 27> kSecretKeys = {
    "token", "access_token", "refresh_token", "id_token", "session_token", "auth_token", "password", "passwd",
    "pwd", "passphrase", "secret", "client_secret", "api_key", "apikey", "api-key", "x-api-key", "key",
    "admin_key", "private_key", "authorization", "proxy-authorization", "cookie", "set-cookie", "sessionkey",
    "session_key", "credentials", "pin"};

// Schemes of an authorization value: the word after them is the credential.
constexpr std::array<std::string_view, 5> kAuthSchemes = {"bearer", "basic", "token", "digest", "negotiate"};

template <std::size_t N>
bool isOneOf(std::string_view s, const std::array<std::string_view, N>& list) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool isSecretKey(std::string_view key) {
    if (key.empty()) return false;
    if (isOneOf(key, kSecretKeys)) return true;
    for (std::string_view end : {"token", "secret", "password", "api_key", "apikey", "api-key"}) {
        if (key.size() > end.size() && key.ends_with(end)) return true;
    }
    return false;
}

bool isIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool isQuote(char c) { return c == '"' || c == '\''; }

// The identifier standing before position `sep` of a lower-cased word, closing
// quotes skipped: "access_token" for {"access_token":"x"} at the colon.
std::string_view keyBefore(std::string_view lower, std::size_t sep) {
    std::size_t end = sep;
    while (end > 0 && isQuote(lower[end - 1])) --end;
    std::size_t start = end;
    while (start > 0 && isIdentifierChar(lower[start - 1])) --start;
    return lower.substr(start, end - start);
}

// A secret-bearing key with its value inside the one word: key=value,
// "key":"value", key:value.
bool holdsSecretPair(std::string_view lower) {
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (lower[i] != '=' && lower[i] != ':') continue;
        if (i + 1 >= lower.size()) continue;  // nothing after it in this word
        if (isSecretKey(keyBefore(lower, i))) return true;
    }
    return false;
}

// The word without surrounding quotes, brackets and punctuation.
std::string_view core(std::string_view lower) {
    const std::string_view lead = "\"'{[(<";
    const std::string_view trail = "\"'}])>,;.";
    std::size_t b = 0;
    std::size_t e = lower.size();
    while (b < e && lead.find(lower[b]) != std::string_view::npos) ++b;
    while (e > b && trail.find(lower[e - 1]) != std::string_view::npos) --e;
    return lower.substr(b, e - b);
}

bool isLoneSeparator(std::string_view w) { return w == ":" || w == "=" || w == "=>" || w == ":="; }

// The LAN daemon's session tokens: base64 of "<client>:<issued at>:<64 hex>".
bool isDaemonSessionToken(std::string_view word) {
    if (word.size() < 92) return false;  // base64 of the shortest, "x:1:" and the signature
    const auto bytes = base64DecodeStrict(word);
    if (!bytes) return false;
    const std::string text(bytes->begin(), bytes->end());
    const auto sig = text.rfind(':');
    if (sig == std::string::npos || sig == 0 || text.size() - sig - 1 != 64) return false;
    if (text.find_first_not_of("0123456789abcdef", sig + 1) != std::string::npos) return false;
    const auto time = text.rfind(':', sig - 1);
    if (time == std::string::npos || time + 1 == sig) return false;
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(time) + 1,
                       text.begin() + static_cast<std::ptrdiff_t>(sig), [](char c) { return c >= '0' && c <= '9'; });
}

bool isAsciiWordChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// [A-Za-z0-9_]+_len=<tail>, the whole word.
bool isLengthField(std::string_view w, bool redactedForm) {
    const auto eq = w.find('=');
    if (eq == std::string_view::npos || eq < 5 || w.substr(eq - 4, 4) != "_len") return false;
    if (!std::all_of(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(eq), isAsciiWordChar)) return false;
    const std::string_view tail = w.substr(eq + 1);
    if (redactedForm) return tail == "<redacted>";
    return !tail.empty() && std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// name=true|false with an identifier name (cookie_present=false), or
// name_count=N: a presence flag or a count says that a secret exists or how
// many there are, never what it is, even when its name holds a secret's
// word. A number under any other name may be the secret (pin=123456).
bool isFlagOrCount(std::string_view w) {
    const auto eq = w.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    const std::string_view name = w.substr(0, eq);
    const std::string_view value = w.substr(eq + 1);
    if (!std::all_of(name.begin(), name.end(), isAsciiWordChar)) return false;
    if (value == "true" || value == "false") return true;
    return name.ends_with("_count") && !value.empty() &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Lower-case words joined by single slashes (cookie/org) name kinds of
// things; a secret value does not look like that.
bool isKindWords(std::string_view w) {
    if (w.find('/') == std::string_view::npos) return false;
    bool letterBefore = false;
    for (char c : w) {
        if (c == '/') {
            if (!letterBefore) return false;
            letterBefore = false;
        } else if (c >= 'a' && c <= 'z') {
            letterBefore = true;
        } else {
            return false;
        }
    }
    return letterBefore;
}

// The program's own words that name a secret's kind ("browser profile
// cookies not read"): lower-case letters only, so no value. Key and token
// prefixes ("sk-", "eyJ") are never such a word.
bool isWordNamingASecret(std::string_view core) {
    if (core.empty() || !std::all_of(core.begin(), core.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return false;
    if (core.find("eyj") != std::string_view::npos) return false;
    for (std::string_view name : {"cookie", "bearer", "password", "authorization"})
        if (core.find(name) != std::string_view::npos) return true;
    return false;
}

const std::regex& lengthFieldPattern() {
    static const std::regex re(R"(\b([A-Za-z0-9_]+_len)=\d+\b)");
    return re;
}

}  // namespace

std::span<const std::string_view> pathMarkers() { return kPathMarkers; }
std::span<const std::string_view> sensitiveFragments() { return kSensitiveFragments; }

bool containsPathMarker(std::string_view text) {
    return std::any_of(kPathMarkers.begin(), kPathMarkers.end(),
                       [&](std::string_view m) { return text.find(m) != std::string_view::npos; });
}

bool containsSensitiveFragment(std::string_view text) {
    const std::string lower = asciiLower(text);
    return std::any_of(kSensitiveFragments.begin(), kSensitiveFragments.end(),
                       [&](std::string_view f) { return lower.find(f) != std::string::npos; });
}

void redactWords(std::vector<std::string>& words) {
    // Decided from the words as they came, before any is replaced.
    std::vector<std::string> lower;
    lower.reserve(words.size());
    for (const auto& w : words) lower.push_back(asciiLower(w));

    bool redactNext = false;   // the previous word asks for this one
    bool schemeMayFollow = false;  // after an authorization key: "Basic x" hides x too
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& original = words[i];
        const std::string_view l = lower[i];
        const std::string_view c = core(l);

        bool triggers = false;
        bool authorization = false;
        if (c.ends_with("bearer")) triggers = true;
        if (schemeMayFollow && isOneOf(c, kAuthSchemes)) triggers = true;
        if (!l.empty() && (l.back() == ':' || l.back() == '=')) {
            const std::string_view key = keyBefore(l, l.size() - 1);
            if (isSecretKey(key)) {
                triggers = true;
                authorization = key == "authorization" || key == "proxy-authorization";
            }
        }
        if (i > 0 && isLoneSeparator(l)) {
            const std::string_view key = core(lower[i - 1]);
            if (isSecretKey(key)) {
                triggers = true;
                authorization = key == "authorization" || key == "proxy-authorization";
            }
        }

        // A lone separator passes the request on to the value after it.
        const bool separator = isLoneSeparator(l);
        const bool secretHere = redactNext && !separator;
        std::string& w = words[i];
        if (containsPathMarker(original)) {
            w = "<path>";
        } else if (original.find("_len=") != std::string::npos &&
                   (isLengthField(original, false) || isLengthField(original, true))) {
            // kept: a length field named after a secret is not the secret
        } else if (!secretHere && (isFlagOrCount(original) || isKindWords(original) || isWordNamingASecret(core(original)))) {
            // kept: presence flags, counts, kinds and the words naming them
        } else if (secretHere || containsSensitiveFragment(original) || holdsSecretPair(l) ||
                   isDaemonSessionToken(core(original))) {
            w = "<redacted>";
        }

        redactNext = (separator && redactNext) || triggers;
        schemeMayFollow = authorization;
    }
}

std::string redactLine(std::string_view input) {
    constexpr std::size_t kMaxBytes = 4000;
    std::string text(input);
    if (text.size() > kMaxBytes) {
        std::size_t cut = kMaxBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // a whole character
        std::size_t keep = 0;
        for (std::size_t i = cut; i > 0; --i) {
            const char ch = text[i - 1];
            if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f') {
                keep = i - 1;
                break;
            }
        }
        text = text.substr(0, keep) + " <truncated>";
    }
    std::vector<std::string> words;
    std::string current;
    for (char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f') {
            if (!current.empty()) words.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(ch);
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    redactWords(words);
    std::string joined;
    for (const auto& w : words) {
        if (!joined.empty()) joined.push_back(' ');
        joined += w;
    }
    return std::regex_replace(joined, lengthFieldPattern(), "$1=<redacted>");
}

}  // namespace corvane::platform::log_redaction
