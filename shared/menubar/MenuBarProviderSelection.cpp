/*
 * Narrows a provider list to the selected one and works out how old the data on show is. The age
 * runs in steps: oldestSourceReadAt picks the oldest reading, dataAgeText turns it into a short
 * figure, and MenuBarDataAge wraps that in full or compact text. A missing reading travels as an
 * empty optional to the last step, which shows it as unknown.
 */
#include "shared/menubar/MenuBarProviderSelection.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace corvane {

std::vector<Provider> MenuBarProviderSwitcher::filtered(const std::vector<Provider>& providers,
                                                        const MenuBarProviderSelection& selection) {
    // Past this line the selection has a slug, which the dereference below relies on.
    if (selection.isAll()) return providers;
    std::vector<Provider> out;
    for (const auto& provider : providers)
        if (provider.slug == *selection.slug()) out.push_back(provider);
    return out;
}

namespace {

std::vector<Date> sourceReadings(const Provider& provider) {
    std::vector<Date> out;
    for (const auto& [label, state] : provider.windowStates) out.push_back(state.lastReadAt);
    if (provider.usageState) out.push_back(provider.usageState->lastReadAt);
    if (provider.quotaWallet) out.push_back(provider.quotaWallet->refreshedAt);
    if (provider.apiSpendFetchedAt) out.push_back(*provider.apiSpendFetchedAt);
    return out;
}

}  // namespace

std::optional<Date> oldestSourceReadAt(const std::vector<Provider>& providers) {
    std::optional<Date> oldest;
    for (const auto& provider : providers) {
        const auto readings = sourceReadings(provider);
        // Must come before min_element, whose result for an empty list cannot be dereferenced.
        if (readings.empty()) return std::nullopt;
        const Date earliest = *std::min_element(readings.begin(), readings.end());
        if (!oldest || earliest < *oldest) oldest = earliest;
    }
    return oldest;
}

std::optional<std::string> dataAgeText(const std::optional<Date>& readAt, Date now) {
    if (!readAt) return std::nullopt;
    const double age = std::max(0.0, std::chrono::duration<double>(now - *readAt).count());
    // An infinite age has no whole number to convert to, so it counts as unknown.
    if (!std::isfinite(age)) return std::nullopt;
    // Fractions are cut off, not rounded: 3599 seconds give 59m, 3600 give 1h, and 172799 give 1d.
    if (age < 3600) return std::to_string(static_cast<long long>(age / 60)) + "m";
    if (age < 86400) return std::to_string(static_cast<long long>(age / 3600)) + "h";
    // Limited before the conversion, so a very old date still gives a short figure.
    return std::to_string(static_cast<long long>(std::min(age / 86400, 9999.0))) + "d";
}

std::string MenuBarDataAge::fullText(const std::optional<Date>& readAt, Date now) {
    const auto age = dataAgeText(readAt, now);
    if (!age)
        //: Missing source data timestamp
        return QCoreApplication::translate("MenuBarDataAgeView", "Data age unknown").toStdString();
    //: Age of oldest displayed source data
    QString text = QCoreApplication::translate("MenuBarDataAgeView", "Data %@ old");
    // Filled after the lookup; a translation keeps the one placeholder.
    const qsizetype at = text.indexOf(QStringLiteral("%@"));
    // Text without the marker is returned unchanged.
    if (at >= 0) text.replace(at, 2, QString::fromStdString(*age));
    return text.toStdString();
}

std::string MenuBarDataAge::shownText(const std::optional<Date>& readAt, Date now, bool compact) {
    if (!compact) return fullText(readAt, now);
    return "\u00B7 " + dataAgeText(readAt, now).value_or("?");
}

}  // namespace corvane
