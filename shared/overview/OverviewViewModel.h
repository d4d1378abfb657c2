#pragma once
// The Overview's rules in one place, on the GUI thread: the provider order,
// the insight and refresh lines, the derived figures and what the tiles
// show. The screen's widgets are thin views over it; its minute ticker hands
// `now` in.

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/user_defaults.h"
#include "shared/history/UsageHistoryStore.h"
#include "shared/overview/OverviewFigures.h"
#include "shared/overview/OverviewInsight.h"
#include "shared/overview/OverviewLayout.h"
#include "shared/overview/OverviewProviderOrder.h"
#include "shared/overview/OverviewWindowRow.h"

namespace corvane {

class ComputerNameCache;
class MenuBarPreferences;
class ProviderSortPreferenceStore;
class ProviderStore;

class OverviewViewModel : public QObject {
    Q_OBJECT

public:
    struct Services {
        ProviderStore& store;
        OverviewLayoutStore& layout;
        ProviderSortPreferenceStore& sort;
        MenuBarPreferences& menuBar;
        ComputerNameCache* computerName = nullptr;
        // Where the refresh interval is read on every drawing.
        platform::UserDefaults standardDefaults;
        // The desktop-name rule of sync control.
        std::function<std::string(std::string_view)> displayHostName;
    };
    OverviewViewModel(Services services, Date now, QObject* parent = nullptr);

    Date now() const { return now_; }
    void setNow(Date now);
    // Days of the older per-day store, read off the GUI thread by the host.
    void setRecentDays(std::vector<UsageHistoryDay> days);

    ProviderStore& store() const { return services_.store; }
    OverviewLayoutStore& layout() const { return services_.layout; }
    ProviderSortPreferenceStore& sort() const { return services_.sort; }

    const std::vector<Provider>& orderedProviders();
    std::int64_t orderComputeCount() const { return orderMemo_.computeCount(); }

    std::string insightText();
    QString refreshStatusText() const;

    OverviewPrivacy::Resolved privacy() const;
    std::string displayCurrency() const;
    // While one lives, the currency is read once: the figures of one drawing
    // read in the same currency, and its preference is not read for each of them.
    class Drawing {
    public:
        explicit Drawing(const OverviewViewModel& model);
        ~Drawing();
        Drawing(const Drawing&) = delete;
        Drawing& operator=(const Drawing&) = delete;

    private:
        const OverviewViewModel& model_;
        bool outermost_;
    };
    OverviewSpend spend();
    bool anyUsageData();
    bool budgetMonitoringOn() const;
    bool anyProviderError();
    std::optional<QString> notRefreshedPill();
    double budgetRatio();
    std::optional<QString> currencyNote() const;

    // ---- tiles ----
    QString spendAmountText();
    QString forecastText();
    double monthEndForecast();
    const std::vector<SpendBarPoint>& recentDailySpend() const { return recentSpend_; }
    std::optional<QString> desktopNameLine() const;
    OverviewFigures::BudgetCard budgetCard();
    OverviewWindowRow windowRow(const Provider& provider, const PlanUsageCap& cap) const;

signals:
    // Any input changed; the screen redraws.
    void changed();

private:
    Services services_;
    Date now_;
    OverviewProviderOrderMemo orderMemo_;
    OverviewInsightCache insight_;
    std::vector<SpendBarPoint> recentSpend_;
    mutable std::optional<std::string> drawingCurrency_;
};

}  // namespace corvane
