#pragma once
// The Overview's content sections: subscription usage with its provider
// cards and window rows, the most-at-risk gauge, extra credits and API spend.

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "shared/kit/Bento.h"
#include "shared/model/Provider.h"
#include "shared/surfaces/WindowDisplaySelection.h"
#include "shared/overview/OverviewConnectorPresentation.h"

namespace corvane {

class HourlyUsageStore;
class OverviewViewModel;
class ProviderStatusService;

using OpenProvider = std::function<void(const Provider&)>;
using OpenConnectSheet = std::function<void(OverviewConnectAction)>;

// The chosen window of the enabled providers, in overview order, among the
// windows the selection shows (the popup's gauge ranks them alike).
std::optional<CorvaneBento::RiskWindow> mostAtRiskWindow(const std::vector<Provider>& ordered, Date now,
                                                         const std::optional<WindowDisplaySelection>& selection = {});

// Empty (null) without a usable window.
QWidget* makeHeroGaugeTile(OverviewViewModel& model, HourlyUsageStore* history, const OpenProvider& open);
// What the subscription and API sections reach beyond the view model; every
// part may be absent (no status marks, buttons that do nothing).
struct OverviewSectionActions {
    OpenProvider open;
    OpenConnectSheet connect;
    ProviderStatusService* status = nullptr;
    // The price editor for a provider (none: no subscription needs a price).
    std::function<void(const Provider*)> editPrice;
    // Keychain account -> stored and not empty.
    const std::map<std::string, bool>* keyPresence = nullptr;
    std::function<void(const Provider&)> signInForKey;
    std::function<void(const Provider&)> pasteKey;
};

QWidget* makeSubscriptionSection(OverviewViewModel& model, HourlyUsageStore* history,
                                 const OverviewSectionActions& actions);
QWidget* makeExtraCreditsSection(OverviewViewModel& model, const OpenProvider& open);
QWidget* makeApiSpendSection(OverviewViewModel& model, const OverviewSectionActions& actions);

}  // namespace corvane
