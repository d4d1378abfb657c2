/*
 * Encodes the snapshot body as JSON, signs it, posts it over HTTPS with libcurl and reports the
 * outcome as no value or a RelayError. The text that encode() returns is signed and sent byte for
 * byte, so it must not be reformatted in between. A failed transfer gives a two-level error: a
 * URL-loading code outside, libcurl's own code and text beneath. The classifiers walk that chain
 * to tell offline and transient failures from the rest.
 */
#include "app/relay/RelayUpload.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/base/background_work.h"
#include "shared/bindings/BridgeRuntime.h"
#include "shared/model/CurlTransfer.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane::relay {

namespace {

const char* urlLoadingText(int code) {
    switch (code) {
        case RelayError::cancelled: return "cancelled";
        case RelayError::timedOut: return "The request timed out.";
        case RelayError::cannotFindHost: return "A server with the specified hostname could not be found.";
        case RelayError::cannotConnectToHost: return "Could not connect to the server.";
        case RelayError::networkConnectionLost: return "The network connection was lost.";
        case RelayError::dnsLookupFailed: return "The DNS lookup failed.";
        case RelayError::notConnectedToInternet: return "The Internet connection appears to be offline.";
        case RelayError::badServerResponse: return "The server returned a bad response.";
        case RelayError::secureConnectionFailed:
            return "An SSL error has occurred and a secure connection to the server cannot be made.";
        default: return "An unknown network error occurred.";
    }
}

// The choice made here decides whether a failure counts as transient: an empty reply
// (CURLE_GOT_NOTHING) becomes a lost connection and does, a certificate failure does not.
int urlLoadingCode(CURLcode code) {
    switch (code) {
        case CURLE_ABORTED_BY_CALLBACK: return RelayError::cancelled;
        case CURLE_OPERATION_TIMEDOUT: return RelayError::timedOut;
        case CURLE_COULDNT_RESOLVE_HOST: return RelayError::cannotFindHost;
        case CURLE_COULDNT_CONNECT: return RelayError::cannotConnectToHost;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE: return RelayError::networkConnectionLost;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM: return RelayError::secureConnectionFailed;
        default: return RelayError::unknown;
    }
}

// Tests the error itself, then its causes. Started at depth 0 it looks at four errors at most, so
// even a circular chain ends.
template <class Match>
bool walk(const RelayError& error, int depth, const Match& match) {
    if (depth > 3) return false;
    if (match(error)) return true;
    return error.underlying && walk(*error.underlying, depth + 1, match);
}

std::string utcText(RelayClock::time_point t, bool millis) {
    using namespace std::chrono;
    // Rounds down, not towards zero, so that the time of day stays non-negative before the epoch:
    // one millisecond before it gives 23:59:59.999 of the previous day.
    const auto ms = floor<milliseconds>(t);
    const auto day = floor<days>(ms);
    const year_month_day ymd{day};
    const hh_mm_ss<milliseconds> hms{ms - day};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()),
                  int(hms.seconds().count()));
    std::string text(buf);
    if (millis) {
        std::snprintf(buf, sizeof buf, ".%03d", int(hms.subseconds().count()));
        text += buf;
    }
    return text + "Z";
}

// Without a write function libcurl prints the response to standard output. Returning less than the
// full size would abort the transfer.
size_t discardBody(char*, size_t size, size_t count, void*) { return size * count; }

void initCurlOnce() {
    // Global set-up is not thread-safe in every libcurl build, so concurrent first uploads must
    // share one call.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The end of the process, or the caller's own reason.
bool uploadCancelled(const RelayUploadOptions& options) {
    return platform::backgroundWorkCancelled() || (options.cancelled && options.cancelled());
}

}  // namespace

// The status is kept as a number beside the text, so callers can pick out a 401 without parsing; a
// rejection without a status reads "HTTP 0".
RelayError RelayError::sink(Sink which, std::optional<int> httpStatus) {
    RelayError e{sinkDomain, static_cast<int>(which), {}, httpStatus, nullptr};
    switch (which) {
        case Sink::relayRejected:
            e.description = "relay rejected snapshot upload (HTTP " + std::to_string(httpStatus.value_or(0)) + ")";
            break;
        case Sink::relayBodyEncodingFailed: e.description = "relay publish body encoding failed"; break;
        case Sink::relayAuthKeyInvalid: e.description = "relay authentication key is invalid"; break;
        case Sink::relayIdentityStorageUnavailable:
            e.description = "relay account identity could not be persisted";
            break;
    }
    return e;
}

RelayError RelayError::urlLoading(int code, std::shared_ptr<const RelayError> underlying) {
    return RelayError{urlLoadingDomain, code, urlLoadingText(code), std::nullopt, std::move(underlying)};
}

bool isOfflineRelayError(const RelayError& error, int depth) {
    return walk(error, depth, [](const RelayError& e) {
        return e.domain == RelayError::urlLoadingDomain && e.code == RelayError::notConnectedToInternet;
    });
}

// Being offline, cancellation, TLS failures and HTTP rejections are not transient. The domain is
// compared first because a code has meaning only within its own domain.
bool isTransientRelayError(const RelayError& error, int depth) {
    return walk(error, depth, [](const RelayError& e) {
        if (e.domain != RelayError::urlLoadingDomain) return false;
        switch (e.code) {
            case RelayError::timedOut:
            case RelayError::cannotFindHost:
            case RelayError::cannotConnectToHost:
            case RelayError::networkConnectionLost:
            case RelayError::dnsLookupFailed: return true;
            default: return false;
        }
    });
}

std::string isoMillisecondsText(RelayClock::time_point t) { return utcText(t, true); }
std::string isoSecondsText(RelayClock::time_point t) { return utcText(t, false); }

std::optional<std::string> CloudSnapshotRelayPutPayload::encode() const {
    // dump() throws on malformed UTF-8; this check turns that case into an empty result.
    for (const std::string* text : {&accountId, &relayAuthKey, &writerFingerprint, &ciphertextBase64, &writtenAt}) {
        if (!isValidUtf8(*text)) return std::nullopt;
    }
    // The ordered type writes the keys in the order they are added; the plain one would sort them.
    nlohmann::ordered_json body;
    body["account_id"] = accountId;
    body["relay_auth_key"] = relayAuthKey;
    body["writer_fingerprint"] = writerFingerprint;
    body["ciphertext_b64"] = ciphertextBase64;
    body["written_at"] = writtenAt;
    return body.dump();
}

bool hasNonLoopbackInterface() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return true;  // unknown: not offline
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
        // An interface without an address has a null ifa_addr, so that is tested before the
        // family. Any IPv4 or IPv6 address counts, even a link-local one: true does not prove that
        // the Internet can be reached.
        up = (a->ifa_flags & IFF_UP) && !(a->ifa_flags & IFF_LOOPBACK) && a->ifa_addr &&
             (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6);
    }
    ::freeifaddrs(list);
    return up;
}

std::string RelayUploadOptions::defaultCaFile() {
    // Outside test mode the variable is not looked at, and the empty result leaves libcurl's
    // default certificate authorities in use.
    if (CorvaneStorageContext::current().mode() != CorvaneStorageContext::Mode::test) return {};
    const char* file = std::getenv("CORVANE_TEST_CA_FILE");
    return file ? file : "";
}

std::string relayAuditHost(const QUrl& baseURL) {
    const QString host = baseURL.host();
    return host.isEmpty() ? "unknown" : host.toStdString();
}

// Blocks the calling thread until the transfer ends. No value means a 2xx answer.
std::optional<RelayError> makeRelayPutRequest(const std::string& body, const QUrl& baseURL, const Bytes& authKey,
                                              const RelayUploadOptions& options, ConnectionAuditRecorder* audit) {
    const std::string host = relayAuditHost(baseURL);
    auto record = [&](const char* outcome) {
        if (audit) audit->record(host, kRelayAuditPurpose, outcome, std::nullopt);
    };

    // Taken once, since the same text is both signed and sent as a header; a second reading of the
    // clock could differ and break the signature.
    const std::string timestamp = isoSecondsText(options.now());
    std::string message = timestamp + "." + body;
    const std::string signature = lowerHex(hmacSha256(authKey, bytesOf(message)));

    QUrl url = baseURL;
    QString path = url.path();
    // Base paths "/api" and "/api/" both lead to "/api/v1/snapshot/put".
    if (!path.endsWith('/')) path += '/';
    url.setPath(path + QStringLiteral("v1/snapshot/put"));
    const std::string target = url.toString(QUrl::FullyEncoded).toStdString();

    // Returns without an audit record, as no connection has been attempted yet.
    if (uploadCancelled(options)) return RelayError::urlLoading(RelayError::cancelled);
    initCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        record("error");
        return RelayError::urlLoading(RelayError::unknown);
    }
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/json");
    headers = curl_slist_append(headers, ("X-Corvane-Timestamp: " + timestamp).c_str());
    headers = curl_slist_append(headers, ("X-Corvane-Signature: " + signature).c_str());
    // A header with no value removes the one libcurl would add: larger bodies would otherwise wait
    // for a "100 Continue" answer first.
    headers = curl_slist_append(headers, "Expect:");
    // libcurl keeps a pointer to the list and does not copy it, so this owner must live until the
    // transfer is over.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, curl_slist_free_all);
    char errorText[CURL_ERROR_SIZE] = {0};

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, target.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // Also kept by pointer: the body must stay unchanged during the transfer. The explicit size
    // below spares libcurl from looking for a terminating zero.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    // The body carries the relay key, so it is not sent on to a redirect's target; a 302 ends as a
    // rejection below.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate's name to match the host.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.caFile.c_str());
    // Keeps libcurl from using signals for timeouts, which is unsuitable off the main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discardBody);

    const CURLcode result = http::performUnlessCancelled(c, [&options] { return uploadCancelled(options); });
    if (result != CURLE_OK) {
        record("error");
        auto transport = std::make_shared<RelayError>(RelayError{
            RelayError::transportDomain, static_cast<int>(result),
            errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(result)), std::nullopt, nullptr});
        // Interfaces are looked at after a failure, and not for a cancellation. With none up, an
        // unresolved host is reported as offline, which takes it out of the transient failures.
        const bool offline = result != CURLE_ABORTED_BY_CALLBACK && options.networkUp && !options.networkUp();
        return RelayError::urlLoading(offline ? RelayError::notConnectedToInternet : urlLoadingCode(result),
                                      std::move(transport));
    }
    // An HTTP error status still arrives here as CURLE_OK, since libcurl is not told to fail on
    // it; 204 passes, 401 and 500 are rejections.
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status <= 0) {
        record("error");
        return RelayError::urlLoading(RelayError::badServerResponse);
    }
    if (status >= 200 && status <= 299) {
        record("ok");
        return std::nullopt;
    }
    record("error");
    return RelayError::sink(RelayError::Sink::relayRejected, static_cast<int>(status));
}

}  // namespace corvane::relay
