/*
 * Hands out a lasting device identifier and the computer's host name. An identifier is looked up
 * in KeychainVault first and made only when none is found, then stored for the next call. The host
 * name lives in one mutex-guarded process cache, which hostNameOffMain reads before it starts a
 * task and storeHostNameInCache fills.
 */
#include "shared/shell/DeviceIdentity.h"

#include "shared/shell/KeychainVault.h"
#include "shared/shell/ShellStorage.h"

#include <uuid/uuid.h>
#include <unistd.h>

#include <mutex>
#include <optional>

namespace corvane {
namespace {

struct HostNameCache {
    std::mutex lock;
    std::optional<std::string> name;
};

HostNameCache& hostCache() {
    static HostNameCache c;
    return c;
}

std::string systemHostName() {
    // The call may fill 255 bytes at most, so the zeroed last byte still ends a name that was cut
    // short.
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return "localhost";
    return buf;
}

}  // namespace

std::string DeviceIdentity::makeIdentifier() {
    uuid_t raw;
    uuid_generate_random(raw);
    // 36 characters of UUID text plus the terminating zero.
    char text[37] = {};
    uuid_unparse_lower(raw, text);
    return text;
}

std::string DeviceIdentity::deviceId() {
    const bool inMemory = shell_storage::keychainInMemory();
    KeychainVault::migrateToSharedAccessGroupIfNeeded();
    try {
        if (auto stored = KeychainVault::read(key); stored && !stored->empty()) return *stored;
    } catch (const KeychainVault::KeychainError&) {
        // Unreadable, not absent: writing now would replace the real id.
        return makeIdentifier();
    }
    const std::string fresh = makeIdentifier();
    if (inMemory) {
        KeychainVault::setInMemoryKey(key, fresh);
    } else {
        try {
            KeychainVault::write(key, fresh);
        } catch (const KeychainVault::KeychainError&) {
            // This call's answer stands; a later call tries again.
        }
    }
    return fresh;
}

std::future<std::string> DeviceIdentity::deviceIdOffMain() {
    return std::async(std::launch::async, [] { return deviceId(); });
}

std::string storeHostNameInCache(const std::string& name) {
    std::lock_guard g(hostCache().lock);
    if (!hostCache().name) hostCache().name = name;
    return *hostCache().name;
}

std::future<std::string> hostNameOffMain() {
    {
        std::lock_guard g(hostCache().lock);
        if (hostCache().name) {
            std::promise<std::string> ready;
            ready.set_value(*hostCache().name);
            return ready.get_future();
        }
    }
    return std::async(std::launch::async, [] {
        {
            // Looked up again because another task may have stored a name since the first check.
            // The block frees the lock before storeHostNameInCache takes the same non-recursive
            // mutex.
            std::lock_guard g(hostCache().lock);
            if (hostCache().name) return *hostCache().name;
        }
        return storeHostNameInCache(systemHostName());
    });
}

}  // namespace corvane
