#pragma once
// Shared by the dispatcher tests: a central post that records, providers and
// windows built in one line, pinned clock, zone and language.

#include "shared/model/Localization.h"
#include "shared/notifications/NotificationDispatcher.h"
#include "shared/rules/NotificationsV2DeliverySwitch.h"
#include "testing/test_root.h"

#include <QLocale>

#include <cstdlib>
#include <ctime>

namespace corvane::testing {

struct RecordedNotice {
    NotificationCategory category;
    std::string title;
    std::string body;
    std::optional<std::string> slug;
    std::optional<double> windowPercent;
    bool critical = false;
};

class RecordingPoster : public LegacyNotificationPoster {
public:
    void post(NotificationCategory category, const std::string& title, const std::string& body,
              const std::optional<std::string>& slug, std::optional<double> windowPercent, bool critical,
              NoticeSettled settled) override {
        posts.push_back({category, title, body, slug, windowPercent, critical});
        if (settled.record) settled.record();  // as a server that takes every notice
    }
    void flushDigest() override {}
    std::vector<RecordedNotice> posts;
};

// Seconds since 1970 as a date.
inline Date at(double seconds) { return Date(std::chrono::milliseconds(std::llround(seconds * 1000))); }
// 2026-03-10 12:00:00 UTC.
inline Date noon() { return at(1773144000); }

inline UsageState window(std::optional<double> percent, Date readAt, std::optional<Date> resetAt = std::nullopt,
                         std::optional<std::string> key = std::nullopt, std::optional<std::int64_t> length = std::nullopt) {
    UsageState s;
    s.lastReadAt = readAt;
    s.resetAt = resetAt;
    s.directPercent = percent;
    s.windowKey = std::move(key);
    s.limitWindowSeconds = length;
    return s;
}

inline Provider subscription(const std::string& slug, const std::string& name,
                             std::map<std::string, UsageState> windows = {}) {
    ProviderInit init;
    init.slug = slug;
    init.displayName = name;
    init.windowStates = std::move(windows);
    return Provider(std::move(init));
}

class DispatcherFixture : public IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        setPolishLanguageOverride(false);
    }
    void TearDown() override {
        setPolishLanguageOverride(std::nullopt);
        setCachedV2DeliveryEnabled(std::nullopt);
        IsolatedStorageTest::TearDown();
    }
    platform::UserDefaults defaults() {
        return *platform::UserDefaults::open("standard", QString::fromStdString(testDirectory().string()));
    }
    // A state over this test's storage, the rules preferences given by the test.
    // The delivery switch is process-wide: a new state starts it unread again.
    NotificationDispatcher::State makeState() {
        setCachedV2DeliveryEnabled(std::nullopt);
        return NotificationDispatcher::State(defaults(), [this] { return v2; });
    }
    std::optional<NotificationsV2Preferences> v2;
    RecordingPoster poster;
};

}  // namespace corvane::testing
