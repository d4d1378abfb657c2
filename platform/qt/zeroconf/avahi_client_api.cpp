/*
 * Loads the Avahi client library at run time on the first get() and shares one table of its
 * functions with the whole process.
 */
#include "platform/qt/zeroconf/avahi_client_api.h"

#include <dlfcn.h>

namespace corvane::platform {
namespace {

// The cast checks nothing: F comes from the slot, so each name must be paired with the slot of the
// same function.
template <class F>
bool bind(void* handle, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    return slot != nullptr;
}

const AvahiClientApi* load() {
    void* handle = dlopen("libavahi-client.so.3", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!handle) return nullptr;
    static AvahiClientApi api;
    // The chain stops at the first name not found and leaves the later slots null, so a
    // half-filled table is not handed out.
    const bool complete = bind(handle, "avahi_client_new", api.client_new) &&
                          bind(handle, "avahi_client_free", api.client_free) &&
                          bind(handle, "avahi_client_errno", api.client_errno) &&
                          bind(handle, "avahi_entry_group_new", api.entry_group_new) &&
                          bind(handle, "avahi_entry_group_free", api.entry_group_free) &&
                          bind(handle, "avahi_entry_group_commit", api.entry_group_commit) &&
                          bind(handle, "avahi_entry_group_reset", api.entry_group_reset) &&
                          bind(handle, "avahi_entry_group_is_empty", api.entry_group_is_empty) &&
                          bind(handle, "avahi_entry_group_get_client", api.entry_group_get_client) &&
                          bind(handle, "avahi_entry_group_add_service_strlst", api.entry_group_add_service_strlst);
    return complete ? &api : nullptr;  // the handle stays open for the process
}

}  // namespace

// A failed load is remembered too: later calls return null without trying again.
const AvahiClientApi* AvahiClientApi::get() {
    static const AvahiClientApi* api = load();
    return api;
}

}  // namespace corvane::platform
