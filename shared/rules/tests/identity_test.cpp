// The installation identifier and the identity digests.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "shared/bindings/NotificationsFunctions.h"
#include "shared/rules/NotificationsV2Identity.h"
#include "shared/snapshot/tests/child_process.h"
#include "testing/test_root.h"

namespace corvane {
namespace {

namespace Resolver = NotificationsV2IdentityResolver;
using platform::UserDefaults;
using snapshot_testing::ChildProcess;

// The resolver's key constant as a QString, so the tests read and remove the very entry that the
// resolver writes.
const QString kKey = QString::fromLatin1(Resolver::installationIdentifierKey);

// Lower-case hex digits fail the match, so this also pins the letter case. The groups hold
// 8+4+4+4+12 = 32 digits, which with four hyphens make the 36 characters checked below.
bool isUpperCaseUuid(const std::string& text) {
    static const QRegularExpression shape(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return shape.match(QString::fromStdString(text)).hasMatch();
}

// Suites opened by path live under testDirectory(). Only the app-group suite comes from the
// resolver itself.
class RulesIdentityTest : public testing::IsolatedStorageTest {
protected:
    // Each call opens a new handle on the same name and directory, so a second call acts as
    // another reader of the same store.
    UserDefaults suite() {
        auto s = UserDefaults::open(QStringLiteral("group"), QString::fromStdString(testDirectory().string()));
        EXPECT_TRUE(s);
        return *s;
    }
    // The process's app-group suite, without an identifier.
    UserDefaults freshAppGroupSuite() {
        auto s = Resolver::defaults();
        EXPECT_TRUE(s);
        // An identifier left by an earlier round would be returned as it is; removing the key
        // forces the next look-up to create one.
        s->remove(kKey);
        return *s;
    }
};

TEST_F(RulesIdentityTest, AnEmptySuiteGetsOneUuidThatStays) {
    auto s = suite();
    const auto first = Resolver::installationIdentifier(s);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 36u);
    EXPECT_TRUE(isUpperCaseUuid(*first)) << *first;
    // The returned value must also be the stored one, since later calls read it back from the
    // suite.
    EXPECT_EQ(s.stringValue(kKey), QString::fromStdString(*first));
    EXPECT_EQ(Resolver::installationIdentifier(s), first);
    // Another handle on the same file sees it too.
    EXPECT_EQ(Resolver::installationIdentifier(suite()), first);
    // Without a suite there is nowhere to keep an identifier, so none is made up.
    EXPECT_FALSE(Resolver::installationIdentifier(std::nullopt));
}

TEST_F(RulesIdentityTest, StoredValuesAreUsedAsStoredAndBlankOnesReplaced) {
    auto s = suite();
    // A stored value is opaque: only a wholly blank one is rejected. The surrounding spaces stay
    // in the result and go into the device digest's input too.
    s.setString(kKey, QStringLiteral("  abc  "));
    EXPECT_EQ(Resolver::installationIdentifier(s), "  abc  ");
    const auto identity = Resolver::digests("someone", s);
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->deviceDigest, notificationsV2DeviceDigest("corvane.apple.notifications.v2.device:  abc  "));

    // Spaces, tabs and newlines alone count as no identifier, so a new UUID takes their place.
    s.setString(kKey, QStringLiteral(" \n\t "));
    const auto replaced = Resolver::installationIdentifier(s);
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(isUpperCaseUuid(*replaced));

    // A producer of white space stores nothing.
    auto empty = UserDefaults::open(QStringLiteral("other"), QString::fromStdString(testDirectory().string()));
    // The second argument replaces the UUID generator. Its result is checked for blankness before
    // it is written, so the key stays absent.
    EXPECT_FALSE(Resolver::installationIdentifier(*empty, [] { return std::string(" \n"); }));
    EXPECT_FALSE(empty->contains(kKey));
}

TEST_F(RulesIdentityTest, DigestsAreTheCoresOfThePrefixedInputs) {
    auto s = suite();
    const auto a = Resolver::digests("User@Example.com", s);
    const auto b = Resolver::digests("  user@example.COM\n", s);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->accountScopeDigest, notificationsV2AccountScope("corvane.apple.notifications.v2.account:user@example.com"));
    const auto installation = Resolver::installationIdentifier(s);
    // Unlike the account, the installation identifier is hashed exactly as stored, upper case
    // included.
    EXPECT_EQ(a->deviceDigest, notificationsV2DeviceDigest("corvane.apple.notifications.v2.device:" + *installation));
    EXPECT_NE(a->accountScopeDigest, a->deviceDigest);

    // A blank account has no identity and creates nothing.
    auto untouched = UserDefaults::open(QStringLiteral("untouched"), QString::fromStdString(testDirectory().string()));
    EXPECT_FALSE(Resolver::digests(" \t\n", *untouched));
    EXPECT_FALSE(untouched->contains(kKey));
    EXPECT_FALSE(Resolver::digests("someone", std::nullopt));
}

// The account the ledger is keyed on is the first one ever named.
TEST_F(RulesIdentityTest, TheFirstAccountIsKeptWhateverComesLater) {
    const QString accountKey = QString::fromLatin1(Resolver::accountIdentifierKey);
    struct Case {
        const char* name;
        std::optional<std::string> first;
        std::string expected;  // empty: the installation identifier
    };
    const Case cases[] = {
        {"a relay id", std::string("relay-1"), "relay-1"},
        {"none yet", std::nullopt, ""},
        {"a blank one", std::string(" \n"), ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own suite, account-1 to account-3, because the account kept by one
        // case would otherwise decide the next.
        auto s = *UserDefaults::open(QStringLiteral("account-%1").arg(++n), QString::fromStdString(testDirectory().string()));
        const auto account = Resolver::accountIdentifier(s, [&] { return c.first; });
        ASSERT_TRUE(account);
        // An empty expectation stands for the fallback. Reading the identifier from the same suite
        // gives the value that accountIdentifier fell back on.
        const std::string expected = c.expected.empty() ? *Resolver::installationIdentifier(s) : c.expected;
        EXPECT_EQ(*account, expected);
        // The fallback is stored under the account key as well, which is why "relay-2" cannot
        // replace it afterwards.
        EXPECT_EQ(s.stringValue(accountKey), QString::fromStdString(expected));
        // A later relay id changes nothing.
        EXPECT_EQ(Resolver::accountIdentifier(s, [] { return std::optional<std::string>("relay-2"); }), expected);
    }
    EXPECT_FALSE(Resolver::accountIdentifier(std::nullopt, [] { return std::optional<std::string>("relay-1"); }));
}

TEST_F(RulesIdentityTest, CurrentIdentityIsItsOwnAccount) {
    auto s = freshAppGroupSuite();
    const auto identity = Resolver::currentIdentity();
    ASSERT_TRUE(identity);
    // The handle was opened before currentIdentity() created the identifier, so it is synced
    // before the value is read.
    s.sync();
    const std::string installation = s.stringValue(kKey).value_or(QString()).toStdString();
    ASSERT_TRUE(isUpperCaseUuid(installation));
    // With no account given, the installation identifier serves as the account and is lower-cased
    // like any other. The device digest below takes the same identifier in upper case.
    QString lower = QString::fromStdString(installation).toLower();
    EXPECT_EQ(identity->accountScopeDigest,
              notificationsV2AccountScope("corvane.apple.notifications.v2.account:" + lower.toStdString()));
    EXPECT_EQ(identity->deviceDigest, notificationsV2DeviceDigest("corvane.apple.notifications.v2.device:" + installation));
    EXPECT_EQ(Resolver::currentIdentity(), identity);
}

TEST_F(RulesIdentityTest, TwoProcessesCreatingAtOnceGetOneIdentifier) {
    // The outcome depends on timing, so one round could pass by luck; the race is run twenty
    // times, each from a suite without an identifier.
    for (int round = 0; round < 20; ++round) {
        auto s = freshAppGroupSuite();
        ChildProcess first({"identifier"});
        ChildProcess second({"identifier"});
        ASSERT_TRUE(first.started() && second.started());
        ASSERT_EQ(first.readLine(), "ready");
        ASSERT_EQ(second.readLine(), "ready");
        // Both children have reported "ready" by now, so neither gains a head start from process
        // start-up. Their identifiers are read only after both inputs are closed.
        first.closeStdin();
        second.closeStdin();
        const std::string a = first.readLine();
        const std::string b = second.readLine();
        EXPECT_EQ(first.wait(), 0);
        EXPECT_EQ(second.wait(), 0);
        ASSERT_TRUE(isUpperCaseUuid(a)) << "round " << round << ": " << a;
        ASSERT_EQ(a, b) << "round " << round;
        // The children wrote from other processes; the sync comes first so that this handle
        // compares the stored value, not an older view of it.
        s.sync();
        EXPECT_EQ(s.stringValue(kKey), QString::fromStdString(a)) << "round " << round;
    }
}

}  // namespace
}  // namespace corvane
