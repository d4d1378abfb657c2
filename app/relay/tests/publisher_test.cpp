/*
 * Drives the snapshot publisher against a fake HTTPS relay and checks what is uploaded, logged and
 * kept as status. Publications run in the background, so the tests request one by publishNow or by
 * firing a timer by hand, then call waitForPublications before they look at results. The fixture
 * holds what the publisher works from, such as the state file, the pairing secret and the
 * sessions, and tests change these between publications. The two cases marked DISABLED_ are meant
 * for child processes, because finishing the background work and being without a network affect a
 * whole process.
 */
#include "app/relay/tests/relay_test_support.h"

#include "app/relay/RelayAccountIdentity.h"
#include "shared/bindings/CoreFunctions.h"
#include "platform/base/background_work.h"
#include "shared/kit/VisualKit.h"
#include "shared/store/PersistedState.h"
#include "shared/store/UsageTruthAdapter.h"
#include "shared/store/PersistenceCoordinator.h"
#include "testing/child_case.h"
#include "testing/damaged_files.h"
#include "testing/event_wait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace corvane::relay {
namespace {

using testing::RelayPublisherFixture;
using namespace std::chrono_literals;

// Adds a relay that goes quiet at a chosen stage. The handshake stage uses a bare socket, the
// other two a scripted answer of the fixture's server. Both descriptors stay open until TearDown:
// closing them earlier would end the upload with a broken connection instead of leaving it
// waiting.
class CloudSnapshotPublisherTest : public RelayPublisherFixture {
protected:
    // What the relay does once the upload has reached it.
    enum class Silence {
        handshake,  // takes the connection and never speaks TLS
        answer,     // reads the request and never answers
        body,       // sends the status line and headers, then stalls
    };

    // Points the publisher at a relay that falls silent as `silence` says
    // and starts a publication; returns once the upload has reached it.
    std::unique_ptr<CloudSnapshotPublisher> publishIntoSilence(Silence silence) {
        // A copy of the services, changed before the publisher is built from it.
        auto services = this->services();
        if (silence == Silence::handshake) {
            listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
            EXPECT_EQ(::listen(listener_, 4), 0);
            // The address was bound with port zero, which lets the kernel choose a free port.
            // getsockname writes the chosen one back into `address`, in network byte order, hence
            // the ntohs below.
            EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
            const QString base = QStringLiteral("https://127.0.0.1:%1/").arg(ntohs(address.sin_port));
            services.baseURL = [base] { return QUrl(base); };
        } else {
            // A minute is far beyond the half second the tests allow for a stop, so an upload that
            // ends in time cannot have ended by being answered.
            corvane::testing::ScriptedResponse silent = corvane::testing::ScriptedResponse::text(204, "");
            silent.delay = std::chrono::minutes(1);
            if (silence == Silence::body) {
                silent = corvane::testing::ScriptedResponse::text(200, "");
                // The first chunk leaves at once, which takes the upload past the headers and into
                // the body; the second holds the body open.
                silent.chunks = {{"{", 0ms}, {"}", std::chrono::minutes(1)}};
            }
            relay.server.onHandler("POST", "/v1/snapshot/put",
                                   [silent](const corvane::testing::RecordedRequest&) { return silent; });
        }
        auto publisher = std::make_unique<CloudSnapshotPublisher>(services);
        publisher->bindAccount("5b3c2a10-7d4e-4f6a-9b1c-2d3e4f5a6b7c");
        publisher->publishNow();
        // The publication hops to the GUI thread before it uploads.
        const auto reached = [&] {
            // The server counts requests, but the bare socket has no server behind it. There a
            // poll with a zero timeout asks whether a connection is waiting to be accepted; it
            // must not block, because this runs on the GUI thread that the publication still
            // needs.
            if (silence != Silence::handshake) return relay.server.requestCount() > 0;
            pollfd waiting{listener_, POLLIN, 0};
            return ::poll(&waiting, 1, 0) == 1;
        };
        EXPECT_TRUE(corvane::testing::runEventsUntil(reached, 5s)) << "the upload never reached the relay";
        // The kernel completes the TCP connection before it is accepted, so the client may already
        // be waiting for the TLS handshake. The accepted descriptor is kept, and nothing is read
        // from it or written to it.
        if (silence == Silence::handshake) accepted_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        // The upload is still running when the publisher is handed over, and ending it is left to
        // the caller.
        return publisher;
    }

    // Descriptors that were not opened are still -1 and are skipped. The sockets are closed before
    // the base class takes down the rest.
    void TearDown() override {
        if (accepted_ >= 0) ::close(accepted_);
        if (listener_ >= 0) ::close(listener_);
        RelayPublisherFixture::TearDown();
    }

    int listener_ = -1;
    int accepted_ = -1;
};

TEST_F(CloudSnapshotPublisherTest, TheFirstRequestFollowsFiveSecondsAfterStartThroughTheDebounce) {
    auto publisher = makePublisher();
    publisher->start();
    EXPECT_TRUE(publisher->isObserving());
    EXPECT_TRUE(logged(AppLogLevel::info, "cloud snapshot publisher started"));
    // The intervals are read from the timers and the timers are fired by hand, so the five and two
    // seconds are not waited out.
    QTimer& first = publisher->firstRequestTimer();
    EXPECT_TRUE(first.isActive() && first.isSingleShot());
    EXPECT_EQ(first.interval(), 5000);
    EXPECT_TRUE(publisher->safetyTimer().isActive());
    EXPECT_FALSE(publisher->safetyTimer().isSingleShot());
    // 600,000 ms are ten minutes; this timer repeats, unlike the other two.
    EXPECT_EQ(publisher->safetyTimer().interval(), 600'000);
    EXPECT_FALSE(publisher->debounceTimer().isActive());

    fire(first);
    QTimer& debounce = publisher->debounceTimer();
    EXPECT_TRUE(debounce.isActive() && debounce.isSingleShot()) << "the first request passes the debounce";
    EXPECT_EQ(debounce.interval(), 2000);
    // Firing the first timer only arms the debounce. The upload belongs to the second timer.
    EXPECT_TRUE(relay.uploads().empty());
    fire(debounce);
    publisher->waitForPublications();

    const auto uploads = relay.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].signatureValid);
    EXPECT_TRUE(uploads[0].fiveStringMembers);
    ASSERT_TRUE(uploads[0].envelope);
    EXPECT_EQ(uploads[0].envelope->writerHostname, "desk.local");
    EXPECT_EQ(uploads[0].envelope->writerFingerprintHex, "0a1b2c3d");
    EXPECT_EQ(uploads[0].body["account_id"], "5b3c2a10-7d4e-4f6a-9b1c-2d3e4f5a6b7c");
    EXPECT_EQ(uploads[0].body["writer_fingerprint"], "0a1b2c3d");
    // The expected key is derived from the pairing secret here too, so the test compares
    // derivations and holds no literal key.
    EXPECT_EQ(uploads[0].body["relay_auth_key"], CloudSnapshotRelayConfig::deriveAuthKeyHex(testing::pairingSecret()));
    // The account id stands both in the outer body and inside the sealed state, and the two must
    // agree.
    EXPECT_EQ(uploads[0].plaintext["sync"]["publisherRelayAccountId"], "5b3c2a10-7d4e-4f6a-9b1c-2d3e4f5a6b7c");
    EXPECT_TRUE(uploads[0].plaintext.contains("mobileSnapshotV3")) << "the core back-filled the carrier";
    EXPECT_TRUE(publisher->lastWriteAt());
    EXPECT_EQ(publisher->carrierLimitation(), std::nullopt);
    EXPECT_EQ(storedAccountId(), "5b3c2a10-7d4e-4f6a-9b1c-2d3e4f5a6b7c");
    EXPECT_EQ(countLogged(AppLogLevel::notice, "relay snapshot publish completed: "), 1);
    // The ids handed to the daemon are collected in order; the last one is what it holds now.
    EXPECT_EQ(daemonAccountIds.back(), std::optional<std::string>("5b3c2a10-7d4e-4f6a-9b1c-2d3e4f5a6b7c"));
}

TEST_F(CloudSnapshotPublisherTest, ABurstOfSignalsYieldsOnePublicationAfterTheLast) {
    auto publisher = makePublisher();
    publisher->start();
    // Stopped so that the notifications are the only thing that can arm the debounce.
    publisher->firstRequestTimer().stop();
    for (int i = 0; i < 3; ++i) notifications.post(providerStateCommittedNotification);
    notifications.post(kCorvaneRefreshIntervalChanged);
    QCoreApplication::processEvents();
    EXPECT_TRUE(publisher->debounceTimer().isActive());
    // A signal that comes while the debounce is already running must not lead to a second upload.
    // Three, one and one make five signals for the single publication checked below.
    notifications.post(providerStateCommittedNotification);
    QCoreApplication::processEvents();
    fire(publisher->debounceTimer());
    publisher->waitForPublications();
    EXPECT_EQ(relay.uploads().size(), 1u);
    EXPECT_FALSE(publisher->debounceTimer().isActive());

    publisher->stop();
    EXPECT_FALSE(publisher->isObserving());
    EXPECT_TRUE(logged(AppLogLevel::info, "cloud snapshot publisher stopped"));
    // The debounce was idle before this post, so an active timer afterwards could only come from a
    // trigger that outlived the stop.
    notifications.post(providerStateCommittedNotification);
    QCoreApplication::processEvents();
    EXPECT_FALSE(publisher->debounceTimer().isActive()) << "no trigger reaches a stopped publisher";
    publisher->start();
    EXPECT_TRUE(publisher->isObserving()) << "a new start observes again";
}

TEST_F(CloudSnapshotPublisherTest, TurnedOffItRegistersNothingAndPublishesNothing) {
    relayEnabled = false;
    auto publisher = makePublisher();
    publisher->start();
    EXPECT_FALSE(publisher->isObserving());
    EXPECT_EQ(publisher->disabledReason(), std::optional<std::string>(CloudSnapshotPublisher::turnedOffReason));
    EXPECT_TRUE(logged(AppLogLevel::info, CloudSnapshotPublisher::turnedOffReason));
    // Turning the relay off must hold for an explicit publication as well, not only for the
    // observers that start() would register.
    publisher->publishNow();
    publisher->waitForPublications();
    EXPECT_TRUE(relay.uploads().empty());
}

TEST_F(CloudSnapshotPublisherTest, NothingIsUploadedUntilTheDaemonHasReportedItsFingerprint) {
    // An empty fingerprint stands for a daemon that has not reported yet. It is cleared before the
    // publisher is built.
    identity.fingerprintHex.clear();
    auto publisher = makePublisher();
    publisher->publishNow();
    publisher->waitForPublications();
    EXPECT_TRUE(relay.uploads().empty());
    EXPECT_EQ(publisher->disabledReason(), std::optional<std::string>(CloudSnapshotPublisher::waitsForDaemonReason));
    EXPECT_TRUE(logged(AppLogLevel::notice, "relay snapshot skipped: syncd fingerprint unavailable"));

    // The same publisher must pick up the new value, so the fingerprint cannot be something it
    // fixed when it was built. The publication that succeeds also has to clear the reason noted by
    // the skipped one.
    identity.fingerprintHex = "feed";
    publisher->schedulePublish();
    fire(publisher->debounceTimer());
    publisher->waitForPublications();
    ASSERT_EQ(relay.uploads().size(), 1u);
    EXPECT_EQ(relay.uploads()[0].envelope->writerFingerprintHex, "feed");
    EXPECT_EQ(publisher->disabledReason(), std::nullopt);
}

TEST_F(CloudSnapshotPublisherTest, A401RotatesTheAccountOnceAndTheDaemonGetsTheNewId) {
    // The statuses answer successive uploads: the first gets 401, the retry gets 200. Both belong
    // to the one publishNow below.
    relay.script({401, 200});
    auto publisher = makePublisher();
    publisher->publishNow();
    publisher->waitForPublications();

    const auto uploads = relay.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    const std::string rotated = storedAccountId();
    EXPECT_NE(rotated, "5b3c2a10-7d4e-4f6a-9b1c-2d3e4f5a6b7c");
    EXPECT_EQ(uploads[1].body["account_id"], rotated);
    // The new id must also be inside the sealed state. Sending the first ciphertext again under a
    // new outer id would fail here, so the retry has to seal afresh.
    EXPECT_EQ(uploads[1].plaintext["sync"]["publisherRelayAccountId"], rotated);
    EXPECT_TRUE(logged(AppLogLevel::notice, "relay account rotated after authenticated PUT 401; retrying once"));
    EXPECT_EQ(countLogged(AppLogLevel::notice, "relay snapshot publish completed: "), 1);
    // The byte count in the middle of the message varies, so only its ending is compared. The size
    // is checked first: on a shorter message the subtraction would wrap round to a huge position
    // and compare() would throw.
    bool recovered = false;
    for (const auto& line : logLines()) {
        const std::string suffix = " bytes after account recovery";
        recovered |= line.message.size() > suffix.size() &&
                     line.message.compare(line.message.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    EXPECT_TRUE(recovered);
    EXPECT_EQ(daemonAccountIds.back(), std::optional<std::string>(rotated));
    EXPECT_EQ(publisher->publisherAccountId(), std::optional<std::string>(rotated));

    // When the retry is refused as well, the publication fails. A 401 is no transient failure, so
    // the count stays at zero.
    relay.script({401, 401});
    publisher->publishNow();
    publisher->waitForPublications();
    EXPECT_EQ(publisher->lastRelayError(),
              std::optional<std::string>("relay publish failed: relay rejected snapshot upload (HTTP 401)"));
    EXPECT_EQ(publisher->consecutiveTransientRelayFailures(), 0);
}

// Another writer (the background instance, the other lane) stored a new relay
// account id while this upload was on its way and got its 401: the retry
// takes the stored id as it is, without rotating it once more.
TEST_F(CloudSnapshotPublisherTest, A401AfterAnotherWriterReplacedTheIdRetriesTheStoredIdWithoutRotating) {
    const std::string theirs = "0c9d8e7f-6a5b-4c3d-8e2f-1a0b9c8d7e6f";
    relay.script({401, 200});
    // Index 0 is the first upload, which already carries the old id. Storing the other id any
    // earlier would let that upload start with it, and the recovery would have no change to
    // notice.
    relay.onUpload([&](std::size_t index) {
        if (index == 0) storeRelayAccountId(theirs, syncd / "relay_account_id.txt");
    });
    auto publisher = makePublisher();
    publisher->publishNow();
    publisher->waitForPublications();

    const auto uploads = relay.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].body["account_id"], "5b3c2a10-7d4e-4f6a-9b1c-2d3e4f5a6b7c");
    EXPECT_EQ(uploads[1].body["account_id"], theirs);
    EXPECT_EQ(uploads[1].plaintext["sync"]["publisherRelayAccountId"], theirs);
    EXPECT_EQ(storedAccountId(), theirs) << "not rotated";
    EXPECT_TRUE(logged(AppLogLevel::notice, "relay identity changed before 401 recovery; retrying stored identity once"));
    // The two messages mark the two ways of recovering; seeing only the first shows that the
    // stored id was taken over and not replaced.
    EXPECT_FALSE(logged(AppLogLevel::notice, "relay account rotated after authenticated PUT 401; retrying once"));
    EXPECT_EQ(daemonAccountIds.back(), std::optional<std::string>(theirs));
    EXPECT_EQ(publisher->publisherAccountId(), std::optional<std::string>(theirs));
    EXPECT_EQ(publisher->lastRelayError(), std::nullopt);
}

// What the sealed carrier lacks against the local state: an amount the phone
// cannot be told (extra usage below zero) narrows it; a state without its
// usage-truth sidecar goes without the mobile one, uploaded all the same; a
// state that carries its mobile sidecar already clears what was noted.
TEST_F(CloudSnapshotPublisherTest, TheCarrierLimitationSaysWhatTheSealedCarrierLacks) {
    // Replaces the state file with one holding a single provider, which `adjust` may alter before
    // it is built in. A failed ASSERT inside this lambda returns from the lambda only: the file
    // then keeps its former content and the test goes on.
    auto writeState = [this](std::function<void(ProviderInit&)> adjust, bool withTruth, bool withMobile) {
        UsageState reading;
        reading.lastReadAt = mobile_testing::secondsAgo(120);
        reading.confidence = Confidence::official;
        reading.directPercent = 0.42;
        reading.windowKey = "five_hour";
        // 18,000 seconds are the five hours named by the window key and by the "5h" label.
        reading.limitWindowSeconds = 18000;
        ProviderInit init;
        init.kind = ProviderKind::subscription;
        init.slug = "claude-subscription";
        init.displayName = "Claude";
        init.windowStates = {{"5h", reading}};
        adjust(init);
        const auto state = CorvanePersistedState::make({Provider(init)}, 100, true, PrivacyMode{}, std::string("USD"),
                                                       5, {}, {}, {}, std::nullopt);
        auto carrier = nlohmann::json::parse(*encodePersistedState(state).bytes);
        if (withTruth) {
            // The truth sidecar must go in before the mobile one: the second case below shows that
            // a state without it is refused a mobile sidecar. It is dated 60 seconds ago, after
            // the reading of 120 seconds ago.
            const auto at = UsageTruthV2LegacyAdapter::millisecondTimeText(mobile_testing::secondsAgo(60));
            const auto built = buildUsageTruthV2FromLegacyStateJson(carrier.dump(), at, at);
            ASSERT_TRUE(built.is<UsageTruthV2BuildResult::Built>());
            carrier["usageTruthV2"] = nlohmann::json::parse(built.as<UsageTruthV2BuildResult::Built>().rawJson);
        }
        if (withMobile) {
            const auto filled = backfillCarrierMobileSnapshotV3(carrier.dump());
            ASSERT_TRUE(filled.is<MobileCarrierBackfillResult::Backfilled>());
            carrier = nlohmann::json::parse(filled.as<MobileCarrierBackfillResult::Backfilled>().rawJson);
        }
        std::ofstream(stateFile, std::ios::binary | std::ios::trunc) << carrier.dump();
    };
    auto publisher = makePublisher();
    auto publishOnce = [&] {
        publisher->publishNow();
        publisher->waitForPublications();
        // Lets the GUI thread handle what is still queued for it before the status is read.
        QCoreApplication::processEvents();
    };

    writeState([](ProviderInit& p) {
        ExtraUsageState extra;
        extra.enabled = true;
        extra.spentMonthToDateUSD = -3;  // below zero: no money value the phone can be told
        extra.lastUpdatedAt = mobile_testing::secondsAgo(120);
        p.extraUsage = extra;
    }, true, false);
    publishOnce();
    ASSERT_EQ(relay.uploads().size(), 1u);
    EXPECT_TRUE(relay.uploads()[0].plaintext.contains("mobileSnapshotV3"));
    // The sidecar is present but incomplete, and the limitation names the one thing that was left
    // out.
    EXPECT_EQ(publisher->carrierLimitation(),
              std::optional(RelayCarrierLimitation{RelayCarrierLimitation::Partial{
                  {MobileCarrierNarrowingCode::unrepresentableProviderMoney}}}));
    EXPECT_TRUE(logged(AppLogLevel::notice, "relay carrier is narrower than local state: [unrepresentableProviderMoney]"));

    // With neither sidecar the back-fill has no truth clock to work from and is refused.
    writeState([](ProviderInit&) {}, false, false);
    publishOnce();
    ASSERT_EQ(relay.uploads().size(), 2u) << "uploaded without the mobile sidecar";
    EXPECT_FALSE(relay.uploads()[1].plaintext.contains("mobileSnapshotV3"));
    EXPECT_EQ(publisher->carrierLimitation(),
              std::optional(RelayCarrierLimitation{RelayCarrierLimitation::WithoutMobileSnapshot{
                  MobileCarrierBackfillRefusal::noCommittedTruthClock}}));
    EXPECT_EQ(countLogged(AppLogLevel::error, "relay carrier published without a V3 sidecar: refusal="), 1);
    // The missing sidecar is logged as an error but is not a relay error, because the upload
    // itself succeeded.
    EXPECT_EQ(publisher->lastRelayError(), std::nullopt);

    // The mobile sidecar is already in the file, so nothing needs filling in, and the limitation
    // left by the second publication must go.
    writeState([](ProviderInit&) {}, true, true);
    publishOnce();
    ASSERT_EQ(relay.uploads().size(), 3u);
    EXPECT_EQ(publisher->carrierLimitation(), std::nullopt) << "a carrier already whole clears it";
}

TEST_F(CloudSnapshotPublisherTest, ARefusalIsRecordedAndLoggedAsAnError) {
    relay.script({500});
    auto publisher = makePublisher();
    publisher->publishNow();
    publisher->waitForPublications();
    // One refusal is enough to be recorded as a failure; it is not deferred first, as time-outs
    // are.
    EXPECT_EQ(publisher->lastRelayError(),
              std::optional<std::string>("relay publish failed: relay rejected snapshot upload (HTTP 500)"));
    EXPECT_TRUE(logged(AppLogLevel::error, "relay publish failed: relay rejected snapshot upload (HTTP 500)"));
    // The time of the last write stands for an accepted upload, so a refused one leaves it empty.
    EXPECT_FALSE(publisher->lastWriteAt());
}

TEST_F(CloudSnapshotPublisherTest, TimeOutsAreDeferredFiveTimesThenFailed) {
    // Each -1 leaves a request unanswered until the client's own timeout ends it. There are six
    // for the six publications below; the seventh request finds the script used up and is
    // answered.
    relay.script({-1, -1, -1, -1, -1, -1});
    auto services = this->services();
    // Long enough for the last, answered request on a loaded machine (it
    // timed out at 300 ms beside other tests on two cores).
    services.upload.timeout = 1s;
    CloudSnapshotPublisher publisher(services);
    publisher.bindAccount("5b3c2a10-7d4e-4f6a-9b1c-2d3e4f5a6b7c");
    // The publications are requested without waiting in between, and each must still count.
    // Failures one to five are logged as deferred at info level, the sixth as failed at error
    // level.
    for (int i = 0; i < 6; ++i) publisher.publishNow();
    publisher.waitForPublications();
    EXPECT_EQ(countLogged(AppLogLevel::info, "relay publish deferred: The request timed out."), 5);
    EXPECT_EQ(countLogged(AppLogLevel::error, "relay publish failed: The request timed out."), 1);
    // The failure that is finally reported counts too, so the counter shows six and not five.
    EXPECT_EQ(publisher.consecutiveTransientRelayFailures(), 6);

    publisher.publishNow();
    publisher.waitForPublications();
    EXPECT_EQ(publisher.consecutiveTransientRelayFailures(), 0) << "a success resets the count";
}

// Each step restores what the step before took away and breaks something else, so that each
// missing prerequisite is seen with its own message.
TEST_F(CloudSnapshotPublisherTest, PrerequisitesMissingStopEarlyWithTheirReasons) {
    auto publisher = makePublisher();
    std::filesystem::remove(syncd / "shared_secret.txt");
    publisher->publishNow();
    publisher->waitForPublications();
    EXPECT_EQ(publisher->disabledReason(), std::optional<std::string>(CloudSnapshotPublisher::needsSecretReason));

    std::ofstream(syncd / "shared_secret.txt") << "XFxcXFxcXFxcXFxcXFxcXFxcXFxcXFxcXFxcXFxcXFw=\n";
    std::ofstream(stateFile) << "{not json";
    publisher->publishNow();
    publisher->waitForPublications();
    // An unusable state file is told through lastError, whereas a missing secret or account is
    // told through disabledReason.
    EXPECT_EQ(publisher->lastError(), std::optional<std::string>(CloudSnapshotPublisher::carrierUnavailableError));
    EXPECT_TRUE(logged(AppLogLevel::error, "cloud snapshot skipped: committed carrier unavailable or invalid"));

    // The state file is made sound again, which leaves the account as the only thing missing. A
    // text of blanks counts as no account.
    std::ofstream(stateFile, std::ios::binary) << testing::committedStateText();
    publisher->bindAccount(" \n");
    publisher->publishNow();
    publisher->waitForPublications();
    EXPECT_EQ(publisher->disabledReason(), std::optional<std::string>(CloudSnapshotPublisher::needsAccountReason));
    EXPECT_TRUE(relay.uploads().empty());
}

// A fresh install, or one whose phones were all unpaired: the relay is not
// contacted at all (not even looked up) until a phone pairs.
TEST_F(CloudSnapshotPublisherTest, NothingReachesTheRelayBeforeAPhoneIsPaired) {
    auto publisher = makePublisher();
    // The empty string stands for no sessions file at all. The other two are a file that lists no
    // session and one that is not JSON; all three must be taken as no phone paired.
    for (const char* sessions : {"", R"({"sessions":{}})", "{not json"}) {
        if (*sessions) std::ofstream(syncd / "sessions.json") << sessions;
        else std::filesystem::remove(syncd / "sessions.json");
        publisher->publishNow();
        publisher->waitForPublications();
        EXPECT_EQ(publisher->disabledReason(), std::optional<std::string>(CloudSnapshotPublisher::waitsForPhoneReason))
            << sessions;
    }
    EXPECT_EQ(relay.server.requestCount(), 0u);
    EXPECT_TRUE(logged(AppLogLevel::info, "relay snapshot skipped: no phone paired"));

    // Pairing takes effect at the next publication of the same publisher, without a restart.
    pairPhone();
    publisher->publishNow();
    publisher->waitForPublications();
    EXPECT_EQ(relay.uploads().size(), 1u);
    EXPECT_FALSE(publisher->disabledReason());
}

TEST_F(CloudSnapshotPublisherTest, AnAccountThatCouldNotBeCreatedAtStartIsBoundByALaterPublication) {
    // A full disk: creating the id fails, as it did when the program started.
    auto services = this->services();
    // Uses the real function on the fixture's folder, so that creating the id can fail inside a
    // publication.
    services.loadAccount = [this] { return std::optional<std::string>(loadOrCreateRelayAccountId(syncd)); };
    CloudSnapshotPublisher publisher(services);
    // Binding no account puts the publisher in the state that a failed creation at start leaves
    // behind.
    publisher.bindAccount(std::nullopt);
    {
        // An id and its newline take 36 + 1 = 37 bytes, so a limit of 8 stops the write part way.
        // The limit ends with this block, and the next publication can write again.
        corvane::testing::FileSizeLimit fullDisk(8);
        publisher.publishNow();
        publisher.waitForPublications();
    }
    EXPECT_EQ(publisher.disabledReason(), std::optional<std::string>(CloudSnapshotPublisher::needsAccountReason));
    EXPECT_TRUE(relay.uploads().empty());
    // Nothing half written may stay under the id's name, where a later load would come upon a
    // damaged file.
    EXPECT_FALSE(std::filesystem::exists(syncd / "relay_account_id.txt"));

    publisher.publishNow();
    publisher.waitForPublications();
    const auto uploads = relay.uploads();
    ASSERT_EQ(uploads.size(), 1u) << "the next publication binds the account itself";
    const std::string id = storedAccountId();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(uploads[0].body["account_id"], id);
    EXPECT_EQ(publisher.publisherAccountId(), std::optional<std::string>(id));
    EXPECT_EQ(daemonAccountIds.back(), std::optional<std::string>(id)) << "the daemon gives phones the same account";
    EXPECT_EQ(publisher.disabledReason(), std::nullopt);

    // The id from the publication before must be used again; a new one each time would give the
    // relay a different account per upload.
    publisher.publishNow();
    publisher.waitForPublications();
    ASSERT_EQ(relay.uploads().size(), 2u);
    EXPECT_EQ(relay.uploads()[1].body["account_id"], id) << "bound once, kept";
}

// Run by the next test, each in a process of its own: the end of a process
// finishes its background work once. The quit is what the program does:
// the publisher is stopped, then the GUI thread waits for the background
// work without serving its events.
TEST_F(CloudSnapshotPublisherTest, DISABLED_QuitChild) {
    const char* silence = std::getenv("CORVANE_TEST_RELAY_SILENCE");
    ASSERT_TRUE(silence);
    // The variable holds the number of the enum value: 0 for handshake, 1 for answer, 2 for body.
    // The test below writes it the same way.
    auto publisher = publishIntoSilence(static_cast<Silence>(std::atoi(silence)));
    const auto quitAt = std::chrono::steady_clock::now();
    publisher->stop();
    // The deadline of three seconds is wider than the half second demanded below, so a slow quit
    // is reported with its duration, and work that is given up on is reported by name.
    const auto finish = platform::finishProcessBackgroundWork(quitAt + 3s);
    const auto took = std::chrono::steady_clock::now() - quitAt;
    for (const auto& work : finish.abandoned) ADD_FAILURE() << "quit gave up waiting for " << work;
    EXPECT_LT(took, 500ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    // The wait must find nothing left to cancel; otherwise the upload would have ended through the
    // general clean-up and not through stop().
    EXPECT_TRUE(finish.cancelled.empty()) << "the stop itself ends the upload";
}

TEST_F(CloudSnapshotPublisherTest, AQuitDuringAPublicationTakesUnderHalfASecondWhateverTheRelayDoes) {
    for (const Silence silence : {Silence::handshake, Silence::answer, Silence::body}) {
        SCOPED_TRACE(static_cast<int>(silence));
        // The disabled case runs alone in the child, and its exit status carries the result back:
        // zero means that its expectations held.
        EXPECT_EQ(corvane::testing::runCaseInChild(
                      "CloudSnapshotPublisherTest.DISABLED_QuitChild",
                      {"CORVANE_TEST_RELAY_SILENCE=" + std::to_string(static_cast<int>(silence))}),
                  0);
    }
}

// A stop ends the running upload at once and records nothing for it; after
// a new start the publisher publishes as before.
TEST_F(CloudSnapshotPublisherTest, AStopEndsTheRunningUploadAndALaterStartPublishesAgain) {
    auto publisher = publishIntoSilence(Silence::answer);
    // Taken before stop(), so time spent inside that call counts as well. A running upload looks
    // for its cancellation every 50 ms, which leaves room for about ten looks within the limit.
    const auto stoppedAt = std::chrono::steady_clock::now();
    publisher->stop();
    publisher->waitForPublications();
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, 500ms);
    // An upload ended by a stop is not a failed one: it sets no error, raises no count and is not
    // logged as deferred.
    EXPECT_EQ(publisher->lastRelayError(), std::nullopt);
    EXPECT_EQ(publisher->consecutiveTransientRelayFailures(), 0);
    EXPECT_EQ(countLogged(AppLogLevel::info, "relay publish deferred"), 0);

    // Replaces the silent handler, which would hold the next upload back for a minute.
    relay.server.onHandler("POST", "/v1/snapshot/put", [](const corvane::testing::RecordedRequest&) {
        return corvane::testing::ScriptedResponse::text(204, "");
    });
    publisher->start();
    publisher->publishNow();
    publisher->waitForPublications();
    EXPECT_TRUE(publisher->lastWriteAt());
    EXPECT_EQ(countLogged(AppLogLevel::notice, "relay snapshot publish completed: "), 1);
}

TEST(RelayErrors, OnlyThreeLevelsBeneathTheErrorAreExamined) {
    // Wraps a URL-loading error `levels` times. With 3 the time-out lies at the third level
    // beneath the outermost error and is still found; with 4 it lies one level too deep and the
    // answer is false. The returned copy shares the errors beneath it through their pointers, so
    // the chain outlives the lambda.
    auto nested = [](int levels, int code) {
        auto inner = std::make_shared<RelayError>(RelayError::urlLoading(code));
        for (int i = 0; i < levels; ++i) {
            inner = std::make_shared<RelayError>(RelayError{"wrapper", 1, "wrapped", std::nullopt, inner});
        }
        return *inner;
    };
    EXPECT_TRUE(isTransientRelayError(nested(3, RelayError::timedOut)));
    EXPECT_FALSE(isTransientRelayError(nested(4, RelayError::timedOut)));
    EXPECT_TRUE(isOfflineRelayError(nested(3, RelayError::notConnectedToInternet)));
    // A refusal by the relay is not transient even with status 503, and being offline is a class
    // of its own, apart from transient failures.
    EXPECT_FALSE(isTransientRelayError(RelayError::sink(RelayError::Sink::relayRejected, 503)));
    EXPECT_FALSE(isTransientRelayError(RelayError::urlLoading(RelayError::notConnectedToInternet)));
}

// Run by the next test inside a network namespace of its own, where only a
// loopback interface exists.
TEST_F(CloudSnapshotPublisherTest, DISABLED_OfflineChild) {
    auto services = this->services();
    // A literal loopback address needs no name lookup, so no lookup failure can take the place of
    // the offline message expected below.
    services.baseURL = [] { return QUrl("https://127.0.0.1:9/"); };
    CloudSnapshotPublisher publisher(services);
    publisher.bindAccount("5b3c2a10-7d4e-4f6a-9b1c-2d3e4f5a6b7c");
    publisher.publishNow();
    publisher.waitForPublications();
    EXPECT_TRUE(logged(AppLogLevel::info, "relay publish deferred: The Internet connection appears to be offline."));
    // Offline failures are deferred without being counted, so they do not use up the five
    // deferrals that time-outs get.
    EXPECT_EQ(publisher.consecutiveTransientRelayFailures(), 0);
}

TEST_F(CloudSnapshotPublisherTest, WithoutANetworkTheFailureIsOffline) {
    // Resolved to a path before the fork: once another program runs in the child, /proc/self/exe
    // there names that program instead.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // unshare makes a new network namespace, and maps the user to root within a user namespace so
    // that the loopback interface may be brought up. In the shell, $0 is the test program and $@
    // its flags; the exec replaces the shell, so the exit status is the test program's own.
    if (child == 0) {
        // Loopback comes up so the fake relay can listen; nothing else exists.
        ::execlp("unshare", "unshare", "-rn", "sh", "-c", "ip link set lo up && exec \"$0\" \"$@\"", self.c_str(),
                 "--gtest_also_run_disabled_tests", "--gtest_filter=CloudSnapshotPublisherTest.DISABLED_OfflineChild",
                 static_cast<char*>(nullptr));
        // Reached only when execlp fails, for example because unshare is not installed. _Exit ends
        // the child without the handlers and buffered output copied from the parent, and the
        // status 127 makes the last check fail.
        std::_Exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit; a child killed by a signal is stopped
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace corvane::relay
