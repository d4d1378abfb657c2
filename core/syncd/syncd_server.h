#pragma once

// The daemon's HTTPS server: one TLS listener (TLS 1.2/1.3, ALPN "h2" then
// "http/1.1") serving the router over HTTP/1.1 and HTTP/2, chosen by the
// client's first bytes after the handshake. Networking and TLS headers stay
// in the .cpp files.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/syncd/syncd_error.h"
#include "core/syncd/syncd_records.h"
#include "core/syncd/wire_delivery.h"

namespace corvane_syncd {

// The time connection deadlines are measured in; tests move it by hand.
using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

struct ServerOptions {
    CarrierServices carriers = default_carrier_services();
    std::chrono::milliseconds streamTick{15'000};
    std::chrono::milliseconds keepAlive{15'000};
    std::chrono::milliseconds acceptPause{50};
    // Strangers' full handshakes are spread over as many loops: with fewer,
    // a trusted connection's next step often waited behind a few of them.
    // An idle loop costs a sleeping thread.
    unsigned networkThreads = 6;
    unsigned blockingThreads = 4;

    // Anyone on the network can connect without a token, so every phase of a
    // connection has a deadline, past which the connection is closed.
    std::chrono::milliseconds handshakeLimit{10'000};  // from the accept
    std::chrono::milliseconds headerLimit{10'000};     // a request's head, from its first byte
    std::chrono::milliseconds bodyLimit{30'000};       // a request's body, after its head
    std::chrono::milliseconds idleLimit{60'000};       // between requests
    std::chrono::milliseconds writeStallLimit{30'000}; // for the peer to take what waits for it
    std::chrono::milliseconds closeLimit{2'000};       // the TLS close exchange, or reading what is left
    // Open connections at most; the server also keeps to a quarter of the
    // process's descriptor limit. A connection is trusted once it completed
    // a request with a valid session, whatever its address; at the cap an
    // untrusted one makes way for the new one: first one that made no
    // progress (bytes, its TLS hello answered, the handshake, a request)
    // within `handshakeGrace`, then a silent one or one with part of a hello.
    std::size_t maxConnections = 256;
    std::chrono::milliseconds handshakeGrace{1'000};
    // A peer's hello follows its connect within a round trip (a far phone's,
    // or one behind a relay, that long after the accept): a silent
    // connection younger than this goes only after the idle ones.
    std::chrono::milliseconds roundTrip{250};
    // Untrusted connections one address may hold (0: an eighth of the cap),
    // whatever sessions it showed before.
    std::size_t addressShare = 0;
    // Connections one session keeps trusted: its most recently used ones.
    std::size_t sessionShare = 16;
    // Answer bytes a connection may have waiting, the bodies its streams
    // hold included; no new answer is prepared while it is full, and nothing
    // is read while the part already queued for the socket fills it. Within
    // each `writeStallLimit` the peer must take what waited at the window's
    // start (up to this much, the kernel's queue included), or the
    // connection is closed: a reader that stalls goes within two windows.
    std::size_t outputQueueLimit = 256 * 1024;
    // Answer bytes of all connections together past which a connection that
    // has answers waiting prepares no new ones.
    std::size_t outputTotalLimit = 16 * 1024 * 1024;
    // Request bodies beyond each connection's first 16 KiB come out of this
    // daemon-wide pool; a body that finds it empty is refused as too large.
    std::size_t bodyPoolBytes = 16 * 1024 * 1024;
    // Decoded request header bytes that untrusted connections hold together
    // (each holds at most 64 KiB); past either an HTTP/2 connection is ended
    // with GOAWAY(ENHANCE_YOUR_CALM).
    std::size_t headerPoolBytes = 8 * 1024 * 1024;
    // The state of HTTP/2 streams open past each connection's first (past
    // its first four once trusted), at 2 KiB a stream, whether they wait for
    // their answer or for the peer's window: a stream that finds it full is
    // refused (RST_STREAM REFUSED_STREAM), and the peer may try it again.
    std::size_t streamPoolBytes = 4 * 1024 * 1024;
    SteadyNow steadyNow;  // empty: the steady clock
    // How often deadlines are looked at while any connection is open.
    std::chrono::milliseconds sweepInterval{500};
};

// OpenSSL 3 is the process's only TLS provider; nothing to install.
void install_tls_provider();

// An IPv6 socket that also takes IPv4 (v6-only off, SO_REUSEADDR, backlog
// 1024, non-blocking); falls back to 0.0.0.0 (backlog 128) with a logged
// warning. Returns the listening descriptor, or Io with the IPv4 error.
SyncdResult<int> bind_dual_stack_listener(std::uint16_t port);

// As many listening sockets on one port (the same kinds, each non-blocking,
// backlog 1024), the kernel handing each new connection to the one its
// peer's address falls to: one host's flood of connects fills only its own
// queue, never another host's. Empty when the kernel cannot sort them so.
std::vector<int> bind_listeners_by_source(std::uint16_t port, std::size_t queues);

class SyncdServer {
public:
    // Reads cert.pem and key.pem, binds config.port (0 picks a free port),
    // and serves until stop(). The store writer is installed into the state
    // when it has none. Io on file, TLS or bind errors; NotListening when the
    // socket cannot be taken over.
    static SyncdResult<std::unique_ptr<SyncdServer>> start(AppState state, ServerOptions options = {});

    ~SyncdServer();  // stop()
    SyncdServer(const SyncdServer&) = delete;
    SyncdServer& operator=(const SyncdServer&) = delete;

    // The port the listener reported.
    std::uint16_t port() const;
    // Connections open now, and the most that may be.
    std::size_t openConnections() const;
    std::size_t connectionCap() const;
    // Connections holding TLS state now (a newcomer holds none before its whole hello).
    std::size_t tlsStates() const;
    // Full handshakes that may be under way at once, and the most of them
    // one address's connections held at once so far.
    std::size_t handshakeSlots() const;
    std::size_t mostHandshakeSlotsHeldByOneAddress() const;
    // Connections started off their strand, or after another thread acted on them (none, ever).
    std::size_t startsOutOfTurn() const;
    // Answer bytes waiting for peers on every connection, and held back for answers being prepared.
    std::size_t queuedBytes() const;
    // Of the stream pool, what open streams hold now.
    std::size_t streamPoolUsed() const;
    const AppState& state() const;
    // Immediate stop: stops accepting, drops every connection (event streams
    // included) and returns once the server's threads have ended. Idempotent.
    void stop();

    struct Impl;

private:
    explicit SyncdServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvane_syncd
