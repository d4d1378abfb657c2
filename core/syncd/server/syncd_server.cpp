// HTTPS serving: the accept loop and its admission, the sweep over every
// connection's deadlines, giving memory back after bursts, and start and
// stop. Anyone on the network can connect, so each connection is bounded in
// time (a deadline per phase), memory (lazy TLS state, output, header and
// body budgets) and number (admission.h); the parts live beside this file.

#include "core/syncd/syncd_server.h"

#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
// Queues the kernel sorts new connections into by their peer's address,
// and so many taken from each ready queue in turn: a phone's connect waits
// behind a few of a flooding host's accepts at most, not a backlog of them
// (accepting one costs tens of microseconds).
constexpr std::size_t kSourceQueues = 16;
constexpr int kAcceptTurn = 16;
// Threads taking connections from the kernel's queue. Accepting one costs
// some 50 us (the descriptor, its registration, admission): one thread fell
// behind a single host's flood of connects, and the phone's waited in the
// queue behind them.
constexpr unsigned kAcceptThreads = 3;
// How far into what a peer sent first its hello is looked for: a hello in
// one-byte records, each with its 5-byte header, fits several times over.
constexpr std::size_t kHelloLook = 32 * 1024;
// A TLS record's payload at most, ciphertext's allowance included.
constexpr std::size_t kMaxRecord = 16384 + 2048;
// One address holds at most this part of the handshake slots at once.
constexpr unsigned kSlotsPerAddressPart = 3;

// Full handshakes under way at once, each on a handshake thread of its own.
unsigned handshake_slots(const ServerOptions& options) { return std::max(2u, options.networkThreads); }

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
    l.roundTrip = std::chrono::duration_cast<Steady::duration>(options.roundTrip).count();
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

bool peer_gone(int fd) {
    pollfd end{fd, POLLRDHUP, 0};
    return ::poll(&end, 1, 0) > 0 && (end.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

HelloLook look_at_hello(int fd) {
    int queued = 0;
    if (::ioctl(fd, FIONREAD, &queued) != 0 || queued < 0) queued = 0;
    unsigned char buf[kHelloLook];
    const ssize_t n =
        ::recv(fd, buf, std::clamp<std::size_t>(static_cast<std::size_t>(queued), 1, sizeof buf), MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return {Start::Gone};
    if (n < 0) return {errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Start::Nothing : Start::Gone};
    const auto seen = static_cast<std::size_t>(n);
    // Handshake records of TLS 1.x, none longer than the protocol allows,
    // carrying a ClientHello: whole once its records hold all of its length.
    std::size_t at = 0;
    std::size_t gathered = 0;  // of the hello, its 4-byte header included
    std::size_t length = 0;    // the same, whole; 0 until its header is in
    unsigned char header[4];
    // Part of one, unless the peer ended behind it: then no more follows.
    const auto part = [fd](std::size_t wakeAt) {
        return peer_gone(fd) ? HelloLook{Start::Gone} : HelloLook{Start::PartOfAHello, wakeAt};
    };
    for (;;) {
        const std::size_t left = seen - at;
        if ((left >= 1 && buf[at] != 0x16) || (left >= 2 && buf[at + 1] != 3)) return {Start::NotTls};
        if (left < 5) return part(at + 5);
        const std::size_t record = (std::size_t(buf[at + 3]) << 8) | buf[at + 4];
        if (record > kMaxRecord) return {Start::NotTls};
        if (left < 5 + record) {
            // A hello in so many pieces that they fill the look is taken as
            // whole: its handshake gives its slot back should it wait for more.
            if (seen == sizeof buf) return {Start::Hello};
            return part(at + 5 + record);
        }
        for (std::size_t i = 0; i < record && gathered + i < 4; ++i) header[gathered + i] = buf[at + 5 + i];
        gathered += record;
        at += 5 + record;
        if (length == 0 && gathered >= 4) {
            if (header[0] != 1) return {Start::NotTls};  // ClientHello
            length = 4 + ((std::size_t(header[1]) << 16) | (std::size_t(header[2]) << 8) | header[3]);
        }
        if (length != 0 && gathered >= length) return {Start::Hello};
    }
}

Admitted::Progress waiting_on(int fd) { return progress_of(look_at_hello(fd).start); }

Admitted::Progress progress_of(Start start) {
    switch (start) {
        case Start::Gone:
        case Start::Nothing: return Admitted::Progress::Silent;
        case Start::Hello: return Admitted::Progress::Hello;
        case Start::PartOfAHello:
        case Start::NotTls: return Admitted::Progress::Spoke;
    }
    return Admitted::Progress::Silent;
}

void wake_once_waiting(int fd, std::size_t bytes) {
    // Readable only once so much is in (or the peer ends): no wake per byte.
    const int low = static_cast<int>(std::min(bytes, kHelloLook));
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
      admission(admission_limits(options)),
      bodyPool(options.bodyPoolBytes),
      headerPool(options.headerPoolBytes),
      output(options.outputTotalLimit),
      streamPool(options.streamPoolBytes),
      tickets(std::chrono::hours(1), [this](std::uint64_t tag) { return session_live(router.state(), tag); }),
      handshakes(handshake_slots(options), std::max(1u, handshake_slots(options) / kSlotsPerAddressPart)) {
    handshakeThreads = handshake_slots(options);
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
    if (sweeping.exchange(true)) return;
    // The timer is the accept loop's.
    asio::post(*acceptIo, [this] { startSweepTimer(); });
}

void SyncdServer::Impl::startSweepTimer() {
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
    const std::size_t loop = nextLoop.fetch_add(1, std::memory_order_relaxed) % (moreLoops.size() + 1);
    return std::make_shared<ConnectionPlace>(loop == 0 ? *io : *moreLoops[loop - 1], handshakeIo.get());
}

asio::any_io_executor SyncdServer::Impl::executorAt(const std::shared_ptr<ConnectionPlace>& place) {
    return asio::make_strand(ConnectionExecutor(place));
}

bool SyncdServer::Impl::addAcceptPoller() {
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    if (poller < 0) return false;
    acceptPollers.push_back(poller);
    for (int listener : listeners) {
        epoll_event listen{};
        listen.events = EPOLLIN | EPOLLEXCLUSIVE;
        listen.data.fd = listener;
        if (::epoll_ctl(poller, EPOLL_CTL_ADD, listener, &listen) != 0) return false;
    }
    epoll_event stopping{};
    stopping.events = EPOLLIN;
    stopping.data.fd = acceptStop;
    return ::epoll_ctl(poller, EPOLL_CTL_ADD, acceptStop, &stopping) == 0;
}

// One of the accept threads: each wakes alone for what the kernel queued
// and takes a turn's worth from each queue that holds some, then looks
// again; the stop event wakes them all.
void SyncdServer::Impl::acceptLoop(int poller) {
    const auto pause = [&] {
        // Out of descriptors and the like: pause, then go on accepting.
        pollfd stop{acceptStop, POLLIN, 0};
        ::poll(&stop, 1, static_cast<int>(options.acceptPause.count()));
    };
    std::vector<epoll_event> ready(listeners.size() + 1);
    for (;;) {
        const int n = ::epoll_wait(poller, ready.data(), static_cast<int>(ready.size()), -1);
        if (n < 0 && errno != EINTR) break;
        bool stop = false;
        for (int i = 0; i < n; ++i) stop = stop || ready[i].data.fd == acceptStop;
        if (stop) break;
        for (int i = 0; i < n; ++i) {
            const int listener = ready[i].data.fd;
            for (int more = 0; more < kAcceptTurn; ++more) {
                sockaddr_storage from{};
                socklen_t size = sizeof from;
                const int fd =
                    ::accept4(listener, reinterpret_cast<sockaddr*>(&from), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd >= 0) {
                    admitAccepted(fd, from, size);
                    continue;
                }
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) pause();
                break;
            }
        }
    }
}

void SyncdServer::Impl::admitAccepted(int fd, const sockaddr_storage& from, socklen_t size) {
    Connection::Peer peer;
    tcp::endpoint remote;
    if (size <= remote.capacity() && (from.ss_family == AF_INET || from.ss_family == AF_INET6)) {
        std::memcpy(remote.data(), &from, size);
        remote.resize(size);
        peer = {remote.address().to_string(), remote.port(), true};
    }
    // A phone's connection is often accepted with its hello already waiting,
    // in the same batch as a flood of silent ones; one whose peer has gone
    // already (a connect and reset) costs its accept and its close only.
    const Start start = look_at_hello(fd).start;
    if (start == Start::Gone) {
        ::close(fd);
        return;
    }
    const Admitted::Progress first = progress_of(start);
    if (!admission.admit(peer.ip, now(), first)) {
        // Every connection that could go is trusted, or the host holds its share: turned away.
        ::close(fd);
        return;
    }
    // Answers go out as soon as they are written, not held for the peer's acknowledgement.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto place = nextPlace();
    tcp::socket socket(executorAt(place));
    error_code ec;
    socket.assign(from.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
    if (ec) {
        ::close(fd);
        admission.withdraw(peer.ip);
        return;
    }
    auto strand = socket.get_executor();
    auto connection = std::make_shared<Connection>(*this, strand, tls_transport(std::move(socket), tls, tlsStates),
                                                   std::move(peer), std::move(place));
    connection->progressed(first, now());
    // Started on its strand before admission, and so an eviction, can see
    // it: whatever another thread then asks of it runs on the strand after.
    asio::post(strand, [connection] { connection->start(); });
    admission.add(connection);
    armSweep();
}

void SyncdServer::Impl::stop() {
    std::lock_guard lock(stopMutex);
    if (stopped) return;
    stopped = true;
    const std::uint64_t one = 1;
    if (acceptStop >= 0) (void)!::write(acceptStop, &one, sizeof one);
    for (std::thread& t : acceptThreads) {
        if (t.joinable()) t.join();
    }
    closeListener();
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
    // I/O objects go before their loops.
    sweepTimer.reset();
    acceptIo.reset();
    io.reset();
    // Destroying the contexts drops every connection still open.
    moreLoops.clear();
}

void SyncdServer::Impl::closeListener() {
    for (int poller : acceptPollers) ::close(poller);
    acceptPollers.clear();
    for (int listener : listeners) ::close(listener);
    listeners.clear();
    if (acceptStop >= 0) ::close(acceptStop);
    acceptStop = -1;
}

SyncdServer::Impl::~Impl() { closeListener(); }

SyncdServer::SyncdServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SyncdServer::~SyncdServer() { stop(); }

std::uint16_t SyncdServer::port() const { return impl_->port; }

std::size_t SyncdServer::openConnections() const { return impl_->admission.open(); }

std::size_t SyncdServer::connectionCap() const { return impl_->admission.cap(); }

std::size_t SyncdServer::tlsStates() const { return impl_->tlsStates.load(); }

std::size_t SyncdServer::handshakeSlots() const { return impl_->handshakes.limit(); }

std::size_t SyncdServer::mostHandshakeSlotsHeldByOneAddress() const { return impl_->handshakes.mostHeldByOneAddress(); }

std::size_t SyncdServer::startsOutOfTurn() const { return impl_->startsOutOfTurn.load(); }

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

    impl->listeners = bind_listeners_by_source(config.port, kSourceQueues);
    if (impl->listeners.empty()) {
        // A kernel that cannot sort them: one queue for every peer.
        SyncdResult<int> fd = bind_dual_stack_listener(config.port);
        if (!fd) return fd.error();
        impl->listeners.push_back(fd.value());
    }
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (::getsockname(impl->listeners.front(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            return SyncdError::notListening();
        }
        impl->port = ntohs(addr.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(addr).sin6_port
                                                      : reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    }
    impl->sweepTimer.emplace(*impl->acceptIo);
    impl->acceptStop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl->acceptStop < 0) return SyncdError::notListening();
    for (unsigned i = 0; i < kAcceptThreads; ++i) {
        if (!impl->addAcceptPoller()) return SyncdError::notListening();
    }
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
    for (int poller : impl->acceptPollers) {
        impl->acceptThreads.emplace_back([raw = impl.get(), poller] {
            pthread_setname_np(pthread_self(), "corvane-syncd");
            raw->acceptLoop(poller);
        });
    }
    return std::unique_ptr<SyncdServer>(new SyncdServer(std::move(impl)));
}

}  // namespace corvane_syncd
