// The HTTPS server against real clients on loopback: curl (HTTP/1.1 and
// HTTP/2) and openssl s_client.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <shared_mutex>
#include <string>
#include <thread>

#include "core/syncd/credentials.h"
#include "core/syncd/sessions.h"
#include "core/syncd/syncd_crypto.h"
#include "core/syncd/syncd_server.h"
#include "core/syncd/tests/syncd_test_support.h"

namespace corvane_syncd::testing {
namespace {

// Status is 0 when curl got no HTTP answer, because it then prints 000. With -I the body holds the
// response head.
struct CurlResult {
    int status = 0;
    std::string headers;  // lower-cased
    std::string body;
};

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower() is undefined for negative values,
    // which a plain char can have.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Runs a real server per test and talks to it through command-line clients. A test sets pin_ and
// its options first and then calls startServer(), which has to come before url(), curl() and
// pairToken(), as these use server_.
class ServeTest : public ServingTest {
protected:
    void SetUp() override {
        ServingTest::SetUp();
        pin_ = PinState::fresh();
    }

    void startServer(ServerOptions options = {}, std::shared_ptr<const SyncdClock> clock = nullptr) {
        // pin_ is handed over here, so assigning to it later does not change the running server's
        // PIN.
        AppState state = AppState::create(config_, secret_.bytes, pin_, {}, session_store_path(config_), std::move(clock));
        auto started = SyncdServer::start(std::move(state), std::move(options));
        ASSERT_TRUE(started) << started.error().text();
        server_ = std::move(started).value();
    }

    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
        // The port is asked of the running server, so tests need not agree on a fixed one. An IPv6
        // host has to be passed in brackets.
        return "https://" + host + ":" + std::to_string(server_->port()) + path;
    }

    CurlResult curl(const std::string& args, const std::string& path, const std::string& host = "127.0.0.1") {
        const std::string headerFile = (root_ / "headers.txt").string();
        // The arguments go into a shell command as they are, so callers do their own quoting. -k
        // accepts the server's own certificate, and -w adds a newline and the status after the
        // body.
        const std::string cmd = "curl -sk --max-time 20 -D " + headerFile + " -o - -w '\\n%{http_code}' " + args +
                                " '" + url(path, host) + "' 2>/dev/null";
        std::string out = run_command(cmd);
        CurlResult r;
        // Splits at the last newline, since the body may contain others. Output "{}\n200" gives
        // body "{}" and status 200.
        const std::size_t nl = out.rfind('\n');
        r.status = std::stoi(out.substr(nl + 1));
        r.body = out.substr(0, nl);
        r.headers = lower(read_file(headerFile));
        return r;
    }

    // Computes the pairing proof, an HMAC-SHA256 of the key hash under the shared secret, with the
    // openssl tool. The server's check is thereby compared with an independent implementation.
    std::string proofFor(const std::string& hash) {
        write_file(root_ / "hash.txt", hash);
        const std::string hexKey = hex_lower(secret_.bytes);
        const std::string out = run_command("openssl dgst -sha256 -mac HMAC -macopt hexkey:" + hexKey + " -r " +
                                            (root_ / "hash.txt").string());
        // With -r the digest comes first on the line: 32 bytes as 64 hex digits, followed by the
        // file name.
        return out.substr(0, 64);
    }

    std::string pairToken() {
        const std::string body = R"({"client_pubkey_hash":"phone-1","proof":")" + proofFor("phone-1") + "\"}";
        CurlResult r = curl("-X POST -H 'Content-Type: application/json' --data '" + body + "'", "/v1/pair");
        EXPECT_EQ(r.status, 200) << r.body;
        // 17 is the length of the searched text, from the quote before session_token to the quote
        // that opens its value. The token then runs up to the next quote.
        const auto p = r.body.find("\"session_token\":\"") + 17;
        return r.body.substr(p, r.body.find('"', p) - p);
    }

    void writeDeliverableState() {
        write_file(config_.statePath, kDeliverableState);
    }

    PinState pin_;
    std::unique_ptr<SyncdServer> server_;
};

// The answer while no state file exists. Once one names a desktop version, desktopVersion is added
// in front.
constexpr const char* kHealthNoState =
    R"({"minimumDesktopVersion":"0.7.9","ok":true,"supportedWireVersions":[3],"wireVersion":3})";

TEST_F(ServeTest, RouterAnswersOverBothProtocols) {
    startServer();
    for (const std::string proto : {"--http1.1", "--http2"}) {
        SCOPED_TRACE(proto);
        CurlResult health = curl(proto, "/v1/health");
        EXPECT_EQ(health.status, 200);
        EXPECT_EQ(health.body, kHealthNoState);
        EXPECT_NE(health.headers.find("content-type: application/json"), std::string::npos);
        // The query string plays no part in choosing the route.
        EXPECT_EQ(curl(proto, "/v1/health?x=1").status, 200);

        CurlResult post = curl(proto + " -X POST", "/v1/health");
        // A known path with the wrong method gives 405 and names the allowed methods, while an
        // unknown path gives 404 with an empty body.
        EXPECT_EQ(post.status, 405);
        // The expected text is in lower case because curl() lowers the headers it returns.
        EXPECT_NE(post.headers.find("allow: get,head"), std::string::npos);
        CurlResult getPair = curl(proto, "/v1/pair");
        EXPECT_EQ(getPair.status, 405);
        EXPECT_NE(getPair.headers.find("allow: post"), std::string::npos);
        EXPECT_EQ(curl(proto + " -X DELETE", "/v1/snapshot").status, 405);

        // Paths must match exactly: a trailing slash or a capital letter already makes a different
        // path.
        for (const char* path : {"/v1/health/", "/V1/health", "/", "/nope"}) {
            CurlResult missing = curl(proto, path);
            EXPECT_EQ(missing.status, 404) << path;
            EXPECT_EQ(missing.body, "") << path;
        }
        CurlResult head = curl(proto + " -I", "/v1/health");  // -I prints the head as the output
        EXPECT_EQ(head.status, 200);
        // 87 is the length of kHealthNoState: HEAD announces the size that GET would send. The
        // head is lowered here because curl() lowers only the header file, not the output.
        EXPECT_NE(lower(head.body).find("content-length: 87\r\n"), std::string::npos) << head.body;
        // Nothing follows the blank line that ends the head, so no body was sent.
        EXPECT_TRUE(head.body.ends_with("\r\n\r\n")) << head.body;
    }
    // ALPN picks h2 when offered.
    EXPECT_EQ(curl("--http2", "/v1/health").headers.rfind("http/2 200", 0), 0u);

    // The file appears while the server is running, and the next answer already shows its version,
    // so health looks at the state file again without a restart.
    write_file(config_.statePath, R"({"wireContract":{"desktopVersion":"0.9.1"}})");
    EXPECT_EQ(curl("", "/v1/health").body,
              R"({"desktopVersion":"0.9.1","minimumDesktopVersion":"0.7.9","ok":true,"supportedWireVersions":[3],"wireVersion":3})");
}

TEST_F(ServeTest, RefusesOldTlsAndPlainHttp) {
    startServer();
    const std::string port = std::to_string(server_->port());
    // SECLEVEL=0 lets the client itself offer TLS 1.1; otherwise the handshake could fail on its
    // side and prove nothing about the server. The piped echo ends the client's input so that it
    // exits.
    const std::string tls11 = run_command("echo | timeout 10 openssl s_client -connect 127.0.0.1:" + port +
                                          " -tls1_1 -cipher DEFAULT@SECLEVEL=0 2>&1; echo rc=$?");
    EXPECT_NE(tls11.find("no peer certificate available"), std::string::npos) << tls11;
    const std::string tls12 = run_command("echo | timeout 10 openssl s_client -connect 127.0.0.1:" + port +
                                          " -tls1_2 -alpn h2 2>&1");
    // TLS 1.2 is still accepted, with HTTP/2 agreed in the handshake.
    EXPECT_NE(tls12.find("ALPN protocol: h2"), std::string::npos) << tls12;

    const std::string plain = run_command("curl -s --max-time 10 -o /dev/null -w '%{http_code}' http://127.0.0.1:" + port +
                                          "/v1/health");
    // 000 means that curl received no HTTP answer: plain HTTP on the TLS port gets no status, not
    // even an error.
    EXPECT_EQ(plain, "000");
}

TEST_F(ServeTest, PairsByProofAndRefusesBadBodies) {
    startServer();
    const std::string json = "-X POST -H 'Content-Type: application/json' ";
    const std::string good = R"({"client_pubkey_hash":"phone-1","proof":")" + proofFor("phone-1") + "\"}";
    CurlResult ok = curl(json + "--data '" + good + "'", "/v1/pair");
    ASSERT_EQ(ok.status, 200) << ok.body;
    // Pins the order of members and the absence of blanks as well as the values. 15552000 seconds
    // are 180 days.
    const std::regex shape(R"(\{"session_token":"[A-Za-z0-9+/=]+","issued_at":\d+,"ttl_seconds":15552000,"shared_secret_b64":"[^"]+"\})");
    EXPECT_TRUE(std::regex_match(ok.body, shape)) << ok.body;
    EXPECT_TRUE(ok.body.ends_with("\"shared_secret_b64\":\"" + secret_.base64 + "\"}")) << ok.body;
    // Checked without waiting, so the session has to be on disk by the time the client has its
    // answer.
    EXPECT_TRUE(std::filesystem::exists(session_store_path(config_)));

    // This proof is genuine but made for another key hash. It is refused because a proof holds
    // only for the hash it was computed over.
    std::string wrongProof = proofFor("phone-2");
    CurlResult wrong = curl(json + "--data '" + R"({"client_pubkey_hash":"phone-1","proof":")" + wrongProof + "\"}'", "/v1/pair");
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(wrong.body, "");

    EXPECT_EQ(curl("-X POST -H 'Content-Type: text/plain' --data '" + good + "'", "/v1/pair").status, 415);
    // An empty Content-Type argument makes curl leave the header out. The missing type is answered
    // with 415 before the empty body can give 400.
    EXPECT_EQ(curl("-X POST --data-binary @/dev/null -H 'Content-Type:'", "/v1/pair").status, 415);
    EXPECT_EQ(curl(json + "--data '{}'", "/v1/pair").status, 422);
    // One character after the closing brace makes the body malformed, hence 400 and not 422.
    EXPECT_EQ(curl(json + "--data '" + good + "x'", "/v1/pair").status, 400);
    EXPECT_EQ(curl("-X POST -H 'Content-Type: application/vnd.corvane+json; charset=utf-8' --data '" + good + "'", "/v1/pair").status,
              200);

    // The body goes through a file because two megabytes are too long for a command-line argument.
    write_file(root_ / "big.json", "{\"client_pubkey_hash\":\"" + std::string(2'100'000, 'a') + "\",\"pin\":\"1\"}");
    for (const std::string proto : {"--http1.1", "--http2"}) {
        EXPECT_EQ(curl(proto + " " + json + "--data-binary @" + (root_ / "big.json").string(), "/v1/pair_with_pin").status, 413)
            << proto;
    }
    std::lock_guard lock(server_->state().pinAttempts->mutex);
    // The two oversized requests are the only ones sent to the PIN route here, and neither was
    // counted as a guess against its address.
    EXPECT_EQ(server_->state().pinAttempts->value.addressCount(), 0u);
}

TEST_F(ServeTest, PinAttemptsAreLimitedPerAddressAndDaemonWide) {
    auto clock = std::make_shared<ManualClock>(1'800'000'000);
    // The PIN is issued at the second the manual clock shows, and that clock stands still, so any
    // change of the PIN below comes from the guesses and not from its age.
    pin_ = PinState{"123456", 1'800'000'000, PIN_LIFETIME_SECS};
    startServer({}, clock);
    const auto pinArgs = [](const std::string& pin) {
        return "-X POST -H 'Content-Type: application/json' --data '{\"client_pubkey_hash\":\"p\",\"pin\":\"" + pin + "\"}'";
    };
    const std::string args = pinArgs("000000");
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) seen.push_back(curl(args, "/v1/pair_with_pin").status);
    // An address has three wrong guesses. The fourth gets 429 and does not count towards the
    // daemon-wide total.
    EXPECT_EQ(seen, (std::vector<int>{401, 401, 401, 429}));

    // Seven more wrong guesses from other loopback addresses spend the daemon-wide budget of ten.
    // The PIN is read under its lock, as the server's threads write it.
    const auto currentPin = [&] {
        std::shared_lock lock(server_->state().pin->mutex);
        return server_->state().pin->value.pin;
    };
    // Starts at 3 for the guesses already spent by 127.0.0.1. The loop adds three from .2, three
    // from .3 and one from .4, which makes ten, with no address going over its own limit.
    int sent = 3;
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        for (int i = 0; i < 3 && sent < 10; ++i, ++sent) {
            EXPECT_EQ(curl(std::string("--interface ") + source + " " + args, "/v1/pair_with_pin").status, 401);
            // sent is raised only after this check, so 8 means that the ninth guess has just been
            // answered. The PIN is still the old one then; the tenth guess replaces it.
            if (sent == 8) {
                EXPECT_EQ(currentPin(), "123456");
            }
        }
    }
    const std::string replaced = currentPin();
    EXPECT_NE(replaced, "123456");

    // PIN pairing now pauses for everyone, the right PIN included; the proof still pairs.
    const std::string right = pinArgs(replaced);
    // This address has made no guess and has the new PIN, so 429 can only come from the
    // daemon-wide pause.
    EXPECT_EQ(curl("--interface 127.0.0.9 " + right, "/v1/pair_with_pin").status, 429);
    EXPECT_EQ(curl("--http2 " + right, "/v1/pair_with_pin", "[::1]").status, 429);
    // The token is not needed; the call itself checks that pairing by proof answers 200 during the
    // pause.
    pairToken();
    {
        std::lock_guard lock(server_->state().pinFailures->mutex);
        EXPECT_EQ(server_->state().pinFailures->value.pausedUntil, 1'800'000'005u);
    }
    // The clock is set to pausedUntil itself, five seconds after the start: the pause is already
    // over in that second.
    clock->set(1'800'000'005);
    EXPECT_EQ(curl("--interface 127.0.0.9 " + right, "/v1/pair_with_pin").status, 200);
    EXPECT_EQ(curl("--http2 " + args, "/v1/pair_with_pin", "[::1]").status, 401);
}

TEST_F(ServeTest, SnapshotNegotiatesTheWireVersion) {
    startServer();
    const std::string token = pairToken();
    const std::string auth = "-H 'Authorization: Bearer " + token + "' ";
    EXPECT_EQ(curl("", "/v1/snapshot").status, 401);

    // Has to come before the state file is written: a valid token and version with nothing to
    // deliver give 500 and an empty body.
    CurlResult missing = curl(auth + "-H 'x-corvane-wire-version: 3'", "/v1/snapshot");
    EXPECT_EQ(missing.status, 500);
    EXPECT_EQ(missing.body, "");

    writeDeliverableState();
    for (const std::string proto : {"--http1.1", "--http2"}) {
        CurlResult none = curl(proto + " " + auth, "/v1/snapshot");
        // The server runs with version 1 disabled, so a request without the version header cannot
        // be negotiated and is told to upgrade.
        EXPECT_EQ(none.status, 426);
        EXPECT_EQ(none.body, R"({"error":"upgradeRequired","minimumWireVersion":3,"supportedWireVersions":"3"})");
        EXPECT_NE(none.headers.find("x-corvane-supported-wire-versions: 3"), std::string::npos);
        // A refusal lists what is supported but names no chosen version. The colon in the search
        // keeps the supported-versions header from matching.
        EXPECT_EQ(none.headers.find("x-corvane-wire-version:"), std::string::npos);
        EXPECT_EQ(curl(proto + " " + auth + "-H 'x-corvane-wire-version: 3,abc'", "/v1/snapshot").status, 426);

        CurlResult ok = curl(proto + " " + auth + "-H 'x-corvane-wire-version: 3'", "/v1/snapshot");
        EXPECT_EQ(ok.status, 200) << ok.body;
        EXPECT_NE(ok.headers.find("x-corvane-wire-version: 3"), std::string::npos);
        EXPECT_NE(ok.headers.find("x-corvane-supported-wire-versions: 3"), std::string::npos);
        // The expected text stops where the transport stamp begins, because that value is set anew
        // for each delivery. The part after it is checked separately.
        EXPECT_EQ(ok.body.rfind(R"({"mobileSnapshotV3":{"snapshotContentAt":"2020-01-01T00:00:00Z","snapshotTransportAt":")", 0), 0u)
            << ok.body;
        EXPECT_NE(ok.body.find(R"("providers":[],"wireContract":{"desktopVersion":"0.8.0"}})"), std::string::npos);
    }
    std::shared_lock lock(server_->state().lastFetch->mutex);
    // An IPv4 client is recorded under its IPv6-mapped address. If the entry is missing,
    // value_or(0) makes the check fail.
    EXPECT_GT(server_->state().lastFetch->value.find("::ffff:127.0.0.1").value_or(0), 0u);
}

TEST_F(ServeTest, APreparedSnapshotIsAnsweredOnTheNetworkThreadWithTheSameAnswer) {
    writeDeliverableState();
    ServerOptions options;
    // A settled file whose identity never changes: from the second request on, answered at once.
    options.carriers.stateFileIdentity = [](const std::filesystem::path&) { return StateFileIdentity{1, 2, 3, 4, 5}; };
    startServer(std::move(options));
    const std::string token = pairToken();
    const std::string args = "-H 'Authorization: Bearer " + token + "' -H 'x-corvane-wire-version: 3' ";
    for (const std::string proto : {"--http1.1", "--http2"}) {
        // The first request has to prepare the snapshot and the later ones can use the result, so
        // the same checks cover both ways of answering.
        for (int k = 0; k < 3; ++k) {
            CurlResult ok = curl(proto + " " + args, "/v1/snapshot");
            EXPECT_EQ(ok.status, 200) << ok.body;
            EXPECT_NE(ok.headers.find("content-type: application/json"), std::string::npos) << ok.headers;
            EXPECT_NE(ok.headers.find("x-corvane-wire-version: 3"), std::string::npos);
            EXPECT_NE(ok.headers.find("x-corvane-supported-wire-versions: 3"), std::string::npos);
            EXPECT_EQ(ok.body.rfind(R"({"mobileSnapshotV3":{"snapshotContentAt":"2020-01-01T00:00:00Z","snapshotTransportAt":")", 0), 0u)
                << ok.body;
            EXPECT_NE(ok.body.find(R"("providers":[],"wireContract":{"desktopVersion":"0.8.0"}})"), std::string::npos);
        }
        // Two requests on one connection, and the gate still applies.
        const std::string twice = run_command("curl -sk --max-time 20 " + proto + " " + args + " -w '|%{http_code}\\n' '" +
                                              url("/v1/snapshot") + "' '" + url("/v1/snapshot") + "' 2>/dev/null");
        EXPECT_EQ(std::count(twice.begin(), twice.end(), '|'), 2) << twice;
        EXPECT_NE(twice.find("}|200\n{\"mobileSnapshotV3\""), std::string::npos) << twice;
        // A prepared answer must not bypass the checks: a wrong token still gives 401 and a
        // missing version 426.
        EXPECT_EQ(curl(proto + " -H 'Authorization: Bearer x' -H 'x-corvane-wire-version: 3'", "/v1/snapshot").status, 401);
        EXPECT_EQ(curl(proto + " -H 'Authorization: Bearer " + token + "'", "/v1/snapshot").status, 426);
    }
}

TEST_F(ServeTest, EventStreamDeliversOnChangeAndKeepsAlive) {
    ServerOptions options;
    // Short intervals let a change and several keep-alives be seen within about a second.
    options.streamTick = std::chrono::milliseconds(200);
    options.keepAlive = std::chrono::milliseconds(400);
    startServer(std::move(options));
    const std::string token = pairToken();
    writeDeliverableState();
    const std::string marker = "event: snapshot\ndata: {";
    // Where the n-th event starts (from 1), or npos.
    const auto eventAt = [&](const std::string& stream, int n) {
        std::size_t at = std::string::npos;
        // Each hit lowers n and is remembered. With events at 0 and 300, asking for the second
        // returns 300 and asking for the third returns npos, since n does not reach 0.
        for (std::size_t p = 0; n > 0 && (p = stream.find(marker, p)) != std::string::npos; ++p, --n) at = p;
        return n == 0 ? at : std::string::npos;
    };
    // Keep-alive comments from `from` on.
    const auto keepAlivesAfter = [](const std::string& stream, std::size_t from) {
        std::size_t count = 0;
        // Moves on by one character and not by the length of the match, because consecutive
        // keep-alives share a newline: the last one of the first match begins the second.
        for (std::size_t p = from; (p = stream.find("\n:\n\n", p)) != std::string::npos; ++p) ++count;
        return count;
    };
    const auto waitFor = [](const std::function<bool()>& done) {
        // Waits up to 400 times 50 ms, 20 seconds in all, and asks once more at the end, so a
        // condition met during the last pause still counts.
        for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return done();
    };
    for (const std::string proto : {"--http1.1", "--http2"}) {
        SCOPED_TRACE(proto);
        const std::string out = (root_ / "sse.txt").string();
        const std::string pid = (root_ / "sse.pid").string();
        // Both protocols use the same file, so the first stream's events must not satisfy the wait
        // for the second.
        std::filesystem::remove(out);
        // The stream runs in the background; the file is rewritten once its first event is in.
        run_command("(curl -skN " + proto + " --max-time 60 -H 'Authorization: Bearer " + token +
                    "' -H 'x-corvane-wire-version: 3' '" + url("/v1/snapshot/sse") + "' > " + out +
                    " 2>/dev/null & echo $! > " + pid + ")");
        EXPECT_TRUE(waitFor([&] { return eventAt(read_file(out), 1) != std::string::npos; })) << read_file(out);
        // Only the modification time changes, not the content, and that is enough for a new event.
        // Moving it one second ahead makes it differ from a file written just now.
        run_command("touch -d '+1 sec' " + config_.statePath.string());
        // Two keep-alives after the second event: the stream goes on and sends no third.
        EXPECT_TRUE(waitFor([&] {
            // Reads the file once per attempt, so that the event and the keep-alives are looked
            // for in the same text.
            const std::string stream = read_file(out);
            const std::size_t second = eventAt(stream, 2);
            return second != std::string::npos && keepAlivesAfter(stream, second) >= 2;
        })) << read_file(out);
        // Ends the client before the final read, so that the counted text no longer grows.
        run_command("kill $(cat " + pid + ") 2>/dev/null");
        const std::string stream = read_file(out);
        std::size_t events = 0;
        for (std::size_t p = 0; (p = stream.find(marker, p)) != std::string::npos; ++p) ++events;
        EXPECT_EQ(events, 2u) << stream;
        EXPECT_NE(stream.find("\n\n:\n\n"), std::string::npos) << stream;
        EXPECT_EQ(stream.rfind("event: snapshot\ndata: ", 0), 0u) << stream;
    }
    EXPECT_EQ(curl("", "/v1/snapshot/sse").status, 401);
}

// An open event stream has no end of its own, so stopping the server has to cut the connection.
TEST_F(ServeTest, StopDropsOpenStreams) {
    startServer();
    const std::string token = pairToken();
    const std::string out = (root_ / "sse.txt").string();
    // The word done is appended only after curl has exited, which marks the end of the connection.
    // The one-second sleep gives the stream time to open before the server stops.
    run_command("( (curl -skN --max-time 15 -H 'Authorization: Bearer " + token + "' -H 'x-corvane-wire-version: 3' '" +
                url("/v1/snapshot/sse") + "' > " + out + "; echo done >> " + out + ") >/dev/null 2>&1 & ); sleep 1");
    server_->stop();
    // A second stop must do no harm, as the owner may stop a server that is already down.
    server_->stop();
    // curl ends well before its own 15 s limit once the connection is dropped.
    for (int i = 0; i < 100 && read_file(out).find("done") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(read_file(out).find("done"), std::string::npos);
}

}  // namespace
}  // namespace corvane_syncd::testing
