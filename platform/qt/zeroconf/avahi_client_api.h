#pragma once
// The Avahi client library, opened privately. The core's embedded mDNS
// responder (libavahi-core) exports functions under the same names as the
// client library (avahi_entry_group_free), and both call them internally
// through the dynamic linker; with both in the global scope, whichever loads
// first serves the other's calls and freeing an entry group crashes. Opened
// with its own symbols first and out of the global scope, each library keeps
// its own.

#include <avahi-client/client.h>
#include <avahi-client/publish.h>

namespace corvane::platform {

struct AvahiClientApi {
    decltype(&::avahi_client_new) client_new = nullptr;
    decltype(&::avahi_client_free) client_free = nullptr;
    decltype(&::avahi_client_errno) client_errno = nullptr;
    decltype(&::avahi_entry_group_new) entry_group_new = nullptr;
    decltype(&::avahi_entry_group_free) entry_group_free = nullptr;
    decltype(&::avahi_entry_group_commit) entry_group_commit = nullptr;
    decltype(&::avahi_entry_group_reset) entry_group_reset = nullptr;
    decltype(&::avahi_entry_group_is_empty) entry_group_is_empty = nullptr;
    decltype(&::avahi_entry_group_get_client) entry_group_get_client = nullptr;
    decltype(&::avahi_entry_group_add_service_strlst) entry_group_add_service_strlst = nullptr;

    // Null when the library or one of its functions is missing.
    static const AvahiClientApi* get();
};

}  // namespace corvane::platform
