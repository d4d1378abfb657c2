#pragma once

// The daemon's HTTPS server: one TLS listener (TLS 1.2/1.3, ALPN "h2" then
// "http/1.1") serving the router over HTTP/1.1 and HTTP/2, chosen by the
// client's first bytes after the handshake. Networking and TLS headers stay
// in the .cpp files.

#include <chrono>
#include <cstdint>
#include <memory>

#include "core/syncd/syncd_error.h"
#include "core/syncd/syncd_records.h"
#include "core/syncd/wire_delivery.h"

namespace corvane_syncd {

struct ServerOptions {
    CarrierServices carriers = default_carrier_services();
    std::chrono::milliseconds streamTick{15'000};
    std::chrono::milliseconds keepAlive{15'000};
    std::chrono::milliseconds handshakeLimit{10'000};
    std::chrono::milliseconds acceptPause{50};
    unsigned networkThreads = 2;
    unsigned blockingThreads = 4;
};

// OpenSSL 3 is the process's only TLS provider; nothing to install.
void install_tls_provider();

// An IPv6 socket that also takes IPv4 (v6-only off, SO_REUSEADDR, backlog
// 1024, non-blocking); falls back to 0.0.0.0 (backlog 128) with a logged
// warning. Returns the listening descriptor, or Io with the IPv4 error.
SyncdResult<int> bind_dual_stack_listener(std::uint16_t port);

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
