#pragma once
// The Overview's content sections: subscription usage with its provider
// cards and window rows, the most-at-risk gauge, extra credits and API spend.

#include <QWidget>

#include <functional>
#include <optional>

#include "shared/kit/Bento.h"
#include "shared/model/Provider.h"
#include "shared/overview/OverviewConnectorPresentation.h"

namespace corvane {

class HourlyUsageStore;
class OverviewViewModel;

using OpenProvider = std::function<void(const Provider&)>;
using OpenConnectSheet = std::function<void(OverviewConnectAction)>;

// The chosen window of the enabled providers, in overview order.
std::optional<CorvaneBento::RiskWindow> mostAtRiskWindow(const std::vector<Provider>& ordered, Date now);

// Empty (null) without a usable window.
QWidget* makeHeroGaugeTile(OverviewViewModel& model, HourlyUsageStore* history, const OpenProvider& open);
QWidget* makeSubscriptionSection(OverviewViewModel& model, HourlyUsageStore* history, const OpenProvider& open,
                                 const OpenConnectSheet& connect);
QWidget* makeExtraCreditsSection(OverviewViewModel& model);
QWidget* makeApiSpendSection(OverviewViewModel& model, const OpenProvider& open);

}  // namespace corvane
