#pragma once
// The first-generation checks that turn a refresh's providers into threshold,
// forecast, renewal, banked-reset and sign-in notices, and the memories that
// keep each notice from repeating. Functions of the GUI thread over one state
// object that the composition root owns; the drivers that call them after a
// refresh live beside the refresh.
//
// Memories sit in the standard suite as JSON (dates as seconds since
// 1 January 2001) and are read once per process, on first use.
//
// NotificationDispatcher.cpp runs the checks in their order; each check is
// defined in a file of its own named after it in dispatcher/
// (BudgetCheck.cpp, WindowThresholdCheck.cpp, LimitForecastCheck.cpp,
// PredictiveAlertCheck.cpp, LimitRenewalCheck.cpp, BankedResetCheck.cpp,
// ExpiredSignInCheck.cpp, StaleDataCheck.cpp), beside the memories
// (DispatcherState.cpp), their keys (NotificationKeys.cpp), the reset
// tracking (ExpectedResets.cpp), the per-window switches (WindowSwitches.cpp)
// and the reminder candidates (ResetReminderCandidates.cpp).

#include "platform/qt/user_defaults.h"
#include "shared/analytics/WindowBurnRate.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/model/Provider.h"
#include "shared/notifications/LegacyNotificationPoster.h"
#include "shared/notifications/NotificationPrefs.h"
#include "shared/rules/NotificationsV2Preferences.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane::NotificationDispatcher {

namespace Keys {
inline constexpr const char* lastBudgetCrossing = "corvane.notifications.lastBudgetCrossing";
inline constexpr const char* lastWindowCrossing = "corvane.notifications.lastWindowCrossing";
inline constexpr const char* expectedResets = "corvane.notifications.expectedResets";
inline constexpr const char* authEpisodes = "corvane.notifications.authEpisodes";
inline constexpr const char* bankedResetCounts = "corvane.notifications.bankedResetCounts";
inline constexpr const char* staleWarningLastPosted = "corvane.notifications.staleWarningLastPosted";
inline constexpr const char* pairRepairEpisodeNotified = "corvane.notifications.pairRepairEpisodeNotified";
}  // namespace Keys

// Crossing keys carry a reset minute, so without a cut the map grows every
// cycle; 40 days outlive any window's cycle, so no episode is announced twice.
inline constexpr double windowCrossingRetentionSeconds = 40.0 * 86400;

struct ExpectedResetObservation {
    Date resetAt{};
    Date observedAt{};
    bool operator==(const ExpectedResetObservation&) const = default;
};

struct BankedResetObservation {
    std::string slug;
    std::string providerName;
    std::optional<QuotaWalletState> wallet;
};

struct LimitRenewalKind {
    enum class Case { scheduled, providerReset };
    Case kind = Case::scheduled;
    Date scheduledAt{};
    double earlyBy = 0;

    static LimitRenewalKind scheduled() { return {}; }
    static LimitRenewalKind providerReset(Date scheduledAt, double earlyBy) {
        return {Case::providerReset, scheduledAt, earlyBy};
    }
    bool operator==(const LimitRenewalKind& other) const {
        if (kind != other.kind) return false;
        return kind == Case::scheduled || (scheduledAt == other.scheduledAt && earlyBy == other.earlyBy);
    }
};

struct WindowResetReminder {
    std::string slug;
    std::string providerName;
    std::string window;
    Date resetAt{};
    int leadMinutes = 0;
    std::optional<double> percent;
    std::optional<std::string> windowKey;
    std::optional<std::int64_t> limitWindowSeconds;
    bool operator==(const WindowResetReminder&) const = default;
};

// slug -> window key -> stable window identifier.
using WindowIdentityMap = std::map<std::string, std::map<std::string, std::string>>;

// Everything the checks remember, one per process.
class State {
public:
    using PreferencesLoader = std::function<std::optional<NotificationsV2Preferences>()>;

    // `defaults`: the storage context's standard suite (none: nothing is
    // read or kept). `loadPreferences`: the rules preferences document;
    // empty reads it from its default location.
    explicit State(std::optional<platform::UserDefaults> defaults, PreferencesLoader loadPreferences = {});
    // A notice's record may run later, once the notice is shown; it finds
    // the state through this, and nothing once the state is gone.
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    std::weak_ptr<State*> liveness() const { return alive_; }

    // Reads the four memories once; later calls do nothing.
    void ensureLoaded();
    bool isLoaded() const { return loaded_; }

    std::map<double, Date> loadLastBudgetCrossings() const;
    std::map<std::string, Date> loadLastWindowCrossings() const;
    std::map<std::string, ExpectedResetObservation> loadExpectedResets() const;
    std::set<std::string> loadAuthEpisodes() const;
    std::map<std::string, std::int64_t> loadBankedResetCounts() const;

    // Writes both crossing maps; window crossings older than the retention
    // before `now` are dropped first.
    void saveCrossings(Date now);
    void saveResetTracking();
    void saveBankedResetCounts(const std::map<std::string, std::int64_t>& counts);

    // The prepared preferences while there are some, else a read of the
    // document (under the app-group lock: never on the GUI thread).
    std::optional<NotificationsV2Preferences> loadV2Preferences() const;
    // Reads the document, whatever is prepared; any thread.
    std::optional<NotificationsV2Preferences> readV2Preferences() const;
    // What a worker read for the checks of one refresh, which then read no
    // file on the GUI thread; none: read when asked again.
    void prepareV2Preferences(std::optional<std::optional<NotificationsV2Preferences>> prepared) {
        prepared_ = std::move(prepared);
    }
    // The suite the memories and the small flags live in.
    std::optional<platform::UserDefaults>& defaults() { return defaults_; }

    std::map<double, Date> lastBudgetCrossing;
    std::map<std::string, Date> lastWindowCrossing;
    std::map<std::string, ExpectedResetObservation> expectedResets;
    std::set<std::string> authEpisodes;

    // Set by a driver run for its duration, restored afterwards.
    WindowIdentityMap windowIdentities;
    NotificationsV2Preferences v2Preferences;

private:
    std::optional<platform::UserDefaults> defaults_;
    PreferencesLoader loadPreferences_;
    std::optional<std::optional<NotificationsV2Preferences>> prepared_;
    bool loaded_ = false;
    std::shared_ptr<State*> alive_ = std::make_shared<State*>(this);
};

// What a check remembers of its notice, written once the notice is settled
// (shown, or dropped by the person's gates) and only while the state lives.
// `rechecked`: the check works the notice out afresh each time it runs, so
// quiet hours hold it unrecorded (see NoticeSettled).
NoticeSettled onceSettled(State& state, std::string key, std::function<void(State&)> record, bool rechecked = false);

// The notice key of a window's current episode, shared by the checks that
// tell of one window: a newer notice of the episode replaces one waiting.
std::string windowNoticeKey(const char* check, const std::string& slug, const std::string& window,
                            const std::optional<Date>& resetAt, Date now);

// ---- keys ----
std::string escapedComponent(const std::string& text);
// Whole minutes since 1970 (toward zero).
std::string resetMinuteText(Date resetAt);
// "d" + whole days since 1970.
std::string dayToken(Date now);
std::string windowEpisodeToken(const std::optional<Date>& resetAt, Date now);
// The renewal reset token: "none" without a reset.
std::string resetMinuteToken(const std::optional<Date>& resetAt);
std::string expectedResetKey(const std::string& slug, const std::string& window);
std::string windowThresholdKey(const std::string& slug, const std::string& window,
                               const std::optional<Date>& resetAt, Date now, int levelPercent);
std::string limitForecastKey(const std::string& slug, const std::string& window, Date resetAt);
// "limit_renewed|slug|window|reset": the one builder both renewal passes use.
std::string limitRenewalKey(const std::string& slug, const std::string& window, const std::optional<Date>& resetAt);
std::string predictiveKey(const std::string& slug, const std::string& window, const std::optional<Date>& resetAt,
                          const std::string& level);
// "slug|window", unescaped: the previous-percent map's key.
std::string previousPercentKey(const std::string& slug, const std::string& window);

// Shortest decimal that reads back the same, always with a point ("1.0").
std::string thresholdText(double threshold);
// Whole text consumed, no blanks; decimal, hex, inf, nan.
std::optional<double> parseThresholdText(const std::string& text);

// ---- expected resets and previous readings ----
void trackExpectedReset(State& state, const std::string& slug, const std::string& window,
                        const std::optional<Date>& resetAt, Date now);
void trackExpectedResets(State& state, const std::vector<Provider>& providers, Date now);
std::map<std::string, double> previousPercents(const std::map<std::string, double>& menuBarPrevious,
                                               const std::optional<MenuBarUsageChange>& mostRecentlyChanged,
                                               const std::optional<std::map<std::string, double>>& passed);

// ---- per-window switches and reminder candidates ----
WindowIdentityMap windowIdentityMap(const std::vector<Provider>& providers);
bool isWindowNotificationEnabled(const State& state, const std::string& slug, const std::string& window);
double freshnessHorizonSeconds(double refreshIntervalMinutes);
std::vector<WindowResetReminder> resetReminderCandidates(const State& state, const std::vector<Provider>& providers,
                                                         const NotificationPrefs& prefs, Date now,
                                                         double refreshIntervalMinutes);
// The reminder scheduler's reconciliation: reminders, enabled, sound name, now.
using ResetReminderReconciliation = std::function<void(const std::vector<WindowResetReminder>&, bool,
                                                       const std::optional<std::string>&, Date)>;
void scheduleResetReminders(const std::vector<WindowResetReminder>& reminders, const NotificationPrefs& prefs,
                            Date now, const ResetReminderReconciliation& reconcile);

// ---- budget and window thresholds ----
bool isSameUTCMonth(Date a, Date b);
// `spend` and `budget` in `currency`, the display currency.
void checkBudgetCrossing(State& state, const std::vector<double>& thresholds, Date now,
                         LegacyNotificationPoster& notifications, double spend, double budget,
                         const std::string& currency = "USD");
std::string budgetTitle(long long percent);
std::string budgetBody(double spend, double budget, const std::string& currency = "USD");
std::vector<double> windowThresholdLadder(const std::string& slug, const NotificationPrefs& prefs);
std::string resetCountdownText(const std::optional<Date>& resetAt, Date now);
std::string englishResetCountdownText(const std::optional<Date>& resetAt, Date now);
std::string approachingLimitBody(const std::string& window, const std::optional<Date>& resetAt, Date now);

// ---- consumption forecasts ----
// A window's two readings: its `spacedReadings` entry (by previousPercentKey:
// the newest recorded reading 15 minutes to six hours old) over the real
// time since it; without one, its previous percent over
// `secondsBetweenReadings`, the real time since the previous refresh (none:
// no alert for it).
using SpacedReadings = std::map<std::string, WindowBurnRate::Sample>;
void checkLimitForecasts(State& state, const std::vector<Provider>& providers, const NotificationPrefs& prefs,
                         const std::map<std::string, double>& previousPercents,
                         LegacyNotificationPoster& notifications, std::optional<double> secondsBetweenReadings,
                         Date now, const SpacedReadings& spacedReadings = {});
void checkPredictiveAlerts(State& state, const std::vector<Provider>& providers, const NotificationPrefs& prefs,
                           const std::map<std::string, double>& previousPercents,
                           LegacyNotificationPoster& notifications, std::optional<double> secondsBetweenReadings,
                           Date now, const SpacedReadings& spacedReadings = {});
bool claimPredictiveCooldown(State& state, const std::string& key, const NotificationPrefs& prefs, Date now);
// The same test without the claim, and the claim alone.
bool isPredictiveCooldownOver(const State& state, const std::string& key, const NotificationPrefs& prefs, Date now);
void recordPredictiveAlert(State& state, const std::string& key, Date now);
// recordPredictiveAlert once the notice is settled.
NoticeSettled predictiveSettled(State& state, const std::string& key, Date now);
std::string limitForecastTitle(const std::string& provider, const std::string& window, double percent,
                               double secondsToFull);
std::string minutesToFullText(double secondsToFull);
std::string forecastDisplayName(const std::string& displayName, const std::string& window);
std::string nearLimitTitle(const std::string& name, long long percent);
std::string nearLimitBody(long long percent);
std::string paceTitle(const std::string& name, long long percent);
std::string paceBody(Date eta);
// Hours and minutes in the current locale and zone ("15:45", "3:45 PM").
std::string timeOfDayText(Date date);

// ---- renewals and early resets ----
void checkLimitRenewals(State& state, const std::vector<Provider>& providers, const NotificationPrefs& prefs,
                        const std::map<std::string, double>& previousPercents, Date now,
                        LegacyNotificationPoster& notifications);
bool isRenewalDrop(double previous, double current);
std::optional<double> windowLengthFromLabel(const std::string& key);
bool isSessionWindowLabel(const std::string& key);
LimitRenewalKind classifyRenewal(const State& state, const std::string& slug, const std::string& window,
                                 const UsageState& usage, Date now);
std::string renewalName(const Provider& provider, const std::string& window, const UsageState& usage);
std::string scheduledRenewalTitle(const std::string& name);
std::string scheduledRenewalBody(long long percent);
std::string providerResetTitle(const std::string& name);
std::string providerResetBody(const std::string& providerLabel, double earlyBy, Date scheduledAt,
                              long long percent);

// ---- banked resets and expired sign-ins ----
std::vector<BankedResetObservation> bankedResetObservations(const std::vector<Provider>& providers);
void checkBankedResets(State& state, const std::vector<BankedResetObservation>& observations, Date now,
                       LegacyNotificationPoster& notifications);
std::string bankedResetTitle(const std::string& name);
std::string bankedResetBody(std::int64_t count, std::int64_t added, const std::optional<Date>& newestExpiry,
                            Date now);
// The process-wide delivery switch; loaded through the state on first use.
bool isV2DeliveryEnabled(State& state);
void checkExpiredSignIns(State& state, const std::vector<Provider>& providers, LegacyNotificationPoster& notifications);


// ---- the pass after a refresh ----
// "%@ %@: %lld%% — reset in %lld min" and its body; English only, the
// wording of a reset reminder.
std::string resetSoonTitle(const std::string& providerName, const std::string& window, long long percent,
                           long long minutes);
std::string resetSoonBody(long long minutes);
// Minutes shown before a reset: seconds left rounded up, at least 1.
long long minutesUntilReset(double secondsLeft);
// The display name without " Subscription", trimmed, as its short label.
std::string resetSoonProviderName(const std::string& displayName);
// One notice per window and pass: the highest crossed rung of the ladder;
// every crossed rung is recorded before the switches decide.
void checkWindowThresholds(State& state, const std::vector<Provider>& providers, const NotificationPrefs& prefs,
                           Date now, LegacyNotificationPoster& notifications);

struct LegacyPassInputs {
    std::vector<Provider> providers;
    std::map<std::string, double> previousPercents;
    // Both in `currency`; the budget is 0 with budget monitoring off.
    double monthlySpend = 0;
    double budget = 0;
    std::string currency = "USD";
    double refreshIntervalMinutes = 5;
    // Real time since the previous refresh; none on the first.
    std::optional<double> secondsBetweenReadings;
    SpacedReadings spacedReadings;
};
// Every first-generation check in its fixed order. `reminders` receives the
// reminder candidates (empty: none handed over, as under a test host); the
// caller runs them later, off this pass. Nothing happens while second-
// generation delivery is on.
void evaluateLegacyChecks(State& state, const LegacyPassInputs& inputs, const NotificationPrefs& prefs, Date now,
                          LegacyNotificationPoster& notifications,
                          const std::function<void(std::vector<WindowResetReminder>)>& reminders);


// ---- stale data and pairing repair ----
// Stale beyond twice `staleAfter` (beyond 120 s when it is under 60 s); at
// most one warning every six hours.
void checkStaleData(State& state, const NotificationPrefs& prefs, std::optional<Date> lastSuccessAt,
                    bool needsPairingRepair, Date now, double staleAfter, LegacyNotificationPoster& notifications);
// One notice per repair episode, never twice within an hour.
void checkPairingRepair(State& state, const NotificationPrefs& prefs, bool hasPairingRecord, bool needsRepair,
                        Date now, LegacyNotificationPoster& notifications);
// True (and records now) when a post under `key` may go out: 3600 s floor.
bool passesPostFloor(State& state, const std::string& key, Date now);
std::string staleWarningTitle();
std::string staleWarningBody();

}  // namespace corvane::NotificationDispatcher
