/*
 * Checks the rules that decide whether a notification may be posted now, how it is worded and how
 * it is handed to the platform. The moment, the clock hour and the time zone are passed in, so the
 * expected values do not depend on when or where the tests run. Recorded posts become digests or
 * requests, and the request tests read the content field by field, since sound, interruption
 * level, thread and user info are set from different inputs.
 */
#include "shared/notifications/CentralPostRules.h"
#include "shared/notifications/NotificationActions.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <regex>

namespace corvane {
namespace {

using namespace CentralPostRules;
using Cat = NotificationCategory;

// Takes a string and not a char, since one character as the reader sees it can be several bytes. A
// count of zero or less gives an empty string.
std::string repeat(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(CentralPostRules, TitlesAreCutAtFortyEightCharactersAsTheReaderCountsThem) {
    EXPECT_EQ(cutTitle(repeat("a", 48)), repeat("a", 48));
    EXPECT_EQ(cutTitle(repeat("a", 49)), repeat("a", 48) + "\u2026");
    // A flag is one character of two code points; "é" written with a
    // combining accent is one of two.
    EXPECT_EQ(cutTitle(repeat("\U0001F1F5\U0001F1F1", 48)), repeat("\U0001F1F5\U0001F1F1", 48));
    // Fifty pairs are 100 code points. The cut keeps 48 whole pairs, so no accent is parted from
    // its letter.
    EXPECT_EQ(cutTitle(repeat("e\u0301", 50)), repeat("e\u0301", 48) + "\u2026");
    EXPECT_EQ(cutTitle(""), "");
}

TEST(CentralPostRules, QuietHoursWrapMidnightAndEqualHoursMeanNone) {
    struct Case {
        int hour, start, end;
        bool quiet;
    };
    // The start hour is quiet and the end hour is not. With 22-7 the range wraps, so 23, 0 and 6
    // are inside and 7 and 21 outside; with 12-14 it does not wrap. Equal hours give an empty
    // range, not a full day.
    const Case cases[] = {{23, 22, 7, true},  {0, 22, 7, true},  {6, 22, 7, true},  {7, 22, 7, false},
                          {21, 22, 7, false}, {22, 22, 7, true}, {13, 12, 14, true}, {14, 12, 14, false},
                          {5, 5, 5, false},   {0, 0, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isQuietHour(c.hour, c.start, c.end), c.quiet) << c.hour << " in " << c.start << "-" << c.end;
    }
}

// What quiet hours hold comes when they end: the next end hour in the
// zone, on the hour; nothing is waited for outside them or with them off.
TEST(CentralPostRules, QuietHoursEndAtTheNextEndHourOfTheDay) {
    const QTimeZone warsaw("Europe/Warsaw");
    const auto at = [&](int month, int day, int hour, int minute) {
        return Date(std::chrono::milliseconds(
            QDateTime(QDate(2026, month, day), QTime(hour, minute), warsaw).toMSecsSinceEpoch()));
    };
    const auto prefs = [](bool on, int start, int end) {
        NotificationPrefs p;
        p.quietHoursEnabled = on;
        p.quietHoursStartHour = start;
        p.quietHoursEndHour = end;
        return p;
    };
    struct Case {
        const char* what;
        NotificationPrefs prefs;
        Date now;
        std::optional<Date> end;
    };
    // An end hour still ahead today is used today, otherwise tomorrow's. On the night of 28 March
    // the clocks skip an hour: 23:00 to 07:00 is seven real hours, so adding eight to the start
    // would land on 08:00.
    const std::vector<Case> cases = {
        {"late evening: tomorrow morning", prefs(true, 22, 7), at(1, 9, 23, 30), at(1, 10, 7, 0)},
        {"small hours: this morning", prefs(true, 22, 7), at(1, 10, 3, 0), at(1, 10, 7, 0)},
        {"a minute before the end", prefs(true, 22, 7), at(1, 10, 6, 59), at(1, 10, 7, 0)},
        {"up to midnight", prefs(true, 22, 0), at(1, 9, 23, 0), at(1, 10, 0, 0)},
        {"within the day", prefs(true, 12, 14), at(1, 9, 12, 0), at(1, 9, 14, 0)},
        {"the night the clocks go forward", prefs(true, 22, 7), at(3, 28, 23, 0), at(3, 29, 7, 0)},
        {"at the end hour: over", prefs(true, 22, 7), at(1, 10, 7, 0), std::nullopt},
        {"outside them", prefs(true, 22, 7), at(1, 9, 12, 0), std::nullopt},
        {"switched off", prefs(false, 22, 7), at(1, 9, 23, 30), std::nullopt},
        {"equal hours", prefs(true, 5, 5), at(1, 9, 5, 0), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(quietHoursEnd(c.prefs, c.now, warsaw), c.end) << c.what;
}

TEST(CentralPostRules, GatesRunInOrderAndCriticalPostsPassOnlyQuietHours) {
    const Date now = dateFromSecondsSince1970(1767225600);
    NotificationPrefs prefs;
    prefs.perProviderEnabled = {{"claude", false}};
    prefs.snoozedUntil = {{"limit_forecast", now + std::chrono::hours(1)}, {"window_threshold", now - std::chrono::seconds(1)}};
    EXPECT_EQ(gate(prefs, Cat::dailySummary, std::nullopt, false, now, 12), Gate::disabledCategory);
    // A critical post is still held by a snooze. What it passes is quiet hours, as the budget case
    // at 23 shows against the window case at the same hour.
    EXPECT_EQ(gate(prefs, Cat::limitForecast, std::nullopt, true, now, 12), Gate::snoozed);
    EXPECT_EQ(gate(prefs, Cat::windowThreshold, std::nullopt, false, now, 12), Gate::passed);  // expired snooze
    EXPECT_EQ(gate(prefs, Cat::windowThreshold, std::nullopt, false, now, 23), Gate::quietHours);
    EXPECT_EQ(gate(prefs, Cat::budgetThreshold, std::nullopt, true, now, 23), Gate::passed);
    EXPECT_EQ(gate(prefs, Cat::windowThreshold, "claude", false, now, 12), Gate::providerSilenced);
    // Silencing goes by the whole slug: "claude" is off, yet "claude-api", which begins the same
    // way, gets through.
    EXPECT_EQ(gate(prefs, Cat::windowThreshold, "claude-api", false, now, 12), Gate::passed);
    prefs.quietHoursEnabled = false;
    EXPECT_EQ(gate(prefs, Cat::windowThreshold, std::nullopt, false, now, 23), Gate::passed);
}

TEST(CentralPostRules, SoundAndInterruptionChoices) {
    EXPECT_EQ(soundChoice(std::nullopt, false), platform::NotificationSound::systemDefault());
    EXPECT_EQ(soundChoice("", false), platform::NotificationSound::none());
    EXPECT_EQ(soundChoice("Glass", false), platform::NotificationSound::named("Glass"));
    // The critical sound wins over a choice that would otherwise give none.
    EXPECT_EQ(soundChoice("", true), platform::NotificationSound::defaultCritical());

    using I = NotificationInterruption;
    // 0.95 itself counts as time sensitive. NaN behaves like a missing share, and a daily summary
    // stays passive even at 1.0, so the category is weighed as well as the share.
    EXPECT_EQ(interruptionFor(Cat::windowThreshold, 0.95), I::timeSensitive);
    EXPECT_EQ(interruptionFor(Cat::windowThreshold, 0.9499), I::active);
    EXPECT_EQ(interruptionFor(Cat::windowThreshold, std::nullopt), I::active);
    EXPECT_EQ(interruptionFor(Cat::windowThreshold, NAN), I::active);
    EXPECT_EQ(interruptionFor(Cat::dailySummary, 1.0), I::passive);
}

TEST(CentralPostRules, DigestListsThreePostsAndCountsTheRest) {
    std::vector<RecordedPost> posts;
    for (int i = 1; i <= 5; ++i) posts.push_back({Cat::windowThreshold, "T" + std::to_string(i), "b" + std::to_string(i)});
    auto digest = composeDigest(posts);
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->title, "Corvane digest (5 events)");
    EXPECT_EQ(digest->body, "T1: b1\nT2: b2\nT3: b3\n+2 more");
    EXPECT_FALSE(digest->critical);

    // Exactly three posts leave no remainder, so the "more" line goes. One critical post, here the
    // third, makes the whole digest critical.
    posts.resize(3);
    posts[2].criticalAlert = true;
    digest = composeDigest(posts);
    EXPECT_EQ(digest->body, "T1: b1\nT2: b2\nT3: b3");
    EXPECT_TRUE(digest->critical);
    EXPECT_FALSE(composeDigest({}));

    // The digest passed here is still the critical one from the three posts, which is why the
    // critical sound replaces Glass while the interruption level stays passive.
    const auto request = digestRequest(*digest, "Glass");
    EXPECT_TRUE(request.identifier.starts_with("daily_summary_"));
    EXPECT_EQ(request.content.categoryIdentifier, "daily_summary");
    EXPECT_EQ(request.content.interruptionLevel, platform::NotificationInterruptionLevel::passive);
    EXPECT_EQ(request.content.sound, platform::NotificationSound::defaultCritical());
}

TEST(CentralPostRules, ANoticeAboutOneProviderNamesItForOpeningIt) {
    RecordedPost post{Cat::windowResetReminder, "Claude 5h: 96% — reset in 4 min", "b", "claude-subscription", false};
    // The slug serves twice, as the thread and as the user info entry. Without a slug the user
    // info is left empty.
    auto request = legacyRequest(post, 0.96, std::nullopt);
    EXPECT_EQ(request.content.userInfo, (std::map<std::string, std::string>{{providerSlugKey, "claude-subscription"}}));
    EXPECT_EQ(request.content.threadIdentifier, "claude-subscription");
    post.slug.reset();
    post.category = Cat::budgetThreshold;
    EXPECT_TRUE(legacyRequest(post, std::nullopt, std::nullopt).content.userInfo.empty());
}

TEST(CentralPostRules, IdentifiersEndInAnUpperCaseUUID) {
    const std::regex form("budget_threshold_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    // regex_match must cover the whole string, so lower-case digits or anything after the UUID
    // would fail. Two calls for one category give different identifiers.
    const auto first = requestIdentifier(Cat::budgetThreshold);
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    EXPECT_NE(first, requestIdentifier(Cat::budgetThreshold));
    EXPECT_TRUE(v2RequestIdentifier("usage.threshold").starts_with("notifications_v2_usage.threshold_"));
}

TEST(CentralPostRules, SecondGenerationPostsOfferOnlyOpeningAndCarryTheirLink) {
    NotificationsV2Rendered rendered{"usage.threshold", repeat("x", 60), "body",
                                     QUrl("corvane://open?screen=provider&slug=claude"), std::nullopt, true};
    auto request = v2Request(rendered, std::nullopt);
    EXPECT_EQ(request.content.categoryIdentifier, kNotificationsV2CategoryIdentifier);
    EXPECT_EQ(request.content.title, repeat("x", 48) + "\u2026");
    EXPECT_EQ(request.content.threadIdentifier, "");
    EXPECT_EQ(request.content.interruptionLevel, platform::NotificationInterruptionLevel::timeSensitive);
    // Comparing the whole map shows that without a thread there is no provider entry. The link is
    // written out as given, query included.
    EXPECT_EQ(request.content.userInfo,
              (std::map<std::string, std::string>{{v2EventKey, "usage.threshold"},
                                                  {v2DeepLinkKey, "corvane://open?screen=provider&slug=claude"}}));

    // The thread identifier doubles as the provider slug in the user info. Clearing the
    // time-sensitive flag gives the active level, not passive.
    rendered.threadIdentifier = "claude";
    rendered.timeSensitive = false;
    request = v2Request(rendered, "");
    EXPECT_EQ(request.content.userInfo.at(providerSlugKey), "claude");
    EXPECT_EQ(request.content.threadIdentifier, "claude");
    EXPECT_EQ(request.content.sound, platform::NotificationSound::none());
    EXPECT_EQ(request.content.interruptionLevel, platform::NotificationInterruptionLevel::active);
}

}  // namespace
}  // namespace corvane
