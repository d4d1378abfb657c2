// Failure texts per error kind and the schema-drift report.
#include <gtest/gtest.h>

#include "app/refresh/FailureTexts.h"
#include "app/refresh/SchemaDrift.h"
#include "shared/model/ExtraUsage.h"
#include "shared/model/Provider.h"
#include "shared/model/ProviderFailure.h"
#include "platform/base/system_log.h"
#include "testing/test_root.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {
namespace {

namespace UR = refresh;

// The message is chosen by kind, and the account name is filled in where the wording has a place
// for it. A kind with no text of its own, such as "weird", shows the detail as it came, so "quota
// exceeded" passes through unchanged. "bot_check" works the other way round: it has a detail, but
// the fixed sentence wins.
TEST(FailureTextsTest, ApiCostTexts) {
    struct Case {
        std::string kind;
        std::optional<std::string> detail;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"auth", std::nullopt, "auth insufficient or expired — reconnect OpenAI API with a billing/admin key"},
        {"network", std::nullopt, "network error — check your connection and retry"},
        {"parse", std::nullopt, "response parse error — OpenAI API returned an unsupported data shape"},
        {"missing_credential", std::nullopt, "missing credential — reconnect OpenAI API"},
        {"weird", std::string("quota exceeded"), "quota exceeded"},
        {"provider", std::nullopt, "provider error — retry or reconnect"},
        {"bot_check", std::string("bot check: the service answered with a browser check instead of data"),
         "bot check — OpenAI API refused the automated request; Corvane will try again later."},
    };
    // The streamed kind names the failing row, since every row shares this one assertion.
    for (const auto& c : cases) EXPECT_EQ(UR::errorMessage(c.kind, "OpenAI API", c.detail), c.expected) << c.kind;
}

// Calls without a detail. For "auth" the third argument comes back untouched; the other kinds
// build their own text, and an unknown one such as "teapot" falls back to the service-issue
// wording. The network text leaves the service name out.
TEST(FailureTextsTest, SubscriptionTexts) {
    struct Case {
        std::string name, kind, expected;
    };
    const std::vector<Case> cases = {
        {"Claude", "auth", "caller text"},
        {"Claude", "parse", "Claude returned unexpected data — usage may be stale. An app update may be needed."},
        {"OpenAI", "network", "Network issue — will retry automatically."},
        {"OpenAI", "missing_credential", "Missing OpenAI credentials — reconnect OpenAI."},
        {"Claude", "teapot", "Claude service issue — usage may be stale. Will retry automatically."},
        {"ChatGPT", "bot_check", "bot check — ChatGPT refused the automated request; Corvane will try again later."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UR::subscriptionFailureMessage(c.name, c.kind, "caller text"), c.expected) << c.kind;
}

// What the core told of a failure, read from a subscription's stored text as
// from an API account's: a sign-in that fails like a key reads like one, and
// only an auth failure asks to sign in again.
TEST(FailureTextsTest, ASignInFailingLikeAKeyReadsLikeOne) {
    using K = ProviderFailureKind;
    struct Case {
        const char* kind;
        std::optional<std::string> detail;
        // The reading expected when the finished text alone is parsed again, without the kind or
        // the detail beside it.
        K reading;
        const char* stored;  // the subscription's text
    };
    // One kind can give several readings: "provider" and "network" are each split by their detail.
    // The detail's lead-in is replaced and the useful part kept, so "provider error: HTTP 302
    // Found" becomes "Claude service issue: HTTP 302 Found" plus the stale-usage ending. The
    // timeout row has 401 in its milliseconds on purpose for the checks below: that number must
    // not turn a network failure into an expired sign-in.
    const Case cases[] = {
        {"provider", "rate limited: provider is rate-limiting us \u2014 try again in a few minutes", K::rateLimited,
         "rate limited \u2014 Claude is limiting requests (HTTP 429) \u2014 usage may be stale. Will retry automatically."},
        {"provider", "provider unavailable: provider returned 5xx \u2014 try again later", K::providerUnavailable,
         "provider unavailable \u2014 Claude returned 5xx \u2014 usage may be stale. Will retry automatically."},
        {"provider", "provider error: HTTP 302 Found", K::unexpectedAnswer,
         "Claude service issue: HTTP 302 Found \u2014 usage may be stale. Will retry automatically."},
        {"network", "network error: SSL certificate problem: self-signed certificate", K::secureConnection,
         "Network issue \u2014 SSL certificate problem: self-signed certificate \u2014 will retry automatically."},
        {"network", "network error: Operation timed out after 401 milliseconds with 0 bytes received", K::timedOut,
         "Network issue \u2014 Operation timed out after 401 milliseconds with 0 bytes received \u2014 will retry "
         "automatically."},
        {"network", "network error: Could not resolve host: claude.ai", K::network,
         "Network issue \u2014 Could not resolve host: claude.ai \u2014 will retry automatically."},
        // Without the core's detail: the kind's own text, as before.
        {"network", std::nullopt, K::network, "Network issue \u2014 will retry automatically."},
        {"provider", std::nullopt, K::serviceIssue,
         "Claude service issue \u2014 usage may be stale. Will retry automatically."},
        {"bot_check", "bot check: the service answered with a browser check instead of data \u2014 try again later",
         K::botCheck, "bot check \u2014 Claude refused the automated request; Corvane will try again later."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string stored = UR::subscriptionFailureMessage("Claude", c.kind, "caller text", c.detail);
        EXPECT_EQ(stored, c.stored);
        // The text is the only carrier of the reading, so the wording built by
        // subscriptionFailureMessage and the parsing in ProviderFailure::of have to change
        // together.
        EXPECT_EQ(ProviderFailure::of(stored).kind, c.reading);
        // The same detail must read alike through the API account's wording. Rows without a detail
        // are checked only in their subscription form.
        if (c.detail) {
            EXPECT_EQ(ProviderFailure::of(UR::errorMessage(c.kind, "OpenAI API", c.detail)).kind, c.reading);
        }
        // A passing failure: no sign-in expiry, no "Reconnect" on the Overview.
        EXPECT_FALSE(isExpiredSignInText(stored));
        EXPECT_EQ(SubscriptionConnectorIssuePolicy::issue("Claude", std::nullopt, stored).state,
                  SubscriptionConnectorIssueState::retrying);
    }
    // An auth failure keeps the caller's sign-in text whatever the core said.
    EXPECT_EQ(UR::subscriptionFailureMessage("Claude", "auth", "caller text", "auth expired: x"), "caller text");
}

// Drift reporting remembers in two places: slugs seen in this run, and fingerprints kept in the
// defaults. Each test starts with both cleared.
class SchemaDriftTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        // The run's memory is process-wide, so a slug reported by an earlier test would otherwise
        // be ignored here.
        UR::resetSchemaDriftSession();
        auto d = CorvaneStorageContext::current().standardDefaults();
        d.remove(UR::schemaDriftDefaultsKey);
    }
    // Returns the drift messages in log order. The capture keeps accumulating, so a later call
    // also returns the lines already seen.
    std::vector<std::string> driftLines(const platform::ScopedLogCapture& capture) {
        std::vector<std::string> lines;
        // With position 0, rfind can match only at the start, so a message that merely mentions
        // schema_drift further on is not counted.
        for (const auto& e : capture.entries())
            if (e.message.rfind("schema_drift", 0) == 0) lines.push_back(e.message);
        return lines;
    }
};

TEST_F(SchemaDriftTest, OncePerSlugPerRunAndOncePerFingerprint) {
    platform::ScopedLogCapture capture;
    UR::reportSchemaDrift("openai-api", "openai", {"b", "a"});
    // The notes differ, so the fingerprint would be new; only the per-run slug check can stop this
    // report.
    UR::reportSchemaDrift("openai-api", "openai", {"c"});  // same run, same slug: ignored
    auto lines = driftLines(capture);
    ASSERT_EQ(lines.size(), 1u);
    // The sample keeps the caller's order, "b; a", although the fingerprint sorts the notes.
    EXPECT_EQ(lines[0], "schema_drift provider=openai notes_count=2 sample=b; a");

    // Clears only the slugs of the run; the stored fingerprint stays, and it alone must silence
    // the next report.
    UR::resetSchemaDriftSession();  // a restart of the same version
    UR::reportSchemaDrift("openai-api", "openai", {"a", "b"});
    // Still one line, the first report's: "a", "b" sorts to the same fingerprint as "b", "a".
    EXPECT_EQ(driftLines(capture).size(), 1u);
}

// notes_count gives the full number, 12, while the sample stops after the first eight, n0 to n7.
TEST_F(SchemaDriftTest, TwelveNotesShowEight) {
    platform::ScopedLogCapture capture;
    std::vector<std::string> notes;
    for (int i = 0; i < 12; ++i) notes.push_back("n" + std::to_string(i));
    UR::reportSchemaDrift("claude-subscription", "Claude", notes);
    auto lines = driftLines(capture);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "schema_drift provider=Claude notes_count=12 sample=n0; n1; n2; n3; n4; n5; n6; n7");
}

TEST_F(SchemaDriftTest, FingerprintDependsOnVersionAndNotOnOrder) {
    EXPECT_EQ(UR::schemaDriftFingerprint("s", {"a", "b"}, "1.0+1"), UR::schemaDriftFingerprint("s", {"b", "a"}, "1.0+1"));
    // A new app version makes the same notes reportable again.
    EXPECT_NE(UR::schemaDriftFingerprint("s", {"a"}, "1.0+1"), UR::schemaDriftFingerprint("s", {"a"}, "1.1+2"));
    // A missing build number becomes "?" instead of dropping the "+" part.
    EXPECT_EQ(UR::appVersionString(std::string("1.0"), std::nullopt), "1.0+?");
    // FNV-1a 64 of the slug, the version and the sorted notes joined by
    // U+001F, over UTF-8 bytes, in lower-case hex without leading zeros: the
    // stored fingerprints of earlier runs match only while the hash stays.
    const struct {
        const char* slug;
        // May be empty: the first row then hashes just the slug and version with their separators.
        std::vector<std::string> notes;
        const char* version;
        const char* fingerprint;
    } known[] = {
        {"s", {}, "v", "821989195cc52b23"},
        {"claude-subscription", {"b", "a"}, "1.0+1", "d4fe0a472bb4339c"},
        {"claude-subscription", {"za\u017C\u00F3\u0142\u0107", "extra_usage.used_credits: unavailable reading"},
         "1.0+1", "6a27d4fceb1d273f"},
    };
    for (const auto& k : known) EXPECT_EQ(UR::schemaDriftFingerprint(k.slug, k.notes, k.version), k.fingerprint) << k.slug;
}

TEST_F(SchemaDriftTest, StoredFingerprintsKeepTheNewest64) {
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    // One more than the limit: f0 to f64 are all new and return true, and adding f64 pushes out
    // f0.
    for (int i = 0; i < 65; ++i) EXPECT_TRUE(UR::recordSchemaDriftFingerprint("f" + std::to_string(i), defaults));
    // A fingerprint already in the list returns false and leaves the list as it was.
    EXPECT_FALSE(UR::recordSchemaDriftFingerprint("f64", defaults));
    const auto stored = *defaults.stringListValue(UR::schemaDriftDefaultsKey);
    // Stops the test on a wrong size, before front and back are read; both need a non-empty list.
    ASSERT_EQ(stored.size(), 64);
    EXPECT_EQ(stored.front(), "f1");
    EXPECT_EQ(stored.back(), "f64");
}

}  // namespace
}  // namespace corvane
