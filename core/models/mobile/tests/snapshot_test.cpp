/*
 * Checks the contract rules of the mobile snapshot record by building one valid sample and
 * breaking it in controlled ways. sample() projects an envelope, cost inputs and a ledger into a
 * snapshot; check_after() edits a fresh copy of its wire record and turns the result of the
 * contract check into text, which the rule table compares with the expected message.
 * fill_to_every_limit() grows the same record for the size rules. The other tests cover the round
 * trip through try_from, the provider limit and what the content identifier depends on. A change
 * to the sample can therefore affect many rows at once.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "core/models/json/canonical_json.h"
#include "mobile_test_support.h"

namespace corvane_models::mobile_snapshot_v3 {
namespace {

using namespace testing;

// A valid two-provider snapshot with a wallet, costs and one ledger entry.
MobileSnapshotV3 sample() {
    // The fragment starts with a comma, so it is not JSON by itself. Its count of 3 must equal the
    // three listed resets, because known details that disagree with an observed count fail the
    // contract check.
    const std::string wallet =
        R"(,"wallet":{"bankedResetCount":{"state":"observed","count":3},)"
        R"("resetDetails":{"state":"known","resets":[{"stableResetId":"a"},{"stableResetId":"b"},{"stableResetId":"c"}]},)"
        R"("creditPools":[],"refreshedAt":"2026-03-01T10:00:00Z"})";
    // The second provider's window has no duration, so its identifier ends in "unspecified", and
    // it is scoped to a model. The scope rows of the rule table depend on both.
    auto env = envelope({truth_provider("c", truth_window("w", "five_hour", "18000"), wallet),
                         truth_provider("o", truth_window("m", "weekly_scoped", "", R"({"state":"unknown","reason":"notReported"})",
                                                          "model:Opus"))});
    // The ledger is tied to the envelope's content identifier, and its entry names a window by
    // provider key, window key and duration. claude-subscription, five_hour and 18000 seconds give
    // claude-subscription:five_hour:18000, which has to be a window of the snapshot.
    auto ledger = ledger_for(env.contentID(), {entry("claude-subscription", "claude-subscription:five_hour:18000",
                                                     ChangeLedgerEventKindV1::UsageChanged, "2026-03-01T09:59:00Z")});
    MobileProviderCostsInputV3 costs{std::nullopt, money(1000, MoneySemantic::Budget), std::nullopt};
    // Maps the envelope's short provider names to full keys. claude-subscription sorts before
    // openai-api, so the table rows can rely on providers[0] being the one with wallet, costs and
    // ledger entry.
    auto s = MobileSnapshotV3::project(env, {{"c", "claude-subscription", costs}, {"o", "openai-api", {}}}, ledger,
                                       share_all(money(9000, MoneySemantic::Budget)));
    // ASSERT macros return without a value, so they cannot be used in a function with a result;
    // ADD_FAILURE records the error text instead.
    if (!s) ADD_FAILURE() << s.error().message();
    return std::move(s).value();
}

// Applies change to a copy of the sample's wire record and runs the contract check.
template <class F>
std::string check_after(F&& change) {
    // Each call builds its own sample, so an edit made by one row cannot leak into the next.
    MobileSnapshotV3Wire wire = sample().wire();
    change(wire);
    // Calls the contract check directly and not try_from, so an edit need not refresh contentID to
    // reach the rule under test.
    auto check = validate_mobile_snapshot(wire);
    return check ? std::string() : check.error().message();
}

TEST(MobileSnapshot, SampleIsValidAndIdentified) {
    auto s = sample();
    EXPECT_TRUE(s.validate().ok());
    EXPECT_TRUE(is_sha256_hex(s.contentID()));
    // Rebuilding from the wire record must succeed and compare equal, so projection and wire
    // conversion agree on the same record.
    auto again = MobileSnapshotV3::try_from(s.wire());
    ASSERT_TRUE(again.ok()) << again.error().message();
    EXPECT_EQ(*again, s);
}

// The sample grown to sixteen full providers: every list at its limit, and the
// canonical content far beyond 131,072 bytes.
void fill_to_every_limit(MobileSnapshotV3Wire& w) {
    // Ascending, because the contract check rejects providers in any other order, and sixteen,
    // because a seventeenth fails.
    std::vector<std::string> keys = {"anthropic-api", "chatgpt-subscription", "claude-subscription", "cohere-api",
                                     "cursor-subscription", "deepseek-api", "fireworks-api", "gemini-api",
                                     "groq-api", "huggingface-api", "mistral-api", "openai-api",
                                     "openrouter-api", "perplexity-api", "replicate-api", "together-api"};
    // A copy and not a reference, since the list it comes from is cleared next. Provider 0 is the
    // one with a wallet, which the loop dereferences.
    const MobileProviderV3 model = w.providers[0];
    w.providers.clear();
    for (const auto& key : keys) {
        MobileProviderV3 p = model;
        p.providerKey = pkey(key);
        p.windows.clear();
        // Durations 1, 2, 3 and so on keep the windows distinct although they share the key
        // "daily".
        for (std::uint64_t d = 1; d <= kMaxWindowsPerProvider; ++d) {
            MobileQuotaWindowV3 win = model.windows[0];
            win.windowKey = MobileWindowKey::try_from("daily").value();
            win.durationSeconds = d;
            // Rebuilt from the new keys and duration; the identifier copied from the model would
            // fail as not built from them.
            win.stableWindowID = mobile_stable_window_id(p.providerKey, win.windowKey, d);
            p.windows.push_back(win);
        }
        // Windows out of order would fail the check for a reason other than size.
        std::sort(p.windows.begin(), p.windows.end(), mobile_window_less);
        p.wallet->creditPools.assign(kMaxCreditPools, {CreditOrigin::Purchased, at("2026-04-01T00:00:00Z"),
                                                       money(5, MoneySemantic::Balance)});
        p.wallet->resetDetails.state =
            MobileResetDetailsV3::Known{std::vector<MobileBankedResetV3>(kMaxBankedResets, {at("2026-04-01T00:00:00Z")})};
        // The observed count has to follow the number of known resets, otherwise the two would
        // disagree.
        p.wallet->bankedResetCount.state = BankedResetCount::Observed{static_cast<std::uint32_t>(kMaxBankedResets)};
        w.providers.push_back(std::move(p));
    }
    // The sample's entry names a five_hour window that the loop has replaced, so the ledger is
    // rebuilt for the same truth identifier with no entry passed.
    w.changeLedger = ledger_for(w.changeLedger.usageTruthContentID);
}

// A row edits the valid sample and gives the message expected from the check, with an empty text
// for a record that still passes. Several rows also repair the side effects of their edit, so that
// the rule in the row's name is the one that fails. This matters because many rules share kInvalid
// and the message cannot tell them apart.
TEST(MobileSnapshot, ContractCheckRules) {
    struct Case {
        const char* name;
        std::function<void(MobileSnapshotV3Wire&)> change;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"transport equals content", [](auto& w) { w.snapshotTransportAt = w.snapshotContentAt; }, ""},
        {"transport a second before content",
         [](auto& w) { w.snapshotTransportAt = w.snapshotContentAt - std::chrono::seconds(1); }, kInvalid},
        {"schema 2", [](auto& w) { w.schemaVersion = 2; }, kInvalid},
        {"providers descending", [](auto& w) { std::swap(w.providers[0], w.providers[1]); }, kInvalid},
        {"provider twice", [](auto& w) { w.providers[1] = w.providers[0]; }, kInvalid},
        {"zero duration",
         [](auto& w) {
             // Duration and identifier change together, so the two still match and the zero is
             // what remains to be refused.
             w.providers[0].windows[0].durationSeconds = 0;
             w.providers[0].windows[0].stableWindowID = "claude-subscription:five_hour:0";
         },
         kInvalid},
        {"identifier not built from keys", [](auto& w) { w.providers[0].windows[0].stableWindowID += "0"; }, kInvalid},
        {"unspecified needs no duration",
         [](auto& w) { w.providers[1].windows[0].stableWindowID = "openai-api:weekly_scoped:0"; }, kInvalid},
        {"scope name on weekly",
         [](auto& w) {
             // The identifier is rewritten to fit weekly, which leaves the scope name as the
             // mismatch.
             auto& win = w.providers[1].windows[0];
             win.windowKey = MobileWindowKey::try_from("weekly").value();
             win.stableWindowID = "openai-api:weekly:unspecified";
         },
         kInvalid},
        {"invalid scope name", [](auto& w) { w.providers[1].windows[0].scopeModelDisplayName = "a/b"; }, kInvalid},
        {"scoped without name", [](auto& w) { w.providers[1].windows[0].scopeModelDisplayName.reset(); }, ""},
        {"known resets disagree with count",
         [](auto& w) { w.providers[0].wallet->bankedResetCount.state = BankedResetCount::Observed{2}; }, kInvalid},
        {"unavailable passes whatever the count",
         [](auto& w) { w.providers[0].wallet->resetDetails.state = MobileResetDetailsV3::Unavailable{}; }, ""},
        {"capped total below resets",
         [](auto& w) {
             // Three resets against a total of 2. The observed count is set to 2 as well, so that
             // it agrees with the total.
             w.providers[0].wallet->resetDetails.state = MobileResetDetailsV3::Capped{{{}, {}, {}}, 2};
             w.providers[0].wallet->bankedResetCount.state = BankedResetCount::Observed{2};
         },
         kInvalid},
        {"pool balance with spend semantic",
         [](auto& w) {
             w.providers[0].wallet->creditPools.push_back({CreditOrigin::Purchased, std::nullopt,
                                                           money(5, MoneySemantic::Spend)});
         },
         kInvalid},
        {"cap with spend semantic",
         [](auto& w) { w.providers[0].costs->extraUsageCap = money(1, MoneySemantic::Spend); }, kInvalid},
        {"nine-character currency",
         [](auto& w) { w.budget = money(1, MoneySemantic::Budget, "ABCDEFGHI"); }, kInvalid},
        {"currency with hyphen", [](auto& w) { w.budget = money(1, MoneySemantic::Budget, "US-D"); }, kInvalid},
        {"ledger names unknown window",
         [](auto& w) {
             // openai-api is in the sample, but its one window is weekly_scoped, so the daily
             // window named here does not exist.
             w.changeLedger = ledger_for(w.changeLedger.usageTruthContentID,
                                         {entry("openai-api", "openai-api:daily:unspecified",
                                                ChangeLedgerEventKindV1::Reset, "2026-03-01T09:00:00Z")});
         },
         kInvalid},
        {"ledger identifier changed", [](auto& w) { w.changeLedger.ledgerContentID[0] ^= 1; }, kInvalid},
        {"ledger entries unsorted",
         [](auto& w) {
             // The copy differs from the original in its kind alone and is put in front of it.
             auto e = w.changeLedger.entries[0];
             e.eventKind = ChangeLedgerEventKindV1::Reset;
             w.changeLedger.entries.insert(w.changeLedger.entries.begin(), e);
             // Recomputed over the changed list, so the order is refused and not a mismatched
             // identifier.
             w.changeLedger.ledgerContentID = w.changeLedger.recomputed_content_id().value();
         },
         kInvalid},
        {"ledger truth identifier in upper case",
         [](auto& w) {
             // toupper is defined for unsigned char values and EOF, hence the inner cast.
             for (auto& c : w.changeLedger.usageTruthContentID) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         },
         kInvalid},
        {"129 ledger entries",
         [](auto& w) { w.changeLedger.entries.assign(129, w.changeLedger.entries[0]); }, kInvalid},
        {"ledger names a provider the snapshot lacks",
         [](auto& w) {
             // Unlike the unknown-window row above, the provider itself is absent here.
             w.changeLedger = ledger_for(w.changeLedger.usageTruthContentID,
                                         {entry("groq-api", "groq-api:daily:unspecified",
                                                ChangeLedgerEventKindV1::Reset, "2026-03-01T09:00:00Z")});
         },
         kInvalid},
        {"17 windows", [](auto& w) { w.providers[0].windows.assign(17, w.providers[0].windows[0]); }, kInvalid},
        {"windows out of order",
         [](auto& w) {
             // The new window is consistent in itself, with 3600 in both duration and identifier;
             // its place ahead of the 18000-second window is what fails.
             auto win = w.providers[0].windows[0];
             win.durationSeconds = 3600;
             win.stableWindowID = "claude-subscription:five_hour:3600";
             w.providers[0].windows.insert(w.providers[0].windows.begin(), win);
         },
         kInvalid},
        {"33 credit pools",
         [](auto& w) {
             w.providers[0].wallet->creditPools.assign(33, {CreditOrigin::Referral, std::nullopt,
                                                            money(5, MoneySemantic::Balance)});
         },
         kInvalid},
        {"65 known resets",
         [](auto& w) {
             w.providers[0].wallet->resetDetails.state = MobileResetDetailsV3::Known{std::vector<MobileBankedResetV3>(65)};
             // List and count both say 65, so the limit is exceeded without a disagreement between
             // them.
             w.providers[0].wallet->bankedResetCount.state = BankedResetCount::Observed{65};
         },
         kInvalid},
        {"budget with spend semantic", [](auto& w) { w.budget = money(1, MoneySemantic::Spend); }, kInvalid},
        {"every list at its limit, content too large", fill_to_every_limit, kInvalid},
        {"every list at its limit, few windows",
         [](auto& w) {
             // Keeps sixteen providers and their full reset lists, but one window and one pool
             // each. This passes, so neither the provider count nor the repeated resets fail the
             // row above.
             fill_to_every_limit(w);
             for (auto& p : w.providers) {
                 p.windows.erase(p.windows.begin() + 1, p.windows.end());
                 p.wallet->creditPools.erase(p.wallet->creditPools.begin() + 1, p.wallet->creditPools.end());
             }
         },
         ""},
        {"ledger window part outside catalogue",
         [](auto& w) { w.changeLedger.entries[0].stableWindowID = "claude-subscription:Five:18000"; }, kUnsupported},
    };
    for (const auto& c : cases) {
        // EXPECT lets the remaining rows run after a failure, and the trace names the row that
        // failed.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_after(c.change), c.error);
    }
    // The full-limit row fails on its size alone.
    MobileSnapshotV3Wire full = sample().wire();
    fill_to_every_limit(full);
    // kInvalid does not say which rule fired, so the size is measured directly.
    EXPECT_GT(corvane_json::canonical_json_bytes(content_view(full)).value().size(), kMaxCanonicalContentBytes);
}

TEST(MobileSnapshot, SeventeenProvidersFail) {
    MobileSnapshotV3Wire wire;
    wire.changeLedger = ledger_for(kTruthId);
    // Equal times are allowed; transport merely may not come before content.
    wire.snapshotContentAt = wire.snapshotTransportAt = at("2026-03-01T10:00:00Z");
    const char* keys[] = {"anthropic-api", "chatgpt-subscription", "claude-subscription", "cohere-api",
                          "cursor-subscription", "deepseek-api", "fireworks-api", "gemini-api", "groq-api",
                          "huggingface-api", "mistral-api", "openai-api", "openrouter-api", "perplexity-api",
                          "replicate-api", "together-api", "xai-api"};
    // The remaining members stay empty and the keys ascend, so the number of providers is what
    // decides. contentID is never assigned here, which the contract check accepts.
    for (const char* k : keys) wire.providers.push_back({pkey(k), MobileProviderAvailabilityV3::NeverFetched, {}, {}, {}, {}});
    EXPECT_FALSE(validate_mobile_snapshot(wire).ok());
    // Dropping the last key leaves sixteen and the same record passes, which pins the limit.
    wire.providers.pop_back();
    EXPECT_TRUE(validate_mobile_snapshot(wire).ok());
}

// Moving the transport time by 30 seconds leaves the content identifier alone and changes the
// published digest. The heartbeat relation has a direction: the later snapshot is a heartbeat from
// the earlier one, the reverse is not, and a snapshot is not one from itself.
TEST(MobileSnapshot, TransportTimeMovesOnlyThePublishedDigest) {
    auto first = sample();
    MobileSnapshotV3Wire later = first.wire();
    later.snapshotTransportAt += std::chrono::seconds(30);
    auto second = MobileSnapshotV3::try_from(later);
    ASSERT_TRUE(second.ok()) << second.error().message();
    EXPECT_EQ(second->recomputed_content_id().value(), first.recomputed_content_id().value());
    EXPECT_NE(second->published_digest().value(), first.published_digest().value());
    EXPECT_TRUE(second->is_transport_heartbeat_from(first).value());
    EXPECT_FALSE(first.is_transport_heartbeat_from(*second).value());
    EXPECT_FALSE(first.is_transport_heartbeat_from(first).value());
}

// Upper-case hex spells the same hash value, yet try_from must refuse it, because the comparison
// does no case folding.
TEST(MobileSnapshot, WireConversionComparesTheIdentifierByteForByte) {
    MobileSnapshotV3Wire wire = sample().wire();
    for (auto& c : wire.contentID) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto upper = MobileSnapshotV3::try_from(wire);
    ASSERT_FALSE(upper.ok());
    EXPECT_EQ(upper.error().message(), kInvalid);
}

TEST(MobileSnapshot, ContentViewWritesAbsentBudgetAsNullPublishedFormOmitsIt) {
    MobileSnapshotV3Wire wire = sample().wire();
    wire.budget.reset();
    wire.contentID = "";
    const auto view = content_view(wire);
    // ASSERT ends the test when the member is absent, so the lookup below does not read a missing
    // one.
    ASSERT_TRUE(view.contains("budget"));
    EXPECT_TRUE(view["budget"].is_null());
    // The content form carries neither its own identifier nor the transport time, in line with the
    // restamp test above, where the content identifier stays the same.
    EXPECT_FALSE(view.contains("contentID"));
    EXPECT_FALSE(view.contains("snapshotTransportAt"));
}

}  // namespace
}  // namespace corvane_models::mobile_snapshot_v3
