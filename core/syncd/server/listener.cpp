#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// 0 on success, else errno; closes nothing.
int try_dual_stack(int& fd, std::uint16_t port) {
    fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    const int off = 0, on = 1;
    if (::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0) return errno;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return errno;
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_any;
    addr.sin6_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return errno;
    if (::listen(fd, 1024) != 0) return errno;
    if (!set_nonblocking(fd)) return errno;
    return 0;
}

}  // namespace

void install_tls_provider() {}

SyncdResult<int> bind_dual_stack_listener(std::uint16_t port) {
    int fd = -1;
    if (const int err = try_dual_stack(fd, port); err == 0) return fd;
    else {
        if (fd >= 0) ::close(fd);
        corvane::platform::SystemLog::write(corvane::platform::LogLevel::Notice, "corvane_syncd", "listener",
                                            "corvane-syncd: IPv6 listener unavailable, falling back to IPv4-only error=" +
                                                errno_text(err));
    }
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return SyncdError::io(errno_text(errno));
    const auto fail = [&fd](int err) {
        ::close(fd);
        return SyncdError::io(errno_text(err));
    };
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return fail(errno);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail(errno);
    if (::listen(fd, 128) != 0) return fail(errno);
    if (!set_nonblocking(fd)) return fail(errno);
    return fd;
}

}  // namespace corvane_syncd
