/*
 * Pins down how a notification event gets its identity: a text built from rule version, event,
 * account, scope, instance and level, and the digests taken from it. Three forms build on one
 * another: the episode group leaves out instance and level but keeps a budget's month, the level
 * group adds the instance, and the full form adds the level. Combinations that do not fit are
 * refused when the key is made, so factories return results and not bare keys. Expected texts and
 * digests are literals, because a changed digest would no longer match one already recorded.
 * Ordering, window identifiers and wire conversion are checked too.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/models/notifications/event_keys.h"

namespace corvane_notifications {
namespace {

using namespace std::chrono;
using E = NotificationEventV2;
using Scope = NotificationEventKeyScopeV2;

// Made of 64 lower-case hex digits, the shape fromDigest accepts, so the account() helper can
// dereference its result without a check.
const std::string kAccount = std::string("0123456789abcdef") + "0123456789abcdef" + "0123456789abcdef" +
                             "0123456789abcdef";
// Start of the expected forms in the table of forms and digests. It carries rule version 3, which
// the window, provider, budget and account factories use, whereas create takes the version as an
// argument.
constexpr const char* kPrefix = "corvane.notifications.v2|rule=3|event=";

NotificationAccountScopeV2 account() { return *NotificationAccountScopeV2::fromDigest(std::string_view(kAccount)); }

// Takes negative seconds as well, which the tests need for instants before 1970.
Instant at_seconds(std::int64_t s) { return Instant(seconds(s)); }

TEST(RulesAccountScope, AcceptsOnlyLowerCaseDigestTexts) {
    // Each bad text breaks one rule: a digit too few, a digit too many, an upper-case letter, the
    // character just before 'a', the one just after 'f', and no text at all. The backtick and the
    // g would slip through a range check that is off by one.
    const std::string upper = std::string(63, 'a') + "A";
    const std::string tick = std::string(63, 'a') + "`";
    const std::string gee = std::string(63, 'a') + "g";
    for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), upper, tick, gee, std::string()}) {
        // Borrowed and owned text go through separate overloads, which have to refuse the same
        // values with the same error.
        auto borrowed = NotificationAccountScopeV2::fromDigest(std::string_view(bad));
        auto owned = NotificationAccountScopeV2::fromDigest(std::string(bad));
        ASSERT_FALSE(borrowed.ok()) << bad;
        ASSERT_FALSE(owned.ok()) << bad;
        EXPECT_EQ(borrowed.error(), NotificationsV2Error::InvalidAccountScope);
        EXPECT_EQ(owned.error(), NotificationsV2Error::InvalidAccountScope);
    }
    auto good = NotificationAccountScopeV2::fromDigest(std::string(kAccount));
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good->text(), kAccount);
}

TEST(RulesAccountScope, HashesTheIdentifierBytesAsGiven) {
    // The literal fixes the hash itself. The comparisons below it would also hold for a different
    // hash function.
    EXPECT_EQ(NotificationAccountScopeV2::fromAccountIdentifier("acct-1").text(),
              "ba36a4edd92d37c66d4e05462aea603a0f34c2eea5cbe39d7b704f642fca326f");
    // Neither spaces nor case are normalised. A caller that spells the same account differently
    // gets another scope, and with it other keys.
    EXPECT_NE(NotificationAccountScopeV2::fromAccountIdentifier(" acct-1 ").text(),
              NotificationAccountScopeV2::fromAccountIdentifier("acct-1").text());
    EXPECT_NE(NotificationAccountScopeV2::fromAccountIdentifier("ACCT-1").text(),
              NotificationAccountScopeV2::fromAccountIdentifier("acct-1").text());
}

// One key with the texts and digests expected of it. Rows are filled by position, and the last
// three fields have the same type, so swapped digests would still compile.
struct FormCase {
    const char* name;
    // Held as a result so that a refused key fails inside the loop, under its row's name, and not
    // while the table is being built.
    NotificationsV2Result<NotificationEventKeyV2> key;
    // The full form up to the level segment, which is not included.
    std::string levelGroupForm;
    // The level segment with its leading bar; appended to levelGroupForm it gives the canonical
    // form.
    std::string levelPart;
    // The level group form without its reset or instance. For a budget both are the same text.
    std::string episodeGroupForm;
    const char* digest;
    const char* levelGroupDigest;
    const char* episodeGroupDigest;
};

// Expected digests were computed with Python's hashlib over the expected forms.
TEST(RulesEventKeys, ThreeFormsAndDigests) {
    const std::string a = kAccount;
    // The texts from here to granted are episode group forms. The rows below append a reset or
    // instance segment to get the level group form, except for the budget, which has none.
    const std::string threshold =
        kPrefix + std::string("usage.threshold|account=") + a +
        "|scope=window|provider=claude-max|window=claude-max:five_hour:18000";
    const std::string auth = kPrefix + std::string("connection.authExpired|account=") + a +
                             "|scope=provider|provider=openai-api";
    const std::string budget = kPrefix + std::string("spend.budgetThreshold|account=") + a + "|scope=budget|month=2026-03";
    const std::string daily = kPrefix + std::string("digest.daily|account=") + a + "|scope=account";
    const std::string granted = kPrefix + std::string("wallet.resetGranted|account=") + a +
                                "|scope=provider|provider=claude-subscription";
    std::vector<FormCase> cases;
    // The reset carries 250 milliseconds that must not show, as the form has whole seconds:
    // t1772355600. A window calls this segment reset, where provider and account scopes call it
    // instance.
    cases.push_back({"window threshold",
                     NotificationEventKeyV2::window(account(), E::UsageThreshold, "claude-max",
                                                    "claude-max:five_hour:18000",
                                                    NotificationInstanceV2::at(at_seconds(1772355600) + milliseconds(250)),
                                                    8000),
                     threshold + "|reset=t1772355600", "|level=8000", threshold,
                     "c8ecbaa6c82d028d29214096a0a09c3842e423e9c2bf328b6916383aef9eaf9d",
                     "a5e50e5405d3243fa6e3d5efbcd066878b79f413d5057072621eaf953f4251cb",
                     "e920bd950fa9ae0d26d0087cab25940ca81ab5f685ca14e4f3261855764fcf3f"});
    // Five seconds before 1970 is written t-5, with the sign in the text. A missing level is
    // spelled out as level=none and not left off.
    cases.push_back({"provider episode before 1970",
                     NotificationEventKeyV2::provider(account(), E::ConnectionAuthExpired, "openai-api",
                                                      NotificationInstanceV2::atSecondsSinceEpoch(-5), std::nullopt),
                     auth + "|instance=t-5", "|level=none", auth,
                     "e843fa90a0f206eee43c8adee95819afe5c0dd4e9ea426a1923112cf51e315a3",
                     "3d365f118e249ea5c7290c6b783685f8f2159180bc48b368c9bff23247b7cefa",
                     "b3d0aea302cf70cdab409d829bf15ddbb7e00a15daaab70a2a004e1fedca36cf"});
    // The month is part of the scope and no instance follows it, so level group and episode group
    // are the same text and the last two digests are equal. A new month therefore starts a new
    // group.
    cases.push_back({"budget month stays in the episode form",
                     NotificationEventKeyV2::budget(account(), NotificationUtcMonthV2{2026, 3}, 9500), budget,
                     "|level=9500", budget, "4288a7dad6fa1512eb7aa477dcc8cc92e3253f0f4762059ec275b278aee55235",
                     "e7c7e62f4ef77c13efcdabd882d8c4529269e937f02644567964194943322bf5",
                     "e7c7e62f4ef77c13efcdabd882d8c4529269e937f02644567964194943322bf5"});
    // A date is marked with d where an instant has t, so the two kinds cannot produce the same
    // text.
    cases.push_back({"account digest on a date",
                     NotificationEventKeyV2::account(account(), E::DigestDaily,
                                                     NotificationInstanceV2::onDate(2026y / March / 1d)),
                     daily + "|instance=d2026-03-01", "|level=none", daily,
                     "aa46bc9c3a7b2f6a75381ad14ce07a91aa85da8c40658f50ef90906913ee85ff",
                     "9a70638a795a40d398571ba8dc4e17a1f3ca0a9d737421ea77646acf341cb022",
                     "d9d1f72555ea071719c9dcbd8deccf11b87c3862f04f16898201c96ff069de0f"});
    // Zero must not be taken for a missing level. Testing the number instead of its presence would
    // write level=none here and change the digest.
    cases.push_back({"level zero is a level",
                     NotificationEventKeyV2::provider(account(), E::WalletResetGranted, "claude-subscription",
                                                      NotificationInstanceV2::none(), 0),
                     granted + "|instance=none", "|level=0", granted,
                     "f9664226e8678e20dde853051a1ef46943debfacd079d8ddb3f991524be4c430",
                     "ba91e77469f0ca1fcaee15ca770f00d0a778052072e141faa5ffae2bc5d58cbc",
                     "fa1867588346303d4b404a5cbbb1a5a7b8b8eca05acbdb837f43868c47af60fc"});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.key.ok());
        const auto& key = c.key.value();
        EXPECT_EQ(key.ruleVersion(), 3);
        // The full form has to be exactly the level group form followed by the level segment,
        // which is what lets keys that differ in level share a group.
        EXPECT_EQ(key.canonicalForm(), c.levelGroupForm + c.levelPart);
        EXPECT_EQ(key.levelGroupForm(), c.levelGroupForm);
        EXPECT_EQ(key.episodeGroupForm(), c.episodeGroupForm);
        EXPECT_EQ(key.digest(), c.digest);
        EXPECT_EQ(key.levelGroupDigest(), c.levelGroupDigest);
        EXPECT_EQ(key.episodeGroupDigest(), c.episodeGroupDigest);
        // The raw bytes must spell the same digest as the text, high half of each byte first. In
        // the first row 0xc8 gives kHex[12] = 'c' and then kHex[8] = '8'.
        const auto raw = key.digestBytes();
        std::string hex;
        for (std::uint8_t b : raw) {
            static constexpr char kHex[] = "0123456789abcdef";
            hex += kHex[b >> 4];
            hex += kHex[b & 0xF];
        }
        EXPECT_EQ(hex, c.digest);
    }
}

TEST(RulesEventKeys, InstanceTextsAndMonths) {
    EXPECT_EQ(NotificationInstanceV2::none().text(), "none");
    EXPECT_EQ(NotificationInstanceV2::ordinal(42).text(), "n42");
    // Years are padded to four digits. Above 9999 a plus sign goes in front, and before year zero
    // a minus sign that does not count as a digit, so -1 becomes -0001 and 33 becomes 0033.
    EXPECT_EQ(NotificationInstanceV2::onDate(year{10000} / January / 2d).text(), "d+10000-01-02");
    EXPECT_EQ(NotificationInstanceV2::onDate(year{-1} / December / 31d).text(), "d-0001-12-31");
    EXPECT_EQ(NotificationInstanceV2::onDate(year{33} / June / 5d).text(), "d0033-06-05");
    // A fraction never moves the instance, also before 1970.
    EXPECT_EQ(NotificationInstanceV2::at(at_seconds(100) + nanoseconds(999'999'999)),
              NotificationInstanceV2::at(at_seconds(100)));
    // Half a second before 1970 belongs to second -1. Rounding toward zero would give t0, so the
    // conversion has to round down.
    EXPECT_EQ(NotificationInstanceV2::at(at_seconds(-1) + milliseconds(500)).text(), "t-1");
    // A missing instant is a valid input and becomes none, so callers with an optional reset need
    // no branch of their own.
    EXPECT_EQ(NotificationInstanceV2::fromOptionalInstant(std::nullopt), NotificationInstanceV2::none());
    EXPECT_EQ(NotificationInstanceV2::fromOptionalInstant(at_seconds(7)).text(), "t7");

    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((NotificationUtcMonthV2{2026, 3}.text()), "2026-03");
    EXPECT_EQ((NotificationUtcMonthV2{987, 11}.text()), "0987-11");
    // One nanosecond before the first of April is still March, so a month ends just short of the
    // next one's start.
    const auto month = NotificationUtcMonthV2::containing(sys_days(2026y / April / 1d) - nanoseconds(1));
    EXPECT_EQ(month, (NotificationUtcMonthV2{2026, 3}));

    // Plan order of instances: none < at < date < ordinal, then the payload.
    EXPECT_LT(NotificationInstanceV2::none(), NotificationInstanceV2::atSecondsSinceEpoch(-100));
    // The kind is compared before the value: 1 << 30 seconds lies in 2004, later than the date in
    // 1970, and still sorts first.
    EXPECT_LT(NotificationInstanceV2::atSecondsSinceEpoch(1 << 30), NotificationInstanceV2::onDate(1970y / 1 / 1));
    EXPECT_LT(NotificationInstanceV2::onDate(2030y / 1 / 1), NotificationInstanceV2::ordinal(0));
    EXPECT_LT(NotificationInstanceV2::onDate(2026y / 1 / 1), NotificationInstanceV2::onDate(2026y / 1 / 2));
}

TEST(RulesEventKeys, StableWindowIdentifierRules) {
    // An identifier is provider key, window name and duration, joined by colons. The provider must
    // match exactly, the name must be a known one in its canonical spelling, and the duration is
    // the word unspecified or a positive number that fits 64 bits, with one plus sign allowed.
    // Spellings that a parser could repair are refused, because the identifier goes into the
    // digest as it stands.
    const std::pair<const char*, bool> table[] = {
        {"claude-max:five_hour:18000", true},
        {"claude-max:five_hour:unspecified", true},
        {"claude-max:five_hour:+18000", true},
        {"claude-max:weekly_scoped:604800", true},
        {"claude-max:seven_day_opus:1", true},
        {"claude-max:five_hour:18446744073709551615", true},
        {"claude-max:five_hour:18446744073709551616", false},  // beyond 64 bits
        {"claude-max:five_hour:0", false},
        {"claude-max:five_hour:", false},
        {"claude-max:five_hour", false},
        {"claude-max:five_hour:+", false},
        {"claude-max:five_hour:++1", false},
        {"claude-max:five_hour:-1", false},
        {"claude-max:five_hour:18 000", false},
        {"claude-max:five_hour:Unspecified", false},
        {"claude-max:five_hour:1:2", false},
        {"claude-max:five-hour:18000", false},  // the parser would rewrite the hyphen
        {"claude-max:gpt_reserve:18000", false},  // the parser would rewrite the alias
        {"claude-max:hourly:3600", false},
        {"claude-max:Five_hour:18000", false},
        {"claude-max::18000", false},
        {"openai:five_hour:18000", false},
        {"claude-maxi:five_hour:18000", false},
        {"claude-max|x:five_hour:18000", false},
        {"claude-max:five_hour:18000|", false},
        {"claude-max", false},
        {"", false},
    };
    for (const auto& [id, accepted] : table) {
        SCOPED_TRACE(id);
        // The free check and the key factory have to agree on each row. If they drifted apart, an
        // identifier cleared by one could still fail in the other.
        EXPECT_EQ(is_valid_stable_window_id("claude-max", id), accepted);
        auto key = NotificationEventKeyV2::window(account(), E::UsageLimitReached, "claude-max", id,
                                                  NotificationInstanceV2::none(), std::nullopt);
        EXPECT_EQ(key.ok(), accepted);
        if (!key.ok()) {
            EXPECT_EQ(key.error(), NotificationsV2Error::InvalidEventKey);
        }
    }
    // The plus sign stays in the forms.
    auto plus = NotificationEventKeyV2::window(account(), E::UsageLimitReached, "claude-max",
                                               "claude-max:five_hour:+18000", NotificationInstanceV2::none(),
                                               std::nullopt);
    // Both spellings mean 18000 seconds, yet they give different digests. Whoever builds
    // identifiers has to stick to one spelling, or the same window will not be recognised again.
    auto bare = NotificationEventKeyV2::window(account(), E::UsageLimitReached, "claude-max",
                                               "claude-max:five_hour:18000", NotificationInstanceV2::none(),
                                               std::nullopt);
    ASSERT_TRUE(plus.ok() && bare.ok());
    EXPECT_NE(plus->canonicalForm().find("window=claude-max:five_hour:+18000|"), std::string::npos);
    EXPECT_NE(plus->digest(), bare->digest());
}

TEST(RulesEventKeys, ScopeLevelAndMonthRefusals) {
    const auto none = NotificationInstanceV2::none();
    struct Case {
        const char* name;
        NotificationsV2Result<NotificationEventKeyV2> key;
        bool accepted;
    };
    const std::string id = "claude-max:five_hour:18000";
    // An event fixes its scope and whether it takes a level. Levels go up to 10000 inclusive and
    // months from 1 to 12, while the year may be zero or negative. An empty provider key passes in
    // a provider scope; in a window scope the identifier is checked against the provider key.
    const Case cases[] = {
        {"threshold without level", NotificationEventKeyV2::window(account(), E::UsageThreshold, "claude-max", id, none, std::nullopt), false},
        {"limit reached with level", NotificationEventKeyV2::window(account(), E::UsageLimitReached, "claude-max", id, none, 9000), false},
        {"level 10000", NotificationEventKeyV2::window(account(), E::UsageThreshold, "claude-max", id, none, 10000), true},
        {"level 10001", NotificationEventKeyV2::window(account(), E::UsageThreshold, "claude-max", id, none, 10001), false},
        {"threshold on a provider", NotificationEventKeyV2::provider(account(), E::UsageThreshold, "claude-max", none, 8000), false},
        {"wallet event on the account", NotificationEventKeyV2::account(account(), E::WalletCreditLow, none), false},
        {"account event on a provider", NotificationEventKeyV2::provider(account(), E::DigestDaily, "claude-max", none, std::nullopt), false},
        {"auth on the account", NotificationEventKeyV2::account(account(), E::ConnectionAuthExpired, none), false},
        {"month 0", NotificationEventKeyV2::budget(account(), {2026, 0}, 5000), false},
        {"month 13", NotificationEventKeyV2::budget(account(), {2026, 13}, 5000), false},
        {"year 0", NotificationEventKeyV2::budget(account(), {0, 1}, 5000), true},
        {"negative year", NotificationEventKeyV2::budget(account(), {-44, 12}, 5000), true},
        {"budget level above 100 %", NotificationEventKeyV2::budget(account(), {2026, 1}, 10001), false},
        {"provider keys pass unchecked", NotificationEventKeyV2::provider(account(), E::WalletCreditLow, "", none, std::nullopt), true},
        {"budget event on the account", NotificationEventKeyV2::create(3, E::SpendBudgetThreshold, account(), {Scope::Account{none}}, 5000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.key.ok(), c.accepted);
        if (!c.key.ok()) {
            EXPECT_EQ(c.key.error(), NotificationsV2Error::InvalidEventKey);
        }
    }
    // The year is padded after its sign, so -44 becomes -0044. The closing bar in the searched
    // text shows that nothing is added to the month.
    auto negative = NotificationEventKeyV2::budget(account(), {-44, 12}, 5000);
    EXPECT_NE(negative->canonicalForm().find("|month=-0044-12|"), std::string::npos);
}

TEST(RulesEventKeys, WithInstanceAndWireConversion) {
    // Uses create to get rule version 7. With the 3 of the other factories it would go unnoticed
    // if withInstance rebuilt the key under the default version.
    auto window = NotificationEventKeyV2::create(7, E::UsageThreshold, account(),
                                                 {Scope::Window{"claude-max", "claude-max:five_hour:18000",
                                                                NotificationInstanceV2::none()}},
                                                 9500);
    ASSERT_TRUE(window.ok());
    auto moved = window->withInstance(NotificationInstanceV2::atSecondsSinceEpoch(60));
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved->ruleVersion(), 7);
    EXPECT_EQ(moved->levelBasisPoints(), 9500);
    // Of the window scope the reset alone may change. std::get throws if the scope has turned into
    // another kind.
    const auto& w = std::get<Scope::Window>(moved->scope().value);
    EXPECT_EQ(w.providerKey, "claude-max");
    EXPECT_EQ(w.stableWindowID, "claude-max:five_hour:18000");
    EXPECT_EQ(w.reset, NotificationInstanceV2::atSecondsSinceEpoch(60));
    // Instance and level leave the episode group alone but move the key.
    EXPECT_EQ(moved->episodeGroupDigest(), window->episodeGroupDigest());
    // A new reset gives a new key and a new level group, so a later cycle is not mistaken for a
    // duplicate, while the unchanged episode group still ties the cycles together.
    EXPECT_NE(moved->digest(), window->digest());
    EXPECT_NE(moved->levelGroupDigest(), window->levelGroupDigest());
    auto higher = NotificationEventKeyV2::create(7, E::UsageThreshold, account(),
                                                 {Scope::Window{"claude-max", "claude-max:five_hour:18000",
                                                                NotificationInstanceV2::none()}},
                                                 10000);
    // Levels 9500 and 10000 with the same reset share a level group but not a key. That makes a
    // rise within one cycle distinguishable from an unrelated event.
    EXPECT_EQ(higher->levelGroupDigest(), window->levelGroupDigest());
    EXPECT_NE(higher->digest(), window->digest());

    auto account_key = NotificationEventKeyV2::account(account(), E::ConnectionPairingRepair, NotificationInstanceV2::none());
    auto episode = account_key->withInstance(NotificationInstanceV2::atSecondsSinceEpoch(5));
    ASSERT_TRUE(episode.ok());
    // Derives the expected text from the old one, 13 being the length of "instance=none". All
    // other characters have to stay as they were.
    EXPECT_EQ(episode->canonicalForm(), account_key->canonicalForm().replace(
                                            account_key->canonicalForm().find("instance=none"), 13, "instance=t5"));

    auto budget = NotificationEventKeyV2::budget(account(), {2026, 3}, 8000);
    // A budget key has a month and no instance to replace. The call fails rather than return the
    // key unchanged, so a caller cannot believe that the instance was set.
    auto refused = budget->withInstance(NotificationInstanceV2::none());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), NotificationsV2Error::InvalidEventKey);

    // The wire form is a plain aggregate and can hold values that the factories refuse, here a
    // duration of 0. fromWire has to apply the same checks before it gives out a key.
    NotificationEventKeyV2Wire wire{3, E::UsageThreshold, account(),
                                    {Scope::Window{"claude-max", "claude-max:five_hour:0", NotificationInstanceV2::none()}},
                                    8000};
    auto fromBadWire = NotificationEventKeyV2::fromWire(wire);
    ASSERT_FALSE(fromBadWire.ok());
    EXPECT_EQ(fromBadWire.error(), NotificationsV2Error::InvalidEventKey);
    // Mends the one bad field in place. The same wire value is then accepted, which shows that the
    // duration was the reason for the refusal, and the key equals the one from the factory.
    std::get<Scope::Window>(wire.scope.value).stableWindowID = "claude-max:five_hour:18000";
    auto fromWire = NotificationEventKeyV2::fromWire(wire);
    ASSERT_TRUE(fromWire.ok());
    EXPECT_EQ(*fromWire, *NotificationEventKeyV2::window(account(), E::UsageThreshold, "claude-max",
                                                         "claude-max:five_hour:18000", NotificationInstanceV2::none(),
                                                         8000));
}

TEST(RulesEventKeys, WindowSampleDigest) {
    // Built from account, provider and window, without event, level or reset, so the samples of
    // one window share a digest across reset cycles.
    EXPECT_EQ(notification_window_sample_digest(account(), "claude-max", "claude-max:five_hour:18000"),
              "bca1fb6a4bbfd4e2520b824d55019e4ae949411dbc0f68941f8649312cb2db6c");
    // A duration one second longer makes it a different window, whose samples must not mix with
    // those of the first.
    EXPECT_NE(notification_window_sample_digest(account(), "claude-max", "claude-max:five_hour:18001"),
              notification_window_sample_digest(account(), "claude-max", "claude-max:five_hour:18000"));
}

TEST(RulesEventKeys, EngineDigestText) {
    EXPECT_EQ(engine_digest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // The accepted text has 64 digits in lower case. The refused ones each differ in one respect:
    // upper case, a letter beyond f, and a length of 65.
    EXPECT_TRUE(is_engine_digest(kAccount));
    EXPECT_FALSE(is_engine_digest(std::string(64, 'A')));
    EXPECT_FALSE(is_engine_digest(std::string(64, 'g')));
    EXPECT_FALSE(is_engine_digest(std::string(65, 'a')));
}

}  // namespace
}  // namespace corvane_notifications

namespace corvane_notifications {
namespace {

// The event is compared first and the account next, ahead of instance and level. The list shows
// both: the other account with no instance comes after acct at level 9500, and the forecast key
// comes later still although it belongs to acct again.
TEST(RulesEventKeys, KeysOrderInPlanOrder) {
    // The digests of 'a' and 'b' are chosen for their order, so keys of acct sort before keys of
    // other when the event is the same.
    const auto acct = *NotificationAccountScopeV2::fromDigest(std::string(64, 'a'));
    const auto other = *NotificationAccountScopeV2::fromDigest(std::string(64, 'b'));
    const auto none = NotificationInstanceV2::none();
    const std::string w = "claude-max:five_hour:18000";
    // Each key sorts before the next.
    const std::vector<NotificationEventKeyV2> ordered = {
        *NotificationEventKeyV2::window(acct, NotificationEventV2::UsageThreshold, "claude-max", w, none, 8000),
        *NotificationEventKeyV2::window(acct, NotificationEventV2::UsageThreshold, "claude-max", w,
                                        NotificationInstanceV2::atSecondsSinceEpoch(-1), 8000),
        *NotificationEventKeyV2::window(acct, NotificationEventV2::UsageThreshold, "claude-max", w,
                                        NotificationInstanceV2::atSecondsSinceEpoch(10), 8000),
        *NotificationEventKeyV2::window(acct, NotificationEventV2::UsageThreshold, "claude-max", w,
                                        NotificationInstanceV2::atSecondsSinceEpoch(10), 9500),
        *NotificationEventKeyV2::window(other, NotificationEventV2::UsageThreshold, "claude-max", w, none, 8000),
        *NotificationEventKeyV2::window(acct, NotificationEventV2::UsageForecastRisk, "claude-max", w, none, 5000),
        *NotificationEventKeyV2::provider(acct, NotificationEventV2::WalletResetGranted, "a", none, std::uint16_t{1}),
        *NotificationEventKeyV2::provider(acct, NotificationEventV2::WalletCreditLow, "a", none, std::nullopt),
        *NotificationEventKeyV2::provider(acct, NotificationEventV2::WalletCreditLow, "\xc3\xa9", none, std::nullopt),
        *NotificationEventKeyV2::budget(acct, {-1, 12}, 5000),
        *NotificationEventKeyV2::budget(acct, {2026, 1}, 5000),
        *NotificationEventKeyV2::account(acct, NotificationEventV2::DigestDaily, none),
        *NotificationEventKeyV2::account(acct, NotificationEventV2::DigestDaily, NotificationInstanceV2::ordinal(0)),
        *NotificationEventKeyV2::account(acct, NotificationEventV2::DigestWeekly, none),
    };
    // Neighbours are checked in both directions, so two keys that compare as equal fail as well.
    // Comparing i + 1 with the size avoids subtracting from an unsigned value.
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
        EXPECT_LT(ordered[i], ordered[i + 1]) << i;
        EXPECT_FALSE(ordered[i + 1] < ordered[i]) << i;
    }
    // Scope kinds: window < provider < budget < account, whatever the event says.
    using Scope = NotificationEventKeyScopeV2;
    // The contents pull against the kinds: the window holds "z" and still sorts before the
    // provider "a", and the budget of year 9999 sorts before an account with no instance.
    // Comparing contents ahead of the kind would break this.
    const Scope window{Scope::Window{"z", "z", none}};
    const Scope provider{Scope::Provider{"a", none}};
    const Scope lateProvider{Scope::Provider{"z", none}};
    const Scope budget{Scope::Budget{{-5, 1}}};
    const Scope lateBudget{Scope::Budget{{9999, 12}}};
    const Scope accountScope{Scope::Account{none}};
    // As a signed char 0xff is -1 and would sort before 'z', which is 0x7a. Compared as unsigned
    // it is 255 and sorts after.
    const Scope highByte{Scope::Provider{"\xff", none}};
    EXPECT_LT(window, provider);
    EXPECT_LT(lateProvider, budget);
    EXPECT_LT(lateBudget, accountScope);
    // Bytes compare unsigned: a byte above 0x7f sorts after ASCII.
    EXPECT_LT(lateProvider, highByte);
}

}  // namespace
}  // namespace corvane_notifications
