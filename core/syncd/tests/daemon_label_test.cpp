// Host label choice, the remembered label file, percent-encoding and the
// pairing link, and the handle's start without advertisement.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/syncd/mdns_advertise.h"
#include "core/syncd/syncd_daemon.h"
#include "core/syncd/tests/syncd_test_support.h"

namespace corvane_syncd::testing {
namespace {

struct LabelCase {
    const char* name;
    std::string configured;
    std::optional<std::string> remembered;
    std::set<std::string> seen;  // as advertised, any case
    std::optional<std::string> expected;  // nullopt: no free label
};

TEST(DaemonLabelChoice, FollowsTheRememberedLabelAndTheNumbering) {
    std::set<std::string> allOffices = {"Office"};
    for (int n = 2; n <= 100; ++n) allOffices.insert("Office-" + std::to_string(n));
    const LabelCase cases[] = {
        {"fresh", "Office", std::nullopt, {}, "Office"},
        {"case-insensitive clash", "Office", std::nullopt, {"office"}, "Office-2"},
        {"two taken", "Office", std::nullopt, {"Office", "Office-2"}, "Office-3"},
        {"continues after remembered number", "Office", "Office-7", {"Office-7"}, "Office-8"},
        {"remembered differs in case only", "Office", "OFFICE", {"office"}, "Office-2"},
        {"remembered -1 starts again", "Office", "Office-1", {"Office-1"}, "Office"},
        {"remembered -100 taken", "Office", "Office-100", {"Office-100"}, std::nullopt},
        {"remembered other name kept", "Office", "Kitchen", {}, "Kitchen"},
        {"remembered other name taken", "Office", "Kitchen", {"Kitchen"}, "Office"},
        {"all taken", "Office", std::nullopt, allOffices, std::nullopt},
        {"plus sign counts", "Office", "Office-+4", {"Office-+4"}, "Office-5"},
        {"minus sign does not", "Office", "Office--4", {"Office--4"}, "Office"},
        {"beyond 32 bits does not", "Office", "Office-4294967296", {"Office-4294967296"}, "Office"},
        {"prefix is case-sensitive", "Office", "office-7", {"office-7"}, "Office"},
        {"non-ASCII case is not folded", "Café", std::nullopt, {"CAFÉ"}, "Café"},
        {"blank remembered counts as none", "Office", "  ", {"Office"}, "Office-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<std::string> lower;
        for (const auto& s : c.seen) lower.insert(ascii_lower(s));
        auto chosen = choose_mdns_label(c.configured, c.remembered, lower);
        if (c.expected) {
            ASSERT_TRUE(chosen) << chosen.error().text();
            EXPECT_EQ(chosen.value(), *c.expected);
        } else {
            ASSERT_FALSE(chosen);
            EXPECT_EQ(chosen.error().text(), "could not find a free mDNS hostname after 100 attempts");
        }
    }
}

TEST(DaemonLabelChoice, InstanceNamesLoseOnlyTheServiceTypeSuffix) {
    EXPECT_EQ(instance_label_from_full_name("Office._halvorin._tcp.local."), "Office");
    EXPECT_EQ(instance_label_from_full_name("Office.Mac._halvorin._tcp.local."), "Office.Mac");
    EXPECT_EQ(instance_label_from_full_name("Office._other._tcp.local."), "Office._other._tcp.local.");
    EXPECT_EQ(instance_label_from_full_name("_halvorin._tcp.local."), "_halvorin._tcp.local.");
}

TEST(DaemonPairLink, EncodesEveryReservedByte) {
    EXPECT_EQ(percent_encode("Office Mac"), "Office%20Mac");
    EXPECT_EQ(percent_encode("a+b/c="), "a%2Bb%2Fc%3D");
    EXPECT_EQ(percent_encode("café"), "caf%C3%A9");
    EXPECT_EQ(percent_encode("~-._"), "~-._");
    EXPECT_EQ(percent_encode("&?#%"), "%26%3F%23%25");

    const std::string fp(64, 'a');
    EXPECT_EQ(build_pair_url("Office Mac", 7642, fp, "ab+/cd==", std::nullopt),
              "halvorin://pair?host=Office%20Mac&port=7642&fp=" + fp + "&secret=ab%2B%2Fcd%3D%3D&v=1");
    EXPECT_EQ(build_pair_url("h", 1, "f", "s", std::string(" abc")), "halvorin://pair?host=h&port=1&fp=f&secret=s&v=1&account=%20abc");
    EXPECT_EQ(build_pair_url("h", 1, "f", "s", std::string(" \t\u00a0")), "halvorin://pair?host=h&port=1&fp=f&secret=s&v=1");
}

TEST(DaemonPairLink, AccountIdsAreNormalisedByUnicodeWhiteSpace) {
    EXPECT_EQ(normalize_publisher_account_id(std::nullopt), std::nullopt);
    EXPECT_EQ(normalize_publisher_account_id(std::string("")), std::nullopt);
    EXPECT_EQ(normalize_publisher_account_id(std::string(" \u3000\n")), std::nullopt);
    EXPECT_EQ(normalize_publisher_account_id(std::string(" abc ")), std::string(" abc "));
}

class DaemonHostnameFileTest : public SyncdTest {};

TEST_F(DaemonHostnameFileTest, RememberedLabelIsTrimmedAndBlankMeansNone) {
    EXPECT_EQ(read_persisted_hostname(config_.hostnamePath).value(), std::nullopt);
    write_file(config_.hostnamePath, "  Office-3\n");
    EXPECT_EQ(read_persisted_hostname(config_.hostnamePath).value(), std::string("Office-3"));
    EXPECT_EQ(fallback_hostname_without_mdns(config_), "Office-3");
    write_file(config_.hostnamePath, " \n\t ");
    EXPECT_EQ(read_persisted_hostname(config_.hostnamePath).value(), std::nullopt);
    EXPECT_EQ(fallback_hostname_without_mdns(config_), "studio");

    write_file(config_.hostnamePath, std::string("bad\xff", 4));
    auto bad = read_persisted_hostname(config_.hostnamePath);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text().rfind("I/O error: ", 0), 0u);
    EXPECT_EQ(fallback_hostname_without_mdns(config_), "studio");

    ASSERT_TRUE(persist_chosen_hostname(config_, "Office-2"));
    EXPECT_EQ(read_file(config_.hostnamePath), "Office-2");  // no line end
}

TEST_F(DaemonHostnameFileTest, StartWithoutAdvertisementUsesTheRememberedLabelAndWritesNothing) {
    config_.port = 0;
    write_file(config_.hostnamePath, "Kitchen");
    auto handle = SyncdHandle::start(config_);
    ASSERT_TRUE(handle) << handle.error().text();
    EXPECT_EQ(handle.value()->hostname(), "Kitchen");
    EXPECT_FALSE(handle.value()->mdns_active());
    EXPECT_EQ(read_file(config_.hostnamePath), "Kitchen");
    EXPECT_EQ(handle.value()->pair_url().rfind("halvorin://pair?host=Kitchen&port=", 0), 0u);
    handle.value()->shutdown();
}

TEST_F(DaemonHostnameFileTest, AnUndecodableSecretFailsTheStartWithIo) {
    config_.port = 0;
    write_file(config_.secretPath, "not base64!");
    auto handle = SyncdHandle::start(config_);
    ASSERT_FALSE(handle);
    EXPECT_EQ(handle.error().text().rfind("I/O error: ", 0), 0u);

    write_file(config_.secretPath, "  " + base64_encode(std::string(32, 'k')) + "\n");
    auto ok = SyncdHandle::start(config_);
    ASSERT_TRUE(ok) << ok.error().text();
    EXPECT_NE(ok.value()->pair_url().find("&secret=" + percent_encode(base64_encode(std::string(32, 'k'))) + "&v=1"),
              std::string::npos);
}

}  // namespace
}  // namespace corvane_syncd::testing
