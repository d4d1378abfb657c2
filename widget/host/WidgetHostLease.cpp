#include "widget/host/WidgetHostLease.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

std::filesystem::path WidgetHostLease::standardPath() {
    const auto& context = CorvaneStorageContext::current();
    return context.applicationSupportURL({std::string(CorvaneStorageContext::programFolderName), "widget-host.lock"});
}

WidgetHostLease::~WidgetHostLease() { release(); }

void WidgetHostLease::release() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

WidgetHostLease::Outcome WidgetHostLease::acquire(const std::filesystem::path& path, std::string* error) {
    if (held()) return Outcome::taken;
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return Outcome::unusable;
    };
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail("open " + path.string() + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(path.string() + " is not a regular file");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        descriptor_ = fd;
        return Outcome::taken;
    }
    const int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) return Outcome::heldElsewhere;
    return fail("lock " + path.string() + ": " + std::strerror(code));
}

}  // namespace corvane
