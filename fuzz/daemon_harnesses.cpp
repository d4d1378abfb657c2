// The LAN daemon's request path: the bytes a peer sends after its TLS
// handshake, HTTP/1.1 or HTTP/2 as the daemon tells them apart, served by
// the daemon's own connection code from memory (no sockets, no TLS). The
// first byte cuts the rest into pieces as TCP might (1 to 127 bytes, or one
// piece from 128 up). Every connection must end once the peer's bytes do,
// give back every budget it drew on, and have written HTTP: status lines
// on HTTP/1.1, whole frames beginning with SETTINGS on HTTP/2.
//
// The daemon starts from one of a few states, by the input's length: no
// session stored; sessions of two phones stored (the tokens below), one of
// them long unused, a third phone's token signed but revoked; the same with
// PIN pairing paused after spent guesses; the same with the PIN expired. So
// inputs that carry a token reach the snapshot, the event stream and a
// revoked session's refusal, and pairing meets each PIN state. A pairing
// issues the same token for the same client on the fixed clock, so seeds
// pair and then use their new session on the same connection. No answer
// may carry a stored session's token or key that the input did not send.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/syncd/server/transcript.h"
#include "core/syncd/sessions.h"
#include "core/syncd/syncd_clock.h"
#include "fuzz/harnesses.h"

namespace corvane_fuzz {
namespace {

namespace fs = std::filesystem;
using namespace corvane_syncd;

constexpr std::string_view kPreface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
// The daemon's time in every input: tokens and PINs are judged against it.
constexpr std::uint64_t kNow = 1'800'000'000;

class FixedClock final : public SyncdClock {
public:
    std::chrono::system_clock::time_point now() const override {
        return std::chrono::system_clock::time_point(std::chrono::seconds(kNow));
    }
    bool sleep_for(std::chrono::seconds, std::stop_token stop) const override { return !stop.stop_requested(); }
};

// The sessions a state may hold, by their client's name; their tokens are
// fixed by the secret and the issue time, so seeds can carry them.
struct StoredPhone {
    const char* client;
    std::uint64_t issuedAt;
    std::optional<std::uint64_t> lastSeen;  // nullopt: revoked, not stored
};
constexpr StoredPhone kPhones[] = {
    {"phone-a", kNow - 3'600, kNow - 60},
    {"phone-b", kNow - 7'200, kNow - 120},
    {"phone-old", kNow - 2 * SESSION_TTL_SECONDS, kNow - SESSION_TTL_SECONDS - 10},
    {"phone-gone", kNow - 600, std::nullopt},
};

enum class Start { Empty, Sessions, PinPaused, PinExpired, Count };

const corvane_syncd::Bytes& daemon_secret() {
    static const corvane_syncd::Bytes secret(32, 7);
    return secret;
}

// A state file to deliver and a folder for sessions, once per process, in
// the test run's isolated root when there is one; removed at exit.
struct DaemonFolder {
    DaemonFolder() {
        const char* root = std::getenv("CORVANE_TEST_ROOT");
        if (!root) root = std::getenv("TMPDIR");
        dir = fs::path(root ? root : "/tmp") / ("fuzz-daemon-" + std::to_string(::getpid()));
        fs::create_directories(dir / "certs");
        std::ofstream(dir / "state.json", std::ios::binary)
            << R"({"wireContract":{"desktopVersion":"0.8.0"},"providers":[],)"
               R"("mobileSnapshotV3":{"snapshotContentAt":"2020-01-01T00:00:00Z","snapshotTransportAt":"2020-01-01T00:00:00Z"}})";
        config = SyncdConfig::forCertDir(dir / "state.json", "fuzz", dir / "certs", 0);
    }
    ~DaemonFolder() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
    SyncdConfig config;
};

const SyncdConfig& daemon_config() {
    static const DaemonFolder folder;
    return folder.config;
}

std::vector<std::string> pieces_of(Bytes input) {
    std::vector<std::string> pieces;
    if (input.empty()) return pieces;
    const std::size_t size = input[0] < 128 ? input[0] + 1u : input.size();
    const std::string_view rest = as_text(input.subspan(1));
    for (std::size_t at = 0; at < rest.size(); at += size) pieces.emplace_back(rest.substr(at, size));
    return pieces;
}

// Whole frames, the first of them SETTINGS (the server's own, sent first).
bool whole_frames(std::string_view out) {
    bool first = true;
    while (!out.empty()) {
        if (out.size() < 9) return false;
        const std::size_t length = (std::size_t(std::uint8_t(out[0])) << 16) | (std::size_t(std::uint8_t(out[1])) << 8) |
                                   std::uint8_t(out[2]);
        if (first && out[3] != 4) return false;
        first = false;
        if (out.size() < 9 + length) return false;
        out.remove_prefix(9 + length);
    }
    return true;
}

// One input served from the state its length picks.
struct DaemonRun {
    std::string sent;
    std::vector<std::string> tokens;  // of the stored and the revoked phones
    Transcript transcript;
};

DaemonRun serve_input(Bytes input) {
    const SyncdConfig& config = daemon_config();
    const corvane_syncd::Bytes& secret = daemon_secret();
    static const auto clock = std::make_shared<const FixedClock>();
    const auto start = static_cast<Start>(input.size() % static_cast<std::size_t>(Start::Count));
    DaemonRun run;
    // Fresh tables for every input: nothing of one input decides the next.
    SessionStore sessions;
    if (start != Start::Empty) {
        for (const StoredPhone& phone : kPhones) {
            run.tokens.push_back(mint_session_token(secret, phone.client, phone.issuedAt));
            if (phone.lastSeen) sessions.sessions[session_key(run.tokens.back())] = SessionRecord{phone.lastSeen};
        }
    }
    const PinState pin = start == Start::PinExpired ? PinState{"123456", kNow - 3'600, 300} : PinState{"123456", kNow - 10, 300};
    AppState state = AppState::create(config, secret, pin, std::move(sessions),
                                      config.certPath.parent_path() / "sessions.json", clock);
    if (start == Start::PinPaused) {
        std::lock_guard lock(state.pinFailures->mutex);
        state.pinFailures->value = PinFailureBudget{0, 1, kNow + 600};
    }
    const std::vector<std::string> pieces = pieces_of(input);
    for (const auto& p : pieces) run.sent += p;
    run.transcript = serve_transcript(std::move(state), pieces);
    return run;
}

void daemon_requests(Bytes input, Probe& probe) {
    const DaemonRun run = serve_input(input);
    const Transcript& t = run.transcript;
    // A 400 for bad JSON quotes what its sender sent; only what the input
    // did not carry itself is a leak.
    for (const std::string& token : run.tokens) {
        if (run.sent.find(token) == std::string::npos) {
            probe.expect(t.written.find(token) == std::string::npos, "an answer carries a session's token it was not sent");
        }
        const std::string key = session_key(token);
        if (run.sent.find(key) == std::string::npos) {
            probe.expect(t.written.find(key) == std::string::npos, "an answer carries a session's key it was not sent");
        }
    }
    probe.expect(t.ended, "the connection did not end with the peer's bytes");
    probe.expect(t.budgetsReturned, "a budget was not given back");
    if (run.sent.starts_with(kPreface)) {
        probe.expect(whole_frames(t.written), "HTTP/2 output is not whole frames after SETTINGS");
    } else if (!t.written.empty()) {
        probe.expect(t.written.starts_with("HTTP/1.1 "), "HTTP/1.1 output does not begin with a status line");
    }
}

const Harness kHarnesses[] = {
    {"daemon_requests", daemon_requests},
};

}  // namespace

std::span<const Harness> daemon_harnesses() { return kHarnesses; }

std::string daemon_answer(Bytes input) { return serve_input(input).transcript.written; }

}  // namespace corvane_fuzz
