// The notifications v2 operations through their exported entry points only.
#include <chrono>
#include <string>
#include <vector>

#include <date/date.h>
#include <gtest/gtest.h>

#include "core/ffi/ffi_mobile_records.h"
#include "core/ffi/ffi_notifications_abi.h"
#include "core/ffi/ffi_notifications_records.h"
#include "core/ffi/ffi_truth_records.h"
#include "ops_abi_support.h"

namespace {

using namespace ops_test;
using namespace corvane_ffi;
using Code = NotificationsV2ErrorCode;
using Ev = NotificationsV2Event;

// SHA-256 of zero bytes.
constexpr const char* kEmptySha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

std::string notification_iso_at(std::chrono::system_clock::time_point t) {
    return date::format("%FT%TZ", date::floor<std::chrono::seconds>(t));
}

std::string digest_of(std::string_view raw) {
    CallStatus s = fresh_status();
    return decoded_text(corvane_ffi_fn_func_notifications_v2_device_digest(text_arg(raw), &s), s);
}

// A mobile snapshot v3 without providers, built by the core itself.
struct Snapshot {
    std::string json;
    std::chrono::system_clock::time_point contentAt;
};
Snapshot empty_snapshot() {
    const auto at = std::chrono::system_clock::now() - std::chrono::minutes(1);
    CallStatus s = fresh_status();
    auto truth = decoded<UsageTruthV2BuildResult>(
        corvane_ffi_fn_func_build_usage_truth_v2_from_legacy_state_json(text_arg(R"({"providers":[]})"),
                                                                        text_arg(notification_iso_at(at)), text_arg(notification_iso_at(at)), &s),
        s);
    auto* t = std::get_if<UsageTruthV2BuildResult::Built>(&truth.value);
    EXPECT_NE(t, nullptr);
    CallStatus s2 = fresh_status();
    auto built = decoded<MobileSnapshotV3BuildResult>(
        corvane_ffi_fn_func_build_mobile_snapshot_v3_from_usage_truth_v2_with_policy(
            text_arg(t ? t->rawJson : ""), value_arg(std::vector<MobileProviderBindingV3Input>{}),
            value_arg(std::vector<MobileChangeLedgerEntryV1Input>{}), value_arg(MobileSnapshotV3PrivacyInput{}), &s2),
        s2);
    auto* b = std::get_if<MobileSnapshotV3BuildResult::Built>(&built.value);
    EXPECT_NE(b, nullptr);
    return {b ? b->rawJson : std::string(), date::floor<std::chrono::seconds>(at)};
}

NotificationsV2Settings defaults() {
    CallStatus s = fresh_status();
    return decoded<NotificationsV2Settings>(corvane_ffi_fn_func_notifications_v2_default_settings(&s), s);
}

NotificationsV2EvaluationResult evaluate(const NotificationsV2EvaluationInput& input) {
    CallStatus s = fresh_status();
    return decoded<NotificationsV2EvaluationResult>(corvane_ffi_fn_func_evaluate_notifications_v2(value_arg(input), &s),
                                                    s);
}

std::optional<Code> rejected(const NotificationsV2EvaluationResult& r) {
    if (auto* x = std::get_if<NotificationsV2EvaluationResult::Rejected>(&r.value)) return x->code;
    return std::nullopt;
}

NotificationsV2EvaluationInput input_for(const Snapshot& snap) {
    NotificationsV2EvaluationInput in;
    in.snapshotRawJson = snap.json;
    in.accountScopeDigest = digest_of("account-1");
    in.device = {digest_of("device-1"), true, true};
    in.settings = defaults();
    in.settings.quietHours.reset();
    in.settings.disabledEvents = {Ev::DigestDaily};
    in.nowIso = notification_iso_at(snap.contentAt + std::chrono::minutes(1));
    return in;
}

TEST(NotificationsAbi, ConstantsLadderAndIdentityDigests) {
    CallStatus s = fresh_status();
    EXPECT_EQ(corvane_ffi_fn_func_notifications_v2_rule_version(&s), 3);
    EXPECT_EQ(s.code, 0);
    auto ladder = [](std::uint16_t base) {
        CallStatus st = fresh_status();
        return decoded<std::vector<std::uint16_t>>(corvane_ffi_fn_func_notifications_v2_usage_threshold_ladder(base, &st),
                                                   st);
    };
    EXPECT_EQ(ladder(9200), (std::vector<std::uint16_t>{9200, 9500, 10000}));
    EXPECT_EQ(ladder(8000), (std::vector<std::uint16_t>{8000, 9500, 10000}));
    EXPECT_EQ(ladder(0), (std::vector<std::uint16_t>{8000, 9500, 10000}));
    EXPECT_EQ(ladder(10000), (std::vector<std::uint16_t>{10000}));
    EXPECT_TRUE(ladder(10001).empty());

    EXPECT_EQ(digest_of(""), kEmptySha);
    CallStatus s2 = fresh_status();
    EXPECT_EQ(decoded_text(corvane_ffi_fn_func_notifications_v2_account_scope(text_arg(""), &s2), s2), kEmptySha);

    auto settings = defaults();
    EXPECT_EQ(settings.usageBaseThresholdBasisPoints, 8000);
    EXPECT_EQ(settings.budgetThresholdBasisPoints, (std::vector<std::uint16_t>{5000, 8000, 9500, 10000}));
    EXPECT_EQ(settings.forecastRiskBasisPoints, (std::vector<std::uint16_t>{5000, 7500, 9000}));
    ASSERT_TRUE(settings.quietHours);
    EXPECT_EQ(settings.quietHours->startHour, 22u);
    EXPECT_EQ(settings.dailyCap, 8u);
    EXPECT_EQ(settings.staleAfterSeconds, 21600);
    EXPECT_EQ(settings.creditLowMinor, 500);
}

TEST(NotificationsAbi, CatalogRowsDocumentAndDigest) {
    CallStatus s = fresh_status();
    auto rows = decoded<std::vector<NotificationsV2CatalogEntry>>(corvane_ffi_fn_func_notifications_v2_catalog(&s), s);
    ASSERT_EQ(rows.size(), 18u);
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].id, rows[i].id);
    auto it = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == "usage.threshold"; });
    ASSERT_NE(it, rows.end());
    EXPECT_EQ(it->event, Ev::UsageThreshold);
    EXPECT_EQ(it->cooldown, NotificationsV2Cooldown::Hourly);
    EXPECT_EQ(it->escalation, NotificationsV2Escalation::OnLevelIncrease);
    EXPECT_TRUE(it->levelParameterized);
    EXPECT_EQ(it->titleKey, "notifications.v2.usage.threshold.title");

    CallStatus s2 = fresh_status(), s3 = fresh_status();
    const auto doc = decoded_text(corvane_ffi_fn_func_notifications_v2_catalog_json(&s2), s2);
    EXPECT_EQ(doc.rfind(R"({"entries":[)", 0), 0u);
    const auto digest = decoded_text(corvane_ffi_fn_func_notifications_v2_catalog_digest(&s3), s3);
    EXPECT_EQ(digest.size(), 64u);
}

TEST(NotificationsAbi, EmptyLedgerAndEventKeyDigests) {
    const std::string device = digest_of("device-1");
    auto ledger = [](const std::string& d) {
        CallStatus s = fresh_status();
        return decoded<NotificationsV2LedgerResult>(corvane_ffi_fn_func_notifications_v2_empty_ledger_json(text_arg(d), &s),
                                                    s);
    };
    auto created = ledger(device);
    auto* c = std::get_if<NotificationsV2LedgerResult::Created>(&created.value);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->ledgerJson, R"({"schemaVersion":1,"ruleVersion":3,"deviceDigest":")" + device +
                                 R"(","posts":[],"groups":[],"samples":[]})");
    std::string upper = device;
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const auto& bad : {device.substr(1), upper}) {
        auto r = ledger(bad);
        auto* x = std::get_if<NotificationsV2LedgerResult::Rejected>(&r.value);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->code, Code::InvalidLedger);
    }

    const std::string account = digest_of("account-1");
    using Scope = NotificationsV2KeyScope;
    auto key = [&](Ev event, Scope scope, std::optional<std::uint16_t> level, std::string acct = "") {
        CallStatus s = fresh_status();
        NotificationsV2EventKeyInput in{event, acct.empty() ? account : acct, scope, level};
        return decoded<NotificationsV2EventKeyResult>(
            corvane_ffi_fn_func_notifications_v2_event_key_digest(value_arg(in), &s), s);
    };
    auto code = [](const NotificationsV2EventKeyResult& r) -> std::optional<Code> {
        if (auto* x = std::get_if<NotificationsV2EventKeyResult::Rejected>(&r.value)) return x->code;
        return std::nullopt;
    };
    const Scope window = Scope::Window{"claude-subscription", "claude-subscription:five_hour:18000", "2026-03-01T10:00:00Z"};
    EXPECT_EQ(code(key(Ev::UsageThreshold, window, std::nullopt)), Code::InvalidEventKey);
    auto computed = key(Ev::UsageThreshold, window, 8000);
    ASSERT_FALSE(code(computed));
    EXPECT_EQ(computed, key(Ev::UsageThreshold, window, 8000));
    const auto& digests = std::get<NotificationsV2EventKeyResult::Computed>(computed.value);
    EXPECT_EQ(digests.keyDigest.size(), 64u);
    EXPECT_NE(digests.keyDigest, digests.levelGroupDigest);
    EXPECT_EQ(code(key(Ev::UsageThreshold, Scope::Provider{"claude-subscription", {}, {}}, 8000)), Code::InvalidEventKey);
    // An alias keys like its catalogue key; an unknown key is refused before any date is read.
    const Scope alias = Scope::Window{"claude-max", "claude-subscription:five_hour:18000", "2026-03-01T12:00:00+02:00"};
    EXPECT_EQ(key(Ev::UsageThreshold, alias, 8000), computed);
    EXPECT_EQ(code(key(Ev::UsageThreshold, Scope::Window{"nope", "nope:five_hour:18000", "bad"}, 8000)),
              Code::UnsupportedCatalogKey);
    EXPECT_EQ(code(key(Ev::UsageThreshold, window, 8000, account.substr(1))), Code::InvalidAccountScope);
    EXPECT_FALSE(code(key(Ev::WalletCreditLow, Scope::Provider{"claude-subscription", "bad", 7}, std::nullopt)));
    EXPECT_EQ(code(key(Ev::DigestDaily, Scope::Account{"2026-03-01T00:00:00Z", "2026-13-01"}, std::nullopt)),
              Code::InvalidTimestamp);
    EXPECT_EQ(code(key(Ev::SpendBudgetThreshold, Scope::Budget{2026, 13}, 8000)), Code::InvalidEventKey);
}

TEST(NotificationsAbi, EvaluationRefusalsInOrder) {
    const auto snap = empty_snapshot();
    auto in = input_for(snap);
    auto bad = in;
    bad.snapshotRawJson.reset();
    bad.ledgerJson = "garbage";
    bad.settings.dailyCap = 0;
    EXPECT_TRUE(std::holds_alternative<NotificationsV2EvaluationResult::Absent>(evaluate(bad).value));

    struct Case {
        const char* name;
        std::function<void(NotificationsV2EvaluationInput&)> change;
        Code code;
    };
    const std::vector<Case> cases = {
        {"not JSON", [](auto& i) { i.snapshotRawJson = "{"; }, Code::MalformedJson},
        {"array", [](auto& i) { i.snapshotRawJson = "[]"; }, Code::InvalidContract},
        {"empty object", [](auto& i) { i.snapshotRawJson = "{}"; }, Code::InvalidContract},
        {"text version", [](auto& i) { i.snapshotRawJson = R"({"schemaVersion":"3"})"; }, Code::InvalidContract},
        {"version 2", [](auto& i) { i.snapshotRawJson = R"({"schemaVersion":2})"; }, Code::UnsupportedSchema},
        {"version -3", [](auto& i) { i.snapshotRawJson = R"({"schemaVersion":-3})"; }, Code::UnsupportedSchema},
        {"version 3.0", [](auto& i) { i.snapshotRawJson = R"({"schemaVersion":3.0})"; }, Code::UnsupportedSchema},
        {"version 3 but no snapshot", [](auto& i) { i.snapshotRawJson = R"({"schemaVersion":3})"; },
         Code::InvalidContract},
        {"short account", [](auto& i) { i.accountScopeDigest.pop_back(); }, Code::InvalidAccountScope},
        {"upper-case device", [](auto& i) { i.device.deviceDigest[0] = 'A'; i.device.deviceDigest[1] = 'B'; },
         Code::InvalidSettings},
        {"ledger of another device",
         [](auto& i) {
             i.ledgerJson = R"({"schemaVersion":1,"ruleVersion":3,"deviceDigest":")" + digest_of("other") + "\"}";
         },
         Code::InvalidLedger},
        {"empty budget rungs", [](auto& i) { i.settings.budgetThresholdBasisPoints.clear(); }, Code::InvalidSettings},
        {"cap of 0", [](auto& i) { i.settings.dailyCap = 0; }, Code::InvalidSettings},
        {"now without zone", [](auto& i) { i.nowIso = "2026-03-01T08:00:00"; }, Code::InvalidTimestamp},
    };
    for (const auto& c : cases) {
        auto changed = in;
        c.change(changed);
        EXPECT_EQ(rejected(evaluate(changed)), c.code) << c.name;
    }
}

TEST(NotificationsAbi, EvaluateDeduplicatesWithTheReturnedLedgerAndShadowsWithoutDelivering) {
    const auto snap = empty_snapshot();
    auto in = input_for(snap);
    auto first = evaluate(in);
    auto* e = std::get_if<NotificationsV2EvaluationResult::Evaluated>(&first.value);
    ASSERT_NE(e, nullptr) << static_cast<int>(rejected(first).value_or(Code::MalformedJson));
    ASSERT_EQ(e->decisions.size(), 1u);
    const auto& d = e->decisions[0];
    EXPECT_EQ(d.event, Ev::ConnectionPairingRepair);
    EXPECT_EQ(d.eventId, "connection.pairingRepair");
    EXPECT_EQ(d.route, NotificationsV2Route::ConnectionHealth);
    EXPECT_TRUE(std::holds_alternative<NotificationsV2Outcome::Post>(d.outcome.value));
    EXPECT_TRUE(d.deliverable);
    EXPECT_FALSE(d.providerKey);
    EXPECT_FALSE(d.stableWindowId);
    EXPECT_FALSE(d.levelBasisPoints);
    EXPECT_EQ(d.decidedAtIso, in.nowIso);
    EXPECT_EQ(e->catalogDigest.size(), 64u);
    EXPECT_FALSE(e->shadowComparison);
    EXPECT_EQ(e->skippedWindows, 0u);

    // Passing the returned ledger back deduplicates.
    auto again = in;
    again.ledgerJson = e->ledgerJson;
    auto second = evaluate(again);
    auto* e2 = std::get_if<NotificationsV2EvaluationResult::Evaluated>(&second.value);
    ASSERT_NE(e2, nullptr);
    ASSERT_EQ(e2->decisions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<NotificationsV2Outcome::Deduped>(e2->decisions[0].outcome.value));

    auto shadow = in;
    shadow.shadow = true;
    auto third = evaluate(shadow);
    auto* e3 = std::get_if<NotificationsV2EvaluationResult::Evaluated>(&third.value);
    ASSERT_NE(e3, nullptr);
    ASSERT_EQ(e3->decisions.size(), 1u);
    EXPECT_TRUE(e3->decisions[0].shadow);
    EXPECT_FALSE(e3->decisions[0].deliverable);
    EXPECT_EQ(e3->ledgerJson, e->ledgerJson);  // posts recorded exactly as live
    ASSERT_TRUE(e3->shadowComparison);
    EXPECT_EQ(e3->shadowComparison->compared, 1u);
    ASSERT_EQ(e3->shadowComparison->divergences.size(), 1u);
    EXPECT_EQ(e3->shadowComparison->divergences[0].kind, NotificationsV2DivergenceKind::CanonicalOnly);
}

TEST(NotificationsAbi, WireFormAndRefusedArguments) {
    EXPECT_EQ(encode(NotificationsV2Outcome{NotificationsV2Outcome::Post{2}}),
              (std::vector<std::uint8_t>{0, 0, 0, 1, 2}));
    EXPECT_EQ(encode(NotificationsV2Outcome{NotificationsV2Outcome::Deduped{}}), (std::vector<std::uint8_t>{0, 0, 0, 2}));
    EXPECT_EQ(encode(std::optional<NotificationsV2Outcome>{}), (std::vector<std::uint8_t>{0}));

    auto bytes = encode(NotificationsV2EventKeyInput{Ev::DigestDaily, digest_of("a"),
                                                     NotificationsV2KeyScope::Account{}, std::nullopt});
    bytes[3] = 19;  // event index past the last event
    CallStatus s = fresh_status();
    ByteBuffer out = corvane_ffi_fn_func_notifications_v2_event_key_digest(bytes_arg(bytes), &s);
    EXPECT_EQ(out.data, nullptr);
    ASSERT_EQ(s.code, 2);
    EXPECT_EQ(error_text(s), "Failed to convert arg 'input': Invalid NotificationsV2Event enum value: 19");
}

}  // namespace
