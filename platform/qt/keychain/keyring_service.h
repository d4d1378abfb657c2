#pragma once
// The Secret Service a call talks to: the owner of its name now, the one
// connection to it the process keeps while that owner holds the name, and
// how a failure reads. Internal to platform/qt/keychain.
#include <libsecret/secret.h>

#include <cstdint>
#include <string>

#include "platform/qt/keychain/keyring_requests.h"

namespace corvane::platform::keyring {

// The service one call holds, with references of its own.
struct ServiceLink {
    SecretService* service = nullptr;
    GDBusConnection* bus = nullptr;
    std::string owner;  // the unique name its requests go to

    ServiceLink() = default;
    ~ServiceLink();
    ServiceLink(const ServiceLink&) = delete;
    ServiceLink& operator=(const ServiceLink&) = delete;
};

// Asks the bus who owns the service's name (which starts nothing), has the
// call's requests follow that owner from then on, and opens the service,
// or takes the one kept for that owner. Null result and `notAnswering`:
// a step was left behind. After a service stopped, and until askAgain or
// another owner holds the name, answers `serviceStopped` without starting
// one (a bus that starts services on demand would start it unasked).
std::int32_t connectService(Requests& requests, ServiceLink& out);

// The connection to a service that stopped is dropped, never cancelled (a
// cancel would reach the service that may take its place, which may show a
// prompt of the same name), and calls say so at once until askAgain() or
// another owner holds the name.
void dropStoppedService();
// The next call asks the bus again, and starts the service if the bus can.
void askStoppedServiceAgain();

// How an error a request answered reads (and frees it).
std::int32_t statusFrom(GError* error, WaitEnd end);

// The type of the service the layer opens: libsecret's, but a prompt whose
// service left the bus before answering ends with an error (libsecret's
// own answers such a prompt with no error, which GLib refuses, so that the
// request never ends).
GType promptingServiceType();

}  // namespace corvane::platform::keyring
