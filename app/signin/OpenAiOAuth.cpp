/*
 * Runs the OpenAI browser sign-in with PKCE, and the refresh grant, and reads the tokens that come
 * back. startLogin() blocks its caller through listener, browser, callback wait, code exchange and
 * claim reading. The listener's thread hands its result over in completedCallback_, guarded by
 * mutex_ and announced through changed_. generation_ rises with every reset(), so a step that
 * holds an older number knows it has been replaced; cancelled_ stops the current one. refresh()
 * uses none of this state and shares only the token request and its answer handling.
 */
#include "app/signin/OpenAiOAuth.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "platform/base/base64.h"
#include "shared/model/CurlTransfer.h"
#include "shared/shell/AppLog.h"

namespace corvane {

using nlohmann::json;

namespace {

constexpr const char* kCategory = "oauth";
constexpr const char* kExchangePurpose = "ChatGPT sign-in token";
constexpr const char* kRefreshPurpose = "ChatGPT refresh token";
// 1,048,576 bytes; collectBody() refuses the piece that would pass it.
constexpr std::size_t kMaximumResponseBytes = 1 << 20;

const char* flag(bool value) { return value ? "true" : "false"; }

bool present(const std::optional<std::string>& value) { return value && !value->empty(); }

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

// ---- the token endpoint ----

struct TokenAnswer {
    bool transportOk = false;
    bool cancelled = false;
    std::string error;
    long status = 0;
    std::string body;
};

struct Transfer {
    std::string body;
    // Tells a refusal by collectBody() from other write errors, which curl reports with the same
    // code.
    bool tooLarge = false;
};

std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // Returning less than was offered makes curl stop with CURLE_WRITE_ERROR. With 1,040,000 bytes
    // held, a piece of 16,384 would make 1,056,384 and is refused; a body of exactly the limit
    // still passes.
    if (t->body.size() + size * count > kMaximumResponseBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->body.append(data, size * count);
    return size * count;
}

// Posts one form body and waits for the answer. Failures are recorded in the TokenAnswer instead
// of thrown, so handleTokenAnswer() can write the audit entry first.
TokenAnswer postToTokenEndpoint(const OAuthConfig& config, const std::string& body,
                                const std::function<bool()>& cancelled) {
    // curl_global_init() must run once before other use; a local static gives that even when two
    // threads arrive together.
    static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)initialised;
    TokenAnswer answer;
    CURL* curl = curl_easy_init();
    if (!curl) {
        answer.error = "Could not start the request.";
        return answer;
    }
    Transfer transfer;
    char errorText[CURL_ERROR_SIZE] = {0};
    const std::string url = config.tokenURL();
    const std::string userAgent = "User-Agent: " + config.userAgent();
    curl_slist* headers = nullptr;
    // curl keeps the pointer to this list without copying it, so it is freed only after the
    // transfer.
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, userAgent.c_str());
    headers = curl_slist_append(headers, "Accept: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Holds for a test base URL too: plain http is refused.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl does not copy the body; the caller's string has to last through the transfer.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30'000L);
    // With redirects off, the code or refresh token goes to this endpoint only, and a 3xx answer
    // ends as a non-2xx failure.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!config.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, config.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    const CURLcode code = http::performUnlessCancelled(curl, cancelled);
    // Has to be read before the handle is cleaned up. It stays 0 when no response arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Cancellation comes first, as it is no error to report; the size check must come before the
    // general case, which would give only curl's write-error text.
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        answer.cancelled = true;
    } else if (code == CURLE_WRITE_ERROR && transfer.tooLarge) {
        answer.error = "The response was too large.";
    } else if (code != CURLE_OK) {
        answer.error = errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(code));
    } else {
        answer.transportOk = true;
        answer.body = std::move(transfer.body);
    }
    return answer;
}

// Both grants' answer handling; exactly one audit entry per call.
OpenAiOAuth::TokenResponse handleTokenAnswer(const OpenAiOAuth::Environment& environment, const TokenAnswer& answer,
                                             const std::string& prefix, const char* purpose,
                                             const std::optional<std::string>& unreadableReason) {
    auto audit = [&](const char* outcome) {
        if (environment.audit)
            environment.audit->record(urlHost(environment.config.tokenURL()), purpose, outcome, std::nullopt);
    };
    // A cancelled request is audited as an error, yet surfaces as OAuthCancelled, which callers do
    // not show.
    if (answer.cancelled) {
        audit("error");
        throw OAuthCancelled();
    }
    if (!answer.transportOk) {
        audit("error");
        throw OAuthError::exchangeFailed(answer.error);
    }
    if (answer.status == 0) {
        audit("error");
        throw OAuthError::exchangeFailed("missing HTTP response");
    }
    const std::string statusText = std::to_string(answer.status);
    const char* bodyPresent = flag(!answer.body.empty());
    AppLog::info(prefix + " response: status=" + statusText + " body_present=" + bodyPresent, kCategory);
    if (answer.status < 200 || answer.status > 299) {
        AppLog::error(prefix + " non-2xx: status=" + statusText + " body_present=" + bodyPresent, kCategory);
        audit("error");
        throw OAuthError::exchangeFailed("HTTP " + statusText);
    }
    try {
        auto response = OpenAiOAuth::readTokenResponse(answer.body);
        // Recorded only after the body was read, so a 200 with an unreadable body counts as an
        // error.
        audit("ok");
        return response;
    } catch (const std::exception& e) {
        audit("error");
        // The code exchange passes a fixed reason; a refresh passes none and keeps the reader's
        // own text.
        throw OAuthError::exchangeFailed(unreadableReason ? *unreadableReason : std::string(e.what()));
    }
}

// ---- JSON reading ----

std::optional<std::string> optionalText(const json& object, const char* key) {
    // Missing and null mean the same. Another type throws and with it fails the whole token
    // response.
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::runtime_error(std::string("The value for \"") + key + "\" is not text.");
    return it->get<std::string>();
}

// Unlike optionalText(), a wrong type is simply no value, so claim reading can go on to the next
// place.
std::optional<std::string> nonEmptyText(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    auto text = it->get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

// ---- life of a sign-in ----

OpenAiOAuth::OpenAiOAuth(Environment environment, Options options)
    : environment_(std::move(environment)), options_(std::move(options)) {}

// The listener's handler holds a pointer to this object, so its thread is joined before the
// members go.
OpenAiOAuth::~OpenAiOAuth() { reset(); }

// Ends whatever is running and leaves an empty state under a new generation. Waiters of an earlier
// sign-in wake, see the changed number and throw OAuthCancelled.
void OpenAiOAuth::reset() {
    std::unique_ptr<CallbackListener> closing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing = std::move(listener_);
        listening_ = false;
        completedCallback_.reset();
        cancelled_ = false;
        ++generation_;
    }
    changed_.notify_all();
    // Joined outside the lock: its thread may be waiting to report.
    closing.reset();
}

void OpenAiOAuth::stopListening(bool failCallbackWait) { stopListening(failCallbackWait, std::nullopt); }

// With failCallbackWait the wait ends as cancelled; without it only the listener goes and a
// recorded callback stays usable.
void OpenAiOAuth::stopListening(bool failCallbackWait, std::optional<std::uint64_t> login) {
    std::unique_ptr<CallbackListener> closing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A sign-in that was replaced must not stop its successor.
        if (login && *login != generation_) return;
        closing = std::move(listener_);
        listening_ = false;
        if (failCallbackWait) {
            // Replaces a callback that already came, so a cancel wins over it as long as it has
            // not been fetched.
            completedCallback_ = Result(std::make_exception_ptr(OAuthCancelled()));
            // Stays set until the next reset(), so a token exchange that has already begun is
            // stopped too.
            cancelled_ = true;
        }
    }
    changed_.notify_all();
    closing.reset();
}

void OpenAiOAuth::cancel() { stopListening(true); }

void OpenAiOAuth::complete(std::uint64_t login, Result result) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A listener that was stopped, or belongs to an earlier sign-in, no
        // longer decides anything.
        if (login != generation_ || !listening_) return;
        completedCallback_ = std::move(result);
        // Its sockets are closed already; the object is joined later, never
        // from its own thread.
        listening_ = false;
    }
    changed_.notify_all();
}

bool OpenAiOAuth::cancelledSince(std::uint64_t login) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return login != generation_ || cancelled_;
}

void OpenAiOAuth::startListener(std::uint64_t login, const std::string& expectedState) {
    std::unique_ptr<CallbackListener> previous;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (login != generation_ || cancelled_) throw OAuthCancelled();
        previous = std::move(listener_);
        // Set before the new listener exists, since its thread may deliver a callback before the
        // object is stored in listener_, and complete() ignores results while this is false.
        listening_ = true;
    }
    // Destroyed outside the lock, as its thread may want it in complete(), and before the new
    // bind, which may need the same port.
    previous.reset();
    CallbackListener::Options listenerOptions;
    listenerOptions.port = options_.port;
    listenerOptions.idleLimit = options_.idleLimit;
    auto listener = std::make_unique<CallbackListener>(
        expectedState, listenerOptions, [this, login](Result result) { complete(login, std::move(result)); });
    bool stale;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // During the bind listener_ was empty, so a cancel had nothing to close; this second look
        // catches it.
        stale = login != generation_ || cancelled_;
        if (!stale) listener_ = std::move(listener);
    }
    if (stale) {
        listener.reset();  // cancelled while binding
        throw OAuthCancelled();
    }
}

std::uint16_t OpenAiOAuth::listeningPort() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Both are checked: listening_ turns true before listener_ is stored, and listener_ stays
    // after its callback has come.
    return listener_ && listening_ ? listener_->port() : 0;
}

// Blocks until a result, a replacement or the deadline. A result recorded before the call is taken
// at once, even past the deadline, because the condition is tested first.
OAuthCallback OpenAiOAuth::waitForCallback(std::uint64_t login, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool decided =
        changed_.wait_until(lock, deadline, [&] { return completedCallback_.has_value() || generation_ != login; });
    // Looked at first: reset() has cleared completedCallback_, so after a replacement there may be
    // nothing to read.
    if (generation_ != login) throw OAuthCancelled();
    if (!decided) {
        // stopListening() takes the same mutex, which cannot be locked twice by one thread.
        lock.unlock();
        stopListening(true, login);
        throw OAuthError::timedOut();
    }
    // The result stays recorded: a callback that came before the wait is not lost.
    const Result result = *completedCallback_;
    if (const auto* callback = std::get_if<OAuthCallback>(&result)) return *callback;
    lock.unlock();
    stopListening(true, login);
    std::rethrow_exception(std::get<std::exception_ptr>(result));
}

std::uint64_t OpenAiOAuth::beginLogin() {
    reset();
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

OpenAiOAuth::RefreshTokenResult OpenAiOAuth::startLogin() { return startLogin(beginLogin()); }

OpenAiOAuth::RefreshTokenResult OpenAiOAuth::startLogin(std::uint64_t login) {
    const auto& config = environment_.config;
    AppLog::notice("startLogin: begin (client_id=" + config.clientID + ")", kCategory);
    // Stays here until the exchange; the browser gets only the challenge, its hash.
    const std::string verifier = makeCodeVerifier();
    const std::string challenge = codeChallenge(verifier);
    AppLog::info("PKCE: verifier_ready=true challenge_ready=true method=S256", kCategory);
    const std::string state = makeState();
    AppLog::info("state nonce generated", kCategory);

    try {
        startListener(login, state);
    } catch (const std::exception& e) {
        AppLog::error("listener bind failed: " + logDescription(e), kCategory);
        throw;
    }
    AppLog::notice("listener bound on 127.0.0.1:" + std::to_string(listeningPort()), kCategory);
    // The time limit runs from here, before the browser opens.
    const auto deadline = std::chrono::steady_clock::now() + options_.callbackTimeout;

    const std::string url = authorizeURL(config, challenge, state);
    const std::string host = urlHost(url);
    const auto pathStart = url.find('/', url.find("://") + 3);
    // Leaves the query, which holds the state and challenge, out of the log. With the default host
    // the path starts at 23 and the question mark stands at 39, so 16 characters remain:
    // "/oauth/authorize".
    const std::string path =
        pathStart == std::string::npos ? std::string() : url.substr(pathStart, url.find('?') - pathStart);
    AppLog::notice("opening default browser: " + (host.empty() ? std::string("?") : host) + path, kCategory);
    const bool opened = options_.openBrowser && options_.openBrowser(url);
    if (!opened) {
        AppLog::error("NSWorkspace.shared.open returned false - default browser failed to launch", kCategory);
        stopListening(true, login);
        throw OAuthError::network("Could not open the default browser.");
    }
    AppLog::notice("default browser opened OK, awaiting callback (timeout=" +
                       std::to_string(options_.callbackTimeout.count()) + "s)",
                   kCategory);

    OAuthCallback callback;
    try {
        callback = waitForCallback(login, deadline);
    } catch (const std::exception& e) {
        AppLog::error("callback wait failed: " + logDescription(e), kCategory);
        throw;
    }
    AppLog::notice(std::string("callback received: code_present=") + flag(!callback.code.empty()), kCategory);

    TokenResponse response;
    try {
        response = exchangeCode(login, callback.code, verifier);
    } catch (const std::exception& e) {
        AppLog::error("token exchange failed: " + logDescription(e), kCategory);
        throw;
    }
    AppLog::notice(std::string("token exchange OK: access_present=") + flag(!response.accessToken.empty()) +
                       " refresh_present=" + flag(response.refreshToken.has_value()) +
                       " id_token_present=" + flag(present(response.idToken)) +
                       " expires_in_present=" + flag(response.expiresIn.has_value()),
                   kCategory);

    std::optional<std::string> accountId;
    try {
        // A sign-in needs an identity token that can be read; an account id may be missing from
        // it.
        if (!present(response.idToken)) throw OAuthError::jwtDecodeFailed();
        accountId = accountIDFromClaims(decodeJWTClaims(*response.idToken), config.authClaimName);
    } catch (const std::exception& e) {
        AppLog::error("JWT decode failed: " + logDescription(e), kCategory);
        throw;
    }
    AppLog::notice(std::string("JWT decoded OK: account_id_present=") + flag(accountId.has_value()), kCategory);
    // No account id becomes empty text here, whereas refresh() passes on the missing value.
    return {response.accessToken, response.refreshToken, accountId.value_or("")};
}

OpenAiOAuth::TokenResponse OpenAiOAuth::exchangeCode(std::uint64_t login, const std::string& code,
                                                     const std::string& verifier) {
    const auto answer = postToTokenEndpoint(environment_.config, exchangeFormBody(environment_.config, code, verifier),
                                            [this, login] { return cancelledSince(login); });
    return handleTokenAnswer(environment_, answer, "token exchange", kExchangePurpose,
                             std::string("niepoprawny JSON z token endpoint"));
}

// Needs no object and no listener. The account id is optional here: if neither token yields one,
// the refresh still succeeds.
OpenAiOAuth::RefreshTokenResult OpenAiOAuth::refresh(const Environment& environment, const std::string& refreshToken,
                                                     const std::function<bool()>& cancelled) {
    const std::string token = trimmed(refreshToken);
    if (token.empty()) throw OAuthError::exchangeFailed("missing refresh_token");
    const auto answer = postToTokenEndpoint(environment.config, refreshFormBody(environment.config, token), cancelled);
    const auto response = handleTokenAnswer(environment, answer, "token refresh", kRefreshPurpose, std::nullopt);
    return {response.accessToken, response.refreshToken,
            accountIDFromResponse(response, environment.config.authClaimName)};
}

// ---- stateless helpers ----

std::vector<std::uint8_t> OpenAiOAuth::randomBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // A zero count skips the call; a failing generator throws, so no predictable bytes are handed
    // on.
    if (count && RAND_bytes(bytes.data(), int(count)) != 1)
        throw std::runtime_error("The system's random generator failed.");
    return bytes;
}

// The URL alphabet without padding: the bytes FB FF are "+/8=" in base64 and "-_8" here.
std::string OpenAiOAuth::base64URL(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (char c : platform::base64Encode(bytes.data(), bytes.size())) {
        if (c == '+') out += '-';
        else if (c == '/') out += '_';
        else if (c != '=') out += c;
    }
    return out;
}

// 32 bytes become 44 base64 characters, 43 without the padding, which is the shortest verifier
// PKCE allows.
std::string OpenAiOAuth::makeCodeVerifier() { return base64URL(randomBytes(32)); }

// Hashes the verifier's text as sent, not the random bytes behind it; the server repeats this on
// the exchanged verifier and compares.
std::string OpenAiOAuth::codeChallenge(const std::string& verifier) {
    std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_Digest(verifier.data(), verifier.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed.");
    // The buffer has room for the longest digest; uncut, the zeros after the 32 bytes of SHA-256
    // would be encoded too.
    digest.resize(length);
    return base64URL(digest);
}

std::string OpenAiOAuth::makeState() { return base64URL(randomBytes(16)); }

std::string OpenAiOAuth::authorizeURL(const OAuthConfig& config, const std::string& challenge,
                                      const std::string& state) {
    // Query encoding: unreserved and these characters stay; the rest is escaped.
    auto encode = [](const std::string& value) {
        // Leaves out &, =, # and %, so a value cannot end its own field; a space becomes %20.
        static const std::string keep = "-._~!$'()*+,;:@/?";
        std::string out;
        // unsigned matters: isalnum() does not take arbitrary negative values, and the shifts
        // below need 0 to 255. Byte C5 gives the digits at 12 and 5, so %C5.
        for (unsigned char c : value) {
            if (std::isalnum(c) || keep.find(char(c)) != std::string::npos) {
                out += char(c);
            } else {
                static const char* hex = "0123456789ABCDEF";
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    };
    // redirect_uri must be the same text that exchangeFormBody() sends later; the server compares
    // them.
    const std::pair<const char*, std::string> items[] = {
        {"response_type", "code"},
        {"client_id", config.clientID},
        {"redirect_uri", OAuthConfig::redirectURI},
        {"scope", OAuthConfig::scope},
        {"code_challenge", challenge},
        {"code_challenge_method", "S256"},
        {"state", state},
        {"id_token_add_organizations", "true"},
        {"codex_cli_simplified_flow", "true"},
        {"originator", "opencode"},
    };
    std::string url = config.authorizeURL();
    char separator = '?';
    for (const auto& [name, value] : items) {
        url += separator;
        url += name;
        url += '=';
        url += encode(value);
        separator = '&';
    }
    return url;
}

// Stricter than the query encoding: a plus sign would be read as a space in a form, so "a+b"
// becomes "a%2Bb".
std::string OpenAiOAuth::formField(const std::string& name, const std::string& value) {
    auto encode = [](const std::string& text) {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : text) {
            if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
                out += char(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    };
    return encode(name) + "=" + encode(value);
}

std::string OpenAiOAuth::exchangeFormBody(const OAuthConfig& config, const std::string& code,
                                          const std::string& verifier) {
    return formField("grant_type", "authorization_code") + "&" + formField("code", code) + "&" +
           formField("code_verifier", verifier) + "&" + formField("redirect_uri", OAuthConfig::redirectURI) + "&" +
           formField("client_id", config.clientID);
}

std::string OpenAiOAuth::refreshFormBody(const OAuthConfig& config, const std::string& refreshToken) {
    return formField("grant_type", "refresh_token") + "&" + formField("refresh_token", refreshToken) + "&" +
           formField("client_id", config.clientID);
}

// Only access_token is required; the other fields read here may be missing or null, but one with
// the wrong type fails the whole response. Unknown fields are ignored.
OpenAiOAuth::TokenResponse OpenAiOAuth::readTokenResponse(const std::string& body) {
    const json value = json::parse(body);  // throws parse_error with the reader's text
    if (!value.is_object()) throw std::runtime_error("The token response is not a JSON object.");
    TokenResponse response;
    auto access = value.find("access_token");
    if (access == value.end() || access->is_null()) throw std::runtime_error("No value for \"access_token\".");
    if (!access->is_string()) throw std::runtime_error("The value for \"access_token\" is not text.");
    response.accessToken = access->get<std::string>();
    response.refreshToken = optionalText(value, "refresh_token");
    response.idToken = optionalText(value, "id_token");
    response.tokenType = optionalText(value, "token_type");
    if (auto it = value.find("expires_in"); it != value.end() && !it->is_null()) {
        // 3600 and 3600.0 are both taken as 3600; 3600.5 and the text "3600" are refused.
        if (it->is_number_integer()) {
            response.expiresIn = it->get<std::int64_t>();
        } else if (it->is_number_float() && it->get<double>() == std::floor(it->get<double>())) {
            response.expiresIn = std::int64_t(it->get<double>());
        } else {
            throw std::runtime_error("The value for \"expires_in\" is not a whole number.");
        }
    }
    return response;
}

// Reads the middle of the three parts of a token. A wrong shape gives jwtDecodeFailed, and a
// payload that is not JSON gives OAuthJsonError.
json OpenAiOAuth::decodeJWTClaims(const std::string& token) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= token.size()) {
        const auto dot = token.find('.', start);
        auto piece = token.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!piece.empty()) pieces.push_back(std::move(piece));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (pieces.size() != 3) throw OAuthError::jwtDecodeFailed();
    std::string payload = pieces[1];
    // Undoes base64URL() for the decoder: the standard alphabet returns, and a payload of 10
    // characters gets two equals signs to reach 12.
    for (char& c : payload) {
        if (c == '-') c = '+';
        else if (c == '_') c = '/';
    }
    while (payload.size() % 4 != 0) payload += '=';
    const auto bytes = platform::base64DecodeStrict(payload);
    if (!bytes) throw OAuthError::jwtDecodeFailed();
    json claims;
    try {
        claims = json::parse(bytes->begin(), bytes->end());
    } catch (const json::exception& e) {
        // The id is the library's number for the kind of failure, and the only part of it that
        // logDescription() writes.
        throw OAuthJsonError(e.id, e.what());
    }
    if (!claims.is_object()) throw OAuthError::jwtDecodeFailed();
    return claims;
}

// Looks in three places and takes the first non-empty text: the top level, the object under
// claimName, then the first organization.
std::optional<std::string> OpenAiOAuth::accountIDFromClaims(const json& claims, const std::string& claimName) {
    if (!claims.is_object()) return std::nullopt;
    if (auto id = nonEmptyText(claims, "chatgpt_account_id")) return id;
    if (auto auth = claims.find(claimName); !claimName.empty() && auth != claims.end() && auth->is_object()) {
        if (auto id = nonEmptyText(*auth, "chatgpt_account_id")) return id;
    }
    if (auto orgs = claims.find("organizations"); orgs != claims.end() && orgs->is_array() && !orgs->empty()) {
        // A single entry that is no object rules out the whole list.
        const bool allObjects = std::all_of(orgs->begin(), orgs->end(), [](const json& o) { return o.is_object(); });
        if (allObjects) {
            const json& first = orgs->front();
            if (auto id = first.find("id"); id != first.end()) {
                if (!id->is_string()) return std::nullopt;
                if (!id->get<std::string>().empty()) return id->get<std::string>();
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> OpenAiOAuth::accountIDFromIdToken(const std::string& token, const std::string& claimName) {
    return accountIDFromClaims(decodeJWTClaims(token), claimName);
}

// Tries the identity token, then the access token. A token that is missing or cannot be read
// counts as having no id, since an access token need not be a JWT and the refresh itself has
// succeeded.
std::optional<std::string> OpenAiOAuth::accountIDFromResponse(const TokenResponse& response,
                                                              const std::string& claimName) {
    auto fromToken = [&](const std::optional<std::string>& token) -> std::optional<std::string> {
        if (!present(token)) return std::nullopt;
        try {
            return accountIDFromIdToken(*token, claimName);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    if (auto id = fromToken(response.idToken)) return id;
    return fromToken(response.accessToken);
}

}  // namespace corvane
