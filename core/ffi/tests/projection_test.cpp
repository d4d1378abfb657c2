// The usage truth v2 projection copies the model field for field.
#include <chrono>

#include <gtest/gtest.h>

#include "core/ffi/ffi_codec.h"
#include "core/ffi/ffi_truth_projection.h"

namespace corvane_ffi {
namespace {

namespace m = corvane_models::truth_v2;
using namespace std::chrono;

// Builds a one-provider model through the factories from_wire and create, projects it, and
// compares the result with written-out literals, so an error shared by both sides cannot hide.
TEST(FfiTruthProjection, CopiesEveryFieldAndRendersInstants) {
    // Every other instant is an offset from this one, 09:30:00, which lets the expected texts be
    // worked out by hand: plus 2h gives 11:30:00 for the reset.
    const m::Instant content = sys_days(2026y / 4 / 1) + 9h + 30min;
    m::ProviderTruthWire wire;
    wire.stableProviderId = "prov-1";
    // 09:30:00 less a minute plus 250 ms is 09:29:00.250. It is the one instant with a fraction;
    // the others must render with no fractional digits.
    wire.providerReadAt = content - 1min + 250ms;
    wire.status.state = m::ProviderTruthStatus::Partial{{m::TruthErrorClass::RateLimited, m::TruthErrorClass::Auth}};
    m::QuotaWindow window;
    window.stableWindowID = "prov-1:five_hour";
    window.providerWindowKey = "five_hour";
    window.kind = "session";
    window.scope = "account";
    window.period = m::QuotaPeriod::Rolling;
    window.durationSeconds = 18000;
    // An error with no earlier value: the projection has to keep the value absent beside the error
    // class.
    window.usedPercent.state = m::MetricState<m::UsedPercent>::Error{std::nullopt, m::TruthErrorClass::Network};
    window.reset.state = m::MetricState<m::ResetValue>::Known{
        m::ResetValue{content + 2h, std::string("r-1")}, m::TruthSource::ProviderWeb, m::TruthConfidence::Official,
        content - 1min};
    wire.quotaWindows.push_back(window);
    auto provider = m::ProviderTruth::from_wire(wire);
    ASSERT_TRUE(provider.ok()) << provider.error().message();
    // Transport is one second after content, so swapping the two clocks would show up in the
    // expected texts.
    auto envelope = m::SnapshotEnvelope::create(content, content + 1s, {provider.value()});
    ASSERT_TRUE(envelope.ok()) << envelope.error().message();

    const UsageTruthV2AppleSnapshot s = project_usage_truth_v2(envelope.value());
    EXPECT_EQ(s.schemaVersion, 2u);
    EXPECT_EQ(s.contentId, envelope->contentID());
    EXPECT_EQ(s.snapshotContentAtIso, "2026-04-01T09:30:00+00:00");
    EXPECT_EQ(s.snapshotTransportAtIso, "2026-04-01T09:30:01+00:00");
    // ASSERT, not EXPECT, because the next line indexes element 0.
    ASSERT_EQ(s.providers.size(), 1u);
    const auto& p = s.providers[0];
    EXPECT_EQ(p.stableProviderId, "prov-1");
    EXPECT_EQ(p.providerReadAtIso, "2026-04-01T09:29:00.250+00:00");
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(p.status, (UsageTruthV2AppleProviderStatus(UsageTruthV2AppleProviderStatus::Partial{
                            {UsageTruthV2AppleErrorClass::RateLimited, UsageTruthV2AppleErrorClass::Auth}})));
    ASSERT_EQ(p.quotaWindows.size(), 1u);
    const auto& w = p.quotaWindows[0];
    EXPECT_EQ(w.stableWindowId, "prov-1:five_hour");
    EXPECT_EQ(w.period, UsageTruthV2AppleQuotaPeriod::Rolling);
    EXPECT_EQ(w.durationSeconds, std::optional<std::uint64_t>(18000));
    EXPECT_EQ(w.usedPercent, (UsageTruthV2AppleUsedPercentState(
                                 UsageTruthV2AppleUsedPercentState::Error{std::nullopt, UsageTruthV2AppleErrorClass::Network})));
    EXPECT_EQ(w.reset, (UsageTruthV2AppleResetState(UsageTruthV2AppleResetState::Known{
                           {std::string("2026-04-01T11:30:00+00:00"), std::string("r-1")},
                           UsageTruthV2AppleTruthSource::ProviderWeb, UsageTruthV2AppleConfidence::Official,
                           "2026-04-01T09:29:00+00:00"})));
    // No wallet was put on the wire, so none may appear.
    EXPECT_FALSE(p.wallet.has_value());
    // And it encodes: a projection is always writable.
    EXPECT_FALSE(encode(UsageTruthV2AppleProjection(UsageTruthV2AppleProjection::Valid{s})).empty());
}

}  // namespace
}  // namespace corvane_ffi
