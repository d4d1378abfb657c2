// Delete-all against a real Secret Service and the real LAN daemon (run under
// scripts/with-keyring: a private session bus, an unlocked gnome-keyring and a
// throw-away HOME, whose production storage the process uses): items of both
// services, the daemon's own items and every file kind go, the live leases
// stay, the daemon's port closes, and the page quits with 0 after the alert.

#include "app/LaunchLease.h"
#include "app/screens/settings/PrivacySettingsPage.h"
#include "app/screens/settings/tests/settings_test_support.h"
#include "app/sync/SyncDaemonController.h"
#include "shared/shell/KeychainVault.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "testing/private_keyring.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

namespace corvane {
namespace {
namespace fs = std::filesystem;
using Scope = KeychainVault::GenericPasswordScope;

using testing::application;

// The daemon's start and the keyring answer through other processes.
template <class F>
bool eventuallyAcrossProcesses(F done) {
    return testing::eventually(done, std::chrono::seconds(60));
}

// Returns what the command wrote to its standard output, read in blocks until the end. It is empty
// both when the command prints nothing and when the pipe cannot be opened; the exit status is not
// passed on, so callers judge by the text.
std::string output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// What secret-tool finds for one service, attributes included.
std::string search(const std::string& service) {
    // secret-tool writes part of its answer to standard error, hence the redirection. An error
    // message would also make the result non-empty, so an empty string means that nothing was
    // found and nothing was complained about.
    return output("secret-tool search --all service " + service + " 2>&1");
}

// Tries a real TCP connection to the loopback address, so the answer comes from the system's view
// of the port and not from what the controller reports about itself.
bool accepts(std::uint32_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    ::close(fd);
    return connected;
}

// The content does not matter, only that the file is there. The parent folders are made first
// because ofstream does not create them.
void putFile(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Lists files and leaves out directories, so empty folders that remain after the wipe do not count
// as leftovers. A folder that is gone gives an empty set, an expected outcome after the wipe.
std::set<fs::path> filesBelow(const fs::path& folder) {
    std::set<fs::path> out;
    std::error_code ec;
    if (!fs::exists(folder, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_directory()) out.insert(it->path());
    return out;
}

// Stands where the multicast advertisement would be: the daemon gets an object to publish and
// stop, and nothing goes out on the network.
class SilentAdvertisement final : public platform::ZeroconfService {
public:
    using ZeroconfService::ZeroconfService;
    void publish() override {}
    void stop() override {}
};

// Fills the relay publisher's place in the services with calls that do nothing, so no relay
// traffic joins in.
class NoPublisher final : public RelayPublisher {
public:
    void bindAccount(const std::optional<std::string>&) override {}
    void start() override {}
    void stop() override {}
};

TEST(PrivacyDeleteAllKeyringTest, RealKeyringAndDaemonLeaveOnlyTheLiveLeases) {
    // The text is the reason why no private keyring can be used. Skipping matters here, because
    // the case deletes keyring entries and files for real and must not do so in an ordinary
    // session.
    if (const auto why = testing::usePrivateKeyringStorage(); !why.empty()) GTEST_SKIP() << why;
    const auto& context = CorvaneStorageContext::current();
    // The storage context is shared by the whole process, so another case run before this one
    // could have left an isolated context behind, with other paths than the ones to be wiped.
    ASSERT_EQ(context.mode(), CorvaneStorageContext::Mode::production) << "run this case alone";
    application();

    // The daemon as the program runs it, on a free port and without multicast.
    auto launch = sync::SyncDaemonLaunch::fromStorageContext(context, "Studio.local");
    // Port 0 lets the system pick a free one; the real number is read from the status once the
    // daemon runs.
    launch.port = 0;
    sync::SyncDaemonControllerServices daemonServices;
    daemonServices.log = [](AppLogLevel, const std::string&, const std::string&) {};
    daemonServices.hostName = [] { return std::string("Studio.local"); };
    daemonServices.makeAdvertisement = [](const std::string& domain, const std::string& type,
                                          const std::string& name, std::uint16_t port) {
        return std::unique_ptr<platform::ZeroconfService>(new SilentAdvertisement(domain, type, name, port));
    };
    sync::SyncDaemonController daemon(launch, std::move(daemonServices));
    daemon.start();
    ASSERT_TRUE(eventuallyAcrossProcesses([&] { return daemon.status().running; }));
    // Kept in a variable because the same port is tried again after the wipe, when the daemon has
    // stopped.
    const std::uint32_t port = daemon.status().port;
    ASSERT_NE(port, 0u);
    // Shows that the port was open to begin with, so the refused connection at the end proves that
    // it was closed.
    ASSERT_TRUE(accepts(port));
    // The status turns before the daemon's secret reaches the keyring.
    ASSERT_TRUE(eventuallyAcrossProcesses([] { return !search("corvane_syncd_secret").empty(); }));

    // Items of both services, a provider's key and someone else's item.
    ProviderStore store;
    ProviderInit api;
    api.kind = ProviderKind::api;
    api.displayName = "OpenRouter";
    api.slug = "openrouter";
    api.vaultKey = "openrouter_api_key";  // also a fixed name: deleted once
    ProviderInit other = api;
    // The copy would otherwise share its id with the first provider. With its own id, slug and
    // vault key it stands for a provider whose key is not among the fixed names.
    other.id = QUuid::createUuid();
    other.slug = "custom";
    other.vaultKey = "custom_api_key";
    store.setProviders({Provider(api), Provider(other)});
    KeychainVault::write("openrouter_api_key", "sk-or");
    KeychainVault::write("custom_api_key", "sk-c");
    // No provider in the store names this key, so the wipe has to find it without going through
    // the providers.
    KeychainVault::write("claude_ai_session_cookie", "c");
    const std::vector<std::uint8_t> bytes{'v'};
    KeychainVault::writeGenericPasswordData("dev.fennory.corvane.shared", "device-identity", bytes,
                                            Scope::sharedAccessGroup,
                                            KeychainVault::GenericPasswordAccessibility::whenUnlocked);
    KeychainVault::writeGenericPasswordData("dev.fennory.corvane", "older", bytes, Scope::defaultAccessGroup,
                                            KeychainVault::GenericPasswordAccessibility::whenUnlocked);
    // Not text: listing by secrets would skip it.
    KeychainVault::writeGenericPasswordData("dev.fennory.corvane.shared", "binary", {0xff, 0xfe, 0x00},
                                            Scope::sharedAccessGroup,
                                            KeychainVault::GenericPasswordAccessibility::whenUnlocked);
    // The witness for the keyring: an item under another program's service name, which must still
    // be found after the wipe.
    output("printf keep | secret-tool store --label=other service other.app account someone");
    // Without these two checks, the empty searches after the wipe would also pass if the writes
    // above had never worked.
    ASSERT_FALSE(search("dev.fennory.corvane").empty());
    ASSERT_FALSE(search("dev.fennory.corvane.shared").empty());

    // Every file kind: each planned folder and file, the leases, crash files,
    // the preference suites through their own writer, and a file not ours.
    const LeasePaths leases = LeasePaths::standard();
    // Taken from the program's own plan, so a folder or file added to it later gets a test file
    // here without a change to this case.
    const auto plan = settings::LocalDataWipePlan::standard(context, {}, {});
    for (const auto& folder : plan.folders) putFile(folder / "data.json");
    for (const auto& file : plan.files) putFile(file);
    const fs::path support = context.applicationSupportURL({std::string(CorvaneStorageContext::programFolderName)});
    putFile(support / "crashes" / "crash-1.json");
    putFile(leases.foreground);
    putFile(leases.producer);
    context.standardDefaults().setBool(QStringLiteral("halvorin.crashReporting.optIn"), true);
    // Lies in application support under a folder with the program's name, so it would be lost if
    // the wipe removed more than the planned paths.
    const fs::path foreign = context.applicationSupportURL({"Corvane", "someone-else.json"});
    putFile(foreign);
    // The daemon has made its own folder by now, so its files are part of what has to go.
    ASSERT_TRUE(fs::exists(support / "syncd"));

    NoPublisher publisher;
    ScreenServices services;
    services.store = &store;
    services.relayPublisher = &publisher;
    services.syncDaemon = &daemon;
    // Empty until the page asks to quit, which keeps "has not quit" apart from "quit with status
    // 0".
    std::optional<int> quitStatus;
    PrivacySettingsPage page(services, nullptr, [&](int status) { quitStatus = status; });
    QString title, message;
    QObject::connect(&page, &PrivacySettingsPage::wipeFinished, [&](const QString& t, const QString& m) {
        title = t;
        message = m;
    });
    // Enters after the confirmation, so no question has to be answered first.
    page.deleteAllConfirmed();
    ASSERT_TRUE(eventuallyAcrossProcesses([&] { return !title.isEmpty(); }));

    EXPECT_TRUE(title.startsWith(QStringLiteral("All local Corvane data deleted"))) << title.toStdString();
    EXPECT_EQ(message, QStringLiteral("Local snapshots, caches, and Corvane keyring entries were removed."));
    EXPECT_FALSE(daemon.status().running);
    // The controller's word and a real connection attempt are both checked: the status alone could
    // turn while the port still answered.
    EXPECT_FALSE(accepts(port));
    for (const char* service : {"dev.fennory.corvane", "dev.fennory.corvane.shared", "corvane_syncd_cert",
                                "corvane_syncd_secret", "corvane_syncd_fp"})
        EXPECT_TRUE(search(service).empty()) << service;  // not printed: it would show the secrets
    EXPECT_NE(search("other.app"), "");
    const std::set<fs::path> kept{leases.foreground, leases.producer};
    std::set<fs::path> left;
    // merge() keeps a path once, so planned folders that lie inside one another do no harm.
    // Comparing whole sets catches both a file left behind and a lease that was deleted.
    for (const auto& folder : plan.folders) left.merge(filesBelow(folder));
    EXPECT_EQ(left, kept);
    for (const auto& file : plan.files) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(foreign));

    // Checked before the alert is answered: the data is already gone, but the page must not quit
    // until the user has seen the result.
    EXPECT_FALSE(quitStatus);
    auto* alert = page.findChild<QMessageBox*>(QStringLiteral("settings-privacy-delete-result"));
    ASSERT_NE(alert, nullptr);
    alert->button(QMessageBox::Ok)->click();
    // The result of the wait is not needed: if the time runs out, the optional is still empty and
    // the comparison with 0 fails.
    testing::eventually([&] { return quitStatus.has_value(); }, std::chrono::seconds(20));
    EXPECT_EQ(quitStatus, 0);
    // Searched once more after the quit request, so an entry written back in the meantime would be
    // noticed.
    EXPECT_TRUE(search("dev.fennory.corvane").empty());
}

}  // namespace
}  // namespace corvane
