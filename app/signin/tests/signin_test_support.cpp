/*
 * Plays the other side of a sign-in with blocking POSIX sockets and builds the data the tests feed
 * in. browse() makes a whole exchange: BrowserConnection connects, sends the text from
 * getRequest() and reads until the listener closes. PortBlocker occupies a port in the same style.
 * Both classes own one descriptor, use -1 for "no socket" and never throw, so a test has to ask
 * connected() or ok(). The remaining helpers make identity tokens, pick values out of addresses
 * and point the client at the test server.
 */
#include "app/signin/tests/signin_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "app/signin/OpenAiOAuth.h"

namespace corvane::testing {

BrowserConnection::BrowserConnection(std::uint16_t port, bool ipv6) {
    fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    int rc;
    if (ipv6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        a.sin6_addr = in6addr_loopback;
        rc = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        rc = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // Back to -1 on failure: connected() then says no, send() and readAll() do nothing, and the
    // destructor has nothing to close.
    if (rc != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

BrowserConnection::~BrowserConnection() {
    if (fd_ >= 0) ::close(fd_);
}

// One ::send() may take only part of the bytes, so it loops from where the last one stopped.
// MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE could end
// the test process.
void BrowserConnection::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        const auto n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += std::size_t(n);
    }
}

std::string BrowserConnection::readAll() {
    std::string out;
    char buffer[4096];
    while (fd_ >= 0) {
        pollfd p{fd_, POLLIN, 0};
        // The 20 s apply to each wait, so they start anew after every chunk. A timeout is not
        // reported: the caller gets what has come so far, perhaps an empty string.
        if (::poll(&p, 1, 20'000) <= 0) break;
        const auto n = ::recv(fd_, buffer, sizeof buffer, 0);
        // 0 means that the peer closed in an orderly way and a negative value is an error such as
        // a reset; both end the answer.
        if (n <= 0) break;
        out.append(buffer, std::size_t(n));
    }
    return out;
}

std::string browse(std::uint16_t port, const std::string& request) {
    BrowserConnection c(port);
    c.send(request);
    // Returns promptly only because the listener closes after its answer; a connection kept open
    // would cost the full wait.
    return c.readAll();
}

std::string getRequest(const std::string& target) {
    // The target goes in as it is, so callers must percent-encode it themselves.
    return "GET " + target + " HTTP/1.1\r\nHost: localhost:1455\r\nAccept: text/html\r\n\r\n";
}

PortBlocker::PortBlocker(std::uint16_t port, bool ipv6) : port_(port) {
    fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    int rc;
    if (ipv6) {
        int only = 1;
        ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        a.sin6_addr = in6addr_loopback;
        rc = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        rc = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc != 0 || ::listen(fd_, 4) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // With port 0 the system chose the number during bind, so it has to be asked for.
    // sockaddr_storage has room for either address family.
    if (port_ == 0) {
        sockaddr_storage s{};
        socklen_t len = sizeof s;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&s), &len);
        port_ = ntohs(s.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&s)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&s)->sin_port);
    }
}

PortBlocker::~PortBlocker() {
    if (fd_ >= 0) ::close(fd_);
}

OpenAiOAuth::Environment loopbackEnvironment(const HttpsTestServer& server,
                                             std::shared_ptr<ConnectionAuditRecorder> audit) {
    OpenAiOAuth::Environment environment;
    environment.config.baseURL = server.baseUrl();
    // The client trusts the test server's certificate through this file.
    environment.config.caFile = server.caFilePath();
    environment.config.clientID = "app_ABCDEFGHIJKLMNOPQRSTUVWX";
    environment.config.authClaimName = "https://identity.example/auth";
    environment.config.projectURL = "https://project.example";
    environment.audit = std::move(audit);
    return environment;
}

std::string base64UrlText(const std::string& bytes) {
    return OpenAiOAuth::base64URL(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::string makeJwt(const std::string& claimsJson) {
    // The last piece is the same constant in every token, so tokens differ only in their claims.
    return base64UrlText(R"({"alg":"RS256","typ":"JWT"})") + "." + base64UrlText(claimsJson) + ".c2lnbmF0dXJl";
}

std::optional<std::string> queryValue(const std::string& url, const std::string& name) {
    const auto q = url.find('?');
    if (q == std::string::npos) return std::nullopt;
    std::size_t start = q + 1;
    // Goes through the items from left to right and returns the first match. For "u?a&b=2" it cuts
    // "a" at 2 to 3, then "b=2" from 4: "a" gives an empty string, "b" gives "2", and another name
    // gives nullopt. The <= lets an empty item after a final '&' be looked at too.
    while (start <= url.size()) {
        auto end = url.find('&', start);
        const auto item = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const auto eq = item.find('=');
        if (item.substr(0, eq) == name) return eq == std::string::npos ? std::string() : item.substr(eq + 1);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace corvane::testing
