#pragma once
// The central post as its senders see it: the dispatcher's checks, the daily
// summary and the pairing notices post through this, never to the service.

#include "shared/notifications/NotificationPrefs.h"

#include <functional>
#include <optional>
#include <string>

namespace corvane {

// What a sender remembers of its notice once it is settled: shown (the
// server took it) or dropped by the person's own gates (a category switched
// off, a snooze). Until then the sender remembers nothing, so a notice no
// server took is posted again by the next check, also after a restart. `key`
// names the notice: a newer post with the same key replaces one still
// waiting for a server or for quiet hours to end.
//
// Quiet hours hold a notice instead: it waits and is offered by the check
// run the moment they end. `rechecked`: the sender works the notice out afresh
// at every check, so while it is held nothing is recorded and the sender's
// own next post, with the figures of then, is the offer. Otherwise the
// notice is recorded when held and offered later as it was.
struct NoticeSettled {
    std::string key;
    std::function<void()> record;
    bool rechecked = false;
};

class LegacyNotificationPoster {
public:
    virtual ~LegacyNotificationPoster() = default;
    // `windowPercent`: the used fraction of a window (1 = all of it), only
    // from window checks; `criticalAlert`: only budget crossings of 100 % or more.
    virtual void post(NotificationCategory category, const std::string& title, const std::string& body,
                      const std::optional<std::string>& slug = std::nullopt,
                      std::optional<double> windowPercent = std::nullopt, bool criticalAlert = false,
                      NoticeSettled settled = {}) = 0;
    // Delivers the collected digest, if any.
    virtual void flushDigest() = 0;
    // After a check posted what holds now: the held notices whose hold is
    // over are offered, or withdrawn when their sender no longer posts them.
    virtual void offerHeldNotices() {}
    // Another path delivers from now on: nothing held is offered any more.
    virtual void dropHeldNotices() {}
};

}  // namespace corvane
