/*
 * Turns the store's figures, the preferences and the privacy settings into plain records of
 * finished texts, tints and fractions for the menu bar popover. Providers are narrowed first by
 * being enabled, not hidden and having figures, then by the chosen filter chip, and the layout
 * functions work on the list they are handed. List lines, bento tiles and the gauge treat a window
 * alike: readings are limited to 0 to 1, and one whose reset has passed no longer counts as
 * current use. Money texts take the display currency either from the input or from ProviderStore.
 */
#include "shared/menubar/PopoverModel.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "shared/analytics/ProviderWindowRowsPresentation.h"
#include "shared/kit/PaceBar.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/CreditsText.h"
#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/naming/ProviderMetricDescriptor.h"
#include "shared/naming/ShortWindowLabels.h"
#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/store/ProviderStore.h"

namespace corvane::MenuBarPopover {

namespace {

// The translation context shared by tr and filled. The English texts are the lookup keys, so
// rewording one here detaches its existing translations.
constexpr const char* kContext = "MenuBarPopover";

std::string tr(const char* english) { return QCoreApplication::translate(kContext, english).toStdString(); }

// The specifier must be spelled as it stands in the English text, "%@" or "%lld" here, since it
// marks where the value goes in the translated sentence.
std::string filled(const char* english, const char* specifier, const std::string& value) {
    return menubar_money::filledTranslation(kContext, english, specifier, value);
}

// Points into the provider's own map, so the result is good only while that provider lives and its
// windowStates are unchanged. Null means the label has no state.
const UsageState* stateOf(const Provider& provider, const std::string& label) {
    auto it = provider.windowStates.find(label);
    return it == provider.windowStates.end() ? nullptr : &it->second;
}

// A length reported with the state wins; only without one is the length worked out from the label.
// The result may still be empty.
std::optional<double> windowLengthOf(const UsageState* state, const std::string& label) {
    if (state && state->limitWindowSeconds) return double(*state->limitWindowSeconds);
    return WindowPace::windowLength(label);
}

// A missing, infinite or NaN value becomes 0, and 1.3 becomes 1. The finite test comes first
// because std::clamp passes NaN through. Callers that must tell "unknown" from "zero" have to keep
// the optional as well.
double clamped(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return 0;
    return std::clamp(*value, 0.0, 1.0);
}

KitColor paceTint(const WindowPace::Result& pace) { return pace_progress_bar::tint(pace.deltaPercent, !pace.isAhead()); }

// The search resumes where the part was cut out, so neighbouring copies go too. The part must not
// be empty: an empty one matches at the same place again and the loop would not end.
std::string removingAll(std::string text, const std::string& part) {
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
    return text;
}

std::string percentOf(double fraction) { return MenuBarLabel::percentText(fraction); }

}  // namespace

// The common gate for what the popover shows. It keeps the given order and returns copies, so
// later changes to the result leave the store alone.
std::vector<Provider> visibleProviders(const std::vector<Provider>& providers, const MenuBarPreferences& prefs) {
    std::vector<Provider> out;
    for (const auto& p : providers) {
        if (!p.enabled || prefs.hiddenProviderSlugs().count(p.slug)) continue;
        // An API account needs a month-to-date spend, where a known 0 is enough; other kinds need
        // at least one window state. A provider without figures is left out here, which is why
        // expiredSignIns does not start from this list.
        if (p.kind == ProviderKind::api ? !p.apiSpendMTD : p.windowStates.empty()) continue;
        out.push_back(p);
    }
    return out;
}

// Visibility is applied before the selection, so choosing a hidden provider's chip does not bring
// it back.
std::vector<Provider> filteredProviders(const PopoverInput& input, const MenuBarPreferences& prefs) {
    return MenuBarProviderSwitcher::filtered(visibleProviders(input.store.providers, prefs), input.selection);
}

// Expects a list that passed visibleProviders. Subscriptions in it have window states already, so
// in practice this drops the API accounts that have spend but neither windows nor a wallet.
std::vector<Provider> quotaRailProviders(const std::vector<Provider>& visible) {
    std::vector<Provider> out;
    for (const auto& p : visible)
        if (!p.windowStates.empty() || p.quotaWallet) out.push_back(p);
    return out;
}

std::string coreVersionText(const std::string& libraryVersion) { return "core " + libraryVersion; }

std::string attentionText(bool needsAttention) {
    return needsAttention ? tr("Some providers need attention") : tr("All providers up to date");
}

// ---- filter strip ----

std::string shortName(const Provider& provider) {
    const auto& slug = provider.slug;
    if (slug == "claude-subscription") return "Claude";
    // The provider's own name, whole: a name cut to "OpenAI AP" names nothing.
    return provider.displayName;
}

// The lower bound belongs to the higher step: 0.49 is accent, 0.5 is already warning, and 0.8 is
// red. Shared by the filter chips, the budget bar and the quota rail.
KitColor usageTint(double fraction) {
    if (fraction < 0.5) return KitColor::accent;
    if (fraction < 0.8) return KitColor::warning;
    return KitColor::systemRed;
}

// Gives the highest single figure, not a sum. With an API spend of 30 against a budget of 100 and
// a subscription window at 0.62, the result is 0.62. Two API accounts at 30 each still give 0.3,
// not 0.6. An empty list gives 0.
double usageFraction(const std::vector<Provider>& providers, bool budgetMonitoringEnabled, double monthlyBudgetUSD) {
    double best = 0;
    for (const auto& p : providers) {
        double value = 0;
        if (p.kind == ProviderKind::api) {
            // The budget must be above 0 before it divides. Without monitoring or a budget, an API
            // account adds 0 and cannot set the highest figure.
            if (budgetMonitoringEnabled && monthlyBudgetUSD > 0) value = p.apiSpendMTD.value_or(0) / monthlyBudgetUSD;
        } else {
            for (const auto& [label, state] : p.windowStates)
                if (state.directPercent) value = std::max(value, *state.directPercent);
        }
        // A value that is not finite is left out here, because an infinite one would win the
        // comparison and be clamped to a full 1.
        if (std::isfinite(value)) best = std::max(best, value);
    }
    return std::clamp(best, 0.0, 1.0);
}

// The chips cover all visible providers whatever is selected; if they followed the selection,
// choosing one would take the others away.
std::vector<PopoverFilterChip> filterChips(const PopoverInput& input, const MenuBarPreferences& prefs) {
    const auto visible = visibleProviders(input.store.providers, prefs);
    const bool on = input.store.budgetMonitoringEnabled;
    const double budget = input.store.monthlyBudgetUSD;
    std::vector<PopoverFilterChip> chips;
    const double all = usageFraction(visible, on, budget);
    // The "All" chip comes first and is there even with no visible providers. It carries no slug,
    // and its usage text stays empty when there is nothing to take a highest from.
    chips.push_back({"square.grid.2x2", tr("All"), std::nullopt, input.selection.isAll(), all, usageTint(all),
                     visible.empty() ? std::string() : filled("Highest %@", "%@", percentOf(all))});
    for (const auto& p : visible) {
        // A list of one makes the fraction that provider's own. It is at most 1, so a spend of 130
        // against a budget of 100 is worded as the full budget, not more.
        const double f = usageFraction({p}, on, budget);
        std::string usage;
        if (p.kind != ProviderKind::api)
            usage = filled("%@ used", "%@", percentOf(f));
        else if (on && budget > 0)
            usage = filled("%@ of budget", "%@", percentOf(f));
        // An API account without an active budget gets an empty usage text, since its fraction of
        // 0 would measure nothing.
        chips.push_back({MenuBarLabel::symbolName(p.slug), shortName(p), p.slug,
                         input.selection == MenuBarProviderSelection::provider(p.slug), f, usageTint(f),
                         std::move(usage)});
    }
    return chips;
}

// ---- expired sign-ins ----

std::vector<PopoverSignInLine> expiredSignIns(const PopoverInput& input, const MenuBarPreferences& prefs) {
    std::vector<PopoverSignInLine> out;
    // A provider whose sign-in expired may have no figures at all, so it is
    // not among the visible providers.
    for (const auto& p : MenuBarProviderSwitcher::filtered(input.store.providers, input.selection)) {
        // The enabled and hidden tests of visibleProviders are repeated here because the loop runs
        // over the store's full list.
        if (!p.enabled || prefs.hiddenProviderSlugs().count(p.slug) || !p.hasExpiredSignIn()) continue;
        out.push_back({p.slug, shortName(p), tr("Sign-in expired"), tr("Sign in again"),
                       filled("Sign in to %@ again", "%@", p.displayName)});
    }
    return out;
}

// ---- burn-rate line ----

std::optional<PopoverBurnRateLine> burnRateLine(const PopoverInput& input, const MenuBarPreferences& prefs,
                                                HourlyUsageStore& history) {
    // Under a provider's chip the line is about that provider's first label
    // window: another provider's line would read as the chosen one's.
    StatusLabelInput labelInput = input.store;
    // The label windows are chosen from the selected providers only, on a copy of the store input,
    // so that the choice is not spent on providers that the chip filters out.
    labelInput.providers = MenuBarProviderSwitcher::filtered(input.store.providers, input.selection);
    auto windows = MenuBarLabel::labelWindows(labelInput, prefs);
    // Narrowing the input is not relied on alone: windows naming another slug are removed too.
    // Under "All" there is no slug and the list stays whole.
    if (const auto& slug = input.selection.slug())
        std::erase_if(windows, [&](const PinnedWindow& w) { return w.slug != *slug; });
    // From here on a missing piece ends in no line at all: no window, a slug not in the store, no
    // state under the label, or a state without a percent. Only the first window is used.
    if (windows.empty()) return std::nullopt;
    const auto& first = windows.front();
    const auto& providers = input.store.providers;
    auto provider = std::find_if(providers.begin(), providers.end(), [&](const Provider& p) { return p.slug == first.slug; });
    if (provider == providers.end()) return std::nullopt;
    const UsageState* state = stateOf(*provider, first.window);
    if (!state || !state->directPercent) return std::nullopt;
    // The same reading supplies both the text and the tint, so the two cannot disagree about the
    // rate.
    const auto result = WindowBurnRate::ofReading(history, provider->slug, first.window, *state, state->directPercent);
    return PopoverBurnRateLine{shortName(*provider) + " " + ShortWindowLabels::of(*provider, first.window),
                               result.displayText(input.store.now),
                               pace_progress_bar::tintFor(result)};
}

// ---- usage layouts ----

PopoverForm form(MenuBarContentStyle style, bool hasWindowSelection) {
    // The order of the tests decides: gauge wins even when windows are selected, and a selection
    // turns both compact and bento into the capacity card.
    if (style == MenuBarContentStyle::gauge) return PopoverForm::gauge;
    if (hasWindowSelection) return PopoverForm::capacityCard;
    return style == MenuBarContentStyle::bento ? PopoverForm::bento : PopoverForm::compact;
}

bool showsBudgetSummary(MenuBarContentStyle style) { return style != MenuBarContentStyle::gauge; }

std::vector<Provider> apiAccounts(const std::vector<Provider>& providers) {
    std::vector<Provider> out;
    for (const auto& p : providers)
        if (p.kind == ProviderKind::api) out.push_back(p);
    return out;
}

// How long a reading may age before it counts as stale depends on the refresh interval, so a slow
// refresh does not by itself make every provider look outdated.
TodayInput todayInput(const std::vector<Provider>& filtered, Date now, double refreshIntervalMin) {
    // The builder keeps the enabled providers only.
    return TodayInput::fromLocalProviders(filtered, now, {},
                                          provider_data_availability::localStalenessHorizon(refreshIntervalMin));
}

// Prefers the raw label for the window's name and falls back to its key when there is none. The
// key and the duration are passed along in both cases.
std::string capacityRowLabel(const TodayCapacityRow& row) {
    const auto provider = WindowLabelTaxonomy::providerLabel(row.displayName, row.providerKey);
    const auto& w = row.window;
    const auto window = WindowLabelTaxonomy::windowLabel(w.rawLabel.value_or(w.windowKey), w.windowKey, w.durationSeconds);
    return WindowLabelTaxonomy::joinedLabel(provider, window);
}

std::vector<TodayCapacityRow> capacityRows(const PopoverInput& input, const MenuBarPreferences& prefs) {
    // Only bento has its own row limit; each other style, gauge included, takes the compact one.
    const auto limit = prefs.contentStyle() == MenuBarContentStyle::bento ? bentoCapacityRows : compactCapacityRows;
    // A local copy, which the loop below edits. It must do so before the policy picks the rows,
    // since those carry the state set here. Only known values are turned stale; values in another
    // state keep it.
    TodayInput today = todayInput(filteredProviders(input, prefs), input.store.now, input.store.refreshIntervalMin);
    // A provider not read for longer than its refreshes allow shows its
    // figures as the last known good ones, not as current.
    for (auto& provider : today.providers)
        if (provider.availability == ProviderDataAvailability::stale)
            for (auto& window : provider.windows)
                if (window.usedState == TodayValueState::known) window.usedState = TodayValueState::stale;
    return TodayCapacityPolicy::rows(today, input.store.now, limit, input.store.windowSelection);
}

// ---- budget and spend ----

PopoverBudgetSummary budgetSummary(const StatusLabelInput& input) {
    using Digits = CurrencyFX::MoneyDigits;
    // Every amount, the bar and its subtitle come from this one set of figures, already in the
    // display currency, so the parts of the card agree with each other.
    const auto figures = MenuBarBudgetFigures::of(input.providers, input.monthlyBudgetUSD,
                                                  input.budgetMonitoringEnabled, input.displayCurrency);
    const auto hidden = MenuBarMoneyPrivacy::of(input.privacy);
    const auto standing = figures.standing(Digits::centsWhenFractional);
    PopoverBudgetSummary out;
    out.caption = figures.active ? tr("Monthly spend") : tr("Monthly costs");
    // With money hidden, hiddenAmountText writes the headline and is told whether the budget may
    // show. Otherwise an active, unhidden budget gives "spend / budget", and the last case gives
    // the spend alone. The spend has cents in both visible forms, while the budget has them only
    // when fractional.
    if (hidden.moneyHidden)
        out.headline = menubar_money::hiddenAmountText(figures, !hidden.budgetHidden, true);
    else if (figures.active && !input.privacy.hideBudget)
        out.headline = menubar_money::amount(figures, figures.spend, Digits::cents) + " / " +
                       menubar_money::amount(figures, figures.budget, Digits::centsWhenFractional);
    else
        out.headline = menubar_money::amount(figures, figures.spend, Digits::cents);
    // A remark about the price explains an amount, so it goes when the amounts are hidden. At most
    // one of warning and note is set.
    if (!hidden.moneyHidden) {
        switch (ProviderStore::subscriptionPriceNote(input.providers)) {
        case ProviderStore::PriceNote::notSet: out.warning = tr("(price not set)"); break;
        case ProviderStore::PriceNote::estimated: out.note = tr("(estimated price)"); break;
        case ProviderStore::PriceNote::none: break;
        }
    }
    // The bar and its tint are set only for an active budget that may be shown. With money hidden
    // but the budget visible the bar stays, and shareLine is told to leave out the amounts.
    if (figures.active && !hidden.budgetHidden) {
        out.bar = figures.fraction;
        out.barTint = usageTint(figures.share);
        out.subtitle = BudgetTexts::shareLine(standing, figures.currency, !hidden.moneyHidden).toStdString();
    } else if (hidden.moneyHidden) {
        out.subtitle = menubar_money::hiddenText;
    } else {
        // The two parts add up to the headline: cents wherever there are some.
        out.subtitle = filled("Subs %@", "%@", menubar_money::amount(figures, figures.subscriptions,
                                                                    Digits::centsWhenFractional)) +
                       " \u00B7 " +
                       filled("API %@", "%@", menubar_money::amount(figures, figures.api, Digits::centsWhenFractional));
    }
    return out;
}

// ---- provider list and bento tiles ----

namespace {
// An API account's spend in the display currency, to the cent.
std::string apiSpendText(double spendUSD) {
    // Spend is kept in US dollars and converted here. This function does not look at privacy, so
    // callers must settle that before they ask for the text.
    const std::string currency = ProviderStore::displayCurrency();
    return CurrencyFX::moneyText(CurrencyFX::convert(spendUSD, "USD", currency), currency,
                                 CurrencyFX::MoneyDigits::cents)
        .toStdString();
}
}  // namespace

namespace {
// "API key" with a stored key (what a person calls it), "no key" without.
PopoverTrailingLabel keyStateLabel(const Provider& provider) {
    using Kind = PopoverTrailingLabel::Kind;
    return provider.vaultKey ? PopoverTrailingLabel{Kind::apiKey, tr("API key"), {}}
                             : PopoverTrailingLabel{Kind::noKey, tr("no key"), {}};
}
}  // namespace

// The role is set by kind in any case; a brand colour is added beside it, not in its place.
PopoverColor providerAccentColor(const Provider& provider) {
    PopoverColor out;
    out.role = provider.kind == ProviderKind::api ? KitColor::systemGreen : KitColor::accent;
    if (provider.brandHex) out.custom = ColorHex::color(QString::fromStdString(*provider.brandHex));
    return out;
}

// The tests run from the most specific state to the plain price, and the first that fits returns.
// An API account never reaches the subscription price tests.
PopoverTrailingLabel providerTrailingLabel(const Provider& provider, const PrivacyMode& privacy) {
    using Kind = PopoverTrailingLabel::Kind;
    if (provider.kind == ProviderKind::api) {
        // Its amount this month, as the other rows show theirs.
        if (provider.apiSpendMTD && !MenuBarMoneyPrivacy::of(privacy).moneyHidden)
            return {Kind::price, apiSpendText(*provider.apiSpendMTD), {}};
        // Reached when the spend is unknown or hidden, so the row still says something about the
        // account without giving an amount.
        return keyStateLabel(provider);
    }
    // Comes before the missing price test: an unknown source asks for a price, whereas a missing
    // price with another source gives an empty label. It shows no amount, so privacy does not
    // matter yet.
    if (provider.monthlyPriceSource == MonthlyPriceSource::unknown) return {Kind::setPrice, tr("Set price"), {}};
    if (!provider.monthlyPriceUSD) return {};
    // Hidden money still leaves a "sub" mark, so the row reads as a paid subscription without its
    // price.
    if (MenuBarMoneyPrivacy::of(privacy).moneyHidden) return {Kind::price, "sub", {}};
    const std::string currency = ProviderStore::displayCurrency();
    const std::string price =
        CurrencyFX::moneyText(provider.monthlyPriceInDisplayCurrency(currency), currency, CurrencyFX::MoneyDigits::whole)
            .toStdString();
    PopoverTrailingLabel out{Kind::price, filled("%@/mo", "%@", price), {}};
    // Only a price taken from the catalog is marked as an estimate; the amount itself is formatted
    // the same way.
    if (provider.monthlyPriceSource == MonthlyPriceSource::catalogEstimate) out.estimate = tr("\u2248 estimate");
    return out;
}

// Builds one window's line from the cap's label, which is the key into the provider's states.
// Without a state the line is still built, with no known reading and no reset.
PopoverWindowLine windowLine(const Provider& provider, const PlanUsageCap& cap, const MenuBarPreferences& prefs,
                             const PrivacyMode& privacy, Date now) {
    const UsageState* state = stateOf(provider, cap.label);
    // Kept apart from the drawn percent: that turns a missing reading into 0, while the text and
    // the pace below must still know that it was missing.
    const std::optional<double> known = state ? state->directPercent : std::nullopt;
    PopoverWindowLine out;
    out.label = cap.label;
    out.percent = clamped(known);
    const auto providerName = WindowLabelTaxonomy::providerLabel(provider.displayName, provider.slug);
    const auto windowName = WindowLabelTaxonomy::windowLabel(cap.label, state ? state->windowKey : std::nullopt,
                                                             state ? state->limitWindowSeconds : std::nullopt);
    out.title = WindowLabelTaxonomy::joinedLabel(providerName, windowName);
    const std::optional<Date> resetAt = state ? state->resetAt : std::nullopt;
    // Resolved from the raw reading and the reset together, so the text can differ from the drawn
    // percent when a reading is missing or outdated.
    const auto shown = WidgetWindowUsagePresentation::resolve(known, resetAt, now);
    out.percentText = shown.percentText().toStdString();
    out.resetText = resetCountdownText(resetAt, now, ResetCountdownStyle::withClock).toStdString();
    const auto length = windowLengthOf(state, cap.label);
    // Past its reset the figure is of the cycle that ended: no bar, no pace.
    const bool awaiting = WidgetWindowUsagePresentation::awaitsRefresh(resetAt, now);
    // Must come before the pace and the tint, which both read the percent. Otherwise a finished
    // cycle at 0.9 would still colour the new one.
    if (awaiting) out.percent = 0;
    // The pace gets the limited percent, so a reading of 1.2 is judged as 1.0. It gets nothing for
    // a missing, non-finite or outdated reading; passing the 0 would claim that the window is
    // unused.
    const auto pace = WindowPace::evaluate(!awaiting && known && std::isfinite(*known)
                                               ? std::optional<double>(out.percent)
                                               : std::nullopt,
                                           resetAt, now, length);
    out.elapsed = WindowPace::elapsedFraction(resetAt, now, length);
    // Either privacy setting takes the bar away, but the percent and its text are still filled in.
    out.showsBar = !(privacy.hideOnMenuBar || privacy.hideBudget);
    out.paceText = pace.displayText();
    out.paceTint = paceTint(pace);
    out.percentTint = MenuBarLabel::menuBarTint(prefs.colorTheme(), out.percent, prefs);
    const auto& pins = prefs.pinnedWindows();
    // A pin matches on slug and label together, because two providers may use the same label.
    out.pinned = std::find(pins.begin(), pins.end(), PinnedWindow{provider.slug, cap.label}) != pins.end();
    // A pinned window stays enabled when the maximum is reached; otherwise a full set of pins
    // could not be undone. Only adding another is blocked.
    out.pinEnabled = out.pinned || pins.size() < MenuBarLabel::maximumWindows;
    // Named by the line it sits on: two providers' windows may share a label.
    out.pinAccessibleText = out.pinned ? filled("Unpin %@ from the tray", "%@", out.title)
                                       : filled("Pin %@ to the tray", "%@", out.title);
    return out;
}

namespace {

// Leaves the window list empty. providerList fills it, and a bento tile keeps its windows in a
// field of its own.
PopoverProviderRow rowHeader(const Provider& provider, const PrivacyMode& privacy) {
    return {provider.slug, provider.displayName, MenuBarLabel::symbolName(provider.slug),
            providerAccentColor(provider), providerTrailingLabel(provider, privacy), {}};
}

bool hasCaps(const Provider& p) { return p.kind == ProviderKind::subscription && !p.multiWindowLimits().empty(); }

}  // namespace

PopoverProviderList providerList(const std::vector<Provider>& providers, const MenuBarPreferences& prefs,
                                 const PrivacyMode& privacy, Date now) {
    PopoverProviderList out;
    out.header = filled("Enabled providers (%lld)", "%lld", std::to_string(providers.size()));
    // Looks at the whole list, while only the first rows are built, so the legend can appear
    // because of a provider beyond the cut.
    if (std::any_of(providers.begin(), providers.end(), hasCaps)) out.legend = tr("% used \u00B7 \u21BB time until reset");
    // Both the rows and the windows in each row are capped, and the given order decides which ones
    // stay.
    for (std::size_t i = 0; i < providers.size() && i < maximumProviderRows; ++i) {
        const auto& p = providers[i];
        auto row = rowHeader(p, privacy);
        if (hasCaps(p)) {
            const auto caps = p.multiWindowLimits();
            for (std::size_t c = 0; c < caps.size() && c < maximumRowWindows; ++c)
                row.windows.push_back(windowLine(p, caps[c], prefs, privacy, now));
        }
        out.rows.push_back(std::move(row));
    }
    // The header counts everyone and this line counts the rest: with a maximum of 6, a list of 8
    // would give "+ 2 more". The test also keeps the unsigned subtraction from wrapping.
    if (providers.size() > maximumProviderRows)
        out.more = filled("+ %lld more in Providers tab", "%lld", std::to_string(providers.size() - maximumProviderRows));
    return out;
}

// Follows the same window rules as windowLine, with shorter texts. The caps are not tested by kind
// again, because API accounts return before them.
PopoverBentoTile bentoTile(const Provider& provider, const MenuBarPreferences& prefs, const PrivacyMode& privacy,
                           Date now) {
    PopoverBentoTile out;
    out.header = rowHeader(provider, privacy);
    if (provider.kind == ProviderKind::api) {
        // The amount has its own line here: the header keeps the key's state.
        out.header.trailing = keyStateLabel(provider);
        // A dash stands for a hidden amount, so it cannot be mistaken for a spend of 0. A missing
        // spend, on the other hand, is shown as 0.
        out.monthToDate = MenuBarMoneyPrivacy::of(privacy).moneyHidden
                              ? std::string("\u2014")
                              : apiSpendText(provider.apiSpendMTD.value_or(0));
        return out;
    }
    const auto caps = provider.multiWindowLimits();
    for (std::size_t c = 0; c < caps.size() && c < maximumBentoWindows; ++c) {
        const auto& cap = caps[c];
        const UsageState* state = stateOf(provider, cap.label);
        const std::optional<double> known = state ? state->directPercent : std::nullopt;
        PopoverBentoWindow w;
        w.label = cap.label;
        w.shortLabel = ShortWindowLabels::of(provider, cap.label);
        const std::optional<Date> resetAt = state ? state->resetAt : std::nullopt;
        const bool awaiting = WidgetWindowUsagePresentation::awaitsRefresh(resetAt, now);
        // Past its reset the figure is of the cycle that ended, as in the list.
        w.percent = awaiting ? 0 : clamped(known);
        // After the reset the text says that a refresh is awaited instead of showing the zeroed
        // percent. A reading that is merely missing does read as 0 percent here, unlike in the
        // list.
        w.percentText = awaiting ? WidgetWindowUsagePresentation::awaitingRefresh().percentText().toStdString()
                                 : percentOf(w.percent);
        w.percentTint = MenuBarLabel::menuBarTint(prefs.colorTheme(), w.percent, prefs);
        const auto length = windowLengthOf(state, cap.label);
        // As in windowLine, nothing is passed for an unknown or outdated reading, so the 0 used
        // for drawing is not judged as real use.
        const auto pace = WindowPace::evaluate(!awaiting && known && std::isfinite(*known)
                                                   ? std::optional<double>(w.percent)
                                                   : std::nullopt,
                                               resetAt, now, length);
        // Cuts the lead words out of the pace text and keeps the rest. With no pace text the field
        // stays empty.
        if (auto text = pace.displayText()) w.paceText = removingAll(*text, WindowPace::paceLead().toStdString());
        w.paceTint = paceTint(pace);
        w.elapsed = WindowPace::elapsedFraction(resetAt, now, length);
        w.resetText = resetCountdownText(resetAt, now, ResetCountdownStyle::withClock).toStdString();
        out.windows.push_back(std::move(w));
    }
    return out;
}

// Takes the first tiles in the given order, and says nothing about those left out, unlike
// providerList.
std::vector<PopoverBentoTile> bentoTiles(const std::vector<Provider>& filtered, const MenuBarPreferences& prefs,
                                         const PrivacyMode& privacy, Date now) {
    std::vector<PopoverBentoTile> out;
    for (std::size_t i = 0; i < filtered.size() && i < maximumBentoTiles; ++i)
        out.push_back(bentoTile(filtered[i], prefs, privacy, now));
    return out;
}

// ---- gauge ----

std::string riskWindowCatalogID(const CorvaneBento::RiskWindow& window,
                                const std::vector<WindowDisplayCatalogEntry>& catalog) {
    // Catalog entries are matched by canonical provider key, so the slug is translated first; a
    // slug with no canonical key is used as it is.
    const std::string key = CanonicalWindowIdentity::providerKey(window.providerSlug).value_or(window.providerSlug);
    for (const auto& entry : catalog)
        if (entry.providerSlug == key && entry.label == window.label) return entry.id;
    // The fallback joins the untranslated slug and the label, for example
    // "claude-subscription:5h", so each window has some id to be matched by.
    return window.providerSlug + ":" + window.label;
}

std::vector<CorvaneBento::RiskWindow> orderRiskWindows(const std::vector<CorvaneBento::RiskWindow>& windows,
                                                       const WindowDisplaySelection& selection,
                                                       const std::vector<WindowDisplayCatalogEntry>& catalog) {
    // The selection handles ids only; this callback ties each risk window to the id that the
    // catalog gave it.
    return selection.applying(windows, [&](const CorvaneBento::RiskWindow& w) { return riskWindowCatalogID(w, catalog); });
}

std::vector<CorvaneBento::RiskWindow> rankedRiskWindows(const std::vector<CorvaneBento::RiskWindow>& windows,
                                                        const std::optional<WindowDisplaySelection>& selection,
                                                        const std::vector<WindowDisplayCatalogEntry>& catalog) {
    // The selection's order is the person's for lists; "most at risk" is a
    // claim about use, so it only says which windows count.
    return CorvaneBento::byRisk(selection ? orderRiskWindows(windows, *selection, catalog) : windows);
}

// Collects every window with a current reading, then ranks them. The order of the providers
// therefore does not decide which window leads.
std::vector<CorvaneBento::RiskWindow> riskWindows(const std::vector<Provider>& filtered,
                                                  const std::optional<WindowDisplaySelection>& selection, Date now) {
    std::vector<CorvaneBento::RiskWindow> out;
    for (const auto& p : filtered)
        for (const auto& cap : p.multiWindowLimits()) {
            const UsageState* state = stateOf(p, cap.label);
            // A window without a reading cannot be ranked by use, so it is left out instead of
            // entering as 0.
            if (!state || !state->directPercent) continue;
            // Past its reset it is at risk of nothing until a new reading comes.
            if (WidgetWindowUsagePresentation::awaitsRefresh(state->resetAt, now)) continue;
            // Use beyond the limit counts as full: 1.4 becomes 1.0, and -0.1 becomes 0.
            const double percent = *state->directPercent <= 0 ? 0 : std::min(*state->directPercent, 1.0);
            out.emplace_back(p.slug, p.displayName, cap.label, percent, state->resetAt, windowLengthOf(state, cap.label));
        }
    if (!selection) return rankedRiskWindows(out, std::nullopt, {});
    // The catalog is built from the same filtered providers as the windows, so that the
    // selection's ids can be matched to them.
    return rankedRiskWindows(out, selection, todayInput(filtered, now).windowDisplayCatalog());
}

namespace {
// The window's spoken name: provider and descriptive window ("Claude, 5-hour
// session limit.").
std::string spokenWindowName(const CorvaneBento::RiskWindow& w) {
    // Only a finite, positive length is rounded to whole seconds, 17999.6 to 18000. The finite
    // test comes first because rounding NaN or infinity to an integer has no defined result.
    const WindowLabelTaxonomy::OptionalSeconds seconds =
        w.windowLength && std::isfinite(*w.windowLength) && *w.windowLength > 0
            ? WindowLabelTaxonomy::OptionalSeconds(std::llround(*w.windowLength))
            : std::nullopt;
    return WindowLabelTaxonomy::descriptor(w.providerName, w.providerSlug, w.label, std::nullopt, seconds)
        .accessibilityLabel();
}
}  // namespace

// Expects the windows already ranked, as riskWindows returns them: the first is taken as the hero
// without comparing.
PopoverGauge gauge(const std::vector<CorvaneBento::RiskWindow>& windows, const std::vector<Provider>& providers,
                   const MenuBarPreferences& prefs, Date now) {
    PopoverGauge out;
    // No windows leave the record at its defaults, with no hero. This also protects the front()
    // calls below.
    if (windows.empty()) return out;
    const auto& hero = windows.front();
    out.hero = hero;
    out.heroAccessibleName = spokenWindowName(hero);
    out.heroTint = MenuBarLabel::menuBarTint(prefs.colorTheme(), hero.percent, prefs);
    out.heroPercentText = percentOf(hero.percent);
    // No test for a passed reset here: riskWindows has already dropped such windows. A caller with
    // another source of windows must do the same.
    const auto pace = WindowPace::evaluate(hero.percent, hero.resetAt, now, hero.windowLength);
    out.paceText = pace.displayText();
    out.paceTint = paceTint(pace);
    // A row's window among all its provider's windows, also those ranked below the rows.
    auto shortLabel = [&](const CorvaneBento::RiskWindow& w) {
        // The provider is passed whole so that its other windows are known when the label is
        // shortened. If it is not in the list, the label is shortened by itself.
        for (const auto& p : providers)
            if (p.slug == w.providerSlug) return ShortWindowLabels::of(p, w.label);
        return ShortWindowLabels::of({w.label, {}, {}}, {});
    };
    for (std::size_t i = 0; i < windows.size() && i < maximumRiskRows; ++i) {
        const auto& w = windows[i];
        out.rows.push_back({w.providerName, shortLabel(w), percentOf(w.percent),
                            MenuBarLabel::menuBarTint(prefs.colorTheme(), w.percent, prefs),
                            resetCountdownText(w.resetAt, now, ResetCountdownStyle::countdownOnly).toStdString(),
                            spokenWindowName(w)});
    }
    // Must follow the loop. There is a first row because the windows are not empty, provided
    // maximumRiskRows is at least 1.
    out.heroShortLabel = out.rows.front().shortLabel;  // the hero is the first row
    return out;
}

// ---- quota rail ----

std::string railSymbolName(const std::string& slug) {
    // Looks for a part of the slug, in any letter case, and the first hit wins: a slug containing
    // both "claude" and "openai" gets the sparkles. Unknown slugs get the gauge symbol.
    const QString s = QString::fromStdString(slug);
    auto has = [&](const char* part) { return s.contains(QLatin1String(part), Qt::CaseInsensitive); };
    if (has("claude")) return "sparkles";
    if (has("chatgpt") || has("openai")) return "circle.hexagongrid";
    if (has("gemini")) return "diamond";
    return "gauge.with.dots.needle.67percent";
}

std::string railShortName(const std::string& displayName) {
    // "Claude Subscription" becomes "Claude", and "ChatGPT Plus Subscription" becomes "ChatGPT",
    // since only the first word is kept.
    const QString trimmed = QString::fromStdString(removingAll(displayName, " Subscription")).trimmed();
    const auto pieces = trimmed.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // A name of nothing but blanks leaves no pieces, and front() on an empty list is not allowed,
    // so the empty trimmed text is returned.
    return (pieces.isEmpty() ? trimmed : pieces.front()).toStdString();
}

PopoverRailTile railTile(const Provider& provider, bool hideMoney, Date now, HourlyUsageStore& history) {
    PopoverRailTile out;
    out.slug = provider.slug;
    out.symbol = railSymbolName(provider.slug);
    out.shortName = railShortName(provider.displayName);
    // Set only when the wallet reports a count. A known 0 is still shown, in the secondary tint,
    // and so differs from no count at all.
    if (provider.quotaWallet && provider.quotaWallet->bankedResetCount) {
        out.bankedResets = provider.quotaWallet->bankedResetCount;
        out.bankedTint = *out.bankedResets < 1 ? KitColor::secondary : KitColor::accent;
    }
    const auto rows = ProviderWindowRowsPresentation::make(provider, now, 1, false, history);
    // A provider may be on the rail for its wallet alone. The tile then shows dashes, not 0
    // percent, which would claim a reading.
    if (rows.visible.empty()) {
        out.percentText = "--";
        out.percentTint = KitColor::secondary;
        out.windowName = "wallet";
    } else {
        // Only the first visible row is shown, and its percent sets both the text and the tint, by
        // the same steps as the filter chips.
        const auto& row = rows.visible.front();
        out.percentText = row.percentText;
        out.percentTint = usageTint(row.percent);
        out.windowName = WindowLabelTaxonomy::windowLabel(row.rawLabel, std::nullopt, std::nullopt);
    }
    // The credit text needs a wallet, permission to show money and a balance that yields a text;
    // otherwise it stays empty. Banked resets are a count, not money, so hideMoney does not affect
    // them.
    if (!hideMoney && provider.quotaWallet)
        if (auto credits = credits_text::text(provider.quotaWallet->creditsBalance)) out.credit = credits->toStdString();
    return out;
}

}  // namespace corvane::MenuBarPopover
