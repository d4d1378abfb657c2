// Pure helpers: host names and labels, the pair link's host, account id
// trimming and the kind keys of start failures.

#include "app/sync/SyncDaemonController.h"
#include "app/sync/SyncHostNames.h"

#include <gtest/gtest.h>

namespace corvane::sync {
namespace {

// Labels join a fixed prefix with the cleaned host name. In "Mac Book.local" the ".local" is
// dropped and the space becomes a hyphen, giving "halvorin-Mac-Book".
TEST(SyncHostNames, DaemonLabels) {
    EXPECT_EQ(productionDaemonHostLabel("Mac Book.local"), "halvorin-Mac-Book");
    // Every ".local" goes, case-sensitively; ".LOCAL" stays.
    EXPECT_EQ(productionDaemonHostLabel("a.localb.local"), "halvorin-ab");
    EXPECT_EQ(productionDaemonHostLabel("Studio.LOCAL"), "halvorin-Studio.LOCAL");
    // Without a session directory the label is a fixed fallback. With one, the last path component
    // is used, cut here to 24 characters: "session-" plus the 16 characters "0123456789abcdef".
    EXPECT_EQ(testDaemonHostLabel(std::nullopt), "corvane-test-isolated");
    EXPECT_EQ(testDaemonHostLabel(std::filesystem::path("/tmp/root/session-0123456789abcdefghijklmnop")),
              "corvane-test-session-0123456789abcdef");
}

TEST(SyncHostNames, ReadableNames) {
    // Unlike the daemon label, the prefix and ".local" are matched here in any case. A label with
    // nothing left after stripping shows the bare product name, and one without the prefix shows
    // no product name.
    const std::pair<const char*, const char*> display[] = {
        {"halvorin-Mac-Book.local", "Corvane \u00b7 Mac-Book"},
        {"HALVORIN-Studio.LOCAL", "Corvane \u00b7 Studio"},
        {"halvorin-", "Corvane"},
        {"  ", "Corvane"},
        {"Studio", "Studio"},
        {" Studio.local\n", "Studio"},
    };
    for (const auto& [label, expected] : display) EXPECT_EQ(displayHostName(label), expected) << label;

    // One trailing dot, as in a fully qualified name, does not hide the ".local" suffix. The
    // suffix counts only at the end, so "my.local.net" stays whole, and an empty remainder falls
    // back to a default name.
    const std::pair<const char*, const char*> local[] = {
        {"studio.local.", "studio"}, {"Studio.LOCAL", "Studio"}, {".local", "Corvane-Desktop"},
        {" \n", "Corvane-Desktop"},  {"desk", "desk"},           {"my.local.net", "my.local.net"},
    };
    for (const auto& [name, expected] : local) EXPECT_EQ(localHostLabel(name), expected) << name;
}

TEST(SyncHostNames, SourceLabels) {
    // A blank name falls back to a text chosen by the flag. With a name, the flag adds "from", and
    // the count shows only when the flag is set and there is more than one: 3 gives "1 of 3", 1
    // gives nothing.
    EXPECT_EQ(sourceLabel("", true, 3), "Mirrored");
    EXPECT_EQ(sourceLabel(" \n", false, 0), "This device");
    EXPECT_EQ(sourceLabel("Studio", true, 1), "from Studio");
    EXPECT_EQ(sourceLabel(" Studio ", true, 3), "from Studio \u00b7 1 of 3");
    EXPECT_EQ(sourceLabel("Studio", false, 3), "Studio");
}

TEST(SyncHostNames, PairLinkHostIsReplacedInPlace) {
    const std::string url = "halvorin://pair?host=halvorin-Studio&port=7642&fp=ab&secret=a%2Bb%3D&v=1&host=x";
    // Only the first host item changes; the secret keeps its exact encoding.
    EXPECT_EQ(replacingHostQueryItem(url, "Mac Book"),
              "halvorin://pair?host=Mac%20Book&port=7642&fp=ab&secret=a%2Bb%3D&v=1&host=x");
    // A link without a host item is returned unchanged, with no item added, and so is text that
    // does not parse as a link.
    EXPECT_EQ(replacingHostQueryItem("halvorin://pair?port=1&v=1", "Studio"), "halvorin://pair?port=1&v=1");
    EXPECT_EQ(replacingHostQueryItem("halvorin://pair", "Studio"), "halvorin://pair");
    EXPECT_EQ(replacingHostQueryItem("not a url %zz", "Studio"), "not a url %zz");
    EXPECT_EQ(replacingHostQueryItem("", "Studio"), "");
}

TEST(SyncPublisherAccount, TrimmedIds) {
    // Only the ends are trimmed, so the inner space of "a b" survives. U+2028 counts as whitespace
    // too, and an id with nothing left becomes nullopt rather than an empty string.
    EXPECT_EQ(trimmedPublisherAccountId(" abc\n"), "abc");
    EXPECT_EQ(trimmedPublisherAccountId("\t a b \r\n"), "a b");
    EXPECT_EQ(trimmedPublisherAccountId(" \n \u2028"), std::nullopt);
    EXPECT_EQ(trimmedPublisherAccountId(""), std::nullopt);
}

TEST(SyncStartErrors, KindsAndDescriptions) {
    // The order of matching matters: specific causes must win over the general "I/O error" prefix.
    // "I/O error: Permission denied" is permission_denied, while "I/O error: broken" matches
    // nothing narrower and ends as io. Unrecognised text becomes start_failed.
    const std::pair<const char*, const char*> kinds[] = {
        {"I/O error: Address already in use (os error 98)", "address_in_use"},
        {"ADDRESS ALREADY IN USE", "address_in_use"},
        {"I/O error: Permission denied", "permission_denied"},
        {"certificate generation failed: x", "certificate"},
        {"certificate PEM does not contain a certificate", "certificate"},
        {"server did not start listening", "server_not_listening"},
        {"could not find a free mDNS hostname after 100 attempts", "hostname_unavailable"},
        {"mDNS error: no", "mdns"},
        {"I/O error: No such file or directory", "filesystem_io"},
        {"I/O error: broken", "io"},
        {"port 70000 is outside 0-65535", "start_failed"},
    };
    for (const auto& [message, kind] : kinds) EXPECT_EQ(syncStartErrorKind(message), kind) << message;

    // Typed errors are classified by their alternative, so Io is "io" whatever its text says.
    EXPECT_EQ(syncStartErrorKind(SyncDaemonFfiError{SyncDaemonFfiError::Io{"x"}}), "io");
    EXPECT_EQ(syncStartErrorKind(SyncDaemonFfiError{SyncDaemonFfiError::NotRunning{}}), "not_running");
    EXPECT_EQ(syncStartErrorKind(SyncDaemonFfiError{SyncDaemonFfiError::AlreadyRunning{}}), "other");
    EXPECT_EQ(describeSyncDaemonError(SyncDaemonFfiError{SyncDaemonFfiError::AlreadyRunning{}}),
              "daemon is already running");
    EXPECT_EQ(describeSyncDaemonError(SyncDaemonFfiError{SyncDaemonFfiError::NotRunning{}}), "daemon is not running");
    EXPECT_EQ(describeSyncDaemonError(SyncDaemonFfiError{SyncDaemonFfiError::StartFailed{"boom"}}),
              "daemon failed to start: boom");
    EXPECT_EQ(describeSyncDaemonError(SyncDaemonFfiError{SyncDaemonFfiError::Io{"disk"}}), "io error: disk");
}

}  // namespace
}  // namespace corvane::sync
