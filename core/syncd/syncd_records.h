#pragma once

// Records shared by every part of the LAN sync daemon: the start
// configuration, the PIN, sessions, the in-memory tables and the router state.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/syncd/syncd_clock.h"
#include "core/syncd/syncd_crypto.h"

namespace corvane_syncd {

inline constexpr std::uint64_t PIN_LIFETIME_SECS = 300;
inline constexpr std::uint64_t SESSION_TTL_SECONDS = 15'552'000;  // 180 days
// Window of the PIN attempt limit.
inline constexpr std::uint64_t PIN_ATTEMPT_WINDOW_SECS = 300;
inline constexpr std::size_t PIN_ATTEMPTS_PER_WINDOW = 3;
// Bounds on the in-memory tables, so a flood of addresses cannot grow them without end.
inline constexpr std::size_t MAX_PIN_ATTEMPT_ADDRESSES = 1024;
inline constexpr std::size_t MAX_PAIRED_DEVICE_ADDRESSES = 1024;
// Wrong PINs, from all addresses together, after which the PIN is replaced:
// the per-address limit alone lets many addresses share the guessing.
inline constexpr std::size_t PIN_FAILURES_PER_PIN = 10;
// After each such replacement PIN pairing pauses, every pause twice the one
// before up to an hour, so that any number of addresses together get no more
// than ten guesses an hour. A day without a forced replacement after the last
// pause ended starts the doubling again.
inline constexpr std::uint64_t PIN_PAUSE_FIRST_SECS = 5;
inline constexpr std::uint64_t PIN_PAUSE_MAX_SECS = 3600;
inline constexpr std::uint64_t PIN_PAUSE_RESET_SECS = 86'400;

struct SyncdConfig {
    std::filesystem::path statePath;
    std::string hostname;  // without ".local"
    std::filesystem::path certPath;
    std::filesystem::path keyPath;
    std::filesystem::path secretPath;
    std::filesystem::path hostnamePath;
    std::filesystem::path pinPath;
    std::optional<std::string> publisherAccountId;
    std::uint16_t port = 0;
    bool mdnsEnabled = false;

    // The configuration the bridge builds: the five credential files in certDir.
    static SyncdConfig forCertDir(std::filesystem::path statePath, std::string hostname,
                                  const std::filesystem::path& certDir, std::uint16_t port,
                                  std::optional<std::string> publisherAccountId = std::nullopt);
};

struct PinState {
    std::string pin;  // six ASCII digits, leading zeros kept
    std::uint64_t issuedAt = 0;
    std::uint64_t lifetimeSecs = PIN_LIFETIME_SECS;

    // Current at `now`: issuedAt <= now and now - issuedAt <= lifetimeSecs.
    bool isCurrentAt(std::uint64_t now) const;
    // issuedAt + lifetimeSecs, saturating.
    std::uint64_t expiresAt() const;

    // `draw` defaults to the secure generator; `now` to the system clock.
    static PinState fresh();
    static PinState fresh(std::uint64_t now, const std::function<std::uint32_t()>& draw);
    static PinState freshExcluding(std::string_view previous);
    static PinState freshExcluding(std::string_view previous, std::uint64_t now,
                                   const std::function<std::uint32_t()>& draw);

    bool operator==(const PinState&) const = default;
};

struct SessionRecord {
    std::optional<std::uint64_t> lastSeen;  // absent only in records of older daemons
    bool operator==(const SessionRecord&) const = default;
};

struct SessionStore {
    // Session key (64 lower-case hex digits) -> record. Ordered so the file
    // is written the same way every time.
    std::map<std::string, SessionRecord> sessions;

    // Gives every record without lastSeen the time `now`; true when any changed.
    bool stampLegacySessions(std::uint64_t now);
};

enum class LegacyWireCompatibility : std::uint8_t { Enabled, Disabled };
enum class SnapshotWireVersion : std::uint8_t { V1 = 1, V3 = 3 };

// Client address -> last snapshot fetch (0 from pairing until the first fetch).
class PairedDeviceTable {
public:
    explicit PairedDeviceTable(std::size_t capacity = MAX_PAIRED_DEVICE_ADDRESSES);

    // After a pairing: adds the address with 0; an existing entry keeps its time.
    void enterPaired(const std::string& address);
    // After an accepted snapshot request.
    void recordFetch(const std::string& address, std::uint64_t now);

    struct Summary {
        std::uint32_t count = 0;
        std::uint64_t lastFetchAt = 0;
    };
    Summary summary() const;
    std::size_t size() const { return entries_.size(); }
    std::optional<std::uint64_t> find(const std::string& address) const;

private:
    void makeRoomFor(const std::string& address);
    std::size_t capacity_;
    std::map<std::string, std::uint64_t> entries_;
};

// Client address -> times of its recent PIN attempts, oldest first.
class PinAttemptLog {
public:
    explicit PinAttemptLog(std::size_t capacity = MAX_PIN_ATTEMPT_ADDRESSES);

    enum class Verdict { Counted, Limited };
    // Trims the address's list to the attempt window; Limited when it already
    // holds the maximum (this attempt is then not added), else appends now.
    // Lists whose newest time has left the window are dropped; when the log
    // is full of live lists the list with the oldest newest time makes way,
    // so a flood of addresses cannot lock everyone else out.
    Verdict admit(const std::string& address, std::uint64_t now);

    std::size_t addressCount() const { return attempts_.size(); }
    std::vector<std::uint64_t> attemptsOf(const std::string& address) const;

private:
    void pruneStale(std::uint64_t now);
    std::size_t capacity_;
    std::map<std::string, std::vector<std::uint64_t>> attempts_;
};

// A value behind a read-write lock, shared by reference count.
template <class T>
struct SharedLocked {
    mutable std::shared_mutex mutex;
    T value;

    explicit SharedLocked(T v) : value(std::move(v)) {}
};

// A value behind an exclusive lock, shared by reference count.
template <class T>
struct SharedMutex {
    mutable std::mutex mutex;
    T value;

    explicit SharedMutex(T v) : value(std::move(v)) {}
};

using SharedPin = std::shared_ptr<SharedLocked<PinState>>;

// Wrong PINs from every address together, and the pause of PIN pairing that
// follows each spent budget. Failures carry over a rotation that was not
// forced, so waiting for the PIN to change buys no further guesses.
struct PinFailureBudget {
    std::size_t failures = 0;       // since the last forced replacement
    unsigned pausesInRow = 0;       // sets the length of the next pause
    std::uint64_t pausedUntil = 0;  // 0: never paused

    // Counts a wrong guess at `now`; true when it spent the budget: the caller
    // replaces the PIN, and PIN pairing is paused from now on.
    bool countFailure(std::uint64_t now);
    // A pause ending more than the longest pause after `now` was set before
    // the clock went back and no longer holds.
    bool pausedAt(std::uint64_t now) const;
    // The end of the pause in force at `now`, or 0.
    std::uint64_t pausedUntilAt(std::uint64_t now) const { return pausedAt(now) ? pausedUntil : 0; }
    // The pause that the next spent budget at `now` starts.
    std::uint64_t nextPauseSecs(std::uint64_t now) const;
};

class SessionStoreWriter;  // sessions.h

// The state every route handler receives. Copying copies config,
// sharedSecret and sessionsPath and shares everything else.
class DeliveryCache;

struct AppState {
    SyncdConfig config;
    Bytes sharedSecret;
    SharedPin pin;
    std::shared_ptr<SharedLocked<std::optional<std::string>>> publisherAccountId;
    std::shared_ptr<SharedLocked<LegacyWireCompatibility>> legacyWire;
    std::shared_ptr<SharedLocked<PairedDeviceTable>> lastFetch;
    std::shared_ptr<SharedLocked<SessionStore>> sessions;
    std::filesystem::path sessionsPath;
    std::shared_ptr<SharedMutex<PinAttemptLog>> pinAttempts;
    std::shared_ptr<SharedMutex<PinFailureBudget>> pinFailures;
    // Why the last pairing was refused for want of a saved session (the
    // store's write error); empty once a pairing's session is saved again.
    std::shared_ptr<SharedMutex<std::string>> sessionSaveFailure;
    std::shared_ptr<const SyncdClock> clock;
    // When set, store writes go to this background writer; otherwise they
    // happen in place under the store's lock.
    std::shared_ptr<SessionStoreWriter> sessionWriter;
    // Snapshot deliveries prepared from the state file's current bytes; none
    // means every delivery is prepared in full.
    std::shared_ptr<DeliveryCache> deliveryCache;

    // Fresh shared members: empty tables, legacy wire Disabled, the account
    // id copied from the configuration, the system clock unless one is given.
    static AppState create(SyncdConfig config, Bytes sharedSecret, PinState pin,
                           SessionStore sessions, std::filesystem::path sessionsPath,
                           std::shared_ptr<const SyncdClock> clock = nullptr);
};

}  // namespace corvane_syncd
