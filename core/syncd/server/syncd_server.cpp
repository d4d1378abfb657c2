// HTTPS serving: accept loop with a connection cap, TLS handshake, protocol
// choice by the first bytes, HTTP/1.1 (Beast parser) and HTTP/2 (nghttp2),
// and the event stream shared by both. Anyone on the network can connect,
// so each connection is bounded in time (a deadline per phase), memory
// (lazy TLS state, a bounded output queue with read back-pressure, a shared
// pool for request bodies) and number.

#include "core/syncd/syncd_server.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <nghttp2/nghttp2.h>
#include <openssl/ssl.h>

#include "core/syncd/private_files.h"
#include "core/syncd/sessions.h"
#include "core/syncd/syncd_router.h"

namespace corvane_syncd {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

constexpr std::string_view kH2Preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

// Private-key PEM blocks of the accepted kinds (PKCS#8, PKCS#1, SEC1).
std::vector<std::string> private_key_blocks(const std::string& pem) {
    static const char* kinds[] = {"PRIVATE KEY", "RSA PRIVATE KEY", "EC PRIVATE KEY"};
    std::vector<std::string> out;
    std::size_t pos = 0;
    while ((pos = pem.find("-----BEGIN ", pos)) != std::string::npos) {
        const std::size_t labelStart = pos + 11;
        const std::size_t labelEnd = pem.find("-----", labelStart);
        if (labelEnd == std::string::npos) break;
        const std::string label = pem.substr(labelStart, labelEnd - labelStart);
        const std::string endMarker = "-----END " + label + "-----";
        const std::size_t end = pem.find(endMarker, labelEnd);
        if (end == std::string::npos) break;
        for (const char* kind : kinds) {
            if (label == kind) out.push_back(pem.substr(pos, end + endMarker.size() - pos) + "\n");
        }
        pos = end + endMarker.size();
    }
    return out;
}

int select_alpn(SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in, unsigned inlen,
                void*) {
    // Ours in preference order: h2, then http/1.1.
    for (std::string_view wanted : {std::string_view("h2"), std::string_view("http/1.1")}) {
        for (unsigned i = 0; i < inlen;) {
            const unsigned len = in[i];
            if (i + 1 + len > inlen) break;
            if (std::string_view(reinterpret_cast<const char*>(in + i + 1), len) == wanted) {
                *out = in + i + 1;
                *outlen = static_cast<unsigned char>(len);
                return SSL_TLSEXT_ERR_OK;
            }
            i += 1 + len;
        }
    }
    return SSL_TLSEXT_ERR_NOACK;
}

SyncdResult<void> configure_tls(ssl::context& ctx, const SyncdConfig& config) {
    SyncdResult<std::string> cert = read_daemon_file(config.certPath);
    if (!cert) return SyncdError::io(config.certPath.string() + ": " + cert.error().detail());
    SyncdResult<std::string> key = read_daemon_file(config.keyPath);
    if (!key) return SyncdError::io(config.keyPath.string() + ": " + key.error().detail());
    if (cert.value().find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        return SyncdError::io("no certificate in " + config.certPath.string());
    }
    const std::vector<std::string> keys = private_key_blocks(key.value());
    if (keys.size() != 1) return SyncdError::io("private key format is not supported");
    SSL_CTX* native = ctx.native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(native, TLS1_3_VERSION);
    SSL_CTX_set_verify(native, SSL_VERIFY_NONE, nullptr);
    error_code ec;
    ctx.use_certificate_chain(asio::buffer(cert.value()), ec);
    if (!ec) ctx.use_private_key(asio::buffer(keys.front()), ssl::context::pem, ec);
    if (ec) return SyncdError::io(ec.message());
    if (SSL_CTX_check_private_key(native) != 1) return SyncdError::io("private key does not match the certificate");
    SSL_CTX_set_alpn_select_cb(native, select_alpn, nullptr);
    // An idle connection keeps no TLS buffers, and a flood of handshakes no more sessions than this.
    SSL_CTX_set_mode(native, SSL_MODE_RELEASE_BUFFERS);
    SSL_CTX_sess_set_cache_size(native, 1024);
    return {};
}

struct FileTime {
    bool present = false;
    long long sec = 0;
    long nsec = 0;
    bool operator==(const FileTime&) const = default;
};

// nullopt: no metadata. A present result may still carry no time.
std::optional<FileTime> state_file_time(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileTime{true, static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

std::string reason_phrase(int status) {
    return std::string(http::obsolete_reason(static_cast<http::status>(status)));
}

using Steady = std::chrono::steady_clock;
constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();
// Request body bytes each connection may hold before drawing on the daemon-wide pool.
constexpr std::size_t kBodyAllowance = 16 * 1024;
constexpr std::size_t kMaxHeaderListBytes = 16 * 1024;
constexpr std::uint32_t kMaxConcurrentStreams = 100;
// Writes go out in pieces this large, so a slow reader still shows progress.
constexpr std::size_t kWriteChunk = 16 * 1024;
constexpr std::string_view kHeadersTooLarge = "Request header fields too large";
// So many closes since the last trim are worth a trim while others go on.
constexpr std::size_t kTrimBurst = 32;

// Request body bytes held for one request: the part within the connection's
// allowance and the part drawn from the pool.
struct BodyCharge {
    std::size_t allowance = 0;
    std::size_t pool = 0;
    std::size_t total() const { return allowance + pool; }
};

}  // namespace

// What the server keeps of each connection: to look at its deadlines, to
// make room for a new one, and to drop it on stop.
struct Tracked {
    virtual ~Tracked() = default;
    // Only while no server thread runs.
    virtual void forceClose() = 0;
    // From any thread.
    virtual bool evictable() const = 0;
    // Its peer has sent nothing yet.
    virtual bool silent() const = 0;
    virtual void evict() = 0;
    virtual void sweep(std::int64_t now) = 0;
};

struct SyncdServer::Impl {
    Impl(AppState state, ServerOptions opts)
        : options(std::move(opts)),
          router(std::move(state), options.carriers),
          pool(std::make_unique<asio::thread_pool>(std::max(1u, options.blockingThreads))),
          io(std::make_unique<asio::io_context>(1)),
          tls(ssl::context::tls_server),
          acceptor(std::in_place, *io) {
        // One event loop per network thread, each connection on one of them:
        // a connection's work never wakes another network thread.
        for (unsigned i = 1; i < std::max(1u, options.networkThreads); ++i) {
            moreLoops.push_back(std::make_unique<asio::io_context>(1));
        }
        // Descriptors are the whole program's: connections take at most a quarter.
        rlimit limit{};
        std::size_t byDescriptors = options.maxConnections;
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            byDescriptors = static_cast<std::size_t>(limit.rlim_cur / 4);
        }
        cap = std::max<std::size_t>(1, std::min(options.maxConnections, byDescriptors));
    }

    ServerOptions options;
    SyncdRouter router;
    std::unique_ptr<asio::thread_pool> pool;
    std::unique_ptr<asio::io_context> io;  // the first loop; also the listener's
    // A pending accept on the first loop holds its socket on one of these.
    std::vector<std::unique_ptr<asio::io_context>> moreLoops;
    std::size_t nextLoop = 0;  // touched by the accept handler only
    ssl::context tls;
    // Optional: it must go before the loop it is registered with.
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptPause;
    std::optional<asio::steady_timer> sweepTimer;
    bool sweeping = false;  // first loop only
    std::vector<std::thread> threads;
    std::uint16_t port = 0;
    std::mutex stopMutex;
    bool stopped = false;

    std::size_t cap = 1;
    std::atomic<std::size_t> open{0};
    std::atomic<std::size_t> closedSinceTrim{0};
    // What the previous sweep saw; first loop only.
    std::size_t closedAtSweep = 0;
    std::size_t liveAtSweep = 0;
    std::atomic<std::size_t> bodyPool{0};

    std::mutex connMutex;
    std::vector<std::weak_ptr<Tracked>> connections;  // in accept order

    std::int64_t now() const {
        return (options.steadyNow ? options.steadyNow() : Steady::now()).time_since_epoch().count();
    }
    static std::int64_t after(std::int64_t from, std::chrono::milliseconds limit) {
        return from + std::chrono::duration_cast<Steady::duration>(limit).count();
    }

    bool takeFromBodyPool(std::size_t n) {
        std::size_t used = bodyPool.load();
        do {
            if (used + n > options.bodyPoolBytes) return false;
        } while (!bodyPool.compare_exchange_weak(used, used + n));
        return true;
    }
    void giveToBodyPool(std::size_t n) {
        if (n) bodyPool.fetch_sub(n);
    }

    void connectionClosed() {
        open.fetch_sub(1);
        closedSinceTrim.fetch_add(1);
    }

    void track(const std::shared_ptr<Tracked>& c) {
        std::lock_guard lock(connMutex);
        std::erase_if(connections, [](const auto& w) { return w.expired(); });
        connections.push_back(c);
    }

    // The oldest connection that carried no valid session goes, one whose peer
    // never spoke before one that did (a phone's new connection speaks at once,
    // and a flood of silent ones would otherwise push it out before its first
    // request); false when none may.
    bool makeRoom() {
        std::lock_guard lock(connMutex);
        for (const bool silentOnly : {true, false}) {
            for (const auto& weak : connections) {
                if (auto c = weak.lock(); c && c->evictable() && (!silentOnly || c->silent())) {
                    c->evict();
                    return true;
                }
            }
        }
        return false;
    }

    void armSweep();
    void sweep();
    void trimIfQuiet(std::size_t live);
    void acceptNext();
    void stop();
};

namespace {

// One open event stream: ticks, the change gate, deliveries and keep-alives.
// Lives on its connection's strand; file work runs on the blocking pool.
class EventStreamRunner : public std::enable_shared_from_this<EventStreamRunner> {
public:
    using Emit = std::function<void(std::string)>;

    EventStreamRunner(SyncdServer::Impl& server, asio::any_io_executor strand, EventStreamPlan plan, Emit emit)
        : server_(server), strand_(strand), tick_(strand), keepAlive_(strand), plan_(std::move(plan)),
          emit_(std::move(emit)) {}

    void start() {
        armKeepAlive();
        tick();
    }

    void stop() {
        stopped_ = true;
        tick_.cancel();
        keepAlive_.cancel();
    }

private:
    void tick() {
        if (stopped_) return;
        auto self = shared_from_this();
        asio::post(*server_.pool, [self] {
            std::optional<std::string> event;
            if (const std::optional<FileTime> time = state_file_time(self->plan_.state.config.statePath)) {
                if (!self->remembered_ || !(*self->remembered_ == *time)) {
                    self->remembered_ = *time;
                    Delivery d = deliver_snapshot(self->plan_.state, self->plan_.version, self->server_.router.carriers());
                    if (d.outcome == DeliveryOutcome::Delivered) event = snapshot_event(d.body);
                }
            }
            asio::post(self->strand_, [self, event = std::move(event)]() mutable {
                if (self->stopped_) return;
                if (event) self->send(std::move(*event));
                self->tick_.expires_after(self->server_.options.streamTick);
                self->tick_.async_wait([self](error_code ec) {
                    if (!ec) self->tick();
                });
            });
        });
    }

    void send(std::string bytes) {
        emit_(std::move(bytes));
        armKeepAlive();
    }

    void armKeepAlive() {
        const std::uint64_t generation = ++keepAliveGeneration_;
        keepAlive_.expires_after(server_.options.keepAlive);
        auto self = shared_from_this();
        keepAlive_.async_wait([self, generation](error_code ec) {
            if (ec || self->stopped_ || generation != self->keepAliveGeneration_) return;
            self->send(std::string(kKeepAliveComment));
        });
    }

    SyncdServer::Impl& server_;
    asio::any_io_executor strand_;
    asio::steady_timer tick_;
    asio::steady_timer keepAlive_;
    EventStreamPlan plan_;
    Emit emit_;
    std::optional<FileTime> remembered_;  // touched only by the one tick in flight
    std::uint64_t keepAliveGeneration_ = 0;
    bool stopped_ = false;
};

// One accepted connection, on its own strand. Until the peer sends its first
// bytes it holds only the socket; then TLS, then HTTP/1.1 or HTTP/2. Every
// phase has a deadline, kept in atomics that the server's sweep reads.
class Connection : public Tracked, public std::enable_shared_from_this<Connection> {
public:
    Connection(SyncdServer::Impl& server, tcp::socket socket)
        : server_(server), strand_(socket.get_executor()), socket_(std::move(socket)) {
        error_code ec;
        const tcp::endpoint peer = socket_.remote_endpoint(ec);
        hasPeer_ = !ec;
        if (hasPeer_) {
            peerIp_ = peer.address().to_string();
            peerPort_ = peer.port();
        }
        deadlineIn(Phase::Handshake, server_.options.handshakeLimit);
    }

    ~Connection() override {
        if (h2_) nghttp2_session_del(h2_);
    }

    void forceClose() override { close(); }

    bool evictable() const override { return !authenticated_ && !closing_ && !evicting_; }
    bool silent() const override { return !spoke_; }

    // At once: a close exchange would keep the descriptor the newcomer needs.
    void evict() override {
        evicting_ = true;
        asio::post(strand_, [self = shared_from_this()] { self->close(); });
    }

    void sweep(std::int64_t now) override {
        const std::int64_t due = std::min({phaseDeadline_.load(), writeDeadline_.load(), fullDeadline_.load()});
        if (due > now || deadlinePosted_.exchange(true)) return;
        asio::post(strand_, [self = shared_from_this()] {
            self->deadlinePosted_ = false;
            self->onDeadline();
        });
    }

    void start() {
        auto self = shared_from_this();
        // No TLS state before the peer's first bytes: a silent connection costs a socket.
        socket_.async_wait(tcp::socket::wait_read, [self](error_code ec) {
            if (ec || self->closed_) return self->close();
            self->spoke_ = true;
            self->tls_.emplace(std::move(self->socket_), self->server_.tls);
            self->tls_->async_handshake(ssl::stream_base::server, [self](error_code ec) {
                if (ec || self->closed_) return self->close();
                self->handshakeDone_ = true;
                self->deadlineIn(Phase::Reading, self->server_.options.headerLimit);
                self->detectProtocol();
            });
        });
    }

private:
    enum class Phase { Handshake, Reading, Idle, Busy, H2, Closing };

    // ---- deadlines and closing ----

    void deadlineIn(Phase phase, std::chrono::milliseconds limit) {
        phase_ = phase;
        phaseDeadline_ = SyncdServer::Impl::after(server_.now(), limit);
    }

    void noDeadline(Phase phase) {
        phase_ = phase;
        phaseDeadline_ = kNoDeadline;
    }

    void onDeadline() {
        if (closed_) return;
        const std::int64_t now = server_.now();
        // The peer does not read what it is sent.
        if (writeDeadline_ <= now || fullDeadline_ <= now) return close();
        if (phaseDeadline_ > now) return;
        switch (phase_) {
            case Phase::Handshake:
            case Phase::Closing: return close();
            case Phase::H2: return endH2();
            case Phase::Reading:
            case Phase::Idle:
            case Phase::Busy: return closeGracefully();
        }
    }

    tcp::socket& lowest() { return tls_ ? tls_->next_layer() : socket_; }

    void stopStreams() {
        for (auto& [id, st] : h2Streams_) {
            if (st.runner) st.runner->stop();
        }
        if (h1Runner_) h1Runner_->stop();
        // The runners' sinks hold this connection; letting them go ends it.
        h1Runner_.reset();
        for (auto& [id, st] : h2Streams_) st.runner.reset();
    }

    // At once: no close_notify, whatever is still queued dropped.
    void close() {
        if (closed_) return;
        closed_ = true;
        closing_ = true;
        phaseDeadline_ = kNoDeadline;
        writeDeadline_ = kNoDeadline;
        fullDeadline_ = kNoDeadline;
        stopStreams();
        releaseBody(h1Charge_);
        for (auto& [id, st] : h2Streams_) releaseBody(st.charge);
        // What follows a write holds this connection; the bytes stay, a write in flight may still read them.
        for (Pending& pending : outq_) pending.after = nullptr;
        error_code ignored;
        lowest().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().close(ignored);
        server_.connectionClosed();
    }

    // What is queued goes out, then TLS ends with close_notify, under the
    // close deadline.
    void closeGracefully() {
        if (closed_ || closing_) return;
        if (!tls_ || !handshakeDone_) return close();
        closing_ = true;
        stopStreams();
        deadlineIn(Phase::Closing, server_.options.closeLimit);
        maybeShutdown();
    }

    void maybeShutdown() {
        if (closed_ || shutdownStarted_ || writing_ || !outq_.empty()) return;
        if (readPending_) {
            // Its handler comes back here once the read has ended.
            error_code ignored;
            lowest().cancel(ignored);
            return;
        }
        shutdownStarted_ = true;
        tls_->async_shutdown([self = shared_from_this()](error_code) { self->close(); });
    }

    // A read ended in `ec`, or brought bytes while closing.
    void readEnded(error_code ec) {
        if (closed_) return;
        if (closing_) return maybeShutdown();
        // The peer's close_notify is answered with ours.
        if (ec == asio::error::eof) return closeGracefully();
        close();
    }

    // ---- request bodies ----

    bool chargeBody(BodyCharge& charge, std::size_t n) {
        if (bodyAllowanceUsed_ + n <= kBodyAllowance) {
            bodyAllowanceUsed_ += n;
            charge.allowance += n;
            return true;
        }
        if (!server_.takeFromBodyPool(n)) return false;
        charge.pool += n;
        return true;
    }

    void releaseBody(BodyCharge& charge) {
        bodyAllowanceUsed_ -= charge.allowance;
        server_.giveToBodyPool(charge.pool);
        charge = {};
    }

    // ---- writing ----

    void enqueue(std::string bytes, std::function<void()> after = {}) {
        if (closed_ || shutdownStarted_) return;
        queued_ += bytes.size();
        outq_.push_back({std::move(bytes), 0, std::move(after)});
        noteQueue();
        if (!writing_) writeNext();
    }

    void noteQueue() {
        if (queued_ < server_.options.outputQueueLimit) {
            fullDeadline_ = kNoDeadline;
        } else if (fullDeadline_ == kNoDeadline) {
            fullDeadline_ = SyncdServer::Impl::after(server_.now(), server_.options.writeStallLimit);
        }
    }

    void writeNext() {
        if (closed_) return;
        if (outq_.empty()) {
            writing_ = false;
            writeDeadline_ = kNoDeadline;
            if (closing_) maybeShutdown();
            return;
        }
        writing_ = true;
        Pending& front = outq_.front();
        const std::size_t n = std::min(kWriteChunk, front.bytes.size() - front.sent);
        writeDeadline_ = SyncdServer::Impl::after(server_.now(), server_.options.writeStallLimit);
        auto self = shared_from_this();
        asio::async_write(*tls_, asio::buffer(front.bytes.data() + front.sent, n), [self](error_code ec, std::size_t written) {
            if (ec || self->closed_) return self->close();
            Pending& done = self->outq_.front();
            done.sent += written;
            self->queued_ -= written;
            self->noteQueue();
            if (done.sent == done.bytes.size()) {
                auto after = std::move(done.after);
                self->outq_.pop_front();
                if (after) after();
            }
            // Room again: nghttp2 may have more, and a paused reader goes on.
            if (self->h2_ && !self->closed_) {
                self->pumpH2();
                self->readH2();
            }
            self->writeNext();
        });
    }

    // One read; an error, or bytes while closing, end the connection its way.
    // `onBytes` runs on the strand with this connection kept alive.
    template <class OnBytes>
    void readSome(asio::mutable_buffer into, OnBytes onBytes) {
        readPending_ = true;
        tls_->async_read_some(into, [self = shared_from_this(), onBytes = std::move(onBytes)](error_code ec,
                                                                                           std::size_t n) mutable {
            self->readPending_ = false;
            if (ec || self->closing_) return self->readEnded(ec);
            onBytes(n);
        });
    }

    void detectProtocol() {
        readSome(buffer_.prepare(4096), [this](std::size_t n) {
            buffer_.commit(n);
            const std::string_view seen(static_cast<const char*>(buffer_.data().data()), buffer_.size());
            const std::size_t cmp = std::min(seen.size(), kH2Preface.size());
            if (seen.substr(0, cmp) != kH2Preface.substr(0, cmp)) return readH1Header();
            if (seen.size() < kH2Preface.size()) return detectProtocol();
            startH2();
        });
    }

    HttpRequest toRequest(HttpRequestHead head) const {
        HttpRequest request;
        static_cast<HttpRequestHead&>(request) = std::move(head);
        request.peerIp = peerIp_;
        request.peerPort = peerPort_;
        request.hasPeer = hasPeer_;
        return request;
    }

    // ---- HTTP/1.1 ----

    void readH1Header() {
        parser_.emplace();
        parser_->header_limit(kMaxHeaderListBytes);
        // The length is judged after the route is known; the body limit is set then.
        parser_->body_limit(boost::none);
        h1Head_ = false;
        h1BodyUnread_ = false;
        auto self = shared_from_this();
        readPending_ = true;
        http::async_read_header(*tls_, buffer_, *parser_, [self](error_code ec, std::size_t) {
            self->readPending_ = false;
            if (self->closing_) return self->readEnded(ec);
            if (ec == http::error::header_limit) {
                // Answered, then the rest is read and dropped for a moment before closing.
                self->h1BodyUnread_ = true;
                return self->writeH1(HttpResponse::text(431, std::string(kHeadersTooLarge)), false);
            }
            if (ec) return self->readEnded(ec);
            self->onH1Header();
        });
    }

    void onH1Header() {
        const auto& msg = parser_->get();
        HttpRequestHead head;
        head.method = std::string(msg.method_string());
        head.target = std::string(msg.target());
        for (const auto& field : msg) head.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        head.peerIp = peerIp_;
        head.peerPort = peerPort_;
        head.hasPeer = hasPeer_;
        h1Head_ = head.method == "HEAD";
        h1KeepAlive_ = msg.keep_alive();
        const bool bodyPending = !parser_->is_done();

        if (auto early = server_.router.preflight(head)) {
            // The body is not read, so the connection cannot carry another request.
            h1BodyUnread_ = bodyPending;
            return writeH1(std::move(*early), !bodyPending && h1KeepAlive_);
        }
        HttpRequest request = toRequest(std::move(head));
        if (!bodyPending) return dispatchH1(std::move(request));
        if (const auto length = parser_->content_length(); length && *length > kMaxJsonBodyBytes) {
            return refuseH1Body(std::move(request));
        }

        const auto expect = header_value(request.headers, "expect");
        if (expect && beast::iequals(*expect, "100-continue")) enqueue("HTTP/1.1 100 Continue\r\n\r\n");
        parser_->body_limit(kMaxJsonBodyBytes);
        deadlineIn(Phase::Reading, server_.options.bodyLimit);
        readH1Body(std::make_shared<HttpRequest>(std::move(request)));
    }

    void refuseH1Body(HttpRequest request) {
        request.bodyTooLarge = true;
        h1KeepAlive_ = false;
        h1BodyUnread_ = true;
        releaseBody(h1Charge_);
        parser_.reset();
        dispatchH1(std::move(request));
    }

    void readH1Body(std::shared_ptr<HttpRequest> pending) {
        auto self = shared_from_this();
        readPending_ = true;
        http::async_read_some(*tls_, buffer_, *parser_, [self, pending](error_code ec, std::size_t) {
            self->readPending_ = false;
            if (self->closing_) return self->readEnded(ec);
            if (ec == http::error::body_limit) return self->refuseH1Body(std::move(*pending));
            if (ec == asio::error::eof || ec == ssl::error::stream_truncated || ec == asio::error::operation_aborted) {
                return self->close();
            }
            if (ec) {
                self->h1KeepAlive_ = false;
                self->h1BodyUnread_ = true;
                return self->writeH1(HttpResponse::text(400, "Failed to read the request body"), false);
            }
            // What the body holds in memory counts, not only its length.
            const std::size_t held = self->parser_->get().body().capacity();
            if (held > self->h1Charge_.total() && !self->chargeBody(self->h1Charge_, held - self->h1Charge_.total())) {
                return self->refuseH1Body(std::move(*pending));
            }
            if (!self->parser_->is_done()) return self->readH1Body(pending);
            pending->body = std::move(self->parser_->get().body());
            self->dispatchH1(std::move(*pending));
        });
    }

    void dispatchH1(HttpRequest request) {
        noDeadline(Phase::Busy);
        // A prepared snapshot is answered here: two thread hand-offs cost more than the answer.
        if (auto answer = server_.router.answerAtOnce(request)) return writeH1(std::move(*answer), h1KeepAlive_);
        auto self = shared_from_this();
        auto shared = std::make_shared<HttpRequest>(std::move(request));
        asio::post(*server_.pool, [self, shared] {
            HttpResponse response = self->server_.router.handle(*shared);
            asio::post(self->strand_, [self, response = std::move(response)]() mutable {
                self->writeH1(std::move(response), self->h1KeepAlive_);
            });
        });
    }

    void writeH1(HttpResponse response, bool keepAlive) {
        if (closed_ || closing_) return;
        releaseBody(h1Charge_);
        if (response.authenticated) authenticated_ = true;
        noDeadline(Phase::Busy);
        std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason_phrase(response.status) + "\r\n";
        for (const auto& [name, value] : response.headers) out.append(name).append(": ").append(value).append("\r\n");
        if (response.stream && !h1Head_) {
            out.append("transfer-encoding: chunked\r\n\r\n");
            auto self = shared_from_this();
            enqueue(std::move(out));
            h1Runner_ = std::make_shared<EventStreamRunner>(server_, strand_, std::move(*response.stream),
                                                           [self](std::string bytes) {
                                                               // A stream nobody reads is not kept up.
                                                               if (self->queued_ > 4 * self->server_.options.outputQueueLimit) {
                                                                   return self->close();
                                                               }
                                                               char size[32];
                                                               std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
                                                               self->enqueue(std::string(size) + bytes + "\r\n");
                                                           });
            h1Runner_->start();
            watchH1Close();
            return;
        }
        if (!response.stream) out.append("content-length: ").append(std::to_string(response.body.size())).append("\r\n");
        if (!keepAlive) out.append("connection: close\r\n");
        out.append("\r\n");
        if (!h1Head_) out.append(response.body);
        auto self = shared_from_this();
        enqueue(std::move(out), [self, keepAlive] {
            if (keepAlive) self->awaitNextRequest();
            else if (self->h1BodyUnread_) self->lingerClose();
            else self->closeGracefully();
        });
    }

    // Between requests only a small buffer waits for the next one.
    void awaitNextRequest() {
        if (closed_ || closing_) return;
        parser_.reset();
        if (buffer_.size() > 0) {
            deadlineIn(Phase::Reading, server_.options.headerLimit);
            return readH1Header();
        }
        buffer_.shrink_to_fit();
        scratch_.shrink_to_fit();
        deadlineIn(Phase::Idle, server_.options.idleLimit);
        readSome(buffer_.prepare(1024), [this](std::size_t n) {
            buffer_.commit(n);
            deadlineIn(Phase::Reading, server_.options.headerLimit);
            readH1Header();
        });
    }

    // Reads and drops what the client still sends for a while before closing,
    // so an unread body does not reset the connection before the answer is read.
    void lingerClose() {
        if (closed_) return;
        stopStreams();
        deadlineIn(Phase::Closing, server_.options.closeLimit);
        drain(0);
    }

    void drain(std::size_t total) {
        if (closed_ || total > 8 * kMaxJsonBodyBytes) return close();
        auto self = shared_from_this();
        readPending_ = true;
        tls_->async_read_some(scratch_.prepare(16384), [self, total](error_code ec, std::size_t n) {
            self->readPending_ = false;
            if (ec == asio::error::eof) {
                // The peer is done and said so: answer its close_notify.
                self->closing_ = true;
                return self->maybeShutdown();
            }
            if (ec) return self->close();
            self->scratch_.consume(n);
            self->drain(total + n);
        });
    }

    // Keeps a read open under an event stream so a client that goes away ends it.
    void watchH1Close() {
        readSome(scratch_.prepare(1024), [this](std::size_t n) {
            scratch_.consume(n);
            watchH1Close();
        });
    }

    // ---- HTTP/2 ----

    struct H2Stream {
        HttpRequestHead head;
        std::string body;
        BodyCharge charge;
        std::size_t headerBytes = 0;
        std::int64_t begunAt = 0;
        std::int64_t headersDoneAt = 0;
        std::int64_t lastPulledAt = 0;  // when nghttp2 last took answer bytes
        bool headersDone = false;
        bool headersTooLarge = false;
        bool requestDone = false;
        bool tooLarge = false;
        bool skipBody = false;
        bool headOnly = false;
        bool responded = false;
        std::string out;  // response bytes not yet taken by nghttp2
        bool endWhenDrained = true;
        std::shared_ptr<EventStreamRunner> runner;
    };

    static Connection& self_of(void* user) { return *static_cast<Connection*>(user); }

    void startH2() {
        nghttp2_session_callbacks* cbs = nullptr;
        nghttp2_session_callbacks_new(&cbs);
        nghttp2_session_callbacks_set_on_begin_headers_callback(cbs, [](nghttp2_session*, const nghttp2_frame* f, void* u) {
            if (f->hd.type == NGHTTP2_HEADERS && f->headers.cat == NGHTTP2_HCAT_REQUEST) {
                Connection& c = self_of(u);
                c.h2Streams_[f->hd.stream_id].begunAt = c.server_.now();
            }
            return 0;
        });
        nghttp2_session_callbacks_set_on_header_callback(
            cbs, [](nghttp2_session*, const nghttp2_frame* f, const uint8_t* name, size_t namelen, const uint8_t* value,
                    size_t valuelen, uint8_t, void* u) {
                auto it = self_of(u).h2Streams_.find(f->hd.stream_id);
                if (it == self_of(u).h2Streams_.end()) return 0;
                H2Stream& st = it->second;
                // Counted as decoded, as the limit announced in SETTINGS reckons
                // them; past it nothing more is kept (a small block can name
                // the same large table entry many times).
                st.headerBytes += namelen + valuelen + 32;
                if (st.headersTooLarge || st.headerBytes > kMaxHeaderListBytes) {
                    if (!st.headersTooLarge) {
                        st.headersTooLarge = true;
                        st.head = HttpRequestHead{};
                    }
                    return 0;
                }
                const std::string n(reinterpret_cast<const char*>(name), namelen);
                std::string v(reinterpret_cast<const char*>(value), valuelen);
                HttpRequestHead& head = st.head;
                if (n == ":method") head.method = std::move(v);
                else if (n == ":path") head.target = std::move(v);
                else if (n == ":authority") head.headers.emplace_back("host", std::move(v));
                else if (!n.empty() && n[0] != ':') head.headers.emplace_back(n, std::move(v));
                return 0;
            });
        nghttp2_session_callbacks_set_on_data_chunk_recv_callback(
            cbs, [](nghttp2_session*, uint8_t, int32_t id, const uint8_t* data, size_t len, void* u) {
                Connection& c = self_of(u);
                auto it = c.h2Streams_.find(id);
                if (it == c.h2Streams_.end()) return 0;
                H2Stream& st = it->second;
                if (st.skipBody || st.tooLarge) return 0;
                const std::size_t needed = st.body.size() + len;
                const auto refuse = [&] {
                    st.tooLarge = true;
                    st.body.clear();
                    st.body.shrink_to_fit();
                    c.releaseBody(st.charge);
                    return 0;
                };
                if (needed > kMaxJsonBodyBytes) return refuse();
                if (needed > st.body.capacity()) {
                    // Grown here, by doubling, and charged for what it holds.
                    const std::size_t grown = std::min(kMaxJsonBodyBytes, std::max(needed, 2 * st.body.capacity()));
                    if (!c.chargeBody(st.charge, grown - std::min(grown, st.charge.total()))) return refuse();
                    st.body.reserve(grown);
                }
                st.body.append(reinterpret_cast<const char*>(data), len);
                return 0;
            });
        nghttp2_session_callbacks_set_on_frame_recv_callback(cbs, [](nghttp2_session*, const nghttp2_frame* f, void* u) {
            Connection& c = self_of(u);
            if (f->hd.type != NGHTTP2_HEADERS && f->hd.type != NGHTTP2_DATA) return 0;
            auto it = c.h2Streams_.find(f->hd.stream_id);
            if (it == c.h2Streams_.end()) return 0;
            H2Stream& st = it->second;
            if (f->hd.type == NGHTTP2_HEADERS && f->headers.cat == NGHTTP2_HCAT_REQUEST) {
                st.headersDone = true;
                st.headersDoneAt = c.server_.now();
                if (st.headersTooLarge) {
                    st.skipBody = true;
                    c.respondH2(f->hd.stream_id, HttpResponse::text(431, std::string(kHeadersTooLarge)));
                } else {
                    st.head.peerIp = c.peerIp_;
                    st.head.peerPort = c.peerPort_;
                    st.head.hasPeer = c.hasPeer_;
                    st.headOnly = st.head.method == "HEAD";
                    // Only the pairing routes read a body.
                    if (c.server_.router.preflight(st.head) || st.head.method != "POST") st.skipBody = true;
                }
            }
            if (f->hd.flags & NGHTTP2_FLAG_END_STREAM) {
                st.requestDone = true;
                if (!st.responded) c.dispatchH2(f->hd.stream_id);
            }
            return 0;
        });
        nghttp2_session_callbacks_set_on_frame_send_callback(cbs, [](nghttp2_session* s, const nghttp2_frame* f, void* u) {
            // Answered before the request ended (a refused head): the rest of it is not wanted.
            if ((f->hd.type != NGHTTP2_HEADERS && f->hd.type != NGHTTP2_DATA) || !(f->hd.flags & NGHTTP2_FLAG_END_STREAM)) {
                return 0;
            }
            Connection& c = self_of(u);
            auto it = c.h2Streams_.find(f->hd.stream_id);
            if (it != c.h2Streams_.end() && !it->second.requestDone) {
                nghttp2_submit_rst_stream(s, NGHTTP2_FLAG_NONE, f->hd.stream_id, NGHTTP2_NO_ERROR);
            }
            return 0;
        });
        nghttp2_session_callbacks_set_on_stream_close_callback(cbs, [](nghttp2_session*, int32_t id, uint32_t, void* u) {
            Connection& c = self_of(u);
            auto it = c.h2Streams_.find(id);
            if (it == c.h2Streams_.end()) return 0;
            if (it->second.runner) it->second.runner->stop();
            c.releaseBody(it->second.charge);
            c.h2Streams_.erase(it);
            if (c.h2Streams_.empty()) c.h2IdleSince_ = c.server_.now();
            return 0;
        });
        nghttp2_session_server_new(&h2_, cbs, this);
        nghttp2_session_callbacks_del(cbs);
        // The server's SETTINGS go first; the library's flood limits stay in force.
        const nghttp2_settings_entry settings[] = {
            {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, kMaxConcurrentStreams},
            {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, static_cast<std::uint32_t>(kMaxHeaderListBytes)},
        };
        nghttp2_submit_settings(h2_, NGHTTP2_FLAG_NONE, settings, std::size(settings));
        h2IdleSince_ = server_.now();
        // The preface and whatever came with it.
        feedH2();
    }

    // Hands what the buffer holds to nghttp2, sends what it answers, reads on.
    void feedH2() {
        const auto data = buffer_.data();
        inH2Recv_ = true;
        const auto rv = nghttp2_session_mem_recv(h2_, static_cast<const uint8_t*>(data.data()), data.size());
        inH2Recv_ = false;
        buffer_.consume(buffer_.size());
        // A protocol error or one of the library's flood limits.
        if (rv < 0) return close();
        pumpH2();
        updateH2Deadline();
        readH2();
    }

    void readH2() {
        if (closed_ || closing_ || readPending_ || !h2_) return;
        // Back-pressure: nothing more is read while the answers wait.
        if (queued_ >= server_.options.outputQueueLimit) return;
        readSome(buffer_.prepare(16384), [this](std::size_t n) {
            buffer_.commit(n);
            feedH2();
        });
    }

    void pumpH2() {
        // Not from nghttp2's own callbacks; the reader pumps once the input is taken.
        if (closed_ || !h2_ || inH2Recv_) return;
        // Output is taken only while the queue has room: what waits stays with
        // nghttp2, whose own limits then apply to it.
        std::string out;
        while (queued_ + out.size() < server_.options.outputQueueLimit) {
            const uint8_t* data = nullptr;
            const auto n = nghttp2_session_mem_send(h2_, &data);
            if (n < 0) return close();
            if (n == 0) break;
            out.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
        }
        if (!out.empty()) enqueue(std::move(out));
        if (!nghttp2_session_want_read(h2_) && !nghttp2_session_want_write(h2_) && outq_.empty() && !writing_) {
            return closeGracefully();
        }
        updateH2Deadline();
    }

    // Head and body deadlines of unfinished requests, the write limit of answers
    // the peer grants no window for, and the idle limit when no stream is open.
    void updateH2Deadline() {
        if (closing_) return;
        const auto& o = server_.options;
        std::int64_t due = h2Streams_.empty() ? SyncdServer::Impl::after(h2IdleSince_, o.idleLimit) : kNoDeadline;
        for (const auto& [id, st] : h2Streams_) {
            if (!st.headersDone) {
                due = std::min(due, SyncdServer::Impl::after(st.begunAt, o.headerLimit));
            } else if (!st.requestDone && !st.responded) {
                due = std::min(due, SyncdServer::Impl::after(st.headersDoneAt, o.bodyLimit));
            } else if (st.responded && !st.out.empty()) {
                due = std::min(due, SyncdServer::Impl::after(st.lastPulledAt, o.writeStallLimit));
            }
        }
        phase_ = Phase::H2;
        phaseDeadline_ = due;
    }

    // GOAWAY, then the TLS close.
    void endH2() {
        if (closed_ || closing_) return;
        nghttp2_session_terminate_session(h2_, NGHTTP2_NO_ERROR);
        pumpH2();
        closeGracefully();
    }

    void dispatchH2(int32_t id) {
        auto it = h2Streams_.find(id);
        if (it == h2Streams_.end()) return;
        HttpRequest request = toRequest(std::move(it->second.head));
        request.body = std::move(it->second.body);
        request.bodyTooLarge = it->second.tooLarge;
        if (auto answer = server_.router.answerAtOnce(request)) return respondH2(id, std::move(*answer));
        auto self = shared_from_this();
        auto shared = std::make_shared<HttpRequest>(std::move(request));
        asio::post(*server_.pool, [self, shared, id] {
            HttpResponse response = self->server_.router.handle(*shared);
            asio::post(self->strand_, [self, id, response = std::move(response)]() mutable {
                self->respondH2(id, std::move(response));
            });
        });
    }

    static ssize_t readH2Body(nghttp2_session*, int32_t id, uint8_t* buf, size_t length, uint32_t* flags,
                              nghttp2_data_source*, void* u) {
        Connection& c = self_of(u);
        auto it = c.h2Streams_.find(id);
        if (it == c.h2Streams_.end()) {
            *flags |= NGHTTP2_DATA_FLAG_EOF;
            return 0;
        }
        H2Stream& st = it->second;
        const std::size_t n = std::min(length, st.out.size());
        st.lastPulledAt = c.server_.now();
        std::memcpy(buf, st.out.data(), n);
        st.out.erase(0, n);
        if (st.out.empty()) {
            if (st.endWhenDrained) *flags |= NGHTTP2_DATA_FLAG_EOF;
            else if (n == 0) return NGHTTP2_ERR_DEFERRED;
        }
        return static_cast<ssize_t>(n);
    }

    void respondH2(int32_t id, HttpResponse response) {
        auto it = h2Streams_.find(id);
        if (it == h2Streams_.end() || closed_) return;
        H2Stream& st = it->second;
        st.responded = true;
        releaseBody(st.charge);
        if (response.authenticated) authenticated_ = true;
        const std::string status = std::to_string(response.status);
        const bool streaming = response.stream.has_value() && !st.headOnly;
        if (!response.stream) response.headers.emplace_back("content-length", std::to_string(response.body.size()));
        std::vector<nghttp2_nv> nva;
        const auto add = [&nva](const std::string& name, const std::string& value) {
            nva.push_back({reinterpret_cast<uint8_t*>(const_cast<char*>(name.data())),
                           reinterpret_cast<uint8_t*>(const_cast<char*>(value.data())), name.size(), value.size(),
                           NGHTTP2_NV_FLAG_NONE});
        };
        static const std::string kStatus = ":status";
        add(kStatus, status);
        std::vector<std::pair<std::string, std::string>> lowered;
        for (auto& [name, value] : response.headers) {
            std::string n = name;
            for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            lowered.emplace_back(std::move(n), value);
        }
        for (const auto& [name, value] : lowered) add(name, value);
        const bool hasBody = streaming || (!st.headOnly && !response.body.empty());
        st.lastPulledAt = server_.now();
        if (hasBody) {
            st.out = streaming ? std::string() : std::move(response.body);
            st.endWhenDrained = !streaming;
            nghttp2_data_provider provider{};
            provider.read_callback = &Connection::readH2Body;
            nghttp2_submit_response(h2_, id, nva.data(), nva.size(), &provider);
        } else {
            nghttp2_submit_response(h2_, id, nva.data(), nva.size(), nullptr);
        }
        if (streaming) {
            auto self = shared_from_this();
            st.runner = std::make_shared<EventStreamRunner>(server_, strand_, std::move(*response.stream),
                                                           [self, id](std::string bytes) {
                                                               auto found = self->h2Streams_.find(id);
                                                               if (found == self->h2Streams_.end()) return;
                                                               // A stream nobody reads is not kept up.
                                                               if (found->second.out.size() > self->server_.options.outputQueueLimit) {
                                                                   found->second.runner->stop();
                                                                   nghttp2_submit_rst_stream(self->h2_, NGHTTP2_FLAG_NONE, id,
                                                                                             NGHTTP2_CANCEL);
                                                               } else {
                                                                   if (found->second.out.empty()) {
                                                                       found->second.lastPulledAt = self->server_.now();
                                                                   }
                                                                   found->second.out.append(bytes);
                                                                   nghttp2_session_resume_data(self->h2_, id);
                                                               }
                                                               self->pumpH2();
                                                           });
            st.runner->start();
        }
        pumpH2();
        updateH2Deadline();
    }

    SyncdServer::Impl& server_;
    asio::any_io_executor strand_;
    tcp::socket socket_;                              // until the TLS stream takes it
    std::optional<ssl::stream<tcp::socket>> tls_;
    beast::flat_buffer buffer_;
    beast::flat_buffer scratch_;
    std::string peerIp_;
    std::uint16_t peerPort_ = 0;
    bool hasPeer_ = false;
    bool handshakeDone_ = false;
    bool closed_ = false;
    bool shutdownStarted_ = false;
    bool readPending_ = false;
    std::atomic<bool> closing_{false};
    std::atomic<bool> authenticated_{false};
    std::atomic<bool> spoke_{false};
    std::atomic<bool> evicting_{false};
    std::atomic<bool> deadlinePosted_{false};

    Phase phase_ = Phase::Handshake;
    std::atomic<std::int64_t> phaseDeadline_{kNoDeadline};
    std::atomic<std::int64_t> writeDeadline_{kNoDeadline};
    std::atomic<std::int64_t> fullDeadline_{kNoDeadline};

    struct Pending {
        std::string bytes;
        std::size_t sent = 0;
        std::function<void()> after;
    };
    std::deque<Pending> outq_;
    std::size_t queued_ = 0;
    bool writing_ = false;

    std::size_t bodyAllowanceUsed_ = 0;
    BodyCharge h1Charge_;

    std::optional<http::request_parser<http::string_body>> parser_;
    bool h1Head_ = false;
    bool h1KeepAlive_ = true;
    bool h1BodyUnread_ = false;
    std::shared_ptr<EventStreamRunner> h1Runner_;

    nghttp2_session* h2_ = nullptr;
    bool inH2Recv_ = false;
    std::int64_t h2IdleSince_ = 0;
    std::map<int32_t, H2Stream> h2Streams_;
};

}  // namespace

void SyncdServer::Impl::armSweep() {
    if (sweeping) return;
    sweeping = true;
    sweepTimer->expires_after(options.sweepInterval);
    sweepTimer->async_wait([this](error_code ec) {
        if (ec) {
            sweeping = false;
            return;
        }
        sweep();
    });
}

void SyncdServer::Impl::sweep() {
    const std::int64_t at = now();
    std::size_t live = 0;
    {
        std::lock_guard lock(connMutex);
        std::erase_if(connections, [](const auto& w) { return w.expired(); });
        for (const auto& weak : connections) {
            if (auto c = weak.lock()) c->sweep(at);
        }
        live = connections.size();
    }
    trimIfQuiet(live);
    sweeping = false;
    if (live > 0) armSweep();
}

// After connections close the allocator gives back what they used: once a
// burst of them has closed, and once the closes have settled, counted by the
// connections still in memory (a closed one frees its buffers only when its
// last handler has run). Trimming only at a fraction of a peak left the
// last few dozen closed connections' memory held.
void SyncdServer::Impl::trimIfQuiet(std::size_t live) {
    const std::size_t closed = closedSinceTrim.load();
    const bool settled = closed == closedAtSweep && live == liveAtSweep;
    closedAtSweep = closed;
    liveAtSweep = live;
    if (closed == 0 || !(closed >= kTrimBurst || settled || live == 0)) return;
    closedSinceTrim.fetch_sub(closed);
    closedAtSweep = 0;
    asio::post(*pool, [] { ::malloc_trim(0); });
}

void SyncdServer::Impl::acceptNext() {
    const std::size_t loop = nextLoop++ % (moreLoops.size() + 1);
    asio::io_context& home = loop == 0 ? *io : *moreLoops[loop - 1];
    acceptor->async_accept(asio::make_strand(home), [this](error_code ec, tcp::socket socket) {
        if (!acceptor->is_open()) return;
        if (ec) {
            // Out of descriptors and the like: pause, then go on accepting.
            acceptPause->expires_after(options.acceptPause);
            acceptPause->async_wait([this](error_code waitEc) {
                if (!waitEc) acceptNext();
            });
            return;
        }
        if (open.load() >= cap && !makeRoom()) {
            // Every connection carries a session: the newcomer is turned away.
            error_code ignored;
            socket.close(ignored);
            return acceptNext();
        }
        // Answers go out as soon as they are written, not held for the peer's acknowledgement.
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        open.fetch_add(1);
        auto connection = std::make_shared<Connection>(*this, std::move(socket));
        track(connection);
        connection->start();
        armSweep();
        acceptNext();
    });
}

void SyncdServer::Impl::stop() {
    std::lock_guard lock(stopMutex);
    if (stopped) return;
    stopped = true;
    asio::post(*io, [this] {
        error_code ignored;
        acceptor->close(ignored);
    });
    io->stop();
    for (auto& loop : moreLoops) loop->stop();
    for (std::thread& t : threads) {
        if (t.joinable()) t.join();
    }
    {
        // No thread runs now: close every connection still open.
        std::lock_guard connLock(connMutex);
        for (auto& weak : connections) {
            if (auto c = weak.lock()) c->forceClose();
        }
        connections.clear();
    }
    pool->stop();
    pool->join();
    pool.reset();
    // I/O objects go before their loops, and the first loop before the
    // others: its pending accept holds a socket that belongs to one of them,
    // and destroying the loop destroys that socket.
    acceptPause.reset();
    sweepTimer.reset();
    acceptor.reset();
    io.reset();
    // Destroying the contexts drops every connection still open.
    moreLoops.clear();
}

SyncdServer::SyncdServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SyncdServer::~SyncdServer() { stop(); }

std::uint16_t SyncdServer::port() const { return impl_->port; }

std::size_t SyncdServer::openConnections() const { return impl_->open.load(); }

std::size_t SyncdServer::connectionCap() const { return impl_->cap; }

const AppState& SyncdServer::state() const { return impl_->router.state(); }

void SyncdServer::stop() {
    if (impl_) impl_->stop();
}

SyncdResult<std::unique_ptr<SyncdServer>> SyncdServer::start(AppState state, ServerOptions options) {
    install_tls_provider();
    if (!state.sessionWriter) {
        state.sessionWriter = std::make_shared<SessionStoreWriter>(state.sessionsPath, state.sessions);
    }
    const SyncdConfig config = state.config;
    auto impl = std::make_unique<Impl>(std::move(state), std::move(options));
    if (auto configured = configure_tls(impl->tls, config); !configured) return configured.error();

    SyncdResult<int> fd = bind_dual_stack_listener(config.port);
    if (!fd) return fd.error();
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const bool v6 = ::getsockname(fd.value(), reinterpret_cast<sockaddr*>(&addr), &len) == 0 && addr.ss_family == AF_INET6;
        error_code ec;
        impl->acceptor->assign(v6 ? tcp::v6() : tcp::v4(), fd.value(), ec);
        if (ec) {
            ::close(fd.value());
            return SyncdError::notListening();
        }
        const tcp::endpoint local = impl->acceptor->local_endpoint(ec);
        if (ec) return SyncdError::notListening();
        impl->port = local.port();
    }
    impl->acceptPause.emplace(*impl->io);
    impl->sweepTimer.emplace(*impl->io);
    impl->acceptNext();
    std::vector<asio::io_context*> loops{impl->io.get()};
    for (auto& loop : impl->moreLoops) loops.push_back(loop.get());
    for (asio::io_context* io : loops) {
        impl->threads.emplace_back([io] {
            pthread_setname_np(pthread_self(), "corvane-syncd");
            // Kept running while it has no connection yet.
            auto work = asio::make_work_guard(*io);
            io->run();
        });
    }
    return std::unique_ptr<SyncdServer>(new SyncdServer(std::move(impl)));
}

}  // namespace corvane_syncd
