#pragma once

// Bearer tokens, the session store and its file "sessions.json", and the
// bearer gate of the snapshot routes.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/syncd/syncd_crypto.h"
#include "core/syncd/syncd_error.h"
#include "core/syncd/syncd_records.h"
#include "platform/base/serial_queue.h"

namespace corvane_syncd {

// base64("<client hash>:<issuedAt>:<hex HMAC-SHA-256 of the first two fields>").
std::string mint_session_token(const Bytes& secret, std::string_view clientPubkeyHash, std::uint64_t issuedAt);

// Lower-case hex SHA-256 of the token text as issued or presented.
std::string session_key(std::string_view bearerToken);

// A session's short name, never 0: the first 64 bits of its key (session_key).
std::uint64_t session_tag_of_key(std::string_view key);
std::uint64_t session_tag(std::string_view bearerToken);

// A session of that tag is in the store and was used within SESSION_TTL_SECONDS
// (not revoked, not expired). Time comes from state.clock.
bool session_live(const AppState& state, std::uint64_t tag);

// Accepts a well-signed token whose record was used within SESSION_TTL_SECONDS;
// on acceptance the record's lastSeen becomes now (`changed`, when given, tells
// whether that altered the record).
bool authenticate_session_at(const Bytes& secret, std::string_view bearerToken, SessionStore& store,
                             std::uint64_t now, bool* changed = nullptr);

// "sessions.json" beside the shared secret file.
std::filesystem::path session_store_path(const SyncdConfig& config);

// The file's exact written form.
std::string session_store_text(const SessionStore& store);

// Strict reader of the written form; the error text says what is wrong.
SyncdResult<SessionStore> parse_session_store(std::string_view text);

// Never fails: a missing file is an empty store; an unreadable or invalid one
// is logged and gives an empty store.
SessionStore load_session_store(const std::filesystem::path& path);

// Atomic, owner-only replacement of the file.
SyncdResult<void> persist_session_store(const std::filesystem::path& path, const SessionStore& store);

// Writes sessions.json on its own thread so no request waits on the disk.
// Requests that arrive while a write is queued share it; writes happen one
// at a time, each of the store as it is when the write starts, so the file
// never goes back in time.
class SessionStoreWriter {
public:
    enum class Reason : unsigned { Refresh = 1, NewSession = 2 };

    SessionStoreWriter(std::filesystem::path path, std::shared_ptr<SharedLocked<SessionStore>> store);
    ~SessionStoreWriter();  // finishes the queued write
    SessionStoreWriter(const SessionStoreWriter&) = delete;
    SessionStoreWriter& operator=(const SessionStoreWriter&) = delete;

    // Asks for a write of the store's current content; returns a ticket.
    std::uint64_t schedule(Reason reason);
    // Returns once a write that began after `ticket` was asked for has ended,
    // with that write's outcome.
    SyncdResult<void> waitFor(std::uint64_t ticket);
    // schedule + waitFor.
    void flush();
    // Number of writes made so far (for tests of the coalescing).
    std::uint64_t writesDone() const;

private:
    void writeOnce();

    std::filesystem::path path_;
    std::shared_ptr<SharedLocked<SessionStore>> store_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::uint64_t requested_ = 0;
    std::uint64_t completed_ = 0;
    std::uint64_t writes_ = 0;
    // The latest writes' outcomes, by the last ticket each covered.
    std::deque<std::pair<std::uint64_t, SyncdResult<void>>> outcomes_;
    unsigned reasons_ = 0;
    bool queued_ = false;
    corvane::platform::SerialQueue queue_{"corvane-sessions"};  // last: joined first
};

enum class SessionGate { Accepted, Unauthorized };

// The bearer gate. `authorization` is the request's first Authorization
// header, if any. Time comes from state.clock.
SessionGate require_session(const AppState& state, std::optional<std::string_view> authorization);

// Stores a record for a freshly minted token and writes the store (through
// state.sessionWriter when set, waiting for that write). A failed write is
// logged and returned, the record is taken out again and the failure is
// kept in state.sessionSaveFailure for the desktop to show: a token whose
// session is not on disk would stop working at the next start.
SyncdResult<void> record_new_session(const AppState& state, std::string_view bearerToken, std::uint64_t issuedAt);

// Start-up steps for the store: load, stamp legacy records with now (0 before
// 1970), write back when anything was stamped (a failure is logged).
SessionStore load_and_stamp_session_store(const std::filesystem::path& path, const SyncdClock& clock);

}  // namespace corvane_syncd
