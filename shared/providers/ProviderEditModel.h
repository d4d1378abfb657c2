#pragma once
// The provider edit sheet without its widgets: a copy of one provider that
// every control writes into with its normalisation, the option lists, the
// texts that follow the copy, and what Add, Save and Delete hand the store.

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared/model/Provider.h"

namespace corvane {

class ProviderStore;

class ProviderEditModel {
public:
    template <class T>
    using Options = std::vector<std::pair<T, QString>>;

    ProviderEditModel(Provider provider, bool isNew);

    // A new provider of the kind, as the add buttons create it.
    static Provider newProvider(ProviderKind kind);

    static const Options<ProviderKind>& kindOptions();
    static const Options<std::string>& currencyOptions();
    static const Options<std::optional<SubscriptionPlanTier>>& claudePlanOptions();
    static const Options<std::optional<SubscriptionPlanTier>>& chatGPTPlanOptions();

    const Provider& working() const { return working_; }
    bool isNew() const { return isNew_; }
    const std::string& monthlyPriceCurrency() const { return monthlyPriceCurrency_; }

    QString title() const;
    QString confirmTitle() const { return isNew_ ? QStringLiteral("Add") : QStringLiteral("Save"); }
    // Disabled for an empty name or slug, or a key id the program keeps for itself.
    bool canConfirm() const;
    // The one-line hint under the key id while it is refused.
    std::optional<QString> vaultKeyHint() const;
    enum class PlanPicker { none, claude, chatgpt };
    PlanPicker planPicker() const;
    struct PriceHint {
        QString text;
        bool warning = false;  // orange, else secondary
    };
    std::optional<PriceHint> priceHint() const;

    // Controls.
    void setDisplayName(const std::string& v) { working_.displayName = v; }
    void setSlug(const std::string& v) { working_.slug = v; }
    void setEnabled(bool v) { working_.enabled = v; }
    void setKind(ProviderKind k) { working_.kind = k; }
    void setVaultKey(const std::string& v);
    void setManualMTD(double amount);
    void setPlanOverride(std::optional<SubscriptionPlanTier> tier);
    void setMonthlyPrice(double amount);
    void setMonthlyPriceCurrency(const std::string& code);
    void setExtraUsageEnabled(bool on);
    void setExtraUsageMTD(double amount);
    void setExtraUsageCap(double amount);
    void setExtraUsageCurrency(const std::string& code);
    void setUsageNote(const std::string& v);
    void setNote(const std::string& v);

    // Shown values.
    double manualMTD() const { return working_.apiSpendMTD.value_or(0); }
    double monthlyPrice() const { return working_.monthlyPriceUSD.value_or(0); }
    bool extraUsageEnabled() const { return working_.extraUsage && working_.extraUsage->enabled; }
    double extraUsageMTD() const { return working_.extraUsage ? working_.extraUsage->spentMonthToDateUSD : 0; }
    double extraUsageCap() const {
        return working_.extraUsage ? working_.extraUsage->monthCapUSD.value_or(0) : 0;
    }
    std::string extraUsageCurrency() const {
        return working_.extraUsage ? working_.extraUsage->currency() : std::string("USD");
    }

    // The store calls. Save applies the edited fields to the store's current
    // record of the same id, so figures a refresh stored meanwhile stay.
    void add(ProviderStore& store) const;
    void save(ProviderStore& store) const;
    void remove(ProviderStore& store) const;
    // The edited fields laid over `current`.
    Provider appliedTo(const Provider& current) const;

private:
    ExtraUsageState& extra();

    Provider working_;
    Provider original_;  // as the sheet opened
    bool isNew_;
    std::string monthlyPriceCurrency_;
};

}  // namespace corvane
