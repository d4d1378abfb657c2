// The daemon's own advertisement between two private network namespaces
// joined by a veth pair. Nothing here sends multicast on the machine's own
// interfaces: every responder runs in a child process moved into a namespace
// that the test creates and removes.

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>
#include <avahi-common/strlst.h>
#include <avahi-core/core.h>
#include <avahi-core/lookup.h>
#include <avahi-core/publish.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "core/syncd/mdns_advertise.h"
#include "core/syncd/syncd_daemon.h"
#include "core/syncd/tests/syncd_test_support.h"

namespace corvane_syncd::testing {
namespace {

int sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Runs fn in a child process inside the named namespace; returns its pid.
pid_t in_namespace(const std::string& ns, const std::function<int()>& fn) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int fd = ::open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) ::_exit(90);
    ::alarm(60);  // a stuck child never outlives the test by much
    ::_exit(fn());
}

int wait_exit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

bool wait_readable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) == 1;
}

// An avahi-core server on a simple poll, owned by the child that runs it.
struct ChildResponder {
    AvahiSimplePoll* poll = avahi_simple_poll_new();
    AvahiServer* server = nullptr;

    explicit ChildResponder(const char* hostName) {
        AvahiServerConfig config;
        avahi_server_config_init(&config);
        config.host_name = avahi_strdup(hostName);
        config.publish_workstation = 0;
        config.publish_hinfo = 0;
        int error = 0;
        server = avahi_server_new(avahi_simple_poll_get(poll), &config, nullptr, nullptr, &error);
        avahi_server_config_free(&config);
    }
};

struct PublishState {
    int readyFd;
};

void on_published(AvahiServer*, AvahiSEntryGroup*, AvahiEntryGroupState state, void* userdata) {
    if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) {
        const char byte = 1;
        (void)::write(static_cast<PublishState*>(userdata)->readyFd, &byte, 1);
    }
}

// Publishes the service instance `name` and reports on readyFd once established.
int publish_other_daemon(const char* name, int readyFd) {
    ChildResponder r("otherdesk");
    if (!r.server) return 1;
    PublishState state{readyFd};
    AvahiSEntryGroup* group = avahi_s_entry_group_new(r.server, on_published, &state);
    if (!group) return 2;
    AvahiStringList* txt = avahi_string_list_new("v=1", nullptr);
    if (avahi_server_add_service_strlst(r.server, group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                        static_cast<AvahiPublishFlags>(0), name, "_halvorin._tcp", nullptr, nullptr,
                                        1234, txt) != 0) {
        return 3;
    }
    avahi_string_list_free(txt);
    if (avahi_s_entry_group_commit(group) != 0) return 4;
    while (avahi_simple_poll_iterate(r.poll, -1) == 0) {
    }
    return 0;
}

struct ResolveState {
    AvahiSimplePoll* poll;
    std::string out;
    bool found = false;
};

void on_resolved(AvahiSServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char* name,
                 const char*, const char*, const char* hostName, const AvahiAddress*, uint16_t port,
                 AvahiStringList* txt, AvahiLookupResultFlags, void* userdata) {
    auto* state = static_cast<ResolveState*>(userdata);
    if (event != AVAHI_RESOLVER_FOUND) return;
    state->out = std::string("name=") + name + "\nhost=" + hostName + "\nport=" + std::to_string(port) + "\n";
    // The record's strings in their order on the wire.
    std::uint8_t wire[1024];
    const std::size_t size = avahi_string_list_serialize(txt, wire, sizeof wire);
    for (std::size_t i = 0; i < size && i + 1 + wire[i] <= size; i += 1 + wire[i]) {
        state->out += "txt=" + std::string(reinterpret_cast<const char*>(wire + i + 1), wire[i]) + "\n";
    }
    state->found = true;
    avahi_simple_poll_quit(state->poll);
}

int resolve_into(const char* name, const std::string& file) {
    ChildResponder r("probe");
    if (!r.server) return 1;
    ResolveState state{r.poll};
    if (!avahi_s_service_resolver_new(r.server, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, name, "_halvorin._tcp", "local",
                                      AVAHI_PROTO_INET, static_cast<AvahiLookupFlags>(0), on_resolved, &state)) {
        return 2;
    }
    while (!state.found && avahi_simple_poll_iterate(r.poll, -1) == 0) {
    }
    std::ofstream(file) << state.out;
    return state.found ? 0 : 3;
}

class DaemonMdnsTest : public SyncdTest {
protected:
    void SetUp() override {
        SyncdTest::SetUp();
        if (::geteuid() != 0 || sh("command -v ip") != 0) GTEST_SKIP() << "needs root and iproute2 for namespaces";
        const std::string id = std::to_string(::getpid());
        a_ = "cvd" + id + "a";
        b_ = "cvd" + id + "b";
        const std::string va = "cvd" + id + "x", vb = "cvd" + id + "y";
        ASSERT_EQ(sh("ip netns add " + a_), 0);
        ASSERT_EQ(sh("ip netns add " + b_), 0);
        created_ = true;
        // The pair is created directly inside the two namespaces.
        ASSERT_EQ(sh("ip link add " + va + " netns " + a_ + " type veth peer name " + vb + " netns " + b_), 0);
        ASSERT_EQ(sh("ip -n " + a_ + " addr add 10.231.0.1/24 dev " + va), 0);
        ASSERT_EQ(sh("ip -n " + b_ + " addr add 10.231.0.2/24 dev " + vb), 0);
        for (const auto& [ns, dev] : {std::pair{a_, va}, std::pair{b_, vb}}) {
            ASSERT_EQ(sh("ip -n " + ns + " link set lo up"), 0);
            ASSERT_EQ(sh("ip -n " + ns + " link set " + dev + " up"), 0);
        }
    }
    void TearDown() override {
        for (pid_t pid : children_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (created_) {
            sh("ip netns del " + a_);
            sh("ip netns del " + b_);
        }
        SyncdTest::TearDown();
    }

    std::string a_, b_;
    bool created_ = false;
    std::vector<pid_t> children_;
};

TEST_F(DaemonMdnsTest, ATakenNameMovesOnToTheNextNumberAndTheTxtRecordDescribesTheDaemon) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    children_.push_back(in_namespace(b_, [&] { return publish_other_daemon("Office", ready[1]); }));
    ASSERT_TRUE(wait_readable(ready[0], 30000)) << "the other responder never established its service";

    // Our daemon, advertising, in the other namespace; it keeps running until told to stop.
    config_.hostname = "Office";
    config_.port = 0;
    config_.mdnsEnabled = true;
    const std::string result = (root_ / "ours.txt").string();
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    const pid_t ours = in_namespace(a_, [&] {
        ::close(stop[1]);
        auto handle = SyncdHandle::start(config_);
        if (!handle) return 1;
        std::ofstream(result) << handle.value()->hostname() << "\n"
                              << (handle.value()->mdns_active() ? "active" : "inactive") << "\n"
                              << handle.value()->port() << "\n"
                              << handle.value()->fingerprint_sha256() << "\n";
        char byte;
        (void)::read(stop[0], &byte, 1);
        handle.value()->shutdown();
        return 0;
    });
    children_.push_back(ours);
    ::close(stop[0]);
    for (int i = 0; i < 300 && read_file(result).empty(); ++i) ::usleep(100'000);
    const std::string ourState = read_file(result);
    ASSERT_FALSE(ourState.empty()) << "the daemon did not start";
    std::istringstream lines(ourState);
    std::string label, active, port, fingerprint;
    std::getline(lines, label);
    std::getline(lines, active);
    std::getline(lines, port);
    std::getline(lines, fingerprint);
    EXPECT_EQ(label, "Office-2");
    EXPECT_EQ(active, "active");
    EXPECT_EQ(read_file(config_.hostnamePath), "Office-2");

    const std::string resolved = (root_ / "resolved.txt").string();
    const pid_t resolver = in_namespace(b_, [&] { return resolve_into("Office-2", resolved); });
    EXPECT_EQ(wait_exit(resolver), 0);
    EXPECT_EQ(read_file(resolved), "name=Office-2\nhost=Office-2.local\nport=" + port + "\ntxt=v=1\ntxt=fp=" +
                                       fingerprint + "\ntxt=h=Office-2\ntxt=wv=3\n");

    ::close(stop[1]);  // our daemon shuts down and exits
    EXPECT_EQ(wait_exit(ours), 0);
    children_.erase(std::find(children_.begin(), children_.end(), ours));
}

TEST_F(DaemonMdnsTest, AFailedAdvertisementLeavesTheDaemonRunningUnderItsFallbackName) {
    // "bad.name" is not a host label the responder accepts.
    config_.hostname = "bad.name";
    config_.port = 0;
    config_.mdnsEnabled = true;
    write_file(config_.hostnamePath, "Kitchen");
    const std::string result = (root_ / "ours.txt").string();
    const std::string errors = (root_ / "stderr.txt").string();
    const pid_t ours = in_namespace(a_, [&] {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        auto handle = SyncdHandle::start(config_);
        if (!handle) return 1;
        std::ofstream(result) << handle.value()->hostname() << (handle.value()->mdns_active() ? " active" : " inactive");
        handle.value()->shutdown();
        return 0;
    });
    EXPECT_EQ(wait_exit(ours), 0);
    EXPECT_EQ(read_file(result), "Kitchen inactive");
    const std::string log = read_file(errors);
    EXPECT_NE(log.find("corvane-syncd: mDNS advertising unavailable; continuing without LAN discovery: mDNS error: "),
              std::string::npos)
        << log;
    EXPECT_EQ(read_file(config_.hostnamePath), "Kitchen");
}

}  // namespace
}  // namespace corvane_syncd::testing
