/*
 * Maps the Overview's enums to and from stored names and keeps the user's arrangement in a
 * settings-backed store. The constructor reads the stored texts, drops names it does not know and
 * fills in missing sections. Each setter follows one sequence: emit willChange, update the member,
 * write that value to its key, emit changed. Section moves work on positions in the full order,
 * while provider moves work on the saved order resolved against the slugs the caller passes in.
 * Reset runs the same sequence once for all the values together.
 */
#include "shared/overview/OverviewLayout.h"

#include <algorithm>

#include "shared/overview/OverviewTranslation.h"

namespace corvane {

namespace {

QString q(const char* key) { return QString::fromLatin1(key); }

// The texts of a stored array; absent or not all texts: none.
std::vector<std::string> storedTexts(const platform::UserDefaults& defaults, const char* key) {
    std::vector<std::string> out;
    const auto list = defaults.listValue(q(key));
    if (!list) return out;
    for (const QVariant& v : *list) {
        if (v.typeId() != QMetaType::QString) return {};
        out.push_back(v.toString().toStdString());
    }
    return out;
}

QStringList toList(const std::vector<std::string>& texts) {
    QStringList out;
    for (const auto& t : texts) out << QString::fromStdString(t);
    return out;
}

// Gives the position of the first match, or -1 when there is none. Callers test for a negative
// result before using it as an index.
template <class E, class F>
int indexOf(const std::vector<E>& list, const F& value) {
    const auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

namespace overview_section {
// This order is the default arrangement and also the order in which the constructor appends
// sections missing from the stored list. fromRawValue searches this list, so a new section must be
// added here to be loaded again.
const std::vector<OverviewSection>& allCases() {
    static const std::vector<OverviewSection> all = {OverviewSection::subscriptionUsage, OverviewSection::monthToDate,
                                                     OverviewSection::budget, OverviewSection::extraCredits,
                                                     OverviewSection::apiSpend};
    return all;
}
// These strings are what the store writes. Changing one makes values saved under the old name
// unknown on the next load, where they are dropped.
std::string rawValue(OverviewSection section) {
    switch (section) {
        case OverviewSection::subscriptionUsage: return "subscriptionUsage";
        case OverviewSection::monthToDate: return "monthToDate";
        case OverviewSection::budget: return "budget";
        case OverviewSection::extraCredits: return "extraCredits";
        case OverviewSection::apiSpend: return "apiSpend";
    }
    return {};
}
// Searches through rawValue instead of keeping a second table, so the two directions cannot drift
// apart. Unknown text gives nullopt.
std::optional<OverviewSection> fromRawValue(const std::string& raw) {
    for (auto s : allCases())
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}
std::string displayTitle(OverviewSection section) {
    switch (section) {
        case OverviewSection::subscriptionUsage: return "Subscription usage";
        case OverviewSection::monthToDate: return "Month to date";
        case OverviewSection::budget: return "Budget / monthly spend";
        case OverviewSection::extraCredits: return "Extra credits";
        case OverviewSection::apiSpend: return "API spend";
    }
    return {};
}
}  // namespace overview_section

namespace overview_layout_option {
const std::vector<OverviewLayoutOption>& allCases() {
    static const std::vector<OverviewLayoutOption> all = {OverviewLayoutOption::automatic,
                                                          OverviewLayoutOption::singleColumn,
                                                          OverviewLayoutOption::twoColumns,
                                                          OverviewLayoutOption::threeColumns};
    return all;
}
// The names saved under the layout key. "auto" must also match the constructor's fallback text for
// a missing value.
std::string rawValue(OverviewLayoutOption option) {
    switch (option) {
        case OverviewLayoutOption::automatic: return "auto";
        case OverviewLayoutOption::singleColumn: return "singleColumn";
        case OverviewLayoutOption::twoColumns: return "twoColumns";
        case OverviewLayoutOption::threeColumns: return "threeColumns";
    }
    return {};
}
std::optional<OverviewLayoutOption> fromRawValue(const std::string& raw) {
    for (auto o : allCases())
        if (rawValue(o) == raw) return o;
    return std::nullopt;
}
// Translated when called, so the result can change with the installed translator and is not suited
// as a stored value; rawValue is for that.
std::string label(OverviewLayoutOption option) {
    switch (option) {
        case OverviewLayoutOption::automatic: return detail::trOverview("Auto").toStdString();
        case OverviewLayoutOption::singleColumn: return detail::trOverview("Single column").toStdString();
        case OverviewLayoutOption::twoColumns: return detail::trOverview("Two columns").toStdString();
        case OverviewLayoutOption::threeColumns: return detail::trOverview("Three columns").toStdString();
    }
    return {};
}
}  // namespace overview_layout_option

namespace overview_tile {
const std::vector<OverviewTile>& allCases() {
    static const std::vector<OverviewTile> all = {OverviewTile::heroGauge, OverviewTile::spend, OverviewTile::sync,
                                                  OverviewTile::status};
    return all;
}
// Saved for hidden tiles, so these names have to stay stable. Their alphabetical order also
// decides the order of the stored list.
std::string rawValue(OverviewTile tile) {
    switch (tile) {
        case OverviewTile::heroGauge: return "heroGauge";
        case OverviewTile::spend: return "spend";
        case OverviewTile::sync: return "sync";
        case OverviewTile::status: return "status";
    }
    return {};
}
std::optional<OverviewTile> fromRawValue(const std::string& raw) {
    for (auto t : allCases())
        if (rawValue(t) == raw) return t;
    return std::nullopt;
}
std::string displayTitle(OverviewTile tile) {
    switch (tile) {
        case OverviewTile::heroGauge: return "Hero gauge";
        case OverviewTile::spend: return "Spend";
        case OverviewTile::sync: return "Sync";
        case OverviewTile::status: return "Provider status";
    }
    return {};
}
}  // namespace overview_tile

// Emits no signal while loading. Unknown names are skipped one by one, so a list with one
// unfamiliar entry still keeps the rest.
OverviewLayoutStore::OverviewLayoutStore(platform::UserDefaults defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)) {
    for (const auto& raw : storedTexts(defaults_, orderKey))
        if (auto s = overview_section::fromRawValue(raw)) order_.push_back(*s);
    // Sections missing from the stored list go to the end. A stored budget, apiSpend becomes
    // budget, apiSpend, subscriptionUsage, monthToDate, extraCredits. With nothing stored this
    // yields the default order.
    for (auto s : overview_section::allCases())
        if (indexOf(order_, s) < 0) order_.push_back(s);
    for (const auto& raw : storedTexts(defaults_, hiddenKey))
        if (auto s = overview_section::fromRawValue(raw)) hidden_.insert(*s);
    // Both a missing value and an unknown name end as automatic.
    layoutOption_ = overview_layout_option::fromRawValue(
                        defaults_.stringValue(q(layoutOptionKey)).value_or(QStringLiteral("auto")).toStdString())
                        .value_or(OverviewLayoutOption::automatic);
    for (const auto& raw : storedTexts(defaults_, hiddenTilesKey))
        if (auto t = overview_tile::fromRawValue(raw)) hiddenTiles_.insert(*t);
    providerOrder_ = storedTexts(defaults_, providerOrderKey);

    // Runs once per settings suite. It writes back the hidden set just loaded, so sections hidden
    // before the flag existed stay hidden. The flag is set after the list has been handed over.
    if (!defaults_.boolValue(q(seededKey), false)) {
        storeHidden();
        defaults_.setBool(q(seededKey), true);
    }
}

void OverviewLayoutStore::storeOrder() {
    std::vector<std::string> raw;
    for (auto s : order_) raw.push_back(overview_section::rawValue(s));
    defaults_.setStringList(q(orderKey), toList(raw));
}

// The set iterates in enum declaration order, so the stored list does not depend on the order in
// which sections were hidden.
void OverviewLayoutStore::storeHidden() {
    std::vector<std::string> raw;
    for (auto s : hidden_) raw.push_back(overview_section::rawValue(s));
    defaults_.setStringList(q(hiddenKey), toList(raw));
}

void OverviewLayoutStore::storeLayoutOption() {
    defaults_.setString(q(layoutOptionKey), QString::fromStdString(overview_layout_option::rawValue(layoutOption_)));
}

void OverviewLayoutStore::storeHiddenTiles() {
    std::vector<std::string> raw;
    for (auto t : hiddenTiles_) raw.push_back(overview_tile::rawValue(t));
    // Sorts by name instead of enum position: with sync and status both hidden, the list is stored
    // as status, sync although the enum declares sync first.
    std::sort(raw.begin(), raw.end());
    defaults_.setStringList(q(hiddenTilesKey), toList(raw));
}

void OverviewLayoutStore::storeProviderOrder() { defaults_.setStringList(q(providerOrderKey), toList(providerOrder_)); }

// Does not compare with the current option, so choosing the same one again still writes and emits
// both signals.
void OverviewLayoutStore::setLayoutOption(OverviewLayoutOption option) {
    emit willChange();
    layoutOption_ = option;
    storeLayoutOption();
    emit changed();
}

// Valid targets run from 0 to size minus 1. In a list of five, the section at index 4 can move by
// -1 but not by 1. Hidden sections keep their positions and count here.
bool OverviewLayoutStore::canMove(OverviewSection section, int step) const {
    const int index = indexOf(order_, section);
    if (index < 0) return false;
    const int target = index + step;
    return target >= 0 && target < static_cast<int>(order_.size());
}

// Exchanges two sections and leaves those between them alone: a step of 2 on a, b, c gives c, b,
// a, not b, c, a.
void OverviewLayoutStore::move(OverviewSection section, int step) {
    // Checked before any signal, so a refused move stays silent and the indexes in the swap below
    // are in range.
    if (!canMove(section, step)) return;
    const int index = indexOf(order_, section);
    emit willChange();
    std::swap(order_[static_cast<std::size_t>(index)], order_[static_cast<std::size_t>(index + step)]);
    storeOrder();
    emit changed();
}

// Touches only the hidden set. The section keeps its place in the order and returns there when
// shown again.
void OverviewLayoutStore::setVisible(bool visible, OverviewSection section) {
    emit willChange();
    if (visible) {
        hidden_.erase(section);
    } else {
        hidden_.insert(section);
    }
    storeHidden();
    emit changed();
}

// A section that is hidden now is passed on as visible, and the other way round.
void OverviewLayoutStore::toggleVisibility(OverviewSection section) { setVisible(hidden_.count(section) > 0, section); }

void OverviewLayoutStore::setTileVisible(bool visible, OverviewTile tile) {
    emit willChange();
    if (visible) {
        hiddenTiles_.erase(tile);
    } else {
        hiddenTiles_.insert(tile);
    }
    storeHiddenTiles();
    emit changed();
}

// Merges the saved order with what exists now. Saved c, b, a with present a, b, d gives b, a, d: c
// is not present, and d was never saved. The checks against the output drop repeated slugs from
// either list.
std::vector<std::string> OverviewLayoutStore::resolvedProviderOrder(const std::vector<std::string>& present) const {
    std::vector<std::string> out;
    for (const auto& slug : providerOrder_)
        if (indexOf(present, slug) >= 0 && indexOf(out, slug) < 0) out.push_back(slug);
    for (const auto& slug : present)
        if (indexOf(out, slug) < 0) out.push_back(slug);
    return out;
}

// Positions refer to the resolved list, not the saved one, so availableSlugs should be the same
// list that the user sees. A slug outside it cannot move.
bool OverviewLayoutStore::canMoveProvider(const std::string& slug, int step,
                                          const std::vector<std::string>& availableSlugs) const {
    const auto resolved = resolvedProviderOrder(availableSlugs);
    const int index = indexOf(resolved, slug);
    if (index < 0) return false;
    const int target = index + step;
    return target >= 0 && target < static_cast<int>(resolved.size());
}

// Must resolve the same slugs as the check above, or the index could differ from the one that was
// tested.
void OverviewLayoutStore::moveProvider(const std::string& slug, int step,
                                       const std::vector<std::string>& availableSlugs) {
    if (!canMoveProvider(slug, step, availableSlugs)) return;
    auto resolved = resolvedProviderOrder(availableSlugs);
    const int index = indexOf(resolved, slug);
    emit willChange();
    std::swap(resolved[static_cast<std::size_t>(index)], resolved[static_cast<std::size_t>(index + step)]);
    // The whole resolved list becomes the saved order. Slugs the user never moved are now fixed in
    // it, and saved slugs absent from availableSlugs are no longer kept.
    providerOrder_ = std::move(resolved);
    storeProviderOrder();
    emit changed();
}

// One signal pair encloses all five writes, so a directly connected listener to changed sees the
// complete defaults and never a half-reset state.
void OverviewLayoutStore::resetToDefault() {
    emit willChange();
    order_ = overview_section::allCases();
    storeOrder();
    hidden_.clear();
    storeHidden();
    layoutOption_ = OverviewLayoutOption::automatic;
    storeLayoutOption();
    hiddenTiles_.clear();
    storeHiddenTiles();
    providerOrder_.clear();
    storeProviderOrder();
    emit changed();
}

}  // namespace corvane

#include "moc_OverviewLayout.cpp"
