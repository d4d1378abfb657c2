// Committed carrier: build, narrowing codes, the back-fill and its refusals;
// the state-file writer and the usage scheduler helpers.
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "core/hostsync/carrier.h"
#include "core/hostsync/dates.h"
#include "core/hostsync/scheduler.h"
#include "core/hostsync/writer.h"
#include "core/models/json/json_parse.h"
#include "core/models/json/json_writers.h"
#include "testing/test_root.h"

namespace c = corvane_hostsync::carrier;
namespace m = corvane_hostsync::model;
using nlohmann::json;
using Narrow = c::CarrierNarrowing;
using Refusal = c::BackfillRefusal;

namespace {

// The parse result is dereferenced unchecked, so the text must be a valid wire date.
m::Instant carrier_instant(std::string_view text) { return *corvane_hostsync::dates::parse_wire_string(text); }
// Content time first, then transport five seconds later. The order matters: V3OnlyCarrier passes
// the two swapped and expects the build to fail.
const c::TruthClocks kClocks{carrier_instant("2026-04-01T12:00:00Z"), carrier_instant("2026-04-01T12:00:05Z")};

// The defaults build with no narrowing at all, so a test can change one thing and tie the
// resulting code to it. The share of 0.5 comes out as 5000 basis points in the usage truth, which
// BackfillRefusals relies on.
m::PersistedState state_with(std::string slug = "claude-subscription", std::string windowKey = "five_hour") {
    m::Provider p;
    p.id = "P-1";
    p.kind = m::ProviderKind::Subscription;
    p.displayName = "Claude";
    p.slug = std::move(slug);
    m::UsageState u;
    u.lastReadAt = carrier_instant("2026-04-01T11:00:00Z");
    u.confidence = m::Confidence::Official;
    u.windowKey = std::move(windowKey);
    u.limitWindowSeconds = 18000;
    u.directPercent = 0.5;
    p.usageState = u;
    m::PersistedState s;
    s.providers.push_back(std::move(p));
    return s;
}

c::CommittedCarrier build(const m::PersistedState& s) {
    // EXPECT is used because ASSERT needs a function returning void. A failed build is recorded
    // and an empty carrier returned, so the calling test goes on.
    auto built = c::build_committed_carrier(s, kClocks, false, "0.7.9");
    EXPECT_TRUE(built.ok());
    return built.ok() ? std::move(built).value() : c::CommittedCarrier{};
}

// What a stored state.json looks like: the state with its usage truth, no mobile sidecar.
json stored_shell(const m::PersistedState& s) {
    auto carrier = build(s);
    carrier.state.mobileSnapshotV3.reset();
    // Goes through text and back, so the tests get the number kinds a parser would produce from a
    // stored file.
    return *corvane_json::parse_json_tree(carrier.state.to_json_text());
}

}  // namespace

TEST(HostsyncCarrier, BuildsBothSidecarsAndDropsStaleOnes) {
    auto s = state_with();
    // A string where an object belongs: the is_object check below can only pass if the build
    // replaced it.
    s.mobileSnapshotV3 = json("stale");
    s.wireContract = m::WireContract{3, "0.7.9"};
    const auto carrier = build(s);
    EXPECT_TRUE(carrier.narrowing.empty());
    ASSERT_TRUE(carrier.state.usageTruthV2);
    ASSERT_TRUE(carrier.state.mobileSnapshotV3);
    EXPECT_TRUE(carrier.state.mobileSnapshotV3->is_object());
    // The contract set above must be gone, since this is not a V3-only build.
    EXPECT_FALSE(carrier.state.wireContract);
    EXPECT_EQ(carrier.usage_truth_content_id, (*carrier.state.usageTruthV2)["contentID"].get<std::string>());
    EXPECT_EQ(carrier.mobile_snapshot_content_id, (*carrier.state.mobileSnapshotV3)["contentID"].get<std::string>());
    // The mobile snapshot's ledger names the usage truth it was made from, so the two sidecars can
    // be matched to each other.
    EXPECT_EQ((*carrier.state.mobileSnapshotV3)["changeLedger"]["usageTruthContentID"], (*carrier.state.usageTruthV2)["contentID"]);
    EXPECT_EQ(carrier.relay_payload_bytes().value(), carrier.state.to_json_text());
    EXPECT_EQ(c::carrier_json(carrier).value(), carrier.state.to_json());
}

TEST(HostsyncCarrier, NarrowingCodes) {
    // A slug outside the catalogue costs the whole mobile snapshot, yet the build itself still
    // succeeds.
    EXPECT_EQ(build(state_with("not-a-catalogue-provider")).narrowing, std::vector<Narrow>{Narrow::UnrepresentableMobileIdentity});
    EXPECT_FALSE(build(state_with("not-a-catalogue-provider")).state.mobileSnapshotV3);

    // An unknown window key costs only the window: the provider stays in the snapshot with an
    // empty list.
    const auto oddWindow = build(state_with("claude-subscription", "Some Label"));
    EXPECT_EQ(oddWindow.narrowing, std::vector<Narrow>{Narrow::UnrepresentableMobileIdentity});
    ASSERT_TRUE(oddWindow.state.mobileSnapshotV3);
    EXPECT_TRUE((*oddWindow.state.mobileSnapshotV3)["providers"][0]["windows"].empty());

    auto nothing = state_with();
    // Without a usage state there is nothing to project, so neither sidecar is made.
    nothing.providers[0].usageState.reset();
    const auto none = build(nothing);
    EXPECT_EQ(none.narrowing, std::vector<Narrow>{Narrow::NoProjectableUsageTruth});
    EXPECT_FALSE(none.state.usageTruthV2);
    EXPECT_FALSE(none.state.mobileSnapshotV3);

    auto money = state_with();
    // A negative amount and one with a fraction of a cent; neither may appear among the costs.
    money.providers[0].extraUsage = m::ExtraUsageState{true, -1.0, 12.345, carrier_instant("2026-04-01T11:00:00Z"), {}, "usd"};
    money.providers[0].monthlyPriceUSD = 20;
    // Spaces and lower case are on purpose: the snapshot must carry "USD".
    money.providers[0].priceCurrency = " usd ";
    money.providers[0].windowStatesPresent = false;
    money.providers[0].usageState->windowKey = "Other Label";
    const auto m2 = build(money);
    // Vector equality also fixes the order and the number of codes: identity comes before money,
    // each once, although two amounts were unusable.
    EXPECT_EQ(m2.narrowing, (std::vector<Narrow>{Narrow::UnrepresentableMobileIdentity, Narrow::UnrepresentableProviderMoney}));
    const json costs = (*m2.state.mobileSnapshotV3)["providers"][0]["costs"];
    // Minor units are cents, so 20 becomes 2000.
    EXPECT_EQ(costs["subscriptionPrice"]["amountMinor"], 2000);
    EXPECT_EQ(costs["subscriptionPrice"]["currency"], "USD");
    EXPECT_FALSE(costs.contains("extraUsageSpendMtd"));
    EXPECT_FALSE(costs.contains("extraUsageCap"));
}

TEST(HostsyncCarrier, BudgetIsLabelledInTheCurrencyItIsKeptIn) {
    auto s = state_with();
    s.monthlyBudgetUSD = 150;
    s.budgetMonitoringEnabled = true;
    // The display currency must not leak into the budget: 150 becomes 15000 minor units and stays
    // labelled USD.
    s.displayCurrency = "EUR";
    // Copied out, because the carrier returned by build is gone at the end of this statement.
    const json snapshot = *build(s).state.mobileSnapshotV3;
    EXPECT_EQ(snapshot["budget"]["amountMinor"], 15000);
    EXPECT_EQ(snapshot["budget"]["currency"], "USD");
    // The amount is still set; turning monitoring off is enough to leave the budget out.
    s.budgetMonitoringEnabled = false;
    EXPECT_FALSE(build(s).state.mobileSnapshotV3->contains("budget"));
}

TEST(HostsyncCarrier, V3OnlyCarrier) {
    const auto s = state_with();
    // 0.7.8 is refused and 0.7.9 accepted below, which pins the lowest producer version for a
    // V3-only carrier.
    EXPECT_EQ(c::build_committed_carrier(s, kClocks, true, "0.7.8").error().kind, c::CarrierError::Kind::ProducerBelowV3Minimum);
    EXPECT_EQ(c::build_committed_carrier(s, kClocks, true, "").error().kind, c::CarrierError::Kind::ProducerBelowV3Minimum);
    // The same kind of unknown slug is mere narrowing in a normal build. Here it is an error,
    // because the mobile snapshot is all such a carrier would hold.
    EXPECT_EQ(c::build_committed_carrier(state_with("nope"), kClocks, true, "0.7.9").error().kind,
              c::CarrierError::Kind::V3SidecarUnavailable);
    const auto v3 = c::build_committed_carrier(s, kClocks, true, "0.7.9").value();
    // Providers and usage truth are left out, and the wire contract is added to state the format
    // and producer version.
    EXPECT_TRUE(v3.state.providers.empty());
    EXPECT_FALSE(v3.state.usageTruthV2);
    EXPECT_TRUE(v3.state.mobileSnapshotV3);
    EXPECT_EQ(v3.state.wireContract, (m::WireContract{3, "0.7.9"}));
    // With the clocks swapped, transport comes before content, and the usage truth cannot be
    // built.
    EXPECT_STREQ(c::build_committed_carrier(s, {kClocks.transport_at, kClocks.content_at}, false, "").error().display(),
                 "usage truth projection failed");
}

TEST(HostsyncCarrier, BackfillFillsAStoredShell) {
    json shell = stored_shell(state_with());
    // An explicit null counts as absent, so it is filled like a missing key.
    shell["mobileSnapshotV3"] = nullptr;
    const auto out = c::backfill_committed_mobile_snapshot_v3(shell, "0.7.9");
    EXPECT_FALSE(out.refusal);
    EXPECT_TRUE(out.narrowing.empty());
    ASSERT_TRUE(c::carries_mobile_snapshot_v3(out.carrier));
    // No clocks are passed to the back-fill, so equality with a fresh build shows that it took
    // them from the stored usage truth.
    EXPECT_EQ(out.carrier["mobileSnapshotV3"], *build(state_with()).state.mobileSnapshotV3);
    // The output is compact and sorted, and it reads back as it was.
    const std::string text = corvane_json::write_json_tree(out.carrier);
    // This works as a test for compact output only while no text in the fixture holds a space; a
    // display name of two words would fail it.
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos);
    EXPECT_LT(text.find("\"mobileSnapshotV3\""), text.find("\"providers\""));
    EXPECT_EQ(*corvane_json::parse_json_tree(text), out.carrier);
    // Already carrying a sidecar of any kind: untouched.
    for (const json& present : {json(5), json("x"), json::object()}) {
        // A number, a string and an empty object each count as present, so even a sidecar of the
        // wrong kind is not overwritten.
        json carrier = shell;
        carrier["mobileSnapshotV3"] = present;
        const auto kept = c::backfill_committed_mobile_snapshot_v3(carrier, "0.7.9");
        EXPECT_EQ(kept.carrier, carrier);
        EXPECT_FALSE(kept.refusal);
    }
}

TEST(HostsyncCarrier, BackfillRefusals) {
    const json shell = stored_shell(state_with());
    // Each refusal must also hand back the carrier unchanged. The failing carrier is printed,
    // since many cases share these checks.
    auto refused = [](json carrier, Refusal expected, std::vector<Narrow> narrowing = {}) {
        const auto out = c::backfill_committed_mobile_snapshot_v3(carrier, "0.7.9");
        EXPECT_EQ(out.refusal, expected) << carrier.dump();
        EXPECT_EQ(out.carrier, carrier);
        EXPECT_EQ(out.narrowing, narrowing);
    };
    refused(json::array(), Refusal::NoCommittedTruthClock);
    json noTruth = shell;
    noTruth.erase("usageTruthV2");
    refused(noTruth, Refusal::NoCommittedTruthClock);
    // In turn a number, a time without seconds and a time without an offset; each is treated like
    // a missing clock.
    for (const json& clock : {json(5), json("2026-04-01T12:00Z"), json("2026-04-01T12:00:00")}) {
        json bad = shell;
        bad["usageTruthV2"]["snapshotContentAt"] = clock;
        refused(bad, Refusal::NoCommittedTruthClock);
    }
    json unreadable = shell;
    // The clocks are still good here, so the refusal comes from reading the provider, whose kind
    // is required.
    unreadable["providers"][0].erase("kind");
    refused(unreadable, Refusal::UnreadableCarrier);
    json backwards = shell;
    // One second before the content time of 12:00:00. Both clocks parse, but no carrier can be
    // built from them.
    backwards["usageTruthV2"]["snapshotTransportAt"] = "2026-04-01T11:59:59Z";
    refused(backwards, Refusal::CarrierUnavailable);
    json changed = shell;
    // The provider now says 0.51 while the stored truth was made from 0.5, so the rebuilt truth no
    // longer matches it.
    changed["providers"][0]["usageState"]["directPercent"] = 0.51;
    refused(changed, Refusal::TruthEnvelopeDrifted);
    // 5000 written back as 5000.0 is a different committed envelope.
    json floated = shell;
    // A reference into the tree, so the assignment below edits the carrier itself.
    auto& bp = floated["usageTruthV2"]["providers"][0]["quotaWindows"][0]["usedPercent"]["value"]["basisPoints"];
    ASSERT_EQ(bp, 5000);
    bp = 5000.0;
    refused(floated, Refusal::TruthEnvelopeDrifted);
    // The truth still matches, but the slug has no place in the mobile snapshot. This is the one
    // refusal here that also reports a narrowing code.
    json outside = stored_shell(state_with("nope"));
    refused(outside, Refusal::NoProjectableMobileSnapshot, {Narrow::UnrepresentableMobileIdentity});
    json allFail = shell;
    // With its usage state gone the provider yields no truth, and that is reported as drift from
    // the stored envelope.
    allFail["providers"][0].erase("usageState");
    refused(allFail, Refusal::TruthEnvelopeDrifted);
}

TEST(HostsyncCarrier, JsonEqualityKeepsNumberKinds) {
    EXPECT_TRUE(c::same_json_value(json::parse(R"({"a":[1,-2,"x",true,null,{"b":2.5}]})"),
                                   json::parse(R"({"a":[1,-2,"x",true,null,{"b":2.5}]})")));
    // The library's own == treats 5000 and 5000.0 as equal, which is why a separate comparison is
    // needed to notice a float written back for an integer.
    EXPECT_FALSE(c::same_json_value(json(5000), json(5000.0)));
    // Signed and unsigned storage of the same integer is not a difference.
    EXPECT_TRUE(c::same_json_value(json(std::uint64_t{5}), json(std::int64_t{5})));
    // NaN follows floating point rules and does not equal itself.
    EXPECT_FALSE(c::same_json_value(json(std::nan("")), json(std::nan(""))));
    EXPECT_FALSE(c::same_json_value(json::parse("[1,2]"), json::parse("[2,1]")));
    EXPECT_FALSE(c::same_json_value(json::parse(R"({"a":1})"), json::parse(R"({"a":1,"b":1})")));
}

using HostsyncWriter = corvane::testing::IsolatedStorageTest;

TEST_F(HostsyncWriter, WritesAtomicallyAndLeavesNoTemporaryFile) {
    // Neither folder is created by the test, so the writer has to make both.
    const auto dir = testDirectory() / "new" / "folder";
    const auto path = dir / "state.json";
    const auto s = state_with();
    // The result holds an error only on failure, so an empty one means the file was written.
    ASSERT_FALSE(corvane_hostsync::writer::write_snapshot_atomic_sync(path, s));
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(m::PersistedState::from_json_text(text).value(), s);

    // Without write permission on the folder no new file can be made in it, so the second write
    // must fail and leave the first content in place. The mode is restored right after the
    // attempt.
    ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
    auto failed = corvane_hostsync::writer::write_snapshot_atomic_sync(path, m::PersistedState{});
    ::chmod(dir.c_str(), 0700);
    if (::geteuid() != 0) {  // root writes through a read-only folder
        ASSERT_TRUE(failed);
        // rfind with position 0 tests for a prefix.
        EXPECT_EQ(failed->display().rfind("io: ", 0), 0u);
        std::ifstream again(path);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), text);
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    // Only state.json may remain, after the successful write as well as after the failed one.
    EXPECT_EQ(entries, 1u);
}

TEST(HostsyncWriterPaths, TemporaryNameAndDefaultPath) {
    const auto tmp = corvane_hostsync::writer::tmp_path_for("/a/b/state.json");
    // The temporary file must sit in the target's folder, because a rename cannot cross
    // filesystems.
    EXPECT_EQ(tmp.parent_path(), "/a/b");
    // Only the part up to the process id is fixed; what follows the last dot is left open.
    EXPECT_EQ(tmp.filename().string().rfind(".state.json.tmp." + std::to_string(::getpid()) + ".", 0), 0u);
    // The root path has no file name, so the name falls back to state.json.
    EXPECT_EQ(corvane_hostsync::writer::tmp_path_for("/").filename().string().rfind(".state.json.tmp.", 0), 0u);
    ::setenv("HOME", "/home/x", 1);
    EXPECT_EQ(corvane_hostsync::writer::default_macos_state_path(),
              "/home/x/Library/Application Support/dev.fennory.corvane.mac/state.json");
}

TEST(HostsyncScheduler, AppliesRecordsOnce) {
    namespace s = corvane_hostsync::scheduler;
    using corvane_connectors::UsageRecord;
    std::vector<m::Provider> providers;
    const s::ProviderSeed seed{"claude-code", "Claude Code", m::ProviderKind::Api};
    // No records still creates the provider, with a total of 0 and confidence Official.
    s::apply_usage_records(providers, seed, {});
    ASSERT_EQ(providers.size(), 1u);
    EXPECT_EQ(providers[0].usageState->current, 0);
    EXPECT_EQ(providers[0].usageState->confidence, m::Confidence::Official);
    const auto firstRead = providers[0].usageState->lastReadAt;
    s::apply_usage_records(providers, seed, {});
    // The same total and confidence must not move the read time, which shows that the second call
    // wrote nothing.
    EXPECT_EQ(providers[0].usageState->lastReadAt, firstRead);

    UsageRecord a;
    a.inputTokens = 100;
    a.outputTokens = 20;
    a.confidence = corvane_connectors::Confidence::Official;
    UsageRecord b;
    b.inputTokens = 5;
    b.confidence = corvane_connectors::Confidence::Estimated;
    // Set beforehand so that the check below can see the new state clear it.
    providers[0].apiSpendError = "x";
    const std::vector<UsageRecord> records{a, b};
    s::apply_usage_records(providers, seed, records);
    // 100 + 20 from the first record and 5 from the second. One estimated record is enough to make
    // the whole total Estimated.
    EXPECT_EQ(providers[0].usageState->current, 125);
    EXPECT_EQ(providers[0].usageState->confidence, m::Confidence::Estimated);
    EXPECT_FALSE(providers[0].apiSpendError);

    // Slugs are compared with case, so this adds a second provider.
    s::find_or_create_provider(providers, {"Claude-Code", "C", m::ProviderKind::Api});
    EXPECT_EQ(providers.size(), 2u);
    // Negative days are held at 0, which gives a range that starts and ends today.
    EXPECT_EQ(s::usage_range(-3), s::usage_range(0));
    EXPECT_EQ(s::usage_range(0).start, s::usage_range(0).end);
}
