// The fallback advertisement on a network the test builds: two network
// namespaces joined by a veth pair, each with its own mDNS daemon on a
// private system bus. The controller's Avahi client reaches namespace A's
// daemon through that bus socket; namespace B browses and competes for the
// name. No multicast leaves the namespaces.

#include "app/sync/SyncDaemonController.h"
#include "app/sync/tests/sync_test_support.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

extern char** environ;

namespace corvane::sync {
namespace {

namespace fs = std::filesystem;
using namespace corvane::sync::testing;

int sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Starts argv with one environment entry set (replacing any), output into `log`.
pid_t spawn(const std::vector<std::string>& argv, const std::string& extraEnv, const fs::path& log) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    const std::string key = extraEnv.substr(0, extraEnv.find('=') + 1);
    for (char** e = environ; *e; ++e) {
        if (std::string_view(*e).rfind(key, 0) != 0) env.push_back(*e);
    }
    env.push_back(const_cast<char*>(extraEnv.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool poll(const std::function<bool()>& done, int attempts = 300) {
    for (int i = 0; i < attempts; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
)";

class SyncAdvertisementTest : public corvane::testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
        for (const char* tool : {"ip", "dbus-daemon", "dbus-send", "avahi-daemon", "avahi-browse", "avahi-publish"}) {
            if (sh(std::string("command -v ") + tool) != 0) GTEST_SKIP() << "needs " << tool << " (scripts/bootstrap)";
        }
        ensureApplication();
        KeychainVault::resetInMemoryStores();
        // Bus sockets need a short path.
        char pattern[] = "/tmp/cvsync-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        scratch_ = pattern;
        const std::string id = std::to_string(::getpid());
        for (const char* side : {"a", "b"}) {
            const std::string ns = "cvsync" + id + side;
            ASSERT_EQ(sh("ip netns add " + ns), 0);
            namespaces_.push_back(ns);
        }
        const std::string va = "cvs" + id + "x", vb = "cvs" + id + "y";
        ASSERT_EQ(sh("ip link add " + va + " netns " + namespaces_[0] + " type veth peer name " + vb + " netns " +
                     namespaces_[1]),
                  0);
        ASSERT_EQ(sh("ip -n " + namespaces_[0] + " addr add 10.233.0.1/24 dev " + va), 0);
        ASSERT_EQ(sh("ip -n " + namespaces_[1] + " addr add 10.233.0.2/24 dev " + vb), 0);
        for (const auto& [ns, dev] : {std::pair{namespaces_[0], va}, std::pair{namespaces_[1], vb}}) {
            ASSERT_EQ(sh("ip -n " + ns + " link set lo up"), 0);
            ASSERT_EQ(sh("ip -n " + ns + " link set " + dev + " up multicast on"), 0);
        }
        for (int i = 0; i < 2; ++i) startResponder(i);
        // The controller's client talks to namespace A's daemon.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress(0).c_str(), 1);

        launch_.stateDirectory = testDirectory() / "syncd";
        launch_.statePath = testDirectory() / "state.json";
        launch_.hostLabel = "corvane-test-advertisement";
        launch_.port = 0;
    }

    void TearDown() override {
        for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
            ::kill(*it, SIGTERM);
            ::waitpid(*it, nullptr, 0);
        }
        for (const auto& ns : namespaces_) sh("ip netns del " + ns);
        if (!scratch_.empty()) fs::remove_all(scratch_);
        IsolatedStorageTest::TearDown();
    }

    std::string busSocket(int side) const { return (scratch_ / (side == 0 ? "bus-a" : "bus-b")).string(); }
    std::string busAddress(int side) const { return "unix:path=" + busSocket(side); }

    void startResponder(int side) {
        const std::string tag = side == 0 ? "a" : "b";
        const fs::path busConfig = scratch_ / ("bus-" + tag + ".conf");
        std::string config = kBusConfig;
        config.replace(config.find("@SOCKET@"), 8, busSocket(side));
        writeText(busConfig, config);
        const pid_t bus = spawn({"dbus-daemon", "--nofork", "--config-file=" + busConfig.string()}, "CORVANE_UNUSED=1",
                                scratch_ / ("bus-" + tag + ".log"));
        ASSERT_GT(bus, 0);
        children_.push_back(bus);
        ASSERT_TRUE(poll([&] { return fs::exists(busSocket(side)); }));

        const fs::path avahiConfig = scratch_ / ("avahi-" + tag + ".conf");
        writeText(avahiConfig, "[server]\nhost-name=cvsynchost" + tag +
                                   "\nuse-ipv4=yes\nuse-ipv6=no\nenable-dbus=yes\n[wide-area]\nenable-wide-area=no\n"
                                   "[publish]\npublish-hinfo=no\npublish-workstation=no\n");
        // `ip netns exec` gives the daemon a mount namespace of its own, where a
        // private /run holds its pid file.
        const pid_t avahi = spawn({"ip", "netns", "exec", namespaces_[static_cast<std::size_t>(side)], "sh", "-c",
                                   "mount -t tmpfs none /run && mkdir -p /run/avahi-daemon && exec avahi-daemon "
                                   "--no-drop-root --no-chroot --no-rlimits -f " +
                                       avahiConfig.string()},
                                  "DBUS_SYSTEM_BUS_ADDRESS=" + busAddress(side), scratch_ / ("avahi-" + tag + ".log"));
        ASSERT_GT(avahi, 0);
        children_.push_back(avahi);
        ASSERT_TRUE(poll([&] {
            return readText(scratch_ / ("avahi-" + tag + ".log")).find("Server startup complete") != std::string::npos;
        })) << readText(scratch_ / ("avahi-" + tag + ".log"));
    }

    // Resolved "_halvorin._tcp" services as namespace B sees them.
    std::string browseFromB() const {
        return commandOutput("DBUS_SYSTEM_BUS_ADDRESS=" + busAddress(1) + " avahi-browse -rpt _halvorin._tcp 2>/dev/null");
    }
    static std::string resolvedLine(const std::string& browse, const std::string& escapedName) {
        std::istringstream lines(browse);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("=", 0) == 0 && line.find(";" + escapedName + ";_halvorin._tcp;local;") != std::string::npos) {
                return line;
            }
        }
        return {};
    }

    std::unique_ptr<SyncDaemonController> make() {
        SyncDaemonControllerServices s;
        s.log = log_.sink();
        s.hostName = [] { return std::string("Studio.local"); };
        return std::make_unique<SyncDaemonController>(launch_, std::move(s));
    }

    fs::path scratch_;
    std::vector<std::string> namespaces_;
    std::vector<pid_t> children_;
    SyncDaemonLaunch launch_;
    LogRecorder log_;
};

TEST_F(SyncAdvertisementTest, APeerFindsTheDesktopUntilItStops) {
    auto controller = make();
    controller->start();
    ASSERT_TRUE(runUntil([&] { return controller->nativeBonjourActive(); }))
        << (controller->nativeBonjourError().isNull() ? "" : controller->nativeBonjourError().toStdString());
    const SyncDaemonStatus status = controller->status();
    const std::string fingerprint = QString::fromStdString(status.fingerprintHex).toLower().toStdString();
    EXPECT_TRUE(log_.has("native Bonjour fallback published port=" + std::to_string(status.port)));

    std::string line;
    ASSERT_TRUE(poll([&] { return !(line = resolvedLine(browseFromB(), "Studio")).empty(); }, 100));
    EXPECT_NE(line.find(";" + std::to_string(status.port) + ";"), std::string::npos) << line;
    for (const std::string& entry : {std::string("\"v=1\""), "\"fp=" + fingerprint + "\"", std::string("\"h=Studio\"")}) {
        EXPECT_NE(line.find(entry), std::string::npos) << entry << " in " << line;
    }

    controller->stop();
    ASSERT_TRUE(runUntil([&] { return !controller->status().running; }));
    EXPECT_FALSE(controller->nativeBonjourActive());
    EXPECT_TRUE(poll([&] { return resolvedLine(browseFromB(), "Studio").empty(); }, 100)) << "still advertised";
}

TEST_F(SyncAdvertisementTest, ANameTakenOnTheNetworkGivesARenamedService) {
    const fs::path publishLog = scratch_ / "publish.log";
    const pid_t other = spawn({"avahi-publish", "-s", "Studio", "_halvorin._tcp", "1234", "v=1"},
                              "DBUS_SYSTEM_BUS_ADDRESS=" + busAddress(1), publishLog);
    ASSERT_GT(other, 0);
    children_.push_back(other);
    ASSERT_TRUE(poll([&] { return readText(publishLog).find("Established") != std::string::npos; }))
        << readText(publishLog);

    auto controller = make();
    controller->start();
    ASSERT_TRUE(runUntil([&] { return controller->nativeBonjourActive(); }));
    EXPECT_TRUE(log_.has("native Bonjour fallback renamed name=Studio #2"));
    std::string line;
    ASSERT_TRUE(poll([&] { return !(line = resolvedLine(browseFromB(), "Studio\\032\\0352")).empty(); }, 100));
    EXPECT_NE(line.find(";" + std::to_string(controller->status().port) + ";"), std::string::npos) << line;
    EXPECT_EQ(controller->advertisedHostname(), "Studio");
}

}  // namespace
}  // namespace corvane::sync
