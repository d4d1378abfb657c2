#include "testing/keyring_setups.h"

#include "testing/time_scale.h"

#include <gio/gio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace corvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Starts `argv` with standard output into `out` (when given) and `extra`
// ("NAME=VALUE") in its environment, in place of the same names; -1 when it
// could not start.
pid_t spawn(const std::vector<std::string>& argv, int out = -1, const std::vector<std::string>& extra = {},
            int keepFd = -1, int in = -1) {
    std::vector<std::string> env(extra);
    auto named = [](const std::string& entry) { return entry.substr(0, entry.find('=') + 1); };
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const auto& x : extra) replaced = replaced || named(x) == named(entry);
        if (!replaced) env.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> a;
    for (auto& v : args) a.push_back(v.data());
    a.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, in >= 0 ? in : devnull, 0);
    posix_spawn_file_actions_adddup2(&actions, out >= 0 ? out : devnull, 1);
    posix_spawn_file_actions_adddup2(&actions, devnull, 2);
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, a[0], &actions, nullptr, a.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(devnull);
    return pid;
}

void stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

// A command's standard output, run to its end (bounded by `timeout 10`).
std::string output(const std::vector<std::string>& argv, const std::vector<std::string>& extra = {}) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    std::vector<std::string> bounded = {"timeout", "10"};
    bounded.insert(bounded.end(), argv.begin(), argv.end());
    pid_t pid = spawn(bounded, fds[1], extra);
    ::close(fds[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    return text;
}

// One line from `fd`, waiting up to `limit`; empty when none came.
std::string lineFrom(int fd, std::chrono::milliseconds limit) {
    std::string line;
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(left, 1))) <= 0) continue;
        char c;
        if (::read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return {};
}

std::string gdbusCall(const std::vector<std::string>& rest) {
    std::vector<std::string> argv = {"gdbus", "call", "--session"};
    argv.insert(argv.end(), rest.begin(), rest.end());
    return output(argv);
}

constexpr const char* kLogin = "/org/freedesktop/secrets/collection/login";

// The keyring's processes speak English, whatever locale the test runs in:
// the prompt is found by its English title.
const std::vector<std::string> kEnglish = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "LANGUAGE=en"};

std::vector<std::string> inEnglish(std::vector<std::string> env) {
    env.insert(env.end(), kEnglish.begin(), kEnglish.end());
    return env;
}


// A session bus in a new folder, its services (if any) in `services`,
// started with `extra` in its environment (which the services it starts
// inherit); its address, or empty.
std::string startBus(const std::string& folder, const std::string& services, const std::vector<std::string>& extra,
                     pid_t& daemon) {
    const std::string config = folder + "/bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:dir="
                          << folder << "</listen><auth>EXTERNAL</auth>"
                          << (services.empty() ? std::string() : "<servicedir>" + services + "</servicedir>")
                          << "<policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    daemon = spawn({"dbus-daemon", "--nofork", "--config-file=" + config, "--print-address=1"}, fds[1], extra);
    ::close(fds[1]);
    std::string address;
    if (daemon > 0) address = lineFrom(fds[0], scaled(std::chrono::seconds(10)));
    ::close(fds[0]);
    return address;
}

std::string newFolder(const char* pattern) {
    std::string folder = pattern;
    return ::mkdtemp(folder.data()) ? folder : std::string();
}

void removeFolder(const std::string& folder) {
    if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
}

// A process on this machine ended as a crash does; waited for when it is a child.
void killHard(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

pid_t secretServiceOwnerPid() {
    const std::string owner = secretServiceOwner();
    if (owner.empty()) return -1;
    // (uint32 1234,)
    const std::string answer = gdbusCall({"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                                          "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", owner});
    const auto number = answer.find("uint32 ");
    return number == std::string::npos ? -1 : static_cast<pid_t>(std::atol(answer.c_str() + number + 7));
}

}  // namespace

BusWithoutServices::BusWithoutServices() {
    folder_ = newFolder("/tmp/corvane-bus.XXXXXX");
    if (!folder_.empty()) address_ = startBus(folder_, {}, {}, daemon_);
}

BusWithoutServices::~BusWithoutServices() {
    for (pid_t& service : services_) stop(service);
    stop(daemon_);
    removeFolder(folder_);
}

bool BusWithoutServices::startService(const std::string& program, const std::vector<std::string>& args) {
    if (address_.empty()) return false;
    const std::size_t which = services_.size();
    const std::string log = folder_ + "/service" + std::to_string(which) + ".log";
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    services_.push_back(spawn(argv, fd, {"DBUS_SESSION_BUS_ADDRESS=" + address_, "QT_QPA_PLATFORM=offscreen"}));
    ::close(fd);
    const auto end = Clock::now() + scaled(std::chrono::seconds(10));
    while (services_.back() > 0 && Clock::now() < end) {
        if (serviceOutput(which).rfind("ready\n", 0) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void BusWithoutServices::killService() {
    for (pid_t& service : services_) {
        killHard(service);
        service = -1;
    }
}

std::string BusWithoutServices::serviceOutput(std::size_t which) const {
    std::ifstream in(folder_ + "/service" + std::to_string(which) + ".log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

BusStartingKeyring::BusStartingKeyring() {
    folder_ = newFolder("/tmp/corvane-keyring-bus.XXXXXX");
    if (folder_.empty()) return;
    const std::string services = folder_ + "/services";
    ::mkdir(services.c_str(), 0700);
    ::mkdir((folder_ + "/run").c_str(), 0700);
    ::mkdir((folder_ + "/data").c_str(), 0700);
    ::mkdir((folder_ + "/data/keyrings").c_str(), 0700);
    // The desktop's own service files: the keyring as the session starts it
    // on demand, and its prompter.
    for (const char* name : {"org.freedesktop.secrets", "org.gnome.keyring.SystemPrompter",
                             "org.gnome.keyring.PrivatePrompter"}) {
        for (const char* folder : {"/usr/share/dbus-1/services", "/usr/local/share/dbus-1/services"}) {
            std::ifstream in(std::string(folder) + "/" + name + ".service");
            if (!in) continue;
            std::ofstream(services + "/" + name + ".service") << in.rdbuf();
            break;
        }
    }
    address_ = startBus(folder_, services,
                        inEnglish({"XDG_RUNTIME_DIR=" + folder_ + "/run", "XDG_DATA_HOME=" + folder_ + "/data"}),
                        daemon_);
}

BusStartingKeyring::~BusStartingKeyring() {
    // The keyring the bus started last, and the one started here.
    if (!address_.empty()) {
        const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        const std::string kept = before ? before : "";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        killHard(secretServiceOwnerPid());
        if (before) ::setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
        else ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    killHard(keyring_);
    stop(daemon_);
    removeFolder(folder_);
}

bool BusStartingKeyring::startUnlocked(const std::string& password) {
    if (address_.empty()) return false;
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return false;
    keyring_ = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, -1,
                     inEnglish({"DBUS_SESSION_BUS_ADDRESS=" + address_, "XDG_RUNTIME_DIR=" + folder_ + "/run",
                                "XDG_DATA_HOME=" + folder_ + "/data"}),
                     -1, in[0]);
    ::close(in[0]);
    const ssize_t written = ::write(in[1], password.data(), password.size());
    ::close(in[1]);
    if (keyring_ <= 0 || written != static_cast<ssize_t>(password.size())) return false;
    // Only the bus is asked until the daemon owns the name: a call naming the
    // service before would make the bus start another one.
    const std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=" + address_};
    const auto end = Clock::now() + scaled(std::chrono::seconds(30));
    bool owned = false;
    while (Clock::now() < end) {
        if (!owned) {
            owned = output({"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                            "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                            "org.freedesktop.secrets"},
                           env)
                        .find("true") != std::string::npos;
        } else if (output({"gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                           "/org/freedesktop/secrets/aliases/default", "--method",
                           "org.freedesktop.DBus.Properties.Get", "org.freedesktop.Secret.Collection", "Locked"},
                          env)
                       .find("false") != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

KeyringStartedAgain::KeyringStartedAgain() {
    const std::string before = secretServiceOwner();
    keyring_ = spawn({"gnome-keyring-daemon", "--foreground", "--replace", "--components=secrets"}, -1, kEnglish);
    started_ = keyring_ > 0 && !awaitSecretServiceOwner(before, 20).empty();
}

KeyringStartedAgain::~KeyringStartedAgain() { stop(keyring_); }

bool killSecretServiceOwner() {
    const std::string owner = secretServiceOwner();
    const pid_t pid = secretServiceOwnerPid();
    if (owner.empty() || pid <= 0 || ::kill(pid, SIGKILL) != 0) return false;
    const auto end = Clock::now() + scaled(std::chrono::seconds(10));
    while (Clock::now() < end) {
        if (secretServiceOwner() != owner) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string awaitSecretServiceOwner(const std::string& other, double seconds) {
    const auto end = Clock::now() + scaled(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
    while (Clock::now() < end) {
        const std::string owner = secretServiceOwner();
        if (!owner.empty() && owner != other) return owner;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

void keepSessionBusConnection() {
    GError* error = nullptr;
    // Held for the process: a connection dropped here would be made anew,
    // and end the process again, by the next user.
    if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error))
        g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_clear_error(&error);
}

PromptDisplay::PromptDisplay() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    server_ = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"}, -1, {}, fds[1]);
    ::close(fds[1]);
    const std::string number = server_ > 0 ? lineFrom(fds[0], scaled(std::chrono::seconds(10))) : std::string();
    ::close(fds[0]);
    if (number.empty()) return;
    // The keyring's prompter is started by the bus: from now on on this display.
    const std::string answer = gdbusCall({"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                                          "--method", "org.freedesktop.DBus.UpdateActivationEnvironment",
                                          "{'DISPLAY': ':" + number + "'}"});
    if (answer.find("()") != std::string::npos) display_ = ":" + number;
}

PromptDisplay::~PromptDisplay() { stop(server_); }

int PromptDisplay::windows(const std::string& name) const {
    if (display_.empty()) return 0;
    const std::string ids = output({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"},
                                   {"DISPLAY=" + display_});
    int count = 0;
    std::istringstream lines(ids);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) ++count;
    return count;
}

bool PromptDisplay::answer(const std::string& name, const std::string& text, const std::string& key,
                           double seconds) const {
    if (display_.empty()) return false;
    const auto end = Clock::now() + scaled(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
    const std::vector<std::string> env = {"DISPLAY=" + display_};
    while (Clock::now() < end) {
        std::string id = output({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"}, env);
        if (const auto cut = id.find('\n'); cut != std::string::npos) id.resize(cut);
        if (!id.empty()) {
            output({"xdotool", "windowfocus", "--sync", id}, env);
            if (!text.empty()) output({"xdotool", "type", "--delay", "20", text}, env);
            output({"xdotool", "key", key}, env);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

bool lockDefaultKeyring() {
    gdbusCall({"--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets", "--method",
               "org.freedesktop.Secret.Service.Lock", std::string("['") + kLogin + "']"});
    return defaultKeyringLocked();
}

bool defaultKeyringLocked() {
    return gdbusCall({"--dest", "org.freedesktop.secrets", "--object-path", kLogin, "--method",
                      "org.freedesktop.DBus.Properties.Get", "org.freedesktop.Secret.Collection", "Locked"})
               .find("true") != std::string::npos;
}

std::string secretServiceOwner() {
    const std::string answer = gdbusCall({"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                                          "--method", "org.freedesktop.DBus.GetNameOwner", "org.freedesktop.secrets"});
    // (':1.4',)
    const auto open = answer.find("':");
    if (open == std::string::npos) return {};
    const auto close = answer.find('\'', open + 1);
    return close == std::string::npos ? std::string() : answer.substr(open + 1, close - open - 1);
}

bool unlockDefaultKeyring(const std::string& password) {
    // gnome-keyring's own unlock with the password, in a plain session of one
    // connection (a session lives as long as its connection).
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    bool unlocked = false;
    GVariant* opened = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
        g_variant_new("(sv)", "plain", g_variant_new_string("")), nullptr, G_DBUS_CALL_FLAGS_NONE, 10'000, nullptr,
        &error);
    if (opened) {
        GVariant* ignored = nullptr;
        const char* session = nullptr;
        g_variant_get(opened, "(v&o)", &ignored, &session);
        GVariant* secret = g_variant_new(
            "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.data(), password.size(), 1), "text/plain");
        GVariant* done = g_dbus_connection_call_sync(
            bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
            "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
            g_variant_new("(o@(oayays))", kLogin, secret), nullptr, G_DBUS_CALL_FLAGS_NONE, 10'000, nullptr, &error);
        unlocked = done != nullptr;
        if (done) g_variant_unref(done);
        g_variant_unref(ignored);
        g_variant_unref(opened);
    }
    g_clear_error(&error);
    g_object_unref(bus);
    return unlocked && !defaultKeyringLocked();
}

UnlockRequests::UnlockRequests() {
    char path[] = "/tmp/corvane-unlocks.XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return;
    log_ = path;
    monitor_ = spawn({"dbus-monitor", "--session",
                      "type='method_call',interface='org.freedesktop.Secret.Service',member='Unlock'",
                      "type='method_call',interface='org.freedesktop.DBus.Peer',member='Ping'"},
                     fd);
    ::close(fd);
    // Monitoring once it sees a call of its own.
    const auto end = Clock::now() + scaled(std::chrono::seconds(10));
    while (monitor_ > 0 && Clock::now() < end) {
        gdbusCall({"--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                   "org.freedesktop.DBus.Peer.Ping"});
        std::ifstream in(log_);
        const std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (seen.find("member=Ping") != std::string::npos) break;
    }
}

UnlockRequests::~UnlockRequests() {
    stop(monitor_);
    if (!log_.empty()) std::remove(log_.c_str());
}

int UnlockRequests::count() const {
    std::ifstream in(log_);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("member=Unlock") != std::string::npos) ++n;
    return n;
}

}  // namespace corvane::testing
