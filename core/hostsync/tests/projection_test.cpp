// Usage-truth projection of the desktop state: identities, percents, resets,
// wallets and the diagnostics that say what was left out.
#include <gtest/gtest.h>

#include "core/hostsync/dates.h"
#include "core/hostsync/truth_v2_adapter.h"
#include "core/models/json/json_parse.h"

namespace m = corvane_hostsync::model;
namespace ta = corvane_hostsync::truth_v2_adapter;
namespace tv = corvane_models::truth_v2;
using Code = ta::UsageTruthV2DiagnosticCode;
using nlohmann::json;

namespace {

// Dereferences the parse result unchecked, so it is for valid literals.
m::Instant wire_instant(std::string_view text) { return *corvane_hostsync::dates::parse_wire_string(text); }
// The first clock is content_at and the second transport_at, five seconds later. Reads and resets
// in these tests are judged against content_at, 12:00:00.
const ta::TruthClocks kProjectionClocks{wire_instant("2026-04-01T12:00:00Z"), wire_instant("2026-04-01T12:00:05Z")};

// Builds a window that projects without a diagnostic: read an hour before content_at, official,
// and 0.5 used, which is 5000 basis points. Tests then spoil one field at a time, so a diagnostic
// can be traced to that field.
m::UsageState state_window(std::string key, std::optional<std::int64_t> seconds = std::nullopt,
                     std::optional<double> percent = 0.5) {
    m::UsageState s;
    s.lastReadAt = wire_instant("2026-04-01T11:00:00Z");
    s.confidence = m::Confidence::Official;
    s.windowKey = std::move(key);
    s.limitWindowSeconds = seconds;
    s.directPercent = percent;
    return s;
}

// The map keys w0, w1 and so on are just storage names; the projection takes a window's identity
// from windowKey and limitWindowSeconds.
m::Provider state_provider(std::string id, std::vector<m::UsageState> windows = {}) {
    m::Provider p;
    p.id = std::move(id);
    p.kind = m::ProviderKind::Subscription;
    p.displayName = "P";
    p.slug = "claude";
    for (std::size_t i = 0; i < windows.size(); ++i) p.windowStates["w" + std::to_string(i)] = windows[i];
    // Has to be set by hand, since the reader that normally sets it is not involved. With false
    // the projection would pass over windowStates and look at usageState.
    p.windowStatesPresent = !windows.empty();
    return p;
}

// Always uses the fixed clocks. If the build fails, the failure is recorded and an empty
// projection without an envelope comes back.
ta::UsageTruthV2Projection project(std::vector<m::Provider> providers) {
    m::PersistedState state;
    state.providers = std::move(providers);
    auto result = ta::build_usage_truth_v2(state, kProjectionClocks);
    EXPECT_TRUE(result.ok());
    return result.ok() ? std::move(result).value() : ta::UsageTruthV2Projection{};
}

// The reference points into p's envelope, so p must outlive it; a temporary passed in lasts only
// to the end of the full expression. A projection that is not Built has no envelope to look into.
// at(0) throws if the provider or window is missing, which fails the test cleanly.
const tv::QuotaWindow& only_window(const ta::UsageTruthV2Projection& p) {
    EXPECT_EQ(p.kind, ta::UsageTruthV2Projection::Kind::Built);
    return p.envelope->providers().at(0).quotaWindows().at(0);
}

}  // namespace

TEST(HostsyncProjection, WindowIdentifierIsPercentEncoded) {
    const auto p = project({state_provider("team/a b", {state_window("five_hour", 18000)})});
    // Anything but ASCII letters and digits is encoded, the underscore included, so the slash in
    // team/a b cannot be taken for a separator of the identifier.
    EXPECT_EQ(only_window(p).stableWindowID, "legacy/v1/provider/team%2Fa%20b/window/five%5Fhour/duration/18000");
    EXPECT_EQ(only_window(p).durationSeconds, 18000u);
    // The key is trimmed before it is used, and a duration of 0 seconds counts as not known, which
    // gives "none" at the end.
    const auto none = project({state_provider("team/a b", {state_window(" weekly ", 0)})});
    EXPECT_EQ(only_window(none).stableWindowID, "legacy/v1/provider/team%2Fa%20b/window/weekly/duration/none");
    EXPECT_EQ(only_window(none).providerWindowKey, "weekly");
    // The provider id itself is carried over unencoded; the encoding applies within the window
    // identifier alone.
    EXPECT_EQ(none.envelope->providers()[0].stableProviderId(), "team/a b");
    EXPECT_TRUE(std::holds_alternative<tv::ProviderTruthStatus::Complete>(none.envelope->providers()[0].status().state));
}

// The input is a fraction from 0 to 1 and must be a whole number of basis points: 0.4235 is 4235,
// but 0.12345 would be 1234.5 and is refused instead of rounded. Negative zero counts as 0.
TEST(HostsyncProjection, UsedPercentTable) {
    struct Case { std::optional<double> percent; std::optional<std::uint16_t> basisPoints; std::optional<Code> code; };
    for (const Case& c : {Case{0.5, 5000, {}}, Case{1.0, 10000, {}}, Case{0.4235, 4235, {}}, Case{-0.0, 0, {}},
                          Case{0.12345, {}, Code::UnsupportedUsedPercentPrecision},
                          Case{1.2, {}, Code::InvalidUsedPercent}, Case{-0.1, {}, Code::InvalidUsedPercent},
                          Case{std::nan(""), {}, Code::InvalidUsedPercent}}) {
        const auto p = project({state_provider("p", {state_window("session", 18000, c.percent)})});
        const auto& state = only_window(p).usedPercent.state;
        if (c.basisPoints) {
            ASSERT_TRUE(std::holds_alternative<tv::MetricState<tv::UsedPercent>::Known>(state)) << *c.percent;
            // Known is the first alternative of the variant, as asserted just above, so get<0>
            // cannot throw here.
            EXPECT_EQ(std::get<0>(state).value.basisPoints(), *c.basisPoints);
            EXPECT_TRUE(p.diagnostics.empty());
        } else {
            // A bad percent does not remove the window. The metric becomes an Error, and the
            // provider is still projected with the status Partial.
            EXPECT_TRUE(std::holds_alternative<tv::MetricState<tv::UsedPercent>::Error>(state));
            EXPECT_EQ(p.diagnostics, std::vector<Code>{*c.code});
            EXPECT_TRUE(std::holds_alternative<tv::ProviderTruthStatus::Partial>(p.envelope->providers()[0].status().state));
        }
    }
}

TEST(HostsyncProjection, IdentitiesAndEmptyStates) {
    // With no enabled provider an empty envelope is a valid result, and a lone disabled provider,
    // checked next, counts the same way.
    EXPECT_EQ(project({}).envelope->providers().size(), 0u);
    auto disabled = state_provider("p", {state_window("session")});
    disabled.enabled = false;
    EXPECT_EQ(project({disabled}).kind, ta::UsageTruthV2Projection::Kind::Built);

    // An enabled provider without windows or wallet has no read time, so it is left out. As none
    // is then left, the outcome is NoProjectableContent, with no diagnostic because nothing was
    // wrong.
    const auto empty = project({state_provider("p")});
    EXPECT_EQ(empty.kind, ta::UsageTruthV2Projection::Kind::NoProjectableContent);
    EXPECT_TRUE(empty.diagnostics.empty());

    // Two enabled providers share the id dup and both are dropped; neither is preferred. The
    // disabled third plays no part, and the provider with the blank id is dropped as well, so "ok"
    // alone remains.
    auto third = state_provider("dup", {state_window("session")});
    third.enabled = false;
    const auto dup = project({state_provider("dup", {state_window("session")}), state_provider("dup", {state_window("session")}), third,
                              state_provider("ok", {state_window("session")}), state_provider("  ", {state_window("session")})});
    ASSERT_EQ(dup.envelope->providers().size(), 1u);
    // The codes come out in the order of the set, not in the order met: the duplicate is found
    // before the blank id but listed after it. Two duplicates still give one code.
    EXPECT_EQ(dup.diagnostics, (std::vector<Code>{Code::MissingProviderIdentity, Code::DuplicateProviderIdentity}));

    // The weekly window without a duration and the one with -5 both end up as weekly/none, so both
    // are dropped. The weekly one of 604800 seconds is a different identity and stays, together
    // with session.
    const auto ambiguous = project({state_provider("p", {state_window("weekly"), state_window("weekly", -5), state_window("weekly", 604800),
                                                   state_window(""), state_window("session")})});
    ASSERT_EQ(ambiguous.envelope->providers()[0].quotaWindows().size(), 2u);
    EXPECT_EQ(ambiguous.diagnostics, (std::vector<Code>{Code::MissingWindowIdentity, Code::AmbiguousWindowIdentity}));
}

TEST(HostsyncProjection, ResetsReadTimesAndRefreshFailures) {
    auto expired = state_window("session", 18000);
    // A reset exactly at content_at already counts as expired, and it makes the used percent stale
    // along with the reset.
    expired.resetAt = kProjectionClocks.content_at;
    const auto p = project({state_provider("p", {expired})});
    EXPECT_EQ(p.diagnostics, std::vector<Code>{Code::ExpiredReset});
    EXPECT_TRUE(std::holds_alternative<tv::MetricState<tv::ResetValue>::Stale>(only_window(p).reset.state));
    EXPECT_TRUE(std::holds_alternative<tv::MetricState<tv::UsedPercent>::Stale>(only_window(p).usedPercent.state));

    auto future = state_window("session");
    // One second past content_at is enough to drop the window. It was the provider's sole source
    // of a read time, so the provider goes too.
    future.lastReadAt = kProjectionClocks.content_at + std::chrono::seconds(1);
    const auto f = project({state_provider("p", {future})});
    EXPECT_EQ(f.kind, ta::UsageTruthV2Projection::Kind::NoProjectableContent);
    EXPECT_EQ(f.diagnostics, std::vector<Code>{Code::FutureProviderReadAt});

    auto spaces = state_provider("p", {state_window("session")});
    // A blank error text is not a failure. A non-blank one in either of the two error fields marks
    // the metrics as stale, although the window itself is current.
    spaces.claudeAiUsageError = "   ";
    EXPECT_TRUE(project({spaces}).diagnostics.empty());
    spaces.chatgptUsageError = "401";
    const auto failed = project({spaces});
    EXPECT_EQ(failed.diagnostics, std::vector<Code>{Code::LegacyRefreshFailure});
    EXPECT_TRUE(std::holds_alternative<tv::MetricState<tv::UsedPercent>::Stale>(only_window(failed).usedPercent.state));

    m::PersistedState state;
    // The clocks are swapped on purpose. They are checked before the providers, so even an empty
    // state gives the error.
    EXPECT_EQ(ta::build_usage_truth_v2(state, {kProjectionClocks.transport_at, kProjectionClocks.content_at}).error(),
              ta::UsageTruthV2ProjectionError::TransportBeforeContent);
}

TEST(HostsyncProjection, ScopedWeeklyWindows) {
    auto scoped = state_window("weekly_scoped");
    // A name is used when it passes the scope name check. A leading blank, an empty name and one
    // of 65 characters fall back to providerReported, and the window is still projected.
    for (auto [name, scope] : std::vector<std::pair<std::string, std::string>>{
             {"Opus 4", "model:Opus 4"}, {" Opus", "providerReported"}, {"", "providerReported"},
             {std::string(65, 'a'), "providerReported"}}) {
        scoped.scopeModelDisplayName = name;
        EXPECT_EQ(only_window(project({state_provider("p", {scoped})})).scope, scope) << name;
    }
    // The name is ignored for a key other than weekly_scoped.
    auto other = state_window("weekly");
    other.scopeModelDisplayName = "Opus 4";
    EXPECT_EQ(only_window(project({state_provider("p", {other})})).scope, "providerReported");
}

// The wallet's balance counts the provider's credits: whatever its text, it
// never becomes a money pool or balance record, and is no diagnostic.
TEST(HostsyncProjection, CreditBalanceIsNeverMoney) {
    // Amounts such as 12.5 are mixed with texts such as "12.", "1,5" and the empty string, because
    // the reader accepts a string of whatever content here and nothing later parses it.
    for (const char* text : {"12.5", "12.", "0012.05", " 7 ", "90071992547409.92", "12.345", "-1", "1,5", ""}) {
        auto p = state_provider("p");
        p.quotaWallet = json{{"bankedResetCount", 1}, {"creditBalanceUSD", text}, {"refreshedAt", "2026-04-01T10:00:00Z"}};
        const auto r = project({p});
        // The provider has no windows, so the wallet's refreshedAt supplies the read time without
        // which there would be no envelope.
        ASSERT_EQ(r.kind, ta::UsageTruthV2Projection::Kind::Built) << text;
        EXPECT_TRUE(r.diagnostics.empty()) << text;
        const auto& truth = r.envelope->providers()[0];
        ASSERT_TRUE(truth.wallet()) << text;
        EXPECT_TRUE(truth.wallet()->creditPools().empty()) << text;
        EXPECT_TRUE(truth.creditBalanceRecords().empty()) << text;
    }
}

TEST(HostsyncProjection, LegacyWallets) {
    // The provider has no windows, so the wallet alone decides whether it is projected.
    auto with_wallet = [](std::string_view text) {
        auto p = state_provider("p");
        p.quotaWallet = *corvane_json::parse_json_tree(text);
        return project({p});
    };
    const auto w = with_wallet(R"({"bankedResetCount":2,"creditBalanceUSD":"12.5","refreshedAt":"2026-04-01T10:00:00Z","source":"x"})");
    ASSERT_EQ(w.kind, ta::UsageTruthV2Projection::Kind::Built);
    const auto& truth = w.envelope->providers()[0];
    ASSERT_TRUE(truth.wallet());
    EXPECT_EQ(std::get<tv::BankedResetCount::Observed>(truth.wallet()->bankedResetCount().state).count, 2u);
    EXPECT_TRUE(truth.wallet()->creditPools().empty());
    EXPECT_TRUE(truth.creditBalanceRecords().empty());
    EXPECT_EQ(truth.providerReadAt(), wire_instant("2026-04-01T10:00:00Z"));

    // A count of -1 becomes Unknown with InvalidWallet, and the non-empty resets add their own
    // code, yet the wallet is kept.
    const auto negative = with_wallet(R"({"bankedResetCount":-1,"resets":[1],"refreshedAt":"2026-04-01T10:00:00Z"})");
    EXPECT_EQ(negative.diagnostics, (std::vector<Code>{Code::UnrepresentableResetDetails, Code::InvalidWallet}));
    EXPECT_TRUE(negative.envelope->providers()[0].wallet());

    const auto unlimited = with_wallet(R"({"creditsUnlimited":true,"creditBalanceUSD":"x","refreshedAt":"2026-04-01T10:00:00Z"})");
    EXPECT_TRUE(unlimited.diagnostics.empty());
    EXPECT_TRUE(unlimited.envelope->providers()[0].creditBalanceRecords().empty());

    // These fail in the reader itself: a string, an array one element short, 2.0 for an integer, a
    // number where text is expected, and a missing refreshedAt. Without a wallet there is no read
    // time, hence no content.
    for (const char* bad : {R"("wallet")", "[1,2,3,4,5]", R"({"bankedResetCount":2.0,"refreshedAt":"2026-04-01T10:00:00Z"})",
                            R"({"creditBalanceUSD":12.5,"refreshedAt":"2026-04-01T10:00:00Z"})", "{}"}) {
        const auto r = with_wallet(bad);
        EXPECT_EQ(r.kind, ta::UsageTruthV2Projection::Kind::NoProjectableContent) << bad;
        EXPECT_EQ(r.diagnostics, std::vector<Code>{Code::InvalidWallet}) << bad;
    }
    // The array form lists the six fields by position in the order in which read_wallet declares
    // them, and it must have all six.
    EXPECT_EQ(ta::LegacyQuotaWallet::from_json_value(json::array({nullptr, false, json::array(), nullptr, nullptr,
                                                                   "2026-04-01T10:00:00Z"}))
                  .ok(),
              true);
    EXPECT_EQ(ta::LegacyQuotaWallet::from_json_value(json::parse(R"({"refreshedAt":0})")).error().message,
              "invalid type: integer `0`, expected an RFC 3339 formatted date and time string");
}

// Swapping the windows' storage keys and the order of the providers must not change contentID.
// This rests on the projection sorting both lists by identifier, which is why b comes first below.
TEST(HostsyncProjection, SameStateSameEnvelope) {
    auto a = state_provider("p", {state_window("session", 18000), state_window("weekly", 604800, 0.25)});
    auto b = a;
    std::swap(b.windowStates["w0"], b.windowStates["w1"]);
    const auto pa = project({a, state_provider("b", {state_window("session")})});
    const auto pb = project({state_provider("b", {state_window("session")}), b});
    EXPECT_EQ(pa.envelope->contentID(), pb.envelope->contentID());
    EXPECT_EQ(pa.envelope->providers()[0].stableProviderId(), "b");
}
