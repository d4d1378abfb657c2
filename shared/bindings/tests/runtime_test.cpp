#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "shared/bindings/BridgeConverters.h"
#include "shared/bindings/BridgeRuntime.h"
#include "core/ffi/ffi_contract.h"

extern "C" long corvane_fake_core_live_buffers(void);
extern "C" long corvane_fake_core_freed_buffers(void);

namespace corvane {
namespace {

const char* const kContractText = "corvane_ffi: Fatal error: Corvane core bridge contract version mismatch";
const char* const kChecksumText = "corvane_ffi: Fatal error: Corvane core bridge interface checksum mismatch";

class BridgeMismatchDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override {
        unsetenv("CORVANE_FAKE_CORE_CONTRACT_VERSION");
        unsetenv("CORVANE_FAKE_CORE_SKEW_CHECKSUM");
    }
};

// A core one contract version ahead of these bindings.
const std::string kNextContractVersion = std::to_string(corvane_ffi::kContractVersion + 1);

TEST_F(BridgeMismatchDeathTest, ANewerContractVersionStopsAtTheFirstCallEvenAStringArgument) {
    setenv("CORVANE_FAKE_CORE_CONTRACT_VERSION", kNextContractVersion.c_str(), 1);
    EXPECT_DEATH(FfiConverterString::lower("x"), kContractText);
}

TEST_F(BridgeMismatchDeathTest, ContractMismatchWinsOverAChecksumMismatch) {
    setenv("CORVANE_FAKE_CORE_CONTRACT_VERSION", kNextContractVersion.c_str(), 1);
    setenv("CORVANE_FAKE_CORE_SKEW_CHECKSUM", "func_library_version", 1);
    EXPECT_DEATH(ensureBridgeInitialized(), kContractText);
}

#define CORVANE_TEST_CHECKSUM_NAME(name, signature) #name,
const std::vector<std::string> kChecksumNames = {CORVANE_FFI_OPERATIONS(CORVANE_TEST_CHECKSUM_NAME)};
#undef CORVANE_TEST_CHECKSUM_NAME

class BridgeChecksumDeathTest : public BridgeMismatchDeathTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BridgeChecksumDeathTest, OneWrongChecksumStopsTheProcess) {
    setenv("CORVANE_FAKE_CORE_SKEW_CHECKSUM", GetParam().c_str(), 1);
    EXPECT_DEATH(byteBufferRelease(ByteBuffer{0, 0, nullptr}), kChecksumText);
}

TEST(BridgeChecksums, EveryOperationIsChecked) { EXPECT_EQ(kChecksumNames.size(), 49u); }

INSTANTIATE_TEST_SUITE_P(EveryOperation, BridgeChecksumDeathTest, ::testing::ValuesIn(kChecksumNames),
                         [](const auto& info) { return info.param; });

TEST(BridgeRuntime, MatchingCoreIsReady) { EXPECT_EQ(bridgeInitState(), BridgeInitState::ready); }

CallStatus statusWith(std::int8_t code, const std::string& payload) {
    CallStatus status = freshCallStatus();
    status.code = code;
    if (!payload.empty()) status.error_buf = FfiConverterString::lower(payload);
    return status;
}

TEST(BridgeRuntime, CallStatusCodesBecomeTheirErrorsAndReleaseTheErrorBuffer) {
    struct Case {
        std::int8_t code;
        std::string payload;
        BridgeInternalError::Kind kind;
        std::string description;
    };
    const std::vector<Case> cases = {
        {2, "", BridgeInternalError::Kind::corePanic, std::string(kCorePanicDefaultMessage)},
        {2, "boom: the core failed", BridgeInternalError::Kind::corePanic, "boom: the core failed"},
        {1, "\x01\x02", BridgeInternalError::Kind::unexpectedCoreCallError, "CALL_ERROR but no errorClass specified"},
    };
    for (const auto& c : cases) {
        CallStatus status = statusWith(c.code, c.payload);
        const long live = corvane_fake_core_live_buffers();
        const long freed = corvane_fake_core_freed_buffers();
        try {
            checkCallStatus(status);
            ADD_FAILURE() << "code " << int(c.code) << " returned";
        } catch (const BridgeInternalError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.description(), c.description);
        }
        EXPECT_EQ(corvane_fake_core_live_buffers(), c.payload.empty() ? live : live - 1) << int(c.code);
        EXPECT_EQ(corvane_fake_core_freed_buffers(), c.payload.empty() ? freed : freed + 1) << int(c.code);
    }
}

TEST(BridgeRuntime, UnknownStatusCodeThrowsAndLeavesTheBufferAlone) {
    CallStatus status = statusWith(7, "left");
    const long live = corvane_fake_core_live_buffers();
    try {
        checkCallStatus(status);
        ADD_FAILURE();
    } catch (const BridgeInternalError& error) {
        EXPECT_EQ(error.kind(), BridgeInternalError::Kind::unexpectedCallStatusCode);
        EXPECT_NE(error.description().find("7"), std::string::npos);
    }
    EXPECT_EQ(corvane_fake_core_live_buffers(), live);
    byteBufferRelease(status.error_buf);
}

TEST(BridgeRuntime, DeclaredErrorIsLiftedByItsHandler) {
    BufferWriter w;
    FfiConverter<SyncDaemonFfiError>::write(SyncDaemonFfiError::StartFailed{"port in use"}, w);
    CallStatus status = freshCallStatus();
    status.code = 1;
    status.error_buf = byteBufferCopyFrom(w.bytes());
    const long live = corvane_fake_core_live_buffers();
    try {
        checkCallStatus(status, [](ByteBuffer b) { throw FfiConverterTypeSyncDaemonFfiError::lift(b); });
        ADD_FAILURE();
    } catch (const SyncDaemonFfiError& error) {
        EXPECT_EQ(error, SyncDaemonFfiError(SyncDaemonFfiError::StartFailed{"port in use"}));
        EXPECT_STREQ(error.what(), "SyncDaemonFfiError.StartFailed(message: \"port in use\")");
    }
    EXPECT_EQ(corvane_fake_core_live_buffers(), live - 1);
}

TEST(BridgeRuntimeDeathTest, CancelledCallStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CallStatus status = freshCallStatus();
    status.code = 3;
    EXPECT_DEATH(checkCallStatus(status), "Cancellation not supported yet");
}

TEST(BridgeRuntime, FailedLiftStillReleasesTheResultBuffer) {
    const std::vector<std::vector<std::uint8_t>> broken = {
        {0, 0, 0, 1, 0},        // one byte left over
        {0, 0, 0},              // one byte short
        {0, 0, 0, 3},           // no such case
    };
    for (const auto& bytes : broken) {
        ByteBuffer buffer = byteBufferCopyFrom(bytes);
        const long live = corvane_fake_core_live_buffers();
        EXPECT_THROW(FfiConverterTypeDesktopVersionGate_lift(buffer), BridgeInternalError);
        EXPECT_EQ(corvane_fake_core_live_buffers(), live - 1);
    }
}

TEST(BridgeRuntime, TopLevelStringsAndEmptyArguments) {
    EXPECT_EQ(FfiConverterString::lift(ByteBuffer{0, 0, nullptr}), "");
    ByteBuffer empty = FfiConverterString::lower("");
    EXPECT_EQ(empty.len, 0u);
    EXPECT_EQ(FfiConverterString::lift(empty), "");
    EXPECT_EQ(FfiConverterString::lift(FfiConverterString::lower("zażółć")), "zażółć");
}

TEST(BridgeRuntime, InternalErrorTexts) {
    EXPECT_STREQ(BridgeInternalError::bufferOverflow().what(),
                 "Reading the requested value would read past the end of the buffer");
    EXPECT_STREQ(BridgeInternalError::incompleteData().what(),
                 "The buffer still has data after lifting its containing value");
    EXPECT_STREQ(BridgeInternalError::unexpectedOptionalTag().what(), "Unexpected optional tag; should be 0 or 1");
    EXPECT_STREQ(BridgeInternalError::unexpectedEnumCase().what(), "Raw enum value doesn't match any cases");
    EXPECT_STREQ(BridgeInternalError::unexpectedNullPointer().what(), "Raw pointer value was null");
    EXPECT_STREQ(BridgeInternalError::corePanic("exact text").what(), "exact text");
}

}  // namespace
}  // namespace corvane
