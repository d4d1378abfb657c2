/*
 * Turns a provider's limits into display rows in one pass: pick the live windows, settle their
 * labels, build the rows, cut the list if it is too long, then add burn rates. The intermediate
 * list borrows pointers into `provider.windowStates`, so the provider must not change while
 * `make()` runs. The raw label ties the steps together: it is the key for the window state, for
 * the chosen label and for the later burn-rate lookup. History is read last, and only for rows
 * that survive the cut.
 */
#include "shared/analytics/ProviderWindowRowsPresentation.h"

#include <QCollator>
#include <QCoreApplication>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "shared/analytics/WindowForecast.h"
#include "shared/history/HourlyUsageStore.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/Provider.h"
#include "shared/naming/NamingText.h"
#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane {

namespace {

using Row = ProviderWindowRowsPresentation::Row;

QString tr(const char* text) { return QCoreApplication::translate("ProviderWindowRows", text); }

struct LiveWindow {
    std::string rawLabel;
    const UsageState* state;
};

std::string windowRowPercentText(double percent) { return shownPercentText(percent).toStdString(); }

// Ranking for a cut list: higher percent, a reset before none, the earlier
// reset, the full label regardless of case.
bool ranksBefore(const Row& a, const Row& b, const QCollator& collator) {
    // Exact comparison is sound here because `make()` has already replaced non-finite percents; a
    // NaN would break the strict ordering the sort relies on.
    if (a.percent != b.percent) return a.percent > b.percent;
    if (a.resetAt.has_value() != b.resetAt.has_value()) return a.resetAt.has_value();
    if (a.resetAt && *a.resetAt != *b.resetAt) return *a.resetAt < *b.resetAt;
    return collator.compare(QString::fromStdString(a.fullLabel), QString::fromStdString(b.fullLabel)) < 0;
}

}  // namespace

std::string ProviderWindowRowsPresentation::resetText(std::optional<Date> resetAt, Date now) {
    if (!resetAt) return tr("Reset unavailable").toStdString();
    // Truncation goes toward zero, so a reset 0.9 s ahead counts as 0 and reads "Reset now", as
    // does one already past.
    const auto seconds = static_cast<std::int64_t>(std::trunc(std::chrono::duration<double>(*resetAt - now).count()));
    if (seconds < 1) return tr("Reset now").toStdString();
    // The placeholders are filled after the lookup, in order.
    QString text = tr("reset in %@ · %@");
    const QString parts[] = {
        QString::fromStdString(WindowForecast::compactDuration(seconds)),
        QString::fromStdString(
            WindowForecast::resetClockText(*resetAt, now, QLocale(), QTimeZone::systemTimeZone())),
    };
    // The search resumes after each inserted part, so inserted text is never scanned for
    // placeholders. A translation with a single placeholder gets only the duration.
    qsizetype from = 0;
    for (const QString& part : parts) {
        const qsizetype at = text.indexOf(QStringLiteral("%@"), from);
        if (at < 0) break;
        text.replace(at, 2, part);
        from = at + part.size();
    }
    return text.toStdString();
}

ProviderWindowRowsPresentation ProviderWindowRowsPresentation::make(const Provider& provider, Date now, int limit,
                                                                    bool showsAll, HourlyUsageStore& history) {
    std::vector<LiveWindow> live;
    for (const auto& cap : provider.multiWindowLimits()) {
        auto state = provider.windowStates.find(cap.label);
        if (state == provider.windowStates.end()) continue;
        const auto& resetAt = state->second.resetAt;
        if (resetAt && now - *resetAt > std::chrono::seconds(60)) continue;
        live.push_back({cap.label, &state->second});
    }

    // Labels that read alike get their descriptive form.
    std::map<std::string, int> labelCounts;
    // Runs parallel to `live`: the same index means the same window.
    std::vector<std::string> canonical;
    for (const auto& w : live) {
        canonical.push_back(
            WindowLabelTaxonomy::windowLabel(w.rawLabel, w.state->windowKey, w.state->limitWindowSeconds));
        ++labelCounts[canonical.back()];
    }
    std::map<std::string, std::string> windowLabels;
    for (std::size_t i = 0; i < live.size(); ++i) {
        const auto& w = live[i];
        // Two windows that both resolve to one canonical label have a count of 2, so both take the
        // descriptive form. Every live raw label gets an entry, which is what lets the `at()`
        // below succeed.
        windowLabels.emplace(w.rawLabel, labelCounts[canonical[i]] > 1
                                             ? WindowLabelTaxonomy::descriptiveWindowLabel(
                                                   w.rawLabel, w.state->windowKey, w.state->limitWindowSeconds)
                                             : canonical[i]);
    }

    const std::string providerLabel = WindowLabelTaxonomy::providerLabel(provider.displayName, provider.slug);
    std::vector<Row> rows;
    rows.reserve(live.size());
    for (const auto& w : live) {
        Row row;
        row.providerSlug = provider.slug;
        row.providerName = provider.displayName;
        row.rawLabel = w.rawLabel;
        const std::string& windowLabel = windowLabels.at(w.rawLabel);
        // The provider label stands alone when the window label is empty or merely repeats it, so
        // the name is not shown twice.
        row.fullLabel = !windowLabel.empty() && !naming_text::equalIgnoringCase(naming_text::q(windowLabel),
                                                                                  naming_text::q(providerLabel))
                            ? providerLabel + " " + windowLabel
                            : providerLabel;
        const double percent = provider.windowPercentForSnapshot(w.rawLabel, *w.state);
        // A reading of 1.2 becomes 1.0, and a non-finite one becomes 0.
        row.percent = std::isfinite(percent) ? std::clamp(percent, 0.0, 1.0) : 0.0;
        row.percentText = windowRowPercentText(row.percent);
        row.resetAt = w.state->resetAt;
        row.resetText = resetText(row.resetAt, now);
        // A length stated in the state wins; the label is consulted only without one.
        if (w.state->limitWindowSeconds)
            row.windowLength = static_cast<double>(*w.state->limitWindowSeconds);
        else
            row.windowLength = WindowPace::windowLength(w.rawLabel);
        row.elapsedFraction = WindowPace::elapsedFraction(row.resetAt, now, row.windowLength);
        row.pace = WindowPace::evaluate(row.percent, row.resetAt, now, row.windowLength);
        rows.push_back(std::move(row));
    }

    ProviderWindowRowsPresentation result;
    // Clamped before the cast, since a negative limit would wrap to a huge unsigned value and
    // disable the cut.
    const std::size_t wanted = static_cast<std::size_t>(std::max(0, limit));
    // With five rows and a limit of 2, the rows are ranked, two stay and `moreCount` is 3. Without
    // a cut there is no sorting, so window order is kept.
    if (!showsAll && wanted < rows.size()) {
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Stable, so rows equal on every criterion stay in window order.
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const Row& a, const Row& b) { return ranksBefore(a, b, collator); });
        result.moreCount = static_cast<int>(rows.size() - wanted);
        rows.resize(wanted);
    }
    result.visible = std::move(rows);

    for (auto& row : result.visible) {
        // Cannot throw: each raw label was found in this map when the live windows were collected.
        const UsageState& state = provider.windowStates.at(row.rawLabel);
        row.burnRate = WindowBurnRate::ofReading(history, provider.slug, row.rawLabel, state, row.percent);
    }
    return result;
}

}  // namespace corvane
