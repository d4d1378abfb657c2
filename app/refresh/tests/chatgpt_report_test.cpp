// What a ChatGPT usage report leaves on the provider beside its windows: the
// credits note of its extra usage (the balance read as credits) and the
// quota wallet built from the report, through the real core and a fake
// service on loopback.
#include "app/refresh/tests/refresh_test_support.h"

#include <QLocale>

#include "testing/english_locale.h"

namespace corvane {
namespace {

using testing::RefreshTest;
using testing::ScriptedResponse;

constexpr const char* kUsage = "/backend-api/wham/usage";

class ChatGptReportTest : public RefreshTest {
protected:
    const Provider& refreshWith(const std::string& body) {
        KeychainVault::write("chatgpt_access_token", "at-1");
        server.on("GET", kUsage, ScriptedResponse::json(200, body));
        if (providers.empty()) {
            addProvider(ProviderKind::subscription, "chatgpt-subscription");
            useProviders();
        }
        now = refreshOnce();
        return store->providers().at(0);
    }
    Date now;
};

// The note follows the report: an unlimited plan wins over a balance; a
// balance counts only with has_credits and as a plain decimal number (in
// the C locale: no sign, no blanks, no comma), written in the person's
// locale as a number of credits; anything else has no authoritative balance.
TEST_F(ChatGptReportTest, TheCreditsNoteFollowsTheReport) {
    const corvane::testing::ScopedEnglishLocale english;
    struct Case {
        const char* name;
        const char* credits;  // the "credits" member, or null
        const char* plan;     // the plan type, or null
        const char* note;
    };
    const Case cases[] = {
        {"unlimited beside a balance", R"({"has_credits":true,"unlimited":true,"balance":"12.5"})", "pro",
         "Unlimited plan \u2014 no credit cap."},
        {"a balance", R"({"has_credits":true,"unlimited":false,"balance":"12.5"})", "plus",
         "chatgpt.com credits \u2014 12.5 credits remaining; cap unavailable, so spend gauge is hidden."},
        {"a whole balance", R"({"has_credits":true,"balance":"38"})", "plus",
         "chatgpt.com credits \u2014 38 credits remaining; cap unavailable, so spend gauge is hidden."},
        {"a balance without has_credits", R"({"balance":"12.5"})", "plus", "No authoritative paid-credit balance for plus."},
        {"no credits at all", nullptr, "plus", "No authoritative paid-credit balance for plus."},
        {"no plan type either", nullptr, nullptr, "No authoritative paid-credit balance for unknown."},
        {"a balance with a sign", R"({"has_credits":true,"balance":"$12.5"})", "go",
         "No authoritative paid-credit balance for go."},
        {"a balance with blanks", R"({"has_credits":true,"balance":" 12.5"})", "go",
         "No authoritative paid-credit balance for go."},
        {"a balance with a comma", R"({"has_credits":true,"balance":"12,5"})", "go",
         "No authoritative paid-credit balance for go."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body = R"({"rate_limit":{"primary_window":{"used_percent":12,"limit_window_seconds":18000}})";
        if (c.plan) body += std::string(R"(,"plan_type":")") + c.plan + "\"";
        if (c.credits) body += std::string(R"(,"credits":)") + c.credits;
        body += "}";
        const Provider& p = refreshWith(body);
        ASSERT_FALSE(p.chatgptUsageError) << *p.chatgptUsageError;
        ASSERT_TRUE(p.extraUsage);
        EXPECT_EQ(p.extraUsage->sourceNote, std::optional<std::string>(c.note));
        // A note, never spend: nothing is counted or capped.
        EXPECT_FALSE(p.extraUsage->enabled);
        EXPECT_EQ(p.extraUsage->spentMonthToDateUSD, 0);
        EXPECT_EQ(p.extraUsage->monthCapUSD, std::nullopt);
        EXPECT_EQ(p.extraUsage->extraUsageCurrency, "USD");
        EXPECT_EQ(p.extraUsage->lastUpdatedAt, now);
    }
}

// The balance is written the person's way: a decimal comma on a Polish desktop.
TEST_F(ChatGptReportTest, TheBalanceIsWrittenInThePersonsLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    const Provider& p = refreshWith(R"({"plan_type":"plus","credits":{"has_credits":true,"balance":"12.5"}})");
    QLocale::setDefault(before);
    ASSERT_TRUE(p.extraUsage);
    EXPECT_EQ(p.extraUsage->sourceNote,
              std::optional<std::string>("chatgpt.com credits \u2014 12,5 credits remaining; cap unavailable, so spend "
                                         "gauge is hidden."));
    ASSERT_TRUE(p.quotaWallet);
    EXPECT_EQ(p.quotaWallet->creditsBalance, std::optional<std::string>("12.5")) << "kept as the report wrote it";
}

// The wallet is the report's: the banked count, whether the details are
// known, each reset in report order with its times read as dates, the
// balance as text and as credits, the unlimited flag, the refresh's time and
// the web host as its source.
TEST_F(ChatGptReportTest, TheWalletIsBuiltFromTheReport) {
    const Provider& p = refreshWith(R"({"plan_type":"plus",
        "credits":{"has_credits":true,"unlimited":false,"balance":"5.39"},
        "rate_limit_reset_credits":{"available_count":2,"credits":[
            {"id":"g1","reset_type":"weekly","status":"available","granted_at":1767225600,"expires_at":1769904000,
             "title":"Referral bonus","description":"Thanks for inviting a friend"},
            {"id":"g2","reset_type":"5h","status":"used","granted_at":1767312000,"title":null,"description":null}]}})");
    ASSERT_TRUE(p.quotaWallet);
    const QuotaWalletState& w = *p.quotaWallet;
    EXPECT_EQ(w.bankedResetCount, std::optional<std::int64_t>(2));
    EXPECT_TRUE(w.resetDetailsKnown);
    ASSERT_EQ(w.resets.size(), 2u);
    EXPECT_EQ(w.resets[0].resetType, "weekly");
    EXPECT_EQ(w.resets[0].status, "available");
    EXPECT_EQ(w.resets[0].origin, "referral");
    EXPECT_EQ(w.resets[0].grantedAt, parseIsoDate("2026-01-01T00:00:00Z"));
    EXPECT_EQ(w.resets[0].expiresAt, parseIsoDate("2026-02-01T00:00:00Z"));
    EXPECT_EQ(w.resets[0].title, std::optional<std::string>("Referral bonus"));
    EXPECT_EQ(w.resets[0].detail, std::optional<std::string>("Thanks for inviting a friend"));
    EXPECT_EQ(w.resets[1].resetType, "5h");
    EXPECT_EQ(w.resets[1].status, "used");
    EXPECT_EQ(w.resets[1].origin, "unknown");
    EXPECT_EQ(w.resets[1].grantedAt, parseIsoDate("2026-01-02T00:00:00Z"));
    EXPECT_EQ(w.resets[1].expiresAt, std::nullopt);
    EXPECT_EQ(w.resets[1].title, std::nullopt);
    EXPECT_EQ(w.creditsBalance, std::optional<std::string>("5.39"));
    EXPECT_EQ(w.creditsUnlimited, std::optional<bool>(false));
    EXPECT_EQ(w.refreshedAt, now);
    EXPECT_EQ(w.source, "chatgpt.com");

    // A report without reset details or credits: an empty wallet of that
    // refresh, the details unknown.
    const Provider& bare = refreshWith(R"({"plan_type":"free","rate_limit_reset_credits":{"available_count":1}})");
    ASSERT_TRUE(bare.quotaWallet);
    EXPECT_EQ(bare.quotaWallet->bankedResetCount, std::optional<std::int64_t>(1));
    EXPECT_FALSE(bare.quotaWallet->resetDetailsKnown);
    EXPECT_TRUE(bare.quotaWallet->resets.empty());
    EXPECT_EQ(bare.quotaWallet->creditsBalance, std::nullopt);
    EXPECT_EQ(bare.quotaWallet->creditsUnlimited, std::nullopt);
    EXPECT_EQ(bare.quotaWallet->refreshedAt, now);
}

}  // namespace
}  // namespace corvane
