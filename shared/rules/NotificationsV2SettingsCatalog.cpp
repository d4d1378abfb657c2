/*
 * Builds the alert settings list by joining the core's catalogue, the saved preferences and the
 * audit trail of a ledger document. sections() calls rows(), which folds the audit into decisions
 * once, then takes each entry's texts from a static table and words its latest decision with
 * decisionSentence(). Those sentences get their age from relativeTime(), measured against the now
 * that the caller passes in, so one list is dated from one moment. The audit must arrive newest
 * first, because both the folding and the search for the latest decision rely on that order. The
 * functions keep no state, so a change of language or data shows up when the list is built again.
 */
#include "shared/rules/NotificationsV2SettingsCatalog.h"

#include <algorithm>
#include <chrono>

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include <map>
#include <utility>

#include "shared/bindings/NotificationsFunctions.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/Localization.h"

namespace corvane {

// The argument is unnamed because the enum has a single value; a second one would need a real
// choice here and in title() below.
const char* rawValue(NotificationsV2DeviceScopeLabel) { return "thisDevice"; }

std::string title(NotificationsV2DeviceScopeLabel) { return localized("This computer only", "Tylko ten komputer"); }

namespace NotificationsV2SettingsCatalog {
namespace {

// One event with its title and explanation in both languages. The pointers refer to string
// literals, so the table owns nothing and can be constexpr.
struct EventTexts {
    NotificationsV2Event event;
    const char* titleEn;
    const char* titlePl;
    const char* explanationEn;
    const char* explanationPl;
};

using E = NotificationsV2Event;
// The order here has no effect on the list, since entries are found by event and the rows follow
// the catalogue. An event added to the enum needs an entry here, or its row gets an empty title
// and explanation.
constexpr EventTexts kEvents[] = {
    {E::usageThreshold, "Limit threshold", "Próg zużycia limitu", "When a limit window crosses the next usage level.",
     "Gdy okno limitu przekroczy kolejny próg zużycia."},
    {E::usageForecastRisk, "Forecast: running out", "Prognoza wyczerpania",
     "When the current pace would exhaust a limit before it resets.",
     "Gdy w obecnym tempie limit skończy się przed resetem."},
    {E::usageLimitReached, "Limit reached", "Limit wyczerpany", "When a limit is used up.",
     "Gdy limit zostanie wyczerpany."},
    {E::usageLimitRenewed, "Limit renewed", "Limit odnowiony",
     "When a provider resets a limit and the window is available again.",
     "Gdy provider odnowi limit i okno jest znowu dostępne."},
    {E::usageProviderReset, "Provider reset", "Reset dostawcy",
     "When the provider resets a limit before its known deadline.",
     "Gdy dostawca zresetuje limit przed znanym terminem."},
    {E::walletResetGranted, "Extra reset granted", "Nowy reset w portfelu", "When an extra reset appears in the wallet.",
     "Gdy w portfelu pojawi się dodatkowy reset."},
    {E::walletResetExpiring, "Reset expiring", "Reset wkrótce wygaśnie", "When a banked reset is about to expire.",
     "Gdy zbankowany reset wkrótce przepadnie."},
    {E::walletResetExpired, "Reset expired", "Reset przepadł", "When a banked reset expired.",
     "Gdy zbankowany reset przepadł."},
    {E::walletCreditLow, "Credit low", "Mało środków", "When the credit balance is low.",
     "Gdy saldo środków jest niskie."},
    {E::walletCreditDepleted, "Credit used up", "Brak środków", "When the credit is used up.",
     "Gdy środki się skończyły."},
    {E::walletPromoEnding, "Promo ending", "Promocja się kończy", "When promotional credit is about to expire.",
     "Gdy środki promocyjne wkrótce wygasną."},
    {E::connectionAuthExpired, "Provider sign-in expired", "Sesja providera wygasła",
     "When a provider must be reconnected on your desktop.",
     "Gdy provider wymaga ponownego zalogowania na desktopie."},
    {E::connectionPublisherStale, "Desktop stopped publishing", "Desktop przestał wysyłać",
     "When your desktop stops publishing updates.", "Gdy desktop przestanie wysyłać aktualizacje."},
    {E::connectionPairingRepair, "Pairing needs repair", "Parowanie wymaga naprawy",
     "When a saved pairing needs a new QR code.", "Gdy zapisane parowanie wymaga ponownego zeskanowania kodu."},
    {E::connectionSyncRecovered, "Sync recovered", "Połączenie wróciło", "When data starts flowing again after a gap.",
     "Gdy dane znowu zaczną napływać po przerwie."},
    {E::spendBudgetThreshold, "Budget threshold", "Próg budżetu", "When monthly spend crosses the next budget level.",
     "Gdy miesięczne wydatki przekroczą kolejny próg budżetu."},
    {E::digestDaily, "Daily digest", "Podsumowanie dzienne", "One quiet summary a day.",
     "Jedno spokojne podsumowanie dziennie."},
    {E::digestWeekly, "Weekly digest", "Podsumowanie tygodniowe",
     "One summary a week. Off by default because it repeats the daily one.",
     "Jedno podsumowanie tygodniowo. Domyślnie wyłączone, bo powiela dzienne."},
};

// Linear search by event. The result points into the static table, so it stays valid for the whole
// run; it is null for an event without an entry, and both callers test for that.
const EventTexts* textsOf(NotificationsV2Event event) {
    for (const auto& t : kEvents)
        if (t.event == event) return &t;
    return nullptr;
}

}  // namespace

// Built anew on each call because the titles depend on the current language. The order here is the
// order of the sections. A category belongs to one group only; listing it in two would show its
// rows twice, and a category listed in none drops out of sections().
std::vector<Group> groups() {
    using C = NotificationsV2Category;
    return {
        {"usage", localized("Usage & budget", "Zużycie i budżet"), {C::usage, C::spend}},
        {"wallet", localized("Wallet", "Portfel"), {C::wallet}},
        {"connection", localized("Connection health", "Stan połączenia"), {C::connection}},
        {"digest", localized("Digests", "Podsumowania"), {C::digest}},
    };
}

// An event without texts gives an empty string, not a failure, so its row is still listed and can
// still be switched.
std::string title(NotificationsV2Event event) {
    const auto* t = textsOf(event);
    return t ? localized(t->titleEn, t->titlePl) : std::string();
}

std::string explanation(NotificationsV2Event event) {
    const auto* t = textsOf(event);
    return t ? localized(t->explanationEn, t->explanationPl) : std::string();
}

// Gives one row per catalogue entry, in catalogue order, including entries that are disabled or
// were never decided on. The document may be null, for instance when no ledger could be loaded;
// the rows then simply have no lastDecision.
std::vector<NotificationsV2SettingsRow> rows(const std::vector<NotificationsV2CatalogEntry>& catalog,
                                             const NotificationsV2Preferences& preferences,
                                             const NotificationsV2Document* document, Date now) {
    std::vector<NotificationsV2SettingsRow> out;
    out.reserve(catalog.size());
    // Folded once before the loop, as the result is the same for every entry and the audit may be
    // much longer than the catalogue.
    const auto taken = document ? decisions(document->audit) : std::vector<Decision>{};
    for (const auto& entry : catalog) {
        NotificationsV2SettingsRow row;
        row.id = entry.id;
        row.event = entry.event;
        row.category = entry.category;
        row.title = title(entry.event);
        row.explanation = explanation(entry.event);
        // The effective switch comes from the preferences while defaultEnabled comes from the
        // catalogue; the row's isDefault() compares the two, so both must be filled.
        row.isEnabled = preferences.isEnabled(entry);
        row.defaultEnabled = entry.defaultEnabled;
        // Newest first: the event's latest decision, from when it was first taken.
        const auto it = std::find_if(taken.begin(), taken.end(),
                                     [&](const Decision& d) { return d.row.eventID == entry.id; });
        // The search matches the event id alone, so among several keys of one event the decision
        // nearest the front wins. The sentence uses the folded row, whose decidedAt is that of its
        // oldest repeat: a hold repeated at 10:00, 10:05 and 10:10 reads at 10:12 as 12 minutes
        // old, not 2.
        if (it != taken.end()) row.lastDecision = decisionSentence(it->row, now);
        out.push_back(std::move(row));
    }
    return out;
}

// Distributes the rows over the groups and keeps catalogue order inside each section. A catalogue
// with one usage and one spend entry gives a single section holding both, because the first group
// covers both categories.
std::vector<NotificationsV2SettingsSection> sections(const std::vector<NotificationsV2CatalogEntry>& catalog,
                                                     const NotificationsV2Preferences& preferences,
                                                     const NotificationsV2Document* document, Date now) {
    const auto all = rows(catalog, preferences, document, now);
    std::vector<NotificationsV2SettingsSection> out;
    for (const auto& group : groups()) {
        NotificationsV2SettingsSection section{group.id, group.title, {}};
        for (const auto& row : all)
            if (std::find(group.categories.begin(), group.categories.end(), row.category) != group.categories.end())
                section.rows.push_back(row);
        // A group without rows is left out, so the caller never gets a heading with nothing
        // beneath it.
        if (!section.rows.empty()) out.push_back(std::move(section));
    }
    return out;
}

// Uses the largest whole unit and cuts off the remainder: 59 s is "just now", 90 s is "1 min ago",
// 7199 s is "1 h ago" and 86400 s is "1 d ago". A date later than now gives a negative age, which
// falls under the first test and also reads "just now".
std::string relativeTime(Date date, Date now) {
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - date).count();
    const bool pl = isPolishLanguage();
    if (age < 60) return pl ? "przed chwilą" : "just now";
    if (age < 3600) return std::to_string(age / 60) + (pl ? " min temu" : " min ago");
    if (age < 86400) return std::to_string(age / 3600) + (pl ? " h temu" : " h ago");
    return std::to_string(age / 86400) + (pl ? " dni temu" : " d ago");
}

std::string timeOfDay(Date date) { return clockTimeText(date).toStdString(); }

// Walks the audit from newest to oldest and merges a row into its key's latest open decision when
// both tell the same outcome. For one key with posted 12:00, posted 11:00, deduped 10:00 and
// posted 9:00, the result is posted dated 11:00 at position 0, deduped at position 2 and posted
// dated 9:00 at position 3. The last row stays apart because the deduped one came between.
std::vector<Decision> decisions(const std::vector<NotificationsV2AuditRow>& audit) {
    std::vector<Decision> out;
    // Per event key, the decision its older rows may still belong to.
    std::map<std::pair<std::string, std::string>, std::size_t> open;
    // Compares what was decided and leaves out decidedAt, which differs between repeats. The
    // deferral time does count, so a hold moved from 07:00 to 08:00 is a new decision.
    const auto sameDecision = [](const NotificationsV2AuditRow& a, const NotificationsV2AuditRow& b) {
        return a.outcome == b.outcome && a.delivered == b.delivered && a.shadow == b.shadow &&
               a.escalationLevel == b.escalationLevel && a.deferredUntil == b.deferredUntil &&
               a.noNotificationServer == b.noNotificationServer;
    };
    for (std::size_t i = 0; i < audit.size(); ++i) {
        const auto& row = audit[i];
        const auto key = std::make_pair(row.eventID, row.keyDigestPrefix);
        // A row without a key digest cannot be told from another event's.
        if (const auto found = open.find(key); found != open.end() && !row.keyDigestPrefix.empty() &&
                                               sameDecision(out[found->second].row, row)) {
            // Rows get older as the loop goes on, so overwriting the date each time leaves the
            // oldest one. The position and the other fields remain those of the newest row.
            out[found->second].row.decidedAt = row.decidedAt;
            continue;
        }
        // Set before the push, so it is the index the new element will get. An index is stored,
        // not a pointer, because push_back may move the elements. Replacing the former index
        // closes that decision to older rows.
        open[key] = out.size();
        out.push_back({i, row});
    }
    return out;
}

// Puts one audit row into a full sentence. Each outcome has its own case; a value outside them
// falls through to the empty string at the end.
std::string decisionSentence(const NotificationsV2AuditRow& row, Date now) {
    const std::string ago = relativeTime(row.decidedAt, now);
    using O = NotificationsV2AuditRow::Outcome;
    switch (row.outcome) {
        case O::posted:
            // A posted row that was not delivered records only what the rules would have done, so
            // it must not read as sent.
            if (row.delivered) return localized("Sent " + ago + ".", "Wysłane " + ago + ".");
            return localized("Would have been sent " + ago + " — sending by these rules is off.",
                             "Zostałoby wysłane " + ago + " — wysyłanie według tych zasad jest wyłączone.");
        case O::deduped:
            return localized("Skipped " + ago + ": this event was already announced.",
                             "Pominięte " + ago + ": o tym zdarzeniu już powiadomiono.");
        case O::quietHours: {
            std::string until;
            // The deferral end is optional; without it the sentence just says the alert was
            // deferred for quiet hours. The joining word carries its own spaces, so nothing
            // doubles up when it is absent.
            if (row.deferredUntil) until = localized(" until ", " do ") + timeOfDay(*row.deferredUntil);
            return localized("Deferred " + ago + " for quiet hours" + until + ".",
                             "Odłożone " + ago + " na czas ciszy nocnej" + until + ".");
        }
        case O::stale:
            return localized("Skipped " + ago + ": the data was stale, so usage advice would have been invented.",
                             "Pominięte " + ago + ": dane były nieaktualne, więc porada o zużyciu byłaby zmyślona.");
        case O::permissionDenied:
            // Two causes share this outcome. The missing server is tested first, since pointing
            // the user to system settings would not help there.
            if (row.noNotificationServer)
                return QCoreApplication::translate("NotificationsV2SettingsCatalog",
                                                   "Skipped %1: no notification server was running.")
                    .arg(QString::fromStdString(ago))
                    .toStdString();
            return localized("Skipped " + ago + ": notifications are turned off in system settings.",
                             "Pominięte " + ago + ": powiadomienia są wyłączone w systemie.");
        case O::capped:
            return localized("Skipped " + ago + ": the daily notification cap was already spent.",
                             "Pominięte " + ago + ": dzienny limit powiadomień był już wyczerpany.");
        case O::suppressedByLimitReached:
            return localized(
                "Skipped " + ago + ": the window hit 100%, so the limit-reached alert was sent instead of a second one.",
                "Pominięte " + ago +
                    ": okno wyczerpane w 100%, więc poszło jedno powiadomienie o wyczerpaniu limitu zamiast dwóch.");
    }
    return {};
}

// Passes on the core's catalogue unchanged. rows() and sections() take a catalogue as an argument
// instead of calling this, so they also work on any other list of entries.
std::vector<NotificationsV2CatalogEntry> coreCatalog() { return notificationsV2Catalog(); }
std::string coreCatalogDigest() { return notificationsV2CatalogDigest(); }

}  // namespace NotificationsV2SettingsCatalog
}  // namespace corvane
