/*
 * Runs the publisher against a scripted server and keeps what arrived for the test to inspect. For
 * an upload the relay checks and opens the request, runs the test's hook, records the result and
 * then picks the status to answer. The fixture first writes the secret, the state file and a
 * phone's session into the test directory, and makePublisher() then builds a publisher whose
 * services point at those files and at the relay. Relay and files share the one pairingSecret(),
 * so keys agree on both sides. Two mutexes, one in the relay and one in the fixture, cover what
 * callbacks and the test both touch.
 */
#pragma once
// A fake relay on loopback HTTPS that checks what the desktop sends (the
// signature over "<timestamp>.<body>", exactly five string members, an
// envelope that opens under the pairing secret's key) and answers with the
// statuses a test scripts; and a publisher wired to it over a committed
// state file made by the real core.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/relay/CloudSnapshotPublisher.h"
#include "platform/base/base64.h"
#include "shared/mobile/tests/mobile_test_support.h"
#include "shared/relay/CloudSnapshotEnvelope.h"
#include "shared/relay/CloudSnapshotRelayConfig.h"
#include "testing/https_test_server.h"
#include "testing/test_root.h"

namespace corvane::relay::testing {

// QCoreApplication keeps a reference to argc and the argv pointer for its whole life, hence the
// statics. An existing instance is reused, since Qt allows one at a time.
inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "app_relay_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

// SetUp() writes these bytes to shared_secret.txt and the relay derives both its signature key and
// its envelope key from them, so they must come from this one place.
inline Bytes pairingSecret() { return Bytes(32, 0x5C); }

// A state file as the store commits it: the core's carrier without its
// mobile sidecar, which every delivery back-fills.
inline std::string committedStateText() {
    auto carrier = mobile_testing::realCarrier();
    carrier.erase("mobileSnapshotV3");
    return carrier.dump();
}

// The flags start false and turn true when their check passes. The envelope stays empty, and
// plaintext null, unless the body has its five members, the base64 decodes and the envelope opens.
struct ReceivedUpload {
    bool signatureValid = false;
    bool fiveStringMembers = false;
    nlohmann::json body;
    std::optional<CloudSnapshotEnvelope::DecodedSnapshot> envelope;
    nlohmann::json plaintext;
};

class FakeRelay {
public:
    FakeRelay() {
        server.onHandler("POST", "/v1/snapshot/put", [this](const corvane::testing::RecordedRequest& request) {
            return answer(request);
        });
    }
    // Answers in turn; after the last, 204. A negative status waits past any
    // client time-out instead of answering.
    void script(std::vector<int> statuses) {
        std::lock_guard guard(lock);
        // Drops whatever is left of an earlier script. After script({500, -1}) the first upload
        // gets 500, the second the late answer and the third 204.
        pending.assign(statuses.begin(), statuses.end());
    }
    // Returns a copy made under the lock, so a test can walk through it while the server's thread
    // appends.
    std::vector<ReceivedUpload> uploads() const {
        std::lock_guard guard(lock);
        return received;
    }
    QUrl baseURL() const { return QUrl(QString::fromStdString(server.baseUrl())); }
    // Runs on the server's thread as each upload arrives, before the answer
    // (what another writer does meanwhile); `index` counts from 0.
    void onUpload(std::function<void(std::size_t index)> hook) {
        std::lock_guard guard(lock);
        uploadHook = std::move(hook);
    }

    corvane::testing::HttpsTestServer server;

private:
    corvane::testing::ScriptedResponse answer(const corvane::testing::RecordedRequest& request) {
        ReceivedUpload upload;
        const std::string key = CloudSnapshotRelayConfig::deriveAuthKeyHex(pairingSecret());
        const auto timestamp = request.header("X-Corvane-Timestamp");
        const auto signature = request.header("X-Corvane-Signature");
        // The signature is computed over the raw body as received, before any parsing. The
        // Content-Type counts too: a good signature with another type still gives false.
        upload.signatureValid = timestamp && signature &&
                                CloudSnapshotRelayConfig::relaySignature(request.body, *timestamp, key) == *signature &&
                                request.header("Content-Type") == std::optional<std::string>("application/json");
        // Parses without exceptions: malformed JSON gives a discarded value, which fails
        // is_object() below, and the upload is still recorded.
        upload.body = nlohmann::json::parse(request.body, nullptr, false);
        // With exactly five members and all five names found, no extra member can be present.
        if (upload.body.is_object() && upload.body.size() == 5) {
            upload.fiveStringMembers = true;
            for (const char* member : {"account_id", "relay_auth_key", "writer_fingerprint", "ciphertext_b64", "written_at"}) {
                upload.fiveStringMembers = upload.fiveStringMembers && upload.body.contains(member) &&
                                           upload.body[member].is_string();
            }
        }
        if (upload.fiveStringMembers) {
            const auto sealed = platform::base64DecodeStrict(upload.body["ciphertext_b64"].get<std::string>());
            if (sealed) {
                auto opened = CloudSnapshotEnvelope::decode(*sealed, CloudSnapshotEnvelope::deriveKey(pairingSecret()));
                if (opened) {
                    // This refers into the snapshot, so the plaintext is parsed before the
                    // snapshot is moved into the upload.
                    const auto& json = opened.snapshot->plaintextJSON;
                    upload.plaintext = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
                    upload.envelope = std::move(opened.snapshot);
                }
            }
        }
        int status = 204;
        std::function<void(std::size_t)> hook;
        std::size_t index = 0;
        {
            // The hook is copied out and called without the lock, so it may itself call uploads()
            // or script(); the mutex is not recursive.
            std::lock_guard guard(lock);
            hook = uploadHook;
            index = received.size();
        }
        if (hook) hook(index);
        {
            // Recorded before the answer is returned, so a client that has its status finds the
            // upload in uploads(). A script() call made by the hook already applies to this same
            // upload.
            std::lock_guard guard(lock);
            received.push_back(std::move(upload));
            if (!pending.empty()) {
                status = pending.front();
                pending.pop_front();
            }
        }
        if (status < 0) {
            corvane::testing::ScriptedResponse late = corvane::testing::ScriptedResponse::text(200, "");
            late.delay = std::chrono::seconds(3);
            return late;
        }
        return corvane::testing::ScriptedResponse::text(status, "");
    }

    mutable std::mutex lock;
    std::function<void(std::size_t)> uploadHook;
    std::deque<int> pending;
    std::vector<ReceivedUpload> received;
};

struct LogLine {
    AppLogLevel level;
    std::string message;
};

class RelayPublisherFixture : public corvane::testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        application();
        syncd = testDirectory() / "syncd";
        stateFile = testDirectory() / "state.json";
        std::filesystem::create_directories(syncd);
        const Bytes secret = pairingSecret();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next step.
        std::ofstream(syncd / "shared_secret.txt") << platform::base64Encode(secret.data(), secret.size()) << "\n";
        std::ofstream(stateFile, std::ios::binary) << committedStateText();
        pairPhone();
    }

    // A phone's session, as the daemon writes it after a pairing.
    void pairPhone() { std::ofstream(syncd / "sessions.json") << R"({"sessions":{"a1":{"last_seen":null}}})"; }

    // The callbacks read the fixture at call time, so a test can change identity or relayEnabled
    // after the publisher is built. They capture the fixture, which must outlive the publisher.
    CloudSnapshotPublisher::Services services() {
        CloudSnapshotPublisher::Services s;
        s.daemonIdentity = [this] {
            std::lock_guard guard(lock);
            return identity;
        };
        s.setDaemonAccountId = [this](const std::optional<std::string>& id) {
            std::lock_guard guard(lock);
            daemonAccountIds.push_back(id);
        };
        s.notifications = &notifications;
        s.log = [this](AppLogLevel level, const std::string& message, const std::string& category) {
            // A line logged under any other category fails the test.
            EXPECT_EQ(category, "cloud-snapshot");
            std::lock_guard guard(lock);
            logs.push_back({level, message});
        };
        s.syncdFolder = syncd;
        s.stateURL = stateFile;
        s.relayEnabled = [this] { return relayEnabled; };
        s.baseURL = [this] { return relay.baseURL(); };
        // Lets the client verify the test server's certificate.
        s.upload.caFile = relay.server.caFilePath();
        return s;
    }
    std::unique_ptr<CloudSnapshotPublisher> makePublisher() {
        auto publisher = std::make_unique<CloudSnapshotPublisher>(services());
        publisher->bindAccount("5b3c2a10-7d4e-4f6a-9b1c-2d3e4f5a6b7c");
        return publisher;
    }
    // Fires a timer now, as if its interval had passed.
    static void fire(QTimer& timer) {
        // This sets the interval itself to 0, so a repeating timer stays at 0 until it is started
        // with another value. The second round of events handles what the first one posted.
        timer.start(0);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    std::vector<LogLine> logLines() {
        std::lock_guard guard(lock);
        return logs;
    }
    bool logged(AppLogLevel level, const std::string& message) {
        for (const auto& line : logLines()) {
            if (line.level == level && line.message == message) return true;
        }
        return false;
    }
    int countLogged(AppLogLevel level, const std::string& prefix) {
        int n = 0;
        // rfind(prefix, 0) tests only position 0, so this counts lines that start with the prefix;
        // the comparison adds 1 or 0.
        for (const auto& line : logLines()) n += line.level == level && line.message.rfind(prefix, 0) == 0;
        return n;
    }
    // Empty when the file does not exist or its first line is empty.
    std::string storedAccountId() {
        std::ifstream in(syncd / "relay_account_id.txt");
        std::string id;
        std::getline(in, id);
        return id;
    }

    FakeRelay relay;
    platform::NotificationCenter notifications;
    std::filesystem::path syncd;
    std::filesystem::path stateFile;
    bool relayEnabled = true;
    std::mutex lock;
    CloudSnapshotPublisher::DaemonIdentity identity{"desk.local", "0a1b2c3d"};
    std::vector<std::optional<std::string>> daemonAccountIds;
    std::vector<LogLine> logs;
};

}  // namespace corvane::relay::testing
