// The application's SyncDaemon wrapper against the real core library.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "testing/test_root.h"
#include "shared/bindings/BridgeConverters.h"
#include "shared/bindings/BridgeRuntime.h"
#include "shared/bindings/SyncDaemon.h"

namespace corvane {
namespace {

bool connects(std::uint32_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

class SyncDaemonWrapperTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        root_ = makeTempDir("daemon");
    }
    std::unique_ptr<SyncDaemon> make(std::uint32_t port = 0) {
        return std::make_unique<SyncDaemon>((root_ / "state.json").string(), "studio", (root_ / "certs").string(), port);
    }
    std::filesystem::path root_;
};

template <class Case>
bool throwsCase(const std::function<void()>& call) {
    try {
        call();
    } catch (const SyncDaemonFfiError& error) {
        return std::holds_alternative<Case>(error.value);
    }
    return false;
}

TEST_F(SyncDaemonWrapperTest, TheFullContractCheckPasses) { EXPECT_EQ(bridgeInitState(), BridgeInitState::ready); }

TEST_F(SyncDaemonWrapperTest, OperationsRaiseTheDaemonErrors) {
    auto daemon = make();
    EXPECT_FALSE(daemon->status().running);
    EXPECT_EQ(daemon->status().hostname, "studio");
    EXPECT_TRUE(throwsCase<SyncDaemonFfiError::NotRunning>([&] { daemon->refreshPin(); }));
    EXPECT_NO_THROW(daemon->shutdown());

    const SyncDaemonStatus started = daemon->start();
    EXPECT_TRUE(started.running);
    EXPECT_TRUE(connects(started.port));
    EXPECT_TRUE(throwsCase<SyncDaemonFfiError::AlreadyRunning>([&] { daemon->start(); }));
    EXPECT_NE(daemon->refreshPin().pairPin, "");
    daemon->setPublisherAccountId(std::string(" abc"));
    EXPECT_NE(daemon->status().pairUrl.find("&account=%20abc"), std::string::npos);
    daemon->setPublisherAccountId(std::nullopt);
    EXPECT_EQ(daemon->status().pairUrl.find("&account="), std::string::npos);
    daemon->shutdown();
    EXPECT_FALSE(connects(started.port));
    daemon->regenerate();
    EXPECT_FALSE(std::filesystem::exists(root_ / "certs" / "cert.pem"));

    const SyncDaemonStatus again = daemon->start();
    EXPECT_NE(again.fingerprintHex, started.fingerprintHex);
    auto busy = make(again.port);
    SyncDaemonFfiError::StartFailed failure;
    try {
        busy->start();
    } catch (const SyncDaemonFfiError& error) {
        ASSERT_TRUE(std::holds_alternative<SyncDaemonFfiError::StartFailed>(error.value));
        failure = std::get<SyncDaemonFfiError::StartFailed>(error.value);
    }
    EXPECT_EQ(failure.message.rfind("I/O error: ", 0), 0u) << failure.message;
    daemon->shutdown();
}

TEST_F(SyncDaemonWrapperTest, ReleasingTheInstanceDuringACallKeepsTheObjectUntilTheCallEnds) {
    auto daemon = make();
    const CorvaneSyncDaemonHandle extra = daemon->clonePointer();
    auto second = FfiConverterTypeSyncDaemon_lift(extra);  // owns the extra reference
    std::atomic<bool> running{false};
    std::thread worker([&] {
        running = true;
        for (int i = 0; i < 3; ++i) {
            second->start();
            second->status();
            second->shutdown();
        }
    });
    while (!running) std::this_thread::yield();
    daemon.reset();
    worker.join();
    const SyncDaemonStatus s = second->start();
    EXPECT_TRUE(connects(s.port));
    second.reset();  // the last reference: the daemon stops with it
    EXPECT_FALSE(connects(s.port));
}

TEST_F(SyncDaemonWrapperTest, TheObjectConverterReadsHandlesAndRefusesNull) {
    auto daemon = make();
    BufferWriter writer;
    FfiConverterTypeSyncDaemon::write(*daemon, writer);  // one new reference
    BufferReader reader(writer.bytes());
    auto copy = FfiConverterTypeSyncDaemon::read(reader);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(copy->status().hostname, "studio");

    const std::vector<std::uint8_t> zero(8, 0);
    BufferReader nullReader(zero);
    try {
        FfiConverterTypeSyncDaemon::read(nullReader);
        ADD_FAILURE() << "a null handle was read";
    } catch (const BridgeInternalError& error) {
        EXPECT_EQ(error.kind(), BridgeInternalError::Kind::unexpectedNullPointer);
    }

    const std::vector<std::uint8_t> badCase = {0, 0, 0, 5};
    try {
        FfiConverterTypeSyncDaemonFfiError::lift(byteBufferCopyFrom(badCase));
        ADD_FAILURE() << "case 5 was read";
    } catch (const BridgeInternalError& error) {
        EXPECT_EQ(error.kind(), BridgeInternalError::Kind::unexpectedEnumCase);
    }
}

}  // namespace
}  // namespace corvane
