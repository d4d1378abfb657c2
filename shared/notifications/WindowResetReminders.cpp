/*
 * Works out which reminders should be pending with the scheduler and what they say; nothing here
 * sends or cancels a request. `plan` compares the wanted reminders with the pending identifiers
 * and returns one list to remove and one to schedule. The identifier is the sole link between one
 * run and the next: with another prefix, requests already pending would be passed over, and with
 * another hash input they would look unplanned. Snooze follow-ups build on the same prefix, while
 * `isMuted` goes by the user info of a request.
 */
#include "shared/notifications/WindowResetReminders.h"

#include "shared/kit/WidgetTexts.h"
#include "shared/model/JsonCoding.h"
#include "shared/naming/WindowLabelTaxonomy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvane::WindowResetReminders {

namespace {
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
double secondsBetween(Date later, Date earlier) { return secondsSince1970(later) - secondsSince1970(earlier); }
}  // namespace

std::string fnv1a64Hex(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char byte : text) {
        // FNV-1a needs the xor before the multiplication, and the unsigned product wraps modulo
        // 2^64. Reading bytes as unsigned char keeps those above 127 from being sign-extended into
        // the upper bits.
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%llx", static_cast<unsigned long long>(hash));
    return out;
}

std::string identifier(const Reminder& reminder) {
    // The bar keeps slug "ab" with window "c" apart from slug "a" with window "bc".
    return identifierPrefix + fnv1a64Hex(reminder.slug + "|" + reminder.window);
}

Copy makeCopy(const std::string& providerName, const std::string& window, std::optional<double> percent,
              Date resetAt, Date referenceDate, const std::optional<std::string>& windowKey,
              std::optional<std::int64_t> limitWindowSeconds) {
    // Started minutes count as whole ones: 61 seconds give 2. At or after the reset the result is
    // zero or negative; the title then shows 1, while the body text gets the unclamped number.
    const auto minutes = static_cast<long long>(std::ceil(secondsBetween(resetAt, referenceDate) / 60));
    const long long shown = std::max(minutes, 1LL);
    const auto provider = NotificationDispatcher::resetSoonProviderName(providerName);
    const auto windowName = WindowLabelTaxonomy::windowLabel(window, windowKey, limitWindowSeconds);
    Copy copy;
    if (percent) {
        const long long pct = *percent <= 0 ? 0 : shownPercent(std::min(*percent, 1.0));
        copy.title = NotificationDispatcher::resetSoonTitle(provider, windowName, pct, shown);
    } else {
        copy.title = provider + " " + windowName + " — reset in " + std::to_string(shown) + " min";
    }
    copy.body = NotificationDispatcher::resetSoonBody(minutes);
    return copy;
}

Plan plan(const std::vector<Reminder>& reminders, const std::vector<std::string>& existingIdentifiers, bool enabled,
          Date now) {
    // The set drops duplicates and gives the removals a sorted order. Identifiers without the
    // prefix belong to other notices and must never reach the removal list.
    std::set<std::string> existing;
    for (const auto& id : existingIdentifiers)
        if (startsWith(id, identifierPrefix)) existing.insert(id);
    Plan out;
    if (!enabled) {
        out.removedIdentifiers.assign(existing.begin(), existing.end());
        return out;
    }
    for (const auto& r : reminders) {
        // A lead of 0 becomes 1 minute and one of 90 becomes 60.
        const auto lead = std::clamp<std::int64_t>(r.leadMinutes, 1, 60);
        const Date fireAt = r.resetAt - std::chrono::seconds(lead * 60);
        // With a reset at 12:00 and a lead of 10, a run at 11:50 or later schedules nothing. The
        // identifier then counts as unplanned, so a request still pending under it is removed
        // below.
        if (!(fireAt > now)) continue;
        out.scheduled.push_back(
            {identifier(r), r.slug, r.providerName, r.window, r.resetAt, fireAt, r.percent, r.windowKey, r.limitWindowSeconds});
    }
    // Sorting by identifier makes the plan independent of the input order, except that entries
    // sharing an identifier keep theirs.
    std::stable_sort(out.scheduled.begin(), out.scheduled.end(),
                     [](const Scheduled& a, const Scheduled& b) { return a.identifier < b.identifier; });
    for (const auto& id : existing) {
        if (endsWith(id, snoozeSuffix)) continue;
        const bool planned = std::any_of(out.scheduled.begin(), out.scheduled.end(),
                                         [&](const Scheduled& s) { return s.identifier == id; });
        if (!planned) out.removedIdentifiers.push_back(id);
    }
    return out;
}

std::optional<SnoozePlan> makeSnoozePlan(const std::string& originalIdentifier, bool alreadySnoozed, Date now) {
    if (alreadySnoozed) return std::nullopt;
    // A reset-soon notice of the central post has an identifier of its own;
    // its follow-up takes the prefix so reconciliations and mutes reach it.
    const std::string base =
        startsWith(originalIdentifier, identifierPrefix) ? originalIdentifier : identifierPrefix + originalIdentifier;
    return SnoozePlan{base + snoozeSuffix, now + std::chrono::seconds(1800), true};
}

bool isMuted(const std::map<std::string, std::string>& userInfo, const std::set<std::string>& disabledIDs) {
    // A stable window ID decides alone: when it is not muted, the slug is not tried. In the slug
    // case the colon stops "ab" from matching a muted ID such as "abc:x".
    if (const auto id = userInfo.find(UserInfoKey::stableWindowID); id != userInfo.end())
        return disabledIDs.contains(id->second);
    if (const auto slug = userInfo.find(UserInfoKey::providerSlug); slug != userInfo.end())
        return std::any_of(disabledIDs.begin(), disabledIDs.end(),
                           [&](const std::string& muted) { return startsWith(muted, slug->second + ":"); });
    return false;
}

}  // namespace corvane::WindowResetReminders
