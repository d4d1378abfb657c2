/*
 * Turns notification decisions into the English or Polish text a user sees. A
 * NotificationsV2CopyContext is built once per snapshot and holds the facts a decision lacks:
 * reset times by window, wallet expiries and counts by provider, the number of windows and the age
 * of the data. `render` looks up what belongs to a decision, words it through the small phrase
 * helpers, and picks title and body by event. Missing facts lead to vaguer wording, not to an
 * error. The functions keep no state, and the time is passed in, so the same input in the same
 * language gives the same text.
 */
#include "shared/rules/NotificationsV2Copy.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <cmath>
#include <cstdlib>

#include "shared/kit/DeepLinkRoute.h"
#include "shared/model/Localization.h"
#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane {

// Without a snapshot the members keep their initial values, and the texts fall back to phrases
// such as "soon".
NotificationsV2CopyContext::NotificationsV2CopyContext(const std::optional<MobilePresentationSnapshot>& snapshot,
                                                       Date now) {
    if (!snapshot) return;
    for (const auto& provider : snapshot->providers) {
        for (const auto& window : provider.windows) {
            // Counts windows with and without a reset time, as the digest texts report how many
            // are watched. In the map below, a repeated identifier keeps the last reset time.
            ++trackedWindowCount;
            if (window.resetAt) windowResetAt[window.stableWindowID] = *window.resetAt;
        }
    }
    for (const auto& provider : snapshot->providers) {
        if (!provider.wallet) continue;
        // Keeps the nearest expiry still ahead. With expiries one hour ago, in two days and in
        // five days, the one in two days is stored; an expiry equal to `now` counts as past. If
        // none is ahead, the provider gets no entry.
        std::optional<Date> earliest;
        for (const auto& expiry : provider.wallet->resetExpiries)
            if (expiry > now && (!earliest || expiry < *earliest)) earliest = expiry;
        if (earliest) walletResetExpiry[provider.providerKey] = *earliest;
        // Stored independently of the expiry, so a provider can have a count without a known
        // expiry date.
        if (provider.wallet->bankedResetCount) walletResetCount[provider.providerKey] = *provider.wallet->bankedResetCount;
    }
    // In seconds, fractions included. The value is negative when the snapshot's time lies after
    // `now`, as with clocks that disagree; agePhrase words that as "a moment".
    contentAge = std::chrono::duration<double>(now - snapshot->snapshotContentAt).count();
}

namespace NotificationsV2Copy {

namespace {

constexpr const char* kProductName = "Corvane";

std::string pick(const char* english, const char* polish) { return localized(english, polish); }

std::string number(std::int64_t value) { return std::to_string(value); }

// The first `count` user-perceived characters.
std::string firstGraphemes(const std::string& text, int count) {
    const QString q = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, q);
    // Counts boundaries, not code units, so a letter with a combining accent or a joined emoji is
    // never cut in half.
    int seen = 0;
    while (seen < count && finder.toNextBoundary() != -1) ++seen;
    // When the text holds fewer than `count` characters, the finder runs off the end and its
    // position is -1; the whole text is then taken.
    const qsizetype end = finder.position() < 0 ? q.size() : finder.position();
    return q.left(end).toStdString();
}

}  // namespace

// The finder starts at 0 and each further boundary closes one character. A letter followed by a
// combining accent counts as 1, and an empty text gives 0.
int graphemeCount(const std::string& text) {
    const QString q = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, q);
    int count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

// Tries three forms in turn: name with suffix, the name alone, and the name cut to one character
// under the limit so that the ellipsis fits within it. The suffix is dropped whole and never
// shortened, since half a phrase would mislead.
std::string suffixedTitle(const std::string& name, const std::string& suffix) {
    const std::string full = name + " \u00B7 " + suffix;
    if (graphemeCount(full) <= titleCharacterLimit) return full;
    if (graphemeCount(name) <= titleCharacterLimit) return name;
    return firstGraphemes(name, titleCharacterLimit - 1) + "\u2026";
}

// A missing or empty key gives the product's name, so a title never starts with a blank.
std::string providerName(const std::optional<std::string>& providerKey) {
    if (!providerKey || providerKey->empty()) return kProductName;
    return WindowLabelTaxonomy::providerLabel("", *providerKey);
}

// Splits provider, window and duration at the colons. "a:b:300" gives "a", "b" and 300 seconds;
// "a:b" and "a:b:c:d" give none. Empty pieces are kept, so "::" still parses, with empty names and
// no duration.
std::optional<ParsedWindowID> parseStableWindowID(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto colon = text.find(':', start);
        pieces.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (pieces.size() != 3) return std::nullopt;
    ParsedWindowID parsed{pieces[0], pieces[1], std::nullopt};
    const std::string& token = pieces[2];
    // An unusable duration does not spoil the identifier: the two names are returned and the
    // duration stays unset.
    if (!token.empty() && token != "unspecified") {
        std::size_t i = (token[0] == '+' || token[0] == '-') ? 1 : 0;
        // False from the start for a sign alone: in "+" the digits would begin at 1, which is
        // already the size.
        bool digits = i < token.size();
        for (std::size_t k = i; k < token.size(); ++k) digits = digits && token[k] >= '0' && token[k] <= '9';
        // Eighteen digits fit in 64 signed bits, so strtoll cannot overflow here. Longer tokens
        // leave the duration unset instead of being clamped to the largest value.
        if (digits && token.size() - i <= 18) parsed.durationSeconds = std::strtoll(token.c_str(), nullptr, 10);
    }
    return parsed;
}

// The identifier has priority. The separate provider key serves when the identifier is missing or
// does not have three parts; the result is then the provider's name without a window.
std::string windowName(const std::optional<std::string>& stableWindowID, const std::optional<std::string>& providerKey) {
    const auto parsed = stableWindowID ? parseStableWindowID(*stableWindowID) : std::nullopt;
    if (!parsed) return providerName(providerKey);
    const std::string label =
        parsed->providerKey.empty() ? kProductName : WindowLabelTaxonomy::providerLabel("", parsed->providerKey);
    return WindowLabelTaxonomy::joinedLabel(
        label, WindowLabelTaxonomy::windowLabel("", parsed->windowKey, parsed->durationSeconds));
}

// Whole units, rounded down: 3599 s gives "in 59 min", 3600 s "in 1 h" and 90 000 s "in 1 d". Less
// than a minute reads "in 0 min". A time already past is "now", an unknown one "soon".
std::string resetPhrase(const std::optional<Date>& at, Date now) {
    if (!at) return pick("soon", "wkrótce");
    const double seconds = std::chrono::duration<double>(*at - now).count();
    if (seconds < 0) return pick("now", "teraz");
    if (seconds < 3600) return pick("in ", "za ") + number(std::int64_t(seconds / 60)) + " min";
    if (seconds < 86400) return pick("in ", "za ") + number(std::int64_t(seconds / 3600)) + " h";
    return pick("in ", "za ") + number(std::int64_t(seconds / 86400)) + pick(" d", " dni");
}

std::string agePhrase(const std::optional<double>& seconds) {
    // Written as a negated comparison so that NaN, which fails any comparison, lands here along
    // with zero and negative ages.
    if (!seconds || !(*seconds > 0)) return pick("a moment", "chwilę");
    if (*seconds < 3600) return number(std::int64_t(*seconds / 60)) + " min";
    if (*seconds < 86400) return number(std::int64_t(*seconds / 3600)) + " h";
    return number(std::int64_t(*seconds / 86400)) + pick(" d", " dni");
}

// A provider route without a key opens the provider list instead of one provider. The return after
// the switch catches a value that matches none of the cases.
QUrl deepLink(const NotificationsV2Decision& decision) {
    switch (decision.route) {
        case NotificationsV2Route::providerWindow:
        case NotificationsV2Route::providerWallet:
        case NotificationsV2Route::providerConnection:
            if (decision.providerKey && !decision.providerKey->empty())
                return CorvaneDeepLinkRoute::providerURL(QString::fromStdString(*decision.providerKey));
            return CorvaneDeepLinkRoute::providersURL();
        case NotificationsV2Route::connectionHealth: return CorvaneDeepLinkRoute::settingsURL();
        case NotificationsV2Route::spendBudget:
        case NotificationsV2Route::todayDigest: return CorvaneDeepLinkRoute::overviewURL();
    }
    return CorvaneDeepLinkRoute::overviewURL();
}

// Hundredths of a percent, rounded half up: 8049 gives 80 and 8050 gives 81. A missing level
// counts as 0.
std::int64_t levelPercent(const std::optional<std::uint16_t>& levelBasisPoints) {
    if (!levelBasisPoints) return 0;
    return (std::int64_t(*levelBasisPoints) + 50) / 100;
}

// Works out all the phrases first and then lets the event choose among them, so a case below uses
// just the ones its sentence needs. The lookups use find, because the context is const and a
// missing entry has to stay recognisable as unknown.
NotificationsV2Rendered render(const NotificationsV2Decision& decision, const NotificationsV2CopyContext& context,
                               Date now) {
    using E = NotificationsV2Event;
    const std::string provider = providerName(decision.providerKey);
    const std::string window = windowName(decision.stableWindowId, decision.providerKey);
    const std::string percent = number(levelPercent(decision.levelBasisPoints));
    // Stays empty when the decision has no window or the snapshot knows no reset time for it; the
    // sentence then says "soon".
    std::optional<Date> windowReset;
    if (decision.stableWindowId)
        if (auto it = context.windowResetAt.find(*decision.stableWindowId); it != context.windowResetAt.end())
            windowReset = it->second;
    std::optional<Date> walletExpiry;
    if (decision.providerKey)
        if (auto it = context.walletResetExpiry.find(*decision.providerKey); it != context.walletResetExpiry.end())
            walletExpiry = it->second;
    std::int64_t count = 0;
    // Here the level is taken as a plain number of resets, not divided by 100: a value of 3 reads
    // as three resets. The wallet's own count is the fallback, with negative values raised to 0.
    if (decision.levelBasisPoints) {
        count = *decision.levelBasisPoints;
    } else if (decision.providerKey) {
        if (auto it = context.walletResetCount.find(*decision.providerKey); it != context.walletResetCount.end())
            count = std::max<std::int64_t>(it->second, 0);
    }
    const std::string reset = resetPhrase(windowReset, now);
    const std::string expiry = resetPhrase(walletExpiry, now);
    const std::string age = agePhrase(context.contentAge);
    const std::string watched = number(context.trackedWindowCount);

    std::string title;
    std::string body;
    // There is no default case: an event outside the list would leave title and body empty.
    switch (decision.event) {
        // For a level of 8000 and a reset two hours away, the title is the window's name with
        // "80%" and the body reads "80% of this limit is used. Resets in 2 h."
        case E::usageThreshold:
            title = suffixedTitle(window, percent + "%");
            body = localized(percent + "% of this limit is used. Resets " + reset + ".",
                             "Zużyto " + percent + "% tego limitu. Reset " + reset + ".");
            break;
        case E::usageForecastRisk:
            title = suffixedTitle(window, pick("on track to run out", "tempo"));
            body = localized("At this pace this limit runs out before it resets (" + reset + ").",
                             "W tym tempie limit skończy się przed resetem (" + reset + ").");
            break;
        case E::usageLimitReached:
            title = suffixedTitle(window, pick("limit reached", "limit wyczerpany"));
            body = localized("This limit is used up. Resets " + reset + ".",
                             "Ten limit jest wyczerpany. Reset " + reset + ".");
            break;
        // The body names the window in full, so it remains readable there when the title had to be
        // shortened.
        case E::usageLimitRenewed:
            title = suffixedTitle(window, pick("limit renewed", "limit odnowiony"));
            body = localized(window + " is available again.", window + " jest znowu dostępny.");
            break;
        case E::usageProviderReset:
            title = suffixedTitle(window, pick("provider reset", "reset dostawcy"));
            body = localized("The provider reset " + window + " before its scheduled time.",
                             "Dostawca zresetował " + window + " przed zaplanowanym terminem.");
            break;
        case E::walletResetGranted:
            title = suffixedTitle(provider, pick("extra reset", "nowy reset"));
            // A count of 0 means that no number is known or none is left, so the sentence leaves
            // it out instead of announcing "Resets available: 0."
            body = count > 0 ? localized("Resets available: " + number(count) + ".",
                                         "Dostępne resety: " + number(count) + ".")
                             : pick("A new banked reset is available.", "Masz nowy zbankowany reset.");
            break;
        case E::walletResetExpiring:
            title = suffixedTitle(provider, pick("reset expiring", "reset wygasa"));
            body = localized("A banked reset expires " + expiry + ".", "Zbankowany reset wygasa " + expiry + ".");
            break;
        case E::walletResetExpired:
            title = suffixedTitle(provider, pick("reset expired", "reset przepadł"));
            body = pick("A banked reset expired and is no longer available.",
                        "Zbankowany reset wygasł i nie jest już dostępny.");
            break;
        case E::walletCreditLow:
            title = suffixedTitle(provider, pick("credit low", "mało środków"));
            body = pick("Your credit balance is running low. Open Corvane for the details.",
                        "Saldo środków jest niskie. Otwórz Corvane, żeby zobaczyć szczegóły.");
            break;
        case E::walletCreditDepleted:
            title = suffixedTitle(provider, pick("credit used up", "brak środków"));
            body = pick("Your credit is used up. Open Corvane for the details.",
                        "Środki się skończyły. Otwórz Corvane, żeby zobaczyć szczegóły.");
            break;
        case E::walletPromoEnding:
            title = suffixedTitle(provider, pick("promo ending", "promocja kończy się"));
            body = localized("Promotional credit expires " + expiry + ".", "Środki promocyjne wygasają " + expiry + ".");
            break;
        case E::connectionAuthExpired:
            title = localized(provider + " sign-in expired", provider + ": sesja wygasła");
            body = localized("Reconnect " + provider + " in Corvane's Providers.",
                             "Połącz ponownie " + provider + " w sekcji Dostawcy w Corvane.");
            break;
        // The age comes from the snapshot's content time. With no snapshot or an age of zero or
        // less, the sentence has "a moment" in place of a number.
        case E::connectionPublisherStale:
            title = pick("Usage data has stopped updating", "Dane przestały się aktualizować");
            body = localized("The last desktop update is " + age + " old.",
                             "Ostatnia aktualizacja z desktopu: " + age + " temu.");
            break;
        case E::connectionPairingRepair:
            title = pick("Pairing needs repair", "Parowanie wymaga naprawy");
            body = pick("The desktop link expired. Open Corvane and pair again.",
                        "Połączenie z desktopem wygasło. Otwórz Corvane i sparuj ponownie.");
            break;
        case E::connectionSyncRecovered:
            title = pick("Usage data is flowing again", "Dane znowu się aktualizują");
            body = localized("Your desktop is publishing again after " + age + ".",
                             "Desktop znowu wysyła aktualizacje po przerwie " + age + ".");
            break;
        // Uses the same rounded percentage as the usage threshold, in both title and body, so the
        // two agree.
        case E::spendBudgetThreshold:
            title = localized("Budget at " + percent + "%", "Budżet na " + percent + "%");
            body = localized("Monthly spend has passed " + percent + "% of your budget. Open Corvane for the details.",
                             "Miesięczne wydatki przekroczyły " + percent + "% budżetu. Otwórz Corvane po szczegóły.");
            break;
        // The digests report the number of windows in the snapshot, taken over all providers.
        case E::digestDaily:
            title = pick("Today in Corvane", "Podsumowanie dnia");
            body = localized("Corvane is watching " + watched + " limits today. Open for the details.",
                             "Corvane pilnuje limitów: " + watched + ". Otwórz po szczegóły.");
            break;
        case E::digestWeekly:
            title = pick("This week in Corvane", "Podsumowanie tygodnia");
            body = localized("Corvane is watching " + watched + " limits this week. Open for the details.",
                             "Corvane pilnuje limitów: " + watched + ". Otwórz po szczegóły.");
            break;
    }

    NotificationsV2Rendered rendered;
    rendered.eventID = decision.eventId;
    rendered.title = std::move(title);
    rendered.body = std::move(body);
    rendered.deepLink = deepLink(decision);
    // Carries the provider key over as it is; decisions that concern no provider have no thread.
    rendered.threadIdentifier = decision.providerKey;
    // Just the critical severity is marked as time-sensitive; the event itself plays no part.
    rendered.timeSensitive = decision.severity == NotificationsV2Severity::critical;
    return rendered;
}

}  // namespace NotificationsV2Copy

}  // namespace corvane
