/*
 * Gathers what the Overview shows from the stores it is given and computes each figure when asked
 * rather than keeping it. Signals from those stores, a new time and new recent days all end in
 * changed(), after which a listener reads the figures again. Figures that depend on provider order
 * go through orderedProviders() and its memo; money figures go through displayCurrency(), which a
 * living Drawing pins to one value.
 */
#include "shared/overview/OverviewViewModel.h"

#include <QLocale>

#include "shared/menubar/MenuBarPreferences.h"
#include "shared/model/CurrencyFX.h"
#include "shared/overview/ComputerNameCache.h"
#include "shared/store/ProviderStore.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"

namespace corvane {

// The services hold references to the stores, so the stores must outlive this object. Passing this
// as the connection context drops the relays when the view model is destroyed.
OverviewViewModel::OverviewViewModel(Services services, Date now, QObject* parent)
    : QObject(parent), services_(std::move(services)), now_(now) {
    auto relay = [this] { emit changed(); };
    connect(&services_.store, &ProviderStore::providersChanged, this, relay);
    connect(&services_.store, &ProviderStore::privacyChanged, this, relay);
    connect(&services_.store, &ProviderStore::lastRefreshedAtChanged, this, relay);
    connect(&services_.store, &ProviderStore::monthlyBudgetUSDChanged, this, relay);
    connect(&services_.store, &ProviderStore::budgetMonitoringEnabledChanged, this, relay);
    connect(&services_.store, &ProviderStore::refreshIntervalMinChanged, this, relay);
    connect(&services_.layout, &OverviewLayoutStore::changed, this, relay);
    connect(&services_.sort, &ProviderSortPreferenceStore::orderChanged, this, relay);
    connect(&services_.sort, &ProviderSortPreferenceStore::windowSelectionChanged, this, relay);
    // The name cache is optional; without it desktopNameLine() returns nothing.
    if (services_.computerName) connect(services_.computerName, &ComputerNameCache::changed, this, relay);
    // The menu bar's change times are picked up at the next evaluation.
}

// Emits even when the time is unchanged, so one call means one redraw request.
void OverviewViewModel::setNow(Date now) {
    now_ = now;
    emit changed();
}

void OverviewViewModel::setRecentDays(std::vector<UsageHistoryDay> days) {
    auto points = OverviewFigures::recentDailySpend(days);
    // Read every minute; only a change redraws.
    if (points == recentSpend_) return;
    // Stored before the signal, so a listener that reads recentDailySpend() at once gets the new
    // points.
    recentSpend_ = std::move(points);
    emit changed();
}

const std::vector<Provider>& OverviewViewModel::orderedProviders() {
    OverviewProviderOrderMemo::Inputs inputs{services_.store.providers(), {}, services_.layout.providerOrder(),
                                             services_.sort.order(), {}, services_.menuBar.usageChangedAt(), now_};
    // The lambda holds the actual ordering and runs only when the memo calls it. The resolved
    // layout order and the recent change dates are fetched inside it, so a call the memo answers
    // by itself does not pay for them.
    return orderMemo_.providers(inputs, [this](const OverviewProviderOrderMemo::Inputs& in) {
        std::vector<std::string> slugs;
        for (const auto& p : in.providers) slugs.push_back(p.slug);
        return overviewProviderOrder(in, services_.layout.resolvedProviderOrder(slugs),
                                     services_.menuBar.recentUsageChangeDatesByProvider());
    });
}

// The budget is stored in USD while spend() is in the display currency, so it is converted before
// the two are compared. The insight reads the providers in the store's order, not in the sorted
// one.
std::string OverviewViewModel::insightText() {
    const std::string currency = displayCurrency();
    const auto overBudget =
        OverviewFigures::overBudgetLine(spend(), CurrencyFX::convert(services_.store.monthlyBudgetUSD(), "USD", currency),
                                        budgetMonitoringOn(), services_.store.privacy(), currency);
    return insight_.text(services_.store.providers(), [](const Provider& p) { return p.multiWindowLimits(); }, now_,
                         {}, overBudget ? std::optional<std::string>(overBudget->toStdString()) : std::nullopt);
}

QString OverviewViewModel::refreshStatusText() const {
    // Read from the defaults by key on each call, whereas windowRow() takes the interval from the
    // store.
    auto defaults = services_.standardDefaults;
    const auto interval =
        OverviewFigures::refreshIntervalMinutes(defaults.doubleValue(QString::fromLatin1(ProviderStore::refreshIntervalDefaultsKey)));
    return OverviewFigures::refreshStatusText(services_.store.lastRefreshedAt(), now_, interval,
                                              services_.store.lastWalkAt());
}

OverviewPrivacy::Resolved OverviewViewModel::privacy() const { return OverviewPrivacy::resolve(services_.store.privacy()); }

std::string OverviewViewModel::displayCurrency() const {
    return drawingCurrency_ ? *drawingCurrency_ : ProviderStore::displayCurrency();
}

// Only the Drawing that finds no pinned currency sets one and later clears it. If an outer one
// pins EUR, an inner one sees it, changes nothing, and its end leaves EUR in place for the rest of
// the outer drawing. Lifetimes must therefore nest, and the model must outlive them all.
OverviewViewModel::Drawing::Drawing(const OverviewViewModel& model)
    : model_(model), outermost_(!model.drawingCurrency_) {
    if (outermost_) model_.drawingCurrency_ = ProviderStore::displayCurrency();
}

OverviewViewModel::Drawing::~Drawing() {
    if (outermost_) model_.drawingCurrency_.reset();
}

// Computed anew on each call; only the provider order behind it is memoized.
OverviewSpend OverviewViewModel::spend() { return OverviewSpend::of(orderedProviders(), displayCurrency()); }

bool OverviewViewModel::anyUsageData() { return OverviewFigures::anyUsageData(orderedProviders()); }

bool OverviewViewModel::budgetMonitoringOn() const {
    return OverviewFigures::budgetMonitoringOn(services_.store.budgetMonitoringEnabled(),
                                               services_.store.monthlyBudgetUSD());
}

bool OverviewViewModel::anyProviderError() { return OverviewFigures::anyProviderError(orderedProviders()); }
std::optional<QString> OverviewViewModel::notRefreshedPill() {
    return OverviewFigures::notRefreshedPill(orderedProviders());
}

double OverviewViewModel::budgetRatio() {
    return OverviewFigures::budgetRatio(services_.store.budgetMonitoringEnabled(), services_.store.monthlyBudgetUSD(),
                                        orderedProviders(), displayCurrency());
}

// Uses the store's unsorted list, which lets this stay const; orderedProviders() updates the memo
// and cannot be.
std::optional<QString> OverviewViewModel::currencyNote() const {
    return OverviewFigures::currencyNote(services_.store.privacy(), services_.store.providers(), displayCurrency());
}

QString OverviewViewModel::spendAmountText() {
    return OverviewFigures::spendAmountText(spend().total(), displayCurrency(), privacy().hideMoney);
}

double OverviewViewModel::monthEndForecast() { return OverviewFigures::monthEndForecast(spend(), now_); }

QString OverviewViewModel::forecastText() {
    return OverviewFigures::forecastText(monthEndForecast(), displayCurrency(), privacy().hideMoney);
}

std::optional<QString> OverviewViewModel::desktopNameLine() const {
    // Both the name cache and the naming rule are needed; calling an empty std::function would
    // throw.
    if (!services_.computerName || !services_.displayHostName) return std::nullopt;
    return OverviewFigures::desktopNameLine(services_.computerName->name(), services_.displayHostName);
}

OverviewFigures::BudgetCard OverviewViewModel::budgetCard() {
    const auto& ordered = orderedProviders();
    const std::string currency = displayCurrency();
    // As in insightText(), the USD budget is converted so that the card sets it against spend in
    // the same currency.
    return OverviewFigures::budgetCard(spend(), CurrencyFX::convert(services_.store.monthlyBudgetUSD(), "USD", currency),
                                       budgetMonitoringOn(), services_.store.privacy(), currencyNote(),
                                       ProviderStore::subscriptionPriceNote(ordered), currency);
}

}  // namespace corvane

namespace corvane {

OverviewWindowRow OverviewViewModel::windowRow(const Provider& provider, const PlanUsageCap& cap) const {
    // Inputs refers to provider and cap without copying them. That holds because make() returns a
    // row of its own values before the temporary goes away.
    return OverviewWindowRow::make({provider, cap, now_, services_.store.refreshIntervalMin(),
                                    services_.menuBar.previousPercents(), services_.menuBar.mostRecentlyChanged(),
                                    QLocale().language() == QLocale::Polish});
}

}  // namespace corvane

#include "moc_OverviewViewModel.cpp"
