// HTTPS serving: the accept loop and its admission, the sweep over every
// connection's deadlines, giving memory back after bursts, and start and
// stop. Anyone on the network can connect, so each connection is bounded in
// time (a deadline per phase), memory (lazy TLS state, output, header and
// body budgets) and number (admission.h); the parts live beside this file.

#include "core/syncd/syncd_server.h"

#include <malloc.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "core/syncd/server/server_parts.h"
#include "core/syncd/sessions.h"

namespace corvane_syncd {

namespace {

// So many closes since the last trim are worth a trim while others go on.
constexpr std::size_t kTrimBurst = 32;
// Connections taken from the kernel's queue at one wake-up, after the
// first: all it holds, up to a backlog's worth (the accept loop serves no
// connection, so nothing waits behind a batch but the sweep).
constexpr int kAcceptBatch = 1024;

Admission::Limits admission_limits(const ServerOptions& options) {
    // Descriptors are the whole program's: connections take at most a quarter.
    std::size_t byDescriptors = options.maxConnections;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        byDescriptors = static_cast<std::size_t>(limit.rlim_cur / 4);
    }
    Admission::Limits l;
    l.cap = std::max<std::size_t>(1, std::min(options.maxConnections, byDescriptors));
    l.addressShare = options.addressShare ? options.addressShare : std::max<std::size_t>(4, l.cap / 8);
    l.sessionShare = std::max<std::size_t>(1, options.sessionShare);
    l.grace = std::chrono::duration_cast<Steady::duration>(options.handshakeGrace).count();
    return l;
}

// Large blocks (request bodies, answers) get pages of their own, given back
// when freed. With the allocator's sliding threshold, freeing one raised the
// threshold, and the next such block then came from the top of a network
// thread's arena, which a trim never shrinks. Fixed for the process once.
void fix_mmap_threshold() {
    static std::once_flag once;
    std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
}

}  // namespace

Admitted::Progress waiting_on(int fd) {
    unsigned char head[5];
    const ssize_t n = ::recv(fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
    if (n <= 0) return Admitted::Progress::Silent;
    int queued = 0;
    if (n == 5 && head[0] == 0x16 && ::ioctl(fd, FIONREAD, &queued) == 0 && queued >= 5 + ((head[3] << 8) | head[4])) {
        return Admitted::Progress::Hello;
    }
    return Admitted::Progress::Spoke;
}

Start peek_start(int fd) {
    // The peer's end, behind bytes still unread.
    pollfd end{fd, POLLRDHUP, 0};
    if (::poll(&end, 1, 0) > 0 && (end.revents & (POLLRDHUP | POLLHUP | POLLERR))) return Start::Gone;
    unsigned char head[5];
    const ssize_t n = ::recv(fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return Start::Gone;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Start::Nothing : Start::Gone;
    // A handshake record of TLS 1.x no longer than the protocol allows.
    if (head[0] != 0x16 || (n >= 2 && head[1] != 3)) return Start::NotTls;
    if (n == 5 && ((head[3] << 8) | head[4]) > 16384 + 2048) return Start::NotTls;
    return Start::PartOfARecord;
}

void wake_for_whole_record(int fd) {
    unsigned char head[5];
    const ssize_t n = ::recv(fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
    // Readable only once the whole record is in (or the peer ends): no wake per byte.
    int low = n == 5 ? 5 + ((head[3] << 8) | head[4]) : 5;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &low, sizeof low);
}

void wake_for_any_byte(int fd) {
    const int low = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &low, sizeof low);
}

SyncdServer::Impl::Impl(AppState state, ServerOptions opts)
    : options(std::move(opts)),
      router(std::move(state), options.carriers),
      io(std::make_unique<asio::io_context>(1)),
      acceptIo(std::make_unique<asio::io_context>(1)),
      tls(ssl::context::tls_server),
      acceptor(std::in_place, *acceptIo),
      admission(admission_limits(options)),
      bodyPool(options.bodyPoolBytes),
      headerPool(options.headerPoolBytes),
      output(options.outputTotalLimit),
      streamPool(options.streamPoolBytes),
      tickets(std::chrono::hours(1), [this](std::uint64_t tag) { return session_live(router.state(), tag); }),
      handshakes(std::max(2u, options.networkThreads)) {
    handshakeThreads = std::max(2u, options.networkThreads);
    handshakeIo = std::make_unique<asio::io_context>(static_cast<int>(handshakeThreads));
    if (options.blockingThreads > 0) pool = std::make_unique<asio::thread_pool>(options.blockingThreads);
    // One event loop per network thread, each connection on one of them:
    // a connection's work never wakes another network thread.
    for (unsigned i = 1; i < std::max(1u, options.networkThreads); ++i) {
        moreLoops.push_back(std::make_unique<asio::io_context>(1));
    }
}

void SyncdServer::Impl::offload(std::function<void()> work) {
    if (pool) asio::post(*pool, std::move(work));
    else asio::post(*io, std::move(work));
}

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
    const std::size_t live = admission.forEach([at](Admitted& c) { static_cast<Connection&>(c).sweep(at); });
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
    offload([] { ::malloc_trim(0); });
}

std::shared_ptr<ConnectionPlace> SyncdServer::Impl::nextPlace() {
    const std::size_t loop = nextLoop++ % (moreLoops.size() + 1);
    return std::make_shared<ConnectionPlace>(loop == 0 ? *io : *moreLoops[loop - 1], handshakeIo.get());
}

asio::any_io_executor SyncdServer::Impl::executorAt(const std::shared_ptr<ConnectionPlace>& place) {
    return asio::make_strand(ConnectionExecutor(place));
}

void SyncdServer::Impl::acceptNext() {
    auto place = nextPlace();
    acceptor->async_accept(executorAt(place), [this, place](error_code ec, tcp::socket socket) {
        if (!acceptor->is_open()) return;
        if (ec) {
            // Out of descriptors and the like: pause, then go on accepting.
            acceptPause->expires_after(options.acceptPause);
            acceptPause->async_wait([this](error_code waitEc) {
                if (!waitEc) acceptNext();
            });
            return;
        }
        admitAccepted(std::move(socket), place);
        // What else waits in the kernel's queue is taken now, a few at a
        // time, so a flood of connects does not overflow it (a phone's
        // connection there would wait for a retransmission).
        for (int more = 0; more < kAcceptBatch; ++more) {
            auto nextAt = nextPlace();
            tcp::socket next(executorAt(nextAt));
            error_code moreEc;
            acceptor->accept(next, moreEc);
            if (moreEc) break;
            admitAccepted(std::move(next), std::move(nextAt));
        }
        acceptNext();
    });
}

void SyncdServer::Impl::admitAccepted(tcp::socket socket, std::shared_ptr<ConnectionPlace> place) {
    Connection::Peer peer;
    error_code peerEc;
    const tcp::endpoint remote = socket.remote_endpoint(peerEc);
    if (!peerEc) peer = {remote.address().to_string(), remote.port(), true};
    // A phone's connection is often accepted with its hello already waiting,
    // in the same batch as a flood of silent ones.
    const Admitted::Progress first = waiting_on(socket.native_handle());
    if (!admission.admit(peer.ip, now(), first)) {
        // Every connection that could go is trusted, or the host holds its share: turned away.
        error_code ignored;
        socket.close(ignored);
        return;
    }
    // Answers go out as soon as they are written, not held for the peer's acknowledgement.
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    auto strand = socket.get_executor();
    auto connection = std::make_shared<Connection>(*this, strand, tls_transport(std::move(socket), tls, tlsStates),
                                                   std::move(peer), std::move(place));
    admission.add(connection, now(), first);
    connection->start();
    armSweep();
}

void SyncdServer::Impl::stop() {
    std::lock_guard lock(stopMutex);
    if (stopped) return;
    stopped = true;
    asio::post(*acceptIo, [this] {
        error_code ignored;
        acceptor->close(ignored);
    });
    acceptIo->stop();
    io->stop();
    for (auto& loop : moreLoops) loop->stop();
    handshakeIo->stop();
    for (std::thread& t : threads) {
        if (t.joinable()) t.join();
    }
    // No thread runs now: close every connection still open.
    admission.forEach([](Admitted& c) { static_cast<Connection&>(c).forceClose(); });
    admission.clear();
    handshakes.clear();
    if (pool) {
        pool->stop();
        pool->join();
        pool.reset();
    }
    // Its queue holds turns of strands that live in the connections' loops.
    handshakeIo.reset();
    // I/O objects go before their loops, and the accept loop before the
    // others: its pending accept holds a socket that belongs to one of them,
    // and destroying the loop destroys that socket.
    acceptPause.reset();
    sweepTimer.reset();
    acceptor.reset();
    acceptIo.reset();
    io.reset();
    // Destroying the contexts drops every connection still open.
    moreLoops.clear();
}

SyncdServer::SyncdServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SyncdServer::~SyncdServer() { stop(); }

std::uint16_t SyncdServer::port() const { return impl_->port; }

std::size_t SyncdServer::openConnections() const { return impl_->admission.open(); }

std::size_t SyncdServer::connectionCap() const { return impl_->admission.cap(); }

std::size_t SyncdServer::tlsStates() const { return impl_->tlsStates.load(); }

std::size_t SyncdServer::queuedBytes() const { return impl_->output.used(); }

std::size_t SyncdServer::streamPoolUsed() const { return impl_->streamPool.used(); }

const AppState& SyncdServer::state() const { return impl_->router.state(); }

void SyncdServer::stop() {
    if (impl_) impl_->stop();
}

SyncdResult<std::unique_ptr<SyncdServer>> SyncdServer::start(AppState state, ServerOptions options) {
    install_tls_provider();
    fix_mmap_threshold();
    if (!state.sessionWriter) {
        state.sessionWriter = std::make_shared<SessionStoreWriter>(state.sessionsPath, state.sessions);
    }
    const SyncdConfig config = state.config;
    options.blockingThreads = std::max(1u, options.blockingThreads);
    auto impl = std::make_unique<Impl>(std::move(state), std::move(options));
    if (auto configured = configure_tls(impl->tls, config, impl->tickets); !configured) return configured.error();

    SyncdResult<int> fd = bind_dual_stack_listener(config.port);
    if (!fd) return fd.error();
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const bool v6 = ::getsockname(fd.value(), reinterpret_cast<sockaddr*>(&addr), &len) == 0 && addr.ss_family == AF_INET6;
        error_code ec;
        impl->acceptor->assign(v6 ? tcp::v6() : tcp::v4(), fd.value(), ec);
        if (!ec) impl->acceptor->non_blocking(true, ec);
        if (ec) {
            ::close(fd.value());
            return SyncdError::notListening();
        }
        const tcp::endpoint local = impl->acceptor->local_endpoint(ec);
        if (ec) return SyncdError::notListening();
        impl->port = local.port();
    }
    impl->acceptPause.emplace(*impl->acceptIo);
    impl->sweepTimer.emplace(*impl->acceptIo);
    impl->acceptNext();
    std::vector<asio::io_context*> loops{impl->acceptIo.get(), impl->io.get()};
    for (auto& loop : impl->moreLoops) loops.push_back(loop.get());
    for (unsigned i = 0; i < impl->handshakeThreads; ++i) loops.push_back(impl->handshakeIo.get());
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
