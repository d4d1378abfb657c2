#pragma once

// What the server's parts share: the server's own state (loops, pools,
// budgets, admission), a connection's byte transport, the connection with its
// HTTP/1.1 and HTTP/2 halves, and the event stream. Included by the
// server/*.cpp files only: it pulls in Asio, Beast and nghttp2.

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "core/syncd/server/admission.h"
#include "core/syncd/server/connection_executor.h"
#include "core/syncd/syncd_router.h"
#include "core/syncd/syncd_server.h"

namespace corvane_syncd {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

using Steady = std::chrono::steady_clock;
inline constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();
// Request body bytes each connection may hold before drawing on the daemon-wide pool.
inline constexpr std::size_t kBodyAllowance = 16 * 1024;
// One request's head, counted as decoded.
inline constexpr std::size_t kMaxHeaderListBytes = 16 * 1024;
// Decoded heads one connection holds at once (requests not yet handed on).
inline constexpr std::size_t kConnectionHeaderBytes = 64 * 1024;
inline constexpr std::uint32_t kMaxConcurrentStreams = 100;
// GETs whose head came without END_STREAM, held until it does.
inline constexpr std::size_t kMaxWaitingGets = 8;
// Output held back for each request handed to the handlers, until its answer comes.
inline constexpr std::size_t kAnswerReserve = 16 * 1024;
// Writes go out in pieces this large.
inline constexpr std::size_t kWriteChunk = 16 * 1024;
// What one open HTTP/2 stream holds besides its head and answer bytes: our
// record of it, the library's, and the frames queued for it.
inline constexpr std::size_t kStreamState = 2 * 1024;
// Streams a connection holds outside the daemon's stream pool: one, so each
// connection is always served, and a few more once it is trusted, so the
// phone's fetch beside its event stream never meets a pool strangers filled.
inline constexpr std::size_t kFreeStreams = 1;
inline constexpr std::size_t kTrustedFreeStreams = 4;
inline constexpr std::string_view kHeadersTooLarge = "Request header fields too large";
inline constexpr std::string_view kH2Preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

// A daemon-wide allowance of bytes, taken and given from any thread.
class Budget {
public:
    explicit Budget(std::size_t limit = std::numeric_limits<std::size_t>::max()) : limit_(limit) {}
    // All of `n`, or nothing when it does not fit.
    bool take(std::size_t n) {
        std::size_t used = used_.load();
        do {
            if (n > limit_ || used > limit_ - n) return false;
        } while (!used_.compare_exchange_weak(used, used + n));
        return true;
    }
    void add(std::size_t n) { used_.fetch_add(n); }
    void give(std::size_t n) {
        if (n) used_.fetch_sub(n);
    }
    std::size_t used() const { return used_.load(); }
    bool full() const { return used_.load() >= limit_; }

private:
    std::size_t limit_;
    std::atomic<std::size_t> used_{0};
};

// Request body bytes held for one request: the part within the connection's
// allowance and the part drawn from the pool.
struct BodyCharge {
    std::size_t allowance = 0;
    std::size_t pool = 0;
    std::size_t total() const { return allowance + pool; }
};

// The bytes under a connection's HTTP: TLS over TCP in the server, memory in
// transcripts. Handlers run on the connection's strand.
class Transport {
public:
    using Handler = std::function<void(error_code, std::size_t)>;
    virtual ~Transport() = default;
    // Until the peer's first bytes nothing but the socket exists.
    virtual void awaitFirstBytes(Handler done) = 0;
    virtual void handshake(Handler done) = 0;
    // Called during the handshake once the peer's whole hello is answered.
    virtual void onHelloAnswered(std::function<void()> listener) { (void)listener; }
    // Called (once) should the handshake, before that, have to wait for the
    // peer with nothing left to read.
    virtual void onHandshakeWaits(std::function<void()> listener) { (void)listener; }
    // What the peer sent last is acknowledged now, not when the kernel's
    // delayed acknowledgement would: a client whose next write waits for it
    // (Nagle's algorithm) sends it at once.
    virtual void acknowledgeNow() {}
    // The socket's descriptor, or -1 where there is none.
    virtual int descriptor() const { return -1; }
    virtual void readSome(asio::mutable_buffer into, Handler done) = 0;
    virtual void write(asio::const_buffer bytes, Handler done) = 0;
    // The close_notify exchange.
    virtual void shutdown(Handler done) = 0;
    // Ends the read in progress with operation_aborted.
    virtual void cancel() = 0;
    // At once, from the strand.
    virtual void close() = 0;
    // Bytes written that the peer has not acknowledged yet.
    virtual std::size_t unsent() const = 0;
    // Ends sending (no close_notify), then reads what still comes without decrypting it.
    virtual void closeSending() = 0;
    virtual void readRaw(asio::mutable_buffer into, Handler done) = 0;
    // The connection earned a session ticket by a request of the session
    // `sessionTag`: one naming that session is sent with what it is written next.
    virtual void issueTicket(std::uint64_t sessionTag) { (void)sessionTag; }
};

// Session tickets' keys: made at random, kept in memory only, a new one
// every `lifetime`; a ticket sealed by the one before still opens.
class TicketKeys {
public:
    struct Key {
        unsigned char name[16];
        unsigned char aes[32];
        unsigned char hmac[32];
        Steady::time_point born;
    };
    // `live`: whether the session a ticket names is still valid (not revoked, not expired).
    TicketKeys(std::chrono::seconds lifetime, std::function<bool(std::uint64_t)> live)
        : lifetime_(lifetime), live_(std::move(live)) {}
    bool live(std::uint64_t sessionTag) const { return live_ && live_(sessionTag); }
    // The key new tickets are sealed with; false when none could be made.
    bool current(Key& out);
    // The key named `name`, the current or the one before.
    bool find(const unsigned char* name, Key& out);

private:
    const std::chrono::seconds lifetime_;
    const std::function<bool(std::uint64_t)> live_;
    std::mutex mutex_;
    std::optional<Key> current_;
    std::optional<Key> previous_;
};

// The peer's whole TLS hello waits on `fd` and offers a ticket these keys
// sealed for a session still valid: a peer that completed a request with
// that session before, and the session was neither revoked nor expired since.
bool offers_our_ticket(int fd, TicketKeys& keys);

// `states`: counts the connections holding TLS state.
std::unique_ptr<Transport> tls_transport(tcp::socket socket, ssl::context& tls, std::atomic<std::size_t>& states);
// What a peer has sent on `fd` so far, looked at without taking it: it
// closed before its hello was whole, nothing yet, part of a TLS hello (its
// records well formed so far), the whole hello (its last record in: a hello
// may come in many records, one byte each), or bytes no TLS client sends
// first. `wakeAt`: for part of a hello, the bytes waiting once its next
// record is whole.
enum class Start { Gone, Nothing, PartOfAHello, Hello, NotTls };
struct HelloLook {
    Start start = Start::Nothing;
    std::size_t wakeAt = 0;
};
HelloLook look_at_hello(int fd);
// What admission reckons of it: nothing, part of a hello, the whole hello.
Admitted::Progress progress_of(Start start);
// The same, of what waits on `fd` now.
Admitted::Progress waiting_on(int fd);
// The peer closed or reset its end.
bool peer_gone(int fd);
// The socket wakes its reader once `bytes` wait (or the peer ends); then for any byte again.
void wake_once_waiting(int fd, std::size_t bytes);
void wake_for_any_byte(int fd);
SyncdResult<void> configure_tls(ssl::context& ctx, const SyncdConfig& config, TicketKeys& tickets);

struct SyncdServer::Impl {
    Impl(AppState state, ServerOptions opts);
    ~Impl();

    ServerOptions options;
    // Connections holding TLS state; declared before the loops their connections die with.
    std::atomic<std::size_t> tlsStates{0};
    // Connections whose start ran off their strand, or after something else
    // ran on it (an eviction, a deadline): none, ever.
    std::atomic<std::size_t> startsOutOfTurn{0};
    SyncdRouter router;
    // Null in transcripts: handlers and file reads run on the loop.
    std::unique_ptr<asio::thread_pool> pool;
    std::unique_ptr<asio::io_context> io;  // the first connections' loop
    std::vector<std::unique_ptr<asio::io_context>> moreLoops;
    // The sweep's own loop, on a thread of its own.
    std::unique_ptr<asio::io_context> acceptIo;
    // Threads of their own take connections from the kernel's queue, so
    // accepts never wait behind connections' work and the queue is drained
    // as fast as it fills; the event ends them.
    std::vector<std::thread> acceptThreads;
    std::vector<int> acceptPollers;
    int acceptStop = -1;
    // Full handshakes' key exchanges, on threads of their own (as many as
    // the handshake gate lets run at once).
    std::unique_ptr<asio::io_context> handshakeIo;
    unsigned handshakeThreads = 0;
    std::atomic<std::size_t> nextLoop{0};
    ssl::context tls;
    // Non-blocking; several when connections are queued by their peer's address.
    std::vector<int> listeners;
    std::optional<asio::steady_timer> sweepTimer;
    std::atomic<bool> sweeping{false};  // a sweep is due
    std::vector<std::thread> threads;
    std::uint16_t port = 0;
    std::mutex stopMutex;
    bool stopped = false;

    Admission admission;
    std::atomic<std::size_t> closedSinceTrim{0};
    // What the previous sweep saw; accept loop only.
    std::size_t closedAtSweep = 0;
    std::size_t liveAtSweep = 0;
    Budget bodyPool;
    Budget headerPool;  // decoded heads held by untrusted connections
    Budget output;      // answer bytes waiting on every connection
    Budget streamPool;  // HTTP/2 streams open past each connection's free few
    TicketKeys tickets;
    HandshakeGate handshakes;

    std::int64_t now() const {
        return (options.steadyNow ? options.steadyNow() : Steady::now()).time_since_epoch().count();
    }
    static std::int64_t after(std::int64_t from, std::chrono::milliseconds limit) {
        return from + std::chrono::duration_cast<Steady::duration>(limit).count();
    }
    // Blocking work (handlers, file reads) away from the network threads.
    void offload(std::function<void()> work);

    void connectionClosed(Admitted& connection) {
        admission.closed(connection);
        closedSinceTrim.fetch_add(1);
    }

    // From any thread.
    void armSweep();
    void startSweepTimer();
    void sweep();
    void trimIfQuiet(std::size_t live);
    // One epoll set for one accept thread: the listeners and the stop event.
    bool addAcceptPoller();
    void acceptLoop(int poller);
    void closeListener();
    // From an accept thread.
    void admitAccepted(int fd, const sockaddr_storage& from, socklen_t size);
    // The next accepted connection's place, on the loops in turn.
    std::shared_ptr<ConnectionPlace> nextPlace();
    static asio::any_io_executor executorAt(const std::shared_ptr<ConnectionPlace>& place);
    void stop();
};

// One open event stream: ticks, the change gate, deliveries and keep-alives.
// Lives on its connection's strand; file work is offloaded.
class EventStreamRunner : public std::enable_shared_from_this<EventStreamRunner> {
public:
    using Emit = std::function<void(std::string)>;

    EventStreamRunner(SyncdServer::Impl& server, asio::any_io_executor strand, EventStreamPlan plan, Emit emit);
    void start();
    void stop();

private:
    struct FileTime {
        long long sec = 0;
        long nsec = 0;
        bool operator==(const FileTime&) const = default;
    };
    void tick();
    void send(std::string bytes);
    void armKeepAlive();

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
// connection.cpp: life, deadlines, budgets and writing; http1.cpp and
// http2.cpp: the two protocols.
class Connection : public Admitted, public std::enable_shared_from_this<Connection> {
public:
    struct Peer {
        std::string ip;
        std::uint16_t port = 0;
        bool known = false;
    };

    // `place`: where its work runs (null: always on the strand's loop).
    Connection(SyncdServer::Impl& server, asio::any_io_executor strand, std::unique_ptr<Transport> transport, Peer peer,
               std::shared_ptr<ConnectionPlace> place = nullptr);
    ~Connection() override;

    void start();
    // Only while no server thread runs.
    void forceClose() { close(); }
    // At once: a close exchange would keep the descriptor the newcomer needs.
    void evict() override;
    // Admission's looks at its socket, from other threads: under the lock
    // its close takes, so a look never meets a descriptor closed meanwhile
    // (or already another connection's).
    bool helloWaiting() const override {
        std::lock_guard lock(socketMutex_);
        return descriptor_ >= 0 && waiting_on(descriptor_) == Progress::Hello;
    }
    bool peerGone() const override {
        std::lock_guard lock(socketMutex_);
        return descriptor_ >= 0 && peer_gone(descriptor_);
    }
    void sweep(std::int64_t now);
    // Closed, and every budget it drew on given back.
    bool closed() const { return closed_; }

private:
    enum class Phase { Handshake, Reading, Idle, Busy, H2, Closing };
    struct Pending {
        std::string bytes;
        std::size_t sent = 0;
        std::function<void()> after;
    };
    class H2;
    struct H2Deleter {
        void operator()(H2* h2) const;
    };

    // ---- life and deadlines (connection.cpp) ----
    void awaitHello();
    // Its first bytes came (`first` of them, so far): false when admission turned it away (closed).
    bool spoke(Progress first);
    // `full`: no ticket of ours, so its key exchange runs on the handshake threads.
    void beginHandshake(bool full = false);
    void leaveGate();
    void deadlineIn(Phase phase, std::chrono::milliseconds limit);
    void noDeadline(Phase phase);
    void onDeadline();
    void stopStreams();
    void close();
    void closeGracefully();
    void maybeShutdown();
    void readEnded(error_code ec);
    // One read; an error, or bytes while closing, end the connection its way.
    void readSome(asio::mutable_buffer into, std::function<void(std::size_t)> onBytes);
    void detectProtocol();
    HttpRequest toRequest(HttpRequestHead head) const;
    // Runs the router off the network thread; `answer` comes back on the strand.
    void handle(HttpRequest request, std::function<void(HttpResponse)> answer);
    // What answering `response` earns the connection.
    void answered(const HttpResponse& response);
    bool trusted() const { return lastValidAt() != 0; }

    // ---- budgets ----
    bool chargeBody(BodyCharge& charge, std::size_t n);
    void releaseBody(BodyCharge& charge);
    bool chargeHeaders(std::size_t n);
    void releaseHeaders(std::size_t n);

    // ---- output ----
    void enqueue(std::string bytes, std::function<void()> after = {});
    void writeNext();
    // Bytes waiting for the peer, in the queue or in a stream's body.
    void outputAdded(std::size_t n);
    void outputTaken(std::size_t n, bool bySocket);
    void restartShareWindow();
    bool tookItsShare();
    std::int64_t takenInWindow() const;

    // ---- HTTP/1.1 (http1.cpp) ----
    void readH1Header();
    void parseH1Head();
    void onH1Header();
    void parseH1Body(std::shared_ptr<HttpRequest> pending);
    void refuseH1(HttpResponse response);
    void dropRefused(std::size_t dropped);
    void dispatchH1(HttpRequest request);
    void writeH1(HttpResponse response, bool keepAlive);
    void awaitNextRequest();
    void watchH1Close();

    // ---- HTTP/2 (http2.cpp) ----
    void startH2();
    void feedH2();
    void readH2();
    void pumpH2();
    void updateH2Deadline();
    // GOAWAY, then the TLS close.
    void endH2();
    // Room again: nghttp2 may have more, a paused reader goes on, waiting requests are handed on.
    void resumeH2();
    void stopH2Streams();
    // Bodies and stream state, at the connection's close.
    void releaseH2Charges();

    SyncdServer::Impl& server_;
    asio::any_io_executor strand_;
    std::shared_ptr<ConnectionPlace> place_;
    std::unique_ptr<Transport> transport_;
    Peer peer_;
    beast::flat_buffer buffer_;
    beast::flat_buffer scratch_;
    bool handshakeDone_ = false;
    bool spoke_ = false;
    bool waitsForRecord_ = false;  // its socket wakes once the next record of its hello is whole
    bool holdsSlot_ = false;  // of the server's handshake gate
    bool closed_ = false;
    bool closing_ = false;
    bool shutdownStarted_ = false;
    bool readPending_ = false;
    std::atomic<bool> deadlinePosted_{false};
    // The socket's while it is open, for admission's look at it; -1 once closed.
    int descriptor_ = -1;
    mutable std::mutex socketMutex_;

    Phase phase_ = Phase::Handshake;
    std::atomic<std::int64_t> phaseDeadline_{kNoDeadline};
    // By then the peer must have taken `owed_` bytes since the window's start.
    std::atomic<std::int64_t> shareDeadline_{kNoDeadline};
    std::size_t owed_ = 0;
    std::size_t writtenAtStart_ = 0;
    std::size_t unsentAtStart_ = 0;
    std::size_t written_ = 0;  // into the transport, ever

    std::deque<Pending> outq_;
    std::size_t queued_ = 0;   // bytes in outq_ not yet written
    std::size_t pending_ = 0;  // queued_ and the bytes streams hold for nghttp2
    bool writing_ = false;

    std::size_t bodyAllowanceUsed_ = 0;
    BodyCharge h1Charge_;
    std::size_t headerBytes_ = 0;        // decoded heads held now
    std::size_t headerPoolBytes_ = 0;    // of them, drawn from the daemon's pool

    std::optional<http::request_parser<http::string_body>> parser_;
    bool h1Head_ = false;
    bool h1KeepAlive_ = true;
    bool h1Refused_ = false;  // what the peer still sends is not read
    std::shared_ptr<EventStreamRunner> h1Runner_;

    std::unique_ptr<H2, H2Deleter> h2_;
};

}  // namespace corvane_syncd
