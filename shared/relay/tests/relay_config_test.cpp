/*
 * Checks how the relay settings are resolved from three sources: environment variables, the app
 * group's stored defaults and the older standard defaults. The fixture opens both stores in the
 * test's own folder and clears the variables, so a test starts with nothing set. Several tests
 * depend on the order of their calls, because a getter can itself carry out the one-time migration
 * and mark it as done.
 */
#include "shared/relay/CloudSnapshotRelayConfig.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace corvane::relay {
namespace {

using Config = CloudSnapshotRelayConfig;

class RelayConfigTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        // The environment belongs to the whole process. A variable left set by one test would
        // override the stored values in the next.
        for (const char* key : {Config::enabledEnvironmentKey, Config::readEnabledEnvironmentKey,
                                Config::urlEnvironmentKey}) {
            ::unsetenv(key);
        }
    }
    void TearDown() override { SetUp(); }

    // Repeated calls within one test open the same folder, so two Suites share what is stored.
    // That lets a test play the widget and the main program side by side.
    Config::Suites suites(bool isExtension = false) {
        const QString folder = QString::fromStdString(testDirectory().string());
        return Config::Suites{*platform::UserDefaults::open(Config::suiteName, folder),
                              *platform::UserDefaults::open("standard", folder), isExtension};
    }
};

TEST_F(RelayConfigTest, EnvironmentSwitchReadsFourWordsInAnyCaseUntrimmed) {
    auto s = suites();
    // With false stored, a true result can come from the variable alone. The false results would
    // match the stored value too; for them the missing migration mark at the end shows that the
    // variable decided.
    s.appGroup.setBool(Config::enabledKey, false);
    const std::pair<const char*, bool> cases[] = {{"TRUE", true}, {"1", true},   {"Yes", true},   {"on", true},
                                                  {"0", false},   {"false", false}, {"off", false}, {"", false},
                                                  {" true", false}};
    for (const auto& [value, expected] : cases) {
        ::setenv(Config::enabledEnvironmentKey, value, 1);
        EXPECT_EQ(Config::relayEnabled(s), expected) << "'" << value << "'";
    }
    EXPECT_FALSE(s.appGroup.contains(Config::migratedKey)) << "an overridden getter does not migrate";
}

// The order matters: the widget has to be asked before the program's getters run, since those
// record the migration in the shared folder and change the widget's answer for reading from false
// to true.
TEST_F(RelayConfigTest, NothingStoredMeansOnExceptReadingInTheWidgetBeforeMigration) {
    auto widget = suites(true);
    EXPECT_FALSE(Config::relayReadEnabled(widget));
    EXPECT_TRUE(Config::relayEnabled(widget));
    auto program = suites();
    EXPECT_TRUE(Config::relayEnabled(program));
    EXPECT_TRUE(Config::relayReadEnabled(program));
    EXPECT_TRUE(Config::relayReadEnabled(widget)) << "the program has migrated now";
}

TEST_F(RelayConfigTest, AStoredFalseMovesFromTheStandardDefaultsOnce) {
    auto s = suites();
    s.legacy.setBool(Config::enabledKey, false);
    s.legacy.setString(Config::urlKey, "https://legacy.example/");
    s.appGroup.setString(Config::urlKey, "https://kept.example/");

    EXPECT_FALSE(Config::relayEnabled(s));
    // The optional tells a stored false from a missing key. With nothing stored the getter would
    // answer true, so the false has to be written to the app group to last.
    EXPECT_EQ(s.appGroup.boolValue(Config::enabledKey), std::optional<bool>(false));
    EXPECT_FALSE(s.legacy.contains(Config::enabledKey));
    EXPECT_EQ(s.appGroup.boolValue(Config::migratedKey), std::optional<bool>(true));
    EXPECT_EQ(Config::baseURL(s), QUrl("https://kept.example/"));
    EXPECT_EQ(s.legacy.stringValue(Config::urlKey), QString("https://legacy.example/"))
        << "a key the suite holds leaves the legacy value where it is";

    // Puts a value back under the old key. If the setter started the migration again, this key
    // would be taken out of the legacy store.
    s.legacy.setBool(Config::enabledKey, true);
    Config::setRelayEnabled(false, s);
    EXPECT_TRUE(s.legacy.contains(Config::enabledKey)) << "the migration ran once";
}

TEST_F(RelayConfigTest, OnlyAnHttpsURLIsUsedAndABadOverrideFallsToTheDefault) {
    auto s = suites();
    s.appGroup.setString(Config::urlKey, "https://stored.example/base");
    EXPECT_EQ(Config::baseURL(s), QUrl("https://stored.example/base"));
    for (const char* bad : {"", "http://relay.example/", "not a url", "ftp://relay.example/"}) {
        ::setenv(Config::urlEnvironmentKey, bad, 1);
        EXPECT_EQ(Config::baseURL(s), Config::defaultBaseURL()) << "'" << bad << "'";
    }
    ::setenv(Config::urlEnvironmentKey, "https://127.0.0.1:8443", 1);
    EXPECT_EQ(Config::baseURL(s), QUrl("https://127.0.0.1:8443"));
    ::unsetenv(Config::urlEnvironmentKey);
    // With the variable gone the stored address counts again, and it is held to the same https
    // rule.
    s.appGroup.setString(Config::urlKey, "http://stored.example/");
    EXPECT_EQ(Config::baseURL(s), Config::defaultBaseURL());
    EXPECT_EQ(Config::defaultBaseURL().scheme(), "https");
}

}  // namespace
}  // namespace corvane::relay
