// The controller against the real daemon on loopback (isolated storage, the
// vault's in-memory store), and against a scripted daemon for the paths a
// real one cannot be made to take.

#include "app/sync/SyncDaemonController.h"
#include "app/sync/SyncHostNames.h"
#include "app/sync/tests/sync_test_support.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include <QTimeZone>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>

namespace corvane::sync {
namespace {

namespace fs = std::filesystem;
using namespace corvane::sync::testing;
using Scope = KeychainVault::GenericPasswordScope;

// A listener on a loopback-free port of our choosing, so the daemon cannot bind it.
class HeldPort {
public:
    // Binds with port 0, so the kernel picks a free port, then asks for the number with
    // getsockname. The socket stays bound and listening until release(), which is what makes a
    // daemon's own bind to that port fail with address_in_use.
    HeldPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        // The wildcard address covers every IPv4 interface, so the port is taken whichever local
        // address the daemon tries to bind.
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 1);
        // getsockname overwrites addr with the address the kernel assigned. Before this call
        // sin_port still holds the 0 that was asked for, so port_ has to be read afterwards,
        // converted from network byte order.
        socklen_t size = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &size);
        port_ = ntohs(addr.sin_port);
    }
    ~HeldPort() { release(); }
    // Can be called twice: fd_ goes back to -1, so the destructor after an explicit release() does
    // not close a descriptor number that something else may have been given since. port_ keeps its
    // value after the release.
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    std::uint32_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint32_t port_ = 0;
};

// Builds controllers whose log, retry waits, advertisements and host name come from recorders held
// by the fixture. Tests keep the controller in a local variable, so it is destroyed before these
// members; a controller stored elsewhere could outlive the recorders it reports to.
class SyncControllerTest : public corvane::testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        ensureApplication();
        KeychainVault::resetInMemoryStores();
        // With the flag cleared, a test that finds it set afterwards knows that this start ran the
        // migration, and not an earlier one.
        CorvaneStorageContext::current().standardDefaults().remove(SyncDaemonCredentials::migrationFlagKey);
        // A real advertisement must never reach an mDNS daemon of this machine.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + (testDirectory() / "no-system-bus").string()).c_str(), 1);
        launch_.stateDirectory = testDirectory() / "syncd";
        launch_.statePath = testDirectory() / "state.json";
        launch_.hostLabel = "corvane-test-controller";
        // Port 0 leaves the choice to the system, so tests read the real number from the status. A
        // test that needs a fixed port must set it here before it calls make().
        launch_.port = 0;
    }

    // Leaves makeDaemon unset, so a controller built from this set alone runs the real daemon.
    // Tests that want another daemon set makeDaemon on the returned value, or go through
    // makeScripted().
    SyncDaemonControllerServices services() {
        SyncDaemonControllerServices s;
        s.log = log_.sink();
        s.retryWait = waits_.function();
        s.makeAdvertisement = ads_.factory();
        // The ".local" ending is there to be dropped: the first test expects the service name, the
        // TXT value and the advertised host to be plain "Studio".
        s.hostName = [] { return std::string("Studio.local"); };
        return s;
    }
    std::unique_ptr<SyncDaemonController> make(SyncDaemonControllerServices s) {
        return std::make_unique<SyncDaemonController>(launch_, std::move(s));
    }
    // A controller over a scripted daemon; the test keeps a pointer to it.
    std::unique_ptr<SyncDaemonController> makeScripted(SyncDaemonControllerServices s = {}) {
        // The default argument has no log sink, which marks it as empty and has it replaced by
        // services(). A caller with its own set must therefore start from services(): a set
        // without a log would be replaced whole, with whatever else was changed in it.
        if (!s.log) s = services();
        auto daemon = std::make_unique<ScriptedDaemon>();
        // Taken before the unique_ptr is moved away. The controller's side owns the daemon from
        // then on, so the pointer is good only as long as that owner keeps it.
        scripted_ = daemon.get();
        // A lambda that captured the unique_ptr itself could not be copied, which std::function
        // demands of what it stores; the shared_ptr around it makes the capture copyable. The
        // factory can deliver once: the move leaves the inner pointer null, so a second call would
        // return null.
        auto handOver = std::make_shared<std::unique_ptr<SyncDaemonProtocol>>(std::move(daemon));
        s.makeDaemon = [handOver](const SyncDaemonLaunch&) { return std::move(*handOver); };
        return make(std::move(s));
    }

    SyncDaemonLaunch launch_;
    LogRecorder log_;
    RecordedWaits waits_;
    FakeAdvertisements ads_;
    // Not owned, and null until makeScripted() has run.
    ScriptedDaemon* scripted_ = nullptr;
};

// Used for the fingerprint, which the status may give in upper case while the TXT record carries
// it in lower case.
std::string lower(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

// Follows one real daemon from start to stop: status, log line, PIN, keychain copy, advertisement
// and pair URL are each compared with the same status, then the stop has to undo what was
// published.
TEST_F(SyncControllerTest, AStartPublishesTheDaemonItsCredentialsAndTheFallbackAdvertisement) {
    auto controller = make(services());
    controller->start();
    // The status turns before the pair reaches the keychain; the start's log line comes after both.
    ASSERT_TRUE(runUntil([&] { return controller->status().running && !log_.starting("syncd started").empty(); }));
    const SyncDaemonStatus status = controller->status();
    const std::string port = std::to_string(status.port);
    EXPECT_NE(status.port, 0u);
    // Comparing the whole vector also proves that there was one such line, so the start succeeded
    // once and without a retry.
    EXPECT_EQ(log_.starting("syncd started"),
              std::vector<std::string>{"syncd started hostname_present=true port=" + port +
                                       " pin_present=true retry_count=0"});
    EXPECT_EQ(controller->pairPin().toStdString(), status.pairPin);
    EXPECT_EQ(controller->pairPin().size(), 6);
    EXPECT_EQ(controller->pairPinExpiresAt().toSecsSinceEpoch(), static_cast<qint64>(status.pairPinExpiresAt));
    EXPECT_TRUE(controller->lastError().isNull());

    const fs::path dir = launch_.stateDirectory;
    // The certificate and the key share one keychain item, joined by a marker line. The expected
    // text is built from the files the daemon wrote, so a pair altered on its way to the keychain
    // would show.
    const auto certItem = KeychainVault::readGenericPasswordData("corvane_syncd_cert", "default", Scope::sharedAccessGroup);
    ASSERT_TRUE(certItem);
    EXPECT_EQ(std::string(certItem->begin(), certItem->end()),
              readText(dir / "cert.pem") + "\n---KEY---\n" + readText(dir / "key.pem"));
    // The stores were emptied in SetUp, so there was nothing to move; the migration counts as done
    // all the same and sets its flag.
    EXPECT_EQ(CorvaneStorageContext::current().standardDefaults().boolValue(SyncDaemonCredentials::migrationFlagKey),
              true);

    // The daemon's own responder is off, so the controller advertises it.
    ASSERT_EQ(ads_.created.size(), 1u);
    // The raw pointer is good until the service is withdrawn. The entry in created notices the
    // deletion, which is why the check after the stop asks that entry and not ad.
    FakeAdvertisement* ad = ads_.created[0];
    EXPECT_EQ(ad->domain(), "local.");
    EXPECT_EQ(ad->type(), "_halvorin._tcp.");
    EXPECT_EQ(ad->name(), "Studio");
    EXPECT_EQ(ad->port(), status.port);
    // The record is an ordered list of pairs, so this fixes the order v, fp, h as well as the
    // values.
    EXPECT_EQ(ad->txtRecord(), (platform::ZeroconfService::TxtRecord{
                                   {"v", "1"}, {"fp", lower(status.fingerprintHex)}, {"h", "Studio"}}));
    EXPECT_TRUE(ad->includesPeerToPeer());
    EXPECT_EQ(ad->publishes, 1);
    EXPECT_TRUE(log_.has("native Bonjour fallback starting port=" + port));
    EXPECT_EQ(controller->advertisedHostname(), "Studio");
    // The daemon writes its own host label into the pair URL. While the fallback advertises, the
    // controller hands out the same URL with the host replaced by the advertised name, "Studio",
    // and the rest of the query unchanged.
    EXPECT_NE(status.pairUrl.find("host=corvane-test-controller&"), std::string::npos) << status.pairUrl;
    EXPECT_EQ(controller->advertisedPairURL(), replacingHostQueryItem(status.pairUrl, "Studio"));
    EXPECT_NE(controller->advertisedPairURL().find("?host=Studio&"), std::string::npos);

    // Creating the service does not make it active; the published signal does. The test emits it
    // itself, since the fake has no network to answer for it.
    emit ad->published();
    EXPECT_TRUE(controller->nativeBonjourActive());
    EXPECT_TRUE(log_.has("native Bonjour fallback published port=" + port));

    // A new PIN brings a new status with the same port and fingerprint. As the advertisement
    // carries neither the PIN nor its expiry, it must be left in place rather than withdrawn and
    // published again.
    const QString pin = controller->pairPin();
    controller->refreshPairingPin();
    ASSERT_TRUE(runUntil([&] { return controller->pairPin() != pin; }));
    EXPECT_EQ(ads_.created.size(), 1u) << "the same service stays";

    controller->stop();
    ASSERT_TRUE(runUntil([&] { return !controller->status().running; }));
    // A stop publishes a default-constructed status, so port, PIN, URL and fingerprint go together
    // and nothing of the old session stays on show.
    EXPECT_EQ(controller->status(), SyncDaemonStatus{});
    EXPECT_EQ(controller->pairPin(), "");
    EXPECT_FALSE(controller->pairPinExpiresAt().isValid());
    EXPECT_TRUE(ads_.created[0].isNull()) << "the advertisement is withdrawn";
    EXPECT_FALSE(controller->nativeBonjourActive());
    const auto lines = log_.lines();
    // Checks the category and the level along with the text, where the other log checks here look
    // at the message alone.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogLine& l) {
        return l.message == "syncd shutdown requested" && l.category == "sync-lifecycle" &&
               l.level == AppLogLevel::notice;
    }));
}

// Four attempts in all: the first and three retries, after waits of 5, 15 and 45 seconds. The
// waits are recorded rather than slept through, and the error is published once the last retry has
// failed too.
TEST_F(SyncControllerTest, AHeldPortIsRetriedThreeTimesThenReported) {
    HeldPort held;
    launch_.port = held.port();
    auto controller = make(services());
    controller->start();
    ASSERT_TRUE(runUntil([&] { return !controller->lastError().isNull(); }));
    EXPECT_EQ(controller->lastError(), "Sync daemon failed to start (address_in_use).");
    EXPECT_EQ(waits_.seconds(), (std::vector<int>{5, 15, 45}));
    // Common tail of the retry lines and the final line. It ends at "detail=" because the text
    // after that is the system's own wording; the comparisons below are therefore prefix checks.
    const std::string diagnostics = " error_kind=address_in_use port=" + std::to_string(held.port()) +
                                    " daemon_running=false cert_present=true key_present=true secret_present=true"
                                    " keychain_restore_failed=false detail=";
    const auto retries = log_.starting("syncd start failed; ");
    ASSERT_EQ(retries.size(), 3u);
    const int backoff[] = {5, 15, 45};
    for (int i = 0; i < 3; ++i) {
        // rfind with position 0 can match at the very start only, so a result of 0 means "begins
        // with". The retries count from 1 in the log, so i = 0 gives retry_attempt=1 with
        // backoff_seconds=5.
        EXPECT_EQ(retries[i].rfind("syncd start failed; retry_attempt=" + std::to_string(i + 1) +
                                       " max_retries=3 attempts_total=4 backoff_seconds=" +
                                       std::to_string(backoff[i]) + diagnostics,
                                   0),
                  0u)
            << retries[i];
    }
    const auto final = log_.starting("syncd start failed after retries");
    ASSERT_EQ(final.size(), 1u);
    // The total is the sum of the three waits: 5 + 15 + 45 = 65.
    EXPECT_EQ(final[0].rfind("syncd start failed after retries max_retries=3 attempts_total=4 "
                             "retry_backoff_total_seconds=65" + diagnostics, 0),
              0u)
        << final[0];
    EXPECT_FALSE(controller->status().running);
    EXPECT_TRUE(ads_.created.empty());
}

TEST_F(SyncControllerTest, QuittingDuringARetryWaitDoesNotSitItOut) {
    HeldPort held;
    launch_.port = held.port();
    // Each wait would last an hour, so this test can end in reasonable time only if the shutdown
    // interrupts the wait.
    RecordedWaits longWaits(std::chrono::hours(1));
    std::atomic<bool> waiting{false};
    // Called from inside the controller's wait while the test's thread polls the flag, hence the
    // atomic.
    longWaits.onWait = [&](int) { waiting = true; };
    auto s = services();
    s.retryWait = longWaits.function();
    auto controller = make(std::move(s));
    controller->start();
    // The stop has to arrive while the controller is inside the wait; sent earlier, it would not
    // exercise the cancelling.
    ASSERT_TRUE(runUntil([&] { return waiting.load(); }));
    controller->stop();
    controller.reset();  // runs the queued shutdown, then returns
    // One recorded wait of 5 seconds shows that the sequence ended in its first wait and did not
    // go on to the 15 second one. A cancelled sequence is logged as cancelled and not as a failure
    // after retries.
    EXPECT_EQ(longWaits.seconds(), std::vector<int>{5});
    EXPECT_TRUE(log_.has("syncd start retries cancelled by shutdown retry_attempt=1"));
    EXPECT_TRUE(log_.has("syncd shutdown requested"));
    EXPECT_FALSE(log_.has("syncd start failed after retries"));
}

TEST_F(SyncControllerTest, AnAccountBoundDuringRetriesReachesTheDaemonAfterTheStartSequence) {
    HeldPort held;
    launch_.port = held.port();
    RecordingDaemon* daemon = nullptr;
    std::atomic<bool> waiting{false};
    // Holds the start sequence inside its first wait until the account is bound, so the binding is
    // sure to fall in the middle of the retries and does not depend on timing.
    std::promise<void> bound;
    std::shared_future<void> boundSignal = bound.get_future().share();
    // Only the first wait, index 0, blocks. The later ones return at once, so the remaining three
    // attempts run through without help from the test.
    waits_.onWait = [&](int index) {
        if (index != 0) return;
        waiting = true;
        boundSignal.wait();
    };
    auto s = services();
    // Wraps the real daemon in one that records its calls. The pointer is set before the first
    // start can fail, so it is valid once waiting has turned true.
    s.makeDaemon = [&](const SyncDaemonLaunch& l) {
        auto made = std::make_unique<RecordingDaemon>(l);
        daemon = made.get();
        return made;
    };
    auto controller = make(std::move(s));
    controller->start();
    ASSERT_TRUE(runUntil([&] { return waiting.load(); }));
    controller->publisherAccountBinding()->bind(" abc\n");
    bound.set_value();
    // Four failed starts and then the account make five calls. The account does not cut in between
    // two attempts, and the surrounding blanks of " abc\n" are gone by the time it reaches the
    // daemon.
    ASSERT_TRUE(runUntil([&] { return daemon->calls().size() == 5; }));
    EXPECT_EQ(daemon->calls(),
              (std::vector<std::string>{"start", "start", "start", "start", "setPublisherAccountId(abc)"}));

    // With the port free again the same controller and the same daemon start on it. The account
    // handed over before is still in force, as the pair URL shows, and is not sent a second time.
    held.release();
    controller->start();
    ASSERT_TRUE(runUntil([&] { return controller->status().running; }));
    EXPECT_NE(controller->status().pairUrl.find("&account=abc"), std::string::npos) << controller->status().pairUrl;
    EXPECT_TRUE(controller->lastError().isNull()) << "a successful start clears the failure";

    // An account of blanks alone counts as no account. The start above was the sixth call, so the
    // two bindings are the seventh and eighth, at indexes 6 and 7.
    controller->publisherAccountBinding()->bind(" \n");
    controller->setPublisherAccountIdTrimming("\txyz \n");
    ASSERT_TRUE(runUntil([&] { return daemon->calls().size() == 8; }));
    EXPECT_EQ(daemon->calls()[6], "setPublisherAccountId(none)");
    EXPECT_EQ(daemon->calls()[7], "setPublisherAccountId(xyz)");
}

// One controller goes through a series of failures. Each step relies on the lastError the step
// before it left behind, so the order of the blocks matters.
TEST_F(SyncControllerTest, ScriptedDaemonErrorsEndInTheLastError) {
    auto controller = makeScripted();
    const SyncDaemonStatus running = runningStatus(4242, "ab");
    scripted_->onRefreshPin = [] () -> SyncDaemonStatus { throw SyncDaemonFfiError(SyncDaemonFfiError::NotRunning{}); };
    controller->refreshPairingPin();
    ASSERT_TRUE(runUntil([&] { return !controller->lastError().isNull(); }));
    EXPECT_EQ(controller->lastError(), "daemon is not running");

    // Already running: the current status is shown and the failure stays.
    scripted_->onStart = [] () -> SyncDaemonStatus { throw SyncDaemonFfiError(SyncDaemonFfiError::AlreadyRunning{}); };
    // The status is asked for because the refused start returned none. The lambda keeps its own
    // copy of it.
    scripted_->onStatus = [running] { return running; };
    controller->start();
    ASSERT_TRUE(runUntil([&] { return controller->status().running; }));
    EXPECT_EQ(controller->status(), running);
    // The status carries the expiry as whole seconds since the epoch; the controller turns it into
    // a UTC date and time.
    EXPECT_EQ(controller->pairPinExpiresAt(), QDateTime::fromSecsSinceEpoch(1'900'000'000, QTimeZone::utc()));
    EXPECT_EQ(controller->lastError(), "daemon is not running");

    // Other start errors are not retried.
    scripted_->onStart = [] () -> SyncDaemonStatus { throw SyncDaemonFfiError(SyncDaemonFfiError::Io{"disk full"}); };
    controller->start();
    ASSERT_TRUE(runUntil([&] { return controller->lastError() == "io error: disk full"; }));
    // The worker may log it just after the error is published.
    EXPECT_TRUE(runUntil([&] { return log_.has("syncd start failed error_kind=io"); }));
    EXPECT_TRUE(waits_.seconds().empty());

    // A reset the daemon refuses does not restart it.
    scripted_->onRegenerate = [] { throw SyncDaemonFfiError(SyncDaemonFfiError::Io{"busy"}); };
    controller->regenerateCredentials();
    ASSERT_TRUE(runUntil([&] { return controller->lastError() == "io error: busy"; }));

    // A failed shutdown still publishes the empty status; the failure text stays.
    scripted_->onShutdown = [] { throw SyncDaemonFfiError(SyncDaemonFfiError::Io{"gone"}); };
    controller->stop();
    ASSERT_TRUE(runUntil([&] { return !controller->status().running; }));
    EXPECT_EQ(controller->pairPin(), "");
    EXPECT_EQ(controller->lastError(), "io error: busy");
    // The list also proves what did not happen: no second start follows the io error, and no start
    // follows the refused regenerate.
    EXPECT_EQ(scripted_->calls(), (std::vector<std::string>{"refreshPin", "start", "status", "start", "regenerate",
                                                             "shutdown"}));
}

// The daemon object cannot be made (say its folder cannot be written): the
// reason is published for the pairing panel; a start, a PIN refresh or a
// reset each try again and say so when it still fails; a stop still ends
// (the delete-all waits for it); once the daemon can be made, a start makes
// it, hands it the account bound meanwhile and starts it.
TEST_F(SyncControllerTest, ADaemonThatCannotBeMadeIsReportedAndTriedAgain) {
    // fetch_sub returns the value from before the subtraction: the calls see 2, then 1, and throw;
    // the third sees 0 and gets the daemon.
    std::atomic<int> refusals{2};
    std::atomic<int> tries{0};
    auto daemon = std::make_unique<ScriptedDaemon>();
    ScriptedDaemon* scripted = daemon.get();
    scripted->onStart = [] { return runningStatus(4242, "ab"); };
    auto handOver = std::make_shared<std::unique_ptr<SyncDaemonProtocol>>(std::move(daemon));
    auto s = services();
    s.makeDaemon = [&, handOver](const SyncDaemonLaunch&) -> std::unique_ptr<SyncDaemonProtocol> {
        ++tries;
        if (refusals.fetch_sub(1) > 0) throw std::runtime_error("cannot create the syncd folder: permission denied");
        return std::move(*handOver);
    };
    auto controller = make(std::move(s));
    // No start has been asked for yet: the first attempt comes from constructing the controller,
    // and its reason is kept in setUpFailure, apart from lastError.
    ASSERT_TRUE(runUntil([&] { return !controller->setUpFailure().isNull(); }));
    EXPECT_EQ(controller->setUpFailure(), "cannot create the syncd folder: permission denied");
    EXPECT_TRUE(log_.has("syncd daemon could not be created: cannot create the syncd folder: permission denied"));

    // There is no daemon to take the account yet. It has to be kept and must not count as a reason
    // to try again, which the number of tries checks below.
    controller->setPublisherAccountId(std::string("acct-1"));
    controller->refreshPairingPin();
    // The refresh makes the second attempt, which is refused as well. lastError gets a general
    // sentence, while the exact reason stays with setUpFailure.
    ASSERT_TRUE(runUntil([&] { return controller->lastError() == "Sharing could not start."; }));
    bool stopped = false;
    controller->stopThen([&] { stopped = true; });
    ASSERT_TRUE(runUntil([&] { return stopped; }));
    EXPECT_EQ(tries.load(), 2);  // at first, and for the PIN refresh; a stop or an account only wait for one
    EXPECT_FALSE(controller->status().running);

    controller->start();
    ASSERT_TRUE(runUntil([&] { return controller->status().running; }));
    EXPECT_TRUE(controller->setUpFailure().isNull());
    EXPECT_TRUE(controller->lastError().isNull());
    EXPECT_EQ(tries.load(), 3);
    // The account bound while there was no daemon goes in ahead of the start. The refresh and the
    // stop asked for earlier are not replayed on the new daemon.
    EXPECT_EQ(scripted->calls(), (std::vector<std::string>{"setPublisherAccountId(acct-1)", "start"}));
}

// After a reset the keychain's old pairing must not come back, not even
// from the default scope or the older services.
TEST_F(SyncControllerTest, AResetStartsWithoutRestoringTheOldPairing) {
    auto controller = makeScripted();
    // Plants four secrets: two services, each in two scopes. Clearing one place alone would leave
    // the others for a later restore to find.
    for (const char* service : {"corvane_syncd_secret", "halvorin_syncd_secret"}) {
        for (Scope scope : {Scope::sharedAccessGroup, Scope::defaultAccessGroup}) {
            KeychainVault::writeGenericPasswordData(service, "default", {'o', 'l', 'd'}, scope,
                                                    KeychainVault::GenericPasswordAccessibility::whenUnlocked);
        }
    }
    SyncDaemonStatus running = runningStatus(4242, "ab");
    scripted_->onStart = [running] { return running; };
    controller->regenerateCredentials();
    ASSERT_TRUE(runUntil([&] { return controller->status().running; }));
    // The start follows the reset by itself; the test asks for the reset alone.
    EXPECT_EQ(scripted_->calls(), (std::vector<std::string>{"regenerate", "start"}));
    // The scripted start does no more than return a status, so a secret file here could only have
    // been written by a restore from the keychain.
    EXPECT_FALSE(fs::exists(launch_.stateDirectory / "shared_secret.txt"));
    for (const char* service : {"corvane_syncd_secret", "halvorin_syncd_secret"}) {
        for (Scope scope : {Scope::sharedAccessGroup, Scope::defaultAccessGroup}) {
            EXPECT_EQ(KeychainVault::readGenericPasswordData(service, "default", scope), std::nullopt) << service;
        }
    }
}

// Changes the reported status step by step and refreshes the PIN to publish it, then checks
// whether the fallback service was kept, replaced or withdrawn. The entries in created add up over
// the test, so index 0, 1 and 2 are the successive services.
TEST_F(SyncControllerTest, TheFallbackAdvertisementFollowsEveryStatus) {
    auto controller = makeScripted();
    SyncDaemonStatus status = runningStatus(4242, "ab12");
    // The script reads the status on the controller's queue, which can still
    // be reading it when a step below already sees its outcome.
    std::mutex statusLock;
    auto reported = [&] {
        std::lock_guard lock(statusLock);
        return status;
    };
    // The test's thread is the sole writer of status, so its own reads further down need no lock;
    // the writes do, because reported() may be copying the status at the same moment.
    auto change = [&](const std::function<void(SyncDaemonStatus&)>& edit) {
        std::lock_guard lock(statusLock);
        edit(status);
    };
    scripted_->onStart = reported;
    scripted_->onRefreshPin = reported;
    change([](SyncDaemonStatus& s) { s.pairPinExpiresAt = 0; });
    controller->start();
    ASSERT_TRUE(runUntil([&] { return controller->status().running; }));
    EXPECT_FALSE(controller->pairPinExpiresAt().isValid()) << "0 is no expiry";
    // The number of calls is cumulative and includes the start, so the first refresh waits for 2.
    // The count comes first because a refresh that changes nothing would pass the status
    // comparison before it had run at all.
    auto refreshed = [&](std::size_t calls) {
        controller->refreshPairingPin();
        return runUntil([&] { return scripted_->calls().size() == calls; }) &&
               runUntil([&] { return controller->status() == status; });
    };
    ASSERT_TRUE(refreshed(2));
    // The second status equals the first, so neither a new service nor a second log line may
    // appear.
    EXPECT_EQ(ads_.created.size(), 1u);
    EXPECT_EQ(log_.starting("native Bonjour fallback starting").size(), 1u);

    // A new fingerprint replaces the service; the TXT value is lower case.
    change([](SyncDaemonStatus& s) { s.fingerprintHex = "ABCDEF"; });
    ASSERT_TRUE(refreshed(3));
    ASSERT_EQ(ads_.created.size(), 2u);
    EXPECT_TRUE(ads_.created[0].isNull());
    FakeAdvertisement* ad = ads_.created[1];
    EXPECT_EQ(ad->txtRecord()[1], (std::pair<std::string, std::string>{"fp", "abcdef"}));

    // An empty error map still yields a message for the user, and zeros for the domain and the
    // code in the log.
    emit ad->didNotPublish({});
    EXPECT_EQ(controller->nativeBonjourError(), "Local discovery could not start.");
    EXPECT_TRUE(log_.has("native Bonjour fallback failed domain=0 code=0"));
    emit ad->renamed("Studio #2");
    EXPECT_TRUE(log_.has("native Bonjour fallback renamed name=Studio #2"));

    // The daemon's own responder takes over: the fallback goes, its error stays.
    change([](SyncDaemonStatus& s) { s.mdnsActive = true; });
    ASSERT_TRUE(refreshed(4));
    EXPECT_TRUE(ads_.created[1].isNull());
    EXPECT_FALSE(controller->nativeBonjourActive());
    EXPECT_EQ(controller->nativeBonjourError(), "Local discovery could not start.");
    // With the responder active the host name is the daemon's, and its pair URL is handed out as
    // it is, with no host replaced.
    EXPECT_EQ(controller->advertisedHostname(), "halvorin-Studio");
    EXPECT_EQ(controller->advertisedPairURL(), status.pairUrl);

    // A new attempt clears the error; a stopped service is no longer active.
    change([](SyncDaemonStatus& s) { s.mdnsActive = false; });
    // Going back to the fallback makes a third service; the earlier ones are not brought back to
    // life.
    ASSERT_TRUE(refreshed(5));
    ASSERT_EQ(ads_.created.size(), 3u);
    EXPECT_TRUE(controller->nativeBonjourError().isNull());
    emit ads_.created[2]->published();
    EXPECT_TRUE(controller->nativeBonjourActive());
    emit ads_.created[2]->stopped();
    EXPECT_FALSE(controller->nativeBonjourActive());
    EXPECT_TRUE(log_.has("native Bonjour publisher stopped"));
}

// Uses the real advertisement against the bus address set in SetUp, which points to a socket that
// is not there, so the failure comes from the platform client and not from a fake's signal.
TEST_F(SyncControllerTest, WithoutAnMdnsDaemonTheRealAdvertisementReportsItsFailure) {
    auto s = services();
    // Starting from services() keeps the log sink set, so makeScripted() takes this set as it is
    // and the null factory survives.
    s.makeAdvertisement = nullptr;  // the Avahi client, with no system bus to reach
    auto controller = makeScripted(std::move(s));
    scripted_->onStart = [] { return runningStatus(4242, "ab"); };
    controller->start();
    ASSERT_TRUE(runUntil([&] { return !controller->nativeBonjourError().isNull(); }));
    EXPECT_EQ(controller->nativeBonjourError(), "Local discovery could not start.");
    EXPECT_FALSE(controller->nativeBonjourActive());
    EXPECT_TRUE(log_.has("native Bonjour fallback failed domain=1 code=-"));
}

}  // namespace
}  // namespace corvane::sync
