#pragma once
// Who owns the Secret Service's name (org.freedesktop.secrets) on the
// session bus, as one call or one prompt left to the person follows it.
// Internal to platform/qt/keychain.
#include <gio/gio.h>

#include <string>

namespace corvane::platform::keyring {

inline constexpr const char* kServiceName = "org.freedesktop.secrets";

// Heard in the main context that is the thread's default when the watch is
// made (a call's own, which the call runs while it waits; the prompt's,
// which whoever asks after a prompt left out runs). Made before the owner is
// asked, so that no change after the answer is missed.
class ServiceNameWatch {
public:
    explicit ServiceNameWatch(GDBusConnection* bus);
    // Its data is freed in that context, the next time it runs.
    ~ServiceNameWatch();
    ServiceNameWatch(const ServiceNameWatch&) = delete;
    ServiceNameWatch& operator=(const ServiceNameWatch&) = delete;

    // The owner (a unique name) the requests go to; what was heard before
    // it was first followed does not count. Empty: none is followed.
    void follow(const std::string& owner);
    // Since follow(): that owner left the name, or another holds it now.
    // A new owner taking the name while it was free counts too: the one
    // followed is gone, whether or not its leaving was heard.
    bool gone() const;

private:
    struct Heard;

    GDBusConnection* bus_;
    guint subscription_ = 0;
    Heard* heard_;  // shared with the subscription
};

}  // namespace corvane::platform::keyring
