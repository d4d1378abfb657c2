#pragma once
// The one network operation of relay publishing: an HTTPS POST of the
// five-member body to "<base>/v1/snapshot/put", signed with HMAC-SHA256 over
// "<timestamp>.<body>", and the error type every relay failure is told in.

#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shared/privacy/ConnectionAudit.h"
#include "shared/relay/RelayCrypto.h"

namespace corvane::relay {

using RelayClock = std::chrono::system_clock;

// A failure of relay publishing: one of the publisher's own (domain "relay"),
// a transport failure in the URL-loading codes (domain "url-loading"), or a
// sealing failure (domain "crypto"); possibly with the error beneath it.
struct RelayError {
    static constexpr const char* sinkDomain = "relay";
    static constexpr const char* urlLoadingDomain = "url-loading";
    static constexpr const char* cryptoDomain = "crypto";
    static constexpr const char* transportDomain = "curl";

    // URL-loading codes.
    static constexpr int cancelled = -999;
    static constexpr int timedOut = -1001;
    static constexpr int cannotFindHost = -1003;
    static constexpr int cannotConnectToHost = -1004;
    static constexpr int networkConnectionLost = -1005;
    static constexpr int dnsLookupFailed = -1006;
    static constexpr int notConnectedToInternet = -1009;
    static constexpr int badServerResponse = -1011;
    static constexpr int secureConnectionFailed = -1200;
    static constexpr int unknown = -1;

    // The publisher's own cases.
    enum class Sink { relayRejected = 1, relayBodyEncodingFailed, relayAuthKeyInvalid, relayIdentityStorageUnavailable };

    std::string domain;
    int code = 0;
    std::string description;
    std::optional<int> httpStatus;  // relayRejected only
    std::shared_ptr<const RelayError> underlying;

    static RelayError sink(Sink which, std::optional<int> httpStatus = std::nullopt);
    static RelayError urlLoading(int code, std::shared_ptr<const RelayError> underlying = nullptr);
    bool is(Sink which) const { return domain == sinkDomain && code == static_cast<int>(which); }
};

// The error and up to three levels beneath it are examined.
bool isOfflineRelayError(const RelayError& error, int depth = 0);
bool isTransientRelayError(const RelayError& error, int depth = 0);

// "2025-01-31T08:15:30.250Z" and "2025-01-31T08:15:30Z", UTC.
std::string isoMillisecondsText(RelayClock::time_point t);
std::string isoSecondsText(RelayClock::time_point t);

struct CloudSnapshotRelayPutPayload {
    std::string accountId;
    std::string relayAuthKey;
    std::string writerFingerprint;
    std::string ciphertextBase64;
    std::string writtenAt;
    // Compact JSON with the five string members; none when a text is not UTF-8.
    std::optional<std::string> encode() const;
};

// True while an interface other than loopback is up.
bool hasNonLoopbackInterface();

struct RelayUploadOptions {
    std::chrono::milliseconds timeout{8000};
    // The test CA (CORVANE_TEST_CA_FILE, honoured in test mode only).
    std::string caFile = defaultCaFile();
    std::function<bool()> networkUp = hasNonLoopbackInterface;
    // The time the request is built, for its timestamp header.
    std::function<RelayClock::time_point()> now = [] { return RelayClock::now(); };
    // True ends the upload (checked every 50 ms while it runs), as the end
    // of the process does.
    std::function<bool()> cancelled;

    static std::string defaultCaFile();
};

// Posts `body` signed with `authKey`. None when the relay answered 2xx.
// Every attempt leaves one entry (purpose "Off-LAN relay upload") in `audit`;
// one cancelled before it began makes none.
// Blocking; never on the GUI thread.
std::optional<RelayError> makeRelayPutRequest(const std::string& body, const QUrl& baseURL, const Bytes& authKey,
                                              const RelayUploadOptions& options, ConnectionAuditRecorder* audit);

// The audit entries' host: the base URL's host, or "unknown".
std::string relayAuditHost(const QUrl& baseURL);
inline constexpr const char* kRelayAuditPurpose = "Off-LAN relay upload";

}  // namespace corvane::relay
