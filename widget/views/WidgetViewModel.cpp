/*
 * Turns one entry, with a family or row size and a moment, into the choices and texts that a
 * widget draws, and keeps no state between calls. content() picks the block. For a list,
 * listTries() gives the row counts to attempt, resolveList() turns a count into rows, and
 * displayedRowTitle() and rowPresentation() supply their texts. For the gauge, mostAtRiskWindow()
 * picks a window that compactGaugeLine(), gaugePace() and gaugeSentence() then describe. Footer,
 * budget and spoken texts are built from the same entry, so they agree when given the same moment.
 * The window_picker functions work apart from this, on lists of window ids.
 */
#include "widget/views/WidgetViewModel.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>

#include "shared/kit/DeepLinkRoute.h"
#include "shared/kit/Money.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/CurrencyFX.h"
#include "shared/naming/MicroLabels.h"
#include "shared/naming/ShortWindowLabels.h"
#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane {
namespace widget_view {
namespace {

// The context string is the key translations are looked up under; with a context that has no
// entry, translate() returns the English source text.
QString tr(const char* text) { return QCoreApplication::translate("SpendWidgetView", text); }
// The count fills %n and also picks the plural form of the translation, which plain arg() could
// not do.
QString tr(const char* text, int n) { return QCoreApplication::translate("SpendWidgetView", text, nullptr, n); }

// Goes through QString so that Unicode white space is trimmed too, not just ASCII blanks.
std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

// Searches from the start after each cut, so a match formed by joining the two sides goes as well:
// removing " API" from " A APIPI" first leaves " API" and then nothing. `part` must not be empty,
// because an empty string is found every time and the loop would not end.
void removeAll(std::string& text, const std::string& part) {
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part)) text.erase(at, part.size());
}

std::string lower(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

}  // namespace

// The values are vertical first, then horizontal. The large family and `other` share the default.
Insets familyInsets(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall: return {6, 6};
        case WidgetFamily::systemMedium: return {6, 12};
        default: return {10, 12};
    }
}

// A mode missing from this list counts as a window mode, so a new budget mode has to be added here
// or content() will show window lists for it.
bool isBudgetMode(WidgetDisplayMode mode) {
    switch (mode) {
        case WidgetDisplayMode::budgetTotal:
        case WidgetDisplayMode::apiSpendOnly:
        case WidgetDisplayMode::subscriptionsOnly:
        case WidgetDisplayMode::budgetRemaining:
        case WidgetDisplayMode::daysLeftInCycle:
        case WidgetDisplayMode::topProvider: return true;
        default: return false;
    }
}

bool isCompactSmall(bool lockScreenCompact, WidgetFamily family) {
    return lockScreenCompact && family == WidgetFamily::systemSmall;
}

// The order of the checks is the rule: privacy comes before the data check, so a private widget
// looks the same whether or not the entry has data.
Content content(const SpendEntry& entry, WidgetFamily family, bool privacyMode) {
    if (privacyMode) return Content::privacy;
    if (!entry.hasData) return Content::noData;
    const bool budget = isBudgetMode(entry.mode);
    const bool gauge = entry.style == WidgetStyle::gauge;
    switch (family) {
        case WidgetFamily::systemMedium:
            if (gauge) return Content::gauge;
            return budget ? Content::budgetMedium : Content::windowsMedium;
        // The large family has no gauge block, so a gauge style is ignored here and the mode alone
        // decides. A large gauge entry in a window mode gives windowsLarge.
        case WidgetFamily::systemLarge: return budget ? Content::budgetLarge : Content::windowsLarge;
        default:
            // Small and `other` share this branch.
            if (gauge) return Content::gaugeCompact;
            return budget ? Content::budgetSmall : Content::windowsSmall;
    }
}

QUrl tapURL(const SpendEntry& entry) {
    return entry.widgetTapURL ? *entry.widgetTapURL : CorvaneDeepLinkRoute::overviewURL();
}

KitColor gaugeTint(double fraction) {
    // NaN needs its own test, since each comparison with it is false: without the test it would
    // pass both limits and come out as warning. 0.5 itself is already warning and 0.8 already red.
    if (std::isnan(fraction) || fraction >= 0.8) return KitColor::systemRed;
    return fraction < 0.5 ? KitColor::accent : KitColor::warning;
}

KitColor tint(WidgetColorTheme theme, double fraction) {
    if (theme == WidgetColorTheme::monochrome) return KitColor::secondary;
    if (theme == WidgetColorTheme::accent) return KitColor::accent;
    return gaugeTint(fraction);
}

// Gathers the windows that still count at the entry's own date, not at the display date, so the
// choice stays put while the host moves the clock between entries.
std::optional<CorvaneBento::RiskWindow> mostAtRiskWindow(const SpendEntry& entry) {
    std::vector<CorvaneBento::RiskWindow> windows;
    for (const auto& chip : entry.allWindows) {
        // A window whose reset lies more than a minute before the entry is dropped, as its
        // percentage belongs to a finished period. For an entry of 12:00:00, a reset at 11:58:30
        // is 90 seconds old and skipped, while one at 11:59:30 stays. Windows with no reset time
        // stay too.
        if (chip.resetAt && entry.date - *chip.resetAt > std::chrono::seconds(60)) continue;
        // The length given with the window wins; the label is consulted when there is none.
        std::optional<double> length;
        if (chip.limitWindowSeconds) length = double(*chip.limitWindowSeconds);
        else length = WindowPace::windowLength(chip.windowLabel);
        windows.emplace_back(chip.providerSlug, chip.providerName, chip.windowLabel, chip.percent, chip.resetAt,
                             length);
    }
    if (windows.empty()) return std::nullopt;
    return CorvaneBento::mostAtRisk(windows);
}

// The suffixes must go before the comparison: "ChatGPT Subscription" becomes "ChatGPT" and then
// "Codex". The comparison is with the whole name, so "ChatGPT Team" keeps its name.
QString gaugeProviderName(const std::string& name) {
    std::string result = name;
    removeAll(result, " Subscription");
    removeAll(result, " API");
    const QString text = QString::fromStdString(result).trimmed();
    return text.compare(QStringLiteral("ChatGPT"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Codex") : text;
}

// The risk window has no window key, so its chip is looked up again by provider and label to
// recover the key and the length in seconds. Until a chip matches, `own` holds just the label. The
// siblings include windows that mostAtRiskWindow() skipped as expired.
QString compactGaugeLine(const CorvaneBento::RiskWindow& window, const SpendEntry& entry) {
    ShortWindowLabels::Window own{window.label, std::nullopt, std::nullopt};
    std::vector<ShortWindowLabels::Window> siblings;
    for (const auto& chip : entry.allWindows) {
        if (chip.providerSlug != window.providerSlug) continue;
        siblings.push_back({chip.windowLabel, chip.windowKey, chip.limitWindowSeconds});
        if (chip.windowLabel == window.label) own = siblings.back();
    }
    return gaugeProviderName(window.providerName) + QStringLiteral(" · ") +
           QString::fromStdString(ShortWindowLabels::of(own, siblings));
}

WindowPace::Result gaugePace(const CorvaneBento::RiskWindow& window, Date now) {
    return WindowPace::evaluate(window.percent, window.resetAt, now, window.windowLength);
}

// Takes the lead wording off the pace text, leaving the short form for the badge. A result without
// a display text gives no badge, and gaugeSentence() then leaves the pace out.
std::optional<QString> paceBadgeText(const WindowPace::Result& pace) {
    const auto text = pace.displayText();
    if (!text) return std::nullopt;
    return QString::fromStdString(*text).remove(WindowPace::paceLead());
}

// The tests run from strongest to weakest. The slug "chatgpt-subscription" and a label containing
// "codex" both override the provider's name; a given name comes next; the slugs further down serve
// rows without a name. An unknown slug is shown as it is.
std::string rowProviderName(const std::string& providerName, const std::string& providerSlug,
                            const std::optional<std::string>& windowLabel) {
    if (providerSlug == "chatgpt-subscription") return "Codex";
    if (windowLabel && lower(*windowLabel).find("codex") != std::string::npos) return "Codex";
    if (!providerName.empty()) {
        std::string name = providerName;
        removeAll(name, " Subscription");
        removeAll(name, " API");
        name = trimmed(name);
        return lower(name) == "chatgpt" ? "Codex" : name;
    }
    if (providerSlug == "claude-subscription") return "Claude";
    if (providerSlug == "openai") return "OpenAI";
    if (providerSlug == "anthropic") return "Anthropic";
    if (providerSlug == "gemini") return "Gemini";
    if (providerSlug.empty()) return "Corvane";
    return providerSlug;
}

// Shortens a label to what is left to say beside the provider's name. A Codex label is reduced to
// its session length, or to "Codex" when it has neither "5h" nor "3h": "Codex weekly" gives
// "Codex", which customWindowRowTitle() then recognises as a repeat of the name.
std::string rowShortWindowLabel(const std::string& label) {
    const std::string low = lower(label);
    if (low.find("codex") != std::string::npos) {
        if (low.find("5h") != std::string::npos) return "5h session";
        if (low.find("3h") != std::string::npos) return "3h session";
        return "Codex";
    }
    std::string text = label;
    // The separators go before the provider prefixes. "Claude · Sonnet" becomes "Claude Sonnet"
    // and then "Sonnet"; the other way round a stray dot would stay in front. The length is taken
    // from the string because the dot is two bytes in UTF-8.
    for (auto at = text.find(" · "); at != std::string::npos; at = text.find(" · "))
        text.replace(at, std::string(" · ").size(), " ");
    removeAll(text, "Claude ");
    removeAll(text, "OpenAI ");
    return trimmed(text);
}

// Joins name and short label without saying the provider twice. "Claude" with "Claude · Sonnet"
// gives "Claude · Sonnet", since the label is first cut to "Sonnet"; "Codex" with "Codex weekly"
// gives just "Codex".
std::string customWindowRowTitle(const std::string& providerName, const std::string& providerSlug,
                                 const std::optional<std::string>& windowLabel) {
    const std::string name = rowProviderName(providerName, providerSlug, windowLabel);
    if (!windowLabel || windowLabel->empty()) return name;
    const std::string shortLabel = rowShortWindowLabel(*windowLabel);
    if (shortLabel.empty() || shortLabel == name) return name;
    // A short label that already contains the name, in whatever case, stands alone.
    if (QString::fromStdString(shortLabel).contains(QString::fromStdString(name), Qt::CaseInsensitive))
        return shortLabel;
    return name + " · " + shortLabel;
}

// The limits count QString units, not UTF-8 bytes, so callers must measure a title as a QString: "
// · " is 3 here but 4 in a std::string.
int titleMaxLength(WidgetRowSize size) {
    switch (size) {
        case WidgetRowSize::small: return 20;
        case WidgetRowSize::medium: return 28;
        case WidgetRowSize::large: return 36;
    }
    return 20;
}

// The row's own short label comes first, then the composed title, then on the small widget the
// micro label or the short window label. Whatever results still goes through the cut at the end.
QString displayedRowTitle(const CustomWindowRow& row, WidgetRowSize size, const std::vector<WindowChip>& windows) {
    std::string title = trimmed(row.shortLabel);
    if (title.empty()) title = customWindowRowTitle(row.providerName, row.providerSlug, row.windowLabel);
    // The small widget has no room for a long title: the window's micro
    // label ("CL·SN") names it whole where the title would be cut.
    if (size == WidgetRowSize::small && QString::fromStdString(title).size() > titleMaxLength(size)) {
        auto micro = [&](const std::string& label, WindowLabelTaxonomy::OptionalSeconds seconds) {
            return WindowLabelTaxonomy::microLabel(row.providerName, row.providerSlug, label, std::nullopt, seconds);
        };
        // Must be set before the loop below, which compares each sibling's micro label with it.
        title = micro(row.windowLabel, row.limitWindowSeconds);
        // Two windows of the provider with one micro label (Codex Spark's
        // five hours and week both "OA·SP") read by their short labels.
        ShortWindowLabels::Window own{row.windowLabel, std::nullopt, row.limitWindowSeconds};
        // Only chips of the row's provider matter. The chip with the row's own label supplies the
        // window key and does not count as alike; another label with the same micro label does.
        std::vector<ShortWindowLabels::Window> siblings;
        bool alike = false;
        for (const auto& chip : windows) {
            if (chip.providerSlug != row.providerSlug) continue;
            siblings.push_back({chip.windowLabel, chip.windowKey, chip.limitWindowSeconds});
            if (chip.windowLabel == row.windowLabel)
                own = siblings.back();
            else if (micro(chip.windowLabel, chip.limitWindowSeconds) == title)
                alike = true;
        }
        if (alike)
            title = WindowLabelTaxonomy::providerLabel(row.providerName, row.providerSlug) + " " +
                    ShortWindowLabels::of(own, siblings);
    }
    return truncatedWidgetLabel(QString::fromStdString(title), titleMaxLength(size));
}

// Resolved against the given moment, so a row can change from a live figure to another state
// without a new entry.
WidgetWindowUsagePresentation rowPresentation(const CustomWindowRow& row, Date now) {
    return WidgetWindowUsagePresentation::resolve(row.percent, row.resetAt, now);
}

namespace {

// "41% used", or what the row shows instead of a figure.
QString spokenUsage(const WidgetWindowUsagePresentation& presentation) {
    if (presentation.kind == WidgetWindowUsagePresentation::Kind::live)
        return tr("%1 used").arg(presentation.percentText());
    if (presentation.kind == WidgetWindowUsagePresentation::Kind::awaitingRefresh) return presentation.percentText();
    return tr("no reading");
}

// When the taxonomy has no words for the window, the provider is read alone, without a trailing
// comma.
QString spokenWindow(const std::string& provider, const std::string& rawLabel, std::optional<std::int64_t> seconds) {
    const std::string window = WindowLabelTaxonomy::descriptiveWindowLabel(rawLabel, std::nullopt, seconds);
    if (window.empty()) return QString::fromStdString(provider);
    return tr("%1, %2").arg(QString::fromStdString(provider), QString::fromStdString(window));
}

}  // namespace

QString rowSentence(const CustomWindowRow& row, Date now) {
    const QString window = spokenWindow(rowProviderName(row.providerName, row.providerSlug, row.windowLabel),
                                        row.windowLabel, row.limitWindowSeconds);
    // One arg() call with three texts fills the places in a single pass. Chained calls would
    // search the inserted names again and replace a "%2" found inside one.
    return tr("%1, %2, %3").arg(window, spokenUsage(rowPresentation(row, now)), spokenResetText(row.resetAt, now));
}

QString gaugeSentence(const CorvaneBento::RiskWindow& window, Date now) {
    // The gauge keeps its length as fractional seconds while the label lookup wants whole ones, so
    // it is rounded. An unknown length stays unknown instead of becoming 0.
    const auto seconds = window.windowLength ? std::optional<std::int64_t>(std::llround(*window.windowLength))
                                             : std::nullopt;
    // The percentage is always read as live, unlike in rowSentence(), which resolves it against
    // the reset time.
    QString sentence = tr("%1, %2, %3")
                           .arg(spokenWindow(rowProviderName(window.providerName, window.providerSlug, window.label),
                                             window.label, seconds),
                                spokenUsage(WidgetWindowUsagePresentation::live(window.percent)),
                                spokenResetText(window.resetAt, now));
    if (const auto pace = paceBadgeText(gaugePace(window, now))) sentence = tr("%1, pace %2").arg(sentence, *pace);
    return sentence;
}

// Works on its own copy of the line: "41% · ↺ 4h" is read as "41%, 4h".
QString spokenLine(QString line) {
    line.replace(QStringLiteral(" \u00b7 "), QStringLiteral(", "));
    line.remove(QStringLiteral("\u21ba "));
    return line;
}

SurfaceKind surfaceFor(WidgetRowSize size) {
    switch (size) {
        case WidgetRowSize::small: return SurfaceKind::widgetSmall();
        case WidgetRowSize::medium: return SurfaceKind::widgetMedium();
        case WidgetRowSize::large: return SurfaceKind::widgetLarge();
    }
    return SurfaceKind::widgetSmall();
}

int smallListCapacity(bool accessibilityTextSize) { return accessibilityTextSize ? 2 : 4; }

// With the accessibility text size the small list tries 2, 2, 2, 1, otherwise 4, 3, 2, 1; std::min
// keeps the first two tries within the capacity. The large list stops at 4 rows, so the caller
// must cope when even that does not fit.
std::vector<int> listTries(WidgetRowSize size, bool accessibilityTextSize) {
    switch (size) {
        case WidgetRowSize::small: {
            const int c = smallListCapacity(accessibilityTextSize);
            return {std::min(c, 4), std::min(c, 3), 2, 1};
        }
        case WidgetRowSize::medium: return {5, 4, 3, 2, 1};
        case WidgetRowSize::large: return {7, 6, 5, 4};
    }
    return {};
}

bool isStale(const SpendEntry& entry) { return entry.isStale(); }

// Called with one row count at a time. The count overrides the surface's own capacity, and the
// result also carries how many windows were left over at that count.
ResolvedList resolveList(const SpendEntry& entry, WidgetRowSize size, int rowCount, Date wallClock) {
    SurfacePreferences preferences;
    preferences.windowSelection = entry.windowSelection;
    SurfaceSnapshotInput snapshot{entry.customWindowRows, false, isStale(entry)};
    SurfaceRenderEnvironment environment;
    environment.now = wallClock;
    // The slot is set just when the entry has one; otherwise the environment keeps its default.
    if (const auto slot = entry.windowRotationSlot()) environment.rotationSlot = int(*slot);
    environment.capacityOverride = rowCount;
    const auto resolved =
        EffectiveSurfaceConfiguration::resolveRows(preferences, surfaceFor(size), snapshot, environment);
    return {resolved.rows, resolved.overflowCount};
}

bool showsPickHint(const SpendEntry& entry, WidgetRowSize size) {
    return size != WidgetRowSize::small && entry.showsPickHint;
}

// The upgrade notice takes precedence over staleness in the text, while either one turns the line
// orange. The warning sign marks a stale entry on small and medium; the large footer goes without
// it.
FooterLine footerLine(const SpendEntry& entry, Date now, WidgetRowSize size, bool desktopUpgradeRequired,
                      int hiddenCount) {
    const QString freshness = widgetFreshnessText(entry.writtenAt, now);
    const bool stale = isStale(entry);
    QString status;
    if (desktopUpgradeRequired) status = desktopTooOldFooterText(freshness);
    else if (stale)
        status = (size == WidgetRowSize::large ? QString() : QStringLiteral("⚠ ")) + lastUpdateFooterText(freshness);
    else status = lastUpdateFooterText(freshness);
    std::optional<QString> deviceName;
    if (entry.sourceDeviceName) deviceName = QString::fromStdString(*entry.sourceDeviceName);
    const auto device = sourceDeviceLabel(deviceName, size == WidgetRowSize::small);
    std::optional<QString> shortHidden;
    if (hiddenCount >= 1) shortHidden = QStringLiteral("+") + QString::number(hiddenCount);
    const auto longHidden = hiddenWindowsText(hiddenCount);
    // Skips missing parts, so an absent device name leaves no doubled separator.
    auto join = [](std::initializer_list<std::optional<QString>> parts) {
        QStringList kept;
        for (const auto& part : parts)
            if (part) kept << *part;
        return kept.join(QStringLiteral(" · "));
    };
    FooterLine line;
    // Runs from the fullest text to the shortest: the hidden count shrinks from words to a figure
    // first, then the device goes, leaving for three hidden windows the status followed by "· +3".
    // The last two are equal on purpose of use: one is tried at full size, the last is the one
    // that may shrink.
    line.candidates = {join({status, device, longHidden}), join({status, device, shortHidden}),
                       join({status, shortHidden}), join({status, shortHidden})};
    line.orange = desktopUpgradeRequired || stale;
    line.trailing = size == WidgetRowSize::large;
    return line;
}

QString money(const SpendEntry& entry, double amount, int fractionDigits) {
    return QString::fromStdString(CurrencyFX::format(amount, entry.displayCurrency, fractionDigits, QLocale()));
}

QString amountAndPercentText(const SpendEntry& entry, double amount, double fraction) {
    return money(entry, amount, 2) + QStringLiteral(" · ") + shownPercentText(fraction);
}

QString monthToDateText(const SpendEntry& entry, double amount) {
    return tr("%1 MTD").arg(money(entry, amount, 2));
}

// The API amount is asked for with two fraction digits and the monthly subscriptions with none.
QString apiAndSubscriptionsText(const SpendEntry& entry) {
    return tr("API %1 · Subscriptions %2/mo")
        .arg(money(entry, entry.apiSpendMTD, 2), money(entry, entry.subscriptionsMonthly, 0));
}

// Monitoring that is switched on with a budget of 0 still reads as costs, as there is nothing to
// measure against.
QString summaryTitle(const SpendEntry& entry) {
    return entry.budgetMonitoringEnabled && entry.budgetUSD > 0 ? tr("Budget") : tr("Costs");
}

QString budgetAmountText(const SpendEntry& entry) {
    if (entry.usesBudgetMonitoring()) return amountAndPercentText(entry, entry.spendUSD, entry.budgetShare());
    return monthToDateText(entry, entry.spendUSD);
}

// Zero and negative counts both read as the last day, so a cycle that has run out never shows a
// negative number.
QString daysLeftText(int days) {
    //: The budget cycle's last day, after the budget in the widget's line
    if (days <= 0) return tr("last day");
    // English counts are written out for one; Polish takes its forms from %n.
    if (days == 1) return tr("1 day left");
    return tr("%n days left", days);
}

QString budgetLineText(const SpendEntry& entry, WidgetRowSize size) {
    const QString budgetText = money(entry, entry.budgetUSD, 2);
    QString line;
    if (size == WidgetRowSize::small) line = tr("of %1 budget").arg(budgetText);
    //: %1 is the budget, %2 the days left in its cycle ("3 days left", "last day")
    else if (size == WidgetRowSize::medium)
        line = tr("of %1 budget · %2").arg(budgetText, daysLeftText(entry.daysLeftInCycle));
    else
        line = tr("of %1 monthly budget · %2").arg(budgetText, daysLeftText(entry.daysLeftInCycle));
    // Put in front after the size is chosen, so every size carries the overage, including the
    // small one, which leaves out the days.
    const auto standing = BudgetStanding::of(entry.spendUSD, entry.budgetUSD);
    //: What the month's spend is above the budget, in the widget's narrow line; %1 is an amount
    if (standing.isOver())
        line = tr("%1 over").arg(standing.overAmountText(entry.displayCurrency)) + QStringLiteral(" · ") + line;
    return line;
}

// Follows the same precedence as footerLine() but has no warning sign, device or hidden count; the
// colour alone marks a stale entry.
FreshnessLine budgetFreshnessLine(const SpendEntry& entry, Date now, bool desktopUpgradeRequired) {
    const QString age = widgetFreshnessText(entry.writtenAt, now);
    return {desktopUpgradeRequired ? desktopTooOldFooterText(age) : lastUpdateFooterText(age),
            desktopUpgradeRequired || isStale(entry)};
}

KitColor confidenceDotColor(Confidence confidence) {
    return confidence == Confidence::estimated ? KitColor::systemOrange : KitColor::accent;
}

}  // namespace widget_view

namespace window_picker {

// The order of the keys carries meaning, so a key switched on again goes to the end. Toggling "a"
// in a, b gives b, and toggling it once more gives b, a, before sanitising.
std::vector<std::string> toggled(const std::vector<std::string>& keys, const std::string& id) {
    std::vector<std::string> next = keys;
    const auto at = std::find(next.begin(), next.end(), id);
    if (at != next.end()) next.erase(at);
    else next.push_back(id);
    return WindowDisplaySelection::sanitizedIDs(next);
}

// Swaps two places instead of sliding the keys between them. In a, b, c, index 2 with offset -1
// gives a, c, b; an offset of -2 would give c, b, a.
std::vector<std::string> moved(const std::vector<std::string>& keys, int index, int offset) {
    const int target = index + offset;
    const int count = int(keys.size());
    // A move past either end returns the list as given, which also protects the indexing below
    // from a negative or too large position.
    if (index < 0 || index >= count || target < 0 || target >= count) return keys;
    std::vector<std::string> next = keys;
    std::swap(next[std::size_t(index)], next[std::size_t(target)]);
    return WindowDisplaySelection::sanitizedIDs(next);
}

// Keeps the user's order for the keys that are still options, then adds the options sorted by id.
// Keys c, x with options b, c, a build c, a, b, c: x is gone, and c stands twice in the list
// handed to sanitizedIDs().
std::vector<std::string> showAll(const std::vector<std::string>& keys, const std::vector<std::string>& optionIDs) {
    std::vector<std::string> next;
    for (const auto& key : WindowDisplaySelection::sanitizedIDs(keys))
        if (std::find(optionIDs.begin(), optionIDs.end(), key) != optionIDs.end()) next.push_back(key);
    std::vector<std::string> sortedIDs = optionIDs;
    std::sort(sortedIDs.begin(), sortedIDs.end());
    next.insert(next.end(), sortedIDs.begin(), sortedIDs.end());
    return WindowDisplaySelection::sanitizedIDs(next);
}

}  // namespace window_picker
}  // namespace corvane
