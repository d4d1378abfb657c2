/*
 * Holds the rules for pairing PINs, sessions, paired devices and limits on PIN guessing, and
 * builds the state the daemon's parts share. Times are Unix seconds, mostly passed in by the
 * caller, so the rules can be worked through with chosen values. The records do no locking
 * themselves: AppState::create puts the changing ones behind locks held by shared pointers, and
 * users must take those locks. Guessing is limited twice, by PinAttemptLog for an address and by
 * PinFailureBudget through pauses that grow.
 */
#include "core/syncd/syncd_records.h"

#include "core/syncd/wire_delivery.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

namespace corvane_syncd {

// Derives the five credential file paths from one directory and leaves mDNS off; a caller that
// wants advertising must switch it on afterwards.
SyncdConfig SyncdConfig::forCertDir(std::filesystem::path statePath, std::string hostname,
                                    const std::filesystem::path& certDir, std::uint16_t port,
                                    std::optional<std::string> publisherAccountId) {
    SyncdConfig c;
    c.statePath = std::move(statePath);
    c.hostname = std::move(hostname);
    c.certPath = certDir / "cert.pem";
    c.keyPath = certDir / "key.pem";
    c.secretPath = certDir / "shared_secret.txt";
    c.hostnamePath = certDir / "chosen_hostname.txt";
    c.pinPath = certDir / "pair_pin.txt";
    c.publisherAccountId = std::move(publisherAccountId);
    c.port = port;
    c.mdnsEnabled = false;
    return c;
}

// ---- PinState ----

namespace {

// Keeps the last six decimal digits and pads with zeros: 42 gives "000042" and 1234567 gives
// "234567". The buffer has room for the six digits and the terminator.
std::string six_digits(std::uint32_t value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06u", static_cast<unsigned>(value % 1'000'000u));
    return buf;
}

// Unsigned 32-bit decimal with an optional leading '+'.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
    // std::from_chars does not accept a plus sign, so one is removed first; a lone "+" then counts
    // as empty and is refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up and fit 32 bits: "12a" and "4294967296" are both refused.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::uint32_t default_draw() { return secure_random_u32(); }

}  // namespace

bool PinState::isCurrentAt(std::uint64_t now) const {
    // The first test keeps the subtraction from wrapping and makes a PIN issued in the future not
    // current. The last second counts: issued at 1000 with a lifetime of 60, a PIN is current at
    // 1060 but not at 1061.
    return issuedAt <= now && now - issuedAt <= lifetimeSecs;
}

std::uint64_t PinState::expiresAt() const {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // Saturates at the largest value, since a wrapped sum would look like a moment long past.
    return lifetimeSecs > max - issuedAt ? max : issuedAt + lifetimeSecs;
}

PinState PinState::fresh() { return fresh(unix_ts_or_zero(*system_clock()), default_draw); }

PinState PinState::fresh(std::uint64_t now, const std::function<std::uint32_t()>& draw) {
    return PinState{six_digits(draw ? draw() : default_draw()), now, PIN_LIFETIME_SECS};
}

PinState PinState::freshExcluding(std::string_view previous) {
    return freshExcluding(previous, unix_ts_or_zero(*system_clock()), default_draw);
}

// Tries up to 11 draws and returns the first PIN that differs from the previous one. The bound
// keeps a draw function that repeats itself, such as a fixed one, from looping forever.
PinState PinState::freshExcluding(std::string_view previous, std::uint64_t now,
                                  const std::function<std::uint32_t()>& draw) {
    PinState state;
    for (int i = 0; i < 11; ++i) {
        state = fresh(now, draw);
        if (state.pin != previous) return state;
    }
    // The generator kept drawing the old PIN: step past it deterministically.
    const std::optional<std::uint32_t> number = parse_u32(previous);
    // The sum is made in 64 bits so the largest 32-bit value cannot wrap, and the remainder turns
    // "999999" into "000000". A previous PIN that is no number cannot equal "000001", so that is
    // used instead.
    state.pin = number ? six_digits(static_cast<std::uint32_t>((std::uint64_t(*number) + 1) % 1'000'000u))
                       : six_digits(1);
    return state;
}

// ---- SessionStore ----

bool SessionStore::stampLegacySessions(std::uint64_t now) {
    // Records that already have a time keep it, so a second call changes nothing and returns
    // false. The result tells the caller whether the store differs from what was loaded.
    bool changed = false;
    for (auto& [key, record] : sessions) {
        if (!record.lastSeen) {
            record.lastSeen = now;
            changed = true;
        }
    }
    return changed;
}

// ---- PairedDeviceTable ----

PairedDeviceTable::PairedDeviceTable(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void PairedDeviceTable::makeRoomFor(const std::string& address) {
    // An address already in the table needs no new slot. The capacity is at least 1, so a full
    // table has an entry to remove and the erase below gets a valid iterator.
    if (entries_.size() < capacity_ || entries_.count(address)) return;
    // The entry that has gone longest without a fetch makes way.
    auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; });
    entries_.erase(oldest);
}

void PairedDeviceTable::enterPaired(const std::string& address) {
    makeRoomFor(address);
    // Time 0 marks a device that has not fetched yet, which also makes it the first to go when
    // room is needed. try_emplace leaves the time of a known address alone, so pairing again does
    // not erase its last fetch.
    entries_.try_emplace(address, 0);
}

void PairedDeviceTable::recordFetch(const std::string& address, std::uint64_t now) {
    makeRoomFor(address);
    entries_[address] = now;
}

PairedDeviceTable::Summary PairedDeviceTable::summary() const {
    Summary s;
    if (entries_.empty()) return s;
    s.count = static_cast<std::uint32_t>(entries_.size());
    // Devices that have not fetched are in the count, but their 0 cannot raise the latest time.
    for (const auto& [address, at] : entries_) s.lastFetchAt = std::max(s.lastFetchAt, at);
    return s;
}

std::optional<std::uint64_t> PairedDeviceTable::find(const std::string& address) const {
    auto it = entries_.find(address);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

// ---- PinAttemptLog ----

namespace {

// Age of an attempt; a time later than now counts as age 0.
bool within_window(std::uint64_t at, std::uint64_t now) {
    // Without the test for a later time, a clock set back would wrap the subtraction into a huge
    // age and drop the attempt. The window is open at its end: an age equal to its length is
    // already outside.
    const std::uint64_t age = at > now ? 0 : now - at;
    return age < PIN_ATTEMPT_WINDOW_SECS;
}

}  // namespace

PinAttemptLog::PinAttemptLog(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void PinAttemptLog::pruneStale(std::uint64_t now) {
    std::erase_if(attempts_, [now](const auto& entry) {
        // Attempts are appended as they come, so the last entry stands for the newest. The empty
        // test must come first, as back() on an empty list is undefined.
        return entry.second.empty() || !within_window(entry.second.back(), now);
    });
}

// Decides whether an address may try a PIN now, and records the attempt if so. Stale lists are
// dropped first, which frees slots before a new address could push out another one.
PinAttemptLog::Verdict PinAttemptLog::admit(const std::string& address, std::uint64_t now) {
    // Lists whose every attempt has left the window limit nobody any more.
    pruneStale(now);
    auto it = attempts_.find(address);
    if (it == attempts_.end()) {
        // At capacity, the address whose latest attempt is oldest is forgotten: with latest
        // attempts at 100 and 160, the first goes. Pruning has just removed empty lists, so back()
        // is valid here.
        if (attempts_.size() >= capacity_) {
            // The daemon-wide budget bounds the guessing; this log only spreads it.
            auto oldest = std::min_element(attempts_.begin(), attempts_.end(), [](const auto& a, const auto& b) {
                return a.second.back() < b.second.back();
            });
            attempts_.erase(oldest);
        }
        it = attempts_.emplace(address, std::vector<std::uint64_t>{}).first;
    }
    std::vector<std::uint64_t>& list = it->second;
    // Pruning drops whole lists only, so old attempts of an address that is still active are
    // removed here.
    std::erase_if(list, [now](std::uint64_t at) { return !within_window(at, now); });
    // A refused attempt is not recorded, so retrying while limited does not prolong the limit.
    if (list.size() >= PIN_ATTEMPTS_PER_WINDOW) return Verdict::Limited;
    list.push_back(now);
    return Verdict::Counted;
}

// Returns the list as stored, which may still hold attempts that have left the window since the
// last admit.
std::vector<std::uint64_t> PinAttemptLog::attemptsOf(const std::string& address) const {
    auto it = attempts_.find(address);
    return it == attempts_.end() ? std::vector<std::uint64_t>{} : it->second;
}

// ---- PinFailureBudget ----

bool PinFailureBudget::pausedAt(std::uint64_t now) const {
    // An end further ahead than the longest pause is ignored, so a clock set far back cannot lock
    // pairing for longer than a pause can last.
    return now < pausedUntil && pausedUntil - now <= PIN_PAUSE_MAX_SECS;
}

namespace {

// A whole day passed since the last pause ended.
bool rested(const PinFailureBudget& budget, std::uint64_t now) {
    // An end of 0 means there has been no pause yet. The middle test keeps the subtraction from
    // wrapping while a pause still runs.
    return budget.pausedUntil != 0 && now >= budget.pausedUntil && now - budget.pausedUntil >= PIN_PAUSE_RESET_SECS;
}

}  // namespace

// Doubles the first pause for each one already in the row: step 0 gives it once, step 1 twice,
// step 3 eight times, up to the maximum.
std::uint64_t PinFailureBudget::nextPauseSecs(std::uint64_t now) const {
    const unsigned step = rested(*this, now) ? 0 : pausesInRow;
    // From the tenth on every pause is the longest.
    return step >= 10 ? PIN_PAUSE_MAX_SECS : std::min(PIN_PAUSE_FIRST_SECS << step, PIN_PAUSE_MAX_SECS);
}

// Returns true just when this failure starts a pause. The length and the new row count must both
// be worked out before pausedUntil changes, because rested() judges by the previous pause.
bool PinFailureBudget::countFailure(std::uint64_t now) {
    if (++failures < PIN_FAILURES_PER_PIN) return false;
    const std::uint64_t pause = nextPauseSecs(now);
    // After a rest the new pause is the first of a new row, hence 1. Otherwise the count grows and
    // stays at 10, where the length no longer changes.
    pausesInRow = rested(*this, now) ? 1 : std::min(pausesInRow + 1, 10u);
    failures = 0;
    pausedUntil = now + pause;
    return true;
}

// ---- AppState ----

AppState AppState::create(SyncdConfig config, Bytes sharedSecret, PinState pin, SessionStore sessions,
                          std::filesystem::path sessionsPath, std::shared_ptr<const SyncdClock> clock) {
    AppState s;
    // Read from config before the next statement moves config away; swapped, the account could be
    // lost. Because the locked values sit behind shared pointers, copies of the state see each
    // other's changes to them, while plain members such as config are separate in each copy.
    s.publisherAccountId =
        std::make_shared<SharedLocked<std::optional<std::string>>>(config.publisherAccountId);
    s.config = std::move(config);
    s.sharedSecret = std::move(sharedSecret);
    s.pin = std::make_shared<SharedLocked<PinState>>(std::move(pin));
    s.legacyWire = std::make_shared<SharedLocked<LegacyWireCompatibility>>(LegacyWireCompatibility::Disabled);
    s.lastFetch = std::make_shared<SharedLocked<PairedDeviceTable>>(PairedDeviceTable{});
    s.sessions = std::make_shared<SharedLocked<SessionStore>>(std::move(sessions));
    s.sessionsPath = std::move(sessionsPath);
    s.pinAttempts = std::make_shared<SharedMutex<PinAttemptLog>>(PinAttemptLog{});
    s.pinFailures = std::make_shared<SharedMutex<PinFailureBudget>>(PinFailureBudget{});
    s.sessionSaveFailure = std::make_shared<SharedMutex<std::string>>(std::string());
    // A null clock is replaced here, so users of the state can dereference it without a check.
    s.clock = clock ? std::move(clock) : system_clock();
    s.deliveryCache = std::make_shared<DeliveryCache>();
    return s;
}

}  // namespace corvane_syncd
