#include "core/syncd/server/transcript.h"

#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "core/syncd/server/server_parts.h"

namespace corvane_syncd {

namespace {

// The peer's side in memory; every operation completes through the loop, as a socket's would.
class MemoryTransport final : public Transport {
public:
    MemoryTransport(asio::any_io_executor strand, const std::vector<std::string>& pieces, std::string& written)
        : strand_(std::move(strand)), pieces_(pieces), written_(written) {}

    void awaitFirstBytes(Handler done) override { complete(std::move(done), {}, 0); }
    void handshake(Handler done) override { complete(std::move(done), {}, 0); }

    void readSome(asio::mutable_buffer into, Handler done) override {
        while (next_ < pieces_.size() && offset_ == pieces_[next_].size()) {
            ++next_;
            offset_ = 0;
        }
        if (closed_) return complete(std::move(done), asio::error::eof, 0);
        // The peer ends once the server has nothing else to do.
        if (next_ == pieces_.size()) {
            parked_ = std::move(done);
            return;
        }
        const std::string& piece = pieces_[next_];
        const std::size_t n = std::min(into.size(), piece.size() - offset_);
        std::memcpy(into.data(), piece.data() + offset_, n);
        offset_ += n;
        complete(std::move(done), {}, n);
    }

    void write(asio::const_buffer bytes, Handler done) override {
        if (closed_) return complete(std::move(done), asio::error::broken_pipe, 0);
        written_.append(static_cast<const char*>(bytes.data()), bytes.size());
        complete(std::move(done), {}, bytes.size());
    }

    void shutdown(Handler done) override { complete(std::move(done), {}, 0); }
    void cancel() override {
        if (parked_) complete(std::exchange(parked_, nullptr), asio::error::operation_aborted, 0);
    }
    void close() override {
        closed_ = true;
        cancel();
    }
    // Ends the read that waits for more with the peer's end; false when none waits.
    bool end() {
        if (!parked_) return false;
        complete(std::exchange(parked_, nullptr), asio::error::eof, 0);
        return true;
    }
    std::size_t unsent() const override { return 0; }
    void closeSending() override {}
    void readRaw(asio::mutable_buffer into, Handler done) override { readSome(into, std::move(done)); }

private:
    void complete(Handler done, error_code ec, std::size_t n) {
        asio::post(strand_, [done = std::move(done), ec, n] { done(ec, n); });
    }

    asio::any_io_executor strand_;
    const std::vector<std::string>& pieces_;
    std::string& written_;
    std::size_t next_ = 0;
    std::size_t offset_ = 0;
    bool closed_ = false;
    Handler parked_;
};

}  // namespace

Transcript serve_transcript(AppState state, const std::vector<std::string>& pieces) {
    ServerOptions options;
    options.blockingThreads = 0;  // handlers on the loop: one thread, deterministic
    options.networkThreads = 1;
    SyncdServer::Impl server(std::move(state), std::move(options));
    Transcript out;
    const Connection::Peer peer{"::ffff:127.0.0.1", 40000, true};
    {
        auto strand = asio::make_strand(*server.io);
        auto transport = std::make_unique<MemoryTransport>(strand, pieces, out.written);
        MemoryTransport& peerSide = *transport;
        auto connection = std::make_shared<Connection>(server, strand, std::move(transport), peer);
        server.admission.admit(peer.ip, server.now());
        connection->progressed(Admitted::Progress::Silent, server.now());
        server.admission.add(connection);
        asio::post(strand, [connection] { connection->start(); });
        // Each piece is taken, every answer written; then the peer ends.
        // Only what is ready runs: an open event stream's timers would
        // keep the loop busy for ever, and its first delivery is at once.
        const auto settle = [&] {
            while (server.io->poll() > 0) {
            }
            server.io->restart();
        };
        do {
            settle();
        } while (peerSide.end());
        out.ended = connection->closed();
        if (!out.ended) {
            connection->forceClose();
            settle();
        }
    }
    out.budgetsReturned = server.bodyPool.used() == 0 && server.headerPool.used() == 0 && server.output.used() == 0;
    return out;
}

}  // namespace corvane_syncd
