// A fresh install counts nothing the person has not taken up, and a state
// stored by an earlier build keeps counting what the person had.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/base/atomic_file.h"
#include "shared/menubar/MenuBarMoney.h"
#include "shared/menubar/StatusLabelModel.h"
#include "shared/model/ProviderCatalog.h"
#include "shared/providers/ProviderRowModel.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "shared/today/TodayAttentionPolicy.h"
#include "shared/today/TodayInputModel.h"
#include "testing/test_root.h"
#include "shared/store/tests/test_support.h"

namespace corvane {
namespace {

using nlohmann::json;
using store_test::at;

class FreshInstallTest : public corvane::testing::IsolatedStorageTest {
protected:
    std::filesystem::path stateURL() const { return CorvaneStorageContext::current().providerStateURL(); }

    void restart() {
        if (store) store->persistenceCoordinator().drain();
        store.reset();
        store = std::make_unique<ProviderStore>(ProviderStore::Options{});
        store->persistenceCoordinator().drain();
    }

    const Provider& bySlug(const std::string& slug) const {
        const auto& all = store->providers();
        auto it = std::find_if(all.begin(), all.end(), [&](const Provider& p) { return p.slug == slug; });
        EXPECT_NE(it, all.end()) << slug;
        return *it;
    }

    // What the person sees counted: the month's spend, the tray's money
    // figures, the Today input and its needs-attention items, the tray's
    // attention flag.
    struct Counted {
        double spend;
        double traySpend;
        std::size_t todayProviders;
        std::size_t attentionItems;
        bool trayAttention;
        bool estimated;
        bool unknownPrice;
    };
    Counted counted() const {
        const Date now = at("2026-03-10T12:00:00Z");
        const auto today = TodayInput::fromLocalProviders(store->providers(), now, {}, 900);
        return {store->monthlySpend(),
                MenuBarBudgetFigures::of(*store).spend,
                today.providers.size(),
                TodayAttentionPolicy::items(today, now).size(),
                MenuBarLabel::needsAttention(store->providers()),
                ProviderStore::subscriptionSpendIsEstimated(store->providers()),
                ProviderStore::hasUnknownSubscriptionPrice(store->providers())};
    }

    std::unique_ptr<ProviderStore> store;
};

TEST_F(FreshInstallTest, NothingCountsUntilThePersonTakesAProviderUp) {
    restart();
    Counted c = counted();
    EXPECT_EQ(c.spend, 0);
    EXPECT_EQ(c.traySpend, 0);
    EXPECT_EQ(c.todayProviders, 0u);
    EXPECT_EQ(c.attentionItems, 0u);
    EXPECT_FALSE(c.trayAttention);
    EXPECT_FALSE(c.estimated);
    EXPECT_FALSE(c.unknownPrice);

    // The rows the person can connect wait for it: no DISABLED look, no
    // catalogue plan or price shown as theirs.
    for (const char* slug : {"claude-subscription", "chatgpt-subscription", "openai-api", "anthropic-api",
                             "openrouter-api"}) {
        const Provider& p = bySlug(slug);
        EXPECT_TRUE(p.awaitsConnection()) << slug;
        EXPECT_FALSE(provider_row::looksSwitchedOff(p)) << slug;
        RowInputs row{p};
        EXPECT_TRUE(std::holds_alternative<provider_row::NoPrice>(provider_row::planValue(row)) ||
                    std::holds_alternative<provider_row::VaultKey>(provider_row::planValue(row)))
            << slug;
    }
    EXPECT_EQ(provider_row::planBadgeText(bySlug("claude-subscription")), QStringLiteral("SUBSCRIPTION"));
    EXPECT_TRUE(provider_row::looksSwitchedOff(bySlug("gemini-subscription")));

    // The same after a restart: the offers are stored as offers.
    restart();
    EXPECT_EQ(counted().spend, 0);
    EXPECT_TRUE(bySlug("claude-subscription").catalogueOffer);
}

TEST_F(FreshInstallTest, SwitchingOnOrPricingAnOfferMakesItCount) {
    restart();
    // Switching it on: the catalogue's estimate counts from now on.
    store->toggle(bySlug("claude-subscription"));
    EXPECT_TRUE(bySlug("claude-subscription").enabled);
    EXPECT_FALSE(bySlug("claude-subscription").catalogueOffer);
    EXPECT_EQ(counted().spend, 200);
    EXPECT_TRUE(counted().estimated);

    // Setting its price (the edit sheet, the ChatGPT price prompt).
    Provider chatgpt = bySlug("chatgpt-subscription");
    chatgpt.setUserConfirmedMonthlyPriceUSD(20);
    store->update(chatgpt);
    EXPECT_TRUE(bySlug("chatgpt-subscription").enabled);
    EXPECT_EQ(counted().spend, 220);

    // An edit that neither prices nor switches it on leaves an offer an offer.
    Provider anthropic = bySlug("anthropic-api");
    anthropic.note = "mine";
    store->update(anthropic);
    EXPECT_TRUE(bySlug("anthropic-api").catalogueOffer);
    EXPECT_FALSE(bySlug("anthropic-api").enabled);

    // Switching an offer off again is the person's choice too: it stays off.
    store->toggle(bySlug("claude-subscription"));
    EXPECT_FALSE(bySlug("claude-subscription").enabled);
    EXPECT_FALSE(bySlug("claude-subscription").catalogueOffer);
    EXPECT_TRUE(provider_row::looksSwitchedOff(bySlug("claude-subscription")));

    restart();
    EXPECT_EQ(counted().spend, 20);
}

TEST_F(FreshInstallTest, AStateOfAnEarlierBuildKeepsWhatThePersonHad) {
    // An earlier build seeded the catalogue's four switched-on rows and
    // stored them without the offer key: the person lived with them counted.
    json state = json::object();
    json providers = json::array();
    for (Provider p : ProviderCatalog::seedV2()) {
        p.catalogueOffer = false;
        p.enabled = p.slug == "claude-subscription" || p.slug == "chatgpt-subscription" || p.slug == "openai-api" ||
                    p.slug == "anthropic-api";
        json row = p.toJson();
        ASSERT_FALSE(row.contains("catalogueOffer"));
        providers.push_back(row);
    }
    state["providers"] = providers;
    state["monthlyBudgetUSD"] = 300;
    state["budgetMonitoringEnabled"] = true;
    ASSERT_TRUE(platform::writeFileAtomically(stateURL(), std::string_view(state.dump())));

    restart();
    EXPECT_EQ(counted().spend, 200);
    EXPECT_TRUE(counted().estimated);
    EXPECT_TRUE(bySlug("claude-subscription").enabled);
    EXPECT_FALSE(bySlug("claude-subscription").catalogueOffer);
    EXPECT_FALSE(bySlug("openrouter-api").catalogueOffer);
    EXPECT_TRUE(provider_row::looksSwitchedOff(bySlug("openrouter-api")));
    EXPECT_EQ(store->budgetRatio(), 200.0 / 300.0);

    // Rewritten as it was: no offer key appears on the person's rows.
    restart();
    const json saved = json::parse(platform::readFile(stateURL()).value());
    for (const auto& row : saved["providers"]) EXPECT_FALSE(row.contains("catalogueOffer")) << row["slug"];
}

TEST_F(FreshInstallTest, ACatalogueRowTheStoredListLacksComesBackAsAnOffer) {
    // The person deleted the Claude row in an earlier build; it returns at
    // the next start, but not counted.
    json providers = json::array();
    for (Provider p : ProviderCatalog::seedV2())
        if (p.slug != "claude-subscription") {
            p.catalogueOffer = false;
            providers.push_back(p.toJson());
        }
    ASSERT_TRUE(platform::writeFileAtomically(stateURL(), std::string_view(json{{"providers", providers}}.dump())));
    restart();
    EXPECT_TRUE(bySlug("claude-subscription").awaitsConnection());
    EXPECT_EQ(counted().spend, 0);
}

}  // namespace
}  // namespace corvane
