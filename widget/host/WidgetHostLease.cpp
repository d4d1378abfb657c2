/*
 * Keeps the lease as one open file descriptor: acquire() stores the descriptor of the locked file,
 * and release() or the destructor closes it, which lets the lock go.
 */
#include "widget/host/WidgetHostLease.h"

#include <system_error>

#include <unistd.h>

#include "platform/base/lock_file.h"
#include "shared/shell/StoredFileResets.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

std::filesystem::path WidgetHostLease::standardPath() {
    const auto& context = CorvaneStorageContext::current();
    return context.applicationSupportURL({std::string(CorvaneStorageContext::programFolderName), "widget-host.lock"});
}

WidgetHostLease::~WidgetHostLease() { release(); }

void WidgetHostLease::release() {
    // The -1 makes a second release, such as the destructor's after an explicit one, do nothing.
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

WidgetHostLease::Outcome WidgetHostLease::acquire(const std::filesystem::path& path, std::string* error) {
    // A lease already held is kept as it is, whatever `path` says, so no second descriptor
    // replaces the first.
    if (held()) return Outcome::taken;
    std::error_code ec;
    // `ec` is not looked at: the attempt to open and lock decides the outcome.
    std::filesystem::create_directories(path.parent_path(), ec);
    const auto result = platform::openAndLockFile(path, stored_file_store::widgetHostLock);
    switch (result.kind) {
        case platform::LockFileResult::Kind::locked: descriptor_ = result.descriptor; return Outcome::taken;
        case platform::LockFileResult::Kind::busy: return Outcome::heldElsewhere;
        case platform::LockFileResult::Kind::unusable: break;
    }
    if (error) *error = result.failure ? result.failure->message : "lock " + path.string();
    return Outcome::unusable;
}

}  // namespace corvane
