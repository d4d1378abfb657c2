/*
 * Turns provider usage windows into the single advice line and caches the last result. Enabled
 * subscriptions become candidates holding a clamped fill fraction, a pace and a reset time; the
 * private line builders then pick a hot window or the nearest reset from them. The longer text
 * overload ranks those lines against the budget line, refresh failures and the case of no enabled
 * provider. The cache builds a key first and runs that overload only when the key differs from the
 * stored one.
 */
#include "shared/overview/OverviewInsight.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QString>

#include "shared/analytics/WindowForecast.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/ProviderFailure.h"
#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane {

namespace {

// Filters both the candidates and the cache key's signatures, so the key covers the same providers
// that can yield a window line.
bool isSubscription(const Provider& p) { return p.enabled && p.kind == ProviderKind::subscription; }


long long roundedPercent(double fraction) { return shownPercent(std::min(fraction, 1.0)); }

}  // namespace

namespace OverviewInsight {

// Joins each cap to the provider's window state by label. A cap with no state, a window well past
// its reset or a count without a usable limit yields no candidate, so the result can be shorter
// than the cap list or empty.
std::vector<Candidate> candidates(const std::vector<Provider>& providers, const WindowLimits& windowLimits, Date now,
                                  const std::function<void()>& onCompute) {
    std::vector<Candidate> out;
    for (const auto& provider : providers) {
        if (!isSubscription(provider)) continue;
        const auto caps = windowLimits(provider);
        for (const auto& cap : caps) {
            // Runs before the skips below, so caps that yield no candidate are counted too.
            if (onCompute) onCompute();
            const auto it = provider.windowStates.find(cap.label);
            if (it == provider.windowStates.end()) continue;
            const UsageState& state = it->second;
            // The usage belongs to a period that has ended. There is a minute of grace: a reset 45
            // seconds ago still counts, one 61 seconds ago is dropped. A state without a reset
            // time passes.
            if (state.resetAt && secondsSince1970(now) - secondsSince1970(*state.resetAt) > 60) continue;
            double percent = 0;
            if (state.directPercent) {
                // NaN has to be caught first, because clamp compares with less-than and would hand
                // NaN straight through to the scoring.
                percent = std::isnan(*state.directPercent) ? 0 : std::clamp(*state.directPercent, 0.0, 1.0);
            } else {
                // Keeps the division below away from zero and negative limits. With a limit of 40
                // and a current count of 30 the fraction is 0.75.
                if (cap.limit < 1) continue;
                percent = std::clamp(static_cast<double>(state.current) / static_cast<double>(cap.limit), 0.0, 1.0);
            }
            // The length reported with the state wins; the one derived from the label is only a
            // fallback and may be absent.
            const std::optional<double> length =
                state.limitWindowSeconds ? std::optional<double>(static_cast<double>(*state.limitWindowSeconds))
                                         : WindowPace::windowLength(cap.label);
            const std::string providerName = WindowLabelTaxonomy::providerLabel(provider.displayName, provider.slug);
            const std::string windowName =
                WindowLabelTaxonomy::windowLabel(cap.label, state.windowKey, state.limitWindowSeconds);
            out.push_back({WindowLabelTaxonomy::joinedLabel(providerName, windowName), percent,
                           WindowPace::evaluate(percent, state.resetAt, now, length), state.resetAt});
        }
    }
    return out;
}

namespace {

// The window closest to its limit or running furthest ahead, when one is;
// with `atLimitOnly`, among the windows at their limit only.
std::optional<std::string> hotLine(const std::vector<Candidate>& candidates, bool atLimitOnly = false) {
    // Points into the caller's vector, which stays unchanged for the whole call.
    const Candidate* chosen = nullptr;
    double best = 0;
    for (const auto& c : candidates) {
        if (!(c.percent >= 0.7 || c.pace.isAhead())) continue;
        if (atLimitOnly && c.percent < 1) continue;
        // The lead is added to the fill, so a window at 0.5 running 0.3 ahead scores 0.8 and beats
        // one at 0.75 that is not ahead.
        const double score = c.percent + (c.pace.isAhead() ? c.pace.deltaPercent : 0);
        // The strict comparison leaves a tie with the earlier candidate, so provider and cap order
        // decide between equal scores.
        if (!chosen || score > best) {
            chosen = &c;
            best = score;
        }
    }
    if (chosen) {
        // Drops the separator that joins provider and window name, so the label reads as plain
        // words inside the sentence.
        const std::string name =
            QString::fromStdString(chosen->label).replace(QStringLiteral(" \u00b7 "), QStringLiteral(" ")).toStdString();
        const long long n = chosen->percent <= 0 ? 0 : roundedPercent(chosen->percent);
        const QString window = QString::fromStdString(name);
        // Being ahead decides the wording even at a high fill; the approaching-the-limit line is
        // left for windows that qualified by fill alone.
        if (chosen->pace.isAhead())
            return QCoreApplication::translate("Overview", "%1 at %2% \u2014 pace +%3% ahead")
                .arg(window)
                .arg(n)
                .arg(shownPercent(chosen->pace.deltaPercent))
                .toStdString();
        return QCoreApplication::translate("Overview", "%1 at %2% \u2014 approaching the limit").arg(window).arg(n).toStdString();
    }
    return std::nullopt;
}

// Looks for the smallest positive time to a reset. Resets already reached, including those inside
// the one-minute grace of candidates, are ignored.
std::string onTrackLine(const std::vector<Candidate>& candidates, Date now) {
    std::optional<double> earliest;
    const double nowSeconds = secondsSince1970(now);
    for (const auto& c : candidates) {
        if (!c.resetAt) continue;
        const double until = secondsSince1970(*c.resetAt) - nowSeconds;
        if (until > 0 && (!earliest || until < *earliest)) earliest = until;
    }
    // 10800 seconds are the three hours named in the other line. A reset exactly three hours away
    // gets that other line, and fractions of a second are rounded up, so 59.2 is passed on as 60.
    if (earliest && *earliest < 10800)
        return QCoreApplication::translate("Overview", "You're on track \u2014 next reset in %1")
            .arg(QString::fromStdString(
                WindowForecast::compactDuration(static_cast<std::int64_t>(std::ceil(*earliest)))))
            .toStdString();
    return QCoreApplication::translate("Overview", "You're on track \u2014 nothing resets in the next 3h").toStdString();
}

}  // namespace

std::string text(const std::vector<Candidate>& candidates, Date now) {
    if (auto hot = hotLine(candidates)) return *hot;
    return onTrackLine(candidates, now);
}

std::string text(const std::vector<Provider>& providers, const WindowLimits& windowLimits, Date now,
                 const std::function<void()>& onCompute, const std::optional<std::string>& overBudget) {
    // Computed once and shared by the checks below, so onCompute is not run again for a second
    // look at the windows.
    const auto found = candidates(providers, windowLimits, now, onCompute);
    // A window that stops work now outranks the money; the money outranks a
    // window that is only getting close.
    if (overBudget) {
        if (auto limit = hotLine(found, true)) return *limit;
        return *overBudget;
    }
    if (auto hot = hotLine(found)) return *hot;
    // A provider whose refresh failed is not "on track".
    if (const auto failing = ProviderFailure::failing(providers); !failing.empty())
        return providerFailureHeadline(failing).toStdString();
    // Nothing tracked is not "on track" either.
    if (std::none_of(providers.begin(), providers.end(), [](const Provider& p) { return p.enabled; }))
        return QCoreApplication::translate("Overview", "Connect a provider to see its limits and spend.").toStdString();
    return onTrackLine(found, now);
}

}  // namespace OverviewInsight

// Calls windowLimits for each enabled subscription, on cache hits as well, so that function should
// stay cheap. Signatures keep provider order: a reordering gives a different key, which matters
// because ties in hotLine go to the earlier window.
OverviewInsightCacheKey OverviewInsightCacheKey::build(const std::vector<Provider>& providers,
                                                       const OverviewInsight::WindowLimits& windowLimits, Date now,
                                                       std::optional<std::string> overBudget) {
    OverviewInsightCacheKey key;
    key.now = now;
    key.overBudget = std::move(overBudget);
    for (const auto& p : providers)
        if (isSubscription(p)) key.signatures.push_back({p.id(), p.windowStates, windowLimits(p)});
    // The stored failure text is part of the entry, so a provider that fails again with a
    // different error also changes the key.
    for (const auto& f : ProviderFailure::failing(providers)) key.failures.push_back(f.providerName + '\n' + f.failure.stored);
    return key;
}

std::string OverviewInsightCache::text(const std::vector<Provider>& providers,
                                       const OverviewInsight::WindowLimits& windowLimits, Date now,
                                       const std::function<void()>& onCompute,
                                       const std::optional<std::string>& overBudget) {
    auto key = OverviewInsightCacheKey::build(providers, windowLimits, now, overBudget);
    // The key contains now, so a hit needs the very same time value; a caller passing a running
    // clock recomputes on each new reading. onCompute does not run on a hit.
    if (cachedKey_ && *cachedKey_ == key) return cachedText_;
    cachedText_ = OverviewInsight::text(providers, windowLimits, now, onCompute, overBudget);
    // Stored only after the text was computed. If the computation throws, the old key and old text
    // still belong together.
    cachedKey_ = std::move(key);
    return cachedText_;
}

}  // namespace corvane
