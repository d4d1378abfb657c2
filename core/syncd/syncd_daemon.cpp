/*
 * Brings the daemon up from its configuration, keeps it reachable through one handle and takes it
 * down again. Starting runs from files to memory to network: certificate, secret and PIN come
 * first, then the shared state, the listener, the PIN rotation and finally the mDNS advertisement.
 * The handle, the server and the rotation task work on the same PIN object behind its lock, so a
 * PIN replaced through the handle takes effect in the routes at once. Failures before the listener
 * is up end the start, while mDNS failures are logged and survived.
 */
#include "core/syncd/syncd_daemon.h"

#include <mutex>
#include <shared_mutex>

#include "core/hostsync/carrier.h"
#include "core/models/mobile/mobile_transport.h"
#include "core/syncd/credentials.h"
#include "core/syncd/sessions.h"

namespace corvane_syncd {

namespace {

corvane_json::Instant to_instant(DeliveryInstant t) {
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(t);
}

// The error converts implicitly into a failed SyncdResult<T>, so an early return in start can log
// and return in one expression.
template <class T>
SyncdResult<T> failed_start(SyncdError error) {
    log_line("failed to start sync daemon: " + error.text());
    return error;
}

}  // namespace

// Starts from the default services and replaces two hooks; the remaining ones keep their default
// behaviour.
CarrierServices committed_carrier_services() {
    CarrierServices services = default_carrier_services();
    services.backfillMobileSnapshotV3 = [](nlohmann::json carrier, std::string_view producerVersion) {
        return corvane_hostsync::carrier::backfill_committed_mobile_snapshot_v3(std::move(carrier),
                                                                                 std::string(producerVersion))
            .carrier;
    };
    services.advanceMobileSnapshotV3 = [](std::string_view rawJson, DeliveryInstant transportAt,
                                          DeliveryInstant now) -> std::optional<std::string> {
        auto advanced = corvane_models::mobile_snapshot_v3_transport::advance_mobile_snapshot_v3_raw_transport(
            rawJson, to_instant(transportAt), to_instant(now));
        // The reason for a failed advance is dropped here; the caller just sees nullopt.
        if (!advanced) return std::nullopt;
        return std::move(advanced).value().into_raw_json();
    };
    return services;
}

// Trimming serves the test alone: "  " becomes nullopt, while " a " is returned with its spaces.
std::optional<std::string> normalize_publisher_account_id(std::optional<std::string> accountId) {
    if (accountId && trim_unicode_whitespace(*accountId).empty()) return std::nullopt;
    return accountId;
}

// The order matters: the fingerprint is read from the certificate file that ensure_cert provides,
// and the secret is read back after ensure_shared_secret has run. The error returns all come
// before the rotation task is spawned, so a failed start has no task to undo.
SyncdResult<std::unique_ptr<SyncdHandle>> SyncdHandle::start(SyncdConfig config, DaemonStartOptions options) {
    using Result = std::unique_ptr<SyncdHandle>;
    std::shared_ptr<const SyncdClock> clock = options.clock ? options.clock : system_clock();
    install_tls_provider();
    if (auto cert = ensure_cert(config, *clock); !cert) return failed_start<Result>(cert.error());
    if (auto secret = ensure_shared_secret(config); !secret) return failed_start<Result>(secret.error());
    auto pin = load_or_create_pair_pin(config, *clock, options.pinDraw);
    if (!pin) return failed_start<Result>(pin.error());
    auto fingerprint = fingerprint_sha256_from_pem(config.certPath);
    if (!fingerprint) return failed_start<Result>(fingerprint.error());
    auto secret = read_shared_secret(config);
    if (!secret) return failed_start<Result>(secret.error());

    const std::filesystem::path sessionsPath = session_store_path(config);
    SessionStore sessions = load_and_stamp_session_store(sessionsPath, *clock);

    // Copied out under the lock because AppState::create wraps the value in a new lock of its own.
    // That wrapper is then swapped for the loaded one before the server copies the state; swapped
    // later, the server would keep a separate PIN.
    PinState pinValue;
    {
        std::shared_lock lock(pin.value()->mutex);
        pinValue = pin.value()->value;
    }
    AppState state = AppState::create(config, secret.value().bytes, pinValue, std::move(sessions), sessionsPath, clock);
    // The rotation task and the routes must share the one PIN.
    state.pin = pin.value();

    auto server = SyncdServer::start(state, options.server);
    if (!server) return failed_start<Result>(server.error());

    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<SyncdHandle> handle(new SyncdHandle());
    handle->pinTask_ = spawn_pin_rotation(config, state.pin, clock, options.pinDraw);
    handle->server_ = std::move(server).value();
    // The server installed its session writer into its own copy of the state.
    handle->state_ = handle->server_->state();
    handle->boundPort_ = handle->server_->port();
    handle->config_ = config;
    handle->fingerprintHex_ = fingerprint.value();
    handle->secretB64_ = secret.value().base64;
    handle->pinDraw_ = options.pinDraw;

    if (config.mdnsEnabled) {
        SyncdConfig advertised = config;
        // Peers must be told the port really bound: with a configured port of 0 the two differ.
        advertised.port = handle->boundPort_;
        auto advertisement = advertise_mdns(advertised, handle->fingerprintHex_, options.mdnsWindow);
        if (advertisement) {
            handle->hostname_ = advertisement.value().label;
            handle->mdns_ = std::move(advertisement.value().registration);
            // The chosen name is already in use at this point, so failing to save it is logged and
            // does not undo the advertisement.
            if (auto persisted = persist_chosen_hostname(config, handle->hostname_); !persisted) {
                log_line("failed to persist chosen mDNS hostname '" + handle->hostname_ +
                         "'; continuing: " + persisted.error().text());
            }
        } else {
            log_line("mDNS advertising unavailable; continuing without LAN discovery: " +
                     advertisement.error().text());
            // The handle still needs a host name for pair_url when nothing is advertised.
            handle->hostname_ = fallback_hostname_without_mdns(config);
        }
    } else {
        handle->hostname_ = fallback_hostname_without_mdns(config);
    }
    return handle;
}

SyncdHandle::~SyncdHandle() { shutdown(); }

// Everything is stopped before anything is destroyed. The null checks cover a handle without mDNS
// and a second call, which finds the pointers already reset; the destructor relies on this after
// an explicit shutdown.
void SyncdHandle::shutdown() {
    if (pinTask_) pinTask_->abort();
    if (server_) server_->stop();
    if (mdns_) mdns_->shutdown();
    mdns_.reset();
    server_.reset();
    pinTask_.reset();
}

// The lock is taken twice, briefly, and is free during the draw and the file write, so the
// non-waiting readers are not held off by disk access.
SyncdResult<PinState> SyncdHandle::refresh_pair_pin() {
    std::string previous;
    {
        std::shared_lock lock(state_.pin->mutex);
        previous = state_.pin->value.pin;
    }
    const PinDraw draw = pinDraw_ ? pinDraw_ : PinDraw([] { return secure_random_u32(); });
    PinState next = PinState::freshExcluding(previous, unix_ts_or_zero(*state_.clock), draw);
    {
        // The old PIN stops working now, whatever happens to the file.
        std::unique_lock lock(state_.pin->mutex);
        state_.pin->value = next;
    }
    // On this error the new PIN is already the current one in memory, so pair_pin() returns it
    // even though the caller got no PinState.
    if (auto persisted = persist_pair_pin(config_, next); !persisted) return persisted.error();
    return next;
}

void SyncdHandle::set_publisher_account_id(std::optional<std::string> accountId) {
    // Normalised before the lock is taken, which leaves just a move to do under it.
    auto normalized = normalize_publisher_account_id(std::move(accountId));
    std::unique_lock lock(state_.publisherAccountId->mutex);
    state_.publisherAccountId->value = std::move(normalized);
}

PairedDeviceTable::Summary SyncdHandle::paired_device_summary() const {
    std::shared_lock lock(state_.lastFetch->mutex, std::try_to_lock);
    // A busy table gives the same default summary as an empty one, so callers cannot tell the two
    // apart.
    if (!lock.owns_lock()) return {};
    return state_.lastFetch->value.summary();
}

PinState SyncdHandle::pair_pin() const { return read_pair_pin_nowait(state_.pin); }

std::uint64_t SyncdHandle::pair_pin_paused_until() const {
    std::unique_lock lock(state_.pinFailures->mutex, std::try_to_lock);
    if (!lock.owns_lock()) return 0;
    return state_.pinFailures->value.pausedUntilAt(unix_ts_or_zero(*state_.clock));
}

std::string SyncdHandle::pairing_save_failure() const {
    std::unique_lock lock(state_.sessionSaveFailure->mutex, std::try_to_lock);
    if (!lock.owns_lock()) return {};
    // The returned string is copied before the lock is released.
    return state_.sessionSaveFailure->value;
}

// Unlike the status readers above, this waits for its lock. The account is copied out so that the
// URL is built without holding it.
std::string SyncdHandle::pair_url() const {
    std::optional<std::string> account;
    {
        std::shared_lock lock(state_.publisherAccountId->mutex);
        account = state_.publisherAccountId->value;
    }
    return build_pair_url(hostname_, boundPort_, fingerprintHex_, secretB64_, account);
}

}  // namespace corvane_syncd
