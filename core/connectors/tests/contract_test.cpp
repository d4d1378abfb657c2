#include <gtest/gtest.h>

#include "core/connectors/connector_error.h"
#include "core/connectors/provider_connector.h"
#include "core/connectors/vault_items.h"

using namespace corvane_connectors;
using corvane_secrets::InMemoryVault;
using corvane_secrets::Secret;
using corvane_secrets::VaultError;
using corvane_secrets::VaultOk;
using corvane_secrets::VaultResult;

namespace {

struct StatusCase {
    int status;
    ConnectorErrorKind kind;
    const char* display;
};

class StatusMapping : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusMapping, GivesVariantAndExactDisplayText) {
    const auto& c = GetParam();
    ConnectorError e = map_http_status(c.status);
    EXPECT_EQ(e.kind(), c.kind);
    EXPECT_EQ(e.display(), c.display);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StatusMapping,
    ::testing::Values(
        StatusCase{401, ConnectorErrorKind::AuthExpired,
                   "auth expired: session/cookie/token expired \xE2\x80\x94 reconnect from Providers"},
        StatusCase{403, ConnectorErrorKind::AuthInsufficient,
                   "auth insufficient: the key works but lacks the required scope"},
        StatusCase{429, ConnectorErrorKind::RateLimited,
                   "rate limited: provider is rate-limiting us \xE2\x80\x94 try again in a few minutes"},
        StatusCase{500, ConnectorErrorKind::ProviderUnavailable,
                   "provider unavailable: provider returned 5xx \xE2\x80\x94 try again later"},
        StatusCase{599, ConnectorErrorKind::ProviderUnavailable,
                   "provider unavailable: provider returned 5xx \xE2\x80\x94 try again later"},
        StatusCase{600, ConnectorErrorKind::ProviderError, "provider error: HTTP 600 <unknown status code>"},
        StatusCase{404, ConnectorErrorKind::ProviderError, "provider error: HTTP 404 Not Found"},
        StatusCase{402, ConnectorErrorKind::ProviderError, "provider error: HTTP 402 Payment Required"},
        StatusCase{413, ConnectorErrorKind::ProviderError, "provider error: HTTP 413 Payload Too Large"},
        StatusCase{418, ConnectorErrorKind::ProviderError, "provider error: HTTP 418 I'm a teapot"},
        StatusCase{304, ConnectorErrorKind::ProviderError, "provider error: HTTP 304 Not Modified"},
        StatusCase{302, ConnectorErrorKind::ProviderError, "provider error: HTTP 302 Found"},
        StatusCase{306, ConnectorErrorKind::ProviderError, "provider error: HTTP 306 <unknown status code>"},
        StatusCase{499, ConnectorErrorKind::ProviderError, "provider error: HTTP 499 <unknown status code>"}));

TEST(ConnectorErrorDisplay, EveryVariantHasItsPrefixAndPosition) {
    struct Row {
        ConnectorError e;
        int index;
        const char* display;
    };
    const Row rows[] = {
        {ConnectorError::missingCredential("k"), 0, "missing credential: k"},
        {ConnectorError::providerError("x"), 1, "provider error: x"},
        {ConnectorError::responseParse("x"), 2, "response parse error: x"},
        {ConnectorError::network("x"), 3, "network error: x"},
        {ConnectorError::authExpired("x"), 4, "auth expired: x"},
        {ConnectorError::authInsufficient("x"), 5, "auth insufficient: x"},
        {ConnectorError::rateLimited("x"), 6, "rate limited: x"},
        {ConnectorError::providerUnavailable("x"), 7, "provider unavailable: x"},
        {ConnectorError::notImplemented("usage is not offered"), 8, "not implemented yet: usage is not offered"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.e.index(), r.index);
        EXPECT_EQ(r.e.display(), r.display);
    }
    // Carried text is kept as is, spaces included.
    EXPECT_EQ(ConnectorError::network("  a  ").display(), "network error:   a  ");
}

TEST(StubConnector, OneFixedRecordWhateverTheRange) {
    StubConnector stub;
    DateRange backwards{date::year{2024} / 5 / 10, date::year{2024} / 5 / 1};
    auto before = std::chrono::system_clock::now();
    auto r = stub.fetch_usage(backwards);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->size(), 1u);
    const auto& rec = r->front();
    EXPECT_EQ(rec.providerId, "stub");
    EXPECT_EQ(rec.model, "stub-1");
    EXPECT_EQ(rec.inputTokens, 100u);
    EXPECT_EQ(rec.outputTokens, 50u);
    EXPECT_EQ(rec.costUsd, 0.0001);
    EXPECT_EQ(rec.confidence, Confidence::Estimated);
    EXPECT_FALSE(rec.detail.has_value());
    EXPECT_GE(rec.timestamp, std::chrono::time_point_cast<std::chrono::microseconds>(before));

    InMemoryVault vault;
    auto t = stub.test_connection(vault);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(t.value(), (TestReport{true, "stub OK"}));
    EXPECT_EQ(failed_test_report(map_http_status(401)).message.rfind("auth expired: ", 0), 0u);
}

// --- vault ---

TEST(InMemoryVault, GetSetRemoveList) {
    InMemoryVault v;
    auto listed = std::get<std::vector<std::string>>(v.list());
    EXPECT_TRUE(listed.empty());
    EXPECT_FALSE(std::get<std::optional<Secret>>(v.get("a")).has_value());

    ASSERT_TRUE(std::holds_alternative<VaultOk>(v.set("a", Secret("one"))));
    ASSERT_TRUE(std::holds_alternative<VaultOk>(v.set("a", Secret("two"))));
    ASSERT_TRUE(std::holds_alternative<VaultOk>(v.set("A", Secret("upper"))));
    EXPECT_EQ(std::get<std::optional<Secret>>(v.get("a"))->expose(), "two");
    EXPECT_EQ(std::get<std::optional<Secret>>(v.get("A"))->expose(), "upper");

    listed = std::get<std::vector<std::string>>(v.list());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"A", "a"}));

    EXPECT_TRUE(std::holds_alternative<VaultOk>(v.remove("missing")));
    EXPECT_TRUE(std::holds_alternative<VaultOk>(v.remove("a")));
    EXPECT_FALSE(std::get<std::optional<Secret>>(v.get("a")).has_value());
    EXPECT_EQ(std::get<std::vector<std::string>>(v.list()).size(), 1u);
}

TEST(InMemoryVault, ErrorTexts) {
    EXPECT_EQ(VaultError::lockPoisoned().display(), "vault lock poisoned");
    EXPECT_EQ(VaultError::io("disk").display(), "io: disk");
}

// A vault whose every operation fails, to check how connectors see failures.
class BrokenVault : public corvane_secrets::VaultRef {
public:
    VaultResult<std::optional<Secret>> get(std::string_view key) const override {
        asked.emplace_back(key);
        return VaultError::lockPoisoned();
    }
    VaultResult<VaultOk> set(std::string_view, const Secret&) const override { return VaultError::lockPoisoned(); }
    VaultResult<VaultOk> remove(std::string_view) const override { return VaultError::lockPoisoned(); }
    VaultResult<std::vector<std::string>> list() const override { return VaultError::lockPoisoned(); }
    mutable std::vector<std::string> asked;
};

TEST(VaultItems, RequiredItemMissingOrUnreadable) {
    InMemoryVault v;
    v.set(vault_items::claudeAiOrgId, Secret("org"));
    auto cookie = read_vault_item(v, vault_items::claudeAiSessionCookie);
    ASSERT_FALSE(cookie.ok());
    EXPECT_EQ(cookie.error().display(), "missing credential: claude_ai_session_cookie");

    v.set("empty", Secret(""));
    auto empty = read_vault_item(v, "empty");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty.value(), "");

    BrokenVault broken;
    auto r = read_vault_item(broken, vault_items::anthropicAdminApiKey);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind(), ConnectorErrorKind::ProviderError);
    EXPECT_EQ(r.error().display(), "provider error: vault: vault lock poisoned");
}

TEST(VaultItems, OptionalAccountIdIsNoneWhenEmptyAbsentOrBroken) {
    InMemoryVault v;
    EXPECT_FALSE(read_optional_vault_item(v, vault_items::chatgptAccountId).has_value());
    v.set(vault_items::chatgptAccountId, Secret(""));
    EXPECT_FALSE(read_optional_vault_item(v, vault_items::chatgptAccountId).has_value());
    v.set(vault_items::chatgptAccountId, Secret("acct"));
    EXPECT_EQ(read_optional_vault_item(v, vault_items::chatgptAccountId), "acct");
    BrokenVault broken;
    EXPECT_FALSE(read_optional_vault_item(broken, vault_items::chatgptAccountId).has_value());
}

TEST(VaultItems, OpenAiKeyFallsBackToPlainKey) {
    InMemoryVault onlyPlain;
    onlyPlain.set(vault_items::openaiApiKey, Secret("sk-plain"));
    auto r = read_openai_key(onlyPlain);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), "sk-plain");

    InMemoryVault both;
    both.set(vault_items::openaiApiKey, Secret("sk-plain"));
    both.set(vault_items::openaiAdminApiKey, Secret("sk-admin"));
    EXPECT_EQ(read_openai_key(both).value(), "sk-admin");

    InMemoryVault empty;
    auto missing = read_openai_key(empty);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().display(), "missing credential: openai_admin_api_key");

    BrokenVault broken;
    auto failed = read_openai_key(broken);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), ConnectorErrorKind::ProviderError);
    EXPECT_EQ(broken.asked, (std::vector<std::string>{"openai_admin_api_key"}));
}

TEST(Secret, MovedFromIsEmpty) {
    Secret a("token");
    Secret b(std::move(a));
    EXPECT_EQ(b.expose(), "token");
    EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move)
}

}  // namespace
