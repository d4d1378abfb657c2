/*
 * Turns each failure variant into a fixed text through one switch that returns string literals, so
 * the pointer stays valid for the whole run and the caller never frees it.
 */
#include "core/models/notifications/notifications_error.h"

namespace corvane_notifications {

const char* to_string(NotificationsV2Error error) {
    // There is no default label, so compilers that warn about unhandled enumerators can point here
    // when a variant is added.
    switch (error) {
        case NotificationsV2Error::InvalidAccountScope: return "invalid notification account scope";
        case NotificationsV2Error::InvalidEventKey: return "invalid notification event key";
        case NotificationsV2Error::InvalidLedger: return "invalid notification decision ledger";
        case NotificationsV2Error::InvalidSettings: return "invalid notification settings";
        case NotificationsV2Error::Canonicalization: return "cannot canonicalize notification document";
    }
    // Only a value cast from outside the enumeration gets here.
    return "notification error";
}

}  // namespace corvane_notifications
