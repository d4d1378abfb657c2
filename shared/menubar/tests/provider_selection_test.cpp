// The provider filter, the oldest source reading and the data-age texts.
#include <gtest/gtest.h>

#include "shared/menubar/MenuBarProviderSelection.h"

namespace corvane {
namespace {

using namespace std::chrono_literals;

// The parse result is dereferenced unchecked, so a literal passed here must be a valid ISO date.
Date selectionAt(const char* iso) { return *parseIsoDate(iso); }

Provider selectionProvider(const std::string& slug, bool enabled = true) {
    ProviderInit init;
    init.slug = slug;
    init.enabled = enabled;
    return Provider(init);
}

TEST(MenuBarProviderSelection, FilterKeepsOrderAndEqualityFollowsTheSlug) {
    // The disabled provider and the repeated slug are deliberate: all() has to return the list
    // unchanged, disabled entry included, and a slug filter has to return both matches, from
    // positions 0 and 2.
    const std::vector<Provider> list{selectionProvider("claude-subscription"), selectionProvider("openai-api", false),
                                     selectionProvider("claude-subscription")};
    const auto all = MenuBarProviderSwitcher::filtered(list, MenuBarProviderSelection::all());
    EXPECT_EQ(all, list);
    const auto claude =
        MenuBarProviderSwitcher::filtered(list, MenuBarProviderSelection::provider("claude-subscription"));
    ASSERT_EQ(claude.size(), 2u);
    EXPECT_EQ(claude[0].id(), list[0].id());
    EXPECT_EQ(claude[1].id(), list[2].id());
    EXPECT_TRUE(MenuBarProviderSwitcher::filtered(list, MenuBarProviderSelection::provider("x")).empty());

    EXPECT_EQ(MenuBarProviderSelection::all(), MenuBarProviderSelection::all());
    EXPECT_EQ(MenuBarProviderSelection::provider("a"), MenuBarProviderSelection::provider("a"));
    EXPECT_NE(MenuBarProviderSelection::provider("a"), MenuBarProviderSelection::provider("b"));
    EXPECT_NE(MenuBarProviderSelection::all(), MenuBarProviderSelection::provider(""));
}

TEST(MenuBarProviderSelection, OldestReadingIsUnknownWhenOneProviderHasNone) {
    Provider a = selectionProvider("a");
    UsageState state;
    state.lastReadAt = selectionAt("2026-03-01T10:00:00Z");
    a.windowStates["5h"] = state;
    state.lastReadAt = selectionAt("2026-03-01T10:05:00Z");
    a.windowStates["weekly"] = state;
    Provider b = selectionProvider("b");
    b.apiSpendFetchedAt = selectionAt("2026-03-01T09:30:00Z");
    // Within one provider the older window counts, 10:00 rather than 10:05 for a; across providers
    // the oldest wins again, so b's API spend fetched at 09:30 decides.
    EXPECT_EQ(oldestSourceReadAt({a, b}), selectionAt("2026-03-01T09:30:00Z"));

    Provider wallet = selectionProvider("w");
    wallet.quotaWallet = QuotaWalletState{};
    wallet.quotaWallet->refreshedAt = selectionAt("2026-03-01T09:00:00Z");
    // A wallet's refresh time counts as a reading just as window and spend times do: 09:00 is
    // older than a's 10:00.
    EXPECT_EQ(oldestSourceReadAt({a, wallet}), selectionAt("2026-03-01T09:00:00Z"));

    // Provider c has no reading of its own, and that makes the whole answer unknown although a and
    // b have times. An empty list has no oldest reading either.
    EXPECT_EQ(oldestSourceReadAt({a, b, selectionProvider("c")}), std::nullopt);
    EXPECT_EQ(oldestSourceReadAt({}), std::nullopt);
}

TEST(MenuBarProviderSelection, AgeTexts) {
    const Date now = selectionAt("2026-03-01T12:00:00Z");
    // Units are cut, not rounded: 3599 s is 59.98 minutes and reads 59m, 86399 s still reads 23h.
    // A reading from the future (-120 s) counts as 0m, and 20000 days stop at the 9999d cap.
    const struct {
        std::chrono::milliseconds age;
        const char* text;
    } cases[] = {
        {59s, "0m"},      {3599s, "59m"},  {3600s, "1h"},         {86399s, "23h"},
        {86400s, "1d"},   {-120s, "0m"},   {20000 * 86400s, "9999d"},
    };
    for (const auto& c : cases) EXPECT_EQ(dataAgeText(now - c.age, now), c.text) << c.age.count();
    EXPECT_EQ(dataAgeText(std::nullopt, now), std::nullopt);

    // The last argument picks the compact form with a middle dot; without it shownText gives the
    // same sentence as fullText. An unknown time still yields a text, "?" or "unknown", never an
    // empty one.
    EXPECT_EQ(MenuBarDataAge::shownText(now - 5min, now, true), "\u00B7 5m");
    EXPECT_EQ(MenuBarDataAge::shownText(now - 5min, now, false), "Data 5m old");
    EXPECT_EQ(MenuBarDataAge::fullText(now - 5min, now), "Data 5m old");
    EXPECT_EQ(MenuBarDataAge::shownText(std::nullopt, now, true), "\u00B7 ?");
    EXPECT_EQ(MenuBarDataAge::fullText(std::nullopt, now), "Data age unknown");
}

}  // namespace
}  // namespace corvane
