// One attack on a TLS server on 127.0.0.1, for the side-by-side run in
// syncd-under-attack/: while it lasts a paired phone fetches GET /v1/snapshot
// every 50 ms on a new TLS connection each time (as a phone that sleeps
// between fetches), once directly and once from 25 ms away (a loopback relay
// that holds every byte 25 ms each way), and the server's resident memory
// (the sum over the given processes) is sampled every 100 ms; then the run
// waits and samples it once more. The attacks come from other loopback
// hosts than the phone's (127.0.0.2 and 127.0.x.y), as from another machine.
//
//     syncd_attack MODE PORT PIDS TOKEN [SECONDS] [AFTER]
//
// MODE, a peer with no token: settings-flood, ping-flood (HTTP/2 frames from
// peers that never read, reconnecting when cut), idle-tls (1,014 TLS
// connections that send nothing, reopened when closed), silent-tcp (2,000
// TCP connections without TLS), reconnect (TCP connections opened and closed
// at once, 10,000 at most), stalled-gets (20,000 HTTP/2 GETs of /v1/health,
// which needs no token, on a connection that never reads), endless-bodies
// (100 chunked bodies that never end), one-byte (connections that each send
// one byte, as fast as they open, 1,000 held; one-byte-hosts: from 64
// hosts), header-streams (250 HTTP/2 connections, 100 GETs each whose heads
// of 494 one-byte table references decode to just under the 16-KiB list
// limit, never ended), hpack-bomb (blocks of 12,000 references to a 4-KB
// table entry), refused-bodies (120 senders of 2-MB bodies over the limit,
// reconnecting), big-posts (ten 100-MB POST bodies, one after another);
// with the phone's own token: slow-readers (200 HTTP/2 connections asking
// for 100 snapshots each, reading nothing), zero-window (250 HTTP/2
// connections granting no window, 100 snapshot streams each, then one byte a
// stream every second); handshake-churn (TLS handshakes completed and left
// at once from 600 hosts, as fast as 8 peers can); slow-hellos (6
// connections from 6 hosts each sending a TLS hello as 1-byte records, one
// every 100 ms, reconnecting when cut; slow-hellos-64, slow-hellos-600: as
// many from as many hosts); connect-reset (connections opened and reset at
// once from 1,024 hosts, as fast as 4 peers can); probe (no attack: beside
// h2load or wrk). MODE+resume: the phone resumes each new connection by the
// session ticket its last one got, as a phone's TLS does (without it, every
// fetch costs a full handshake). The phone leaves Nagle's algorithm on, as a
// client that does not set TCP_NODELAY (PHONE_NAGLE=0: it sets it). PIDS:
// comma-separated. Prints one line of key=value pairs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/resident_memory.h"
#include "testing/tls_client.h"

namespace t = corvane::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::size_t resident_of(const std::vector<int>& pids) {
    std::size_t total = 0;
    for (int pid : pids) total += t::statusBytes("VmRSS", std::to_string(pid));
    return total;
}

double mib(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

struct Probe {
    std::vector<double> latenciesMs;
    int failures = 0;
};

// One fetch on a new connection that offers `session` and keeps the one it
// ends with; 0 when no answer came within 10 s.
int fetch_resuming(std::uint16_t port, const std::string& token, SSL_CTX* ctx, SSL_SESSION*& session, bool nagle) {
    const int fd = t::tcp_connect(port, nullptr, 0, nagle);
    if (fd < 0) return 0;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (session) SSL_set_session(ssl, session);
    const auto end = Clock::now() + 10s;
    const auto wait = [&](int rc) {
        const int err = SSL_get_error(ssl, rc);
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd p{fd, static_cast<short>(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
        return left.count() > 0 && ::poll(&p, 1, static_cast<int>(left.count())) > 0;
    };
    int rc;
    while ((rc = SSL_connect(ssl)) != 1 && wait(rc)) {
    }
    const std::string ask = t::snapshot_request(token);
    if (rc == 1) {
        while ((rc = SSL_write(ssl, ask.data(), static_cast<int>(ask.size()))) <= 0 && wait(rc)) {
        }
    }
    std::string got;
    char buf[16384];
    while (rc > 0) {
        // Its length as either server spells the header.
        std::string lowered = got.substr(0, got.find("\r\n\r\n"));
        for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::size_t head = got.find("\r\n\r\n");
        const std::size_t at = lowered.find("content-length: ");
        if (head != std::string::npos && (at == std::string::npos || got.size() >= head + 4 + std::stoul(lowered.substr(at + 16)))) {
            break;
        }
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        else if (!wait(n)) break;
    }
    const int status = got.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(got.substr(9, 3)) : 0;
    if (SSL_SESSION* fresh = SSL_get1_session(ssl)) {
        if (session) SSL_SESSION_free(session);
        session = fresh;
    }
    if (rc > 0) SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(fd);
    return status;
}

// A fetch on a new connection every time; one that gets no 200 is lost.
void run_probe(std::uint16_t port, const std::string& token, std::atomic<bool>& stop, Probe& out, bool resumes,
               bool nagle) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    SSL_SESSION* session = nullptr;
    while (!stop) {
        const auto started = Clock::now();
        int status = 0;
        if (resumes) status = fetch_resuming(port, token, ctx, session, nagle);
        else if (auto connection = t::TlsClient::open(port, "http/1.1", nullptr, 0, nagle)) {
            status = connection->request(t::snapshot_request(token), 10s);
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        if (status == 200) out.latenciesMs.push_back(ms);
        else ++out.failures;
        std::this_thread::sleep_for(50ms);
    }
    if (session) SSL_SESSION_free(session);
    SSL_CTX_free(ctx);
}

// The attacking host, another than the phone's (127.0.0.1, and 127.0.0.3 for the one 25 ms away).
constexpr const char* kAttacker = "127.0.0.2";

std::string host(int net, int i) { return "127.0." + std::to_string(net) + "." + std::to_string(i % 250 + 1); }

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

// Not closed by the server: what arrived is read and dropped (an attacker
// does not decode it), until nothing more is waiting.
bool still_open(int fd) {
    char buf[65536];
    while (true) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// Frames from peers that never read; a peer that is cut is replaced.
void flood(std::uint16_t port, bool settings, Clock::time_point end, long& reconnects) {
    std::string burst;
    for (int i = 0; i < 4000; ++i) burst += settings ? t::h2_settings() : t::h2_ping();
    while (Clock::now() < end) {
        auto peer = t::TlsClient::open(port, "h2", kAttacker, 4096);
        if (!peer) {
            std::this_thread::sleep_for(10ms);
            continue;
        }
        ++reconnects;
        if (!peer->send(std::string(t::kH2ClientPreface) + t::h2_settings())) continue;
        while (Clock::now() < end && peer->send(burst, 200ms)) {
        }
        // Stalled, not cut: hold it (without reading) until the server cuts it or the run ends.
        while (Clock::now() < end && t::tcp_still_open(peer->fd())) {
            std::this_thread::sleep_for(50ms);
            pollfd p{peer->fd(), POLLRDHUP, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) break;
        }
    }
}

template <class Open>
void hold(std::size_t count, Clock::time_point end, long& reconnects, Open open) {
    std::vector<std::unique_ptr<t::TlsClient>> clients;
    while (Clock::now() < end) {
        for (std::size_t i = 0; i < count && Clock::now() < end; ++i) {
            if (i < clients.size() && clients[i] && still_open(clients[i]->fd())) continue;
            auto fresh = open();
            if (i < clients.size()) clients[i] = std::move(fresh);
            else clients.push_back(std::move(fresh));
            ++reconnects;
        }
        std::this_thread::sleep_for(200ms);
    }
}

// A client's TLS hello as its first flight, cut into records of one byte each.
std::string hello_in_one_byte_records() {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl, in, out);
    SSL_connect(ssl);
    std::string flight(static_cast<std::size_t>(BIO_pending(out)), '\0');
    BIO_read(out, flight.data(), static_cast<int>(flight.size()));
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    std::string records;
    for (std::size_t at = 0; at + 5 <= flight.size();) {
        const std::size_t len = (std::size_t(std::uint8_t(flight[at + 3])) << 8) | std::uint8_t(flight[at + 4]);
        for (std::size_t i = 0; i < len && at + 5 + i < flight.size(); ++i) {
            records += flight.substr(at, 3);
            records += std::string("\0\x01", 2);
            records += flight[at + 5 + i];
        }
        at += 5 + len;
    }
    return records;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s MODE PORT PIDS TOKEN [SECONDS] [AFTER]\n", argv[0]);
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    std::string mode = argv[1];
    const bool resumes = mode.size() > 7 && mode.ends_with("+resume");
    if (resumes) mode.resize(mode.size() - 7);
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
    std::vector<int> pids;
    {
        std::stringstream list(argv[3]);
        std::string pid;
        while (std::getline(list, pid, ',')) pids.push_back(std::atoi(pid.c_str()));
    }
    const std::string token = argv[4];
    const auto seconds = std::chrono::seconds(argc > 5 ? std::atoi(argv[5]) : 15);
    const auto after = std::chrono::seconds(argc > 6 ? std::atoi(argv[6]) : 60);

    const std::size_t idle = resident_of(pids);
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> peak{idle};
    std::thread sampler([&] {
        while (!stop) {
            peak = std::max(peak.load(), resident_of(pids));
            std::this_thread::sleep_for(100ms);
        }
    });
    Probe probe;
    Probe farProbe;
    const char* nagleSetting = std::getenv("PHONE_NAGLE");
    const bool nagle = !nagleSetting || std::atoi(nagleSetting) != 0;
    // The relay writes the far phone's bytes to the server as the phone's TCP would.
    t::DelayingProxy far(port, 25ms, "127.0.0.3", nagle);
    std::thread phone([&] { run_probe(port, token, stop, probe, resumes, nagle); });
    std::thread farPhone([&] { run_probe(far.port(), token, stop, farProbe, resumes, false); });

    const auto end = Clock::now() + seconds;
    long reconnects = 0;
    std::vector<std::unique_ptr<t::TlsClient>> held;
    if (mode == "settings-flood" || mode == "ping-flood") {
        std::vector<std::thread> peers;
        std::vector<long> counts(4, 0);
        for (int k = 0; k < 4; ++k) peers.emplace_back([&, k] { flood(port, mode == "settings-flood", end, counts[k]); });
        for (auto& p : peers) p.join();
        for (long c : counts) reconnects += c;
    } else if (mode == "idle-tls") {
        hold(1014, end, reconnects, [&] { return t::TlsClient::open(port, "http/1.1", kAttacker); });
    } else if (mode == "silent-tcp") {
        std::vector<int> fds(2000, -1);
        while (Clock::now() < end) {
            for (int& fd : fds) {
                if (fd >= 0 && still_open(fd)) continue;
                if (fd >= 0) ::close(fd);
                fd = t::tcp_connect(port, kAttacker);
                ++reconnects;
            }
            std::this_thread::sleep_for(200ms);
        }
        for (int fd : fds) {
            if (fd >= 0) ::close(fd);
        }
    } else if (mode == "reconnect") {
        while (Clock::now() < end && reconnects < 10'000) {
            const int fd = t::tcp_connect(port, kAttacker);
            if (fd >= 0) ::close(fd);
            ++reconnects;
        }
        std::this_thread::sleep_until(end);
    } else if (mode == "stalled-gets") {
        auto peer = t::TlsClient::open(port, "h2", kAttacker, 4096);
        if (peer) {
            std::string requests = std::string(t::kH2ClientPreface) + t::h2_settings();
            const std::string block = t::hpack_request("GET", "/v1/health");
            for (std::uint32_t i = 0; i < 20'000; ++i) requests += t::h2_headers(2 * i + 1, block, true);
            peer->send(requests, seconds);
            held.push_back(std::move(peer));
        }
        std::this_thread::sleep_until(end);
    } else if (mode == "endless-bodies") {
        std::vector<std::unique_ptr<t::TlsClient>> peers;
        for (int k = 0; k < 100; ++k) {
            auto peer = t::TlsClient::open(port, "http/1.1", kAttacker);
            if (!peer) continue;
            peer->send("POST /v1/pair_with_pin HTTP/1.1\r\nHost: desk\r\nContent-Type: application/json\r\n"
                       "Transfer-Encoding: chunked\r\n\r\n");
            peers.push_back(std::move(peer));
        }
        const std::string chunk = "4000\r\n" + std::string(0x4000, 'a') + "\r\n";
        while (Clock::now() < end) {
            for (auto& peer : peers) peer->send(chunk, 5ms);
            std::this_thread::sleep_for(20ms);
        }
    } else if (mode == "one-byte" || mode == "one-byte-hosts") {
        const int hosts = mode == "one-byte" ? 1 : 64;
        std::deque<int> fds;
        while (Clock::now() < end) {
            const int fd = t::tcp_connect(port, hosts == 1 ? kAttacker : host(2, static_cast<int>(reconnects % hosts)).c_str());
            if (fd < 0) continue;
            ::send(fd, "\x16", 1, MSG_NOSIGNAL);
            fds.push_back(fd);
            ++reconnects;
            if (fds.size() > 1000) {
                ::close(fds.front());
                fds.pop_front();
            }
        }
        for (int fd : fds) ::close(fd);
    } else if (mode == "header-streams") {
        std::string first = t::hpack_request("GET", "/v1/snapshot") + t::hpack_literal("x", "", true);
        std::string next = t::hpack_request("GET", "/v1/snapshot");
        first += std::string(489, '\xBE');
        next += std::string(490, '\xBE');
        std::string asks = std::string(t::kH2ClientPreface) + t::h2_settings() + t::h2_settings_ack();
        for (std::uint32_t i = 0; i < 100; ++i) asks += t::h2_headers(2 * i + 1, i == 0 ? first : next, false);
        int k = 0;
        hold(250, end, reconnects, [&] {
            auto c = t::TlsClient::open(port, "h2", host(4, k++ % 8).c_str());
            if (c) c->send(asks, 200ms);
            return c;
        });
    } else if (mode == "hpack-bomb") {
        std::string block = t::hpack_request("GET", "/v1/health") + t::hpack_literal("x-big", std::string(4000, 'b'), true);
        block += std::string(12'000, '\xBE');
        std::string bombs = std::string(t::kH2ClientPreface) + t::h2_settings() + t::h2_settings_ack();
        for (std::uint32_t i = 0; i < 20; ++i) bombs += t::h2_headers(2 * i + 1, block, true);
        std::vector<std::thread> peers;
        std::vector<long> counts(4, 0);
        for (int w = 0; w < 4; ++w) {
            peers.emplace_back([&, w] {
                while (Clock::now() < end) {
                    auto c = t::TlsClient::open(port, "h2", host(3, w).c_str());
                    if (!c) continue;
                    ++counts[w];
                    c->send(bombs, 500ms);
                    c->closedWithin(500ms);
                }
            });
        }
        for (auto& p : peers) p.join();
        for (long c : counts) reconnects += c;
    } else if (mode == "slow-readers") {
        const std::string block =
            t::hpack_request("GET", "/v1/snapshot", {{"authorization", "Bearer " + token}, {"x-corvane-wire-version", "3"}});
        std::string asks = std::string(t::kH2ClientPreface) + t::h2_settings() + t::h2_settings_ack();
        for (std::uint32_t i = 0; i < 100; ++i) asks += t::h2_headers(2 * i + 1, block, true);
        int k = 0;
        hold(200, end, reconnects, [&] {
            auto c = t::TlsClient::open(port, "h2", host(6, k++ % 8).c_str(), 4096);
            if (c) c->send(asks, 200ms);
            return c;
        });
    } else if (mode == "zero-window") {
        const std::string block =
            t::hpack_request("GET", "/v1/snapshot", {{"authorization", "Bearer " + token}, {"x-corvane-wire-version", "3"}});
        // SETTINGS_INITIAL_WINDOW_SIZE 0.
        std::string asks = std::string(t::kH2ClientPreface) +
                           t::h2_frame(NGHTTP2_SETTINGS, 0, 0, std::string("\0\x04\0\0\0\0", 6)) + t::h2_settings_ack();
        std::string trickle;
        for (std::uint32_t i = 0; i < 100; ++i) {
            asks += t::h2_headers(2 * i + 1, block, true);
            trickle += t::h2_frame(NGHTTP2_WINDOW_UPDATE, 0, 2 * i + 1, std::string("\0\0\0\x01", 4));
        }
        std::vector<std::unique_ptr<t::TlsClient>> players(250);
        while (Clock::now() < end) {
            for (std::size_t k = 0; k < players.size() && Clock::now() < end; ++k) {
                auto& c = players[k];
                if (c && still_open(c->fd())) {
                    c->send(trickle, 5ms);
                    continue;
                }
                c = t::TlsClient::open(port, "h2", host(6, static_cast<int>(k % 25)).c_str(), 4096);
                ++reconnects;
                if (c) c->send(asks, 200ms);
            }
            std::this_thread::sleep_for(1s);
        }
    } else if (mode == "handshake-churn") {
        std::vector<std::thread> peers;
        std::vector<long> counts(8, 0);
        for (int w = 0; w < 8; ++w) {
            peers.emplace_back([&, w] {
                for (int i = 0; Clock::now() < end; ++i) {
                    if (t::TlsClient::open(port, "http/1.1", host(10 + w, i % 75).c_str())) ++counts[w];
                }
            });
        }
        for (auto& p : peers) p.join();
        for (long c : counts) reconnects += c;
    } else if (mode == "refused-bodies" || mode == "big-posts") {
        const bool big = mode == "big-posts";
        const std::string head = std::string("POST /v1/pair_with_pin HTTP/1.1\r\nHost: desk\r\nContent-Type: application/json\r\n") +
                                 "Content-Length: " + (big ? "100000000" : "2200000") + "\r\n\r\n";
        const std::string body(big ? 16 * 1024 * 1024 : 2'200'000, 'a');
        std::vector<std::thread> senders;
        std::vector<long> counts(big ? 1 : 120, 0);
        for (std::size_t w = 0; w < counts.size(); ++w) {
            senders.emplace_back([&, w] {
                for (int n = 0; Clock::now() < end && (!big || n < 10); ++n) {
                    auto c = t::TlsClient::open(port, "http/1.1", host(5, static_cast<int>(w)).c_str());
                    if (!c) continue;
                    ++counts[w];
                    if (c->send(head)) {
                        // A big post goes on sending its 100 MB while the server reads.
                        for (std::size_t sent = 0; sent < (big ? 100'000'000u : 1u); sent += body.size()) {
                            if (!c->send(body, 2s)) break;
                        }
                    }
                    c->read(2s, [](const std::string& got) { return got.find("\r\n\r\n") != std::string::npos; });
                }
            });
        }
        for (auto& p : senders) p.join();
        for (long c : counts) reconnects += c;
        std::this_thread::sleep_until(end);
    } else if (mode == "slow-hellos" || mode == "slow-hellos-64" || mode == "slow-hellos-600") {
        const std::size_t count = mode == "slow-hellos" ? 6 : mode == "slow-hellos-64" ? 64 : 600;
        const std::string records = hello_in_one_byte_records();
        struct Slow {
            int fd = -1;
            std::size_t sent = 0;
        };
        std::vector<Slow> slow(count);
        while (Clock::now() < end) {
            const auto next = Clock::now() + 100ms;
            for (std::size_t i = 0; i < slow.size(); ++i) {
                Slow& c = slow[i];
                pollfd p{c.fd, POLLRDHUP, 0};
                const bool cut = c.fd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
                if (cut || c.sent + 6 > records.size()) {
                    ::close(c.fd);
                    c.fd = -1;
                }
                if (c.fd < 0) {
                    c.fd = t::tcp_connect(port, host(20 + static_cast<int>(i / 250), static_cast<int>(i)).c_str());
                    c.sent = 0;
                    ++reconnects;
                    if (c.fd < 0) continue;
                }
                if (::send(c.fd, records.data() + c.sent, 6, MSG_NOSIGNAL | MSG_DONTWAIT) == 6) c.sent += 6;
            }
            std::this_thread::sleep_until(next);
        }
        for (Slow& c : slow) {
            if (c.fd >= 0) ::close(c.fd);
        }
    } else if (mode == "connect-reset") {
        std::vector<std::thread> peers;
        std::vector<long> counts(4, 0);
        for (int w = 0; w < 4; ++w) {
            peers.emplace_back([&, w] {
                for (int i = w; Clock::now() < end; i += 4) {
                    const int fd = t::tcp_connect(port, host(30 + (i % 1024) / 250, i % 1024 % 250).c_str());
                    if (fd < 0) continue;
                    const linger reset{1, 0};
                    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                    ::close(fd);
                    ++counts[w];
                }
            });
        }
        for (auto& p : peers) p.join();
        for (long c : counts) reconnects += c;
    } else if (mode == "probe") {
        std::this_thread::sleep_until(end);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        stop = true;
        phone.join();
        farPhone.join();
        sampler.join();
        return 2;
    }
    held.clear();
    stop = true;
    phone.join();
    farPhone.join();
    sampler.join();
    std::this_thread::sleep_for(after);
    const std::size_t later = resident_of(pids);
    std::printf("idle_mib=%.1f peak_mib=%.1f after_mib=%.1f p50_ms=%.1f p99_ms=%.1f lost=%d/%zu far_p50_ms=%.1f "
                "far_p99_ms=%.1f far_lost=%d/%zu connects=%ld\n",
                mib(idle), mib(peak), mib(later), percentile(probe.latenciesMs, 0.5), percentile(probe.latenciesMs, 0.99),
                probe.failures, probe.latenciesMs.size() + probe.failures, percentile(farProbe.latenciesMs, 0.5),
                percentile(farProbe.latenciesMs, 0.99), farProbe.failures, farProbe.latenciesMs.size() + farProbe.failures,
                reconnects);
    return 0;
}
