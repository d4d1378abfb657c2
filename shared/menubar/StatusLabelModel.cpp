/*
 * Turns a snapshot of the providers, the budget and the preferences into the cells of the menu-bar
 * label. StatusLabelInput::of copies what is needed from the store, so everything after it works
 * on values and takes the moment from the input. StatusLabelModel::make first settles which
 * windows the label shows, then chooses one layout by a fixed precedence, and Builder makes each
 * cell of it. Window, figure and budget cells run their texts through applyFormat, which gives
 * them the chosen label format; chips take theirs from chipValue, where hidden money is replaced.
 */
#include "shared/menubar/StatusLabelModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "shared/kit/WidgetTexts.h"
#include "shared/menubar/MenuBarProviderSelection.h"
#include "shared/model/CurrencyFX.h"
#include "shared/model/ProviderFailure.h"
#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/naming/ShortWindowLabels.h"
#include "shared/store/ProviderStore.h"
#include "shared/today/TodayCapacityRows.h"
#include "shared/today/TodayInputBuilders.h"

namespace corvane {

namespace {

// A translated text with one printf-style specifier filled after the lookup.
std::string filled(const char* english, const char* specifier, const std::string& value) {
    return menubar_money::filledTranslation("MenuBarLabel", english, specifier, value);
}

// The pointer leads into the vector passed in, so it lasts no longer than that vector stays
// unchanged. With two providers of one slug the first wins; an unknown slug gives null.
const Provider* firstWithSlug(const std::vector<Provider>& providers, const std::string& slug) {
    for (const auto& provider : providers)
        if (provider.slug == slug) return &provider;
    return nullptr;
}

// Accepts the null that firstWithSlug may return, so the two can be chained without a check
// between them. Null also stands for a window the provider has no state for.
const UsageState* windowState(const Provider* provider, const std::string& window) {
    if (!provider) return nullptr;
    auto it = provider->windowStates.find(window);
    return it == provider->windowStates.end() ? nullptr : &it->second;
}

// The window's short label among its provider's windows; a window of no
// known provider has no others to be told from.
std::string shortWindowName(const Provider* provider, const std::string& window) {
    return provider ? ShortWindowLabels::of(*provider, window) : ShortWindowLabels::of({window, {}, {}}, {});
}

// The lookup ignores spaces around the slug, but a slug without a canonical key comes back exactly
// as given, not trimmed.
std::string canonicalKey(const std::string& slug) {
    const auto trimmed = QString::fromStdString(slug).trimmed().toStdString();
    return CanonicalWindowIdentity::providerKey(trimmed).value_or(slug);
}

}  // namespace

// Copies the store's values, so a later change in the store does not reach a label being built.
// The time zone is not taken from the store: it keeps the input's default unless the caller sets
// it.
StatusLabelInput StatusLabelInput::of(const ProviderStore& store, std::optional<WindowDisplaySelection> selection,
                                      Date now) {
    StatusLabelInput input;
    input.providers = store.providers();
    input.monthlyBudgetUSD = store.monthlyBudgetUSD();
    input.budgetMonitoringEnabled = store.budgetMonitoringEnabled();
    input.privacy = store.privacy();
    input.displayCurrency = ProviderStore::displayCurrency();
    input.windowSelection = std::move(selection);
    input.refreshIntervalMin = store.refreshIntervalMin();
    input.now = now;
    return input;
}

namespace MenuBarLabel {

std::string percentText(double fraction) { return shownPercentText(fraction).toStdString(); }

KitColor menuBarTint(MenuBarColorTheme theme, double fraction, const MenuBarPreferences& prefs) {
    switch (theme) {
        case MenuBarColorTheme::monochrome: return KitColor::secondary;
        case MenuBarColorTheme::accent: return KitColor::accent;
        case MenuBarColorTheme::trafficLight: break;
    }
    if (fraction < prefs.coloringGreenUntil()) return KitColor::accent;
    if (fraction < prefs.coloringOrangeUntil()) return KitColor::accentSecondary;
    return KitColor::systemRed;  // also NaN, which compares false above
}

// For callers without preferences of their own: the limits come from the shared instance. Builder
// uses the other overload, so that a label made from given preferences is coloured by those same
// ones.
KitColor menuBarTint(MenuBarColorTheme theme, double fraction) {
    return menuBarTint(theme, fraction, MenuBarPreferences::shared());
}

bool needsAttention(const std::vector<Provider>& providers) { return !ProviderFailure::failing(providers).empty(); }

// The window argument is ignored, so one provider's windows share one name. A slug not listed is
// shown as it is.
std::string labelProviderName(const std::string& slug, const std::optional<std::string>&) {
    if (slug == "claude-subscription") return "Claude";
    // The subscription by its display name, its Codex windows too; the API
    // account is another thing and keeps its "API".
    if (slug == "chatgpt-subscription" || slug == "openai") return "OpenAI";
    if (slug == "openai-api") return "OpenAI API";
    if (slug == "anthropic") return "Anthropic";
    if (slug == "gemini") return "Gemini";
    return slug;
}

// Slugs are compared whole, so one that is not listed, openai-api among them, gets the dotted
// circle.
std::string symbolName(const std::string& slug) {
    if (slug == "claude-subscription" || slug == "anthropic") return "sparkle";
    if (slug == "chatgpt-subscription" || slug == "openai") return "atom";
    if (slug == "gemini") return "diamond";
    return "circle.dotted";
}

// An unknown provider, an unknown window and a window without a direct percentage all give 0,
// which a caller cannot tell from a window that is really unused.
double pinnedWindowFraction(const std::string& slug, const std::string& window,
                            const std::vector<Provider>& providers) {
    const UsageState* state = windowState(firstWithSlug(providers, slug), window);
    if (!state || !state->directPercent) return 0;
    return MenuBarPreferences::clampedFraction(*state->directPercent);
}

// Fills the template's context from one of two sources. With a direct percentage the count is
// derived from it: 0.42 of a limit of 200 gives current 84 and remaining 116. Without one the
// ratio is derived from the count: 50 of 200 gives 0.25.
std::string customTemplateText(const std::string& slug, const std::string& window, const UsageState& state,
                               const Provider& provider, const MenuBarPreferences& prefs, Date now) {
    // Stays in force when no cap carries this label, so a count derived from a direct percentage
    // then reads as a percentage: 0.42 gives 42.
    double limit = 100;
    for (const auto& cap : provider.multiWindowLimits())
        if (cap.label == window) {
            limit = static_cast<double>(cap.limit);
            break;
        }
    double current = 0;
    double ratio = 0;
    if (state.directPercent) {
        ratio = MenuBarPreferences::clampedFraction(*state.directPercent);
        current = ratio * limit;
    } else {
        current = static_cast<double>(state.current);
        // A limit below 1 would divide by zero or blow the ratio up, so it counts as nothing used.
        ratio = limit < 1 ? 0 : MenuBarPreferences::clampedFraction(current / limit);
    }
    // Remaining stops at 0, so a count above the limit, say 120 of 100, does not show as -20.
    TemplateContext context{
        .slug = slug,
        .window = window,
        .pctRatio = ratio,
        .current = current,
        .limit = limit,
        .remaining = std::max(limit - current, 0.0),
        .daysLeft = daysUntilReset(state.resetAt, now),
    };
    return MenuBarPreferences::renderCustomTemplate(prefs.customTemplate(), context);
}

// Counts started days, so any time left at all is at least one day: an hour gives 1, exactly 24
// hours give 1, 25 hours give 2. A reset that is due or past gives 0, while an unknown reset time
// stays empty and is not mistaken for one.
std::optional<int> daysUntilReset(const std::optional<Date>& date, Date now) {
    if (!date) return std::nullopt;
    const double seconds = std::chrono::duration<double>(*date - now).count();
    if (!(seconds > 0)) return 0;
    return static_cast<int>(std::ceil(seconds / 86400));
}

// Today is not counted: 10 April gives 20 and 30 April gives 0. The zone decides which day it is,
// so near midnight two zones can give different results, even different months.
int remainingDaysInMonth(Date now, const QTimeZone& zone) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const QDate today = QDateTime::fromMSecsSinceEpoch(ms, zone).date();
    if (!today.isValid()) return 0;
    return std::max(today.daysInMonth() - today.day(), 0);
}

std::vector<Provider> menuBarProviders(const std::vector<Provider>& providers, const MenuBarPreferences& prefs) {
    std::vector<Provider> out;
    for (const auto& provider : providers)
        if (provider.enabled && !prefs.hiddenProviderSlugs().count(provider.slug)) out.push_back(provider);
    return out;
}

std::vector<WindowDisplayCatalogEntry> labelWindowCatalog(const std::vector<Provider>& providers, Date now) {
    // The Today input keeps the enabled providers only; the catalogue holds
    // names alone, so no horizon changes it.
    return TodayInput::fromLocalProviders(providers, now, {}, provider_data_availability::defaultLocalStalenessHorizon)
        .windowDisplayCatalog();
}

// Without a window selection the pinned windows of the preferences are taken as they are. With
// one, the Today capacity rows decide which windows appear and in what order, and each row is then
// traced back to a provider's slug and window label, the pair by which the cells look up their
// figures.
std::vector<PinnedWindow> labelWindows(const StatusLabelInput& input, const MenuBarPreferences& prefs) {
    if (!input.windowSelection) return prefs.visiblePinnedWindows();
    // Disabled providers stay in this list although they bring no rows: one that shares a
    // canonical key with an enabled provider still makes that key ambiguous. The pointers lead
    // into input.providers, which does not change here.
    std::vector<const Provider*> unhidden;
    std::vector<Provider> enabled;
    for (const auto& provider : input.providers) {
        if (prefs.hiddenProviderSlugs().count(provider.slug)) continue;
        unhidden.push_back(&provider);
        if (provider.enabled) enabled.push_back(provider);
    }
    const TodayInput today = TodayInput::fromLocalProviders(
        enabled, input.now, {}, provider_data_availability::localStalenessHorizon(input.refreshIntervalMin));
    std::vector<PinnedWindow> out;
    for (const auto& row : TodayCapacityPolicy::rows(today, input.now, TodayCapacityPolicy::defaultRowLimit,
                                                     input.windowSelection)) {
        // Counts the windows accepted, not the rows read, so a row skipped below leaves its place
        // to a later one.
        if (out.size() == maximumWindows) break;
        // Without its raw label a row cannot be found again in the provider's window states.
        if (!row.window.rawLabel) continue;
        // A key two providers share cannot say which of them is meant.
        const Provider* match = nullptr;
        int matches = 0;
        for (const Provider* provider : unhidden)
            if (canonicalKey(provider->slug) == row.providerKey) {
                match = provider;
                ++matches;
            }
        // The window must also have a state at the matched provider, or its cell would show 0% for
        // want of a figure. The provider's own slug is stored, not the canonical key, because
        // later lookups compare slugs exactly.
        if (matches != 1 || !match->windowStates.count(*row.window.rawLabel)) continue;
        out.push_back(PinnedWindow{match->slug, *row.window.rawLabel});
    }
    return out;
}

// Gives a chip its long text, its fraction for the tint and its short text. Amounts go through the
// money helper, which is where hiding takes effect; a new chip that writes an amount must do the
// same, or the amount would show while money is hidden.
ChipValue chipValue(MenuBarSystemChip chip, const StatusLabelInput& input, const MenuBarPreferences& prefs) {
    const auto figures = MenuBarBudgetFigures::of(input.providers, input.monthlyBudgetUSD,
                                                  input.budgetMonitoringEnabled, input.displayCurrency);
    // The label keeps the budget's share under menu-bar hiding (a share is
    // no amount); hiding the budget removes it.
    const bool budgetShown = figures.active && !input.privacy.hideBudget;
    const bool moneyHidden = MenuBarMoneyPrivacy::of(input.privacy).moneyHidden;
    // When money is hidden the caller's fraction is dropped along with both texts: the chip falls
    // back to the budget's share, or to 0 without a shown budget, so its colour does not follow
    // the hidden amount either.
    auto money = [&](std::string text, std::string shortText, double fraction) {
        if (!moneyHidden) return ChipValue{std::move(text), fraction, std::move(shortText)};
        const auto standIn = menubar_money::hiddenAmountText(figures, !input.privacy.hideBudget, false);
        return ChipValue{standIn, budgetShown ? figures.fraction : 0, standIn};
    };
    const double ratio = budgetShown ? figures.fraction : 0;
    // An amount's part of the whole budget: 30 of a budget of 120 gives 0.25. A budget of zero, or
    // one not shown, gives 0 rather than a division by zero.
    auto ofBudget = [&](double amount) { return budgetShown && figures.budget > 0 ? amount / figures.budget : 0; };
    // The label writes whole units.
    auto whole = [&](double amount) { return menubar_money::amount(figures, amount, CurrencyFX::MoneyDigits::whole); };
    const std::string spend = whole(figures.spend);

    switch (chip) {
        case MenuBarSystemChip::budgetTotalDollar: return money(spend, spend, ratio);
        // The share bypasses the money helper, since it stays visible when amounts are hidden.
        // Without a shown budget there is no share, and the chip writes the spend instead, with
        // fraction 0.
        case MenuBarSystemChip::budgetTotalPercent:
            if (budgetShown) {
                const auto share = percentText(figures.share);
                return {share, figures.fraction, share};
            }
            return money(spend, spend, 0);
        case MenuBarSystemChip::budgetRemainingDollar: {
            if (!budgetShown) return money(spend, spend, 0);
            // The test for being over and the amount left both come from this one standing, so the
            // wording and the figure rest on the same numbers.
            const auto standing = figures.standing(CurrencyFX::MoneyDigits::whole);
            if (standing.isOver()) {
                const std::string over = standing.overAmountText(figures.currency).toStdString();
                return money(BudgetTexts::overBy(QString::fromStdString(over)).toStdString(), "+" + over,
                             figures.fraction);
            }
            // The difference is taken in the currency's minor units and only then written as
            // money: 10000 less 6000 leaves 4000, which is 40 in a currency with cents.
            const std::string left = CurrencyFX::moneyTextOfMinorUnits(standing.budgetMinor - standing.spendMinor,
                                                                       figures.currency, CurrencyFX::MoneyDigits::whole)
                                         .toStdString();
            // The fraction is the part already spent, not the part left, so the colour moves
            // towards red as the amount shrinks.
            return money(filled("%@ left", "%@", left), left, figures.fraction);
        }
        case MenuBarSystemChip::apiSpendTotalDollar:
            return money(filled("API %@", "%@", whole(figures.api)), whole(figures.api), ofBudget(figures.api));
        case MenuBarSystemChip::subscriptionsTotalDollar:
            return money(filled("Subs %@", "%@", whole(figures.subscriptions)), whole(figures.subscriptions),
                         ofBudget(figures.subscriptions));
        case MenuBarSystemChip::daysLeftInMonth: {
            // Day counts are no amounts, so they skip the money helper and show even when money is
            // hidden. Their fraction is 0, which leaves the tint at its lowest step.
            const int left = remainingDaysInMonth(input.now, input.timeZone);
            // The month's last day is not "0d left": most of it is still to come.
            if (left == 0) {
                const auto last = QCoreApplication::translate("MenuBarLabel", "last day").toStdString();
                return {last, 0, last};
            }
            const auto days = std::to_string(left);
            return {filled("%dd left", "%d", days), 0, days + "d"};
        }
        case MenuBarSystemChip::mostRecentChange: {
            const auto& change = prefs.mostRecentlyChanged();
            if (!change) return {"\u0394 \u2014", 0, "\u0394"};
            const double f = MenuBarPreferences::clampedFraction(change->currentPct);
            // A change of exactly zero gets the upward arrow.
            const std::string arrow = change->deltaPct >= 0 ? "\u2191" : "\u2193";
            return {labelProviderName(change->slug, change->window) + " " + percentText(f) + " " + arrow, f,
                    percentText(f) + arrow};
        }
    }
    // Reached by a chip value that has no case above; it yields an empty text and fraction.
    return {};
}

}  // namespace MenuBarLabel

namespace {

using namespace MenuBarLabel;
using Cell = StatusLabelCell;

// Makes single cells and keeps no state between them. It holds references only, so the input and
// the preferences must outlive it, as they do in make.
struct Builder {
    const StatusLabelInput& input;
    const MenuBarPreferences& prefs;

    KitColor tint(double f) const { return menuBarTint(prefs.colorTheme(), f, prefs); }

    // The look the label format gives one cell: a dot alone, the figure alone
    // in the tint, a dot and the short or the long text, the symbol and the
    // figure, or the custom template's text.
    struct FormatTexts {
        std::string shortText;   // the short label
        std::string longText;    // the long label
        std::string figure;      // percent only, symbol
        std::string symbol;
        std::string templated;   // the custom template
        double dotDiameter = 6;  // beside a text
    };
    // The cell's tint must be final before this call, because the dots copy it. The cell starts
    // with the short label as its text and tooltip, and each format changes only what differs. The
    // tooltip stays filled even for a dot alone, which otherwise carries no text.
    void applyFormat(Cell& cell, const FormatTexts& t) const {
        cell.dot.reset();
        cell.symbol.reset();
        cell.textTinted = false;
        cell.shortText = t.figure;
        cell.text = cell.toolTipText = t.shortText;
        switch (prefs.format()) {
            case MenuBarFormat::dotOnly:
                cell.dot = StatusLabelDot{8, cell.tint};
                cell.text.clear();
                cell.shortText.clear();
                break;
            case MenuBarFormat::percentOnly:
                cell.text = t.figure;
                cell.textTinted = true;
                break;
            case MenuBarFormat::shortLabel: cell.dot = StatusLabelDot{t.dotDiameter, cell.tint}; break;
            case MenuBarFormat::longLabel:
                cell.dot = StatusLabelDot{t.dotDiameter, cell.tint};
                cell.text = cell.toolTipText = t.longText;
                break;
            case MenuBarFormat::symbol:
                cell.symbol = t.symbol;
                cell.text = t.figure;
                break;
            case MenuBarFormat::customTemplate:
                cell.dot = StatusLabelDot{t.dotDiameter, cell.tint};
                cell.text = cell.toolTipText = t.templated;
                break;
        }
    }

    // The month's spend (or its share of the budget when money is hidden),
    // after a dot that turns to the secondary accent while a provider fails.
    // It takes the label format as the window cells do; the short label (the
    // default) and the template keep the dot and the figure.
    Cell budgetTotal() const {
        const auto figures = MenuBarBudgetFigures::of(input.providers, input.monthlyBudgetUSD,
                                                      input.budgetMonitoringEnabled, input.displayCurrency);
        const bool attention = needsAttention(input.providers);
        const bool moneyHidden = MenuBarMoneyPrivacy::of(input.privacy).moneyHidden;
        const bool shareShown = figures.active && !input.privacy.hideBudget;
        Cell cell;
        cell.kind = Cell::Kind::budgetTotal;
        cell.tint = attention ? KitColor::accentSecondary : KitColor::accent;
        cell.fraction = figures.fraction;
        const std::string amount =
            moneyHidden ? menubar_money::hiddenAmountText(figures, !input.privacy.hideBudget, false)
                        : menubar_money::amount(figures, figures.spend, CurrencyFX::MoneyDigits::whole);
        FormatTexts t;
        t.shortText = t.figure = t.templated = amount;
        t.longText = menubar_money::filledTranslation("MenuBarLabel", "Spent this month %s", "%s", amount);
        t.symbol = menubar_system_chip::symbol(MenuBarSystemChip::budgetTotalDollar);
        t.dotDiameter = attention ? 7.0 : 6.0;
        if (prefs.format() == MenuBarFormat::percentOnly && shareShown) {
            // The figure alone: the budget's share, in the colour of that share.
            t.figure = percentText(figures.share);
            // A failing provider's colour takes precedence over the colour of the share. This has
            // to come before applyFormat, which copies the tint into the dots.
            if (!attention) cell.tint = tint(figures.fraction);
        }
        applyFormat(cell, t);
        return cell;
    }

    // The specific-window and most-recent-change figure: an 8 pt dot and the
    // window written out (or through the template).
    Cell figure(Cell::Kind kind, const std::string& slug, const std::string& window, double f, const Provider* provider,
                const UsageState* state, const std::string& suffix) const {
        Cell cell;
        cell.kind = kind;
        cell.fraction = f;
        cell.tint = tint(f);
        const std::string name = labelProviderName(slug, window);
        FormatTexts t;
        t.shortText = name + " " + shortWindowName(provider, window) + " " + percentText(f) + suffix;
        t.longText = name + " " + window + " " + percentText(f) + suffix;
        // A suffix begins with a space that separates it in the longer texts. The bare figure
        // drops it, so " ↑" after 42% gives "42%↑"; the check keeps substr away from an empty
        // suffix.
        t.figure = percentText(f) + (suffix.empty() ? "" : suffix.substr(1));
        t.symbol = symbolName(slug);
        // The template needs the provider's caps and the window's state. A recorded change may
        // name a provider or window that is no longer there, and then the short text stands in.
        t.templated = provider && state ? customTemplateText(slug, window, *state, *provider, prefs, input.now) : t.shortText;
        t.dotDiameter = 8;
        applyFormat(cell, t);
        cell.window = PinnedWindow{slug, window};
        return cell;
    }

    // Empty when the chosen provider is absent or hidden, or its window has no direct percentage;
    // make then shows the budget total instead of a misleading 0%.
    std::optional<Cell> specificWindow() const {
        const Provider* provider = nullptr;
        for (const auto& p : input.providers)
            if (p.slug == prefs.specificProviderSlug() && !prefs.hiddenProviderSlugs().count(p.slug)) {
                provider = &p;
                break;
            }
        const UsageState* state = windowState(provider, prefs.specificWindowLabel());
        if (!state || !state->directPercent) return std::nullopt;
        return figure(Cell::Kind::specificWindow, provider->slug, prefs.specificWindowLabel(),
                      MenuBarPreferences::clampedFraction(*state->directPercent), provider, state, "");
    }

    // The percentage comes from the recorded change, not from the provider's current state, so the
    // cell can be made even when the provider is gone. Only a missing record or a hidden provider
    // gives nothing.
    std::optional<Cell> mostRecentChange() const {
        const auto& change = prefs.mostRecentlyChanged();
        if (!change || prefs.hiddenProviderSlugs().count(change->slug)) return std::nullopt;
        const Provider* provider = firstWithSlug(input.providers, change->slug);
        return figure(Cell::Kind::mostRecentChange, change->slug, change->window,
                      MenuBarPreferences::clampedFraction(change->currentPct), provider,
                      windowState(provider, change->window), change->deltaPct >= 0 ? " \u2191" : " \u2193");
    }

    // Unlike specificWindow, this makes a cell in any case: a pinned window without a figure keeps
    // its place in the label and reads 0%.
    Cell window(const PinnedWindow& w) const {
        const Provider* provider = firstWithSlug(input.providers, w.slug);
        const UsageState* state = windowState(provider, w.window);
        const double f = pinnedWindowFraction(w.slug, w.window, input.providers);
        const std::string pct = percentText(f);
        const std::string name = labelProviderName(w.slug, w.window);
        Cell cell;
        cell.kind = Cell::Kind::window;
        cell.window = w;
        cell.fraction = f;
        cell.tint = tint(f);
        // Uses the limit where the traffic-light theme turns red, but under every theme, so a
        // window can be hot while its tint is monochrome.
        cell.hot = f >= prefs.coloringOrangeUntil();
        FormatTexts t;
        t.shortText = name + " " + shortWindowName(provider, w.window) + " " + pct;
        t.longText = name + " " + w.window + " " + pct;
        t.figure = pct;
        t.symbol = symbolName(w.slug);
        t.templated = provider && state ? customTemplateText(w.slug, w.window, *state, *provider, prefs, input.now)
                                        : name + " " + pct;
        applyFormat(cell, t);
        // The written-out window stays the tooltip of the figure-only formats.
        if (prefs.format() != MenuBarFormat::longLabel && prefs.format() != MenuBarFormat::customTemplate)
            cell.toolTipText = t.shortText;
        return cell;
    }

    // Starts from the window's cell to get the same tint and fraction, then undoes whatever the
    // label format added, since compact dots look alike in every format. The tooltip is rewritten
    // as well, because the long format or a template would have left its own text there.
    Cell dot(const PinnedWindow& w) const {
        Cell cell = window(w);
        cell.kind = Cell::Kind::dot;
        cell.dot = StatusLabelDot{8, cell.tint};
        cell.symbol.reset();
        cell.text.clear();
        cell.textTinted = cell.hot = false;
        cell.shortText.clear();
        cell.toolTipText = labelProviderName(w.slug, w.window) + " " +
                           shortWindowName(firstWithSlug(input.providers, w.slug), w.window) + " " +
                           percentText(cell.fraction);
        return cell;
    }

    // Chips do not go through applyFormat: whatever the label format, they keep their symbol and
    // both texts.
    Cell chip(MenuBarSystemChip c) const {
        const auto value = chipValue(c, input, prefs);
        Cell cell;
        cell.kind = Cell::Kind::chip;
        cell.chip = c;
        cell.fraction = value.fraction;
        cell.tint = tint(value.fraction);
        cell.symbol = menubar_system_chip::symbol(c);
        cell.text = cell.toolTipText = value.text;
        cell.shortText = value.shortText;
        return cell;
    }
};

}  // namespace

// The layouts are tried in order: compact dots, the single figure or budget total when there is
// nothing to list, cycling, pinned windows, and last the chips. Exactly one is used, so pinned
// windows without cycling leave the chips out.
StatusLabelModel StatusLabelModel::make(const StatusLabelInput& input, const MenuBarPreferences& prefs) {
    const Builder build{input, prefs};
    StatusLabelModel model;
    model.labelWindows = MenuBarLabel::labelWindows(input, prefs);
    // The reading time covers only the enabled providers that are not hidden, whereas the problems
    // below are gathered from the whole list, so a provider hidden from the menu bar can still be
    // reported.
    model.dataReadAt = oldestSourceReadAt(menuBarProviders(input.providers, prefs));
    for (const auto& line : providerFailureLines(ProviderFailure::failing(input.providers)))
        model.problems.push_back(line.toStdString());
    const auto& windows = model.labelWindows;
    const auto& chips = prefs.systemChips();
    auto budget = [&] {
        model.kind = StatusLabelContentKind::budgetTotal;
        model.cells = {build.budgetTotal()};
    };

    // Dots need at least one window. With none, the setting has no effect and the layouts below
    // apply, so the label does not end up empty.
    if (prefs.compactDotsEnabled() && !windows.empty()) {
        model.kind = StatusLabelContentKind::compactDots;
        for (std::size_t i = 0; i < windows.size() && i < maximumDots; ++i) model.cells.push_back(build.dot(windows[i]));
    } else if (windows.empty() && chips.empty()) {
        std::optional<Cell> cell;
        if (prefs.displayMode() == MenuBarDisplayMode::specificWindow) cell = build.specificWindow();
        if (prefs.displayMode() == MenuBarDisplayMode::mostRecentChange) cell = build.mostRecentChange();
        if (!cell) {
            // The display mode asks for no single window, or the one it asks for cannot be shown;
            // the budget total can always be made.
            budget();
            return model;
        }
        model.kind = cell->kind == Cell::Kind::specificWindow ? StatusLabelContentKind::specificWindow
                                                              : StatusLabelContentKind::mostRecentChange;
        model.cells = {*cell};
    } else if (prefs.cyclingEnabled()) {
        const std::size_t n = windows.size() + chips.size();
        // Windows come first, then chips, in one ring. With 2 windows and 3 chips, index 3 shows
        // the second chip and index 6 wraps to 1, the second window. A negative index counts as 0.
        // The branch above has taken the case of no items at all, so n is at least 1 here.
        const auto i = static_cast<std::size_t>(std::max(prefs.cyclingIndex(), 0)) % n;
        model.kind = StatusLabelContentKind::cyclingItem;
        model.cyclingPosition = i;
        model.cells = {i < windows.size() ? build.window(windows[i]) : build.chip(chips[i - windows.size()])};
    } else if (!windows.empty()) {
        model.kind = StatusLabelContentKind::pinnedWindows;
        for (const auto& w : windows) model.cells.push_back(build.window(w));
    } else {
        model.kind = StatusLabelContentKind::systemChips;
        for (auto c : chips) model.cells.push_back(build.chip(c));
    }
    return model;
}

// Joins the tooltips rather than the visible texts, because a dot has no text of its own. Two
// spaces separate the cells, as one already separates the words inside a cell.
std::string StatusLabelModel::line() const {
    std::string out;
    for (const auto& cell : cells) {
        if (!out.empty()) out += "  ";
        out += cell.toolTipText;
    }
    return out;
}

}  // namespace corvane
