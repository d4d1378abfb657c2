/*
 * Turns each error kind into the text a user sees and, separately, into a short log form that
 * leaves payloads and messages out.
 */
#include "app/signin/OAuthError.h"

namespace corvane {

namespace {

std::string describe(OAuthError::Kind kind, const std::string& payload) {
    switch (kind) {
    case OAuthError::Kind::exchangeFailed: return "OAuth code exchange failed: " + payload;
    case OAuthError::Kind::network: return payload;
    case OAuthError::Kind::portBusy: return "Port 1455 is busy — close the other process or use the paste flow.";
    case OAuthError::Kind::timedOut: return "Sign-in did not complete within 5 minutes.";
    case OAuthError::Kind::stateMismatch: return "OAuth callback has mismatched state. Aborted sign-in.";
    case OAuthError::Kind::jwtDecodeFailed: return "Could not read id_token from OAuth response.";
    }
    // Only a value outside the enumeration gets here; the switch has no default, so a compiler can
    // warn when a new kind is missing.
    return payload;
}

const char* presenceFlag(bool value) { return value ? "true" : "false"; }

}  // namespace

// description_ is built from the members, not the moved-from parameter, and so depends on their
// declaration order: kind_, payload_, description_.
OAuthError::OAuthError(Kind kind, std::string payload)
    : kind_(kind), payload_(std::move(payload)), description_(describe(kind_, payload_)) {}

std::string logDescription(const std::exception& error) {
    if (const auto* e = dynamic_cast<const OAuthError*>(&error)) {
        switch (e->kind()) {
        case OAuthError::Kind::exchangeFailed:
            return std::string("exchangeFailed reason_present=") + presenceFlag(!e->payload().empty());
        case OAuthError::Kind::network: return std::string("network message_present=") + presenceFlag(!e->payload().empty());
        case OAuthError::Kind::portBusy: return "portBusy";
        case OAuthError::Kind::timedOut: return "timedOut";
        case OAuthError::Kind::stateMismatch: return "stateMismatch";
        case OAuthError::Kind::jwtDecodeFailed: return "jwtDecodeFailed";
        }
    }
    if (dynamic_cast<const OAuthCancelled*>(&error)) return "cancellation code=1";
    if (const auto* e = dynamic_cast<const OAuthJsonError*>(&error)) return "json code=" + std::to_string(e->code());
    // Other exceptions give no text of their own to the log.
    return "std code=0";
}

std::string logDescription(const std::exception_ptr& error) {
    try {
        // Rethrowing is the way to reach the object behind the pointer, which must not be null.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return logDescription(e);
    } catch (...) {
        return "unknown code=0";
    }
}

}  // namespace corvane
