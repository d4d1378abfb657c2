#pragma once
// Notices that quiet hours held back. A held notice is not delivered and not
// forgotten: it waits in this list (kept in the standard suite, so a restart
// keeps it) and is offered by the check that runs the moment its hold is
// over (HeldNoticeRelease), or by an earlier refresh's.
//
// Two kinds wait here. A notice its sender works out afresh at every check
// (a budget crossing, an expired sign-in) stays the sender's: the sender
// remembers nothing while it is held, posts it again with the figures of the
// moment once the hold is over, and the list only keeps what is waiting; one
// the sender no longer posts then no longer holds and is withdrawn. Any other
// notice (a renewal seen once) is offered from the list as it was held.

#include "shared/notifications/NotificationPrefs.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane {

// Where the central post keeps them, in the standard suite.
inline constexpr const char* kHeldNoticesDefaultsKey = "corvane.notifications.heldNotices";

struct HeldNotice {
    std::string key;  // the sender's notice key; never empty
    NotificationCategory category = NotificationCategory::budgetThreshold;
    std::string title;
    std::string body;
    std::optional<std::string> slug;
    std::optional<double> windowPercent;
    bool criticalAlert = false;
    // The sender posts it again at every check while it holds.
    bool rechecked = false;
    Date heldAt{};
    bool operator==(const HeldNotice&) const = default;
};

class HeldNotices {
public:
    // At most this many wait; the oldest goes first.
    static constexpr std::size_t limit = 64;

    const std::vector<HeldNotice>& notices() const { return notices_; }
    bool empty() const { return notices_.empty(); }
    bool contains(const std::string& key) const;

    // Kept, in the place of one with the same key (its first hold time stays).
    void hold(HeldNotice notice);
    // Removes and returns the one with that key.
    std::optional<HeldNotice> take(const std::string& key);

    // What one check does with the waiting notices whose hold is over
    // (`holdIsOver`), given the keys its senders posted during the check.
    struct Release {
        std::vector<HeldNotice> offered;    // to deliver now, as held
        std::vector<HeldNotice> withdrawn;  // no longer hold
        bool operator==(const Release&) const = default;
    };
    // A notice posted again during the check was already offered by its
    // sender; one worked out afresh that was not posted again is withdrawn;
    // any other is offered. All of them leave the list; the rest wait.
    Release release(const std::set<std::string>& postedDuringCheck,
                    const std::function<bool(const HeldNotice&)>& holdIsOver);

    // A compact JSON array; dates as seconds since 1970.
    std::string encoded() const;
    // Nothing for text that is not such an array; a row without a key, or
    // with an unknown category, is left out.
    static std::optional<HeldNotices> decode(const std::string& text);

    bool operator==(const HeldNotices&) const = default;

private:
    std::vector<HeldNotice> notices_;  // oldest first
};

}  // namespace corvane
