// The SyncDaemon object through its C entry points: start, status, PIN,
// account, shutdown, regenerate, reference counting and release.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/ffi/ffi_runtime.h"
#include "core/syncd/mdns_advertise.h"
#include "core/syncd/sessions.h"
#include "core/syncd/syncd_crypto.h"
#include "core/syncd/tests/daemon_abi_support.h"
#include "core/syncd/tests/syncd_test_support.h"

namespace corvane_syncd::testing {
namespace {

using corvane_ffi::SyncDaemonFfiError;

class DaemonAbiTest : public SyncdTest {
protected:
    std::unique_ptr<DaemonRef> make(std::uint32_t port = 0, const std::string& host = "studio") {
        return std::make_unique<DaemonRef>((root_ / "state.json").string(), host, certDir_.string(), port);
    }

    static int health(std::uint16_t port) {
        const std::string out = run_command("curl -sk --max-time 20 -o /dev/null -w '%{http_code}' https://127.0.0.1:" +
                                            std::to_string(port) + "/v1/health");
        return out.empty() ? 0 : std::stoi(out);
    }

    static bool connects(std::uint16_t port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }
};

TEST_F(DaemonAbiTest, StoppedStatusReportsConfigurationOnly) {
    auto daemon = make(7642);
    const auto s = daemon->running();
    EXPECT_FALSE(s.running);
    EXPECT_FALSE(s.mdnsActive);
    EXPECT_EQ(s.port, 7642u);
    EXPECT_EQ(s.hostname, "studio");
    EXPECT_EQ(s.fingerprintHex, "");
    EXPECT_EQ(s.pairUrl, "");
    EXPECT_EQ(s.pairPin, "");
    EXPECT_EQ(s.pairPinExpiresAt + s.pairedDeviceCount + s.lastDeviceFetchAt, 0u);
    EXPECT_FALSE(std::filesystem::exists(certDir_));  // construction touches nothing
}

TEST_F(DaemonAbiTest, StartServesTlsAndRefusesASecondStart) {
    // A label remembered from an earlier advertisement names the daemon.
    write_file(certDir_ / "chosen_hostname.txt", "Office Mac\n");
    auto daemon = make();
    Called started = daemon->start();
    ASSERT_EQ(started.code, 0);
    const auto s = *started.status;
    EXPECT_TRUE(s.running);
    EXPECT_FALSE(s.mdnsActive);
    ASSERT_NE(s.port, 0u);  // the port actually bound
    EXPECT_EQ(s.hostname, "Office Mac");
    EXPECT_EQ(s.fingerprintHex.size(), 64u);
    EXPECT_EQ(s.pairPin.size(), 6u);
    EXPECT_GT(s.pairPinExpiresAt, 0u);
    EXPECT_EQ(health(static_cast<std::uint16_t>(s.port)), 200);

    const std::string secret = read_file(certDir_ / "shared_secret.txt");
    EXPECT_EQ(s.pairUrl, "halvorin://pair?host=Office%20Mac&port=" + std::to_string(s.port) + "&fp=" +
                             s.fingerprintHex + "&secret=" + percent_encode(secret) + "&v=1");
    EXPECT_EQ(read_file(certDir_ / "chosen_hostname.txt"), "Office Mac\n");  // never written without mDNS

    Called again = daemon->start();
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.error, (std::vector<std::uint8_t>{0, 0, 0, 1}));
    EXPECT_EQ(health(static_cast<std::uint16_t>(s.port)), 200);  // the first daemon keeps serving
    EXPECT_EQ(daemon->shutdown().code, 0);
    EXPECT_EQ(daemon->shutdown().code, 0);
    EXPECT_FALSE(connects(static_cast<std::uint16_t>(s.port)));
}

TEST_F(DaemonAbiTest, ShutdownClosesAnOpenEventStreamAtOnce) {
    auto daemon = make();
    const auto s = *daemon->start().status;
    const std::string port = std::to_string(s.port);
    const Bytes secret = *base64_decode_strict(read_file(certDir_ / "shared_secret.txt"));
    const std::string proof = hex_lower(hmac_sha256(secret, "phone-1"));
    const std::string pairOut = run_command(
        "curl -sk --max-time 20 -X POST -H 'Content-Type: application/json' --data "
        "'{\"client_pubkey_hash\":\"phone-1\",\"proof\":\"" + proof + "\"}' https://127.0.0.1:" + port + "/v1/pair");
    const auto p = pairOut.find("\"session_token\":\"");
    ASSERT_NE(p, std::string::npos) << pairOut;
    const std::string token = pairOut.substr(p + 17, pairOut.find('"', p + 17) - p - 17);
    EXPECT_EQ(daemon->running().pairedDeviceCount, 1u);

    const std::string out = (root_ / "sse.txt").string();
    run_command("( (curl -skN --max-time 60 -H 'Authorization: Bearer " + token +
                "' -H 'x-corvane-wire-version: 3' https://127.0.0.1:" + port + "/v1/snapshot/sse > /dev/null; echo rc=$? > " +
                out + ") >/dev/null 2>&1 & ); sleep 1");
    EXPECT_EQ(read_file(out), "");  // the stream is open
    EXPECT_EQ(daemon->shutdown().code, 0);
    for (int i = 0; i < 300 && read_file(out).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string rc = read_file(out);
    ASSERT_FALSE(rc.empty()) << "the stream outlived the shutdown";
    EXPECT_NE(rc, "rc=28\n");  // ended by the server, not by curl's own limit
}

TEST_F(DaemonAbiTest, RestartKeepsCredentialsAndRegenerateReplacesThem) {
    auto daemon = make();
    const auto first = *daemon->start().status;
    EXPECT_EQ(daemon->shutdown().code, 0);
    const std::string secret = read_file(certDir_ / "shared_secret.txt");
    const auto second = *daemon->start().status;
    EXPECT_EQ(second.fingerprintHex, first.fingerprintHex);
    EXPECT_EQ(read_file(certDir_ / "shared_secret.txt"), secret);
    EXPECT_EQ(second.pairedDeviceCount, 0u);

    write_file(certDir_ / "sessions.json", session_store_text(SessionStore{}));
    Called regenerated = daemon->regenerate();
    EXPECT_EQ(regenerated.code, 0);
    EXPECT_FALSE(daemon->running().running);
    for (const char* name : {"cert.pem", "key.pem", "shared_secret.txt", "chosen_hostname.txt", "pair_pin.txt"}) {
        EXPECT_FALSE(std::filesystem::exists(certDir_ / name)) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(certDir_ / "sessions.json"));
    const auto third = *daemon->start().status;
    EXPECT_NE(third.fingerprintHex, first.fingerprintHex);
    EXPECT_NE(read_file(certDir_ / "shared_secret.txt"), secret);
    // Regenerating a stopped object with nothing left to remove also succeeds.
    EXPECT_EQ(daemon->regenerate().code, 0);
    EXPECT_EQ(daemon->regenerate().code, 0);
}

TEST_F(DaemonAbiTest, RegenerateReportsAFileItCannotRemove) {
    auto daemon = make();
    ASSERT_EQ(daemon->start().code, 0);
    EXPECT_EQ(daemon->shutdown().code, 0);
    // A folder in place of key.pem cannot be unlinked.
    std::filesystem::remove(certDir_ / "key.pem");
    std::filesystem::create_directories(certDir_ / "key.pem" / "inner");
    Called c = daemon->regenerate();
    ASSERT_EQ(c.code, 1);
    const auto error = decode_error(c.error);
    ASSERT_TRUE(std::holds_alternative<SyncDaemonFfiError::Io>(error.value));
    EXPECT_NE(std::get<SyncDaemonFfiError::Io>(error.value).message.find("key.pem"), std::string::npos);
    // The files it could remove are gone all the same.
    for (const char* name : {"cert.pem", "shared_secret.txt", "pair_pin.txt"}) {
        EXPECT_FALSE(std::filesystem::exists(certDir_ / name)) << name;
    }
}

TEST_F(DaemonAbiTest, StartFailuresAreTypedAndLeaveTheObjectStopped) {
    // A busy port.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::uint16_t busy = ntohs(addr.sin_port);
    {
        auto daemon = make(busy);
        Called c = daemon->start();
        ASSERT_EQ(c.code, 1);
        const auto error = decode_error(c.error);
        ASSERT_TRUE(std::holds_alternative<SyncDaemonFfiError::StartFailed>(error.value));
        const std::string message = std::get<SyncDaemonFfiError::StartFailed>(error.value).message;
        EXPECT_EQ(message.rfind("I/O error: ", 0), 0u) << message;
        EXPECT_NE(message.find("in use"), std::string::npos) << message;
        EXPECT_FALSE(daemon->running().running);
    }
    ::close(fd);

    // A port beyond 16 bits is refused, not truncated.
    auto wide = make(65536 + 7642);
    Called c = wide->start();
    ASSERT_EQ(c.code, 1);
    EXPECT_TRUE(std::holds_alternative<SyncDaemonFfiError::StartFailed>(decode_error(c.error).value));
    EXPECT_EQ(wide->running().port, 65536u + 7642u);

    // A credential folder that cannot be created.
    write_file(root_ / "plain-file", "x");
    DaemonRef blocked((root_ / "state.json").string(), "h", (root_ / "plain-file" / "sub").string(), 0);
    c = blocked.start();
    ASSERT_EQ(c.code, 1);
    EXPECT_TRUE(std::holds_alternative<SyncDaemonFfiError::Io>(decode_error(c.error).value));
    EXPECT_FALSE(blocked.running().running);
}

TEST_F(DaemonAbiTest, RefreshPinReplacesThePinAndReportsAFailedWrite) {
    auto daemon = make();
    Called stopped = daemon->refreshPin();
    EXPECT_EQ(stopped.code, 1);
    EXPECT_EQ(stopped.error, (std::vector<std::uint8_t>{0, 0, 0, 2}));
    EXPECT_FALSE(std::filesystem::exists(certDir_));

    const auto s = *daemon->start().status;
    Called refreshed = daemon->refreshPin();
    ASSERT_EQ(refreshed.code, 0);
    EXPECT_NE(refreshed.status->pairPin, s.pairPin);
    EXPECT_EQ(read_file(certDir_ / "pair_pin.txt").substr(0, 6), refreshed.status->pairPin);

    // The PIN file cannot be replaced: the refresh says so.
    std::filesystem::remove(certDir_ / "pair_pin.txt");
    std::filesystem::create_directories(certDir_ / "pair_pin.txt" / "inner");
    Called failed = daemon->refreshPin();
    ASSERT_EQ(failed.code, 1);
    EXPECT_TRUE(std::holds_alternative<SyncDaemonFfiError::Io>(decode_error(failed.error).value));
    EXPECT_NE(daemon->running().pairPin, refreshed.status->pairPin);  // the old PIN is revoked in memory
}

// What the pairing panel tells the person: that PIN pairing is paused after
// guessing, and that a pairing was refused because its session could not be saved.
TEST_F(DaemonAbiTest, StatusReportsAPinPauseAndARefusedPairing) {
    auto daemon = make();
    const auto s = *daemon->start().status;
    EXPECT_EQ(s.pairPinPausedUntil, 0u);
    EXPECT_EQ(s.pairingSaveFailure, "");
    const std::string url = "https://127.0.0.1:" + std::to_string(s.port);
    const std::string wrong = s.pairPin == "000000" ? "111111" : "000000";
    const std::uint64_t before = unix_ts_or_zero(*system_clock());
    // Ten wrong PINs from four addresses, three at most from each.
    for (int i = 0; i < 10; ++i) {
        const std::string code = run_command(
            "curl -sk --max-time 20 -o /dev/null -w '%{http_code}' --interface 127.0.0." + std::to_string(2 + i / 3) +
            " -X POST -H 'Content-Type: application/json' --data '{\"client_pubkey_hash\":\"p\",\"pin\":\"" + wrong +
            "\"}' " + url + "/v1/pair_with_pin");
        EXPECT_EQ(code, "401") << i;
    }
    const auto paused = daemon->running();
    EXPECT_GE(paused.pairPinPausedUntil, before + PIN_PAUSE_FIRST_SECS);
    EXPECT_LE(paused.pairPinPausedUntil, unix_ts_or_zero(*system_clock()) + PIN_PAUSE_FIRST_SECS);
    EXPECT_NE(paused.pairPin, s.pairPin) << "the guessed PIN was replaced";

    std::filesystem::create_directories(certDir_ / "sessions.json");
    const Bytes secret = *base64_decode_strict(read_file(certDir_ / "shared_secret.txt"));
    const std::string code = run_command(
        "curl -sk --max-time 20 -o /dev/null -w '%{http_code}' -X POST -H 'Content-Type: application/json' --data "
        "'{\"client_pubkey_hash\":\"phone-1\",\"proof\":\"" + hex_lower(hmac_sha256(secret, "phone-1")) + "\"}' " +
        url + "/v1/pair 2>/dev/null");
    EXPECT_EQ(code, "503");
    EXPECT_NE(daemon->running().pairingSaveFailure.find("sessions.json"), std::string::npos)
        << daemon->running().pairingSaveFailure;
    EXPECT_EQ(daemon->shutdown().code, 0);
}

TEST_F(DaemonAbiTest, PublisherAccountIsKeptAcrossStartsAndShownInTheLink) {
    auto daemon = make();
    daemon->setAccount(std::string(" abc"));
    auto s = *daemon->start().status;
    EXPECT_NE(s.pairUrl.find("&v=1&account=%20abc"), std::string::npos) << s.pairUrl;
    daemon->setAccount(std::string("   "));
    EXPECT_EQ(daemon->running().pairUrl.find("&account="), std::string::npos);
    daemon->setAccount(std::string("acct/1"));
    EXPECT_NE(daemon->running().pairUrl.find("&account=acct%2F1"), std::string::npos);
    daemon->setAccount(std::nullopt);
    EXPECT_EQ(daemon->running().pairUrl.substr(daemon->running().pairUrl.size() - 4), "&v=1");
    EXPECT_EQ(daemon->shutdown().code, 0);
}

TEST_F(DaemonAbiTest, ReleasingTheLastReferenceStopsTheDaemon) {
    // On a runtime thread the stop moves to a thread of its own; either way
    // the daemon has stopped serving when the release returns.
    for (const bool onRuntimeThread : {false, true}) {
        SCOPED_TRACE(onRuntimeThread ? "released on a runtime thread" : "released on the caller's thread");
        auto daemon = make();
        const auto s = *daemon->start().status;
        ASSERT_TRUE(connects(static_cast<std::uint16_t>(s.port)));
        if (onRuntimeThread) {
            std::thread runtimeThread([&] {
                corvane_ffi::ScopedAsyncContext mark;
                daemon->release();
            });
            runtimeThread.join();
        } else {
            daemon->release();
        }
        EXPECT_FALSE(connects(static_cast<std::uint16_t>(s.port)));
    }
}

TEST_F(DaemonAbiTest, AHandleReleasedDuringACallOnAnotherThreadStaysValid) {
    auto daemon = make();
    std::atomic<int> calls{0};
    std::atomic<bool> failed{false};
    DaemonRef second(daemon->clone());
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) {
            if (second.start().code != 0) failed = true;
            for (int k = 0; k < 20; ++k) {
                if (!second.running().running) failed = true;
                ++calls;
            }
            if (second.shutdown().code != 0) failed = true;
        }
        ASSERT_EQ(second.start().code, 0);
    });
    while (calls.load() == 0) std::this_thread::yield();
    daemon->release();  // the worker's handle keeps the object alive
    worker.join();
    EXPECT_FALSE(failed.load());
    const auto port = static_cast<std::uint16_t>(second.running().port);
    EXPECT_TRUE(connects(port));
    second.release();
    EXPECT_FALSE(connects(port));
}

TEST_F(DaemonAbiTest, FreeingANullHandleIsAnUnexpectedError) {
    CallStatus st = fresh_status();
    corvane_ffi_fn_free_syncdaemon(nullptr, &st);
    EXPECT_EQ(st.code, 2);
    const auto bytes = take_bytes(st.error_buf);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "assertion failed: !ptr.is_null()");
}

}  // namespace
}  // namespace corvane_syncd::testing
