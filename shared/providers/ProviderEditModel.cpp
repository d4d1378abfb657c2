/*
 * Holds the state behind the sheet that adds or edits a provider: a working copy, and beside it
 * the record as it was when the sheet opened. The setters change only the working copy and keep
 * fields that depend on each other in step; the store is untouched until add, save or remove is
 * called. add hands over the whole working copy, while save compares the two copies and puts just
 * the differences over the store's present record.
 */
#include "shared/providers/ProviderEditModel.h"

#include "shared/connect/KeySaving.h"
#include "shared/model/CurrencyFX.h"
#include "shared/store/ProviderStore.h"

#include <QCoreApplication>

namespace corvane {

namespace {
// The sheet's texts, under the sheet's context.
QString trEditSheet(const char* text) { return QCoreApplication::translate("corvane::ProviderEditSheet", text); }
}  // namespace

// original_ and monthlyPriceCurrency_ are copied from working_, because the argument has been
// moved from by then. Members are initialised in the order the class declares them, so working_
// has to stay declared before both.
ProviderEditModel::ProviderEditModel(Provider provider, bool isNew)
    : working_(std::move(provider)), original_(working_), isNew_(isNew), monthlyPriceCurrency_(working_.priceCurrency) {}

// The unknown price source makes priceHint ask for the amount; a subscription starts at 0 until
// one is entered.
Provider ProviderEditModel::newProvider(ProviderKind kind) {
    ProviderInit init;
    init.kind = kind;
    init.enabled = true;
    init.priceCurrency = "USD";
    init.monthlyPriceSource = MonthlyPriceSource::unknown;
    if (kind == ProviderKind::subscription) init.monthlyPriceUSD = 0.0;
    return Provider(init);
}

const ProviderEditModel::Options<ProviderKind>& ProviderEditModel::kindOptions() {
    static const Options<ProviderKind> o = {{ProviderKind::subscription, QStringLiteral("Subscription")},
                                            {ProviderKind::api, QStringLiteral("API")}};
    return o;
}

const ProviderEditModel::Options<std::string>& ProviderEditModel::currencyOptions() {
    static const Options<std::string> o = {{"USD", QStringLiteral("USD")},
                                           {"EUR", QStringLiteral("EUR")},
                                           {"GBP", QStringLiteral("GBP")},
                                           {"PLN", QStringLiteral("PLN")}};
    return o;
}

const ProviderEditModel::Options<std::optional<SubscriptionPlanTier>>& ProviderEditModel::claudePlanOptions() {
    using T = SubscriptionPlanTier;
    static const Options<std::optional<T>> o = {{std::nullopt, QStringLiteral("Auto")},
                                                {T::claudePro, QStringLiteral("Pro")},
                                                {T::claudeMax5x, QStringLiteral("Max 5x")},
                                                {T::claudeMax20x, QStringLiteral("Max 20x")}};
    return o;
}

const ProviderEditModel::Options<std::optional<SubscriptionPlanTier>>& ProviderEditModel::chatGPTPlanOptions() {
    using T = SubscriptionPlanTier;
    static const Options<std::optional<T>> o = {
        {std::nullopt, QStringLiteral("Auto")},        {T::chatgptFree, QStringLiteral("Free")},
        {T::chatgptGo, QStringLiteral("Go")},          {T::chatgptPlus, QStringLiteral("Plus")},
        {T::chatgptProLite, QStringLiteral("Pro Lite")}, {T::chatgptPro100, QStringLiteral("Pro $100")},
        {T::chatgptPro200, QStringLiteral("Pro $200")}};
    return o;
}

QString ProviderEditModel::title() const {
    if (isNew_) return working_.kind == ProviderKind::api ? trEditSheet("Add API") : trEditSheet("Add Subscription");
    return QString::fromStdString(working_.displayName);
}

// A hint here also blocks canConfirm, so a reserved key id cannot be confirmed. The test follows
// the working kind: changing it from API to subscription lifts the hint.
std::optional<QString> ProviderEditModel::vaultKeyHint() const {
    if (working_.kind == ProviderKind::api && working_.vaultKey && isReservedVaultKey(*working_.vaultKey))
        return trEditSheet("This id belongs to one of Corvane's own keyring items; choose another.");
    return std::nullopt;
}

bool ProviderEditModel::canConfirm() const {
    return !working_.displayName.empty() && !working_.slug.empty() && !vaultKeyHint();
}

ProviderEditModel::PlanPicker ProviderEditModel::planPicker() const {
    if (working_.kind != ProviderKind::subscription) return PlanPicker::none;
    if (working_.slug == "claude-subscription") return PlanPicker::claude;
    if (working_.slug == "chatgpt-subscription") return PlanPicker::chatgpt;
    return PlanPicker::none;
}

std::optional<ProviderEditModel::PriceHint> ProviderEditModel::priceHint() const {
    switch (working_.monthlyPriceSource) {
    case MonthlyPriceSource::unknown: {
        const QString vendor = !working_.displayName.empty() ? QString::fromStdString(working_.displayName)
                               : working_.slug == "chatgpt-subscription" ? QStringLiteral("OpenAI")
                                                                         : QString();
        if (vendor.isEmpty())
            return PriceHint{trEditSheet("We can't read your subscription price from this provider. Enter what you pay per "
                                        "month."),
                             true};
        // The text is translated while it still holds %1, since the lookup needs the exact source
        // string; the name goes in afterwards.
        return PriceHint{trEditSheet("We can't read your subscription price from %1. Enter what you pay per month.").arg(vendor),
                         true};
    }
    case MonthlyPriceSource::catalogEstimate:
        return PriceHint{trEditSheet("Catalog estimate. Edit the amount to confirm it."), false};
    default:
        return std::nullopt;
    }
}

// An emptied field means no key id. Kept as an empty string, it would count as one and
// hasStoredKey would look up an account without a name.
void ProviderEditModel::setVaultKey(const std::string& v) {
    working_.vaultKey = v.empty() ? std::nullopt : std::optional<std::string>(v);
}

// A typed amount counts as fetched now and clears an earlier error. 12.5 is stored with the
// present time; 0 removes both the amount and its time, so "no figure" and "zero spent" are not
// told apart.
void ProviderEditModel::setManualMTD(double x) {
    working_.apiSpendMTD = x == 0 ? std::nullopt : std::optional<double>(x);
    working_.apiSpendFetchedAt = x == 0 ? std::nullopt : std::optional<Date>(dateNow());
    working_.apiSpendError.reset();
}

void ProviderEditModel::setPlanOverride(std::optional<SubscriptionPlanTier> tier) {
    working_.applyManualPlanTierOverride(tier);
    // A tier's price is in US dollars: the currency field follows it.
    monthlyPriceCurrency_ = working_.priceCurrency;
}

// Negative input and NaN both fail x >= 0 and become 0. The source is then chosen from the stored
// amount, not from x: 20 is userConfirmed, while -5 is stored as 0 and goes back to unknown, which
// brings the price hint up again.
void ProviderEditModel::setMonthlyPrice(double x) {
    working_.monthlyPriceUSD = x >= 0 ? x : 0.0;
    working_.priceCurrency = CurrencyFX::normalizedCurrency(monthlyPriceCurrency_);
    working_.monthlyPriceSource =
        *working_.monthlyPriceUSD > 0 ? MonthlyPriceSource::userConfirmed : MonthlyPriceSource::unknown;
}

// Only the currency changes; the amount is not converted.
void ProviderEditModel::setMonthlyPriceCurrency(const std::string& code) {
    monthlyPriceCurrency_ = code;
    working_.priceCurrency = CurrencyFX::normalizedCurrency(code);
}

// Creates the extra usage state on first use, so each setter below can bring it into being. From
// then on it differs from an original that had none, and save writes it: call this only for a real
// edit, not to read.
ExtraUsageState& ProviderEditModel::extra() {
    if (!working_.extraUsage)
        working_.extraUsage = ExtraUsageState(true, std::nullopt, 0, dateNow(), std::nullopt,
                                              CurrencyFX::normalizedCurrency("USD"));
    return *working_.extraUsage;
}

void ProviderEditModel::setExtraUsageEnabled(bool on) {
    auto& e = extra();
    e.enabled = on;
    e.lastUpdatedAt = dateNow();
}

// Entering an amount also switches extra usage on, even for 0; the cap, currency and note setters
// leave the switch alone.
void ProviderEditModel::setExtraUsageMTD(double amount) {
    auto& e = extra();
    e.spentMonthToDateUSD = amount;
    e.enabled = true;
    e.lastUpdatedAt = dateNow();
}

void ProviderEditModel::setExtraUsageCap(double amount) {
    auto& e = extra();
    e.monthCapUSD = amount > 0 ? std::optional<double>(amount) : std::nullopt;
    e.lastUpdatedAt = dateNow();
}

void ProviderEditModel::setExtraUsageCurrency(const std::string& code) {
    auto& e = extra();
    e.extraUsageCurrency = CurrencyFX::normalizedCurrency(code);
    e.lastUpdatedAt = dateNow();
}

void ProviderEditModel::setUsageNote(const std::string& v) {
    auto& e = extra();
    e.sourceNote = v.empty() ? std::nullopt : std::optional<std::string>(v);
    e.lastUpdatedAt = dateNow();
}

void ProviderEditModel::setNote(const std::string& v) {
    working_.note = v.empty() ? std::nullopt : std::optional<std::string>(v);
}

// If the sheet changed the note while a refresh brought a new apiSpendMTD, the result has the new
// note and the refreshed spend. A field changed and then set back counts as unchanged. A field
// missing from the list below keeps the store's value, so a newly editable one must be added
// there.
Provider ProviderEditModel::appliedTo(const Provider& current) const {
    // Only what the sheet changed goes over the current record.
    Provider p = current;
#define CORVANE_EDITED(field) \
    if (!(working_.field == original_.field)) p.field = working_.field
    CORVANE_EDITED(kind);
    CORVANE_EDITED(displayName);
    CORVANE_EDITED(slug);
    CORVANE_EDITED(enabled);
    CORVANE_EDITED(vaultKey);
    CORVANE_EDITED(note);
    CORVANE_EDITED(planTier);
    CORVANE_EDITED(manualPlanTierOverride);
    CORVANE_EDITED(monthlyPriceUSD);
    CORVANE_EDITED(priceCurrency);
    CORVANE_EDITED(monthlyPriceSource);
    // Compared and copied as one value: a changed cap also carries over the spent amount the sheet
    // holds.
    CORVANE_EDITED(extraUsage);
    CORVANE_EDITED(apiSpendMTD);
    CORVANE_EDITED(apiSpendFetchedAt);
    CORVANE_EDITED(apiSpendError);
#undef CORVANE_EDITED
    return p;
}

void ProviderEditModel::add(ProviderStore& store) const { store.add(working_); }

// Records are matched by id because the slug may have been edited. If the provider has gone from
// the store meanwhile, nothing is saved and it is not added again. The return right after update
// also keeps the loop from going on over a list that update may have changed.
void ProviderEditModel::save(ProviderStore& store) const {
    for (const auto& current : store.providers())
        if (current.id() == working_.id()) {
            store.update(appliedTo(current));
            return;
        }
}

void ProviderEditModel::remove(ProviderStore& store) const { store.remove(working_); }

}  // namespace corvane
