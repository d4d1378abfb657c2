// A plain-socket "browser" for the loopback listener, identity tokens, and a
// recording audit log.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/signin/OpenAiOAuth.h"
#include "shared/privacy/ConnectionAudit.h"
#include "testing/https_test_server.h"

namespace corvane::testing {

struct AuditEntry {
    std::string host, purpose, outcome;
    std::optional<int> statusCode;
    bool operator==(const AuditEntry&) const = default;
};

class RecordingAudit final : public ConnectionAuditRecorder {
public:
    void record(const std::string& host, const std::string& purpose, const std::string& outcome,
                std::optional<int> statusCode) override {
        std::lock_guard<std::mutex> guard(lock_);
        entries_.push_back({host, purpose, outcome, statusCode});
    }
    std::vector<AuditEntry> entries() const {
        std::lock_guard<std::mutex> guard(lock_);
        return entries_;
    }

private:
    mutable std::mutex lock_;
    std::vector<AuditEntry> entries_;
};

// The identity service played by `server`, with fixed test settings.
OpenAiOAuth::Environment loopbackEnvironment(const HttpsTestServer& server, std::shared_ptr<ConnectionAuditRecorder> audit);

// One TCP connection to the loopback listener.
class BrowserConnection {
public:
    // Connects to 127.0.0.1 (or ::1); check connected().
    explicit BrowserConnection(std::uint16_t port, bool ipv6 = false);
    ~BrowserConnection();
    BrowserConnection(const BrowserConnection&) = delete;
    BrowserConnection& operator=(const BrowserConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    void send(const std::string& bytes);
    // Everything until the peer closes (or 20 s pass).
    std::string readAll();

private:
    int fd_ = -1;
};

// Sends one request and returns the whole answer.
std::string browse(std::uint16_t port, const std::string& request);
std::string getRequest(const std::string& target);  // "GET <target> HTTP/1.1" with a host header

// A listening socket on 127.0.0.1 or ::1 that keeps the port taken.
class PortBlocker {
public:
    PortBlocker(std::uint16_t port, bool ipv6);
    ~PortBlocker();
    bool ok() const { return fd_ >= 0; }
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// "<base64url header>.<base64url claims>.sig".
std::string makeJwt(const std::string& claimsJson);
std::string base64UrlText(const std::string& bytes);

// The value of a query parameter of an address (no decoding).
std::optional<std::string> queryValue(const std::string& url, const std::string& name);

}  // namespace corvane::testing
