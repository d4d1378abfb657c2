/*
 * Signs, checks and records bearer sessions, and keeps them in a JSON file. A token is signed by
 * mint_session_token and entered by record_new_session; later requests pass through
 * require_session, which verifies the signature, finds the record by the token's digest and moves
 * its last use to now. The in-memory store is shared under its own mutex, while SessionStoreWriter
 * guards its tickets with a second one. Store changes must come before schedule, so that the write
 * a ticket stands for contains them. At start-up the file is parsed strictly, and a file that
 * can't be used gives an empty store.
 */
#include "core/syncd/sessions.h"

#include <charconv>
#include <mutex>
#include <nlohmann/json.hpp>
#include <shared_mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "core/models/json/json_text.h"
#include "core/syncd/private_files.h"

namespace corvane_syncd {

namespace {

// Accepts the whole text or nothing: "12x" stops before the end, "-1" and " 1" don't start with a
// digit, and a value past 64 bits sets an error code. Leading zeros pass, so "007" gives 7.
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A type of its own lets parse_session_store catch it apart from the JSON library's exceptions,
// which don't share this base.
struct DuplicateMember : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Tracks object nesting while parsing so that a repeated "sessions" at the
// top or "last_seen" in a record is caught (the JSON value keeps only one).
class DuplicateGuard {
public:
    bool operator()(int /*depth*/, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        switch (event) {
            case E::object_start:
            case E::array_start: {
                Frame frame;
                // For {"sessions":{"ab":{"last_seen":5}}} the stack grows to three frames: the
                // root, then one marked isSessions because the root's last key was "sessions",
                // then one marked isRecord because its parent is isSessions. Arrays are pushed
                // too, so depth stays right, but nothing inside an array gets a mark.
                frame.isObject = event == E::object_start;
                if (!frames_.empty() && frames_.back().isObject) {
                    const Frame& parent = frames_.back();
                    frame.isSessions = frames_.size() == 1 && parent.lastKey == "sessions";
                    frame.isRecord = frames_.size() == 2 && parent.isSessions;
                }
                // Pushed last because growing the vector may move its frames, which would leave
                // `parent` dangling.
                frames_.push_back(std::move(frame));
                break;
            }
            case E::object_end:
            case E::array_end:
                if (!frames_.empty()) frames_.pop_back();
                break;
            case E::key: {
                Frame& frame = frames_.back();
                frame.lastKey = parsed.get<std::string>();
                const bool watched = (frames_.size() == 1 && frame.lastKey == "sessions") ||
                                     (frame.isRecord && frame.lastKey == "last_seen");
                // The insert runs just for watched names, so `seen` stays tiny; it fails on the
                // second sighting within the same object. The same name in another record has its
                // own frame and is no duplicate.
                if (watched && !frame.seen.insert(frame.lastKey).second) {
                    throw DuplicateMember("member '" + frame.lastKey + "' appears twice");
                }
                break;
            }
            case E::value: break;
        }
        // True tells the parser to keep the element; false would drop it from the result.
        return true;
    }

private:
    struct Frame {
        bool isObject = false;
        bool isSessions = false;
        bool isRecord = false;
        // The key whose value comes next; a nested object reads it from its parent to learn where
        // it stands.
        std::string lastKey;
        std::set<std::string> seen;
    };
    std::vector<Frame> frames_;
};

}  // namespace

// For hash "ab" and time 100 the signed message is "ab:100" and the encoded text "ab:100:" plus 64
// hex digits. The time is under the signature, so altering it makes the token fail.
std::string mint_session_token(const Bytes& secret, std::string_view clientPubkeyHash, std::uint64_t issuedAt) {
    std::string message(clientPubkeyHash);
    message.append(":").append(std::to_string(issuedAt));
    const std::string signature = hex_lower(hmac_sha256(secret, message));
    return base64_encode(message + ":" + signature);
}

// Store and file hold this digest, so the token itself can't be read back from sessions.json.
std::string session_key(std::string_view bearerToken) { return sha256_hex(bearerToken); }

// Each hex digit adds four bits, at most 16 of them; any other character, upper-case letters
// included, counts as 0. The final OR keeps the result from being 0, which session_live refuses:
// "a0" gives 0xa0 and then 0xa1. Keys that differ just in that lowest bit, or after the 16th
// digit, share a tag.
std::uint64_t session_tag_of_key(std::string_view key) {
    std::uint64_t tag = 0;
    for (std::size_t i = 0; i < 16 && i < key.size(); ++i) {
        const char c = key[i];
        const unsigned digit = c >= '0' && c <= '9' ? unsigned(c - '0') : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10) : 0;
        tag = (tag << 4) | digit;
    }
    return tag | 1;
}

std::uint64_t session_tag(std::string_view bearerToken) { return session_tag_of_key(session_key(bearerToken)); }

bool session_live(const AppState& state, std::uint64_t tag) {
    const std::optional<std::uint64_t> now = unix_ts(*state.clock);
    if (!now || tag == 0) return false;
    std::shared_lock lock(state.sessions->mutex);
    for (const auto& [key, record] : state.sessions->value.sessions) {
        // Tags can't be turned back into keys, so the records are searched in turn. An expired
        // match doesn't end the search, since another key may have the same tag.
        if (session_tag_of_key(key) != tag) continue;
        // The test against now comes before the subtraction, which would wrap around for a last
        // use in the future. A record without a time counts as live.
        if (!record.lastSeen || *record.lastSeen >= *now || *now - *record.lastSeen <= SESSION_TTL_SECONDS) return true;
    }
    return false;
}

// Changes the record on success, so the caller must hold the store exclusively. `changed` is
// written on success alone; on refusal it keeps the caller's value.
bool authenticate_session_at(const Bytes& secret, std::string_view bearerToken, SessionStore& store,
                             std::uint64_t now, bool* changed) {
    const std::optional<Bytes> decoded = base64_decode_strict(bearerToken);
    if (!decoded) return false;
    // A view into `decoded`, as are the pieces cut from it below, so `decoded` must outlive them.
    const std::string_view text(reinterpret_cast<const char*>(decoded->data()), decoded->size());
    if (!is_valid_utf8(text)) return false;

    // Splitting from the right: "a:b:100:sig" gives the message "a:b:100" and the signature "sig",
    // then the time "100".
    const std::size_t sigColon = text.rfind(':');
    if (sigColon == std::string_view::npos) return false;
    const std::string_view message = text.substr(0, sigColon);
    const std::string_view signature = text.substr(sigColon + 1);
    // The issue time is the message's last field, so a client hash that
    // itself holds colons still yields a token that verifies.
    const std::size_t timeColon = message.rfind(':');
    if (timeColon == std::string_view::npos) return false;
    if (!parse_decimal_u64(message.substr(timeColon + 1))) return false;
    if (!verify_hmac_hex(secret, message, signature)) return false;

    // A valid signature isn't enough: a session that was removed from the store is refused here.
    // The lookup hashes the token as presented, not its decoded text.
    auto it = store.sessions.find(session_key(bearerToken));
    if (it == store.sessions.end()) return false;
    SessionRecord& record = it->second;
    if (record.lastSeen) {
        // If the clock was set back, the last use may lie ahead of now; that counts as age 0
        // instead of wrapping to a huge number. An age equal to the limit is still accepted.
        const std::uint64_t age = *record.lastSeen > now ? 0 : now - *record.lastSeen;
        if (age > SESSION_TTL_SECONDS) return false;
    }
    // Compared before the assignment below. A second request within the same second finds the same
    // time and reports no change; a record without a time always differs.
    if (changed) *changed = record.lastSeen != now;
    record.lastSeen = now;
    return true;
}

std::filesystem::path session_store_path(const SyncdConfig& config) {
    std::filesystem::path dir = config.secretPath.parent_path();
    // A bare file name such as "secret" has no parent, which would leave the directory empty; "."
    // names the working directory.
    if (dir.empty()) dir = ".";
    return dir / "sessions.json";
}

// The JSON object sorts its keys, so equal stores give equal text. A missing time is written as
// null, which parse_session_store reads back as missing.
std::string session_store_text(const SessionStore& store) {
    nlohmann::json sessions = nlohmann::json::object();
    for (const auto& [key, record] : store.sessions) {
        sessions[key] = nlohmann::json{{"last_seen", record.lastSeen ? nlohmann::json(*record.lastSeen)
                                                                     : nlohmann::json(nullptr)}};
    }
    nlohmann::json root = nlohmann::json::object();
    root["sessions"] = std::move(sessions);
    return root.dump(2);
}

// One bad record refuses the whole text, so callers get the full store or an error, not a part of
// it. A missing "sessions" member is an empty store, and a missing or null "last_seen" leaves the
// time unset.
SyncdResult<SessionStore> parse_session_store(std::string_view text) {
    nlohmann::json root;
    // The library's lexer would end the text at a NUL byte.
    if (text.find('\0') != std::string_view::npos) return SyncdError::io("unexpected NUL byte in the store");
    try {
        DuplicateGuard guard;
        // Passed by reference so the parser works on this guard and its stack instead of a copy.
        root = nlohmann::json::parse(text, std::ref(guard));
    } catch (const DuplicateMember& e) {
        return SyncdError::io(e.what());
    } catch (const nlohmann::json::exception& e) {
        return SyncdError::io(corvane_json::utf8_lossy(e.what()));
    }
    if (!root.is_object()) return SyncdError::io("the store is not a JSON object");
    SessionStore store;
    const auto sessions = root.find("sessions");
    if (sessions == root.end()) return store;
    if (!sessions->is_object()) return SyncdError::io("'sessions' is not an object");
    for (const auto& [key, record] : sessions->items()) {
        if (!record.is_object()) return SyncdError::io("session '" + key + "' is not an object");
        SessionRecord parsed;
        const auto lastSeen = record.find("last_seen");
        if (lastSeen != record.end() && !lastSeen->is_null()) {
            // The library stores plain non-negative integers as unsigned and those with a minus
            // sign as signed, so the next branch can let just a signed zero through. Fractions
            // such as 5.0 are neither and are refused.
            if (lastSeen->is_number_unsigned()) {
                parsed.lastSeen = lastSeen->get<std::uint64_t>();
            } else if (lastSeen->is_number_integer() && lastSeen->get<std::int64_t>() == 0) {
                parsed.lastSeen = 0;  // "-0"
            } else {
                return SyncdError::io("'last_seen' of session '" + key + "' is not a non-negative integer");
            }
        }
        store.sessions[key] = parsed;
    }
    return store;
}

SessionStore load_session_store(const std::filesystem::path& path) {
    std::error_code ec;
    // Only a certain "not there" returns quietly. If the check itself fails, the read below goes
    // ahead so that its error reaches the log.
    if (!std::filesystem::exists(path, ec) && !ec) return {};
    SyncdResult<std::string> text = read_daemon_file(path);
    if (!text) {
        log_line("failed to read session store; starting empty: " + text.error().text());
        return {};
    }
    if (!is_valid_utf8(text.value())) {
        log_line("failed to read session store; starting empty: " +
                 SyncdError::io("stream did not contain valid UTF-8").text());
        return {};
    }
    SyncdResult<SessionStore> parsed = parse_session_store(text.value());
    if (!parsed) {
        log_line("failed to parse session store; starting empty: " + parsed.error().detail());
        return {};
    }
    return std::move(parsed).value();
}

// Takes no lock: the caller must own the store or hold its mutex while the text is built.
SyncdResult<void> persist_session_store(const std::filesystem::path& path, const SessionStore& store) {
    return write_daemon_file(path, session_store_text(store), kOwnerOnlyFileMode);
}

SessionGate require_session(const AppState& state, std::optional<std::string_view> authorization) {
    if (!authorization || authorization->empty()) return SessionGate::Unauthorized;
    // Lets through tab and printable ASCII. The unsigned type matters: bytes above 0x7F would be
    // negative in a signed char.
    for (unsigned char c : *authorization) {
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return SessionGate::Unauthorized;
    }
    constexpr std::string_view kPrefix = "Bearer ";
    if (authorization->size() < kPrefix.size() || authorization->substr(0, kPrefix.size()) != kPrefix) {
        return SessionGate::Unauthorized;
    }
    const std::string_view token = authorization->substr(kPrefix.size());
    const std::optional<std::uint64_t> now = unix_ts(*state.clock);
    // Without a time the age can't be judged, so the gate stays shut.
    if (!now) return SessionGate::Unauthorized;

    // Exclusive even though this is a check, because acceptance updates the record's last use.
    std::unique_lock lock(state.sessions->mutex);
    bool changed = true;
    if (!authenticate_session_at(state.sharedSecret, token, state.sessions->value, *now, &changed)) {
        return SessionGate::Unauthorized;
    }
    if (state.sessionWriter) {
        lock.unlock();
        // The write scheduled after the last change covers an unchanged store;
        // asking again would rewrite the same bytes (and sync them) per request.
        if (changed) state.sessionWriter->schedule(SessionStoreWriter::Reason::Refresh);
        return SessionGate::Accepted;
    }
    // Still under the store's lock, so two requests can't write their states in the wrong order. A
    // failed write doesn't refuse the request: the session is valid in memory.
    if (auto written = persist_session_store(state.sessionsPath, state.sessions->value); !written) {
        log_continuing("failed to persist session refresh", written.error());
    }
    return SessionGate::Accepted;
}

SyncdResult<void> record_new_session(const AppState& state, std::string_view bearerToken, std::uint64_t issuedAt) {
    const std::string key = session_key(bearerToken);
    std::unique_lock lock(state.sessions->mutex);
    state.sessions->value.sessions[key] = SessionRecord{issuedAt};
    SyncdResult<void> written;
    if (state.sessionWriter) {
        // Must come before the wait: writeOnce needs the store's mutex to read the records, so
        // waiting with it held would never end.
        lock.unlock();
        // The token is handed out only once its record is on disk.
        written = state.sessionWriter->waitFor(state.sessionWriter->schedule(SessionStoreWriter::Reason::NewSession));
    } else {
        written = persist_session_store(state.sessionsPath, state.sessions->value);
        lock.unlock();
    }
    if (state.sessionSaveFailure) {
        std::lock_guard failure(state.sessionSaveFailure->mutex);
        // A success stores an empty string and so clears an earlier failure.
        state.sessionSaveFailure->value = written ? std::string() : written.error().detail();
    }
    if (written) return written;
    log_line("failed to persist new session; pairing refused: " + written.error().text());
    // The lock was given up, so the record is looked up afresh: it may be gone or have been used
    // since. If its time has moved on from issuedAt, it stays.
    std::unique_lock again(state.sessions->mutex);
    auto it = state.sessions->value.sessions.find(key);
    // A later use of the same token (a pairing again within the second) keeps it.
    if (it != state.sessions->value.sessions.end() && it->second.lastSeen == issuedAt) {
        state.sessions->value.sessions.erase(it);
    }
    return written;
}

SessionStoreWriter::SessionStoreWriter(std::filesystem::path path, std::shared_ptr<SharedLocked<SessionStore>> store)
    : path_(std::move(path)), store_(std::move(store)) {}

// Members are destroyed in reverse order, so the queue goes first, while the mutex, path and store
// its task uses still exist.
SessionStoreWriter::~SessionStoreWriter() = default;

// Tickets count up from 1. If three calls come before the write starts, they get 1, 2 and 3 but
// post one task, which covers all three.
std::uint64_t SessionStoreWriter::schedule(Reason reason) {
    std::lock_guard lock(mutex_);
    const std::uint64_t ticket = ++requested_;
    reasons_ |= static_cast<unsigned>(reason);
    if (!queued_) {
        queued_ = true;
        queue_.post([this] { writeOnce(); });
    }
    return ticket;
}

void SessionStoreWriter::writeOnce() {
    std::uint64_t covers = 0;
    unsigned reasons = 0;
    {
        std::lock_guard lock(mutex_);
        // Cleared before the store is read, so a change that arrives during this write queues
        // another one.
        queued_ = false;
        // Taken before the store is read: a change made before its ticket was issued is then
        // certain to be in the text. A ticket issued after this point waits for the next write,
        // even if its change is already included.
        covers = requested_;
        reasons = std::exchange(reasons_, 0u);
    }
    std::string text;
    {
        std::shared_lock lock(store_->mutex);
        text = session_store_text(store_->value);
    }
    // Runs with neither mutex held, so requests can go on using the store and taking tickets while
    // the disk works.
    const SyncdResult<void> written = write_daemon_file(path_, text, kOwnerOnlyFileMode);
    // A new session's failure is reported by its pairing, which refuses.
    const bool onlyFresh = reasons == static_cast<unsigned>(Reason::NewSession);
    if (!written && !onlyFresh) log_continuing("failed to persist session refresh", written.error());
    {
        std::lock_guard lock(mutex_);
        completed_ = std::max(completed_, covers);
        ++writes_;
        outcomes_.emplace_back(covers, written);
        // Waiters are woken at once; a few outcomes back is plenty.
        while (outcomes_.size() > 64) outcomes_.pop_front();
    }
    // Wakes all waiters because each waits for a ticket of its own, and one write may satisfy
    // several.
    done_.notify_all();
}

SyncdResult<void> SessionStoreWriter::waitFor(std::uint64_t ticket) {
    // The write runs on this same thread, so waiting here would block it for good. Success in this
    // case means that nothing was waited for, not that a write succeeded.
    if (queue_.isCurrent()) return {};
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return completed_ >= ticket; });
    // Writes cover ever later tickets: the first that covers this one is its write.
    for (const auto& [covers, outcome] : outcomes_) {
        if (covers >= ticket) return outcome;
    }
    return SyncdError::io("the session store's write outcome is no longer known");
}

// The outcome can be dropped because the Refresh reason makes writeOnce log a failure.
void SessionStoreWriter::flush() { (void)waitFor(schedule(Reason::Refresh)); }

// Failed writes count too; the lock is needed because the queue's thread changes the number.
std::uint64_t SessionStoreWriter::writesDone() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

SessionStore load_and_stamp_session_store(const std::filesystem::path& path, const SyncdClock& clock) {
    SessionStore store = load_session_store(path);
    // The store is still local here, so no lock is needed. If the write back fails, the stamped
    // times hold in memory, and the next start stamps those records again unless a later write has
    // saved them.
    if (store.stampLegacySessions(unix_ts_or_zero(clock))) {
        if (auto written = persist_session_store(path, store); !written) {
            log_continuing("failed to persist legacy session timestamps", written.error());
        }
    }
    return store;
}

}  // namespace corvane_syncd
