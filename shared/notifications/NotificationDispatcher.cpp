#include "shared/notifications/NotificationDispatcher.h"
#include "shared/rules/NotificationsV2DeliverySwitch.h"

#include "platform/base/number_text.h"
#include "shared/analytics/WindowForecast.h"
#include "shared/bindings/NotificationsFunctions.h"
#include "shared/model/CurrencyFX.h"
#include "shared/model/Localization.h"
#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/rules/NotificationsV2Store.h"
#include "shared/shell/AppLog.h"
#include "shared/sync/SyncStatusMessage.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <regex>

namespace corvane::NotificationDispatcher {
namespace {

using Json = nlohmann::json;

double secondsSince1970(Date date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}
double secondsBetween(Date later, Date earlier) { return secondsSince1970(later) - secondsSince1970(earlier); }
Date addSeconds(Date date, double seconds) {
    return date + std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(seconds * 1000)));
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::string joined(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += '|';
        out += part;
    }
    return out;
}

long long wholePercent(double fraction) { return std::llround(fraction * 100); }
double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

std::optional<QByteArray> encoded(const Json& document) {
    try {
        const auto text = document.dump();
        return QByteArray(text.data(), qsizetype(text.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Json> decodedObject(const std::optional<platform::UserDefaults>& defaults, const char* key) {
    if (!defaults) return std::nullopt;
    const auto data = defaults->dataValue(QString::fromLatin1(key));
    if (!data) return std::nullopt;
    auto document = Json::parse(data->constData(), data->constData() + data->size(), nullptr, false);
    if (!document.is_object()) return std::nullopt;
    return document;
}

std::optional<Date> dateOf(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    const double seconds = value.get<double>();
    if (!std::isfinite(seconds)) return std::nullopt;
    return dateFromSecondsSinceReferenceDate(seconds);
}

QLocale currentLocale() { return QLocale(); }
QTimeZone currentZone() { return QTimeZone::systemTimeZone(); }

struct Reading {
    const Provider* provider;
    const std::string* window;
    const UsageState* state;
    double current;
    double previous;
};

// Windows of enabled subscriptions with both readings, clamped.
std::vector<Reading> readings(const std::vector<Provider>& providers, const std::map<std::string, double>& previous) {
    std::vector<Reading> out;
    for (const auto& provider : providers) {
        if (!provider.enabled || provider.kind != ProviderKind::subscription) continue;
        for (const auto& [window, state] : provider.windowStates) {
            if (!state.directPercent) continue;
            const auto before = previous.find(previousPercentKey(provider.slug, window));
            if (before == previous.end()) continue;
            out.push_back({&provider, &window, &state, clamp01(*state.directPercent), clamp01(before->second)});
        }
    }
    return out;
}

constexpr double minimumRise = 0.005;
constexpr double minimumInterval = 900;
constexpr double maximumInterval = 21600;
constexpr double maximumPointsPerHour = 120;

bool intervalInBounds(const std::optional<double>& interval) {
    return interval && *interval >= minimumInterval && *interval <= maximumInterval;
}
bool isPlausibleRate(double rate) { return rate * 3600 * 100 <= maximumPointsPerHour; }

}  // namespace

// ---- state ----

State::State(std::optional<platform::UserDefaults> defaults, PreferencesLoader loadPreferences)
    : defaults_(std::move(defaults)), loadPreferences_(std::move(loadPreferences)) {}

void State::ensureLoaded() {
    if (loaded_) return;
    loaded_ = true;
    lastBudgetCrossing = loadLastBudgetCrossings();
    lastWindowCrossing = loadLastWindowCrossings();
    expectedResets = loadExpectedResets();
    authEpisodes = loadAuthEpisodes();
}

std::map<double, Date> State::loadLastBudgetCrossings() const {
    std::map<double, Date> out;
    const auto document = decodedObject(defaults_, Keys::lastBudgetCrossing);
    if (!document) return out;
    for (const auto& [key, value] : document->items()) {
        const auto date = dateOf(value);
        if (!date) return {};  // not a map of dates: nothing decodes
        if (const auto threshold = parseThresholdText(key)) out[*threshold] = *date;
    }
    return out;
}

std::map<std::string, Date> State::loadLastWindowCrossings() const {
    std::map<std::string, Date> out;
    const auto document = decodedObject(defaults_, Keys::lastWindowCrossing);
    if (!document) return out;
    for (const auto& [key, value] : document->items()) {
        const auto date = dateOf(value);
        if (!date) return {};
        out[key] = *date;
    }
    return out;
}

std::map<std::string, ExpectedResetObservation> State::loadExpectedResets() const {
    std::map<std::string, ExpectedResetObservation> out;
    const auto document = decodedObject(defaults_, Keys::expectedResets);
    if (!document) return out;
    for (const auto& [key, value] : document->items()) {
        if (!value.is_object() || !value.contains("resetAt") || !value.contains("observedAt")) return {};
        const auto resetAt = dateOf(value["resetAt"]);
        const auto observedAt = dateOf(value["observedAt"]);
        if (!resetAt || !observedAt) return {};
        out[key] = {*resetAt, *observedAt};
    }
    return out;
}

std::set<std::string> State::loadAuthEpisodes() const {
    std::set<std::string> out;
    if (!defaults_) return out;
    const auto list = defaults_->listValue(QString::fromLatin1(Keys::authEpisodes));
    if (!list) return out;
    for (const auto& item : *list) {
        if (item.typeId() != QMetaType::QString) return {};
        out.insert(item.toString().toStdString());
    }
    return out;
}

std::map<std::string, std::int64_t> State::loadBankedResetCounts() const {
    std::map<std::string, std::int64_t> out;
    if (!defaults_) return out;
    const auto dictionary = defaults_->dictionaryValue(QString::fromLatin1(Keys::bankedResetCounts));
    if (!dictionary) return out;
    for (auto it = dictionary->begin(); it != dictionary->end(); ++it) {
        const auto type = it.value().typeId();
        if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt &&
            type != QMetaType::ULongLong)
            return {};
        out[it.key().toStdString()] = it.value().toLongLong();
    }
    return out;
}

void State::saveCrossings(Date now) {
    std::erase_if(lastWindowCrossing, [&](const auto& entry) {
        return secondsBetween(now, entry.second) > windowCrossingRetentionSeconds;
    });
    if (!defaults_) return;
    Json budget = Json::object();
    for (const auto& [threshold, date] : lastBudgetCrossing)
        budget[thresholdText(threshold)] = secondsSinceReferenceDate(date);
    if (const auto data = encoded(budget)) defaults_->setData(QString::fromLatin1(Keys::lastBudgetCrossing), *data);
    Json window = Json::object();
    for (const auto& [key, date] : lastWindowCrossing) window[key] = secondsSinceReferenceDate(date);
    if (const auto data = encoded(window)) defaults_->setData(QString::fromLatin1(Keys::lastWindowCrossing), *data);
}

void State::saveResetTracking() {
    if (!defaults_) return;
    Json resets = Json::object();
    for (const auto& [key, observation] : expectedResets)
        resets[key] = {{"resetAt", secondsSinceReferenceDate(observation.resetAt)},
                       {"observedAt", secondsSinceReferenceDate(observation.observedAt)}};
    if (const auto data = encoded(resets)) defaults_->setData(QString::fromLatin1(Keys::expectedResets), *data);
    QStringList episodes;
    for (const auto& slug : authEpisodes) episodes << QString::fromStdString(slug);  // a std::set is sorted
    defaults_->setStringList(QString::fromLatin1(Keys::authEpisodes), episodes);
}

void State::saveBankedResetCounts(const std::map<std::string, std::int64_t>& counts) {
    if (!defaults_) return;
    QVariantMap dictionary;
    for (const auto& [slug, count] : counts) dictionary.insert(QString::fromStdString(slug), qint64(count));
    defaults_->setDictionary(QString::fromLatin1(Keys::bankedResetCounts), dictionary);
}

std::optional<NotificationsV2Preferences> State::loadV2Preferences() const {
    if (loadPreferences_) return loadPreferences_();
    return NotificationsV2Store(NotificationsV2Store::defaultLedgerURL(), NotificationsV2Store::defaultPreferencesURL())
        .loadPreferences();
}

// ---- keys ----

std::string escapedComponent(const std::string& text) { return replacedAll(text, "|", "/"); }

std::string resetMinuteText(Date resetAt) {
    const auto ms = resetAt.time_since_epoch().count();
    return std::to_string(ms / 60000);  // C++ division truncates toward zero
}

std::string dayToken(Date now) { return "d" + std::to_string(now.time_since_epoch().count() / 86400000); }

std::string windowEpisodeToken(const std::optional<Date>& resetAt, Date now) {
    return resetAt ? resetMinuteText(*resetAt) : dayToken(now);
}

std::string resetMinuteToken(const std::optional<Date>& resetAt) {
    return resetAt ? resetMinuteText(*resetAt) : "none";
}

std::string expectedResetKey(const std::string& slug, const std::string& window) {
    return escapedComponent(slug) + "|" + escapedComponent(window);
}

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

// ---- expected resets and previous readings ----

void trackExpectedReset(State& state, const std::string& slug, const std::string& window,
                        const std::optional<Date>& resetAt, Date now) {
    const auto key = expectedResetKey(slug, window);
    if (resetAt && *resetAt > now) {
        const auto found = state.expectedResets.find(key);
        if (found != state.expectedResets.end() && found->second.resetAt == *resetAt) return;
        state.expectedResets[key] = {*resetAt, now};
    } else {
        state.expectedResets.erase(key);
    }
}

void trackExpectedResets(State& state, const std::vector<Provider>& providers, Date now) {
    state.ensureLoaded();
    for (const auto& provider : providers) {
        if (!provider.enabled || provider.kind != ProviderKind::subscription) continue;
        for (const auto& [window, usage] : provider.windowStates)
            trackExpectedReset(state, provider.slug, window, usage.resetAt, now);
    }
    state.saveResetTracking();
}

std::map<std::string, double> previousPercents(const std::map<std::string, double>& menuBarPrevious,
                                               const std::optional<MenuBarUsageChange>& mostRecentlyChanged,
                                               const std::optional<std::map<std::string, double>>& passed) {
    if (passed) return *passed;
    auto out = menuBarPrevious;
    // The menu bar already took this reading as its previous value; this
    // puts back the one before it.
    if (mostRecentlyChanged)
        out[previousPercentKey(mostRecentlyChanged->slug, mostRecentlyChanged->window)] =
            mostRecentlyChanged->currentPct - mostRecentlyChanged->deltaPct;
    return out;
}

// ---- per-window switches and reminder candidates ----

WindowIdentityMap windowIdentityMap(const std::vector<Provider>& providers) {
    WindowIdentityMap out;
    for (const auto& provider : providers) {
        std::map<std::string, std::string> inner;
        for (const auto& [window, usage] : provider.windowStates) {
            auto id = usage.usageTruthStableWindowID;
            if (!id)
                id = CanonicalWindowIdentity::stableWindowID(provider.slug, usage.windowKey, usage.limitWindowSeconds);
            if (id) inner[window] = *id;
        }
        out[provider.slug] = std::move(inner);
    }
    return out;
}

bool isWindowNotificationEnabled(const State& state, const std::string& slug, const std::string& window) {
    const auto& overrides = state.v2Preferences.windowNotificationOverrides;
    if (const auto inner = state.windowIdentities.find(slug); inner != state.windowIdentities.end()) {
        if (const auto id = inner->second.find(window); id != inner->second.end()) {
            const auto value = overrides.find(id->second);
            return value == overrides.end() || value->second;
        }
    }
    const auto prefix = slug + ":";
    for (const auto& [key, on] : overrides)
        if (!on && key.starts_with(prefix)) return false;
    return true;
}

double freshnessHorizonSeconds(double refreshIntervalMinutes) {
    return std::max(std::max(refreshIntervalMinutes, 0.0) * 60 * 3, 1800.0);
}

std::vector<WindowResetReminder> resetReminderCandidates(const State& state, const std::vector<Provider>& providers,
                                                         const NotificationPrefs& prefs, Date now,
                                                         double refreshIntervalMinutes) {
    const auto loaded = state.loadV2Preferences();
    const auto overrides = loaded ? loaded->windowNotificationOverrides : std::map<std::string, bool>{};
    const double horizon = freshnessHorizonSeconds(refreshIntervalMinutes);
    const bool thresholdAlertsOn = prefs.enabledCategories.contains(NotificationCategory::windowThreshold);
    std::vector<WindowResetReminder> out;
    for (const auto& provider : providers) {
        if (!provider.enabled || provider.kind != ProviderKind::subscription) continue;
        for (const auto& [window, usage] : provider.windowStates) {
            if (secondsBetween(now, usage.lastReadAt) > horizon || !usage.resetAt) continue;
            const auto id =
                CanonicalWindowIdentity::stableWindowID(provider.slug, usage.windowKey, usage.limitWindowSeconds);
            if (id) {
                const auto value = overrides.find(*id);
                if (value != overrides.end() && !value->second) continue;
            }
            if (thresholdAlertsOn) {
                double threshold = prefs.windowThreshold;
                if (const auto o = prefs.perProviderThresholds.find(provider.slug);
                    o != prefs.perProviderThresholds.end() && o->second.alertAt)
                    threshold = *o->second.alertAt;
                const double percent = usage.directPercent.value_or(-1);
                // The window-threshold alert already covers it.
                if (percent >= threshold &&
                    secondsBetween(*usage.resetAt, now) <= double(prefs.windowResetReminderMinutes) * 60)
                    continue;
            }
            out.push_back({provider.slug, provider.displayName, window, *usage.resetAt,
                           prefs.windowResetReminderMinutes, usage.directPercent, usage.windowKey,
                           usage.limitWindowSeconds});
        }
    }
    return out;
}

void scheduleResetReminders(const std::vector<WindowResetReminder>& reminders, const NotificationPrefs& prefs,
                            Date now, const ResetReminderReconciliation& reconcile) {
    if (!reconcile) return;
    const bool enabled = prefs.enabledCategories.contains(NotificationCategory::windowResetReminder);
    reconcile(reminders, enabled, prefs.soundName, now);
}

// ---- budget and window thresholds ----

bool isSameUTCMonth(Date a, Date b) {
    const auto da = std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(a));
    const auto db = std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(b));
    return da.year() == db.year() && da.month() == db.month();
}

void checkBudgetCrossing(State& state, const std::vector<double>& thresholds, Date now,
                         LegacyNotificationPoster& notifications, double spend, double budget,
                         const std::string& currency) {
    if (!(budget > 0)) return;
    state.ensureLoaded();
    const double ratio = std::min(spend / budget, 1.0);
    std::vector<double> kept;
    for (double threshold : thresholds) {
        if (std::isnan(threshold)) continue;
        threshold = clamp01(threshold);
        if (threshold > 0 && threshold <= ratio) kept.push_back(threshold);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    std::optional<double> announced;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        const auto last = state.lastBudgetCrossing.find(*it);
        if (last != state.lastBudgetCrossing.end() && isSameUTCMonth(last->second, now)) continue;
        announced = *it;
        break;
    }
    if (!announced) return;
    for (double threshold : kept) state.lastBudgetCrossing[threshold] = now;
    state.saveCrossings(now);
    notifications.post(NotificationCategory::budgetThreshold, budgetTitle(wholePercent(*announced)),
                       budgetBody(spend, budget, currency), std::nullopt, std::nullopt, *announced >= 1);
}

std::string budgetTitle(long long percent) {
    return localized("Budget at " + std::to_string(percent) + "%", "Budżet na " + std::to_string(percent) + "%");
}

std::string budgetBody(double spend, double budget, const std::string& currency) {
    double value = std::isfinite(spend) ? spend : 0;
    std::string spendText = CurrencyFX::decimalString(value, 2, false, currentLocale()).value_or("0");
    // Beyond a 64-bit whole number the budget is printed without a fraction.
    const double whole = std::trunc(budget);
    std::string budgetText;
    if (std::isfinite(whole) && std::fabs(whole) < 9.2e18) {
        budgetText = std::to_string(static_cast<long long>(whole));
    } else {
        budgetText = platform::fixedText(std::isfinite(whole) ? whole : 0.0, 0);
    }
    // Both figures are in the display currency: its sign, not always "$".
    const auto code = CurrencyFX::normalizedCurrency(currency);
    const auto money = [&code](const std::string& number) {
        return code == "PLN" ? number + " zł" : CurrencyFX::symbol(code) + number;
    };
    return localized("Monthly spend " + money(spendText) + " of " + money(budgetText) + ".",
                     "Wydatki miesięczne " + money(spendText) + " z " + money(budgetText) + ".");
}

std::vector<double> windowThresholdLadder(const std::string& slug, const NotificationPrefs& prefs) {
    double base = prefs.windowThreshold;
    if (const auto o = prefs.perProviderThresholds.find(slug); o != prefs.perProviderThresholds.end() && o->second.alertAt)
        base = *o->second.alertAt;
    if (std::isnan(base) || base <= 0) return {};
    base = std::min(base, 1.0);
    const auto points = std::clamp<long long>(std::llround(base * 10000), 1, 10000);
    std::vector<double> ladder;
    for (const auto rung : notificationsV2UsageThresholdLadder(static_cast<std::uint16_t>(points)))
        ladder.push_back(double(rung) / 10000);
    return ladder;
}

namespace {
std::string countdown(const std::optional<Date>& resetAt, Date now, bool polish) {
    if (!resetAt) return polish ? "wkrótce" : "soon";
    const double seconds = secondsBetween(*resetAt, now);
    if (seconds < 0) return polish ? "teraz" : "now";
    const std::string in = polish ? "za " : "in ";
    const auto whole = static_cast<long long>(seconds);
    if (seconds < 3600) return in + std::to_string(whole / 60) + "min";
    if (seconds < 86400) return in + std::to_string(whole / 3600) + "h";
    return in + std::to_string(whole / 86400) + "d";
}
}  // namespace

std::string resetCountdownText(const std::optional<Date>& resetAt, Date now) {
    return countdown(resetAt, now, isPolishLanguage());
}

std::string englishResetCountdownText(const std::optional<Date>& resetAt, Date now) {
    return countdown(resetAt, now, false);
}

std::string approachingLimitBody(const std::string& window, const std::optional<Date>& resetAt, Date now) {
    if (resetAt && secondsBetween(*resetAt, now) <= 120)
        return localized("Limit resets in moments — new window starts now.",
                         "Limit resetuje się za chwilę — nowe okno zaczyna się teraz.");
    const auto when = resetCountdownText(resetAt, now);
    return localized("Approaching your " + window + " limit. Resets " + when + ".",
                     "Zbliżasz się do limitu " + window + ". Reset " + when + ".");
}

// ---- consumption forecasts ----

void checkLimitForecasts(State& state, const std::vector<Provider>& providers, const NotificationPrefs& prefs,
                         const std::map<std::string, double>& previousPercents,
                         LegacyNotificationPoster& notifications, std::optional<double> secondsBetweenReadings,
                         Date now) {
    if (!prefs.enabledCategories.contains(NotificationCategory::limitForecast)) return;
    if (!intervalInBounds(secondsBetweenReadings)) return;
    state.ensureLoaded();
    const double interval = *secondsBetweenReadings;
    for (const auto& r : readings(providers, previousPercents)) {
        if (!r.state->resetAt) continue;
        const double rise = r.current - r.previous;
        if (r.current < 0.6 || r.current >= 1 || rise < minimumRise) continue;
        const double rate = rise / interval;
        if (!(rate > 0) || !isPlausibleRate(rate)) continue;
        const double toFull = (1 - r.current) / rate;
        if (!(toFull > 0) || toFull > 1800) continue;
        const double untilReset = secondsBetween(*r.state->resetAt, now);
        if (!(untilReset > 0) || !(toFull < untilReset)) continue;
        const auto key = limitForecastKey(r.provider->slug, *r.window, *r.state->resetAt);
        if (state.lastWindowCrossing.contains(key)) continue;
        state.lastWindowCrossing[key] = now;
        state.saveCrossings(now);
        if (!isWindowNotificationEnabled(state, r.provider->slug, *r.window)) continue;
        notifications.post(NotificationCategory::limitForecast,
                           limitForecastTitle(r.provider->displayName, *r.window, r.current, toFull),
                           approachingLimitBody(*r.window, r.state->resetAt, now), r.provider->slug);
    }
}

bool claimPredictiveCooldown(State& state, const std::string& key, const NotificationPrefs& prefs, Date now) {
    const double cooldown = double(std::max(prefs.rateOfConsumptionCooldownMinutes, 1)) * 60;
    if (const auto last = state.lastWindowCrossing.find(key);
        last != state.lastWindowCrossing.end() && secondsBetween(now, last->second) < cooldown)
        return false;
    state.lastWindowCrossing[key] = now;
    state.saveCrossings(now);
    return true;
}

void checkPredictiveAlerts(State& state, const std::vector<Provider>& providers, const NotificationPrefs& prefs,
                           const std::map<std::string, double>& previousPercents,
                           LegacyNotificationPoster& notifications, std::optional<double> secondsBetweenReadings,
                           Date now) {
    if (!prefs.enabledCategories.contains(NotificationCategory::predictiveBudget)) return;
    if (!intervalInBounds(secondsBetweenReadings)) return;
    state.ensureLoaded();
    const double interval = *secondsBetweenReadings;
    for (const auto& r : readings(providers, previousPercents)) {
        const double rise = r.current - r.previous;
        if (rise < minimumRise) continue;
        const auto& slug = r.provider->slug;
        const auto name = forecastDisplayName(r.provider->displayName, *r.window);
        const auto percent = wholePercent(r.current);
        const auto nearLimit = [&] {
            // Same cooldown as the pace levels, kept under its own key.
            if (!claimPredictiveCooldown(state, predictiveKey(slug, *r.window, r.state->resetAt, "near"), prefs, now))
                return;
            if (!isWindowNotificationEnabled(state, slug, *r.window)) return;
            notifications.post(NotificationCategory::predictiveBudget, nearLimitTitle(name, percent),
                               nearLimitBody(percent), slug, r.current);
        };
        if (r.current >= 1) {
            nearLimit();
            continue;
        }
        const double rate = rise / interval;
        if (!(rate > 0)) continue;
        const double toFull = (1 - r.current) / rate;
        if (toFull < 900) {
            if (r.current >= 0.9) nearLimit();
            continue;
        }
        if (!isPlausibleRate(rate) || !(toFull / 3600 < prefs.rateOfConsumptionHoursThreshold)) continue;
        const int level = r.current >= 0.9 ? 90 : r.current >= 0.75 ? 75 : r.current >= 0.5 ? 50 : 0;
        if (level == 0) continue;
        if (!claimPredictiveCooldown(state, predictiveKey(slug, *r.window, r.state->resetAt,
                                                          "pace_" + std::to_string(level)),
                                     prefs, now))
            continue;
        if (!isWindowNotificationEnabled(state, slug, *r.window)) continue;
        notifications.post(NotificationCategory::predictiveBudget, paceTitle(name, percent),
                           paceBody(addSeconds(now, toFull)), slug);
    }
}

std::string minutesToFullText(double secondsToFull) {
    auto minutes = std::llround(secondsToFull / 60);
    if (minutes < 2) minutes = 1;
    return std::to_string(minutes) + "m";
}

std::string limitForecastTitle(const std::string& provider, const std::string& window, double percent,
                               double secondsToFull) {
    const auto head = provider + " · " + window + " " + std::to_string(wholePercent(percent)) + "% — ";
    const auto minutes = minutesToFullText(secondsToFull);
    return localized(head + "full in ~" + minutes, head + "pełne za ~" + minutes);
}

std::string forecastDisplayName(const std::string& displayName, const std::string& window) {
    auto name = trimmed(replacedAll(displayName, " Subscription", ""));
    if (name.empty()) name = "Corvane";
    std::string label;
    if (lower(window).find("codex") != std::string::npos)
        label = WindowLabelTaxonomy::windowLabel(window, std::nullopt, std::nullopt);
    else
        label = trimmed(replacedAll(window, " · ", " "));
    if (label.empty() || label == name) return name;
    const auto qLabel = QString::fromStdString(label);
    if (qLabel.contains(QString::fromStdString(name), Qt::CaseInsensitive)) return label;
    return name + " " + label;
}

std::string nearLimitTitle(const std::string& name, long long percent) {
    const auto p = std::to_string(percent);
    return localized(name + ": " + p + "% — limit nearly exhausted", name + ": " + p + "% — limit prawie wyczerpany");
}

std::string nearLimitBody(long long percent) {
    const auto p = std::to_string(percent);
    return localized(p + "% used. You are close to this window's limit.",
                     "Zużyto " + p + "%. Jesteś blisko limitu tego okna.");
}

std::string paceTitle(const std::string& name, long long percent) {
    const auto p = std::to_string(percent);
    return localized(name + ": " + p + "% used", name + ": zużyto " + p + "%");
}

std::string paceBody(Date eta) {
    const auto time = timeOfDayText(eta);
    return localized("At this pace you'll hit the limit around " + time + ".",
                     "W tym tempie osiągniesz limit około " + time + ".");
}

std::string timeOfDayText(Date date) {
    const auto local = QDateTime::fromMSecsSinceEpoch(date.time_since_epoch().count(), currentZone());
    return currentLocale().toString(local.time(), QLocale::ShortFormat).toStdString();
}

// ---- renewals and early resets ----

bool isRenewalDrop(double previous, double current) {
    previous = clamp01(previous);
    current = clamp01(current);
    return (previous >= 0.5 && current <= 0.15) || (current <= 0.35 && previous - current >= 0.5);
}

std::optional<double> windowLengthFromLabel(const std::string& key) {
    const auto text = lower(key);
    const auto has = [&](const char* part) { return text.find(part) != std::string::npos; };
    if (has("weekly") || has("7d")) return 604800;
    if (has("monthly") || has("30d")) return 2592000;
    if (has("daily") || has("24h")) return 86400;
    try {
        static const std::regex pattern(R"((\d+(?:\.\d+)?)\s*h)");
        std::smatch match;
        if (!std::regex_search(text, match, pattern)) return std::nullopt;
        const auto hours = platform::parseDouble(match[1].str());
        if (!hours) return std::nullopt;
        return *hours * 3600;
    } catch (const std::regex_error&) {
        return std::nullopt;
    }
}

bool isSessionWindowLabel(const std::string& key) {
    const auto text = lower(key);
    for (const char* part : {"session", "rolling", "sesja", "five_hour", "5h"})
        if (text.find(part) != std::string::npos) return true;
    return false;
}

LimitRenewalKind classifyRenewal(const State& state, const std::string& slug, const std::string& window,
                                 const UsageState& usage, Date now) {
    const auto expectation = state.expectedResets.find(expectedResetKey(slug, window));
    if (expectation == state.expectedResets.end()) return LimitRenewalKind::scheduled();
    const Date expected = expectation->second.resetAt;
    Date reference = now;
    std::optional<double> length;
    const auto L = usage.limitWindowSeconds;
    if (L && *L >= 1) {
        if (*L <= 18000) return LimitRenewalKind::scheduled();
        length = double(*L);
        if (usage.resetAt) {
            const Date began = addSeconds(*usage.resetAt, -double(*L));
            if (began < now) reference = began;
        }
    } else {
        const auto fromKey = windowLengthFromLabel(window);
        if (isSessionWindowLabel(window) && (!fromKey || *fromKey <= 18000)) return LimitRenewalKind::scheduled();
        length = L ? std::optional<double>(double(*L)) : fromKey;
    }
    const double tolerance = length ? std::max(*length * 0.01, 900.0) : 900.0;
    const double earlyBy = secondsBetween(expected, reference);
    if (earlyBy > tolerance) return LimitRenewalKind::providerReset(expected, earlyBy);
    return LimitRenewalKind::scheduled();
}

std::string renewalName(const Provider& provider, const std::string& window, const UsageState& usage) {
    const auto providerLabel = WindowLabelTaxonomy::providerLabel(provider.displayName, provider.slug);
    auto windowLabel = WindowLabelTaxonomy::windowLabel(window, usage.windowKey, usage.limitWindowSeconds);
    if (providerLabel == "Codex") {
        if (windowLabel == "Codex") windowLabel.clear();
        else if (windowLabel.starts_with("Codex ")) windowLabel = windowLabel.substr(6);
    }
    if (!windowLabel.empty() &&
        QString::fromStdString(windowLabel).compare(QString::fromStdString(providerLabel), Qt::CaseInsensitive) != 0)
        return providerLabel + " " + windowLabel;
    return providerLabel;
}

void checkLimitRenewals(State& state, const std::vector<Provider>& providers, const NotificationPrefs& prefs,
                        const std::map<std::string, double>& previousPercents, Date now,
                        LegacyNotificationPoster& notifications) {
    if (!prefs.enabledCategories.contains(NotificationCategory::limitRenewed) &&
        !prefs.enabledCategories.contains(NotificationCategory::unexpectedReset))
        return;
    state.ensureLoaded();
    for (const auto& provider : providers) {
        if (!provider.enabled || provider.kind != ProviderKind::subscription) continue;
        for (const auto& [window, usage] : provider.windowStates) {
            const auto before = previousPercents.find(previousPercentKey(provider.slug, window));
            if (!usage.directPercent || before == previousPercents.end()) continue;
            if (!isRenewalDrop(before->second, *usage.directPercent)) continue;
            const auto key = limitRenewalKey(provider.slug, window, usage.resetAt);
            if (const auto last = state.lastWindowCrossing.find(key);
                last != state.lastWindowCrossing.end() && secondsBetween(now, last->second) < 3600)
                continue;
            state.lastWindowCrossing[key] = now;
            state.saveCrossings(now);
            const double current = *usage.directPercent;
            const long long percent = current <= 0 ? 0 : wholePercent(std::min(current, 1.0));
            const auto kind = classifyRenewal(state, provider.slug, window, usage, now);
            const auto name = renewalName(provider, window, usage);
            if (!isWindowNotificationEnabled(state, provider.slug, window)) continue;
            if (kind.kind == LimitRenewalKind::Case::scheduled) {
                notifications.post(NotificationCategory::limitRenewed, scheduledRenewalTitle(name),
                                   scheduledRenewalBody(percent), provider.slug);
            } else {
                notifications.post(
                    NotificationCategory::unexpectedReset, providerResetTitle(name),
                    providerResetBody(WindowLabelTaxonomy::providerLabel(provider.displayName, provider.slug),
                                      kind.earlyBy, kind.scheduledAt, percent),
                    provider.slug);
            }
        }
    }
}

std::string scheduledRenewalTitle(const std::string& name) {
    return localized(name + " reset", name + " — reset okna");
}

std::string scheduledRenewalBody(long long percent) {
    const auto p = std::to_string(percent);
    return localized("Renewed on schedule. Now at " + p + "%.", "Odnowiony zgodnie z harmonogramem. Teraz " + p + "%.");
}

std::string providerResetTitle(const std::string& name) {
    return localized("Provider reset · " + name, "Reset providera · " + name);
}

std::string providerResetBody(const std::string& providerLabel, double earlyBy, Date scheduledAt, long long percent) {
    const auto duration = WindowForecast::compactDuration(std::llround(earlyBy));
    const auto clock =
        WindowForecast::resetClockText(scheduledAt, addSeconds(scheduledAt, -earlyBy), currentLocale(), currentZone());
    const auto p = std::to_string(percent);
    return localized(providerLabel + " reset this limit " + duration + " before its scheduled time (" + clock +
                         "). Now at " + p + "%.",
                     providerLabel + " zresetował ten limit " + duration + " przed planowanym terminem (" + clock +
                         "). Teraz " + p + "%.");
}

// ---- banked resets and expired sign-ins ----

std::vector<BankedResetObservation> bankedResetObservations(const std::vector<Provider>& providers) {
    std::vector<BankedResetObservation> out;
    for (const auto& provider : providers)
        if (provider.enabled && provider.kind == ProviderKind::subscription)
            out.push_back({provider.slug, provider.displayName, provider.quotaWallet});
    return out;
}

void checkBankedResets(State& state, const std::vector<BankedResetObservation>& observations, Date now,
                       LegacyNotificationPoster& notifications) {
    auto counts = state.loadBankedResetCounts();
    bool changed = false;
    for (const auto& observation : observations) {
        if (!observation.wallet || !observation.wallet->bankedResetCount || *observation.wallet->bankedResetCount < 0)
            continue;
        const auto count = *observation.wallet->bankedResetCount;
        const auto stored = counts.find(observation.slug);
        const std::optional<std::int64_t> previous =
            stored == counts.end() ? std::nullopt : std::optional<std::int64_t>(stored->second);
        if (previous == count) continue;
        counts[observation.slug] = count;
        changed = true;
        if (!previous || *previous >= count) continue;
        std::optional<Date> newest;
        for (const auto& reset : observation.wallet->resets) {
            const auto status = lower(reset.status);
            if (status == "used" || status == "expired" || !reset.expiresAt || *reset.expiresAt <= now) continue;
            if (!newest || *reset.expiresAt > *newest) newest = reset.expiresAt;
        }
        notifications.post(NotificationCategory::bankedResetGranted,
                           bankedResetTitle(WindowLabelTaxonomy::providerLabel(observation.providerName, observation.slug)),
                           bankedResetBody(count, count - *previous, newest, now), observation.slug);
    }
    if (changed) state.saveBankedResetCounts(counts);
}

std::string bankedResetTitle(const std::string& name) {
    return localized("Banked reset granted · " + name, "Nowy zbankowany reset · " + name);
}

std::string bankedResetBody(std::int64_t count, std::int64_t added, const std::optional<Date>& newestExpiry, Date now) {
    const auto c = std::to_string(count);
    const auto a = std::to_string(added);
    std::string english = "You now have " + c + (count == 1 ? " banked reset" : " banked resets") + " (+" + a +
                          "). Use one when a limit blocks you.";
    std::string polish = "Masz teraz " + c + " zbankowane resety (+" + a + "). Użyj, gdy limit Cię zablokuje.";
    if (newestExpiry) {
        const auto clock = WindowForecast::resetClockText(*newestExpiry, now, currentLocale(), currentZone());
        english += " The newest expires " + clock + ".";
        polish += " Nowy wygasa " + clock + ".";
    }
    return localized(english, polish);
}

bool isV2DeliveryEnabled(State& state) {
    // The process-wide switch: read once, then what runs and settings set.
    return corvane::isV2DeliveryEnabled([&state] { return state.loadV2Preferences(); });
}

void checkExpiredSignIns(State& state, const std::vector<Provider>& providers, LegacyNotificationPoster& notifications) {
    if (isV2DeliveryEnabled(state)) return;  // the second-generation rules own this notice
    state.ensureLoaded();
    std::map<std::string, const Provider*> expired;
    for (const auto& provider : providers)
        if (provider.hasExpiredSignIn()) expired.emplace(provider.slug, &provider);  // first name wins
    std::erase_if(state.authEpisodes, [&](const std::string& slug) { return !expired.contains(slug); });
    for (const auto& [slug, provider] : expired) {
        if (state.authEpisodes.contains(slug)) continue;
        state.authEpisodes.insert(slug);
        const auto name = QString::fromStdString(provider->displayName);
        notifications.post(NotificationCategory::connectionExpired, provider->displayName + " sign-in expired",
                           SyncStatusMessage::providerAuthenticationExpired(name).userText().toStdString(), slug);
    }
    state.saveResetTracking();
}

}  // namespace corvane::NotificationDispatcher

// ---- the pass after a refresh ----

namespace corvane::NotificationDispatcher {

std::string resetSoonTitle(const std::string& providerName, const std::string& window, long long percent,
                           long long minutes) {
    return providerName + " " + window + ": " + std::to_string(percent) + "% — reset in " + std::to_string(minutes) +
           " min";
}

std::string resetSoonBody(long long minutes) {
    return minutes < 3 ? "Limit resets in moments — new window starts now."
                       : "Finish anything you want counted in the current window.";
}

long long minutesUntilReset(double secondsLeft) {
    return std::max<long long>(static_cast<long long>(std::ceil(secondsLeft / 60)), 1);
}

std::string resetSoonProviderName(const std::string& displayName) {
    std::string name = displayName;
    const std::string suffix = " Subscription";
    for (auto at = name.find(suffix); at != std::string::npos; at = name.find(suffix)) name.erase(at, suffix.size());
    const auto first = name.find_first_not_of(" \t\r\n");
    const auto last = name.find_last_not_of(" \t\r\n");
    name = first == std::string::npos ? std::string{} : name.substr(first, last - first + 1);
    return WindowLabelTaxonomy::providerLabel(name, "");
}

void checkWindowThresholds(State& state, const std::vector<Provider>& providers, const NotificationPrefs& prefs,
                           Date now, LegacyNotificationPoster& notifications) {
    state.ensureLoaded();
    for (const auto& provider : providers) {
        if (!provider.enabled || provider.kind != ProviderKind::subscription) continue;
        const auto ladder = windowThresholdLadder(provider.slug, prefs);
        for (const auto& [window, usage] : provider.windowStates) {
            if (!usage.directPercent || std::isnan(*usage.directPercent)) continue;
            const double percent = *usage.directPercent;
            std::vector<double> crossed;
            for (const double rung : ladder)
                if (rung <= percent) crossed.push_back(rung);
            if (crossed.empty()) continue;
            const auto keyOf = [&, &window = window, &usage = usage](double rung) {
                return windowThresholdKey(provider.slug, window, usage.resetAt, now,
                                          static_cast<int>(wholePercent(rung)));
            };
            if (state.lastWindowCrossing.contains(keyOf(crossed.back()))) continue;
            for (const double rung : crossed) state.lastWindowCrossing[keyOf(rung)] = now;
            state.saveCrossings(now);
            if (!isWindowNotificationEnabled(state, provider.slug, window)) continue;
            if (prefs.enabledCategories.contains(NotificationCategory::windowResetReminder) && usage.resetAt) {
                const double left = secondsBetween(*usage.resetAt, now);
                if (left > 0 && left <= prefs.windowResetReminderMinutes * 60.0) {
                    const long long minutes = minutesUntilReset(left);
                    const long long shown = percent <= 0 ? 0 : wholePercent(std::min(percent, 1.0));
                    const auto windowName =
                        WindowLabelTaxonomy::windowLabel(window, usage.windowKey, usage.limitWindowSeconds);
                    notifications.post(NotificationCategory::windowResetReminder,
                                       resetSoonTitle(resetSoonProviderName(provider.displayName), windowName, shown,
                                                      minutes),
                                       resetSoonBody(minutes), provider.slug, percent);
                    continue;
                }
            }
            const auto title = WindowLabelTaxonomy::providerLabel(provider.displayName, "") + " · " +
                               WindowLabelTaxonomy::descriptiveWindowLabel(window, usage.windowKey,
                                                                           usage.limitWindowSeconds) +
                               " · " + std::to_string(wholePercent(percent)) + "%";
            notifications.post(NotificationCategory::windowThreshold, title,
                               approachingLimitBody(window, usage.resetAt, now), provider.slug, percent);
        }
    }
}

void evaluateLegacyChecks(State& state, const LegacyPassInputs& inputs, const NotificationPrefs& prefs, Date now,
                          LegacyNotificationPoster& notifications,
                          const std::function<void(std::vector<WindowResetReminder>)>& reminders) {
    if (isV2DeliveryEnabled(state)) return;
    state.ensureLoaded();
    // The pass sees fresh per-window switches and its own identities; the
    // previous ones come back when it ends.
    const auto keptPreferences = state.v2Preferences;
    const auto keptIdentities = state.windowIdentities;
    state.v2Preferences = state.loadV2Preferences().value_or(NotificationsV2Preferences{});
    state.windowIdentities = windowIdentityMap(inputs.providers);
    const auto& providers = inputs.providers;

    checkBudgetCrossing(state, prefs.budgetThresholds, now, notifications, inputs.monthlySpend, inputs.budget,
                        inputs.currency);
    if (prefs.enabledCategories.contains(NotificationCategory::windowThreshold) && !providers.empty())
        checkWindowThresholds(state, providers, prefs, now, notifications);
    checkLimitForecasts(state, providers, prefs, inputs.previousPercents, notifications,
                        inputs.secondsBetweenReadings, now);
    checkLimitRenewals(state, providers, prefs, inputs.previousPercents, now, notifications);
    trackExpectedResets(state, providers, now);
    checkBankedResets(state, bankedResetObservations(providers), now, notifications);
    if (reminders) reminders(resetReminderCandidates(state, providers, prefs, now, inputs.refreshIntervalMinutes));
    checkPredictiveAlerts(state, providers, prefs, inputs.previousPercents, notifications,
                          inputs.secondsBetweenReadings, now);
    checkExpiredSignIns(state, providers, notifications);

    state.windowIdentities = keptIdentities;
    state.v2Preferences = keptPreferences;
}


// ---- stale data and pairing repair ----

namespace {
std::optional<Date> storedDate(State& state, const char* key) {
    if (!state.defaults()) return std::nullopt;
    const auto value = state.defaults()->value(QString::fromUtf8(key));
    if (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::LongLong &&
        value.typeId() != QMetaType::Int)
        return std::nullopt;
    return dateFromSecondsSinceReferenceDate(value.toDouble());
}
void storeDate(State& state, const std::string& key, Date date) {
    if (state.defaults()) state.defaults()->setDouble(QString::fromStdString(key), secondsSinceReferenceDate(date));
}
void setEpisodeFlag(State& state, bool value) {
    if (state.defaults()) state.defaults()->setBool(QString::fromUtf8(Keys::pairRepairEpisodeNotified), value);
}
}  // namespace

std::string staleWarningTitle() {
    return QCoreApplication::translate("NotificationDispatcher", "Usage data has stopped updating").toStdString();
}

std::string staleWarningBody() {
    return QCoreApplication::translate("NotificationDispatcher",
                                       "Corvane is showing an older desktop update. Open Corvane on your desktop, "
                                       "check its internet connection, then refresh here.")
        .toStdString();
}

bool passesPostFloor(State& state, const std::string& key, Date now) {
    const std::string dateKey = key + ".lastPostedAt";
    if (const auto last = storedDate(state, dateKey.c_str()); last && secondsBetween(now, *last) < 3600) {
        AppLog::debug("notification suppressed: posted " +
                          std::to_string(static_cast<long long>(secondsBetween(now, *last))) + "s ago (floor 3600s)",
                      "notifications");
        return false;
    }
    storeDate(state, dateKey, now);
    return true;
}

void checkPairingRepair(State& state, const NotificationPrefs& prefs, bool hasPairingRecord, bool needsRepair,
                        Date now, LegacyNotificationPoster& notifications) {
    if (isV2DeliveryEnabled(state)) return;
    if (!(hasPairingRecord && needsRepair)) {
        setEpisodeFlag(state, false);
        AppLog::debug("pairing repair notification skipped: no pairing record or no repair needed", "notifications");
        return;
    }
    if (!prefs.enabledCategories.contains(NotificationCategory::pairNeedsRepair)) {
        AppLog::debug("pairing repair notification skipped: category disabled", "notifications");
        return;
    }
    if (state.defaults() && state.defaults()->boolValue(QString::fromUtf8(Keys::pairRepairEpisodeNotified), false)) {
        AppLog::debug("pairing repair notification skipped: already posted for this episode", "notifications");
        return;
    }
    if (!passesPostFloor(state, Keys::pairRepairEpisodeNotified, now)) return;
    setEpisodeFlag(state, true);
    AppLog::notice("posting pairing repair notification", "notifications");
    notifications.post(NotificationCategory::pairNeedsRepair,
                       localized("Corvane: pairing needs repair", "Corvane: parowanie wymaga naprawy"),
                       localized("The desktop link expired. Open Corvane and re-pair (scan the QR from your desktop: "
                                 "Settings -> Share with mobile devices).",
                                 "Połączenie z desktopem wygasło. Otwórz Corvane i sparuj ponownie (zeskanuj QR z "
                                 "desktopu: Ustawienia → Udostępnij urządzeniom mobilnym)."));
}

void checkStaleData(State& state, const NotificationPrefs& prefs, std::optional<Date> lastSuccessAt,
                    bool needsPairingRepair, Date now, double staleAfter, LegacyNotificationPoster& notifications) {
    if (isV2DeliveryEnabled(state)) return;
    checkPairingRepair(state, prefs, lastSuccessAt.has_value() || needsPairingRepair, needsPairingRepair, now,
                       notifications);
    if (needsPairingRepair || !lastSuccessAt) return;
    const double age = secondsBetween(now, *lastSuccessAt);
    if (!(staleAfter >= 60 ? age > 2 * staleAfter : age > 120)) return;
    if (const auto last = storedDate(state, Keys::staleWarningLastPosted); last && secondsBetween(now, *last) < 21600)
        return;
    storeDate(state, Keys::staleWarningLastPosted, now);
    notifications.post(NotificationCategory::staleWarning, staleWarningTitle(), staleWarningBody());
}

}  // namespace corvane::NotificationDispatcher
