/*
 * Checks how an envelope, provider bindings, a privacy policy and a change ledger are turned into
 * a mobile snapshot, and which inputs make that fail. The tests build truth providers from JSON,
 * wrap them in an envelope, bind each local provider ID to a catalogue key and inspect the
 * snapshot or the error. Tests that expect a refusal take the raw result, while the others go
 * through a wrapper that reports the error and unwraps the snapshot. The ledger has to carry the
 * content ID of the envelope it is projected with, so an empty matching one is built when a test
 * gives none.
 */
#include <gtest/gtest.h>

#include "core/models/mobile/projection_ledger.h"
#include "mobile_test_support.h"

namespace corvane_models::mobile_snapshot_v3 {
namespace {

using namespace testing;
using A = MobileProviderAvailabilityV3;

// A reading of 900 basis points, which is 9%, taken an hour before the default one. It is meant
// for the used argument of truth_window.
const char* kStaleUsed =
    R"({"state":"stale","lastKnown":{"basisPoints":900},"source":"providerApi","confidence":"official",)"
    R"("providerReadAt":"2026-03-01T09:00:00Z"})";

// The policy defaults to sharing everything without a budget. The default ledger is built here and
// not in the parameter list, because it needs the content ID of env.
Expected<MobileSnapshotV3> project(const tv::SnapshotEnvelope& env, std::vector<MobileProviderBindingV3> bindings,
                                   MobileSnapshotV3PrivacyPolicy policy = share_all(),
                                   std::optional<ChangeLedgerV1> ledger = std::nullopt) {
    return MobileSnapshotV3::project(env, bindings, ledger ? *ledger : ledger_for(env.contentID()), std::move(policy));
}

// Takes no ledger, so snapshots made here have an empty change ledger. A test that needs entries
// has to call project.
MobileSnapshotV3 project_ok(const tv::SnapshotEnvelope& env, std::vector<MobileProviderBindingV3> bindings,
                            MobileSnapshotV3PrivacyPolicy policy = share_all()) {
    auto s = project(env, std::move(bindings), std::move(policy));
    if (!s) ADD_FAILURE() << s.error().message();
    return std::move(s).value();
}

TEST(MobileProjection, ProjectsKeysWindowsAndIdentity) {
    // The openai provider comes first and the seven-day window precedes the five-hour one, so the
    // order expected below cannot come from the input. The monthly window is given without a
    // duration.
    auto env = envelope({
        truth_provider("p-openai", truth_window("w1", "monthly", "")),
        truth_provider("p-claude", truth_window("w-week", "seven_day", "604800") + "," +
                                       truth_window("w-five", "five_hour", "18000") + "," +
                                       truth_window("w-odd", "hourly", "3600")),
    });
    // The bindings use aliases: openai resolves to openai-api, and claude-max to
    // claude-subscription.
    auto snap = project_ok(env, {{"p-openai", "openai", std::nullopt}, {"p-claude", "claude-max", std::nullopt}});

    ASSERT_EQ(snap.providers().size(), 2u);
    EXPECT_EQ(snap.providers()[0].providerKey.text(), "claude-subscription");
    EXPECT_EQ(snap.providers()[1].providerKey.text(), "openai-api");
    const auto& claude = snap.providers()[0];
    ASSERT_EQ(claude.windows.size(), 2u);  // "hourly" is not a catalogue key
    // A window ID is built from the provider key, the normalised window key and the duration in
    // seconds. The IDs w-five and w-week from the input are not carried over.
    EXPECT_EQ(claude.windows[0].stableWindowID, "claude-subscription:five_hour:18000");
    EXPECT_EQ(claude.windows[1].stableWindowID, "claude-subscription:seven_day:604800");
    // A window without a duration gets the word unspecified in the place of the seconds, so its ID
    // still has three parts.
    EXPECT_EQ(snap.providers()[1].windows[0].stableWindowID, "openai-api:monthly:unspecified");
    EXPECT_EQ(claude.availability, A::Active);
    EXPECT_EQ(claude.readAt, at("2026-03-01T10:00:00Z"));

    // Used percent copied, the reset instance identifier dropped.
    const auto& used = std::get<MobileMetricStateV3<UsedPercent>::Known>(claude.windows[0].usedPercent.state);
    EXPECT_EQ(used.value.basisPoints(), 4200);
    // std::get throws when the state holds another alternative, so this line also checks that the
    // reset arrived as known.
    const auto& reset = std::get<MobileMetricStateV3<MobileResetValueV3>::Known>(claude.windows[0].reset.state);
    EXPECT_EQ(reset.value.resetsAt, at("2026-03-01T15:00:00Z"));
    EXPECT_EQ(write_mobile_snapshot_v3(snap).find("r-1"), std::string::npos);
    // Searches the whole written document, because the local provider ID must not appear in any
    // field. Only the catalogue key identifies the provider there.
    EXPECT_EQ(write_mobile_snapshot_v3(snap).find("p-claude"), std::string::npos);

    EXPECT_EQ(snap.snapshotContentAt(), env.snapshotContentAt());
    EXPECT_EQ(snap.snapshotTransportAt(), env.snapshotTransportAt());
    EXPECT_TRUE(snap.validate().ok());
    // The stored ID must match one computed afresh from the content.
    EXPECT_EQ(snap.contentID(), snap.recomputed_content_id().value());
    // Projects the same envelope with the bindings reversed and openai-api written out in place of
    // its alias. The equal ID shows that neither the order nor the spelling of bindings affects
    // the content.
    EXPECT_EQ(snap.contentID(), project_ok(env, {{"p-claude", "claude-max", std::nullopt},
                                                 {"p-openai", "openai-api", std::nullopt}})
                                    .contentID());
}

TEST(MobileProjection, ProducerOrderDoesNotChangeTheSnapshot) {
    const std::string a = truth_window("a", "weekly", "604800"), b = truth_window("b", "daily", "86400");
    auto env1 = envelope({truth_provider("x", a + "," + b), truth_provider("y")});
    // Reverses the providers and also the two windows inside x. The second projection below
    // reverses the bindings too, so all three input orders differ.
    auto env2 = envelope({truth_provider("y"), truth_provider("x", b + "," + a)});
    auto s1 = project_ok(env1, {{"x", "cursor-subscription", {}}, {"y", "groq-api", {}}});
    auto s2 = project_ok(env2, {{"y", "groq-api", {}}, {"x", "cursor-subscription", {}}});
    EXPECT_EQ(s1.providers(), s2.providers());
    // Comparing the bytes as well extends the check from the provider records to their serialised
    // form.
    EXPECT_EQ(s1.canonical_json_bytes().value(), s2.canonical_json_bytes().value());
}

// Bindings and envelope providers must match one to one, and the resolved keys must be distinct.
// One bad binding refuses the whole snapshot instead of dropping a provider.
TEST(MobileProjection, BindingMismatchesFailTheWholeProjection) {
    auto env = envelope({truth_provider("a"), truth_provider("b")});
    // In the first case the two keys differ as text, but openai is an alias of openai-api, so both
    // providers would land on the same key. Only the key outside the catalogue gives the
    // unsupported error; the other mismatches give the general contract error.
    struct Case {
        const char* name;
        std::vector<MobileProviderBindingV3> bindings;
        std::string error;
    } cases[] = {
        {"two resolve to one key", {{"a", "openai", {}}, {"b", "openai-api", {}}}, kInvalid},
        {"unknown id", {{"a", "openai-api", {}}, {"c", "groq-api", {}}}, kInvalid},
        {"same id twice", {{"a", "openai-api", {}}, {"a", "groq-api", {}}}, kInvalid},
        {"too few", {{"a", "openai-api", {}}}, kInvalid},
        {"blank id", {{"a", "openai-api", {}}, {" \t", "groq-api", {}}}, kInvalid},
        {"outside the catalogue", {{"a", "openai-api", {}}, {"b", "acme-api", {}}}, kUnsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = project(env, c.bindings);
        // Fatal, because the next line reads the error, which exists only on a refused result.
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().message(), c.error);
    }
}

// The limit is 16 providers: 17 are refused, and the same list without its last member is
// accepted.
TEST(MobileProjection, SeventeenProvidersCannotBeProjected) {
    std::vector<tv::ProviderTruth> providers;
    std::vector<MobileProviderBindingV3> bindings;
    // The keys are distinct and in the catalogue, so the number of providers is the only thing
    // that can cause the refusal.
    const char* keys[] = {"openai-api", "anthropic-api", "gemini-api", "xai-api", "deepseek-api", "mistral-api",
                          "perplexity-api", "cohere-api", "openrouter-api", "groq-api", "together-api",
                          "fireworks-api", "replicate-api", "huggingface-api", "claude-subscription",
                          "chatgpt-subscription", "grok-subscription"};
    for (int i = 0; i < 17; ++i) {
        providers.push_back(truth_provider("p" + std::to_string(i)));
        bindings.push_back({"p" + std::to_string(i), keys[i], {}});
    }
    // Passes a copy, because the list is shortened and used again below. The envelope itself
    // accepts 17 providers; the limit belongs to the projection.
    auto env17 = envelope(providers);
    EXPECT_FALSE(project(env17, bindings).ok());
    // Both lists lose their last element together, otherwise a binding without a provider would
    // cause a refusal of its own.
    providers.pop_back();
    bindings.pop_back();
    EXPECT_TRUE(project(envelope(providers), bindings).ok());
}

TEST(MobileProjection, WindowKeyCollisionsAndLeftOutWindows) {
    // five-hour and five_hour with one duration: one slot, a hard failure.
    auto same = envelope({truth_provider("a", truth_window("1", "five-hour") + "," + truth_window("2", "five_hour"))});
    // Both labels normalise to five_hour and both windows have the default duration, so each would
    // become claude-subscription:five_hour:18000.
    EXPECT_FALSE(project(same, {{"a", "claude-subscription", {}}}).ok());
    // With different durations both stay.
    auto different = envelope(
        {truth_provider("a", truth_window("1", "five-hour", "18000") + "," + truth_window("2", "five_hour", "3600"))});
    auto s = project_ok(different, {{"a", "claude-subscription", {}}});
    ASSERT_EQ(s.providers()[0].windows.size(), 2u);
    // 18000 stands before 3600, which fits comparing the IDs as text, where 1 sorts before 3, and
    // not as numbers.
    EXPECT_EQ(s.providers()[0].windows[0].stableWindowID, "claude-subscription:five_hour:18000");
    EXPECT_EQ(s.providers()[0].windows[1].stableWindowID, "claude-subscription:five_hour:3600");

    // A ledger naming a window the snapshot does not carry fails at the contract check.
    auto env = envelope({truth_provider("a", truth_window("1", "Hourly") + "," + truth_window("2", "daily"))});
    // The provider has windows labelled Hourly and daily, so no weekly window exists for this
    // entry to refer to.
    auto ledger = ledger_for(env.contentID(), {entry("claude-subscription", "claude-subscription:weekly:18000",
                                                     ChangeLedgerEventKindV1::Reset, "2026-03-01T09:00:00Z")});
    auto failed = project(env, {{"a", "claude-subscription", {}}}, share_all(), ledger);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(), kInvalid);
    // The same entry, now naming the daily window, whose default duration of 18000 completes the
    // ID. The window name is the only change, so it alone decides between refusal and success.
    auto kept = ledger_for(env.contentID(), {entry("claude-subscription", "claude-subscription:daily:18000",
                                                   ChangeLedgerEventKindV1::Reset, "2026-03-01T09:00:00Z")});
    EXPECT_TRUE(project(env, {{"a", "claude-subscription", {}}}, share_all(), kept).ok());
}

// The projection refuses a ledger with an entry for an absent window, so ledger_for_projection
// filters raw entries against the same envelope and bindings first.
TEST(MobileProjection, LedgerForProjectionKeepsOnlySurvivingWindows) {
    auto env = envelope({truth_provider("a", truth_window("1", "Hourly") + "," + truth_window("2", "daily"))});
    const std::vector<MobileProviderBindingV3> bindings = {{"a", "claude-max", {}}};
    const auto kept = entry("claude-subscription", "claude-subscription:daily:18000", ChangeLedgerEventKindV1::Reset,
                            "2026-03-01T09:00:00Z");
    // The first entry names a window the provider does not have. The last names an existing window
    // but under openai-api, so an entry survives only if its provider and its window ID both fit.
    auto ledger = ledger_for_projection(
        env, bindings,
        {entry("claude-subscription", "claude-subscription:weekly:18000", ChangeLedgerEventKindV1::Reset,
               "2026-03-01T09:00:00Z"),
         kept,
         entry("openai-api", "claude-subscription:daily:18000", ChangeLedgerEventKindV1::Reset, "2026-03-01T09:00:00Z")});
    ASSERT_TRUE(ledger.ok()) << ledger.error().message();
    EXPECT_EQ(ledger->entries, std::vector<ChangeLedgerEntryV1>{kept});
    // Hands the filtered ledger to the projection itself, which shows that it carries the right
    // content ID and that its entry matches a projected window.
    EXPECT_TRUE(project(env, bindings, share_all(), *ledger).ok());

    // Inputs that cannot be projected give the projection's own error.
    auto refused = ledger_for_projection(env, {{"a", "claude-ultra", {}}}, {kept});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), kUnsupported);
}

TEST(MobileProjection, LedgerMustBelongToTheEnvelope) {
    auto env = envelope({truth_provider("a")});
    auto other = ledger_for(kTruthId);
    // Makes sure the two IDs really differ, so that the refusal below has the intended cause. The
    // ledger has no entries, so a missing window cannot be the reason either.
    ASSERT_NE(env.contentID(), kTruthId);
    EXPECT_FALSE(project(env, {{"a", "openai-api", {}}}, share_all(), other).ok());
}

TEST(MobileProjection, ModelScopeNameOnlyOnScopedWeeklyWindows) {
    // The readings are left unknown because only the label and the scope matter to this test.
    const char* used = R"({"state":"unknown","reason":"notReported"})";
    // The durations of the three scoped windows differ, since weekly-scoped and weekly_scoped
    // normalise to one key and would otherwise collide. The first scope gives a name once its
    // model: prefix is removed. The second has the prefix but the value gpt/5, the third has no
    // prefix, and the fourth sits on a plain weekly window, so these three give no name.
    auto env = envelope({truth_provider(
        "a", truth_window("1", "weekly_scoped", "604800", used, "model:Claude Opus 4.1") + "," +
                 truth_window("2", "weekly-scoped", "86400", used, "model:gpt/5") + "," +
                 truth_window("3", "weekly_scoped", "3600", used, "Opus") + "," +
                 truth_window("4", "weekly", "604800", used, "model:Opus"))});
    auto s = project_ok(env, {{"a", "claude-subscription", {}}});
    // Collecting by ID keeps the checks independent of window order. The lookups use at, which
    // throws for an absent ID, so a missing window cannot pass for one without a name.
    std::map<std::string, std::optional<std::string>> names;
    for (const auto& w : s.providers()[0].windows) names[w.stableWindowID] = w.scopeModelDisplayName;
    EXPECT_EQ(names.at("claude-subscription:weekly_scoped:604800"), "Claude Opus 4.1");
    EXPECT_EQ(names.at("claude-subscription:weekly_scoped:86400"), std::nullopt);
    EXPECT_EQ(names.at("claude-subscription:weekly_scoped:3600"), std::nullopt);
    EXPECT_EQ(names.at("claude-subscription:weekly:604800"), std::nullopt);
}

TEST(MobileProjection, AvailabilityFromStatus) {
    // Nothing in this wallet is known: the count is unknown, the details are unavailable and there
    // are no pools. Its presence alone is enough to make the provider Active.
    const std::string wallet =
        R"(,"wallet":{"bankedResetCount":{"state":"unknown","reason":"notReported"},)"
        R"("resetDetails":{"state":"unavailable","reason":"notReported"},"creditPools":[],)"
        R"("refreshedAt":"2026-03-01T10:00:00Z"})";
    // Without a status the readings decide: no data is NeverFetched, only stale windows are Stale,
    // and one fresh window is enough for Active. With a partial or error status the error class
    // decides. An auth error asks for a new login even when it stands second in the list, after
    // network, while other classes give TemporarilyUnavailable.
    struct Case {
        const char* name;
        std::string windows;
        std::string extra;
        A expected;
    } cases[] = {
        {"nothing", "", "", A::NeverFetched},
        {"only a wallet", "", wallet, A::Active},
        {"all stale, one left out", truth_window("1", "daily", "1", kStaleUsed) + "," +
                                        truth_window("2", "Hourly", "2", kStaleUsed), "", A::Stale},
        {"one fresh", truth_window("1", "daily", "1", kStaleUsed) + "," + truth_window("2", "weekly"), "", A::Active},
        {"partial with auth", "", R"(,"status":{"state":"partial","errors":["network","auth"]})", A::NeedsReauth},
        {"partial", "", R"(,"status":{"state":"partial","errors":["network"]})", A::TemporarilyUnavailable},
        {"error auth", "", R"(,"status":{"state":"error","errorClass":"auth"})", A::NeedsReauth},
        {"error", "", R"(,"status":{"state":"error","errorClass":"rateLimited"})", A::TemporarilyUnavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = project_ok(envelope({truth_provider("a", c.windows, c.extra)}), {{"a", "openai-api", {}}});
        EXPECT_EQ(s.providers()[0].availability, c.expected);
    }
}

TEST(MobileProjection, CostsFollowPolicyAndNewestSpend) {
    // The newest instant, 09:00, is shared by s2 and s3, and s3 has the smaller amount. The
    // expected 200 therefore rules out choosing the largest amount, the first of the newest
    // records, or a sum.
    const std::string spend =
        R"(,"spendRecords":[)"
        R"({"stableRecordId":"s1","providerId":"a","amount":{"amountMinor":100,"currency":"usd","period":"calendarMonth","semantic":"spend"},"observedAt":"2026-03-01T08:00:00Z"},)"
        R"({"stableRecordId":"s2","providerId":"a","amount":{"amountMinor":300,"currency":"USD","period":"calendarMonth","semantic":"spend"},"observedAt":"2026-03-01T09:00:00Z"},)"
        R"({"stableRecordId":"s3","providerId":"a","amount":{"amountMinor":200,"currency":"USD","period":"calendarMonth","semantic":"spend"},"observedAt":"2026-03-01T09:00:00Z"}])";
    auto withSpend = envelope({truth_provider("a", "", spend)});
    // The amounts of the binding have the semantics Spend, Budget and Price, in the order of the
    // fields.
    MobileProviderCostsInputV3 input{money(50, MoneySemantic::Spend), money(2000, MoneySemantic::Budget),
                                     money(2000, MoneySemantic::Price)};

    auto s = project_ok(withSpend, {{"a", "claude-subscription", input}});
    // Fatal, because the optional is dereferenced on the next line.
    ASSERT_TRUE(s.providers()[0].costs);
    const auto& c = *s.providers()[0].costs;
    EXPECT_EQ(c.spendMtd->amountMinor(), 200);  // same newest instant: the later record wins
    // The costs take the time of the chosen spend record, not the 10:00 at which the provider was
    // read.
    EXPECT_EQ(c.observedAt, at("2026-03-01T09:00:00Z"));
    EXPECT_EQ(c.extraUsageCap, input.extraUsageCap);

    MobileSnapshotV3PrivacyPolicy hidden = share_all();
    // hideCosts wins although shareCosts is still set.
    hidden.hideCosts = true;
    EXPECT_FALSE(project_ok(withSpend, {{"a", "claude-subscription", input}}, hidden).providers()[0].costs);
    // A policy left at its defaults shares no costs, so sharing has to be switched on.
    MobileSnapshotV3PrivacyPolicy notShared;
    EXPECT_FALSE(project_ok(withSpend, {{"a", "claude-subscription", input}}, notShared).providers()[0].costs);

    auto noSpend = envelope({truth_provider("a")});
    EXPECT_FALSE(project_ok(noSpend, {{"a", "claude-subscription", std::nullopt}}).providers()[0].costs);
    // A binding with an empty cost input counts the same as one without any: no costs record is
    // written, rather than an empty one.
    EXPECT_FALSE(project_ok(noSpend, {{"a", "claude-subscription", MobileProviderCostsInputV3{}}}).providers()[0].costs);
    // auto copies the costs out of the temporary snapshot. A reference would dangle as soon as
    // this statement ends.
    auto fromBinding = project_ok(noSpend, {{"a", "claude-subscription", input}}).providers()[0].costs;
    ASSERT_TRUE(fromBinding);
    // The Spend amount of 50 in the binding does not become spendMtd, which stays empty without
    // spend records.
    EXPECT_FALSE(fromBinding->spendMtd);
    // Without a spend record the time falls back to 10:00, which in these fixtures is both the
    // provider's read time and the first instant of the envelope.
    EXPECT_EQ(fromBinding->observedAt, at("2026-03-01T10:00:00Z"));

    // A slot with the wrong semantic is caught by the contract check.
    MobileProviderCostsInputV3 wrong{std::nullopt, money(2000, MoneySemantic::Spend), std::nullopt};
    EXPECT_FALSE(project(noSpend, {{"a", "claude-subscription", wrong}}).ok());
}

TEST(MobileProjection, BudgetFollowsPolicy) {
    auto env = envelope({truth_provider("a")});
    const std::vector<MobileProviderBindingV3> b = {{"a", "openai-api", {}}};
    EXPECT_EQ(project_ok(env, b, share_all(money(5000, MoneySemantic::Budget))).budget(),
              money(5000, MoneySemantic::Budget));
    // An amount with the Spend semantic in the budget slot refuses the projection instead of being
    // left out.
    auto wrong = project(env, b, share_all(money(5000, MoneySemantic::Spend)));
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().message(), kInvalid);
    // The same wrong amount does no harm once the budget is hidden, so a hidden budget is dropped
    // before the contract is checked.
    auto hidden = share_all(money(5000, MoneySemantic::Spend));
    hidden.hideBudget = true;
    EXPECT_FALSE(project_ok(env, b, hidden).budget());
    // The default policy leaves out even a valid budget, with no hide flag set.
    MobileSnapshotV3PrivacyPolicy notShared;
    notShared.budget = money(5000, MoneySemantic::Budget);
    EXPECT_FALSE(project_ok(env, b, notShared).budget());
    // The money helper accepts US-D and expects success there, so the refusal comes from the
    // projection.
    auto badCurrency = project(env, b, share_all(money(5000, MoneySemantic::Budget, "US-D")));
    EXPECT_FALSE(badCurrency.ok());
}

TEST(MobileProjection, WalletKeepsOnlyWhatThePhoneNeeds) {
    // The wallet reports five resets but lists only two, which is what the capped state expresses.
    // Its refresh time of 09:30 differs from the provider's read time, so mixing them up would
    // show.
    const std::string wallet =
        R"(,"wallet":{"bankedResetCount":{"state":"observed","count":5},)"
        R"("resetDetails":{"state":"capped","totalCount":5,"resets":[{"stableResetId":"r2","expiresAt":"2026-04-01T00:00:00Z"},{"stableResetId":"r1","expiresAt":null}]},)"
        R"("creditPools":[{"stablePoolId":"pool-9","origin":"referral","expiresAt":null,"balance":{"amountMinor":700,"currency":"USD","period":"oneTime","semantic":"balance"}}],)"
        R"("refreshedAt":"2026-03-01T09:30:00Z"})";
    auto s = project_ok(envelope({truth_provider("a", "", wallet)}), {{"a", "chatgpt-subscription", {}}});
    const auto& w = *s.providers()[0].wallet;
    const auto& capped = std::get<MobileResetDetailsV3::Capped>(w.resetDetails.state);
    ASSERT_EQ(capped.resets.size(), 2u);
    EXPECT_EQ(capped.resets[0].expiresAt, at("2026-04-01T00:00:00Z"));  // stored order kept
    // A JSON null for expiresAt reads as no expiry.
    EXPECT_FALSE(capped.resets[1].expiresAt);
    // The reported total is kept as it is and not replaced by the number of listed resets, which
    // is two.
    EXPECT_EQ(capped.totalCount, 5u);
    ASSERT_EQ(w.creditPools.size(), 1u);
    EXPECT_EQ(w.creditPools[0].origin, CreditOrigin::Referral);
    EXPECT_EQ(w.refreshedAt, at("2026-03-01T09:30:00Z"));
    // The pool keeps its origin and balance, but its ID must not appear anywhere in the written
    // document.
    EXPECT_EQ(write_mobile_snapshot_v3(s).find("pool-9"), std::string::npos);
}

}  // namespace
}  // namespace corvane_models::mobile_snapshot_v3
