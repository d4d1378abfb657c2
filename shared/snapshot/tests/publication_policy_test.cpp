#include <gtest/gtest.h>

#include <limits>

#include "shared/snapshot/SnapshotPublicationPolicy.h"

namespace corvane {
namespace {

namespace policy = SnapshotPublicationPolicy;
using Decision = policy::Decision;
using Provider = SpendSnapshot::SnapshotProvider;
using Window = SpendSnapshot::SnapshotWindow;

Date isoDate(const char* iso) { return *parseIsoDate(iso); }

struct Shape {
    const char* writtenAt = "2025-01-31T09:00:00Z";
    double percent = 0.5;
    std::optional<std::string> fingerprint;
    std::optional<std::string> device;
    Date windowReset = isoDate("2025-01-31T12:00:00Z");
};

SpendSnapshot make(const Shape& s) {
    return SpendSnapshot(SpendSnapshot::Init{
        .writtenAt = isoDate(s.writtenAt),
        .monthlySpend = 20,
        .providers = {Provider(Provider::Init{
            .slug = "claude-subscription",
            .displayName = "Claude",
            .kind = "subscription",
            .monthlyPriceUSD = 20,
            .windows = {Window(Window::Init{.label = "Weekly", .percent = s.percent, .resetAt = s.windowReset})}})},
        .sourceDeviceName = s.device,
        .sourceFingerprintHex = s.fingerprint,
    });
}

TEST(SnapshotPublicationPolicy, DecidesPublishHeartbeatOrStale) {
    const char* earlier = "2025-01-31T08:00:00Z";
    const char* later = "2025-01-31T10:00:00Z";
    struct Case {
        const char* name;
        Shape previous;
        Shape candidate;
        Decision expected;
    };
    const Case cases[] = {
        {"later, same content", {}, {.writtenAt = later}, Decision::heartbeat},
        {"same time, same content", {}, {}, Decision::heartbeat},
        {"same time, changed figure", {}, {.percent = 0.6}, Decision::publish},
        {"later, changed nested date", {}, {.writtenAt = later, .windowReset = isoDate("2025-01-31T12:00:01Z")},
         Decision::publish},
        {"earlier, no source on either", {}, {.writtenAt = earlier}, Decision::stale},
        {"earlier, changed content, same unnamed source", {}, {.writtenAt = earlier, .percent = 0.9}, Decision::stale},
        {"earlier, fingerprint differs only in case and spaces", {.fingerprint = "abc1"},
         {.writtenAt = earlier, .fingerprint = "  ABC1\n"}, Decision::stale},
        {"earlier, other fingerprint, same figures", {.fingerprint = "abc1"},
         {.writtenAt = earlier, .fingerprint = "abc2"}, Decision::publish},  // the origin is content too
        {"earlier, other fingerprint, new content", {.fingerprint = "abc1"},
         {.writtenAt = earlier, .percent = 0.7, .fingerprint = "abc2"}, Decision::publish},
        {"earlier, fingerprints equal, devices differ", {.fingerprint = "abc1", .device = "Mac A"},
         {.writtenAt = earlier, .fingerprint = "ABC1", .device = "Mac B"}, Decision::stale},
        {"earlier, only one fingerprint, same device", {.fingerprint = "abc1", .device = "Studio"},
         {.writtenAt = earlier, .device = " studio "}, Decision::stale},
        {"earlier, only previous has a device", {.device = "Studio"}, {.writtenAt = earlier, .percent = 0.2},
         Decision::publish},
        {"earlier, only previous has a device, same content", {.device = "Studio"}, {.writtenAt = earlier},
         Decision::publish},  // the device name itself differs, so the content does too
        {"earlier, blank device counts as absent", {.device = "   "}, {.writtenAt = earlier}, Decision::stale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decision = policy::decision(make(c.previous), make(c.candidate));
        EXPECT_EQ(decision, c.expected);
        EXPECT_EQ(policy::shouldPublishContent(decision), c.expected == Decision::publish);
    }
    EXPECT_EQ(policy::decision(std::nullopt, make({})), Decision::publish);
}

TEST(SnapshotPublicationPolicy, FingerprintIgnoresOnlyTopLevelWrittenAt) {
    auto a = policy::semanticFingerprint(make({}));
    auto b = policy::semanticFingerprint(make({.writtenAt = "2030-01-01T00:00:00Z"}));
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(*a.bytes, *b.bytes);
    auto tree = nlohmann::json::parse(*a.bytes);
    EXPECT_FALSE(tree.contains("writtenAt"));
    // Dates are seconds since 1970 in the fingerprint.
    EXPECT_EQ(tree["providers"][0]["windows"][0]["resetAt"], secondsSince1970(isoDate("2025-01-31T12:00:00Z")));
    // Keys are sorted at every level.
    EXPECT_LT(a.bytes->find("\"budgetMonitoringEnabled\""), a.bytes->find("\"displayCurrency\""));
    EXPECT_LT(a.bytes->find("\"displayName\""), a.bytes->find("\"kind\""));
}

TEST(SnapshotPublicationPolicy, UnencodableSnapshotFailsTheFingerprintAndPublishes) {
    SpendSnapshot broken(SpendSnapshot::Init{.monthlySpend = std::numeric_limits<double>::quiet_NaN()});
    auto result = policy::semanticFingerprint(broken);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error, policy::FingerprintError::encodingFailed);
    EXPECT_EQ(policy::decision(broken, broken), Decision::publish);
}

TEST(SnapshotPublicationPolicy, ContentWrittenAt) {
    const Date fetched = isoDate("2025-02-01T00:00:00Z");
    const Date read = isoDate("2025-01-31T23:00:00Z");
    const auto previous = make({});
    EXPECT_EQ(policy::contentWrittenAt(read, previous, fetched), read);
    EXPECT_EQ(policy::contentWrittenAt(std::nullopt, previous, fetched), previous.writtenAt());
    EXPECT_EQ(policy::contentWrittenAt(std::nullopt, SpendSnapshot::fallback(), fetched), fetched);
    EXPECT_EQ(policy::contentWrittenAt(std::nullopt, std::nullopt, fetched), fetched);
}

}  // namespace
}  // namespace corvane
