#pragma once

// Blocking clients for the LAN daemon's hostile-network tests and attack
// benchmark: raw TCP, TLS (OpenSSL, HTTP/1.1 or HTTP/2 by ALPN), hand-made
// HTTP/2 frames and an HPACK decoder for the answers. Every read and write
// has a time limit, so a server that stops answering fails the test
// instead of hanging it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nghttp2/nghttp2.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace corvane::testing {

using namespace std::chrono_literals;

// A TCP connection to 127.0.0.1:port from `source` (any 127.x.y.z); -1 on
// failure. `nagle`: small writes wait for the peer's acknowledgement of the
// last, as a client that leaves TCP_NODELAY off.
inline int tcp_connect(std::uint16_t port, const char* source = nullptr, int receiveBuffer = 0, bool nagle = false) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int one = 1;
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (source) {
        // The port is chosen at connect, for this destination only: otherwise
        // every server on the machine shares one pool of ports per source,
        // and one attack's closed connections (waiting out their close)
        // starve the next server's of the same source.
        ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &local.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    if (!nagle) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// True once the peer has closed `fd` (read gives 0 or an error) within `limit`.
inline bool tcp_closed_within(int fd, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(1, left.count()))) <= 0) continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
    }
    return false;
}

// The peer has not closed `fd`: nothing to read yet, or bytes waiting (not consumed).
inline bool tcp_still_open(int fd) {
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

// A TCP relay on 127.0.0.1 that holds every byte for `delay` each way, as a
// phone on Wi-Fi is that far; its connections to 127.0.0.1:target come from
// `source`, with Nagle's algorithm on when `nagle` (they then write as the
// phone's own TCP would). One thread; it stops with the object.
class DelayingProxy {
public:
    DelayingProxy(std::uint16_t target, std::chrono::milliseconds delay, const char* source, bool nagle = false)
        : target_(target), delay_(delay), source_(source), nagle_(nagle) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(listener_, 64) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            port_ = ntohs(addr.sin_port);
        }
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    ~DelayingProxy() {
        thread_.request_stop();
        thread_.join();
        for (Link& l : links_) l.close();
        ::close(listener_);
    }
    DelayingProxy(const DelayingProxy&) = delete;
    DelayingProxy& operator=(const DelayingProxy&) = delete;

    std::uint16_t port() const { return port_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Pipe {
        std::deque<std::pair<Clock::time_point, std::string>> due;
        bool ended = false;  // the reading side closed; the writing side is shut once `due` is empty
        bool shut = false;
    };
    struct Link {
        int fd[2] = {-1, -1};  // client, server
        Pipe pipe[2];          // client to server, server to client
        bool broken = false;
        bool done() const { return broken || (pipe[0].shut && pipe[1].shut); }
        void close() {
            for (int& f : fd) {
                if (f >= 0) ::close(f);
                f = -1;
            }
        }
    };

    void run(std::stop_token stop) {
        char buf[65536];
        while (!stop.stop_requested()) {
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (Link& l : links_) {
                for (int side = 0; side < 2; ++side) fds.push_back({l.fd[side], short(l.pipe[side].ended ? 0 : POLLIN), 0});
            }
            ::poll(fds.data(), fds.size(), 2);
            if (fds[0].revents & POLLIN) accept();
            const auto now = Clock::now();
            for (Link& l : links_) {
                for (int side = 0; side < 2 && !l.broken; ++side) {
                    Pipe& p = l.pipe[side];
                    while (!p.ended) {
                        const ssize_t n = ::recv(l.fd[side], buf, sizeof buf, MSG_DONTWAIT);
                        if (n > 0) p.due.emplace_back(now + delay_, std::string(buf, static_cast<std::size_t>(n)));
                        else if (n == 0) p.ended = true;
                        else if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                        else l.broken = true, p.ended = true;
                    }
                    const int to = l.fd[1 - side];
                    while (!p.due.empty() && p.due.front().first <= now) {
                        std::string& bytes = p.due.front().second;
                        const ssize_t n = ::send(to, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                        if (n < 0) {
                            if (errno != EAGAIN && errno != EWOULDBLOCK) l.broken = true;
                            break;
                        }
                        bytes.erase(0, static_cast<std::size_t>(n));
                        if (bytes.empty()) p.due.pop_front();
                    }
                    if (p.ended && p.due.empty() && !p.shut) {
                        ::shutdown(to, SHUT_WR);
                        p.shut = true;
                    }
                }
            }
            for (Link& l : links_) {
                if (l.done()) l.close();
            }
            std::erase_if(links_, [](const Link& l) { return l.fd[0] < 0; });
        }
    }

    void accept() {
        while (true) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0) return;
            const int server = tcp_connect(target_, source_, 0, nagle_);
            if (server < 0) {
                ::close(client);
                continue;
            }
            ::fcntl(server, F_SETFL, ::fcntl(server, F_GETFL, 0) | O_NONBLOCK);
            const int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Link l;
            l.fd[0] = client;
            l.fd[1] = server;
            links_.push_back(std::move(l));
        }
    }

    std::uint16_t target_;
    std::chrono::milliseconds delay_;
    const char* source_;
    bool nagle_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<Link> links_;  // the thread's own
    std::jthread thread_;
};

class TlsClient {
public:
    // Connected and handshaken, or null; `why` then says which step failed.
    static std::unique_ptr<TlsClient> open(std::uint16_t port, const char* alpn = "http/1.1",
                                           const char* source = nullptr, int receiveBuffer = 0, bool nagle = false,
                                           std::string* why = nullptr) {
        errno = 0;
        const int fd = tcp_connect(port, source, receiveBuffer, nagle);
        if (fd < 0) {
            if (why) *why = std::string("connect: ") + std::strerror(errno);
            return nullptr;
        }
        auto client = std::unique_ptr<TlsClient>(new TlsClient(fd));
        if (!client->handshake(alpn, why)) return nullptr;
        return client;
    }

    ~TlsClient() {
        if (ssl_) SSL_free(ssl_);
        if (fd_ >= 0) ::close(fd_);
    }
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    int fd() const { return fd_; }

    // Writes all of `bytes` unless the peer stops reading for `limit`.
    bool send(std::string_view bytes, std::chrono::milliseconds limit = 5s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!bytes.empty()) {
            const int n = SSL_write(ssl_, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 16384)));
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            const int err = SSL_get_error(ssl_, n);
            if (err != SSL_ERROR_WANT_WRITE && err != SSL_ERROR_WANT_READ) return false;
            if (!waitFor(err == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN, end)) return false;
        }
        return true;
    }

    // What arrives within `limit`, or until `enough` holds or the peer closes.
    std::string read(std::chrono::milliseconds limit, const std::function<bool(const std::string&)>& enough = {}) {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::string out;
        char buf[16384];
        while (!(enough && enough(out))) {
            const int n = SSL_read(ssl_, buf, sizeof buf);
            if (n > 0) {
                out.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            const int err = SSL_get_error(ssl_, n);
            if (err == SSL_ERROR_ZERO_RETURN) {
                closeNotify_ = true;
                closed_ = true;
                break;
            }
            if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
                closed_ = true;
                break;
            }
            if (!waitFor(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, end)) break;
        }
        return out;
    }

    // Reads until the peer closes; true when it did within `limit`.
    bool closedWithin(std::chrono::milliseconds limit) {
        read(limit, [this](const std::string&) { return closed_; });
        return closed_;
    }
    bool closed() const { return closed_; }
    // The peer ended TLS with close_notify.
    bool sawCloseNotify() const { return closeNotify_; }

    // One HTTP/1.1 request whose answer is read whole (by content-length); 0 when none came.
    int request(const std::string& head, std::chrono::milliseconds limit = 5s, std::string* body = nullptr) {
        if (!send(head)) return 0;
        const std::string answer = read(limit, [](const std::string& got) {
            const std::size_t end = got.find("\r\n\r\n");
            if (end == std::string::npos) return false;
            const std::size_t at = got.find("content-length: ");
            if (at == std::string::npos || at > end) return true;
            return got.size() >= end + 4 + std::stoul(got.substr(at + 16));
        });
        if (answer.rfind("HTTP/1.1 ", 0) != 0) return 0;
        if (body) *body = answer.substr(std::min(answer.size(), answer.find("\r\n\r\n") + 4));
        return std::stoi(answer.substr(9, 3));
    }

private:
    explicit TlsClient(int fd) : fd_(fd) {
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL, 0) | O_NONBLOCK);
    }

    static SSL_CTX* context() {
        static SSL_CTX* ctx = [] {
            SSL_CTX* c = SSL_CTX_new(TLS_client_method());
            SSL_CTX_set_verify(c, SSL_VERIFY_NONE, nullptr);
            return c;
        }();
        return ctx;
    }

    bool handshake(const char* alpn, std::string* why) {
        ssl_ = SSL_new(context());
        SSL_set_fd(ssl_, fd_);
        const std::size_t len = std::strlen(alpn);
        std::string wire(1, static_cast<char>(len));
        wire.append(alpn);
        SSL_set_alpn_protos(ssl_, reinterpret_cast<const unsigned char*>(wire.data()), static_cast<unsigned>(wire.size()));
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (true) {
            errno = 0;
            const int rc = SSL_connect(ssl_);
            if (rc == 1) return true;
            const int err = SSL_get_error(ssl_, rc);
            if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
                // A peer that closed reads as a syscall error with errno 0.
                if (why) *why = "handshake: TLS error " + std::to_string(err) + ", " + std::strerror(errno);
                return false;
            }
            if (!waitFor(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, end)) {
                if (why) *why = "handshake: no answer within 5 s";
                return false;
            }
        }
    }

    bool waitFor(short events, std::chrono::steady_clock::time_point end) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, events, 0};
        return ::poll(&p, 1, static_cast<int>(left.count())) > 0;
    }

    int fd_ = -1;
    SSL* ssl_ = nullptr;
    bool closed_ = false;
    bool closeNotify_ = false;
};

// The paired phone's HTTP/1.1 snapshot fetch with its session token.
inline std::string snapshot_request(const std::string& token) {
    return "GET /v1/snapshot HTTP/1.1\r\nHost: desk\r\nAuthorization: Bearer " + token +
           "\r\nx-corvane-wire-version: 3\r\n\r\n";
}

// ---- HTTP/2 by hand ----

inline constexpr std::string_view kH2ClientPreface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

inline std::string h2_frame(std::uint8_t type, std::uint8_t flags, std::uint32_t stream, std::string_view payload) {
    std::string out;
    const auto len = static_cast<std::uint32_t>(payload.size());
    out.push_back(static_cast<char>(len >> 16));
    out.push_back(static_cast<char>(len >> 8));
    out.push_back(static_cast<char>(len));
    out.push_back(static_cast<char>(type));
    out.push_back(static_cast<char>(flags));
    out.push_back(static_cast<char>((stream >> 24) & 0x7F));
    out.push_back(static_cast<char>(stream >> 16));
    out.push_back(static_cast<char>(stream >> 8));
    out.push_back(static_cast<char>(stream));
    out.append(payload);
    return out;
}

inline std::string h2_settings() { return h2_frame(NGHTTP2_SETTINGS, 0, 0, {}); }
inline std::string h2_settings_ack() { return h2_frame(NGHTTP2_SETTINGS, NGHTTP2_FLAG_ACK, 0, {}); }
inline std::string h2_ping() { return h2_frame(NGHTTP2_PING, 0, 0, std::string(8, 'p')); }

// An HPACK integer with an N-bit prefix whose high bits are `flags`.
inline std::string hpack_int(std::uint64_t value, int prefixBits, std::uint8_t flags) {
    std::string out;
    const std::uint64_t max = (1u << prefixBits) - 1;
    if (value < max) {
        out.push_back(static_cast<char>(flags | value));
        return out;
    }
    out.push_back(static_cast<char>(flags | max));
    value -= max;
    while (value >= 128) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
    return out;
}

inline std::string hpack_string(std::string_view s) { return hpack_int(s.size(), 7, 0) + std::string(s); }

// A literal field with a new name, not indexed; or added to the dynamic table.
inline std::string hpack_literal(std::string_view name, std::string_view value, bool indexed = false) {
    return std::string(1, indexed ? '\x40' : '\x00') + hpack_string(name) + hpack_string(value);
}

inline std::string hpack_request(std::string_view method, std::string_view path,
                                 const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    std::string block = hpack_literal(":method", method) + hpack_literal(":scheme", "https") +
                        hpack_literal(":path", path) + hpack_literal(":authority", "desk");
    for (const auto& [name, value] : extra) block += hpack_literal(name, value);
    return block;
}

inline std::string h2_headers(std::uint32_t stream, std::string_view block, bool endStream) {
    return h2_frame(NGHTTP2_HEADERS, NGHTTP2_FLAG_END_HEADERS | (endStream ? NGHTTP2_FLAG_END_STREAM : 0), stream, block);
}

struct H2Frame {
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
    std::uint32_t stream = 0;
    std::string payload;
};

// Splits `bytes` into whole frames; a partial one at the end stays in `bytes`.
inline std::vector<H2Frame> h2_frames(std::string& bytes) {
    std::vector<H2Frame> out;
    std::size_t at = 0;
    while (bytes.size() - at >= 9) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        const std::size_t len = (std::size_t(p[0]) << 16) | (std::size_t(p[1]) << 8) | p[2];
        if (bytes.size() - at < 9 + len) break;
        H2Frame f;
        f.type = p[3];
        f.flags = p[4];
        f.stream = ((std::uint32_t(p[5]) & 0x7F) << 24) | (std::uint32_t(p[6]) << 16) | (std::uint32_t(p[7]) << 8) | p[8];
        f.payload = bytes.substr(at + 9, len);
        out.push_back(std::move(f));
        at += 9 + len;
    }
    bytes.erase(0, at);
    return out;
}

// The server's header blocks, decoded in order (one table for the connection).
class HpackReader {
public:
    HpackReader() { nghttp2_hd_inflate_new(&inflater_); }
    ~HpackReader() { nghttp2_hd_inflate_del(inflater_); }
    HpackReader(const HpackReader&) = delete;
    HpackReader& operator=(const HpackReader&) = delete;

    // The value of ":status" in a HEADERS payload (no padding or priority), or 0.
    int status(const std::string& block) {
        int status = 0;
        const auto* in = reinterpret_cast<const uint8_t*>(block.data());
        std::size_t left = block.size();
        while (true) {
            nghttp2_nv nv;
            int flags = 0;
            const ssize_t used = nghttp2_hd_inflate_hd2(inflater_, &nv, &flags, in, left, 1);
            if (used < 0) return 0;
            in += used;
            left -= static_cast<std::size_t>(used);
            if (flags & NGHTTP2_HD_INFLATE_EMIT) {
                if (std::string_view(reinterpret_cast<const char*>(nv.name), nv.namelen) == ":status") {
                    status = std::stoi(std::string(reinterpret_cast<const char*>(nv.value), nv.valuelen));
                }
            }
            if (flags & NGHTTP2_HD_INFLATE_FINAL) {
                nghttp2_hd_inflate_end_headers(inflater_);
                return status;
            }
            if (used == 0 && !(flags & NGHTTP2_HD_INFLATE_EMIT)) return status;
        }
    }

private:
    nghttp2_hd_inflater* inflater_ = nullptr;
};

// The value of one SETTINGS parameter in a SETTINGS payload.
inline std::optional<std::uint32_t> h2_setting(const std::string& payload, std::uint16_t id) {
    for (std::size_t at = 0; at + 6 <= payload.size(); at += 6) {
        const auto* p = reinterpret_cast<const unsigned char*>(payload.data() + at);
        if (((std::uint16_t(p[0]) << 8) | p[1]) == id) {
            return (std::uint32_t(p[2]) << 24) | (std::uint32_t(p[3]) << 16) | (std::uint32_t(p[4]) << 8) | p[5];
        }
    }
    return std::nullopt;
}

}  // namespace corvane::testing
