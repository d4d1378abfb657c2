#pragma once
#include <future>
#include <string>

namespace corvane {

class DeviceIdentity {
public:
    static constexpr const char* key = "corvane_device_id";

    // The stored identifier, made and stored on first need. Never throws.
    // When the keychain cannot be read (a locked keyring) the answer is a
    // fresh identifier for this call only, so the stored one is never replaced.
    static std::string deviceId();
    static std::future<std::string> deviceIdOffMain();

    // A random version-4 UUID in lower-case canonical text.
    static std::string makeIdentifier();
};

// This computer's host name, asked for once per process; later calls answer
// from the cache without starting a task.
std::future<std::string> hostNameOffMain();
// The first name stored wins; returns what the cache holds afterwards.
std::string storeHostNameInCache(const std::string& name);

}  // namespace corvane
