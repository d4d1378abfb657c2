/*
 * Turns one usage window of a provider into ready texts, colours and flags. make() finds the
 * window's state by the cap's label, settles the fraction and whether it is stale, and derives
 * value, bar, pill and pace from these. It then asks timeToLimitFor() and noteText() for the
 * optional lines. A cap without a state is a normal case and gives a row that waits for its first
 * refresh. displayLabels() works on all caps at once, because a clash can only be seen across
 * them.
 */
#include "shared/overview/OverviewWindowRow.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>

#include "shared/analytics/WindowForecast.h"
#include "shared/kit/PaceBar.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/naming/ProviderMetricDescriptor.h"
#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane {

namespace {
// The one percent text of a window, halves to even as printf rounds them.
QString livePercentText(double fraction) { return WidgetWindowUsagePresentation::live(fraction).percentText(); }
}  // namespace

// The order of the checks matters. "42% used, resets soon" is kept whatever the fraction, because
// "reset" is found before the test for a repeated value; a plain note holding the shown percent
// and "used" is dropped. Matching ignores case, but the returned note keeps its own.
std::optional<QString> OverviewWindowRow::noteText(const std::optional<std::string>& raw,
                                                   std::optional<double> fraction) {
    if (!raw) return std::nullopt;
    const QString note = QString::fromStdString(*raw).trimmed();
    const QString lower = note.toLower();
    if (note.isEmpty() || lower == QStringLiteral("sample data")) return std::nullopt;
    for (const char* word : {"reset", "refresh", "error", "expired"})
        if (lower.contains(QLatin1String(word))) return note;
    const QString value = shownPercentText(fraction.value_or(0));
    if (note.contains(value) && lower.contains(QStringLiteral("used"))) return std::nullopt;
    return note;
}

// Needs a direct percentage; a state with only a message or token count gets no estimate.
std::optional<QString> OverviewWindowRow::timeToLimitFor(const Inputs& in, const UsageState& state) {
    if (!state.directPercent) return std::nullopt;
    const double p = *state.directPercent;
    // Minutes to seconds: 5 becomes 300.
    const double interval = in.refreshIntervalMin * 60;
    std::optional<std::int64_t> eta;
    // The slug, a bar and the cap label form the key, which must match the one used to fill
    // previousPercents.
    const auto it = in.previousPercents.find(in.provider.slug + "|" + in.cap.label);
    if (it != in.previousPercents.end()) eta = WindowForecast::etaSeconds(p, it->second, interval);
    // The latest menu bar change is only a fallback, and only when it concerns this same provider
    // and window.
    if (!eta && in.mostRecentlyChanged && in.mostRecentlyChanged->slug == in.provider.slug &&
        in.mostRecentlyChanged->window == in.cap.label) {
        const auto& c = *in.mostRecentlyChanged;
        // The earlier reading is rebuilt from the change itself: current 50 with delta 10 gives
        // 40.
        eta = WindowForecast::etaSeconds(c.currentPct, c.currentPct - c.deltaPct, interval);
    }
    // 21600 s is six hours. Without a reset time the estimate cannot be checked against the reset,
    // so none is given.
    if (!eta || *eta < 1 || *eta > 21600 || !state.resetAt) return std::nullopt;
    const double untilReset = secondsSince1970(*state.resetAt) - secondsSince1970(in.now);
    // The limit matters only if it comes before the reset. An estimate of 7500 s shows when the
    // reset is 9000 s away, but not when it is 7200 s away.
    if (!(untilReset > 0 && untilReset > static_cast<double>(*eta))) return std::nullopt;
    const QString duration = QString::fromStdString(WindowForecast::compactDuration(*eta));
    return QStringLiteral("~") + duration + (in.polish ? QStringLiteral(" do limitu") : QStringLiteral(" to limit"));
}

OverviewWindowRow OverviewWindowRow::make(const Inputs& in) {
    OverviewWindowRow r;
    const Provider& p = in.provider;
    const PlanUsageCap& cap = in.cap;
    const auto it = p.windowStates.find(cap.label);
    // Null means no state for this window, so later uses have to check it. Otherwise it points
    // into the provider's own map.
    const UsageState* state = it == p.windowStates.end() ? nullptr : &it->second;

    // The Claude error wins when both are set.
    const std::optional<std::string> issue = p.claudeAiUsageError ? p.claudeAiUsageError : p.chatgptUsageError;
    const bool gaugeUnknown =
        issue && SubscriptionConnectorIssuePolicy::issue(p.displayName, std::nullopt, *issue).gaugeShouldBeUnknown;
    const Confidence confidence = state ? state->confidence : cap.confidence;
    // Past its reset the window waits for a new reading, in the widget's words.
    const bool awaitingRefresh = state && WidgetWindowUsagePresentation::awaitsRefresh(state->resetAt, in.now);
    std::optional<double> fraction;
    if (state && state->directPercent) {
        // Clamping does not remove a NaN, so it is turned into 0 first; 1.2 becomes 1.0.
        fraction = std::isnan(*state->directPercent) ? 0.0 : std::clamp(*state->directPercent, 0.0, 1.0);
    } else if (state && cap.limit >= 1) {
        // Without a direct percentage the count is set against the cap: 30 of 120 gives 0.25. A
        // cap below 1 leaves the fraction empty, which avoids dividing by zero and leads to a bare
        // count below.
        fraction = std::clamp(static_cast<double>(state->current) / static_cast<double>(cap.limit), 0.0, 1.0);
    }
    const bool stale = awaitingRefresh || gaugeUnknown;
    const QString unit = cap.kind == UsageLimitKind::tokens ? QStringLiteral("tokens") : QStringLiteral("messages");
    const QString unknown = QCoreApplication::translate("Overview", "Unknown");

    bool noteAllowed = true;
    // Tested first so that a percentage from before the reset is not shown as current. The row
    // then has no bar, and its note is held back too.
    if (awaitingRefresh) {
        r.valueText = WidgetWindowUsagePresentation::awaitingRefresh().percentText();
        noteAllowed = false;
    } else if (!fraction && gaugeUnknown) {
        // Reached only without a fraction. If one exists despite the issue, it is still shown, in
        // orange and with the Stale pill.
        r.valueText = unknown;
    } else if (!fraction && !state) {
        // No state yet: a known cap shows an empty bar at zero percent, an unknown one a zero
        // count.
        if (cap.limit > 0) {
            r.valueText = livePercentText(0);
            r.showsBar = true;
        } else {
            r.valueText = QStringLiteral("0 ") + unit;
        }
    } else if (!fraction) {
        // The branch above took the null case, so state is set here.
        r.valueText = QString::number(state->current) + QLatin1Char(' ') + unit;
    } else {
        r.rowColor = overviewFractionColor(*fraction);
        r.valueText = livePercentText(*fraction);
        r.showsBar = true;
        r.barValue = *fraction;
    }
    r.valueInOrange = stale;
    // Staleness outranks confidence. A confidence other than estimated or imported leaves the pill
    // empty.
    if (stale) {
        r.pillText = QCoreApplication::translate("Overview", "Stale");
        r.pillTone = StatusPillTone::orange;
    } else if (confidence == Confidence::estimated) {
        r.pillText = QCoreApplication::translate("Overview", "Estimated");
        r.pillTone = StatusPillTone::accentSecondary;
    } else if (confidence == Confidence::imported) {
        r.pillText = QCoreApplication::translate("Overview", "Stale");
        r.pillTone = StatusPillTone::orange;
    }

    const std::optional<Date> resetAt = state ? state->resetAt : std::nullopt;
    // The reported window length is preferred; the label is only a substitute.
    const std::optional<double> length = state && state->limitWindowSeconds
                                             ? std::optional<double>(static_cast<double>(*state->limitWindowSeconds))
                                             : WindowPace::windowLength(cap.label);
    // Pace is worked out only for a row with a bar. If it is unavailable, the pace fields keep
    // their defaults.
    if (r.showsBar) {
        r.elapsedFraction = WindowPace::elapsedFraction(resetAt, in.now, length);
        const auto pace = WindowPace::evaluate(r.barValue, resetAt, in.now, length);
        if (pace.kind != WindowPace::Result::Kind::unavailable) {
            r.pace = pace;
            if (const auto text = pace.displayText()) r.paceText = QString::fromStdString(*text);
            r.paceTint = pace_progress_bar::tint(pace.deltaPercent, !pace.isAhead());
        }
    }
    if (state) r.timeToLimitText = timeToLimitFor(in, *state);
    r.waitingForFirstRefresh = !state;
    // The state's own note replaces the cap's, even when noteText() then drops it.
    if (noteAllowed) r.note = noteText(state && state->sourceNote ? state->sourceNote : cap.note, fraction);
    const auto window = WindowLabelTaxonomy::descriptor(p.displayName, p.slug, cap.label,
                                                        state ? state->windowKey : std::nullopt,
                                                        state ? state->limitWindowSeconds : std::nullopt);
    r.accessibleName = QString::fromStdString(window.accessibilityLabel());
    r.providerDisclosure = QString::fromStdString(window.providerDisclosure());
    return r;
}

std::vector<std::string> OverviewWindowRow::displayLabels(const Provider& provider,
                                                          const std::vector<PlanUsageCap>& caps) {
    std::vector<WindowLabelTaxonomy::WindowFacts> facts;
    facts.reserve(caps.size());
    for (const auto& cap : caps) {
        const auto state = provider.windowStates.find(cap.label);
        // A cap without a state still adds an entry; skipping it would shift the labels against
        // the caps.
        if (state == provider.windowStates.end())
            facts.push_back({cap.label, std::nullopt, std::nullopt});
        else
            facts.push_back({cap.label, state->second.windowKey, state->second.limitWindowSeconds});
    }
    return WindowLabelTaxonomy::disambiguatedWindowLabels(facts);
}

}  // namespace corvane
