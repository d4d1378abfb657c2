// The HTTPS server against a peer with no token that tries to take its
// memory, descriptors and time, or to guess the PIN, while a paired phone
// keeps fetching its snapshot. Deadlines run on a clock the test moves
// forward; the sizes are small, the bounds those of the real server.

#include <fcntl.h>
#include <malloc.h>
#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/syncd/credentials.h"
#include "core/syncd/server/admission.h"
#include "core/syncd/sessions.h"
#include "core/syncd/syncd_crypto.h"
#include "core/syncd/syncd_router.h"
#include "core/syncd/syncd_server.h"
#include "core/syncd/tests/syncd_test_support.h"
#include "testing/child_case.h"
#include "testing/resident_memory.h"
#include "testing/time_scale.h"
#include "testing/tls_client.h"

namespace corvane_syncd::testing {
namespace {

using corvane::testing::DelayingProxy;
using corvane::testing::H2Frame;
using corvane::testing::h2_frame;
using corvane::testing::h2_frames;
using corvane::testing::h2_headers;
using corvane::testing::h2_ping;
using corvane::testing::h2_setting;
using corvane::testing::h2_settings;
using corvane::testing::h2_settings_ack;
using corvane::testing::hpack_literal;
using corvane::testing::hpack_request;
using corvane::testing::HpackReader;
using corvane::testing::kH2ClientPreface;
using corvane::testing::kMiB;
using corvane::testing::kResidentCeilingsHold;
using corvane::testing::kResidentCeilingSkipped;
using corvane::testing::snapshot_request;
using corvane::testing::tcp_closed_within;
using corvane::testing::tcp_connect;
using corvane::testing::tcp_still_open;
using corvane::testing::TlsClient;
using namespace std::chrono_literals;

// The daemon's part of the memory during one attack may grow by this much (the goal is 64 MiB).
constexpr std::size_t kAttackGrowth = 64 * kMiB;

// The process's resident memory has grown by less than `growth` since `before`.
::testing::AssertionResult residentWithin(std::size_t before, std::size_t growth) {
    if (!kResidentCeilingsHold) return ::testing::AssertionSuccess() << kResidentCeilingSkipped;
    const std::size_t now = corvane::testing::residentBytes();
    if (now < before + growth) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "resident memory grew by " << (now - before) / kMiB << " MiB, the bound is "
                                         << growth / kMiB << " MiB";
}

// The frames a peer reads until the server closes (5 s at most).
std::vector<H2Frame> read_frames_until_closed(TlsClient& peer) {
    std::string bytes = peer.read(5s, [&](const std::string&) { return peer.closed(); });
    return h2_frames(bytes);
}

// The error code of the connection's GOAWAY, if one came.
std::optional<std::uint32_t> goaway_code(const std::vector<H2Frame>& frames) {
    for (const H2Frame& f : frames) {
        if (f.type != NGHTTP2_GOAWAY || f.payload.size() < 8) continue;
        const auto* p = reinterpret_cast<const unsigned char*>(f.payload.data() + 4);
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    }
    return std::nullopt;
}

// Fetches the snapshot every 50 ms, as the phone does: on a keep-alive
// connection, opening a new one only when the server closed the old, or
// (`fresh`) on a new connection every time, as a phone that sleeps between
// fetches does; a fetch on a fresh connection is not tried twice.
class PhoneProbe {
public:
    PhoneProbe(std::uint16_t port, std::string token, bool fresh = false)
        : port_(port), token_(std::move(token)), fresh_(fresh) {
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    ~PhoneProbe() { stop(); }

    void stop() {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
    }
    // Waits (up to 5 s) until `count` fetches were made.
    bool fetched(int count) {
        std::unique_lock lock(mutex_);
        return fetched_.wait_for(lock, std::chrono::seconds(5), [&] { return static_cast<int>(statuses_.size()) >= count; });
    }
    // Every fetch answered 200, and at least `atLeast` of them: waited for
    // (up to 5 s), as a loaded machine may not get the probe that far while
    // a short attack lasts.
    ::testing::AssertionResult servedThroughout(int atLeast = 3) {
        fetched(atLeast);
        stop();
        std::lock_guard lock(mutex_);
        if (static_cast<int>(statuses_.size()) < atLeast) {
            return ::testing::AssertionFailure() << "only " << statuses_.size() << " fetches";
        }
        const auto lost = std::count_if(statuses_.begin(), statuses_.end(), [](int s) { return s != 200; });
        if (lost > 0) {
            const int first = *std::find_if(statuses_.begin(), statuses_.end(), [](int s) { return s != 200; });
            return ::testing::AssertionFailure() << lost << " of " << statuses_.size() << " fetches lost, the first answered "
                                                 << first << (firstWhy_.empty() ? "" : " (" + firstWhy_ + ")");
        }
        return ::testing::AssertionSuccess() << statuses_.size() << " fetches";
    }

private:
    void run(std::stop_token stop) {
        std::unique_ptr<TlsClient> connection;
        while (!stop.stop_requested()) {
            int status = 0;
            std::string why;
            for (int attempt = 0; attempt < (fresh_ ? 1 : 2) && status == 0; ++attempt) {
                if (fresh_ || !connection || connection->closed()) {
                    connection = TlsClient::open(port_, "http/1.1", nullptr, 0, false, &why);
                }
                if (connection) {
                    status = connection->request(snapshot_request(token_));
                    if (status == 0) why = connection->closed() ? "request: closed unanswered" : "request: no answer";
                }
                if (status == 0) connection.reset();
            }
            {
                std::lock_guard lock(mutex_);
                // What became of the first fetch lost, for the failure's message.
                if (status == 0 && std::all_of(statuses_.begin(), statuses_.end(), [](int s) { return s == 200; })) {
                    firstWhy_ = why;
                }
                statuses_.push_back(status);
            }
            fetched_.notify_all();
            std::this_thread::sleep_for(50ms);
        }
    }

    std::uint16_t port_;
    std::string token_;
    bool fresh_;
    std::mutex mutex_;
    std::vector<int> statuses_;
    std::string firstWhy_;
    std::condition_variable fetched_;
    std::jthread thread_;
};

// The paired phone as it lives: a new connection for every fetch, near and
// from behind 25 ms each way (its own address, 127.0.0.3). Both have fetched
// once when the constructor returns, as a paired phone has.
class Phones {
public:
    Phones(std::uint16_t port, const std::string& token)
        : proxy_(port, 25ms, "127.0.0.3"), near_(port, token, true), far_(proxy_.port(), token, true) {
        near_.fetched(1);
        far_.fetched(1);
    }

    ::testing::AssertionResult servedThroughout(int atLeast = 3) {
        const auto near = near_.servedThroughout(atLeast);
        const auto far = far_.servedThroughout(atLeast);
        if (!near) return ::testing::AssertionFailure() << "near: " << near.message();
        if (!far) return ::testing::AssertionFailure() << "25 ms away: " << far.message();
        return ::testing::AssertionSuccess() << "near " << near.message() << ", 25 ms away " << far.message();
    }

private:
    DelayingProxy proxy_;
    PhoneProbe near_;
    PhoneProbe far_;
};

// The phone as it reconnects for every fetch: it keeps the session ticket
// the daemon gave it and resumes with it, as a phone's TLS does.
class ResumingPhone {
public:
    ResumingPhone(std::uint16_t port, std::string token) : port_(port), token_(std::move(token)) {
        ctx_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_NONE, nullptr);
        SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_CLIENT);
        thread_ = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                record(fetchOnce());
                std::this_thread::sleep_for(50ms);
            }
        });
    }
    ~ResumingPhone() {
        stop();
        if (session_) SSL_SESSION_free(session_);
        SSL_CTX_free(ctx_);
    }
    void stop() {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
    }
    // Every fetch answered 200 (at least `atLeast`, waited for up to 5 s); `resumed` of them by ticket.
    ::testing::AssertionResult servedThroughout(int atLeast, int* resumed) {
        {
            std::unique_lock lock(mutex_);
            done_.wait_for(lock, 5s, [&] { return static_cast<int>(statuses_.size()) >= atLeast; });
        }
        stop();
        *resumed = resumed_;
        const auto lost = std::count_if(statuses_.begin(), statuses_.end(), [](int s) { return s != 200; });
        if (static_cast<int>(statuses_.size()) < atLeast) return ::testing::AssertionFailure() << "only " << statuses_.size();
        if (lost > 0) return ::testing::AssertionFailure() << lost << " of " << statuses_.size() << " fetches lost";
        return ::testing::AssertionSuccess() << statuses_.size() << " fetches, " << resumed_ << " resumed";
    }

private:
    void record(int status) {
        std::lock_guard lock(mutex_);
        statuses_.push_back(status);
        done_.notify_all();
    }

    int fetchOnce() {
        const int fd = tcp_connect(port_);
        if (fd < 0) return 0;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, fd);
        if (session_) SSL_set_session(ssl, session_);
        const auto end = std::chrono::steady_clock::now() + 5s;
        const auto wait = [&](int rc) {
            const int err = SSL_get_error(ssl, rc);
            if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{fd, static_cast<short>(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
            return left.count() > 0 && ::poll(&p, 1, static_cast<int>(left.count())) > 0;
        };
        int status = 0;
        int rc;
        while ((rc = SSL_connect(ssl)) != 1 && wait(rc)) {}
        const std::string ask = snapshot_request(token_);
        if (rc == 1) {
            if (SSL_session_reused(ssl)) ++resumed_;
            while ((rc = SSL_write(ssl, ask.data(), static_cast<int>(ask.size()))) <= 0 && wait(rc)) {}
        }
        std::string got;
        char buf[16384];
        while (rc > 0) {
            const std::size_t head = got.find("\r\n\r\n");
            const std::size_t at = got.find("content-length: ");
            if (head != std::string::npos && at != std::string::npos && at < head &&
                got.size() >= head + 4 + std::stoul(got.substr(at + 16))) {
                break;
            }
            const int n = SSL_read(ssl, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
            else if (!wait(n)) break;
        }
        if (got.rfind("HTTP/1.1 ", 0) == 0) status = std::stoi(got.substr(9, 3));
        // The ticket came with the answer: the next connection resumes by it.
        if (SSL_SESSION* fresh = SSL_get1_session(ssl)) {
            if (SSL_SESSION_is_resumable(fresh)) {
                if (session_) SSL_SESSION_free(session_);
                session_ = fresh;
            } else {
                SSL_SESSION_free(fresh);
            }
        }
        // Its close_notify: a session whose connection ended without one is not resumed.
        if (rc > 0) SSL_shutdown(ssl);
        SSL_free(ssl);
        ::close(fd);
        return status;
    }

    std::uint16_t port_;
    std::string token_;
    SSL_CTX* ctx_ = nullptr;
    SSL_SESSION* session_ = nullptr;  // the thread's own
    int resumed_ = 0;
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<int> statuses_;
    std::jthread thread_;
};

// `count` hosts on the loopback network, 127.0.<net>.1 upwards.
std::vector<std::string> hosts(int net, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back("127.0." + std::to_string(net) + "." + std::to_string(i + 1));
    return out;
}

class HostileNetworkTest : public ServingTest {
protected:
    void SetUp() override {
        ServingTest::SetUp();
        write_file(config_.statePath, kDeliverableState);
        ::getrlimit(RLIMIT_NOFILE, &savedLimit_);
        // The clients write to connections the server has cut.
        ::signal(SIGPIPE, SIG_IGN);
    }

    void TearDown() override {
        // Whatever a case did, every connection began on its strand, first.
        if (server_) {
            EXPECT_EQ(server_->startsOutOfTurn(), 0u);
        }
        server_.reset();
        ::setrlimit(RLIMIT_NOFILE, &savedLimit_);
    }

    // Deadlines measured on real time plus whatever the test skipped.
    ServerOptions options() {
        ServerOptions o;
        o.sweepInterval = 10ms;
        o.steadyNow = [skip = skip_] { return std::chrono::steady_clock::now() + std::chrono::nanoseconds(skip->load()); };
        return o;
    }

    void start(ServerOptions o, std::shared_ptr<const SyncdClock> clock = nullptr) {
        AppState state = AppState::create(config_, secret_.bytes, PinState{"123456", unix_ts_or_zero(clock ? *clock : *system_clock()), 300},
                                          {}, session_store_path(config_), std::move(clock));
        auto started = SyncdServer::start(std::move(state), std::move(o));
        ASSERT_TRUE(started) << started.error().text();
        server_ = std::move(started).value();
    }

    std::uint16_t port() const { return server_->port(); }

    // Moves the deadline clock on.
    void skip(std::chrono::milliseconds by) { skip_->fetch_add(std::chrono::nanoseconds(by).count()); }
    // Past `limit`, then past the close exchange a deadline may have begun.
    void skipPast(std::chrono::milliseconds limit) {
        skip(limit + 1s);
        std::this_thread::sleep_for(50ms);
        skip(3s);
    }

    // The server with the test's options and the phone paired to it: the phone's token.
    std::string startAndPair() {
        start(options());
        return pairPhone();
    }

    // The phone pairs by the proof the QR code's secret gives.
    std::string pairPhone(int* status = nullptr) {
        auto client = TlsClient::open(port());
        if (!client) return {};
        const std::string body = R"({"client_pubkey_hash":"phone","proof":")" +
                                 hex_lower(hmac_sha256(secret_.bytes, "phone")) + "\"}";
        std::string answer;
        const int code = client->request("POST /v1/pair HTTP/1.1\r\nHost: desk\r\nContent-Type: application/json\r\n"
                                         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
                                         5s, &answer);
        if (status) *status = code;
        const auto at = answer.find("\"session_token\":\"");
        if (code != 200 || at == std::string::npos) return {};
        return answer.substr(at + 17, answer.find('"', at + 17) - at - 17);
    }

    // A second phone pairs by the PIN the desktop shows: the status.
    int pairByPin() {
        auto client = TlsClient::open(port());
        if (!client) return 0;
        const std::string body = R"({"client_pubkey_hash":"second","pin":"123456"})";
        return client->request("POST /v1/pair_with_pin HTTP/1.1\r\nHost: desk\r\nContent-Type: application/json\r\n"
                               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }

    int fetch(TlsClient& client, const std::string& token) {
        return client.request(snapshot_request(token));
    }

    // Waits until the server holds at most `count` connections.
    bool openFallsTo(std::size_t count, std::chrono::milliseconds limit = 3s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (server_->openConnections() > count && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
        return server_->openConnections() <= count;
    }

    std::unique_ptr<SyncdServer> server_;
    std::shared_ptr<std::atomic<std::int64_t>> skip_ = std::make_shared<std::atomic<std::int64_t>>(0);
    rlimit savedLimit_{};
};

// ---- HTTP/2 floods ----

// A peer that sends SETTINGS or PING frames as fast as it can and reads none
// of the acknowledgements: the server stops reading once its queue is full
// and closes the connection when it stays full.
TEST_F(HostileNetworkTest, ASettingsOrPingFloodFromAPeerThatNeverReadsIsCut) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    for (const bool settings : {true, false}) {
        SCOPED_TRACE(settings ? "SETTINGS" : "PING");
        const std::size_t before = corvane::testing::residentBytes();
        PhoneProbe phone(port(), token);
        auto flood = TlsClient::open(port(), "h2", nullptr, 4096);
        ASSERT_TRUE(flood);
        ASSERT_TRUE(flood->send(std::string(kH2ClientPreface) + h2_settings()));
        std::string burst;
        for (int i = 0; i < 2000; ++i) burst += settings ? h2_settings() : h2_ping();
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < end && flood->send(burst, 300ms)) {
        }
        EXPECT_TRUE(residentWithin(before, kAttackGrowth));
        // The library's flood limit ends a burst of unanswered SETTINGS at once;
        // PINGs fill the queue, which then stays full past the write limit.
        if (tcp_still_open(flood->fd())) skip(31s);
        EXPECT_TRUE(openFallsTo(1)) << server_->openConnections();
        EXPECT_TRUE(tcp_closed_within(flood->fd(), 3s));
        EXPECT_TRUE(phone.servedThroughout(1));
    }
}

// A peer that sends 20,000 requests and reads nothing holds the answers of at
// most the stream limit, and is closed once it stays stalled.
TEST_F(HostileNetworkTest, AStalledPeerWithThousandsOfRequestsIsBoundedAndThenClosed) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    const std::size_t before = corvane::testing::residentBytes();
    PhoneProbe phone(port(), token);
    auto stalled = TlsClient::open(port(), "h2", nullptr, 4096);
    ASSERT_TRUE(stalled);
    std::string requests = std::string(kH2ClientPreface) + h2_settings();
    const std::string block = hpack_request("GET", "/v1/health");
    for (std::uint32_t i = 0; i < 20'000; ++i) requests += h2_headers(2 * i + 1, block, true);
    stalled->send(requests, 5s);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(residentWithin(before, 16 * kMiB));

    skipPast(30s);
    EXPECT_TRUE(openFallsTo(1)) << server_->openConnections();
    EXPECT_TRUE(tcp_closed_within(stalled->fd(), 3s));
    EXPECT_TRUE(phone.servedThroughout());
}

// The server announces its limits, refuses streams past the hundredth, keeps
// no more than its pool of unfinished bodies, and closes connections whose
// bodies never end.
TEST_F(HostileNetworkTest, ConnectionsOpeningStreamsGetAHundredAndBodiesFromABoundedPool) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    const std::size_t before = corvane::testing::residentBytes();
    PhoneProbe phone(port(), token);

    const std::string post = hpack_request("POST", "/v1/pair_with_pin", {{"content-type", "application/json"}});
    const std::string chunk(15'000, 'x');
    std::vector<std::unique_ptr<TlsClient>> peers;
    for (int k = 0; k < 4; ++k) {
        auto peer = TlsClient::open(port(), "h2");
        ASSERT_TRUE(peer);
        std::string out = std::string(kH2ClientPreface) + h2_settings();
        for (std::uint32_t i = 0; i < 150; ++i) {
            out += h2_headers(2 * i + 1, post, false);
            // Four pieces a stream: up to the stream's window, never its end.
            for (int piece = 0; piece < 4; ++piece) out += h2_frame(NGHTTP2_DATA, 0, 2 * i + 1, chunk);
        }
        ASSERT_TRUE(peer->send(out, 5s));
        peers.push_back(std::move(peer));
    }

    // What the first peer was told: the server's SETTINGS, and a refusal for each stream past the hundredth.
    std::string bytes = peers[0]->read(500ms);
    ASSERT_GE(bytes.size(), 9u);
    std::vector<H2Frame> frames = h2_frames(bytes);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].type, NGHTTP2_SETTINGS);
    EXPECT_EQ(h2_setting(frames[0].payload, NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS), 100u);
    EXPECT_EQ(h2_setting(frames[0].payload, NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE), 16384u);
    int refused = 0;
    for (const H2Frame& f : frames) {
        if (f.type == NGHTTP2_RST_STREAM && f.payload == std::string("\0\0\0\x07", 4)) ++refused;
    }
    EXPECT_EQ(refused, 50);
    // 4 x 100 streams x 60,000 bytes were offered; the pool keeps 16 MiB of them.
    EXPECT_TRUE(residentWithin(before, 40 * kMiB));

    skip(29s);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(tcp_still_open(peers[1]->fd())) << "a body has 30 s";
    skipPast(1s);
    EXPECT_TRUE(openFallsTo(1)) << server_->openConnections();
    for (auto& peer : peers) EXPECT_TRUE(tcp_closed_within(peer->fd(), 3s));
    EXPECT_TRUE(phone.servedThroughout());
}

// A hundred HTTP/2 connections with the phone's own valid token ask for a
// hundred snapshots each and read nothing: what waits for them, answered
// bodies included, stays within each connection's queue and the daemon's
// total, and once the write limit passes they are closed, valid session or
// not. (Each connection's own state, both ends of it in this process, is
// about 180 KB; the benchmark runs two hundred against the daemon alone.)
TEST_F(HostileNetworkTest, SlowReadersWithAValidSessionAreBoundedAndCut) {
    // A snapshot of about 16 KB, as five providers make.
    std::string state = kDeliverableState;
    state.insert(1, "\"padding\":\"" + std::string(16'000, 'p') + "\",");
    write_file(config_.statePath, state);
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    {
        auto probe = TlsClient::open(port());
        std::string body;
        ASSERT_TRUE(probe);
        ASSERT_EQ(probe->request(snapshot_request(token), 5s, &body), 200);
        ASSERT_GT(body.size(), 16'000u);
    }
    Phones phones(port(), token);
    const std::size_t before = corvane::testing::residentBytes();
    const std::string block =
        hpack_request("GET", "/v1/snapshot", {{"authorization", "Bearer " + token}, {"x-corvane-wire-version", "3"}});
    std::string asks = std::string(kH2ClientPreface) + h2_settings() + h2_settings_ack();
    for (std::uint32_t i = 0; i < 100; ++i) asks += h2_headers(2 * i + 1, block, true);
    std::vector<std::unique_ptr<TlsClient>> readers;
    const std::vector<std::string> from = hosts(6, 8);
    for (int k = 0; k < 100; ++k) {
        auto reader = TlsClient::open(port(), "h2", from[k % 8].c_str(), 4096);
        ASSERT_TRUE(reader) << k;
        reader->send(asks, 1s);
        readers.push_back(std::move(reader));
    }
    std::this_thread::sleep_for(500ms);
    // 100 x 100 answers of 16 KB were asked for: 160 MB as they were kept before.
    EXPECT_LE(server_->queuedBytes(), 24 * kMiB);
    EXPECT_TRUE(residentWithin(before, kAttackGrowth));
    EXPECT_TRUE(phones.servedThroughout());

    // Within two write limits: a reader whose first window owed only the
    // server's SETTINGS owes its answers in the next.
    for (int round = 0; round < 2 && server_->openConnections() > 0; ++round) {
        skipPast(30s);
        openFallsTo(0);
    }
    EXPECT_TRUE(openFallsTo(0)) << server_->openConnections();
    for (auto& reader : readers) EXPECT_TRUE(tcp_closed_within(reader->fd(), 3s));
    EXPECT_EQ(server_->queuedBytes(), 0u);
}

// Connections with the phone's own token grant no window (initial window
// 0), ask for a hundred snapshots each, then let one byte a stream out now
// and then: every stream they hold, its prepared answer and its state,
// counts against the daemon's budgets, so past them new streams are refused
// while each connection's first is always served. Scaled down to a hundred
// connections and budgets of a quarter: the state the streams held
// uncounted (about 2 KB each, 10,000 of them) came to more than the bound.
// Once the write limit has cut them the memory is given back. The phone
// loses nothing.
TEST_F(HostileNetworkTest, ZeroWindowGamesWithAValidSessionStayWithinTheDaemonsBudget) {
    std::string state = kDeliverableState;
    state.insert(1, "\"padding\":\"" + std::string(16'000, 'p') + "\",");
    write_file(config_.statePath, state);
    ServerOptions o = options();
    o.outputTotalLimit = 4 * kMiB;
    o.streamPoolBytes = 1 * kMiB;
    start(o);
    const std::string token = pairPhone();
    ASSERT_FALSE(token.empty());
    Phones phones(port(), token);
    std::this_thread::sleep_for(100ms);
    const std::size_t before = corvane::testing::residentBytes();
    const std::string block =
        hpack_request("GET", "/v1/snapshot", {{"authorization", "Bearer " + token}, {"x-corvane-wire-version", "3"}});
    // SETTINGS_INITIAL_WINDOW_SIZE 0.
    std::string asks = std::string(kH2ClientPreface) +
                       h2_frame(NGHTTP2_SETTINGS, 0, 0, std::string("\0\x04\0\0\0\0", 6)) + h2_settings_ack();
    for (std::uint32_t i = 0; i < 100; ++i) asks += h2_headers(2 * i + 1, block, true);
    std::string trickle;
    for (std::uint32_t i = 0; i < 100; ++i) {
        trickle += h2_frame(NGHTTP2_WINDOW_UPDATE, 0, 2 * i + 1, std::string("\0\0\0\x01", 4));
    }
    std::vector<std::unique_ptr<TlsClient>> players;
    const std::vector<std::string> from = hosts(7, 10);
    for (int k = 0; k < 100; ++k) {
        auto player = TlsClient::open(port(), "h2", from[k % 10].c_str(), 4096);
        ASSERT_TRUE(player) << k;
        player->send(asks, 1s);
        players.push_back(std::move(player));
    }
    int refused = 0;
    for (int round = 0; round < 4; ++round) {
        std::this_thread::sleep_for(200ms);
        for (auto& player : players) {
            std::string bytes = player->read(0ms);
            for (const H2Frame& f : h2_frames(bytes)) {
                if (f.type == NGHTTP2_RST_STREAM && f.payload == std::string("\0\0\0\x07", 4)) ++refused;
            }
            player->send(trickle, 100ms);
        }
        EXPECT_TRUE(residentWithin(before, 32 * kMiB)) << "round " << round;
        // Each connection's first answer, and the total.
        EXPECT_LE(server_->queuedBytes(), 100 * 17'000 + 4 * kMiB);
    }
    EXPECT_GT(refused, 5'000) << "streams past the pool were refused";
    EXPECT_TRUE(phones.servedThroughout());

    // A byte a stream is not the share they owe: cut within two write limits.
    for (int round = 0; round < 2 && server_->openConnections() > 0; ++round) {
        skipPast(30s);
        openFallsTo(0);
    }
    EXPECT_TRUE(openFallsTo(0)) << server_->openConnections();
    EXPECT_EQ(server_->queuedBytes(), 0u);
    EXPECT_EQ(server_->streamPoolUsed(), 0u);
    players.clear();
    // The players' side of it, in this process too, goes before the look.
    ::malloc_trim(0);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(residentWithin(before, 8 * kMiB));
}

// Headers are counted as they are decoded: a small block that names one large
// table entry thousands of times ends the connection with
// GOAWAY(ENHANCE_YOUR_CALM) at the first block, the rest of it never decoded.
TEST_F(HostileNetworkTest, AHeaderBlockPastTheListLimitEndsTheConnectionCalmly) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    Phones phones(port(), token);
    const std::size_t before = corvane::testing::residentBytes();
    auto peer = TlsClient::open(port(), "h2", "127.0.0.2");
    ASSERT_TRUE(peer);
    // 4 KB into the dynamic table (index 62), then 12,000 one-byte references to it: about 48 MB decoded.
    std::string block = hpack_request("GET", "/v1/health") + hpack_literal("x-big", std::string(4000, 'b'), true);
    block += std::string(12'000, '\xBE');
    ASSERT_LE(block.size(), 16384u);
    std::string bomb = std::string(kH2ClientPreface) + h2_settings() + h2_settings_ack();
    for (std::uint32_t i = 0; i < 20; ++i) bomb += h2_headers(2 * i + 1, block, true);
    peer->send(bomb);
    const std::vector<H2Frame> frames = read_frames_until_closed(*peer);
    EXPECT_TRUE(peer->closed());
    EXPECT_EQ(goaway_code(frames), std::optional<std::uint32_t>(NGHTTP2_ENHANCE_YOUR_CALM));
    for (const H2Frame& f : frames) EXPECT_NE(f.type, NGHTTP2_HEADERS) << "no stream was answered";
    EXPECT_TRUE(residentWithin(before, 8 * kMiB));
    EXPECT_TRUE(phones.servedThroughout(1));
}

// Heads held by a connection are bounded however they come: a hundred
// streams of heads just under the list limit (one-byte references to a
// table entry, 33 bytes each as decoded) on connections from eight hosts end
// each connection with GOAWAY(ENHANCE_YOUR_CALM) once it holds 64 KiB; small
// GETs that never send END_STREAM are held eight at a time, the rest refused.
TEST_F(HostileNetworkTest, HeadsAreBoundedPerConnectionAndGetsWaitingForTheirEndAreFew) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    Phones phones(port(), token);
    const std::size_t before = corvane::testing::residentBytes();

    std::string first = hpack_request("GET", "/v1/snapshot") + hpack_literal("x", "", true);
    std::string next = hpack_request("GET", "/v1/snapshot");
    first += std::string(489, '\xBE');
    next += std::string(490, '\xBE');
    std::vector<std::unique_ptr<TlsClient>> peers;
    const std::vector<std::string> from = hosts(4, 8);
    for (int k = 0; k < 64; ++k) {
        auto peer = TlsClient::open(port(), "h2", from[k % 8].c_str());
        ASSERT_TRUE(peer) << k;
        std::string out = std::string(kH2ClientPreface) + h2_settings() + h2_settings_ack();
        for (std::uint32_t i = 0; i < 100; ++i) out += h2_headers(2 * i + 1, i == 0 ? first : next, false);
        peer->send(out, 2s);
        peers.push_back(std::move(peer));
    }
    for (auto& peer : peers) {
        const std::vector<H2Frame> frames = read_frames_until_closed(*peer);
        EXPECT_TRUE(peer->closed());
        EXPECT_EQ(goaway_code(frames), std::optional<std::uint32_t>(NGHTTP2_ENHANCE_YOUR_CALM));
    }
    // 64 x 100 heads of 16 KB were offered: over 100 MB as held before.
    EXPECT_TRUE(residentWithin(before, 16 * kMiB));

    auto waiting = TlsClient::open(port(), "h2", "127.0.0.2");
    ASSERT_TRUE(waiting);
    std::string out = std::string(kH2ClientPreface) + h2_settings() + h2_settings_ack();
    for (std::uint32_t i = 0; i < 40; ++i) out += h2_headers(2 * i + 1, hpack_request("GET", "/v1/health"), false);
    ASSERT_TRUE(waiting->send(out));
    int refused = 0;
    std::string bytes;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (refused < 32 && std::chrono::steady_clock::now() < end) {
        bytes += waiting->read(50ms);
        for (const H2Frame& f : h2_frames(bytes)) {
            if (f.type == NGHTTP2_RST_STREAM && f.payload == std::string("\0\0\0\x07", 4)) ++refused;
        }
    }
    EXPECT_EQ(refused, 32) << "eight of forty are held";
    EXPECT_TRUE(tcp_still_open(waiting->fd()));
    EXPECT_TRUE(phones.servedThroughout());
}

// ---- time ----

// Every phase of a connection ends at its deadline and not before: silent TCP,
// a TLS connection that sends no request, a head sent byte by byte, a chunked
// body that never ends, keep-alive between requests, an idle HTTP/2 connection.
TEST_F(HostileNetworkTest, EveryPhaseOfAConnectionHasADeadline) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    struct Case {
        const char* name;
        std::chrono::milliseconds limit;
        std::function<std::unique_ptr<TlsClient>(int& tcp)> open;  // a TLS client, or a bare socket in `tcp`
        bool closeNotify;
    };
    const auto tls = [this](const std::string& first, const char* alpn = "http/1.1") {
        return [this, first, alpn](int&) {
            auto c = TlsClient::open(port(), alpn);
            if (c && !first.empty()) c->send(first);
            return c;
        };
    };
    const Case cases[] = {
        {"silent TCP", 10s, [this](int& tcp) { tcp = tcp_connect(port()); return nullptr; }, false},
        {"TLS, no request", 10s, tls(""), true},
        {"a head byte by byte", 10s, tls("GET /v1/health HTTP/1.1\r\nHost: desk\r\nX-Slow: a"), true},
        {"a chunked body without end", 30s,
         tls("POST /v1/pair HTTP/1.1\r\nHost: desk\r\nContent-Type: application/json\r\n"
             "Transfer-Encoding: chunked\r\n\r\n10\r\n{\"client_pubkey\r\n"),
         true},
        {"keep-alive after a request", 60s,
         [this](int&) {
             auto c = TlsClient::open(port());
             if (c && c->request("GET /v1/health HTTP/1.1\r\nHost: desk\r\n\r\n") != 200) c.reset();
             return c;
         },
         true},
        {"HTTP/2 without a stream", 60s, tls(std::string(kH2ClientPreface) + h2_settings(), "h2"), true},
    };
    PhoneProbe phone(port(), token);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int tcp = -1;
        std::unique_ptr<TlsClient> client = c.open(tcp);
        ASSERT_TRUE(client || tcp >= 0);
        const int fd = client ? client->fd() : tcp;
        // The server's SETTINGS: through its side of the handshake too, so on
        // a loaded machine its handshake deadline is not what the skip meets.
        if (std::string_view(c.name).starts_with("HTTP/2")) {
            EXPECT_FALSE(client->read(3s, [](const std::string& got) { return got.size() >= 9; }).empty());
        }
        std::this_thread::sleep_for(50ms);
        skip(c.limit - 1s);
        std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(tcp_still_open(fd)) << "closed before its deadline";
        skip(2s);
        if (client) {
            const std::string rest = client->read(3s, [&](const std::string&) { return client->closed(); });
            EXPECT_TRUE(client->closed());
            EXPECT_EQ(client->sawCloseNotify(), c.closeNotify);
            if (std::string_view(c.name).starts_with("HTTP/2")) {
                std::string frames = rest;
                bool goaway = false;
                for (const H2Frame& f : h2_frames(frames)) goaway = goaway || f.type == NGHTTP2_GOAWAY;
                EXPECT_TRUE(goaway);
            }
        } else {
            EXPECT_TRUE(tcp_closed_within(tcp, 3s));
            ::close(tcp);
        }
    }
    EXPECT_TRUE(phone.servedThroughout());
}

// A hundred endless bodies hold no more than the pool; a phone that pairs by
// the QR code's proof meanwhile is answered, its small body within its own
// connection's allowance.
TEST_F(HostileNetworkTest, EndlessBodiesShareABoundedPoolAndPairingGoesOn) {
    start(options());
    const std::size_t before = corvane::testing::residentBytes();
    std::vector<std::unique_ptr<TlsClient>> peers;
    const std::string chunk = "4000\r\n" + std::string(0x4000, 'a') + "\r\n";
    std::string body;
    for (int i = 0; i < 16; ++i) body += chunk;  // 256 KiB a connection
    int refused = 0;
    // From eight hosts: one host alone holds no more than its share of connections.
    const std::string hosts[] = {"127.0.1.1", "127.0.1.2", "127.0.1.3", "127.0.1.4",
                                 "127.0.1.5", "127.0.1.6", "127.0.1.7", "127.0.1.8"};
    for (int k = 0; k < 100; ++k) {
        auto peer = TlsClient::open(port(), "http/1.1", hosts[k % 8].c_str());
        ASSERT_TRUE(peer);
        peer->send("POST /v1/pair_with_pin HTTP/1.1\r\nHost: desk\r\nContent-Type: application/json\r\n"
                   "Transfer-Encoding: chunked\r\n\r\n" + body, 2s);
        peers.push_back(std::move(peer));
    }
    for (auto& peer : peers) {
        if (peer->read(20ms).rfind("HTTP/1.1 413", 0) == 0) ++refused;
    }
    EXPECT_GT(refused, 0) << "25 MiB offered, 16 MiB pooled";
    EXPECT_TRUE(residentWithin(before, 40 * kMiB));
    int status = 0;
    EXPECT_FALSE(pairPhone(&status).empty());
    EXPECT_EQ(status, 200);
}

// ---- descriptors ----

// With the usual low descriptor limit, idle connections without a session
// fill the server's cap; the oldest make way, the phone's connection stays,
// and a new connection from the phone is served.
TEST_F(HostileNetworkTest, AtALowDescriptorLimitIdleConnectionsMakeWayForThePhone) {
    rlimit low = savedLimit_;
    low.rlim_cur = 320;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    start(options());
    EXPECT_EQ(server_->connectionCap(), 80u) << "a quarter of the descriptors";
    const std::string token = pairPhone();
    ASSERT_FALSE(token.empty());
    auto phone = TlsClient::open(port());
    ASSERT_TRUE(phone);
    ASSERT_EQ(fetch(*phone, token), 200);

    std::vector<std::unique_ptr<TlsClient>> idle;
    for (int i = 0; i < 150; ++i) {
        auto c = TlsClient::open(port());
        ASSERT_TRUE(c) << "connection " << i;
        idle.push_back(std::move(c));
    }
    std::this_thread::sleep_for(100ms);
    EXPECT_LE(server_->openConnections(), server_->connectionCap());
    EXPECT_EQ(fetch(*phone, token), 200) << "the phone's connection carries a session and stays";
    auto again = TlsClient::open(port());
    ASSERT_TRUE(again);
    EXPECT_EQ(fetch(*again, token), 200);
    // The oldest idle connections went first.
    EXPECT_TRUE(idle.front()->closedWithin(1s));
    EXPECT_TRUE(tcp_still_open(idle.back()->fd()));
}

// A phone's new connection speaks at once; a flood of silent ones arriving
// after it is made room for among themselves, so it lives to ask.
TEST_F(HostileNetworkTest, AtTheCapSilentConnectionsGoBeforeOneThatSpoke) {
    rlimit low = savedLimit_;
    low.rlim_cur = 320;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // The phone owes its request from its handshake's end until the flood is
    // in: a grace whose part for a request after the handshake (a 200th)
    // covers the flood's accepts, however late a loaded machine or the
    // sanitizers bring them, so the phone is under way, not idle, meanwhile.
    ServerOptions o = options();
    o.handshakeGrace = corvane::testing::scaled(std::chrono::seconds(60));
    start(o);
    const std::string token = pairPhone();
    ASSERT_FALSE(token.empty());
    auto phone = TlsClient::open(port());
    ASSERT_TRUE(phone);
    std::vector<int> silent;
    for (int i = 0; i < 150; ++i) {
        const int fd = tcp_connect(port());
        ASSERT_GE(fd, 0) << "connection " << i;
        silent.push_back(fd);
    }
    EXPECT_TRUE(tcp_closed_within(silent.front(), 1s)) << "the oldest silent one went";
    EXPECT_EQ(fetch(*phone, token), 200) << "the older connection that spoke stayed";
    EXPECT_TRUE(openFallsTo(server_->connectionCap())) << server_->openConnections();
    for (int fd : silent) ::close(fd);
}

// A connection starts on its strand before admission can see it: at the cap
// each newcomer evicts another from the accept thread while the loops start
// the ones just accepted, and none is started off its strand or after its
// eviction ran.
TEST_F(HostileNetworkTest, AConnectionStartsOnItsStrandBeforeAnEvictionCanReachIt) {
    ServerOptions o = options();
    o.maxConnections = 8;
    start(o);
    std::vector<int> fds;
    for (int i = 0; i < 200; ++i) {
        const int fd = tcp_connect(port(), i % 2 ? nullptr : "127.0.0.2");
        ASSERT_GE(fd, 0) << "connection " << i;
        fds.push_back(fd);
    }
    EXPECT_TRUE(openFallsTo(server_->connectionCap())) << server_->openConnections();
    EXPECT_EQ(server_->startsOutOfTurn(), 0u) << "of " << fds.size();
    for (int fd : fds) ::close(fd);
    EXPECT_TRUE(openFallsTo(0));
}

// Connections that never speak cost a socket, not TLS state; thousands of
// them, and thousands of reconnects, leave the memory as it was. Measured in
// a process of its own: after the other cases the test process's own memory
// moves by more than the bound either way (cached thread stacks, arenas).
TEST_F(HostileNetworkTest, SilentAndReconnectingConnectionsCostLittleAndAreGivenBack) {
    EXPECT_EQ(corvane::testing::runCaseInChild("HostileNetworkTest.DISABLED_SilentAndReconnectingInAFreshProcess"), 0);
}

TEST_F(HostileNetworkTest, DISABLED_SilentAndReconnectingInAFreshProcess) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    PhoneProbe phone(port(), token);
    std::this_thread::sleep_for(200ms);
    const std::size_t before = corvane::testing::residentBytes();
    std::vector<int> silent;
    for (int i = 0; i < 2000; ++i) {
        const int fd = tcp_connect(port());
        ASSERT_GE(fd, 0);
        silent.push_back(fd);
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_LE(server_->openConnections(), server_->connectionCap() + 1);
    EXPECT_TRUE(residentWithin(before, 16 * kMiB));
    for (int fd : silent) ::close(fd);

    for (int i = 0; i < 2000; ++i) {
        const int fd = tcp_connect(port());
        if (fd >= 0) ::close(fd);
    }
    for (int i = 0; i < 100; ++i) TlsClient::open(port());
    EXPECT_TRUE(openFallsTo(1)) << server_->openConnections();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(residentWithin(before, 8 * kMiB)) << "given back";
    EXPECT_TRUE(phone.servedThroughout());
}

// Connections that each send one byte, as fast as one host or sixty-four
// can open them, never cut the phone: one host holds only its share, and at
// the cap the oldest go, those from addresses that never showed a session
// first, while a finished handshake is spared a moment.
TEST_F(HostileNetworkTest, ConnectionsThatEachSendOneByteNeverCutThePhone) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    for (const int count : {1, 64}) {
        SCOPED_TRACE(std::to_string(count) + " hosts");
        Phones phones(port(), token);
        const std::vector<std::string> from = hosts(2, count);
        std::deque<int> held;
        long opened = 0;
        const auto end = std::chrono::steady_clock::now() + 1500ms;
        while (std::chrono::steady_clock::now() < end && opened < 3'000) {
            const int fd = tcp_connect(port(), from[static_cast<std::size_t>(opened) % from.size()].c_str());
            if (fd < 0) continue;
            ::send(fd, "\x16", 1, MSG_NOSIGNAL);
            held.push_back(fd);
            ++opened;
            if (held.size() > 1000) {
                ::close(held.front());
                held.pop_front();
            }
        }
        EXPECT_GT(opened, 4 * static_cast<long>(server_->connectionCap())) << "the cap was filled over and over";
        EXPECT_TRUE(phones.servedThroughout());
        for (int fd : held) ::close(fd);
        EXPECT_TRUE(openFallsTo(1)) << server_->openConnections();
    }
}

// New connections wait in queues of their peer's address: all of one
// host's in one queue, so its flood of connects never stands in front of
// another host's connect; a port something listens on is refused, ours too.
TEST_F(HostileNetworkTest, EachHostsConnectionsWaitInAQueueOfTheirOwn) {
    std::vector<int> queues = bind_listeners_by_source(0, 16);
    ASSERT_EQ(queues.size(), 16u);
    sockaddr_in6 bound{};
    socklen_t len = sizeof bound;
    ASSERT_EQ(::getsockname(queues.front(), reinterpret_cast<sockaddr*>(&bound), &len), 0);
    const std::uint16_t port = ntohs(bound.sin6_port);
    EXPECT_TRUE(bind_listeners_by_source(port, 16).empty()) << "a second set joined the first";
    EXPECT_FALSE(bind_dual_stack_listener(port)) << "a single listener shared the port";

    const std::vector<std::string> from = hosts(2, 8);
    std::vector<int> clients;
    for (int round = 0; round < 12; ++round) {
        for (const std::string& host : from) clients.push_back(tcp_connect(port, host.c_str()));
    }
    std::map<std::string, std::set<int>> queuesOf;
    std::size_t accepted = 0;
    for (std::size_t q = 0; q < queues.size(); ++q) {
        for (;;) {
            sockaddr_storage peer{};
            socklen_t size = sizeof peer;
            const int fd = ::accept4(queues[q], reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
            if (fd < 0) break;
            char text[INET6_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6&>(peer).sin6_addr, text, sizeof text);
            queuesOf[text].insert(static_cast<int>(q));
            ++accepted;
            ::close(fd);
        }
    }
    EXPECT_EQ(accepted, clients.size());
    std::set<int> used;
    for (const auto& [host, in] : queuesOf) {
        EXPECT_EQ(in.size(), 1u) << host << "'s connections waited in " << in.size() << " queues";
        used.insert(in.begin(), in.end());
    }
    EXPECT_GT(used.size(), 1u) << "eight hosts shared one queue";
    for (int fd : clients) ::close(fd);
    for (int fd : queues) ::close(fd);
}

// An attacker on the near phone's address, which showed a valid session,
// reopening connections as fast as one thread can (silent TCP, TLS without a
// request, a head that never ends): that address holds its share of
// untrusted connections like any other, so neither phone loses a fetch, and
// the near phone's new connections, their hello sent at once, outrank the
// attacker's there. A connection that completed a request with the token
// stays whatever the flood.
TEST_F(HostileNetworkTest, AnAttackerOnAnAddressThatShowedASessionHoldsOnlyItsShare) {
    rlimit low = savedLimit_;
    low.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    auto kept = TlsClient::open(port(), "http/1.1", "127.0.0.2");
    ASSERT_TRUE(kept);
    ASSERT_EQ(fetch(*kept, token), 200);
    enum class Kind { Silent, Tls, Slowloris };
    for (const Kind kind : {Kind::Silent, Kind::Tls, Kind::Slowloris}) {
        SCOPED_TRACE(kind == Kind::Silent ? "silent TCP" : kind == Kind::Tls ? "TLS" : "slowloris");
        Phones phones(port(), token);
        std::deque<int> held;
        std::deque<std::unique_ptr<TlsClient>> heldTls;
        long opened = 0;
        // A second and a half at least, and until the address opened twice
        // its share: a handshake under a sanitizer on a loaded machine takes
        // long enough that 1.5 s was less than a share of TLS connections.
        const long twiceShare = static_cast<long>(server_->connectionCap() / 8) * 2;
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + 1500ms;
        const auto until = start + corvane::testing::scaled(15s);
        while (opened < 1'100 && std::chrono::steady_clock::now() < until &&
               (std::chrono::steady_clock::now() < end || opened <= twiceShare)) {
            const char* from = "127.0.0.1";
            if (kind == Kind::Silent) {
                const int fd = tcp_connect(port(), from);
                if (fd < 0) continue;
                held.push_back(fd);
                if (held.size() > 600) {
                    ::close(held.front());
                    held.pop_front();
                }
            } else {
                auto c = TlsClient::open(port(), "http/1.1", from);
                if (!c) continue;
                if (kind == Kind::Slowloris) c->send("GET /v1/health HTTP/1.1\r\nHost: desk\r\nX-Slow: a");
                heldTls.push_back(std::move(c));
                if (heldTls.size() > 600) heldTls.pop_front();
            }
            ++opened;
        }
        EXPECT_GT(opened, static_cast<long>(server_->connectionCap() / 8)) << "the address's share was filled";
        EXPECT_LE(server_->openConnections(), server_->connectionCap());
        EXPECT_TRUE(phones.servedThroughout());
        EXPECT_EQ(fetch(*kept, token), 200) << "the connection that showed the session stayed";
        for (int fd : held) ::close(fd);
    }
}

// Strangers from hundreds of addresses complete handshakes as fast as they
// can and leave, while the phone reconnects for every fetch: it resumes by
// the ticket its last fetch earned, so its handshakes go ahead of theirs,
// and it loses nothing.
TEST_F(HostileNetworkTest, HandshakeChurnBesideAPhoneThatReconnects) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    ResumingPhone phone(port(), token);
    std::atomic<long> handshakes{0};
    {
        std::vector<std::jthread> churn;
        for (int w = 0; w < 6; ++w) {
            churn.emplace_back([&, from = hosts(8 + w, 100)](std::stop_token stop) {
                for (std::size_t i = 0; !stop.stop_requested(); ++i) {
                    if (TlsClient::open(port(), "http/1.1", from[i % from.size()].c_str())) ++handshakes;
                }
            });
        }
        // Two seconds at least, and on a loaded machine until the strangers
        // made two hundred handshakes.
        const auto until = std::chrono::steady_clock::now() + 20s;
        std::this_thread::sleep_for(2s);
        while (handshakes.load() <= 200 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(100ms);
        int resumed = 0;
        EXPECT_TRUE(phone.servedThroughout(10, &resumed));
        EXPECT_GT(resumed, 5) << "the phone's reconnects resumed by ticket";
    }
    EXPECT_GT(handshakes.load(), 200);
}

// As wrk -c256 with the phone's own token: keep-alive connections that all
// fetch, reopened when cut, fill the cap; one session keeps only sixteen
// connections trusted, so the phone's new connections are served.
TEST_F(HostileNetworkTest, OneSessionHoldsNoMoreThanItsShareOfTheCap) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    Phones phones(port(), token);
    std::atomic<long> served{0};
    {
        std::vector<std::jthread> workers;
        for (int w = 0; w < 4; ++w) {
            workers.emplace_back([&, w](std::stop_token stop) {
                std::vector<std::unique_ptr<TlsClient>> mine(server_->connectionCap() / 4);
                while (!stop.stop_requested()) {
                    for (auto& c : mine) {
                        if (stop.stop_requested()) break;
                        if (!c || c->closed()) c = TlsClient::open(port());
                        if (c && fetch(*c, token) == 200) ++served;
                        else c.reset();
                    }
                }
                (void)w;
            });
        }
        // Two seconds at least, and on a slow machine until the holders have
        // filled the cap once, so the phone was served under a full cap.
        const long cap = static_cast<long>(server_->connectionCap());
        const auto until = std::chrono::steady_clock::now() + 30s;
        std::this_thread::sleep_for(2s);
        while (served.load() <= cap && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(100ms);
        EXPECT_TRUE(phones.servedThroughout());
    }
    EXPECT_GT(served.load(), static_cast<long>(server_->connectionCap())) << "the holders filled the cap";
}

SSL_CTX* client_context() {
    static SSL_CTX* ctx = [] {
        SSL_CTX* c = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(c, SSL_VERIFY_NONE, nullptr);
        return c;
    }();
    return ctx;
}

// What a fetch resumed by, and the ticket it ended with.
struct Resumption {
    SSL_SESSION* offer = nullptr;  // offered, when set
    bool resumed = false;
    SSL_SESSION* kept = nullptr;   // the caller's to free
};

// One snapshot fetch over TLS on a socket connected before (`fd`, closed
// here), by `ssl` when given (its handshake begun): the status, 0 when the
// handshake or the answer failed.
int fetch_on(int fd, const std::string& token, SSL* ssl = nullptr, Resumption* resumption = nullptr) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
    if (!ssl) ssl = SSL_new(client_context());
    SSL_set_fd(ssl, fd);
    if (resumption && resumption->offer) SSL_set_session(ssl, resumption->offer);
    const auto end = std::chrono::steady_clock::now() + 5s;
    const auto wait = [&](int rc) {
        const int err = SSL_get_error(ssl, rc);
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fd, static_cast<short>(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
        return left.count() > 0 && ::poll(&p, 1, static_cast<int>(left.count())) > 0;
    };
    int rc;
    while ((rc = SSL_connect(ssl)) != 1 && wait(rc)) {}
    const std::string ask = snapshot_request(token);
    if (rc == 1) {
        while ((rc = SSL_write(ssl, ask.data(), static_cast<int>(ask.size()))) <= 0 && wait(rc)) {}
    }
    std::string got;
    char buf[4096];
    while (rc > 0 && got.find("\r\n") == std::string::npos) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        else if (!wait(n)) break;
    }
    if (resumption) {
        resumption->resumed = SSL_session_reused(ssl) == 1;
        resumption->kept = SSL_get1_session(ssl);
        // Its close_notify: a session whose connection ended without one is not resumed.
        if (rc > 0) SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ::close(fd);
    return got.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(got.substr(9, 3)) : 0;
}

// A client's hello as its TLS writes it first, and the client, waiting for
// the answer; `alpn`, when given, the protocols it offers (wire form).
std::pair<std::string, SSL*> client_hello(const std::string& alpn = {}) {
    SSL* ssl = SSL_new(client_context());
    if (!alpn.empty()) {
        SSL_set_alpn_protos(ssl, reinterpret_cast<const unsigned char*>(alpn.data()), static_cast<unsigned>(alpn.size()));
    }
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl, in, out);
    SSL_connect(ssl);
    std::string hello(static_cast<std::size_t>(BIO_pending(out)), '\0');
    BIO_read(out, hello.data(), static_cast<int>(hello.size()));
    return {hello, ssl};
}

// The same hello in TLS records of one byte each.
std::string in_one_byte_records(const std::string& flight) {
    std::string records;
    for (std::size_t at = 0; at + 5 <= flight.size();) {
        const std::size_t length = (std::size_t(std::uint8_t(flight[at + 3])) << 8) | std::uint8_t(flight[at + 4]);
        for (std::size_t i = 0; i < length && at + 5 + i < flight.size(); ++i) {
            records += flight.substr(at, 3) + std::string("\0\x01", 2) + flight[at + 5 + i];
        }
        at += 5 + length;
    }
    return records;
}

// A hello that comes in pieces (its first byte, its record's header, half of
// it) holds no TLS state until the rest is in, so it waits for a handshake
// slot like any whole hello; then the handshake and the fetch go on as usual.
TEST_F(HostileNetworkTest, AHelloInPiecesHoldsNoTlsStateUntilItIsWhole) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    ASSERT_TRUE(openFallsTo(0));
    auto [hello, ssl] = client_hello();
    ASSERT_GT(hello.size(), 100u);
    std::vector<std::pair<int, std::size_t>> pieces;  // socket, bytes sent
    for (const std::size_t part : {std::size_t(1), std::size_t(5), hello.size() / 2}) {
        for (int i = 0; i < 8; ++i) {  // within one host's share
            const int fd = tcp_connect(port());
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::send(fd, hello.data(), part, MSG_NOSIGNAL), static_cast<ssize_t>(part));
            pieces.emplace_back(fd, part);
        }
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(server_->openConnections(), pieces.size()) << "all of them wait";
    EXPECT_EQ(server_->tlsStates(), 0u);
    // The rest of one, in two more pieces.
    auto [fd, sent] = pieces.back();
    pieces.pop_back();
    const std::size_t third = sent + (hello.size() - sent) / 2;
    ASSERT_GT(::send(fd, hello.data() + sent, third - sent, MSG_NOSIGNAL), 0);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server_->tlsStates(), 0u);
    ASSERT_GT(::send(fd, hello.data() + third, hello.size() - third, MSG_NOSIGNAL), 0);
    EXPECT_EQ(fetch_on(fd, token, ssl), 200);
    for (const auto& [waiting, part] : pieces) ::close(waiting);
    EXPECT_TRUE(openFallsTo(0));
}

// The handshake slots as the server hands them out: one address holds two
// of six at most, however many of its connections wait, and the addresses
// waiting take the slots given back in turn, so a host whose hellos fill the
// queue keeps another's full handshake (the phone's) behind two of its own
// at most, not behind all of them; a connection gone while it waited is
// passed over.
TEST_F(HostileNetworkTest, OneAddressHoldsAFewHandshakeSlotsAndAddressesTakeTurns) {
    struct Waiter : Admitted {
        using Admitted::Admitted;
        void evict() override {}
    };
    HandshakeGate gate(6, 2);
    std::vector<std::string> woken;
    std::vector<std::shared_ptr<Waiter>> kept;
    const auto enter = [&](const std::string& address) {
        auto c = std::make_shared<Waiter>(address);
        kept.push_back(c);
        return gate.enter(c, [&woken, address] { woken.push_back(address); });
    };
    int atOnce = 0;
    for (int i = 0; i < 50; ++i) atOnce += enter("flood") ? 1 : 0;
    EXPECT_EQ(atOnce, 2) << "of one address's fifty";
    for (const char* other : {"a", "b", "c", "d"}) EXPECT_TRUE(enter(other)) << other;
    EXPECT_FALSE(enter("gone"));
    kept.back()->gone();
    EXPECT_FALSE(enter("phone")) << "all six are taken";
    const Waiter& flood = *kept.front();
    for (int left = 0; left < 3 && std::find(woken.begin(), woken.end(), "phone") == woken.end(); ++left) gate.leave(flood);
    EXPECT_EQ(std::count(woken.begin(), woken.end(), "phone"), 1) << "woken after " << woken.size() << " of the flood's";
    EXPECT_LE(woken.size(), 2u);
    EXPECT_EQ(std::count(woken.begin(), woken.end(), "gone"), 0);
}

// The same on the server itself: hellos that came slowly from one address,
// in one-byte records, all whole at once, hold a third of the server's
// handshake slots at most, while another address's full handshake (the
// phone's, near and 25 ms away) completes beside them.
TEST_F(HostileNetworkTest, OneAddressesSlowHellosHoldOnlyItsShareOfTheServersHandshakeSlots) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    auto [hello, ssl] = client_hello();
    SSL_free(ssl);
    const std::string bytes = in_one_byte_records(hello);
    const std::size_t last = bytes.size() - 6;  // a record of one byte
    Phones phones(port(), token);
    for (int round = 0; round < 3; ++round) {
        std::vector<int> slow;
        for (int i = 0; i < 24; ++i) {
            const int fd = tcp_connect(port(), "127.0.9.1");
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::send(fd, bytes.data(), last, MSG_NOSIGNAL), static_cast<ssize_t>(last));
            slow.push_back(fd);
        }
        std::this_thread::sleep_for(50ms);
        for (int fd : slow) ::send(fd, bytes.data() + last, bytes.size() - last, MSG_NOSIGNAL);
        std::this_thread::sleep_for(200ms);
        for (int fd : slow) ::close(fd);
    }
    EXPECT_TRUE(phones.servedThroughout());
    EXPECT_GE(server_->mostHandshakeSlotsHeldByOneAddress(), 1u);
    EXPECT_LE(server_->mostHandshakeSlotsHeldByOneAddress() * 3, server_->handshakeSlots());
    EXPECT_TRUE(openFallsTo(0)) << server_->openConnections();
}

// Six connections whose hellos come slowly hold no handshake slot: hellos
// in one-byte records, one every 100 ms (from one address or from six),
// take none until they are whole, and hellos too long to be looked at whole
// that stop short of their end give theirs back as their handshake waits.
// Meanwhile the phone, reconnecting for every fetch without resuming (a full
// handshake each time, near and 25 ms away), loses nothing, and a second
// phone pairs by PIN.
TEST_F(HostileNetworkTest, SlowHellosHoldNoHandshakeSlot) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    std::string manyProtocols;  // 150 of 255 bytes: a hello of some 38 KB
    for (int i = 0; i < 150; ++i) manyProtocols += std::string(1, '\xff') + std::string(255, 'a' + i % 26);
    struct Case {
        const char* name;
        int addresses;
        bool oneByteRecords;
    };
    for (const Case& c : {Case{"one-byte records, one address", 1, true}, Case{"one-byte records, six addresses", 6, true},
                          Case{"a long hello stopping short, six addresses", 6, false}}) {
        SCOPED_TRACE(c.name);
        auto [hello, ssl] = client_hello(c.oneByteRecords ? std::string() : manyProtocols);
        SSL_free(ssl);
        const std::string bytes = c.oneByteRecords ? in_one_byte_records(hello) : hello.substr(0, hello.size() - 100);
        ASSERT_GT(bytes.size(), c.oneByteRecords ? 1000u : 32'768u);
        Phones phones(port(), token);
        const std::vector<std::string> from = hosts(7, c.addresses);
        std::vector<int> slow;
        for (int i = 0; i < 6; ++i) slow.push_back(tcp_connect(port(), from[static_cast<std::size_t>(i % c.addresses)].c_str()));
        if (!c.oneByteRecords) {
            for (int fd : slow) ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }
        int paired = 0;
        const auto end = std::chrono::steady_clock::now() + 1500ms;
        for (std::size_t sent = 0; std::chrono::steady_clock::now() < end; sent += 6) {
            if (c.oneByteRecords && sent + 6 <= bytes.size()) {
                for (int fd : slow) ::send(fd, bytes.data() + sent, 6, MSG_NOSIGNAL);
            }
            std::this_thread::sleep_for(100ms);
            if (sent == 30) paired = pairByPin();
        }
        // Nor do they hold TLS state: what there is, the phones' connections hold.
        if (c.oneByteRecords) {
            EXPECT_LT(server_->tlsStates(), slow.size());
        }
        EXPECT_EQ(paired, 200) << "a pairing by PIN";
        EXPECT_TRUE(phones.servedThroughout());
        for (int fd : slow) ::close(fd);
        EXPECT_TRUE(openFallsTo(0)) << server_->openConnections();
    }
}

// A client that leaves Nagle's algorithm on writes its request only once
// its last handshake flight is acknowledged; the server acknowledges it at
// once, so the first answer comes as soon after the handshake as for a
// client that sets TCP_NODELAY, not a delayed acknowledgement (40 ms) later.
TEST_F(HostileNetworkTest, TheFirstAnswerComesAtOnceWhateverTheClientsNagleSetting) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    // The least time from the end of the handshake to the answer's first byte, of a few tries.
    const auto firstAnswer = [&](bool nagle) {
        auto least = std::chrono::steady_clock::duration::max();
        for (int i = 0; i < 5; ++i) {
            const int fd = tcp_connect(port(), nullptr, 0, nagle);
            if (fd < 0) continue;
            SSL* ssl = SSL_new(client_context());
            SSL_set_fd(ssl, fd);
            SSL_set_min_proto_version(ssl, TLS1_3_VERSION);
            if (SSL_connect(ssl) == 1) {
                const auto handshaken = std::chrono::steady_clock::now();
                const std::string ask = snapshot_request(token);
                char byte;
                if (SSL_write(ssl, ask.data(), static_cast<int>(ask.size())) > 0 && SSL_read(ssl, &byte, 1) == 1) {
                    least = std::min(least, std::chrono::steady_clock::now() - handshaken);
                }
            }
            SSL_free(ssl);
            ::close(fd);
        }
        return least;
    };
    const auto withoutNagle = firstAnswer(false);
    const auto withNagle = firstAnswer(true);
    ASSERT_NE(withoutNagle, std::chrono::steady_clock::duration::max());
    EXPECT_LT(withNagle, withoutNagle + 20ms)
        << std::chrono::duration<double, std::milli>(withNagle).count() << " ms against "
        << std::chrono::duration<double, std::milli>(withoutNagle).count() << " ms with TCP_NODELAY";
}

// Admission at the cap, on connections whose sockets are stand-ins: beside
// a far phone's connection, still silent 25 ms after its accept, a
// newcomer makes room among connections reset already (a connect-and-reset
// flood, younger than the phone's), idle strangers or hellos coming slowly
// (part of a hello each, younger too: a client sends its hello whole); the
// phone's goes only once it is older than a round trip without a hello.
TEST_F(HostileNetworkTest, AtTheCapASilentNewcomerIsJudgedByItsAgeAgainstARoundTrip) {
    struct Stand : Admitted {
        Stand(std::string address, bool reset) : Admitted(std::move(address)), reset(reset) {}
        void evict() override { evicted = true; }
        bool peerGone() const override { return reset; }
        const bool reset;
        bool evicted = false;
    };
    using Progress = Admitted::Progress;
    const auto ms = [](int n) { return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::milliseconds(n)).count(); };
    struct Case {
        const char* name;
        int phoneAge;        // ms since its accept, silent throughout
        Progress others;     // what the other seven are doing
        int othersAge;       // ms since their last step
        bool othersReset;    // their peers gone
        bool phoneGoes;
    };
    const Case cases[] = {
        {"a connect-and-reset flood", 25, Progress::Silent, 1, true, false},
        {"idle strangers", 25, Progress::Replied, 50, false, false},
        {"hellos coming slowly, part of one each", 25, Progress::Spoke, 5, false, false},
        {"a phone silent past its round trip", 300, Progress::Replied, 50, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Admission admission({.cap = 8, .addressShare = 8, .sessionShare = 16, .grace = ms(1000), .roundTrip = ms(250)});
        const std::int64_t now = ms(10'000);
        std::vector<std::shared_ptr<Stand>> open;
        const auto join = [&](const std::string& address, Progress p, std::int64_t at, bool reset) {
            EXPECT_TRUE(admission.admit(address, now, p));
            open.push_back(std::make_shared<Stand>(address, reset));
            open.back()->progressed(p, at);
            admission.add(open.back());
        };
        join("phone", Progress::Silent, now - ms(c.phoneAge), false);
        for (int i = 0; i < 7; ++i) join("stranger " + std::to_string(i), c.others, now - ms(c.othersAge), c.othersReset);
        EXPECT_TRUE(admission.admit("newcomer", now, Progress::Silent)) << "room made";
        EXPECT_EQ(open.front()->evicted, c.phoneGoes);
        EXPECT_EQ(std::count_if(open.begin(), open.end(), [](const auto& s) { return s->evicted; }), 1);
    }
}

// Connections opened and reset at once from a thousand addresses, as fast
// as four threads can, keep the cap full beside the phone, whose far
// connection is silent for 25 ms after its connect (its hello lags by the
// relay's delay): that connection is not the one the flood pushes out.
TEST_F(HostileNetworkTest, AConnectAndResetFloodBesideAPhoneWhoseHelloLagsItsConnect) {
    rlimit low = savedLimit_;
    low.rlim_cur = 320;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    Phones phones(port(), token);
    std::atomic<long> resets{0};
    {
        std::vector<std::jthread> flood;
        for (int w = 0; w < 4; ++w) {
            flood.emplace_back([&, w](std::stop_token stop) {
                const std::vector<std::string> from = hosts(20 + w, 250);
                for (std::size_t i = 0; !stop.stop_requested(); ++i) {
                    const int fd = tcp_connect(port(), from[i % from.size()].c_str());
                    if (fd < 0) continue;
                    const linger reset{1, 0};
                    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                    ::close(fd);
                    ++resets;
                }
            });
        }
        std::this_thread::sleep_for(1500ms);
        EXPECT_TRUE(phones.servedThroughout());
    }
    EXPECT_GT(resets.load(), 4 * static_cast<long>(server_->connectionCap())) << "the cap was filled over and over";
}

// A ticket is worth what its session still is: the phone's next connection
// resumes by the ticket its fetch earned while that session is valid; once
// the session is revoked, or has expired, the ticket resumes nothing (a full
// handshake, which waits for a slot behind strangers' like any) and the
// request is refused.
TEST_F(HostileNetworkTest, ATicketResumesOnlyWhileItsSessionIsValid) {
    auto clock = std::make_shared<ManualClock>(1'800'000'000);
    start(options(), clock);
    struct Case {
        const char* name;
        std::function<void()> change;
        bool resumes;
        int status;
    };
    const Case cases[] = {
        {"valid", [] {}, true, 200},
        {"revoked",
         [&] {
             std::unique_lock lock(server_->state().sessions->mutex);
             server_->state().sessions->value.sessions.clear();
         },
         false, 401},
        {"expired", [&] { clock->set(unix_ts_or_zero(*clock) + static_cast<std::int64_t>(SESSION_TTL_SECONDS) + 60); }, false,
         401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string token = pairPhone();
        ASSERT_FALSE(token.empty());
        Resumption first;
        ASSERT_EQ(fetch_on(tcp_connect(port()), token, nullptr, &first), 200);
        ASSERT_TRUE(first.kept && SSL_SESSION_is_resumable(first.kept)) << "the fetch earned a ticket";
        c.change();
        Resumption next{first.kept};
        EXPECT_EQ(fetch_on(tcp_connect(port()), token, nullptr, &next), c.status);
        EXPECT_EQ(next.resumed, c.resumes);
        SSL_SESSION_free(first.kept);
        if (next.kept) SSL_SESSION_free(next.kept);
    }
}

// As wrk -c64 with the phone's token: one host connects twice its share of
// sockets at once, then makes their handshakes one after another,
// reconnecting any that was cut. Meanwhile most of them wait silent, each
// about to send its hello; none is pushed out for a silent newcomer, so
// every one is served in the end (had they been, each reconnect would have
// cut the next before it spoke, and none would ever be), and the phones
// beside lose nothing.
TEST_F(HostileNetworkTest, ManyConnectionsOpenedAtOnceFromOneHostAreAllServed) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    Phones phones(port(), token);
    std::vector<int> fds;
    for (std::size_t i = 0; i < 64; ++i) fds.push_back(tcp_connect(port()));
    int served = 0;
    for (int attempt = 0; attempt < 1'000 && served < static_cast<int>(fds.size()); ++attempt) {
        int& fd = fds[static_cast<std::size_t>(attempt) % fds.size()];
        if (fd == -2) continue;  // served
        const int status = fd < 0 ? 0 : fetch_on(fd, token);
        if (status == 200) {
            ++served;
            fd = -2;
        } else {
            fd = tcp_connect(port());
        }
    }
    EXPECT_EQ(served, static_cast<int>(fds.size()));
    EXPECT_TRUE(phones.servedThroughout());
    for (int fd : fds) {
        if (fd >= 0) ::close(fd);
    }
}

// A body over the limit is answered 413 from its Content-Length before any
// of it is sent (HTTP/1.1 and HTTP/2), and a refused HTTP/1.1 connection
// closes at once, not after seconds of draining; senders that reconnect to
// send refused bodies leave the phone served.
TEST_F(HostileNetworkTest, ABodyOverTheLimitIsRefusedByItsLengthAndItsConnectionCloses) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    Phones phones(port(), token);
    const std::string head = "POST /v1/pair_with_pin HTTP/1.1\r\nHost: desk\r\nContent-Type: application/json\r\n"
                             "Content-Length: 3000000\r\n\r\n";
    const std::string body(3'000'000, 'a');
    {
        auto client = TlsClient::open(port(), "http/1.1", "127.0.0.2");
        ASSERT_TRUE(client);
        ASSERT_TRUE(client->send(head));
        const std::string answer = client->read(3s, [](const std::string& got) { return got.find("\r\n\r\n") != std::string::npos; });
        EXPECT_EQ(answer.rfind("HTTP/1.1 413 ", 0), 0u) << answer.substr(0, 40);
        EXPECT_NE(answer.find("connection: close"), std::string::npos);
        client->send(body, 1s);
        EXPECT_TRUE(tcp_closed_within(client->fd(), 1500ms)) << "it was drained for 2 s";
    }
    {
        auto client = TlsClient::open(port(), "h2", "127.0.0.2");
        ASSERT_TRUE(client);
        ASSERT_TRUE(client->send(std::string(kH2ClientPreface) + h2_settings() + h2_settings_ack() +
                                 h2_headers(1,
                                            hpack_request("POST", "/v1/pair_with_pin",
                                                          {{"content-type", "application/json"}, {"content-length", "3000000"}}),
                                            false)));
        HpackReader hpack;
        int status = 0;
        std::string bytes;
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (status == 0 && std::chrono::steady_clock::now() < end) {
            bytes += client->read(50ms);
            for (const H2Frame& f : h2_frames(bytes)) {
                if (f.type == NGHTTP2_HEADERS && f.stream == 1) status = hpack.status(f.payload);
            }
        }
        EXPECT_EQ(status, 413);
    }
    std::atomic<long> refused{0};
    {
        std::vector<std::jthread> senders;
        for (const std::string& from : hosts(5, 16)) {
            senders.emplace_back([&, from](std::stop_token stop) {
                while (!stop.stop_requested()) {
                    auto c = TlsClient::open(port(), "http/1.1", from.c_str());
                    if (!c) continue;
                    c->send(head + body.substr(0, 2'000'000), 500ms);
                    if (c->read(500ms).rfind("HTTP/1.1 413", 0) == 0) ++refused;
                }
            });
        }
        std::this_thread::sleep_for(2s);
        EXPECT_TRUE(phones.servedThroughout());
    }
    EXPECT_GT(refused.load(), 16);
}

// A burst of large bodies (refused by their length while 4 MB come anyway,
// or read into the pool up to the limit) leaves the memory as it was once
// their connections have closed: large blocks get pages of their own, so
// nothing stays at the top of a network thread's arena. Measured in a
// process of its own, as above.
TEST_F(HostileNetworkTest, MemoryIsGivenBackAfterABurstOfLargeBodies) {
    EXPECT_EQ(corvane::testing::runCaseInChild("HostileNetworkTest.DISABLED_LargeBodiesInAFreshProcess"), 0);
}

TEST_F(HostileNetworkTest, DISABLED_LargeBodiesInAFreshProcess) {
    const std::string token = startAndPair();
    ASSERT_FALSE(token.empty());
    Phones phones(port(), token);
    std::this_thread::sleep_for(200ms);
    const std::size_t before = corvane::testing::residentBytes();
    const std::string refused = "POST /v1/pair_with_pin HTTP/1.1\r\nHost: desk\r\nContent-Type: application/json\r\n"
                                "Content-Length: 100000000\r\n\r\n" + std::string(4'000'000, 'a');
    const std::string chunk = "4000\r\n" + std::string(0x4000, 'a') + "\r\n";
    std::string read = "POST /v1/pair_with_pin HTTP/1.1\r\nHost: desk\r\nContent-Type: application/json\r\n"
                       "Transfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 130; ++i) read += chunk;  // past 2 MiB: read, then refused
    const std::vector<std::string> from = hosts(7, 8);
    // Open together, sent one after another (senders on threads of their
    // own would leave their arenas in this process's figure).
    std::vector<std::unique_ptr<TlsClient>> senders;
    for (int k = 0; k < 32; ++k) senders.push_back(TlsClient::open(port(), "http/1.1", from[k % 8].c_str()));
    for (std::size_t k = 0; k < senders.size(); ++k) {
        if (senders[k]) senders[k]->send(k % 2 ? refused : read, 2s);
    }
    for (auto& c : senders) {
        if (c) c->closedWithin(2s);
    }
    senders.clear();
    EXPECT_TRUE(openFallsTo(2)) << server_->openConnections();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(residentWithin(before, 8 * kMiB)) << "given back";
    EXPECT_TRUE(phones.servedThroughout());
}

// ---- HTTP/1.1 limits and the TLS close ----

TEST_F(HostileNetworkTest, OversizeHeadsAreAnswered431AndAClosedConnectionEndsWithCloseNotify) {
    start(options());
    std::string manyHeaders;
    for (int i = 0; i < 10'000; ++i) manyHeaders += "a: b\r\n";
    for (const std::string& head :
         {"GET /v1/health HTTP/1.1\r\nHost: desk\r\nX-Long: " + std::string(1'000'000, 'x') + "\r\n\r\n",
          "GET /v1/health HTTP/1.1\r\nHost: desk\r\n" + manyHeaders + "\r\n"}) {
        auto client = TlsClient::open(port());
        ASSERT_TRUE(client);
        client->send(head, 2s);
        const std::string answer = client->read(2s, [](const std::string& got) { return got.find("\r\n\r\n") != std::string::npos; });
        EXPECT_EQ(answer.rfind("HTTP/1.1 431 ", 0), 0u) << answer.substr(0, 40);
        EXPECT_NE(answer.find("connection: close"), std::string::npos);
    }
    auto client = TlsClient::open(port());
    ASSERT_TRUE(client);
    EXPECT_EQ(client->request("GET /v1/health HTTP/1.1\r\nHost: desk\r\nConnection: close\r\n\r\n"), 200);
    EXPECT_TRUE(client->closedWithin(2s));
    EXPECT_TRUE(client->sawCloseNotify());
}

// ---- pairing ----

// Guesses from 2,000 addresses, one a second for six hours: after each ten
// wrong ones the PIN is replaced and PIN pairing pauses, twice as long each
// time up to an hour, so the guesses checked stay at ten an hour and never
// more than ten against one PIN; the owner's PIN from a new address pairs once
// the pause is over.
TEST_F(HostileNetworkTest, GuessesFromThousandsOfAddressesAreBoundedToTenAnHour) {
    const std::int64_t t0 = 1'800'000'000;
    auto clock = std::make_shared<ManualClock>(t0);
    AppState state = AppState::create(config_, secret_.bytes, PinState{"123456", static_cast<std::uint64_t>(t0), 300}, {},
                                      session_store_path(config_), clock);
    const auto currentPin = [&] {
        std::shared_lock lock(state.pin->mutex);
        return state.pin->value.pin;
    };
    std::vector<int> checkedPerHour(6, 0);
    std::map<std::string, int> checkedPerPin;  // by PIN and issue time
    for (std::int64_t s = 0; s < 6 * 3600; ++s) {
        const auto now = static_cast<std::uint64_t>(t0 + s);
        clock->set(t0 + s);
        PinState pin;
        {
            // The PIN's own rotation, as the rotation task makes it.
            std::unique_lock lock(state.pin->mutex);
            if (!state.pin->value.isCurrentAt(now)) state.pin->value = PinState::fresh(now, {});
            pin = state.pin->value;
        }
        const std::string address = "10.0." + std::to_string(s % 2000 / 250) + "." + std::to_string(s % 250);
        const std::string guess = pin.pin == "000000" ? "000001" : "000000";
        const HttpResponse r = pair_with_pin(state, address, PairBody{"attacker", guess});
        ASSERT_NE(r.status, 200);
        if (r.status != 429) {
            ++checkedPerHour[static_cast<std::size_t>(s / 3600)];
            ++checkedPerPin[pin.pin + "@" + std::to_string(pin.issuedAt)];
        }
    }
    for (const auto& [pin, checked] : checkedPerPin) EXPECT_LE(checked, 10) << pin;
    // Pauses of 5 s to 2,560 s take the first 85 minutes: 110 guesses; then ten an hour.
    EXPECT_LE(checkedPerHour[0], 110);
    for (std::size_t h = 2; h < 6; ++h) EXPECT_LE(checkedPerHour[h], 10) << "hour " << h;
    EXPECT_LE(checkedPerHour[0] + checkedPerHour[1] + checkedPerHour[2] + checkedPerHour[3] + checkedPerHour[4] +
                  checkedPerHour[5],
              160);
    std::uint64_t until = 0;
    {
        std::lock_guard lock(state.pinFailures->mutex);
        until = state.pinFailures->value.pausedUntilAt(static_cast<std::uint64_t>(t0 + 6 * 3600));
    }
    ASSERT_GT(until, 0u);
    // The owner, during the pause and after it.
    EXPECT_EQ(pair_with_pin(state, "192.168.1.20", PairBody{"owner", currentPin()}).status, 429);
    clock->set(static_cast<std::int64_t>(until));
    {
        std::unique_lock lock(state.pin->mutex);
        state.pin->value = PinState::fresh(until, {});
    }
    const HttpResponse owner = pair_with_pin(state, "192.168.1.20", PairBody{"owner", currentPin()});
    EXPECT_EQ(owner.status, 200);
    EXPECT_TRUE(owner.authenticated);
}

// A pairing whose session cannot be written is refused and leaves no token
// behind; once the store can be written a pairing's token outlives a restart.
TEST_F(HostileNetworkTest, APairingWhoseSessionCannotBeSavedIsRefused) {
    start(options());
    const std::filesystem::path store = session_store_path(config_);
    std::filesystem::create_directories(store);  // the write cannot replace a folder
    int status = 0;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(pairPhone(&status).empty());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 503);
    EXPECT_NE(log.find("failed to persist new session; pairing refused"), std::string::npos) << log;
    {
        std::shared_lock lock(server_->state().sessions->mutex);
        EXPECT_TRUE(server_->state().sessions->value.sessions.empty());
    }
    {
        std::lock_guard lock(server_->state().sessionSaveFailure->mutex);
        EXPECT_FALSE(server_->state().sessionSaveFailure->value.empty());
    }

    std::filesystem::remove(store);
    const std::string token = pairPhone(&status);
    ASSERT_EQ(status, 200);
    {
        std::lock_guard lock(server_->state().sessionSaveFailure->mutex);
        EXPECT_TRUE(server_->state().sessionSaveFailure->value.empty());
    }
    server_.reset();
    AppState state = AppState::create(config_, secret_.bytes, PinState::fresh(), load_session_store(store), store);
    auto restarted = SyncdServer::start(std::move(state), options());
    ASSERT_TRUE(restarted);
    server_ = std::move(restarted).value();
    auto client = TlsClient::open(port());
    ASSERT_TRUE(client);
    EXPECT_EQ(fetch(*client, token), 200) << "the token handed out is kept";
}

}  // namespace
}  // namespace corvane_syncd::testing
