/*
 * Builds core snapshots by hand, converts them with Snapshot::from and checks the texts, numbers
 * and dates that result, then the coded JSON form. The helpers give a snapshot in which the dates
 * a test relies on are readable, and each test spoils or replaces the one part it is about. The
 * two ledger entries in snapshot() are the exception: both carry an unreadable date, so each
 * converted snapshot has one change and not two. Expected dates go through parseIsoDate, so they
 * are compared as instants and not as text.
 */
#include <gtest/gtest.h>

#include <functional>

#include "shared/mobile/MobilePresentationSnapshot.h"

using namespace corvane;
using nlohmann::json;
using Snapshot = MobilePresentationSnapshot;
using Used = UsageTruthV2AppleUsedPercentState;
using Reset = MobileSnapshotV3AppleResetState;
using UnknownReason = UsageTruthV2AppleUnknownReason;
using ErrorClass = UsageTruthV2AppleErrorClass;

namespace {

const auto kSource = UsageTruthV2AppleTruthSource::providerApi;
const auto kConfidence = UsageTruthV2AppleConfidence::official;
const std::string kRead = "2026-04-01T09:00:00Z";

// Dereferences the parse result unchecked, so pass it readable dates; unreadable ones belong in
// the source snapshot.
Date snapshotAt(const std::string& text) { return *parseIsoDate(text); }

MobileSnapshotV3AppleQuotaWindow snapshotWindow(Used used, Reset reset, std::optional<std::uint64_t> duration = 18000) {
    return {std::nullopt, "claude-subscription:five_hour:18000", "five_hour", duration, std::move(used), std::move(reset)};
}

// Passing nullopt gives a reset whose state is known but which has no date.
Reset knownReset(std::optional<std::string> at = "2026-04-01T12:00:00Z") {
    return Reset::Known{{std::move(at)}, kSource, kConfidence, kRead};
}

// Holds one balance of 1500 minor units and a readable refresh time. Without that time the whole
// wallet would be dropped.
MobileSnapshotV3AppleWallet snapshotWallet(UsageTruthV2AppleBankedResetCount count, MobileSnapshotV3AppleResetDetails details) {
    return {std::move(count), std::move(details),
            {{UsageTruthV2AppleCreditOrigin::purchased, std::nullopt,
              {1500, "USD", UsageTruthV2AppleMoneyPeriod::oneTime, UsageTruthV2AppleMoneySemantic::balance}}},
            "2026-04-01T09:10:00Z"};
}

// Starts with neither wallet nor costs; tests that need them set the members afterwards. An empty
// readAt makes a provider that the conversion drops.
MobileSnapshotV3AppleProvider snapshotProvider(std::vector<MobileSnapshotV3AppleQuotaWindow> windows,
                                       std::string readAt = kRead) {
    return {"claude-subscription", MobileSnapshotV3AppleAvailability::stale, std::move(readAt), std::move(windows),
            std::nullopt, std::nullopt};
}

MobileSnapshotV3AppleSnapshot snapshot(std::vector<MobileSnapshotV3AppleProvider> providers) {
    MobileSnapshotV3AppleSnapshot s;
    s.contentId = "sha256:m";
    s.usageTruthContentId = "sha256:t";
    s.ledgerContentId = "sha256:l";
    // Finer than a millisecond on purpose: the converted date is expected to equal the one ending
    // in .123.
    s.snapshotContentAtIso = "2026-04-01T09:30:00.123456Z";
    // Two hours ahead of UTC, so the same instant as 09:30:05Z.
    s.snapshotTransportAtIso = "2026-04-01T11:30:05+02:00";
    s.providers = std::move(providers);
    // The first entry has a readable observation time and an unreadable reset time, so it stays
    // without the latter. The second cannot be placed in time and goes. The first entry's current
    // value is 0, which must not be taken for an absent one.
    s.ledgerEntries = {{"claude-subscription", "claude-subscription:five_hour:18000",
                        MobileSnapshotV3AppleLedgerEventKind::reset, std::nullopt, 0, "2026-04-01T09:20:00Z",
                        std::string("not a date")},
                       {"claude-subscription", "x", MobileSnapshotV3AppleLedgerEventKind::usageChanged, 4200, 4650,
                        "yesterday", std::nullopt}};
    return s;
}

// Wraps the window in one provider and one snapshot and hands back its converted form. at() throws
// if the conversion dropped the provider or the window.
Snapshot::Window convertedWindow(MobileSnapshotV3AppleQuotaWindow w) {
    auto s = Snapshot::from(snapshot({snapshotProvider({std::move(w)})}));
    EXPECT_TRUE(s);
    return s->providers.at(0).windows.at(0);
}

// Every key of a coded value, at any depth.
void collectKeys(const json& value, std::set<std::string>& keys) {
    // Objects give their keys and are searched further, arrays are only searched, and plain values
    // end the descent.
    if (value.is_object())
        for (const auto& [key, member] : value.items()) {
            keys.insert(key);
            collectKeys(member, keys);
        }
    if (value.is_array())
        for (const auto& item : value) collectKeys(item, keys);
}

}  // namespace

TEST(PresentationSnapshotTest, SnapshotDatesDecideWhetherThereIsOne) {
    const auto s = Snapshot::from(snapshot({}));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->snapshotContentAt, snapshotAt("2026-04-01T09:30:00.123Z"));
    EXPECT_EQ(s->snapshotTransportAt, snapshotAt("2026-04-01T09:30:05Z"));
    EXPECT_EQ(s->schemaVersion, 3);
    EXPECT_EQ(s->usageTruthContentID, "sha256:t");

    // Each text lacks something the reader requires: the time of day, the zone, the colon in the
    // offset, or everything.
    for (const char* bad : {"2026-04-01", "2026-04-01T09:30:05", "2026-04-01T09:30:05+0200", ""}) {
        // A new source for each text, with its content date intact, so the transport date alone
        // decides.
        auto source = snapshot({});
        source.snapshotTransportAtIso = bad;
        EXPECT_FALSE(Snapshot::from(source)) << bad;
    }
    auto source = snapshot({});
    source.snapshotContentAtIso = "soon";
    EXPECT_FALSE(Snapshot::from(source));
}

TEST(PresentationSnapshotTest, UnreadableDatesDegradeLocally) {
    auto withCosts = snapshotProvider({});
    // No amounts, only the time they were observed. The two are converted independently, so
    // spendObservedAt is set while spendMtd stays empty.
    withCosts.costs = MobileSnapshotV3AppleCosts{std::nullopt, std::nullopt, std::nullopt, std::nullopt, kRead};
    auto badWallet = snapshotProvider({});
    badWallet.wallet = snapshotWallet(UsageTruthV2AppleBankedResetCount::Observed{1},
                              MobileSnapshotV3AppleResetDetails::Known{{}});
    // A wallet's refreshedAt is not optional, so the wallet goes, but its provider stays.
    badWallet.wallet->refreshedAtIso = "later";
    // The first provider has no read time and is dropped, which moves withCosts to index 0 and
    // badWallet to index 1.
    const auto s = Snapshot::from(snapshot({snapshotProvider({}, ""), withCosts, badWallet}));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->providers.size(), 2u);  // the one without a read time is gone
    EXPECT_EQ(s->providers[0].spendMtd, std::nullopt);
    EXPECT_EQ(s->providers[0].spendObservedAt, snapshotAt(kRead));
    EXPECT_EQ(s->providers[0].availability, "stale");
    EXPECT_EQ(s->providers[1].wallet, std::nullopt);

    // Its change entries stay; the one observed "yesterday" does not; an unreadable reset time is absent.
    ASSERT_EQ(s->changes.size(), 1u);
    EXPECT_EQ(s->changes[0], (Snapshot::Change{"claude-subscription", "claude-subscription:five_hour:18000", "reset",
                                               std::nullopt, 0, snapshotAt("2026-04-01T09:20:00Z"), std::nullopt}));
}

TEST(PresentationSnapshotTest, WindowStates) {
    // Both halves give a reason but the window has room for one; the percentage's comes first.
    auto both = convertedWindow(snapshotWindow(Used::Unknown{UnknownReason::notFetched}, Reset::Unknown{UnknownReason::notSupported}));
    EXPECT_EQ(both.usedPercentState, "unknown");
    EXPECT_EQ(both.resetState, "unknown");
    EXPECT_EQ(both.unknownReason, "notFetched");
    EXPECT_EQ(both.usedPercentBasisPoints, std::nullopt);

    // With a known percentage there is no error on that side, so errorClass comes from the reset.
    auto mixed = convertedWindow(snapshotWindow(Used::Known{8123, kSource, kConfidence, kRead},
                                        Reset::Error{std::nullopt, ErrorClass::network}));
    EXPECT_EQ(mixed.usedPercentState, "known");
    EXPECT_EQ(mixed.usedPercentBasisPoints, 8123);
    EXPECT_EQ(mixed.providerReadAt, snapshotAt(kRead));
    EXPECT_EQ(mixed.resetState, "error");
    EXPECT_EQ(mixed.errorClass, "network");
    EXPECT_EQ(mixed.resetAt, std::nullopt);

    // The reset here carries a readable read time, yet providerReadAt stays empty: it is taken
    // from the percentage's observation, and this error has none.
    auto failed = convertedWindow(snapshotWindow(Used::Error{std::nullopt, ErrorClass::network}, knownReset()));
    EXPECT_EQ(failed.usedPercentState, "error");
    EXPECT_EQ(failed.usedPercentBasisPoints, std::nullopt);
    EXPECT_EQ(failed.providerReadAt, std::nullopt);
    EXPECT_EQ(failed.resetAt, snapshotAt("2026-04-01T12:00:00Z"));

    // An error may carry the last good observation. Its figures are still shown next to the
    // "error" state, and where both halves failed the percentage's class, "auth", wins over the
    // reset's.
    auto errors = convertedWindow(snapshotWindow(
        Used::Error{UsageTruthV2AppleUsedPercentObservation{9000, kSource, kConfidence, kRead}, ErrorClass::auth},
        Reset::Error{MobileSnapshotV3AppleResetObservation{{"2026-04-02T00:00:00Z"}, kSource, kConfidence, kRead},
                     ErrorClass::rateLimited}));
    EXPECT_EQ(errors.errorClass, "auth");
    EXPECT_EQ(errors.usedPercentBasisPoints, 9000);
    EXPECT_EQ(errors.resetAt, snapshotAt("2026-04-02T00:00:00Z"));

    // An unreadable read time empties providerReadAt and leaves the state "stale".
    auto stale = convertedWindow(snapshotWindow(Used::Stale{7000, kSource, kConfidence, "garbage"}, knownReset(std::nullopt)));
    EXPECT_EQ(stale.usedPercentState, "stale");
    EXPECT_EQ(stale.providerReadAt, std::nullopt);
    EXPECT_EQ(stale.resetAt, std::nullopt);

    // 2^63 is one more than std::int64_t can hold, so that duration becomes absent instead of
    // wrapping to a negative number. 2^63 - 1 is the largest that fits and is kept.
    const std::uint64_t big = std::uint64_t(1) << 63;
    EXPECT_EQ(convertedWindow(snapshotWindow(Used::Unknown{UnknownReason::redacted}, knownReset(), big)).durationSeconds, std::nullopt);
    EXPECT_EQ(convertedWindow(snapshotWindow(Used::Unknown{UnknownReason::redacted}, knownReset(), big - 1)).durationSeconds,
              std::int64_t(big - 1));
}

TEST(PresentationSnapshotTest, Wallets) {
    using Count = UsageTruthV2AppleBankedResetCount;
    using Details = MobileSnapshotV3AppleResetDetails;
    // Sends a wallet through a full conversion; its refresh time must be readable, as the result
    // is dereferenced.
    auto convert = [](MobileSnapshotV3AppleWallet w) {
        auto p = snapshotProvider({});
        p.wallet = std::move(w);
        return *Snapshot::from(snapshot({p}))->providers.at(0).wallet;
    };
    // Of the three listed resets one has no expiry and one is unreadable, so one date is left. The
    // total of 5 comes from the cap and not from the length of the list. An observed count of 0
    // stays 0 and is not treated as unknown.
    const auto capped = convert(snapshotWallet(Count::Observed{0},
                                       Details::Capped{{{std::nullopt}, {"2026-04-03T00:00:00Z"}, {"bad"}}, 5}));
    EXPECT_EQ(capped.bankedResetCount, 0);
    EXPECT_EQ(capped.resetExpiries, std::vector<Date>{snapshotAt("2026-04-03T00:00:00Z")});
    EXPECT_EQ(capped.resetTotalCount, 5);
    EXPECT_EQ(capped.bankedResetUnknownReason, std::nullopt);
    EXPECT_EQ(capped.creditBalances, (std::vector<Snapshot::Money>{{1500, "USD", "oneTime"}}));
    EXPECT_EQ(capped.refreshedAt, snapshotAt("2026-04-01T09:10:00Z"));

    // Both the count and the details give a reason; the count's is the one shown.
    const auto unknown = convert(snapshotWallet(Count::Unknown{UnknownReason::redacted}, Details::Unavailable{UnknownReason::notConnected}));
    EXPECT_EQ(unknown.bankedResetUnknownReason, "redacted");
    // The count is known here, so the reason comes from the details although the field is named
    // for the count.
    EXPECT_EQ(convert(snapshotWallet(Count::Observed{2}, Details::Unavailable{UnknownReason::notConnected})).bankedResetUnknownReason,
              "notConnected");
}

TEST(PresentationSnapshotTest, CodedForm) {
    // The older wallet form still reads; it is never written.
    json legacy = {{"refreshedAt", "2026-04-01T09:10:00.000Z"}, {"creditBalanceMinor", 1500}, {"creditCurrency", "USD"}};
    // A default value writes its required members, so only the providers need to be filled in by
    // hand.
    json coded = Snapshot{}.toJson();
    coded["providers"] = json::array({{{"providerKey", "p"}, {"availability", "active"},
                                       {"readAt", "2026-04-01T09:00:00Z"}, {"windows", json::array()},
                                       {"wallet", legacy}}});
    const auto read = Snapshot::fromJson(coded);
    // The older form has no period, and its balance is read as "oneTime".
    EXPECT_EQ(read.providers.at(0).wallet->creditBalances, (std::vector<Snapshot::Money>{{1500, "USD", "oneTime"}}));
    // The legacy wallet has no "resetExpiries" key, and that reads as an empty list.
    EXPECT_TRUE(read.providers.at(0).wallet->resetExpiries.empty());
    const json rewritten = read.toJson()["providers"][0]["wallet"];
    EXPECT_TRUE(rewritten.contains("creditBalances"));
    EXPECT_FALSE(rewritten.contains("creditBalanceMinor"));
    EXPECT_FALSE(rewritten.contains("creditCurrency"));
    // An amount without its currency cannot make a balance; it is passed over and the wallet still
    // reads.
    legacy.erase("creditCurrency");
    coded["providers"][0]["wallet"] = legacy;
    EXPECT_TRUE(Snapshot::fromJson(coded).providers.at(0).wallet->creditBalances.empty());
    // Unlike the wallet's lists, a provider's "windows" is required, so its absence is an error
    // and not an empty list.
    coded["providers"][0].erase("windows");
    EXPECT_THROW(Snapshot::fromJson(coded), DecodingError);

    // Absent members are left out, never null; optional members read as null too.
    auto full = snapshot({snapshotProvider({snapshotWindow(Used::Unknown{UnknownReason::redacted}, knownReset())})});
    // Budget, wallet and costs are filled in so that their keys are in the output checked against
    // the allowlist below.
    full.budget = UsageTruthV2AppleMoneyValue{10000, "USD", UsageTruthV2AppleMoneyPeriod::calendarMonth,
                                              UsageTruthV2AppleMoneySemantic::budget};
    full.providers[0].wallet = snapshotWallet(UsageTruthV2AppleBankedResetCount::Observed{1},
                                      MobileSnapshotV3AppleResetDetails::Capped{{{"2026-04-03T00:00:00Z"}}, 3});
    full.providers[0].costs = MobileSnapshotV3AppleCosts{
        UsageTruthV2AppleMoneyValue{250, "USD", UsageTruthV2AppleMoneyPeriod::calendarMonth,
                                    UsageTruthV2AppleMoneySemantic::spend},
        std::nullopt, std::nullopt, std::nullopt, kRead};
    const auto value = *Snapshot::from(full);
    const json out = value.toJson();
    EXPECT_EQ(out["budget"]["period"], "calendarMonth");
    EXPECT_FALSE(Snapshot::from(snapshot({}))->toJson().contains("budget"));
    EXPECT_FALSE(out["providers"][0]["windows"][0].contains("errorClass"));
    // The ledger entry that survives conversion has no previous value.
    EXPECT_FALSE(out["changes"][0].contains("previousBasisPoints"));
    // Nulls are put where the writer had left the key out; reading must give the same value again.
    json withNulls = out;
    withNulls["providers"][0]["windows"][0]["errorClass"] = nullptr;
    withNulls["changes"][0]["previousBasisPoints"] = nullptr;
    EXPECT_EQ(Snapshot::fromJson(withNulls), value);

    std::set<std::string> keys;
    collectKeys(out, keys);
    // Checks one direction: a written key must be in the list. Keys this value does not produce,
    // such as "errorClass", are not covered, so the size is fixed separately and has to change
    // with the list.
    for (const auto& key : keys) EXPECT_TRUE(Snapshot::persistedKeyAllowlist().count(key)) << key;
    EXPECT_EQ(Snapshot::persistedKeyAllowlist().size(), 40u);
    EXPECT_FALSE(Snapshot::persistedKeyAllowlist().count("creditBalanceMinor"));

    // Equality and hashing see every member.
    auto changed = value;
    // A member three levels down, so the comparison and the hash must both reach through providers
    // and windows.
    changed.providers[0].windows[0].scopeModelDisplayName = "Opus";
    EXPECT_NE(changed, value);
    EXPECT_NE(changed.hash(), value.hash());
    // Equal values must hash alike, also after a trip through JSON.
    EXPECT_EQ(Snapshot::fromJson(out).hash(), value.hash());
}
