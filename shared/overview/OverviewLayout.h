#pragma once
// What the user arranged on the Overview: which sections show and in which
// order, the grid's column choice, the hidden tiles and the saved provider
// order. The store writes each value to its key the moment it changes and
// reads its keys only once, when created.

#include <QObject>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/qt/user_defaults.h"

namespace corvane {

enum class OverviewSection { subscriptionUsage, monthToDate, budget, extraCredits, apiSpend };
enum class OverviewLayoutOption { automatic, singleColumn, twoColumns, threeColumns };
enum class OverviewTile { heroGauge, spend, sync, status };

namespace overview_section {
const std::vector<OverviewSection>& allCases();  // declaration order = default order
std::string rawValue(OverviewSection section);
std::optional<OverviewSection> fromRawValue(const std::string& raw);
std::string displayTitle(OverviewSection section);  // English only
}  // namespace overview_section

namespace overview_layout_option {
const std::vector<OverviewLayoutOption>& allCases();
std::string rawValue(OverviewLayoutOption option);  // "auto" for automatic
std::optional<OverviewLayoutOption> fromRawValue(const std::string& raw);
std::string label(OverviewLayoutOption option);
}  // namespace overview_layout_option

namespace overview_tile {
const std::vector<OverviewTile>& allCases();
std::string rawValue(OverviewTile tile);
std::optional<OverviewTile> fromRawValue(const std::string& raw);
std::string displayTitle(OverviewTile tile);
}  // namespace overview_tile

class OverviewLayoutStore : public QObject {
    Q_OBJECT

public:
    static constexpr const char* orderKey = "corvane.overview.sectionOrder.v1";
    static constexpr const char* hiddenKey = "corvane.overview.hiddenSections.v1";
    static constexpr const char* layoutOptionKey = "corvane.overview.layoutOption.v1";
    static constexpr const char* hiddenTilesKey = "corvane.overview.hiddenTiles.v1";
    static constexpr const char* providerOrderKey = "corvane.overview.providerOrder.v1";
    static constexpr const char* seededKey = "corvane.overview.layoutSeeded.v1";

    // Loads the five values, then seeds the suite once.
    explicit OverviewLayoutStore(platform::UserDefaults defaults, QObject* parent = nullptr);

    const std::vector<OverviewSection>& order() const { return order_; }
    const std::set<OverviewSection>& hidden() const { return hidden_; }
    OverviewLayoutOption layoutOption() const { return layoutOption_; }
    void setLayoutOption(OverviewLayoutOption option);
    const std::set<OverviewTile>& hiddenTiles() const { return hiddenTiles_; }
    const std::vector<std::string>& providerOrder() const { return providerOrder_; }

    void move(OverviewSection section, int step);
    bool canMove(OverviewSection section, int step) const;
    bool isVisible(OverviewSection section) const { return !hidden_.count(section); }
    void setVisible(bool visible, OverviewSection section);
    void toggleVisibility(OverviewSection section);
    bool isTileVisible(OverviewTile tile) const { return !hiddenTiles_.count(tile); }
    void setTileVisible(bool visible, OverviewTile tile);

    // Saved slugs that are present, in saved order, then the other present slugs.
    std::vector<std::string> resolvedProviderOrder(const std::vector<std::string>& present) const;
    void moveProvider(const std::string& slug, int step, const std::vector<std::string>& availableSlugs);
    bool canMoveProvider(const std::string& slug, int step, const std::vector<std::string>& availableSlugs) const;

    // Defaults for all five values; the seeded flag stays.
    void resetToDefault();

signals:
    // Before the new value is stored.
    void willChange();
    void changed();

private:
    void storeOrder();
    void storeHidden();
    void storeLayoutOption();
    void storeHiddenTiles();
    void storeProviderOrder();

    platform::UserDefaults defaults_;
    std::vector<OverviewSection> order_;
    std::set<OverviewSection> hidden_;
    OverviewLayoutOption layoutOption_ = OverviewLayoutOption::automatic;
    std::set<OverviewTile> hiddenTiles_;
    std::vector<std::string> providerOrder_;
};

}  // namespace corvane
