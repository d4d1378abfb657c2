/*
 * Builds the strings under which the checks look up and store what they have already announced,
 * mostly parts separated by "|". Reset times enter as whole minutes, so a reset time that shifts
 * by seconds within one minute still finds its mark. Because marks are stored, changing a key's
 * form makes earlier marks unfindable and lets their notices appear again.
 */
#include "shared/notifications/NotificationDispatcher.h"

#include "platform/base/number_text.h"
#include "shared/notifications/dispatcher/DispatcherSupport.h"

#include <charconv>

namespace corvane::NotificationDispatcher {

// The keys each check remembers its notices under.

using namespace detail;

namespace {

std::string joined(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += '|';
        out += part;
    }
    return out;
}

}  // namespace

// Keeps a bar inside a name from reading as a separator: "a|b" becomes "a/b".
std::string escapedComponent(const std::string& text) { return replacedAll(text, "|", "/"); }

std::string resetMinuteText(Date resetAt) {
    const auto ms = resetAt.time_since_epoch().count();
    return std::to_string(ms / 60000);  // C++ division truncates toward zero
}

// Days are counted from the clock's epoch, not from local midnight. The "d" keeps the token apart
// from a reset minute.
std::string dayToken(Date now) { return "d" + std::to_string(now.time_since_epoch().count() / 86400000); }

// Without a reset time an episode lasts one such day, after which the same notice may come again.
std::string windowEpisodeToken(const std::optional<Date>& resetAt, Date now) {
    return resetAt ? resetMinuteText(*resetAt) : dayToken(now);
}

// Unlike windowEpisodeToken, the fallback never changes, so a check using it needs its own time
// limit, as checkLimitRenewals has.
std::string resetMinuteToken(const std::optional<Date>& resetAt) {
    return resetAt ? resetMinuteText(*resetAt) : "none";
}

std::string expectedResetKey(const std::string& slug, const std::string& window) {
    return escapedComponent(slug) + "|" + escapedComponent(window);
}

// One key per rung, so 80 and 90 percent of the same window are remembered separately.
std::string windowThresholdKey(const std::string& slug, const std::string& window, const std::optional<Date>& resetAt,
                               Date now, int levelPercent) {
    return joined({escapedComponent(slug), escapedComponent(window), windowEpisodeToken(resetAt, now),
                   std::to_string(levelPercent)});
}

std::string limitForecastKey(const std::string& slug, const std::string& window, Date resetAt) {
    return "limit_forecast|" + slug + "|" + window + "|" + resetMinuteText(resetAt);
}

std::string limitRenewalKey(const std::string& slug, const std::string& window, const std::optional<Date>& resetAt) {
    return joined({"limit_renewed", escapedComponent(slug), escapedComponent(window), resetMinuteToken(resetAt)});
}

std::string predictiveKey(const std::string& slug, const std::string& window, const std::optional<Date>& resetAt,
                          const std::string& level) {
    return joined({"predictive", escapedComponent(slug), escapedComponent(window),
                   resetAt ? resetMinuteText(*resetAt) : "rolling", level});
}

std::string previousPercentKey(const std::string& slug, const std::string& window) { return slug + "|" + window; }

// to_chars ignores the locale and gives the shortest text that reads back as the same number.
// Whole numbers gain a ".0", so 1 becomes "1.0", while 0.8 stays "0.8" and exponent forms are left
// alone.
std::string thresholdText(double threshold) {
    if (std::isnan(threshold)) return "nan";
    if (std::isinf(threshold)) return threshold > 0 ? "inf" : "-inf";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, threshold);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// Also "0,8": a comma is what strtod under the user's locale wanted, and a
// stored key in that form must not be announced again.
std::optional<double> parseThresholdText(const std::string& text) { return platform::parseDoubleEitherSeparator(text); }

std::string windowNoticeKey(const char* check, const std::string& slug, const std::string& window,
                            const std::optional<Date>& resetAt, Date now) {
    return std::string(check) + "|" + escapedComponent(slug) + "|" + escapedComponent(window) + "|" +
           windowEpisodeToken(resetAt, now);
}

// Packs the mark to be made once the poster has settled the notice. The callback holds only a
// liveness handle to the state.
NoticeSettled onceSettled(State& state, std::string key, std::function<void(State&)> record, bool rechecked) {
    return {std::move(key),
            [alive = state.liveness(), record = std::move(record)] {
                // If the state is gone by the time this runs, the lock yields nothing and the mark
                // is dropped.
                if (const auto state = alive.lock()) record(**state);
            },
            rechecked};
}

}  // namespace corvane::NotificationDispatcher
