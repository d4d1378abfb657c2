// HTTPS serving: accept loop, TLS handshake under a time limit, protocol
// choice by the first bytes, HTTP/1.1 (Beast parser) and HTTP/2 (nghttp2),
// and the event stream shared by both.

#include "core/syncd/syncd_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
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

}  // namespace

// What the server keeps of each connection, to drop it on stop.
struct Closable {
    virtual ~Closable() = default;
    virtual void forceClose() = 0;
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
    std::vector<std::thread> threads;
    std::uint16_t port = 0;
    std::mutex stopMutex;
    bool stopped = false;
    std::mutex connMutex;
    std::vector<std::weak_ptr<Closable>> connections;

    void track(const std::shared_ptr<Closable>& c) {
        std::lock_guard lock(connMutex);
        std::erase_if(connections, [](const auto& w) { return w.expired(); });
        connections.push_back(c);
    }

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

class Connection : public Closable, public std::enable_shared_from_this<Connection> {
public:
    void forceClose() override { close(); }

    Connection(SyncdServer::Impl& server, tcp::socket socket)
        : server_(server), strand_(socket.get_executor()), stream_(std::move(socket), server.tls),
          handshakeTimer_(strand_) {
        error_code ec;
        const tcp::endpoint peer = stream_.next_layer().remote_endpoint(ec);
        hasPeer_ = !ec;
        if (hasPeer_) {
            peerIp_ = peer.address().to_string();
            peerPort_ = peer.port();
        }
    }

    ~Connection() {
        if (h2_) nghttp2_session_del(h2_);
    }

    void start() {
        auto self = shared_from_this();
        handshakeTimer_.expires_after(server_.options.handshakeLimit);
        handshakeTimer_.async_wait([self](error_code ec) {
            if (!ec && !self->handshakeDone_) self->close();
        });
        stream_.async_handshake(ssl::stream_base::server, [self](error_code ec) {
            self->handshakeDone_ = true;
            self->handshakeTimer_.cancel();
            if (ec) return self->close();
            self->detectProtocol();
        });
    }

private:
    // ---- shared ----

    void close() {
        if (closed_) return;
        closed_ = true;
        for (auto& [id, st] : h2Streams_) {
            if (st.runner) st.runner->stop();
        }
        if (h1Runner_) h1Runner_->stop();
        // The runners' sinks hold this connection; letting them go ends it.
        h1Runner_.reset();
        for (auto& [id, st] : h2Streams_) st.runner.reset();
        error_code ignored;
        stream_.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.next_layer().close(ignored);
    }

    void enqueue(std::string bytes, std::function<void()> after = {}) {
        if (closed_) return;
        outq_.push_back({std::move(bytes), std::move(after)});
        if (!writing_) writeNext();
    }

    void writeNext() {
        if (outq_.empty() || closed_) {
            writing_ = false;
            return;
        }
        writing_ = true;
        auto self = shared_from_this();
        asio::async_write(stream_, asio::buffer(outq_.front().bytes), [self](error_code ec, std::size_t) {
            if (ec) return self->close();
            auto after = std::move(self->outq_.front().after);
            self->outq_.pop_front();
            if (after) after();
            self->writeNext();
        });
    }

    void detectProtocol() {
        auto self = shared_from_this();
        stream_.async_read_some(buffer_.prepare(4096), [self](error_code ec, std::size_t n) {
            if (ec) return self->close();
            self->buffer_.commit(n);
            const std::string_view seen(static_cast<const char*>(self->buffer_.data().data()), self->buffer_.size());
            const std::size_t cmp = std::min(seen.size(), kH2Preface.size());
            if (seen.substr(0, cmp) != kH2Preface.substr(0, cmp)) return self->readH1Header();
            if (seen.size() < kH2Preface.size()) return self->detectProtocol();
            self->startH2();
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
        parser_->header_limit(16 * 1024);
        // The length is judged after the route is known; the body limit is set then.
        parser_->body_limit(boost::none);
        auto self = shared_from_this();
        http::async_read_header(stream_, buffer_, *parser_, [self](error_code ec, std::size_t) {
            if (ec) return self->close();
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
            return writeH1(std::move(*early), !bodyPending && h1KeepAlive_);
        }
        HttpRequest request = toRequest(std::move(head));
        if (!bodyPending) return dispatchH1(std::move(request));
        if (const auto length = parser_->content_length(); length && *length > kMaxJsonBodyBytes) {
            request.bodyTooLarge = true;
            h1KeepAlive_ = false;
            return dispatchH1(std::move(request));
        }

        const auto expect = header_value(request.headers, "expect");
        if (expect && beast::iequals(*expect, "100-continue")) enqueue("HTTP/1.1 100 Continue\r\n\r\n");
        parser_->body_limit(kMaxJsonBodyBytes);
        auto self = shared_from_this();
        auto pending = std::make_shared<HttpRequest>(std::move(request));
        http::async_read(stream_, buffer_, *parser_, [self, pending](error_code ec, std::size_t) {
            if (ec == http::error::body_limit) {
                pending->bodyTooLarge = true;
                self->h1KeepAlive_ = false;
                return self->dispatchH1(std::move(*pending));
            }
            if (ec == asio::error::eof || ec == ssl::error::stream_truncated || ec == asio::error::operation_aborted) {
                return self->close();
            }
            if (ec) {
                self->h1KeepAlive_ = false;
                return self->writeH1(HttpResponse::text(400, "Failed to read the request body"), false);
            }
            pending->body = std::move(self->parser_->get().body());
            self->dispatchH1(std::move(*pending));
        });
    }

    void dispatchH1(HttpRequest request) {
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
        std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason_phrase(response.status) + "\r\n";
        for (const auto& [name, value] : response.headers) out.append(name).append(": ").append(value).append("\r\n");
        if (response.stream && !h1Head_) {
            out.append("transfer-encoding: chunked\r\n\r\n");
            auto self = shared_from_this();
            enqueue(std::move(out));
            h1Runner_ = std::make_shared<EventStreamRunner>(server_, strand_, std::move(*response.stream),
                                                           [self](std::string bytes) {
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
            if (keepAlive) self->readH1Header();
            else self->lingerClose();
        });
    }

    // Reads and drops what the client still sends for a while before closing,
    // so an unread body does not reset the connection before the answer is read.
    void lingerClose() {
        if (closed_) return;
        auto self = shared_from_this();
        handshakeTimer_.expires_after(std::chrono::seconds(2));
        handshakeTimer_.async_wait([self](error_code) { self->close(); });
        drain(0);
    }

    void drain(std::size_t total) {
        if (closed_ || total > 8 * kMaxJsonBodyBytes) return close();
        auto self = shared_from_this();
        stream_.async_read_some(scratch_.prepare(16384), [self, total](error_code ec, std::size_t n) {
            if (ec) return self->close();
            self->scratch_.consume(n);
            self->drain(total + n);
        });
    }

    // Keeps a read open under an event stream so a client that goes away ends it.
    void watchH1Close() {
        auto self = shared_from_this();
        stream_.async_read_some(scratch_.prepare(1024), [self](error_code ec, std::size_t n) {
            if (ec) return self->close();
            self->scratch_.consume(n);
            self->watchH1Close();
        });
    }

    // ---- HTTP/2 ----

    struct H2Stream {
        HttpRequestHead head;
        std::string body;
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
                self_of(u).h2Streams_[f->hd.stream_id];
            }
            return 0;
        });
        nghttp2_session_callbacks_set_on_header_callback(
            cbs, [](nghttp2_session*, const nghttp2_frame* f, const uint8_t* name, size_t namelen, const uint8_t* value,
                    size_t valuelen, uint8_t, void* u) {
                auto it = self_of(u).h2Streams_.find(f->hd.stream_id);
                if (it == self_of(u).h2Streams_.end()) return 0;
                const std::string n(reinterpret_cast<const char*>(name), namelen);
                std::string v(reinterpret_cast<const char*>(value), valuelen);
                HttpRequestHead& head = it->second.head;
                if (n == ":method") head.method = std::move(v);
                else if (n == ":path") head.target = std::move(v);
                else if (n == ":authority") head.headers.emplace_back("host", std::move(v));
                else if (!n.empty() && n[0] != ':') head.headers.emplace_back(n, std::move(v));
                return 0;
            });
        nghttp2_session_callbacks_set_on_data_chunk_recv_callback(
            cbs, [](nghttp2_session*, uint8_t, int32_t id, const uint8_t* data, size_t len, void* u) {
                auto it = self_of(u).h2Streams_.find(id);
                if (it == self_of(u).h2Streams_.end()) return 0;
                H2Stream& st = it->second;
                if (st.skipBody || st.tooLarge) return 0;
                if (st.body.size() + len > kMaxJsonBodyBytes) {
                    st.tooLarge = true;
                    st.body.clear();
                    st.body.shrink_to_fit();
                    return 0;
                }
                st.body.append(reinterpret_cast<const char*>(data), len);
                return 0;
            });
        nghttp2_session_callbacks_set_on_frame_recv_callback(cbs, [](nghttp2_session*, const nghttp2_frame* f, void* u) {
            Connection& c = self_of(u);
            if (f->hd.type != NGHTTP2_HEADERS && f->hd.type != NGHTTP2_DATA) return 0;
            auto it = c.h2Streams_.find(f->hd.stream_id);
            if (it == c.h2Streams_.end()) return 0;
            if (f->hd.type == NGHTTP2_HEADERS && f->headers.cat == NGHTTP2_HCAT_REQUEST) {
                it->second.head.peerIp = c.peerIp_;
                it->second.head.peerPort = c.peerPort_;
                it->second.head.hasPeer = c.hasPeer_;
                it->second.headOnly = it->second.head.method == "HEAD";
                if (c.server_.router.preflight(it->second.head)) it->second.skipBody = true;
            }
            if (f->hd.flags & NGHTTP2_FLAG_END_STREAM) c.dispatchH2(f->hd.stream_id);
            return 0;
        });
        nghttp2_session_callbacks_set_on_stream_close_callback(cbs, [](nghttp2_session*, int32_t id, uint32_t, void* u) {
            Connection& c = self_of(u);
            auto it = c.h2Streams_.find(id);
            if (it == c.h2Streams_.end()) return 0;
            if (it->second.runner) it->second.runner->stop();
            c.h2Streams_.erase(it);
            return 0;
        });
        nghttp2_session_server_new(&h2_, cbs, this);
        nghttp2_session_callbacks_del(cbs);
        // Library defaults for windows and stream limits; the server's SETTINGS must go first.
        nghttp2_submit_settings(h2_, NGHTTP2_FLAG_NONE, nullptr, 0);
        const auto data = buffer_.data();
        inH2Recv_ = true;
        const auto consumed =
            nghttp2_session_mem_recv(h2_, static_cast<const uint8_t*>(data.data()), data.size());
        inH2Recv_ = false;
        buffer_.consume(buffer_.size());
        if (consumed < 0) return close();
        pumpH2();
        readH2();
    }

    void readH2() {
        auto self = shared_from_this();
        stream_.async_read_some(buffer_.prepare(16384), [self](error_code ec, std::size_t n) {
            if (ec) return self->close();
            self->buffer_.commit(n);
            const auto data = self->buffer_.data();
            self->inH2Recv_ = true;
            const auto rv = nghttp2_session_mem_recv(self->h2_, static_cast<const uint8_t*>(data.data()), data.size());
            self->inH2Recv_ = false;
            self->buffer_.consume(self->buffer_.size());
            if (rv < 0) return self->close();
            self->pumpH2();
            if (!self->closed_) self->readH2();
        });
    }

    void pumpH2() {
        // Not from nghttp2's own callbacks; the reader pumps once the input is taken.
        if (closed_ || !h2_ || inH2Recv_) return;
        std::string out;
        while (true) {
            const uint8_t* data = nullptr;
            const auto n = nghttp2_session_mem_send(h2_, &data);
            if (n < 0) return close();
            if (n == 0) break;
            out.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
        }
        if (!out.empty()) enqueue(std::move(out));
        if (!nghttp2_session_want_read(h2_) && !nghttp2_session_want_write(h2_) && outq_.empty() && !writing_) close();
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
                                                               found->second.out.append(bytes);
                                                               nghttp2_session_resume_data(self->h2_, id);
                                                               self->pumpH2();
                                                           });
            st.runner->start();
        }
        pumpH2();
    }

    SyncdServer::Impl& server_;
    asio::any_io_executor strand_;
    ssl::stream<tcp::socket> stream_;
    asio::steady_timer handshakeTimer_;
    beast::flat_buffer buffer_;
    beast::flat_buffer scratch_;
    std::string peerIp_;
    std::uint16_t peerPort_ = 0;
    bool hasPeer_ = false;
    bool handshakeDone_ = false;
    bool closed_ = false;

    struct Pending {
        std::string bytes;
        std::function<void()> after;
    };
    std::deque<Pending> outq_;
    bool writing_ = false;

    std::optional<http::request_parser<http::string_body>> parser_;
    bool h1Head_ = false;
    bool h1KeepAlive_ = true;
    std::shared_ptr<EventStreamRunner> h1Runner_;

    nghttp2_session* h2_ = nullptr;
    bool inH2Recv_ = false;
    std::map<int32_t, H2Stream> h2Streams_;
};

}  // namespace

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
        // Answers go out as soon as they are written, not held for the peer's acknowledgement.
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto connection = std::make_shared<Connection>(*this, std::move(socket));
        track(connection);
        connection->start();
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
    acceptor.reset();
    io.reset();
    // Destroying the contexts drops every connection still open.
    moreLoops.clear();
}

SyncdServer::SyncdServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SyncdServer::~SyncdServer() { stop(); }

std::uint16_t SyncdServer::port() const { return impl_->port; }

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
