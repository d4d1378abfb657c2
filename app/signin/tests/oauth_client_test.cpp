// PKCE values, the authorize address, identity-token reading and both token
// grants against a loopback HTTPS identity service.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <regex>
#include <thread>

#include "app/signin/OpenAiOAuth.h"
#include "app/signin/OpenAiTokenRenewal.h"
#include "app/signin/tests/signin_test_support.h"
#include "testing/https_test_server.h"

namespace corvane {
namespace {

using testing::ScriptedResponse;

// The fixed pair is the published example of RFC 7636. A SHA-256 digest has 32 bytes, which is 43
// characters of base64url without padding; 22 characters correspond to 16 bytes.
TEST(Pkce, ChallengeOfTheKnownVectorAndShapesOfFreshValues) {
    EXPECT_EQ(OpenAiOAuth::codeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // The base64url alphabet without '=', so the values go into addresses and forms as they are.
    const std::regex alphabet("^[A-Za-z0-9_-]+$");
    const auto verifier = OpenAiOAuth::makeCodeVerifier();
    const auto challenge = OpenAiOAuth::codeChallenge(verifier);
    const auto state = OpenAiOAuth::makeState();
    EXPECT_EQ(verifier.size(), 43u);
    EXPECT_EQ(challenge.size(), 43u);
    EXPECT_EQ(state.size(), 22u);
    for (const auto& v : {verifier, challenge, state}) EXPECT_TRUE(std::regex_match(v, alphabet)) << v;
    // Two calls must not give the same state, or an old callback could match a new login.
    EXPECT_NE(OpenAiOAuth::makeState(), state);
}

// Compares the whole string, so the order of the items, the encoding and the fixed flags are all
// pinned. Spaces in the scope become %20 and not '+', and the redirect address keeps its ':' and
// '/' unescaped.
TEST(AuthorizeAddress, TenItemsInOrderWithTheScopeEncodedAndTheRedirectNot) {
    OAuthConfig config;
    config.baseURL = "https://auth.example.test";
    config.clientID = "app_ABCDEFGHIJKLMNOPQRSTUVWX";
    EXPECT_EQ(OpenAiOAuth::authorizeURL(config, "CH-al_lenge", "st_ate"),
              "https://auth.example.test/oauth/authorize?response_type=code&client_id=app_ABCDEFGHIJKLMNOPQRSTUVWX"
              "&redirect_uri=http://localhost:1455/auth/callback&scope=openid%20profile%20email%20offline_access"
              "&code_challenge=CH-al_lenge&code_challenge_method=S256&state=st_ate&id_token_add_organizations=true"
              "&codex_cli_simplified_flow=true&originator=opencode");
}

TEST(FormFields, UnreservedStayEverythingElseUpperHexPerByte) {
    // Encoding works on bytes: the letter ł is two bytes in UTF-8 and becomes %C5%82. A space is
    // %20 rather than the '+' often seen in forms, and a real '+' becomes %2B, so the two can't be
    // confused.
    EXPECT_EQ(OpenAiOAuth::formField("a b", "x+y/z=~._-ł"), "a%20b=x%2By%2Fz%3D~._-%C5%82");
}

TEST(IdentityToken, ClaimsAndAccountIdRules) {
    const std::string claim = "https://identity.example/auth";
    struct Case {
        const char* claims;
        std::optional<std::string> account;
    };
    // In order of preference: the top-level account id, the one nested under the configured claim,
    // then the first organization's id. An empty string counts as absent, so the second row falls
    // through to "nested". An id that is a number is not converted; it gives no account.
    const Case cases[] = {
        {R"({"chatgpt_account_id":"top","organizations":[{"id":"org"}]})", "top"},
        {R"({"chatgpt_account_id":"","https://identity.example/auth":{"chatgpt_account_id":"nested"}})", "nested"},
        {R"({"organizations":[{"id":"org-1"},{"id":"org-2"}]})", "org-1"},
        {R"({"organizations":[{"id":7}],"x":1})", std::nullopt},
        {R"({"organizations":[]})", std::nullopt},
        {R"({"email":"a@b"})", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto token = testing::makeJwt(c.claims);
        EXPECT_EQ(OpenAiOAuth::accountIDFromIdToken(token, claim), c.account) << c.claims;
    }

    // Sorts a token by how decoding fails: "jwt" for a wrong structure, "json" for claims text the
    // JSON reader rejects.
    auto decodeFails = [](const std::string& token) {
        try {
            OpenAiOAuth::decodeJWTClaims(token);
            return std::string("decoded");
        } catch (const OAuthError& e) {
            return e == OAuthError::jwtDecodeFailed() ? std::string("jwt") : std::string("other oauth");
        } catch (const OAuthJsonError&) {
            return std::string("json");
        }
    };
    EXPECT_EQ(decodeFails("a.b"), "jwt");
    EXPECT_EQ(decodeFails("a..b.c"), "jwt");  // four pieces
    // '*' is outside the base64url alphabet, so decoding fails before there is any JSON to read.
    EXPECT_EQ(decodeFails("h.*not base64*.s"), "jwt");
    // The array is valid JSON, but claims must be an object, so this counts as a bad token and not
    // as a reader error.
    EXPECT_EQ(decodeFails(testing::makeJwt("[1,2]")), "jwt");
    EXPECT_EQ(decodeFails(testing::makeJwt("not json")), "json");
    EXPECT_EQ(decodeFails("h..." + testing::base64UrlText(R"({"a":1})") + "..s"), "decoded");  // empty pieces dropped
}

class TokenEndpoint : public ::testing::Test {
protected:
    // Runs one refresh and gives the error's text. Every OAuthError must be of kind
    // exchangeFailed, and an exception of another type escapes and fails the test, so callers
    // check only the wording.
    std::string reasonOf(const std::string& refreshToken) {
        try {
            OpenAiOAuth::refresh(environment, refreshToken);
            return "succeeded";
        } catch (const OAuthError& e) {
            EXPECT_EQ(e.kind(), OAuthError::Kind::exchangeFailed);
            return e.description();
        }
    }

    testing::HttpsTestServer server;
    std::shared_ptr<testing::RecordingAudit> audit = std::make_shared<testing::RecordingAudit>();
    // Uses server and audit, so it must stay declared after them.
    OpenAiOAuth::Environment environment = testing::loopbackEnvironment(server, audit);
};

TEST_F(TokenEndpoint, RefreshGrantBodyHeadersRotationAndAccountFromAccessToken) {
    const auto access = testing::makeJwt(R"({"chatgpt_account_id":"acct-from-access"})");
    server.on("POST", "/oauth/token",
              ScriptedResponse::json(200, R"({"access_token":")" + access + R"(","expires_in":3600})"));
    // The surrounding blanks and the line break are cut off before encoding, so the body below
    // carries rt%2F1%2Bx and nothing of the padding.
    const auto result = OpenAiOAuth::refresh(environment, "  rt/1+x \n");
    // nullopt for the refresh token means that the answer held no new one. With no identity token
    // either, the account is read from the access token, which here happens to be a JWT.
    EXPECT_EQ(result, (OpenAiOAuth::RefreshTokenResult{access, std::nullopt, "acct-from-access"}));

    const auto requests = server.requestsFor("/oauth/token");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "grant_type=refresh_token&refresh_token=rt%2F1%2Bx&client_id=app_ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    // The address at the end is the projectURL set by loopbackEnvironment().
    EXPECT_EQ(requests[0].header("User-Agent"), "codex-cli/0.131.0 Corvane/0.1 (+https://project.example)");
    EXPECT_EQ(audit->entries(),
              (std::vector<testing::AuditEntry>{{"127.0.0.1", "ChatGPT refresh token", "ok", std::nullopt}}));

    // The identity token wins over the access token; a rotated refresh token comes back.
    server.on("POST", "/oauth/token",
              ScriptedResponse::json(200, R"({"access_token":"opaque","refresh_token":"rt-2","id_token":")" +
                                              testing::makeJwt(R"({"organizations":[{"id":"org-9"}]})") + R"("})"));
    // "opaque" is not a JWT, so org-9 can only come from the identity token.
    EXPECT_EQ(OpenAiOAuth::refresh(environment, "rt-1"),
              (OpenAiOAuth::RefreshTokenResult{"opaque", "rt-2", "org-9"}));
    // Neither token carries an account.
    server.on("POST", "/oauth/token", ScriptedResponse::json(200, R"({"access_token":"opaque","id_token":null})"));
    // A null id_token counts as absent, and an access token that can't be decoded is no error: the
    // refresh succeeds without an account.
    EXPECT_EQ(OpenAiOAuth::refresh(environment, "rt-1").accountId, std::nullopt);
}

TEST_F(TokenEndpoint, FailuresGiveTheirReasonsAndOneErrorEntryEach) {
    // Only blanks, so nothing is left after trimming. The grant fails before it connects, which is
    // why the server sees no request and the audit stays empty.
    EXPECT_EQ(reasonOf(" \n\t "), "OAuth code exchange failed: missing refresh_token");
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(audit->entries().empty());

    server.on("POST", "/oauth/token", ScriptedResponse::json(400, R"({"error":"invalid_grant"})"));
    EXPECT_EQ(reasonOf("rt"), "OAuth code exchange failed: HTTP 400");
    EXPECT_EQ(audit->entries(),
              (std::vector<testing::AuditEntry>{{"127.0.0.1", "ChatGPT refresh token", "error", std::nullopt}}));

    // Unreadable bodies give the reader's own description, never the exchange's fixed one.
    for (const char* body : {"not json", R"({"refresh_token":"x"})", R"({"access_token":"a","expires_in":"soon"})"}) {
        server.on("POST", "/oauth/token", ScriptedResponse::json(200, body));
        const auto reason = reasonOf("rt");
        EXPECT_EQ(reason.rfind("OAuth code exchange failed: ", 0), 0u) << body;
        // "niepoprawny" begins the fixed text that the sign-in's exchange uses for the same kind
        // of body.
        EXPECT_EQ(reason.find("niepoprawny"), std::string::npos) << body;
        EXPECT_GT(reason.size(), std::string("OAuth code exchange failed: ").size()) << body;
    }
    // One entry from the HTTP 400 and one from each of the three bodies. An answer that arrived
    // but can't be read is still recorded as an error.
    EXPECT_EQ(audit->entries().size(), 4u);

    // Redirects are not followed; they count as a non-2xx answer.
    server.on("POST", "/oauth/token", ScriptedResponse{302, {{"Location", "https://elsewhere.example/"}}, ""});
    EXPECT_EQ(reasonOf("rt"), "OAuth code exchange failed: HTTP 302");

    // An untrusted server is a transport failure.
    environment.config.caFile.clear();
    EXPECT_NE(reasonOf("rt"), "succeeded");
}

// The refresh's renewal at the end of the process: a token endpoint that
// never answers lets it go at once, and a later renewal asks nothing.
TEST_F(TokenEndpoint, ACancelledRenewalEndsAtOnceAndTheNextAsksNothing) {
    using namespace std::chrono_literals;
    ScriptedResponse silent = ScriptedResponse::json(200, "{}");
    // Far longer than the 500 ms allowed below, so renew() can't pass by simply getting its
    // answer.
    silent.delay = 60s;
    server.on("POST", "/oauth/token", silent);
    OpenAiTokenRenewal renewal(environment);
    // Starts with a value, so the empty result checked later must have come from renew().
    std::optional<RefreshTokenResult> result = RefreshTokenResult{};
    std::chrono::steady_clock::time_point ended;
    std::thread renewing([&] {
        result = renewal.renew("rt-1");
        // Taken right after renew() returns, so the time for ending the thread isn't counted. The
        // main thread reads it only after join(), so it needs no lock.
        ended = std::chrono::steady_clock::now();
    });
    // The cancel must meet a request that is already in flight; sent earlier, it would only test
    // the check at the top of renew().
    ASSERT_TRUE(server.waitForRequests(1, 20s));
    const auto cancelledAt = std::chrono::steady_clock::now();
    renewal.cancel();
    renewing.join();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(ended - cancelledAt);
    EXPECT_LT(took, 500ms) << took.count() << " ms";
    EXPECT_FALSE(result);
    // The cancellation stays in force, so this call returns before any request, and the count
    // below remains 1.
    EXPECT_FALSE(renewal.renew("rt-1"));
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(OAuthSettings, TestStorageHonoursTheEndpointOverride) {
    ::setenv(OAuthConfig::testBaseUrlEnvironmentKey, "https://127.0.0.1:9/", 1);
    ::setenv(OAuthConfig::testCaFileEnvironmentKey, "/tmp/ca.pem", 1);
    // Reads the environment, so both variables must be set before this call.
    const auto config = OAuthConfig::fromBuild();
    // The override ends in a slash and the path begins with one; the result must have just one
    // between them.
    EXPECT_EQ(config.tokenURL(), "https://127.0.0.1:9/oauth/token");
    EXPECT_EQ(config.authorizeURL(), "https://127.0.0.1:9/oauth/authorize");
    EXPECT_EQ(config.caFile, "/tmp/ca.pem");
    EXPECT_EQ(config.clientID.size(), 28u);
    // The host comes without its port, the same form in which the audit entries name it.
    EXPECT_EQ(urlHost(config.tokenURL()), "127.0.0.1");
}

}  // namespace
}  // namespace corvane
