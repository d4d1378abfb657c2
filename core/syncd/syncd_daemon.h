#pragma once

// The running daemon: the start sequence that turns a SyncdConfig into a
// serving daemon, the handle the bridge keeps while it runs, and its stop.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/syncd/mdns_advertise.h"
#include "core/syncd/pair_pin.h"
#include "core/syncd/syncd_error.h"
#include "core/syncd/syncd_records.h"
#include "core/syncd/syncd_server.h"
#include "core/syncd/wire_delivery.h"

namespace corvane_syncd {

// Carrier services backed by host sync's back-fill and the mobile snapshot
// model's transport re-stamp.
CarrierServices committed_carrier_services();

struct DaemonStartOptions {
    ServerOptions server = {.carriers = committed_carrier_services()};
    std::shared_ptr<const SyncdClock> clock;  // null: the system clock
    PinDraw pinDraw;                           // empty: the secure generator
    std::chrono::milliseconds mdnsWindow = kMdnsDiscoveryWindow;
};

// Empty after trimming Unicode white space means no account; anything else is
// kept exactly as given.
std::optional<std::string> normalize_publisher_account_id(std::optional<std::string> accountId);

class SyncdHandle {
public:
    // Runs the whole start sequence; a failure is logged once and returned,
    // and leaves no task or listener behind.
    static SyncdResult<std::unique_ptr<SyncdHandle>> start(SyncdConfig config, DaemonStartOptions options = {});

    ~SyncdHandle();  // shutdown()
    SyncdHandle(const SyncdHandle&) = delete;
    SyncdHandle& operator=(const SyncdHandle&) = delete;

    // Stops the PIN rotation, the server (open streams included) and the
    // responder, in that order. Writes nothing; idempotent.
    void shutdown();

    // A fresh PIN, different from the current one, current from now on. Io
    // when pair_pin.txt cannot be written: the file would bring the revoked
    // PIN back at the next start.
    SyncdResult<PinState> refresh_pair_pin();
    void set_publisher_account_id(std::optional<std::string> accountId);

    std::string fingerprint_sha256() const { return fingerprintHex_; }
    // Never waits: (0, 0) while the table is being written.
    PairedDeviceTable::Summary paired_device_summary() const;
    // Never waits: an empty PIN and zeros while it is being replaced.
    PinState pair_pin() const;
    // Never waits: when PIN pairing is paused after guessing, the end of the
    // pause (Unix seconds); 0 when it is not, or while the budget is in use.
    std::uint64_t pair_pin_paused_until() const;
    // Never waits: why the last pairing was refused for want of a saved
    // session; empty when it was not, or while the text is being replaced.
    std::string pairing_save_failure() const;
    std::string pair_url() const;

    const std::string& hostname() const { return hostname_; }
    bool mdns_active() const { return mdns_ != nullptr; }
    // The port the listener is bound to (the configured one unless that was 0).
    std::uint16_t port() const { return boundPort_; }
    const SyncdConfig& config() const { return config_; }
    const AppState& state() const { return state_; }

private:
    SyncdHandle() = default;

    SyncdConfig config_;
    std::string hostname_;
    std::string fingerprintHex_;
    std::string secretB64_;
    std::uint16_t boundPort_ = 0;
    AppState state_;
    PinDraw pinDraw_;
    std::unique_ptr<PinRotationTask> pinTask_;
    std::unique_ptr<SyncdServer> server_;
    std::unique_ptr<MdnsRegistration> mdns_;
};

}  // namespace corvane_syncd
