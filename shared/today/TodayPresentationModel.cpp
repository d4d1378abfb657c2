/*
 * Works out everything the Today screen shows once, in the constructor, from an input and a
 * moment. Policies supply the banner, attention rows, capacity rows and recent changes, while
 * wallets and money are gathered from the providers and sorted here. The remaining methods only
 * filter or add up those stored lists. TodayLayout then decides from which lists are non-empty
 * what sections appear, always in its canonical order.
 */
#include "shared/today/TodayPresentationModel.h"

#include <algorithm>

#include <QCoreApplication>

namespace corvane {

using Section = TodaySectionID;

namespace today_section {

// Taken from the layout order, so a section missing there could be neither read back from text nor
// shown.
std::vector<Section> allCases() { return TodayLayout::canonicalOrder(); }

// These texts are not translated, unlike the titles, because fromRawValue has to recognise them in
// any language.
std::string rawValue(Section section) {
    switch (section) {
        case Section::needsAttention: return "needsAttention";
        case Section::availableNow: return "availableNow";
        case Section::recentlyChanged: return "recentlyChanged";
        case Section::quotaWallet: return "quotaWallet";
        case Section::spendThisMonth: return "spendThisMonth";
        case Section::allProviders: return "allProviders";
    }
    return {};
}

std::optional<Section> fromRawValue(const std::string& text) {
    for (auto section : allCases())
        if (rawValue(section) == text) return section;
    return std::nullopt;
}

// Translated on each call, so a title asked for after a language change comes out in the new
// language.
QString title(Section section) {
    switch (section) {
        case Section::needsAttention: return QCoreApplication::translate("TodaySectionID", "Needs attention");
        case Section::availableNow: return QCoreApplication::translate("TodaySectionID", "Available now");
        case Section::recentlyChanged: return QCoreApplication::translate("TodaySectionID", "Recently changed");
        case Section::quotaWallet: return QCoreApplication::translate("TodaySectionID", "Quota Wallet");
        case Section::spendThisMonth: return QCoreApplication::translate("TodaySectionID", "Spend this month");
        case Section::allProviders: return QCoreApplication::translate("TodaySectionID", "All providers");
    }
    return {};
}

bool rendersMoney(Section section) { return section == Section::quotaWallet || section == Section::spendThisMonth; }

// The wallet renders money too, but it is not counted as a cost.
bool isCost(Section section) { return section == Section::spendThisMonth; }

}  // namespace today_section

TodayPresentationModel::TodayPresentationModel(TodayInput in, Date at, std::int64_t capacityLimit,
                                               std::int64_t recentlyChangedLimit,
                                               const std::optional<WindowDisplaySelection>& windowSelection)
    : input(std::move(in)), now(at) {
    // From here on the code reads the member input, since the parameter was moved from above.
    banner = data_state_banner_policy::banner(input.availabilityByProviderKey(), input.desktopUpgradeRequired);
    attention = TodayAttentionPolicy::items(input, now);
    capacity = TodayCapacityPolicy::rows(input, now, capacityLimit, windowSelection);
    recentlyChanged = RecentlyChangedFeed::entries(input.changes, recentlyChangedLimit);

    for (const auto& p : input.providers)
        if (p.wallet) wallets.push_back(*p.wallet);
    // Providers are ordered by key, not by display name. The sort is stable, so wallets with equal
    // keys stay in input order.
    std::stable_sort(wallets.begin(), wallets.end(),
                     [](const auto& a, const auto& b) { return a.providerKey < b.providerKey; });

    for (const auto& p : input.providers) money.insert(money.end(), p.money.begin(), p.money.end());
    // Within a provider the entries follow the alphabet of the semantic's raw text, not the enum's
    // order; entries equal in both keep the order in which they were built.
    std::stable_sort(money.begin(), money.end(), [](const CorvaneMoneyEntry& a, const CorvaneMoneyEntry& b) {
        if (a.providerKey != b.providerKey) return a.providerKey < b.providerKey;
        return corvane_money_semantic::rawValue(a.semantic) < corvane_money_semantic::rawValue(b.semantic);
    });
}

std::vector<Section> TodayPresentationModel::sections() const { return TodayLayout::sections(*this); }

std::vector<Section> TodayPresentationModel::aboveTheFold() const { return TodayLayout::aboveTheFold(*this); }

std::vector<CorvaneMoneyEntry> TodayPresentationModel::moneyOf(CorvaneMoneySemantic semantic) const {
    std::vector<CorvaneMoneyEntry> out;
    std::copy_if(money.begin(), money.end(), std::back_inserter(out),
                 [&](const auto& e) { return e.semantic == semantic; });
    return out;
}

// Adds minor units of one semantic in one currency, with no conversion: 1250 and 300 in USD beside
// 900 in EUR give 1550 for USD. The result takes its period from the first match. No match gives
// no total, which differs from a total of 0.
std::optional<CorvaneMoneyAmount> TodayPresentationModel::total(CorvaneMoneySemantic semantic,
                                                                const std::string& currency) const {
    std::optional<CorvaneMoneyAmount> sum;
    for (const auto& e : money) {
        if (e.semantic != semantic || e.amount.currency != currency) continue;
        if (!sum)
            sum = CorvaneMoneyAmount{e.amount.amountMinor, currency, e.amount.period};
        else if (__builtin_add_overflow(sum->amountMinor, e.amount.amountMinor, &sum->amountMinor))
            return std::nullopt;  // no 64-bit total rather than a wrapped one
    }
    return sum;
}

namespace TodayLayout {

// Returned by reference to one shared vector because callers take begin and end from separate
// calls; with a copy per call those iterators would belong to different vectors.
const std::vector<Section>& canonicalOrder() {
    static const std::vector<Section> order = {Section::needsAttention, Section::availableNow,
                                               Section::recentlyChanged, Section::quotaWallet,
                                               Section::spendThisMonth, Section::allProviders};
    return order;
}

const std::vector<Section>& firstScreenHeight() {
    static const std::vector<Section> sections = {Section::needsAttention, Section::availableNow};
    return sections;
}

// A section appears only if its own list has something in it. The last one looks at the input's
// providers directly, so it does not depend on what the policies returned.
std::vector<Section> sections(const TodayPresentationModel& model) {
    auto hasContent = [&](Section section) {
        switch (section) {
            case Section::needsAttention: return !model.attention.empty();
            case Section::availableNow: return !model.capacity.empty();
            case Section::recentlyChanged: return !model.recentlyChanged.empty();
            case Section::quotaWallet: return !model.wallets.empty();
            case Section::spendThisMonth: return !model.money.empty();
            case Section::allProviders: return !model.input.providers.empty();
        }
        // Reached only by a value outside the enum, which counts as having no content.
        return false;
    };
    std::vector<Section> out;
    std::copy_if(canonicalOrder().begin(), canonicalOrder().end(), std::back_inserter(out), hasContent);
    return out;
}

// Filters the visible sections, so their order is kept and an empty one cannot come back. With
// content in availableNow, quotaWallet and allProviders the result is availableNow alone.
std::vector<Section> aboveTheFold(const TodayPresentationModel& model) {
    std::vector<Section> out;
    for (auto section : sections(model))
        if (std::find(firstScreenHeight().begin(), firstScreenHeight().end(), section) != firstScreenHeight().end())
            out.push_back(section);
    return out;
}

}  // namespace TodayLayout

}  // namespace corvane
