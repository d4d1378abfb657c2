#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#include "core/syncd/syncd_server.h"
#include "platform/base/system_error_text.h"
#include "platform/base/system_log.h"

namespace corvane_syncd {

namespace {

// English whatever the user's language: the controller reads the kind from the words.
std::string errno_text(int err) {
    return corvane::platform::systemErrorText(err) + " (os error " + std::to_string(err) + ")";
}

bool set_nonblocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// One socket of `family` bound to `port` with SO_REUSEADDR (and SO_REUSEPORT
// when `shared`); -1 on failure, with errno set.
int bound_socket(int family, std::uint16_t port, bool shared) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int off = 0, on = 1;
    sockaddr_storage addr{};
    socklen_t size = 0;
    if (family == AF_INET6) {
        auto& a = reinterpret_cast<sockaddr_in6&>(addr);
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_any;
        a.sin6_port = htons(port);
        size = sizeof a;
    } else {
        auto& a = reinterpret_cast<sockaddr_in&>(addr);
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(port);
        size = sizeof a;
    }
    if ((family == AF_INET6 && ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0) ||
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        (shared && ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0) ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), size) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// 0 on success, else errno; closes nothing.
int try_dual_stack(int& fd, std::uint16_t port) {
    fd = bound_socket(AF_INET6, port, false);
    if (fd < 0) return errno;
    if (::listen(fd, 1024) != 0) return errno;
    if (!set_nonblocking(fd)) return errno;
    return 0;
}

// Each queue's backlog: a single host's, as with one queue for all.
constexpr int kQueueBacklog = 1024;

// Sends each incoming connection to the queue its source address hashes to
// (the IPv4 address, or the whole IPv6 one), keyed at random so no peer can
// choose an address that shares another's queue.
bool steer_by_source(int fd, std::size_t queues) {
    std::random_device random;
    const std::uint32_t key = random();
    constexpr std::uint32_t kNet = static_cast<std::uint32_t>(SKF_NET_OFF);
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_B | BPF_ABS, kNet + 0),  // the IP version
        BPF_STMT(BPF_ALU | BPF_RSH | BPF_K, 4),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 6, 2, 0),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNet + 12),  // IPv4 source
        BPF_JUMP(BPF_JMP | BPF_JA, 10, 0, 0),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNet + 8),  // IPv6 source, its four words folded
        BPF_STMT(BPF_MISC | BPF_TAX, 0),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNet + 12),
        BPF_STMT(BPF_ALU | BPF_XOR | BPF_X, 0),
        BPF_STMT(BPF_MISC | BPF_TAX, 0),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNet + 16),
        BPF_STMT(BPF_ALU | BPF_XOR | BPF_X, 0),
        BPF_STMT(BPF_MISC | BPF_TAX, 0),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNet + 20),
        BPF_STMT(BPF_ALU | BPF_XOR | BPF_X, 0),
        BPF_STMT(BPF_ALU | BPF_XOR | BPF_K, key),
        BPF_STMT(BPF_ALU | BPF_MUL | BPF_K, 0x9E3779B1u),
        BPF_STMT(BPF_ALU | BPF_RSH | BPF_K, 16),
        BPF_STMT(BPF_ALU | BPF_MOD | BPF_K, static_cast<std::uint32_t>(queues)),
        BPF_STMT(BPF_RET | BPF_A, 0),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    return ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_REUSEPORT_CBPF, &program, sizeof program) == 0;
}

// `queues` listening sockets of `family` on one port, each a queue of its own.
std::vector<int> bind_queues(int family, std::uint16_t port, std::size_t queues, int backlog) {
    // A socket bound alone first: a port some other program (or another
    // daemon) listens on is refused here, as a single listener's would be,
    // and one bound alone while ours listen is refused too. It picks the
    // port when none is asked for.
    const int alone = bound_socket(family, port, false);
    if (alone < 0) return {};
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    if (::getsockname(alone, reinterpret_cast<sockaddr*>(&bound), &len) != 0) {
        ::close(alone);
        return {};
    }
    port = ntohs(family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(bound).sin6_port
                                    : reinterpret_cast<const sockaddr_in&>(bound).sin_port);
    std::vector<int> fds;
    bool ok = true;
    for (std::size_t i = 0; ok && i < queues; ++i) {
        const int fd = bound_socket(family, port, true);
        if (fd >= 0) fds.push_back(fd);
        ok = fd >= 0 && ::listen(fd, backlog) == 0 && set_nonblocking(fd);
    }
    ok = ok && steer_by_source(fds.front(), queues);
    ::close(alone);
    if (!ok) {
        for (int fd : fds) ::close(fd);
        fds.clear();
    }
    return fds;
}

}  // namespace

void install_tls_provider() {}

std::vector<int> bind_listeners_by_source(std::uint16_t port, std::size_t queues) {
    if (queues < 2) return {};
    std::vector<int> fds = bind_queues(AF_INET6, port, queues, kQueueBacklog);
    if (fds.empty()) fds = bind_queues(AF_INET, port, queues, kQueueBacklog);
    return fds;
}

SyncdResult<int> bind_dual_stack_listener(std::uint16_t port) {
    int fd = -1;
    if (const int err = try_dual_stack(fd, port); err == 0) return fd;
    else {
        if (fd >= 0) ::close(fd);
        corvane::platform::SystemLog::write(corvane::platform::LogLevel::Notice, "corvane_syncd", "listener",
                                            "corvane-syncd: IPv6 listener unavailable, falling back to IPv4-only error=" +
                                                errno_text(err));
    }
    fd = bound_socket(AF_INET, port, false);
    if (fd < 0) return SyncdError::io(errno_text(errno));
    const auto fail = [&fd](int err) {
        ::close(fd);
        return SyncdError::io(errno_text(err));
    };
    if (::listen(fd, 128) != 0) return fail(errno);
    if (!set_nonblocking(fd)) return fail(errno);
    return fd;
}

}  // namespace corvane_syncd
