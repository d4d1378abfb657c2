// The provider edit sheet's model: defaults, normalisations and Save.
#include "shared/providers/ProviderEditModel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "shared/store/ProviderStore.h"
#include "testing/test_root.h"

namespace corvane {
namespace {

TEST(ProviderEditModel, NewProviderDefaults) {
    const Provider s = ProviderEditModel::newProvider(ProviderKind::subscription);
    // A new subscription starts at a price of 0 with an unknown source, whereas a new API provider
    // has no price at all.
    EXPECT_EQ(s.monthlyPriceUSD, 0.0);
    EXPECT_EQ(s.monthlyPriceSource, MonthlyPriceSource::unknown);
    EXPECT_EQ(s.priceCurrency, "USD");
    EXPECT_TRUE(s.enabled);
    EXPECT_TRUE(s.slug.empty() && s.displayName.empty() && !s.vaultKey && !s.isBeta);
    const Provider a = ProviderEditModel::newProvider(ProviderKind::api);
    EXPECT_EQ(a.monthlyPriceUSD, std::nullopt);
    ProviderEditModel m(a, true);
    EXPECT_EQ(m.title(), QStringLiteral("Add API"));
    EXPECT_FALSE(m.canConfirm());
    // A single space is enough for canConfirm: the check is for empty text and does not trim.
    m.setDisplayName(" ");
    m.setSlug(" ");
    EXPECT_TRUE(m.canConfirm());
}

TEST(ProviderEditModel, PricesPlansAndCap) {
    ProviderEditModel m(ProviderEditModel::newProvider(ProviderKind::subscription), true);
    EXPECT_EQ(m.priceHint()->text, QStringLiteral("We can't read your subscription price from this provider. Enter what you pay per month."));
    // A negative price is clamped to 0, and 0 does not count as a price the user confirmed, so the
    // source stays unknown.
    m.setMonthlyPrice(-5);
    EXPECT_EQ(m.working().monthlyPriceUSD, 0.0);
    EXPECT_EQ(m.working().monthlyPriceSource, MonthlyPriceSource::unknown);
    // The code is stored in upper case, and entering the amount afterwards leaves the currency
    // alone.
    m.setMonthlyPriceCurrency("eur");
    m.setMonthlyPrice(12.5);
    EXPECT_EQ(m.working().monthlyPriceSource, MonthlyPriceSource::userConfirmed);
    EXPECT_EQ(m.working().priceCurrency, "EUR");

    m.setSlug("chatgpt-subscription");
    EXPECT_EQ(m.planPicker(), ProviderEditModel::PlanPicker::chatgpt);
    // The typed price stays whatever plan is picked.
    m.setPlanOverride(SubscriptionPlanTier::chatgptPro200);
    EXPECT_EQ(m.working().planTier, SubscriptionPlanTier::chatgptPro200);
    // The userConfirmed source protects the price: without that rule the pick would turn 12.50 EUR
    // into 200 USD.
    EXPECT_EQ(m.working().monthlyPriceUSD, 12.5);
    EXPECT_EQ(m.working().priceCurrency, "EUR");
    EXPECT_EQ(m.working().monthlyPriceSource, MonthlyPriceSource::userConfirmed);
    // Without a typed price, the picked plan prices it.
    m.setMonthlyPrice(0);
    // Setting the price to 0 gave up the confirmed source, so the same pick now fills in 200. The
    // currency must change from EUR to USD with it, or the amount would be wrong.
    m.setPlanOverride(SubscriptionPlanTier::chatgptPro200);
    EXPECT_EQ(m.working().monthlyPriceUSD, 200.0);
    EXPECT_EQ(m.working().priceCurrency, "USD");
    EXPECT_EQ(m.monthlyPriceCurrency(), "USD");  // the sheet's currency field follows
    EXPECT_EQ(m.working().monthlyPriceSource, MonthlyPriceSource::catalogEstimate);
    // A catalogue estimate, unlike a typed price, may be overwritten by the next pick: 200 becomes
    // 20.
    m.setPlanOverride(SubscriptionPlanTier::chatgptPlus);
    EXPECT_EQ(m.working().monthlyPriceUSD, 20.0);
    m.setPlanOverride(SubscriptionPlanTier::chatgptPro200);
    m.setPlanOverride(std::nullopt);  // "Auto" keeps tier and price
    EXPECT_EQ(m.working().planTier, SubscriptionPlanTier::chatgptPro200);
    EXPECT_EQ(m.working().monthlyPriceUSD, 200.0);
    // The slug is compared with its case, so this spelling gets no plan picker.
    m.setSlug("ChatGPT-subscription");
    EXPECT_EQ(m.planPicker(), ProviderEditModel::PlanPicker::none);

    // A cap of 0 means no cap and is stored as nullopt, but the extraUsage record exists
    // afterwards, with USD as its currency.
    m.setExtraUsageCap(0);
    EXPECT_EQ(m.working().extraUsage->monthCapUSD, std::nullopt);
    EXPECT_EQ(m.working().extraUsage->currency(), "USD");
    m.setExtraUsageEnabled(false);
    // Entering an amount already used switches extra usage back on, although it was disabled just
    // before.
    m.setExtraUsageMTD(3);
    EXPECT_TRUE(m.extraUsageEnabled());
    m.setExtraUsageCap(-4);
    EXPECT_EQ(m.extraUsageCap(), 0);
}

TEST(ProviderEditModel, ApiFieldsAndReservedKeyIds) {
    ProviderEditModel m(ProviderEditModel::newProvider(ProviderKind::api), true);
    m.setDisplayName("OpenAI");
    m.setSlug("openai-api");
    // A manual amount also gets a fetch time. Entering 0 means "no figure": it clears the amount,
    // the time and the error together instead of recording a spend of zero.
    m.setManualMTD(7);
    EXPECT_TRUE(m.working().apiSpendFetchedAt);
    m.setManualMTD(0);
    EXPECT_FALSE(m.working().apiSpendMTD || m.working().apiSpendFetchedAt || m.working().apiSpendError);
    // Name and slug are already filled, so the vault key alone can be what blocks confirmation for
    // these ids.
    for (const char* reserved : {"claude_ai_session_cookie", "corvane_syncd_secret", "chatgpt_access_token",
                                 "corvane_device_id"}) {
        m.setVaultKey(reserved);
        EXPECT_FALSE(m.canConfirm()) << reserved;
        EXPECT_TRUE(m.vaultKeyHint()) << reserved;
    }
    // The refusal does not stick: an ordinary id makes the same model confirmable again.
    m.setVaultKey("openai_admin_api_key");
    EXPECT_TRUE(m.canConfirm());
    // Empty text is stored as nullopt, so "no key" has one form; the note below follows the same
    // rule.
    m.setVaultKey("");
    EXPECT_EQ(m.working().vaultKey, std::nullopt);
    m.setNote("");
    EXPECT_EQ(m.working().note, std::nullopt);
}

// The fixture supplies testDirectory() for the store's state path; the model tests above use no
// store.
class ProviderEditSave : public testing::IsolatedStorageTest {};

// Checks that save() merges the edits into the provider as the store holds it now. The sheet's
// copy was taken before the refresh and has no windows, so writing it back whole would erase
// "five_hour".
TEST_F(ProviderEditSave, SaveKeepsWindowsARefreshStoredAndAppliesTheRename) {
    static int argc = 1;
    static char name[] = "providers_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    ProviderStore::Options options;
    // The writer reports success without writing, so the store carries on as if its state had been
    // saved.
    options.writer = [](const CorvanePersistedState&) { return true; };
    options.stateURL = testDirectory() / "state.json";
    ProviderStore store(options);
    ProviderInit init;
    init.displayName = "Claude";
    init.slug = "claude-subscription";
    store.setProviders({Provider(init)});
    // A copy on purpose: it must stay as it was when the sheet opened, while the store's own entry
    // moves on.
    const Provider opened = store.providers().front();

    ProviderEditModel m(opened, false);
    m.setDisplayName("Claude Max");
    // A refresh lands while the sheet is open.
    Provider refreshed = store.providers().front();
    refreshed.windowStates["five_hour"] = UsageState{};
    refreshed.windowStates["five_hour"].directPercent = 0.4;
    store.update(refreshed);

    m.save(store);
    const Provider& saved = store.providers().front();
    EXPECT_EQ(saved.displayName, "Claude Max");
    // An ASSERT, because at() in the next line would throw if the window were missing.
    ASSERT_EQ(saved.windowStates.count("five_hour"), 1u);
    EXPECT_EQ(saved.windowStates.at("five_hour").directPercent, 0.4);
}

}  // namespace
}  // namespace corvane
