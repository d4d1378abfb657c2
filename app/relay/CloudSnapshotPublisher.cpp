/*
 * Publishes the committed state to a relay in an envelope keyed from the daemon's pairing secret.
 * Notifications, the store's signal and two timers all restart one debounce timer; when it fires,
 * publishNow() copies its inputs and queues a Publication on a serial worker. The worker reads,
 * encodes and uploads, and hands results back through onMain(), so they are recorded on the
 * publisher's own thread. hopsLock_ guards stops_ and closing_. Each publication carries the stop
 * count it was queued with, so after stop() or destruction its hand-overs no longer start.
 */
#include "app/relay/CloudSnapshotPublisher.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QThread>


#include "app/relay/RelayAccountIdentity.h"
#include "app/sync/SyncDaemonController.h"
#include "platform/base/atomic_file.h"
#include "platform/base/base64.h"
#include "platform/base/serial_queue.h"
#include "platform/base/thread_priority.h"
#include "shared/kit/VisualKit.h"
#include "shared/relay/CloudSnapshotEnvelope.h"
#include "shared/relay/CloudSnapshotRelayConfig.h"
#include "shared/shell/AppLog.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/PersistenceCoordinator.h"
#include "shared/store/ProviderStore.h"

namespace corvane::relay {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPublishQueueLabel = "dev.fennory.corvane.relay-publish";

// Trims the ends and leaves inner whitespace alone. The fixed character set avoids isspace(),
// which depends on the locale and is undefined for negative char values.
std::string trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Two codes a and b give "[a, b]"; an empty list gives "[]".
std::string codeList(const std::vector<MobileCarrierNarrowingCode>& codes) {
    std::string out = "[";
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i) out += ", ";
        out += caseName(codes[i]);
    }
    return out + "]";
}

// One of the daemon's files; none when unreadable.
std::optional<std::string> readDaemonFile(const fs::path& folder, const char* name, std::size_t limit) {
    fs::path file;
    try {
        // A refused path and a failed read both end as nullopt, so callers can't tell them apart
        // and treat either as an absent file.
        file = CorvaneStorageContext::current().validatedStorageURLForIO(folder / name);
    } catch (const CorvaneStorageContext::ResolutionError&) {
        return std::nullopt;
    }
    auto text = platform::readFile(file, limit);
    if (!text) return std::nullopt;
    return std::move(text).value();
}

// The pairing secret the daemon keeps as base64 text; none when unreadable.
std::optional<Bytes> readPairingSecret(const fs::path& folder) {
    const auto text = readDaemonFile(folder, "shared_secret.txt", 64 * 1024);
    if (!text) return std::nullopt;
    // Text files often end in a newline, which is not a base64 character, so the text is trimmed
    // before the strict decoding.
    auto secret = platform::base64DecodeStrict(trimmed(*text));
    // A text that decodes to no bytes counts as unreadable, so no key is derived from an empty
    // secret.
    if (!secret || secret->empty()) return std::nullopt;
    return secret;
}

// A phone paired with this desktop holds a session in the daemon's
// "sessions.json"; the pairing link carried the relay account, so the phone
// reads the relay from then on. An unreadable file counts as no phone.
bool hasPairedPhone(const fs::path& folder) {
    const auto text = readDaemonFile(folder, "sessions.json", 16 * 1024 * 1024);
    if (!text) return false;
    // With exceptions turned off, malformed JSON comes back as a discarded value, which is not an
    // object and so fails the next check.
    const auto document = nlohmann::json::parse(*text, nullptr, false);
    if (!document.is_object()) return false;
    const auto sessions = document.find("sessions");
    // The sessions must be a non-empty object; an array or an empty object counts as no phone.
    return sessions != document.end() && sessions->is_object() && !sessions->empty();
}

// Adds "sync.publisherRelayAccountId" to the encoded state, which never
// carries a "sync" member of its own, keeping every other byte as encoded.
std::optional<std::string> withPublisherRelayAccount(std::string encoded, const std::string& accountId) {
    // Checks just the outer braces, not the JSON between them; the edit below relies on the last
    // byte being the closing brace.
    if (encoded.size() < 2 || encoded.front() != '{' || encoded.back() != '}') return std::nullopt;
    // dump() quotes and escapes the id, so a quote or backslash in it can't break the surrounding
    // JSON.
    const std::string member =
        "\"sync\":{\"publisherRelayAccountId\":" + nlohmann::json(accountId).dump() + "}";
    encoded.pop_back();
    // After the closing brace is dropped, "{}" has one byte left and takes no comma. {"a":1}
    // becomes {"a":1,"sync":{...}}.
    if (encoded.size() > 1) encoded += ',';
    encoded += member + "}";
    return encoded;
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can report a newly added
// code. The return after it serves values outside the enumerators.
const char* caseName(MobileCarrierNarrowingCode code) {
    switch (code) {
        case MobileCarrierNarrowingCode::noProjectableUsageTruth: return "noProjectableUsageTruth";
        case MobileCarrierNarrowingCode::unrepresentableMobileIdentity: return "unrepresentableMobileIdentity";
        case MobileCarrierNarrowingCode::unrepresentableProviderMoney: return "unrepresentableProviderMoney";
        case MobileCarrierNarrowingCode::unrepresentableMobileSnapshot: return "unrepresentableMobileSnapshot";
    }
    return "unknown";
}

const char* caseName(MobileCarrierBackfillRefusal refusal) {
    switch (refusal) {
        case MobileCarrierBackfillRefusal::malformedCarrier: return "malformedCarrier";
        case MobileCarrierBackfillRefusal::noCommittedTruthClock: return "noCommittedTruthClock";
        case MobileCarrierBackfillRefusal::unreadableCarrier: return "unreadableCarrier";
        case MobileCarrierBackfillRefusal::carrierUnavailable: return "carrierUnavailable";
        case MobileCarrierBackfillRefusal::truthEnvelopeDrifted: return "truthEnvelopeDrifted";
        case MobileCarrierBackfillRefusal::noProjectableMobileSnapshot: return "noProjectableMobileSnapshot";
    }
    return "unknown";
}

// ---- one publication, on the worker ----

class CloudSnapshotPublisher::Publication {
public:
    // s_ refers to the owner's services and doesn't copy them, so the owner must outlive the
    // publication.
    Publication(CloudSnapshotPublisher& owner, Request request) : owner_(owner), s_(owner.services_), r_(std::move(request)) {}

    // Runs the local checks first, in order: fingerprint, pairing secret, paired phone, committed
    // state, account. Each one that fails records its own status and ends the run before any
    // upload. The keys are derived once after that, and the loop makes one attempt plus at most
    // one retry.
    void run() {
        if (r_.identity.fingerprintHex.empty()) {
            // Nothing a phone could attribute: wait for the daemon's status.
            stopEarly([](CloudSnapshotPublisher& p) {
                p.disabledReason_ = waitsForDaemonReason;
                p.lastError_.reset();
                p.lastRelayError_.reset();
            }, AppLogLevel::notice, "relay snapshot skipped: syncd fingerprint unavailable");
            return;
        }
        const auto secret = readPairingSecret(s_.syncdFolder);
        if (!secret) {
            stopEarly([](CloudSnapshotPublisher& p) {
                p.disabledReason_ = needsSecretReason;
                p.lastError_.reset();
                p.lastRelayError_.reset();
            }, AppLogLevel::notice, "relay snapshot skipped: syncd pairing secret unavailable");
            return;
        }
        if (!hasPairedPhone(s_.syncdFolder)) {
            // Nobody could read it: the relay is not even looked up.
            stopEarly([](CloudSnapshotPublisher& p) {
                p.disabledReason_ = waitsForPhoneReason;
                p.lastError_.reset();
                p.lastRelayError_.reset();
            }, AppLogLevel::info, "relay snapshot skipped: no phone paired");
            return;
        }
        // writtenAt is the transport time here and also the time in the envelope and the payload,
        // so all three agree, on a retry too.
        auto prepared = CloudSnapshotCommittedCarrier::prepare(s_.stateURL, r_.writtenAt, s_.core);
        if (!prepared.prepared()) {
            // Just lastError_ changes; disabledReason_ keeps whatever it held before.
            stopEarly([](CloudSnapshotPublisher& p) { p.lastError_ = carrierUnavailableError; }, AppLogLevel::error,
                      "cloud snapshot skipped: committed carrier unavailable or invalid");
            return;
        }
        state_ = std::move(*prepared.state);
        // The id in the request was copied when the publication was queued. If there was none, or
        // trimming leaves none, the binding is tried again before giving up.
        auto publisherAccount =
            r_.publisherAccountId ? sync::trimmedPublisherAccountId(*r_.publisherAccountId) : std::nullopt;
        if (!publisherAccount) publisherAccount = bindAgain();
        if (!publisherAccount) {
            stopEarly([](CloudSnapshotPublisher& p) { p.disabledReason_ = needsAccountReason; }, AppLogLevel::notice,
                      "relay snapshot skipped: publisher account absent");
            return;
        }
        std::string accountId;
        try {
            accountId = loadOrCreateRelayAccountId(s_.syncdFolder, *publisherAccount);
        } catch (const std::exception&) {
            // The identity store reports trouble by throwing; it becomes a relay error here so
            // that it goes through recordFailure() like an upload failure.
            return fail(RelayError::sink(RelayError::Sink::relayIdentityStorageUnavailable));
        }

        baseURL_ = s_.baseURL();
        // The auth key is needed in both forms: the hex text goes into the payload and the decoded
        // bytes go to the request.
        const std::string authHex = CloudSnapshotRelayConfig::deriveAuthKeyHex(*secret);
        const auto authKey = decodeHex(authHex);
        if (!authKey) return fail(RelayError::sink(RelayError::Sink::relayAuthKeyInvalid));
        authHex_ = authHex;
        authKey_ = *authKey;
        envelopeKey_ = CloudSnapshotEnvelope::deriveKey(*secret);

        // Bounds the retries. A first 401 recovers another account id and sets this; a second 401
        // then finds it set and fails, so the loop can't go on rotating accounts.
        bool recovered = false;
        for (;;) {
            std::size_t envelopeSize = 0;
            auto error = attempt(accountId, envelopeSize);
            if (!error) {
                const bool rotated = recovered;
                const auto writtenAt = r_.writtenAt;
                // envelopeSize and accountId are captured by reference. That holds because
                // onMain() returns only once the work has finished or has been given up before it
                // started.
                onMain([&, rotated, writtenAt] { owner_.recordSuccess(envelopeSize, accountId, rotated, writtenAt); });
                return;
            }
            // Recovery is for a relay rejection with status 401 alone. Other statuses, transport
            // errors and local errors end the publication at once.
            if (recovered || !error->is(RelayError::Sink::relayRejected) || error->httpStatus != 401) {
                return fail(*error);
            }
            const auto next = recoverFromUnauthorized(accountId);
            // When recovery fails, the original 401 is reported and not the storage trouble behind
            // the failed recovery.
            if (!next) return fail(*error);
            accountId = *next;
            recovered = true;
        }
    }

private:
    // Binds each hand-over to the stop count of this request. Callers ignore the result: after a
    // stop the status is simply not updated.
    bool onMain(std::function<void()> work) { return owner_.onMain(r_.stops, std::move(work)); }

    template <class Change>
    void stopEarly(Change change, AppLogLevel level, const std::string& message) {
        // The status change and its signal share one hand-over, so listeners see the fields
        // already set. The log line after it is written on the worker, even if the hand-over was
        // dropped.
        onMain([this, change] {
            change(owner_);
            emit owner_.stateChanged();
        });
        owner_.log(level, message);
    }

    // The account binding that failed at start-up, tried again; the id goes
    // to the publisher and the daemon as at start-up. None while it still fails.
    std::optional<std::string> bindAgain() {
        if (!s_.loadAccount) return std::nullopt;
        std::optional<std::string> id;
        try {
            const auto loaded = s_.loadAccount();
            if (loaded) id = sync::trimmedPublisherAccountId(*loaded);
        } catch (const std::exception&) {
            // A binding that still throws ends quietly as no account; run() then records the
            // reason.
            return std::nullopt;
        }
        if (!id) return std::nullopt;
        owner_.log(AppLogLevel::notice, "relay account bound on a later publication");
        onMain([this, id] {
            // Tested on the publisher's thread at the time of the hand-over, so an account bound
            // since this request was queued isn't replaced here.
            if (!owner_.publisherAccountId_) owner_.forwardAccount(*id);
        });
        return id;
    }

    void fail(const RelayError& error) {
        onMain([this, error] { owner_.recordFailure(error); });
    }

    // Steps 6 to 9 for one account id; none when the relay accepted.
    std::optional<RelayError> attempt(const std::string& accountId, std::size_t& envelopeSize) {
        const auto encoded = encodePersistedState(state_);
        if (!encoded) return RelayError::sink(RelayError::Sink::relayBodyEncodingFailed);
        const auto carrier = withPublisherRelayAccount(*encoded.bytes, accountId);
        if (!carrier) return RelayError::sink(RelayError::Sink::relayBodyEncodingFailed);

        // Starts as the carrier without a mobile snapshot and is replaced only by a successful
        // backfill. A refused backfill therefore still publishes, and the limitation records what
        // is absent.
        std::string plaintext = *carrier;
        const auto backfill = s_.core.backfillMobileSnapshot(*carrier);
        std::optional<RelayCarrierLimitation> limitation;
        if (backfill.is<MobileCarrierBackfillResult::Backfilled>()) {
            const auto& filled = backfill.as<MobileCarrierBackfillResult::Backfilled>();
            plaintext = filled.rawJson;
            if (!filled.narrowing.empty()) {
                limitation = RelayCarrierLimitation{RelayCarrierLimitation::Partial{filled.narrowing}};
                owner_.log(AppLogLevel::notice,
                           "relay carrier is narrower than local state: " + codeList(filled.narrowing));
            }
        } else if (backfill.is<MobileCarrierBackfillResult::Unavailable>()) {
            const auto& refused = backfill.as<MobileCarrierBackfillResult::Unavailable>();
            limitation = RelayCarrierLimitation{RelayCarrierLimitation::WithoutMobileSnapshot{refused.refusal}};
            owner_.log(AppLogLevel::error, std::string("relay carrier published without a V3 sidecar: refusal=") +
                                               caseName(refused.refusal) + " narrowing=" + codeList(refused.narrowing));
        }
        onMain([this, limitation] {
            // Runs before the upload, whatever its outcome will be. A backfill with nothing
            // narrowed hands over an empty limitation, which clears an older one; the signal is
            // sent only on a change.
            if (owner_.carrierLimitation_ != limitation) {
                owner_.carrierLimitation_ = limitation;
                emit owner_.stateChanged();
            }
        });

        Bytes envelope;
        try {
            envelope = CloudSnapshotEnvelope::encode(bytesOf(plaintext), r_.identity.hostname,
                                                     r_.identity.fingerprintHex, r_.writtenAt, envelopeKey_);
        } catch (const CryptoError& error) {
            return RelayError{RelayError::cryptoDomain, 0, error.what(), std::nullopt, nullptr};
        }
        const CloudSnapshotRelayPutPayload payload{accountId, authHex_, r_.identity.fingerprintHex,
                                                   platform::base64Encode(envelope.data(), envelope.size()),
                                                   isoMillisecondsText(r_.writtenAt)};
        const auto body = payload.encode();
        if (!body) {
            // No request will be made, so the skipped transfer is recorded here; on the normal
            // path the recorder is passed along to makeRelayPutRequest().
            if (s_.audit) s_.audit->record(relayAuditHost(baseURL_), kRelayAuditPurpose, "skipped", std::nullopt);
            return RelayError::sink(RelayError::Sink::relayBodyEncodingFailed);
        }
        // The size before base64, so the logged count is smaller than what travels: 300 envelope
        // bytes become 400 characters in the payload.
        envelopeSize = envelope.size();
        RelayUploadOptions upload = s_.upload;
        // Set on a copy, so the shared options keep no reference to this request. The callback
        // compares stop counts, which lets stop() or the destructor cancel an upload under way.
        upload.cancelled = [&owner = owner_, stops = r_.stops] { return !owner.current(stops); };
        return makeRelayPutRequest(*body, baseURL_, authKey_, upload, s_.audit.get());
    }

    // The account id of the one retry; none when no retry is to be made.
    std::optional<std::string> recoverFromUnauthorized(const std::string& usedId) {
        std::string next;
        try {
            const std::string stored = loadOrCreateRelayAccountId(s_.syncdFolder, usedId);
            if (stored == usedId) {
                next = rotateRelayAccountId(s_.syncdFolder);
                owner_.log(AppLogLevel::notice, "relay account rotated after authenticated PUT 401; retrying once");
            } else {
                next = stored;
                owner_.log(AppLogLevel::notice,
                           "relay identity changed before 401 recovery; retrying stored identity once");
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
        // Handed on before the retry, so the publisher and the daemon hold the new id even if the
        // retry fails.
        onMain([this, next] { owner_.forwardAccount(next); });
        return next;
    }

    CloudSnapshotPublisher& owner_;
    const Services& s_;
    Request r_;
    CorvanePersistedState state_;
    QUrl baseURL_;
    std::string authHex_;
    Bytes authKey_;
    Key256 envelopeKey_{};
};

// ---- the publisher ----

CloudSnapshotPublisher::Services CloudSnapshotPublisher::Services::forController(
    sync::SyncDaemonController& controller, ProviderStore& store, std::shared_ptr<ConnectionAuditRecorder> audit) {
    Services s;
    // The services can outlive the controller, so the lambdas hold a QPointer, which turns null
    // when the controller is destroyed. The identity is then empty, and a publication stops at its
    // fingerprint check.
    QPointer<sync::SyncDaemonController> weak(&controller);
    s.daemonIdentity = [weak]() -> DaemonIdentity {
        if (!weak) return {};
        return DaemonIdentity{weak->status().hostname, weak->status().fingerprintHex};
    };
    s.setDaemonAccountId = [weak](const std::optional<std::string>& id) {
        if (weak) weak->publisherAccountBinding()->bind(id.value_or(""));
    };
    // Called without a preferred id, unlike the calls in Publication. It may throw; bindAgain()
    // catches that.
    s.loadAccount = []() -> std::optional<std::string> { return loadOrCreateRelayAccountId(relay::syncdFolder()); };
    s.audit = std::move(audit);
    // A plain pointer without ownership; beginObserving() connects to it.
    s.store = &store;
    return s;
}

CloudSnapshotPublisher::CloudSnapshotPublisher(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    // The hooks filled in from here on are later called without a check. loadAccount,
    // setDaemonAccountId, audit and store get no default and are tested where they are used.
    if (!services_.notifications) services_.notifications = &platform::NotificationCenter::defaultCenter();
    if (!services_.log) {
        services_.log = [](AppLogLevel level, const std::string& message, const std::string& category) {
            AppLog::log(level, message, category);
        };
    }
    if (services_.syncdFolder.empty()) services_.syncdFolder = syncdFolder();
    if (services_.stateURL.empty()) services_.stateURL = CorvaneStorageContext::current().providerStateURL();
    if (!services_.relayEnabled) services_.relayEnabled = [] { return CloudSnapshotRelayConfig::relayEnabled(); };
    if (!services_.baseURL) services_.baseURL = [] { return CloudSnapshotRelayConfig::baseURL(); };
    if (!services_.now) services_.now = [] { return RelayClock::now(); };
    if (!services_.daemonIdentity) services_.daemonIdentity = [] { return DaemonIdentity{}; };

    // Fires once after start and goes through the debounce like any other trigger, so with no
    // other trigger the first publication comes after both intervals.
    firstRequest_.setSingleShot(true);
    firstRequest_.setTimerType(Qt::PreciseTimer);
    firstRequest_.setInterval(firstRequestDelay);
    connect(&firstRequest_, &QTimer::timeout, this, &CloudSnapshotPublisher::schedulePublish);
    debounce_.setSingleShot(true);
    debounce_.setTimerType(Qt::PreciseTimer);
    debounce_.setInterval(debounceInterval);
    connect(&debounce_, &QTimer::timeout, this, &CloudSnapshotPublisher::publishNow);
    // Repeats while the publisher is observing, so a publication is still requested when no
    // notification or store signal arrives.
    safety_.setSingleShot(false);
    safety_.setInterval(safetyInterval);
    connect(&safety_, &QTimer::timeout, this, &CloudSnapshotPublisher::schedulePublish);

    publishQueue_ = std::make_unique<platform::SerialQueue>(kPublishQueueLabel);
    // Posted before anything else, so the priority is lowered ahead of the first publication.
    publishQueue_->post([] { platform::lowerCurrentThreadToUtilityPriority(); });
}

CloudSnapshotPublisher::~CloudSnapshotPublisher() {
    {
        // closing_ changes under the lock so that a worker between testing its condition and going
        // to sleep can't miss the wake-up that follows.
        std::lock_guard guard(hopsLock_);
        closing_ = true;
    }
    hopsChanged_.notify_all();
    refreshObserver_.reset();
    committedStateObserver_.reset();
    publishQueue_.reset();  // queued publications see closing_ and end at once
}

void CloudSnapshotPublisher::log(AppLogLevel level, const std::string& message) const {
    services_.log(level, message, logCategory);
}

// One hand-over to the GUI thread. Once the waiting worker has given it up,
// it no longer runs: what it would touch may be gone.
struct CloudSnapshotPublisher::Hop {
    // Set under hopsLock_ as the work begins. From then on the worker has to wait for done, since
    // the work may be using its local variables.
    bool started = false;
    bool done = false;
    // Set by the worker under the same lock and read before started is set, so either the work
    // runs or it is given up, never both.
    bool abandoned = false;
};

// With a request queued at stop count 3, stop() raises stops_ to 4 and this turns false for good;
// a later start() doesn't bring the old publication back.
bool CloudSnapshotPublisher::current(std::uint64_t stops) const {
    std::lock_guard guard(hopsLock_);
    return !closing_ && stops_ == stops;
}

// Runs work on the publisher's thread and blocks until it is done; the result says whether it ran.
bool CloudSnapshotPublisher::onMain(std::uint64_t stops, std::function<void()> work) {
    // On the publisher's own thread the work runs directly, because waiting there for a posted
    // event would block the thread that has to deliver it.
    if (QThread::currentThread() == thread()) {
        if (!current(stops)) return false;
        work();
        return true;
    }
    // Shared by the waiting worker and the posted call, because either may be the last to look at
    // it.
    auto hop = std::make_shared<Hop>();
    {
        std::lock_guard guard(hopsLock_);
        if (closing_ || stops_ != stops) return false;
    }
    postToReceiver(this, [this, hop, work = std::move(work)] {
        {
            std::lock_guard guard(hopsLock_);
            if (hop->abandoned) return;
            hop->started = true;
        }
        // The lock is not held while the work runs, so work that calls current() or stop() doesn't
        // lock the same mutex twice.
        work();
        {
            std::lock_guard guard(hopsLock_);
            hop->done = true;
        }
        hopsChanged_.notify_all();
    });
    // A stop while the GUI thread has not taken the hop up yet gives it up:
    // the GUI thread may be waiting for this worker (a quit).
    std::unique_lock lock(hopsLock_);
    // A finished hop ends the wait. A stop ends it only while the hop has not started; once
    // started, the worker waits on even if a stop comes in.
    hopsChanged_.wait(lock, [&] { return hop->done || (!hop->started && (closing_ || stops_ != stops)); });
    if (!hop->done) hop->abandoned = true;
    return hop->done;
}

// An id that trims to nothing counts as no account, and that absence is passed to the daemon as
// well.
void CloudSnapshotPublisher::bindAccount(const std::optional<std::string>& accountId) {
    publisherAccountId_ = accountId ? sync::trimmedPublisherAccountId(*accountId) : std::nullopt;
    if (services_.setDaemonAccountId) services_.setDaemonAccountId(publisherAccountId_);
}

bool CloudSnapshotPublisher::isObserving() const {
    return refreshObserver_.active() || committedStateObserver_.active() || safety_.isActive() ||
           static_cast<bool>(providerStoreObserver_);
}

// A second call while observing does nothing. With the relay turned off nothing is observed, so
// turning it on later takes another start() to begin.
void CloudSnapshotPublisher::start() {
    if (isObserving()) return;
    if (services_.relayEnabled()) {
        beginObserving();
        return;
    }
    disabledReason_ = turnedOffReason;
    emit stateChanged();
    log(AppLogLevel::info, *disabledReason_);
}

void CloudSnapshotPublisher::beginObserving() {
    disabledReason_.reset();
    emit stateChanged();
    log(AppLogLevel::info, "cloud snapshot publisher started");
    firstRequest_.start();
    // Delivered on the posting thread; the hop brings each to this thread,
    // and drops it once the publisher is gone.
    auto hop = [weak = QPointer<CloudSnapshotPublisher>(this)](const platform::Notification&) {
        // Checked twice: on the posting thread before the hop is queued, and again on delivery,
        // since the publisher may go away in between.
        if (weak) postToReceiver(weak.data(), [weak] { if (weak) weak->schedulePublish(); });
    };
    refreshObserver_ = services_.notifications->observe(kCorvaneRefreshIntervalChanged, platform::DeliveryThread::Posting, hop);
    committedStateObserver_ =
        services_.notifications->observe(providerStateCommittedNotification, platform::DeliveryThread::Posting, hop);
    if (services_.store) {
        // Queued, so schedulePublish() runs from the event loop and not in the middle of the
        // store's emission.
        providerStoreObserver_ = connect(services_.store, &ProviderStore::willChange, this,
                                         &CloudSnapshotPublisher::schedulePublish, Qt::QueuedConnection);
    }
    safety_.start();
}

void CloudSnapshotPublisher::stop() {
    log(AppLogLevel::info, "cloud snapshot publisher stopped");
    {
        std::lock_guard guard(hopsLock_);
        // Ends the queued and running publications without setting closing_, so the publisher can
        // be started again.
        ++stops_;
    }
    hopsChanged_.notify_all();
    refreshObserver_.reset();
    committedStateObserver_.reset();
    if (providerStoreObserver_) {
        disconnect(providerStoreObserver_);
        // Cleared so that isObserving() turns false and a later start() isn't taken for a repeated
        // one.
        providerStoreObserver_ = {};
    }
    safety_.stop();
    // Drops a publication that was requested but not yet queued.
    debounce_.stop();
    firstRequest_.stop();
}

// Starting a running QTimer restarts it, so a burst of triggers ends in one publication, a full
// interval after the last of them.
void CloudSnapshotPublisher::schedulePublish() { debounce_.start(); }

void CloudSnapshotPublisher::publishNow() {
    // Asked again for each publication, so the relay can be turned off while observing. The signal
    // is sent just the first time the reason changes.
    if (!services_.relayEnabled()) {
        if (disabledReason_ != turnedOffReason) {
            disabledReason_ = turnedOffReason;
            emit stateChanged();
        }
        return;
    }
    // Time, identity and account are copied on this thread, so the worker doesn't read fields that
    // may change while it runs.
    Request request{services_.now(), services_.daemonIdentity(), publisherAccountId_, 0};
    {
        std::lock_guard guard(hopsLock_);
        request.stops = stops_;
    }
    publishQueue_->post([this, request = std::move(request)]() mutable {
        // A job that waited in the queue past a stop ends here, before it reads a file.
        if (!current(request.stops)) return;
        Publication(*this, std::move(request)).run();
    });
}

void CloudSnapshotPublisher::forwardAccount(const std::string& accountId) {
    publisherAccountId_ = sync::trimmedPublisherAccountId(accountId);
    if (services_.setDaemonAccountId) services_.setDaemonAccountId(publisherAccountId_);
}

// Forwards the account the relay accepted, which after a recovery differs from the one in the
// request. lastWriteAt_ takes the time the publication was requested, not the time the upload
// ended.
void CloudSnapshotPublisher::recordSuccess(std::size_t envelopeSize, const std::string& accountId, bool rotated,
                                           RelayClock::time_point writtenAt) {
    forwardAccount(accountId);
    disabledReason_.reset();
    lastWriteAt_ = writtenAt;
    lastError_.reset();
    lastRelayError_.reset();
    consecutiveTransientRelayFailures_ = 0;
    emit stateChanged();
    log(AppLogLevel::notice, "relay snapshot publish completed: " + std::to_string(envelopeSize) + " bytes" +
                                 (rotated ? " after account recovery" : ""));
}

void CloudSnapshotPublisher::recordFailure(const RelayError& error) {
    lastRelayError_ = "relay publish failed: " + error.description;
    const bool transient = isTransientRelayError(error);
    // Transient failures in a row are logged as deferred up to the fifth; the sixth is logged as
    // an error. A failure of another kind sets the count back to 0, and so does a success.
    consecutiveTransientRelayFailures_ = transient ? consecutiveTransientRelayFailures_ + 1 : 0;
    // An offline error counts as deferred however many came before it. This affects the log alone:
    // lastRelayError_ is set in either case.
    const bool deferred = isOfflineRelayError(error) || (transient && consecutiveTransientRelayFailures_ <= 5);
    emit stateChanged();
    if (deferred) {
        log(AppLogLevel::info, "relay publish deferred: " + error.description);
    } else {
        log(AppLogLevel::error, "relay publish failed: " + error.description);
    }
}

// Queues a marker behind the publications already waiting and returns when the marker comes back.
// The nested event loop matters: the publications hand work to this thread through onMain(), and a
// plain blocking wait here would leave both threads waiting for each other.
void CloudSnapshotPublisher::waitForPublications() {
    QEventLoop loop;
    publishQueue_->post([&loop] { postToReceiver(&loop, [&loop] { loop.quit(); }); });
    loop.exec();
}

}  // namespace corvane::relay

#include "moc_CloudSnapshotPublisher.cpp"
