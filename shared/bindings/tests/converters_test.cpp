#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/bindings/BridgeConverters.h"

namespace corvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <class T>
Bytes encode(const T& value) {
    BufferWriter w;
    FfiConverter<T>::write(value, w);
    return w.take();
}

template <class T>
T decodeWhole(const Bytes& bytes) {
    return FfiConverter<T>::lift(byteBufferCopyFrom(bytes));
}

Bytes text(const std::string& s) {
    Bytes out = {0, 0, 0, static_cast<std::uint8_t>(s.size())};
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

SyncDaemonStatus stoppedStatus() {
    return SyncDaemonStatus{false, false, 7642, "mac", "", "", "", 0, 0, 0, 0, ""};
}

Bytes stoppedStatusBytes() {
    return cat({{0, 0, 0, 0, 0x1D, 0xDA}, text("mac"), {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
                {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
                {0, 0, 0, 0}});
}

TEST(BridgeConverters, GoldenBytesWrittenAndReadBack) {
    // Each value with the bytes the bridge layout gives for it.
    EXPECT_EQ(encode(std::vector<std::string>{}), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(encode(std::optional<std::string>{}), (Bytes{0}));
    EXPECT_EQ(encode(std::optional<std::string>{""}), (Bytes{1, 0, 0, 0, 0}));
    EXPECT_EQ(encode(NotificationsV2Severity::info), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(encode(NotificationsV2Outcome{NotificationsV2Outcome::Post{2}}), (Bytes{0, 0, 0, 1, 2}));
    EXPECT_EQ(encode(NotificationsV2Outcome{NotificationsV2Outcome::Deduped{}}), (Bytes{0, 0, 0, 2}));
    EXPECT_EQ(encode(NotificationsV2Outcome{NotificationsV2Outcome::QuietHours{"2026-04-01T07:00:00Z"}}),
              cat({{0, 0, 0, 3}, text("2026-04-01T07:00:00Z")}));
    EXPECT_EQ(encode(DesktopVersionGate{DesktopVersionGate::UpgradeRequired{"0.7.9"}}), cat({{0, 0, 0, 2}, text("0.7.9")}));
    EXPECT_EQ(encode(std::uint16_t{0x1234}), (Bytes{0x12, 0x34}));
    EXPECT_EQ(encode(-0.0), (Bytes{0x80, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(encode(stoppedStatus()), stoppedStatusBytes());
    EXPECT_EQ(encode(ChatGptWindow{12.5, "5h", 18000, std::nullopt}),
              cat({{0x40, 0x29, 0, 0, 0, 0, 0, 0}, text("5h"), {0, 0, 0, 0, 0, 0, 0x46, 0x50}, {0}}));

    EXPECT_EQ(decodeWhole<SyncDaemonStatus>(stoppedStatusBytes()), stoppedStatus());
    EXPECT_EQ(decodeWhole<std::optional<std::string>>({1, 0, 0, 0, 0}), std::optional<std::string>(""));
    EXPECT_EQ(decodeWhole<std::vector<std::uint16_t>>({0, 0, 0, 2, 0x23, 0x28, 0x27, 0x10}),
              (std::vector<std::uint16_t>{9000, 10000}));
    EXPECT_TRUE(decodeWhole<std::vector<std::string>>({0, 0, 0, 0}).empty());
}

TEST(BridgeConverters, RoundTripOfNestedValues) {
    UsageTruthV2AppleQuotaWindow window{
        "claude:five_hour", "five_hour", "session", "all", UsageTruthV2AppleQuotaPeriod::rolling, 18000,
        UsageTruthV2AppleUsedPercentState::Error{
            UsageTruthV2AppleUsedPercentObservation{4200, UsageTruthV2AppleTruthSource::providerWeb,
                                                    UsageTruthV2AppleConfidence::official, "2026-04-01T09:30:00+00:00"},
            UsageTruthV2AppleErrorClass::network},
        UsageTruthV2AppleResetState::Unknown{UsageTruthV2AppleUnknownReason::notReported}};
    EXPECT_EQ(decodeWhole<UsageTruthV2AppleQuotaWindow>(encode(window)), window);

    NotificationsV2EventKeyInput key{NotificationsV2Event::spendBudgetThreshold, std::string(64, 'a'),
                                     NotificationsV2KeyScope::Budget{2026, 4}, 8000};
    EXPECT_EQ(decodeWhole<NotificationsV2EventKeyInput>(encode(key)), key);
}

TEST(BridgeConverters, RefusedBuffers) {
    using K = BridgeInternalError::Kind;
    struct Case {
        const char* name;
        std::function<void()> lift;
        K kind;
    };
    const Bytes status = stoppedStatusBytes();
    Bytes longer = status;
    longer.push_back(0);
    Bytes shorter(status.begin(), status.end() - 1);
    const std::vector<Case> cases = {
        {"extra byte", [&] { decodeWhole<SyncDaemonStatus>(longer); }, K::incompleteData},
        {"one byte short", [&] { decodeWhole<SyncDaemonStatus>(shorter); }, K::bufferOverflow},
        {"optional tag 2", [] { decodeWhole<std::optional<std::string>>({2}); }, K::unexpectedOptionalTag},
        {"case index 0", [] { decodeWhole<NotificationsV2Severity>({0, 0, 0, 0}); }, K::unexpectedEnumCase},
        {"plain case n+1", [] { decodeWhole<NotificationsV2Severity>({0, 0, 0, 4}); }, K::unexpectedEnumCase},
        {"payload case n+1", [] { decodeWhole<NotificationsV2Outcome>({0, 0, 0, 8}); }, K::unexpectedEnumCase},
        {"negative case", [] { decodeWhole<DesktopVersionGate>({0xFF, 0xFF, 0xFF, 0xFF}); }, K::unexpectedEnumCase},
        {"error case n+1", [] { decodeWhole<SyncDaemonFfiError>({0, 0, 0, 5}); }, K::unexpectedEnumCase},
    };
    for (const auto& c : cases) {
        try {
            c.lift();
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const BridgeInternalError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name;
        }
    }
}

TEST(BridgeConverters, EveryEnumerationRefusesTheIndexAfterItsLastCase) {
    auto expectRefused = [](auto tag, std::int32_t count) {
        using E = decltype(tag);
        Bytes last = {0, 0, 0, static_cast<std::uint8_t>(count)};
        Bytes beyond = {0, 0, 0, static_cast<std::uint8_t>(count + 1)};
        EXPECT_NO_THROW(FfiConverter<E>::read(*std::make_unique<BufferReader>(last)));
        BufferReader reader(beyond);
        try {
            FfiConverter<E>::read(reader);
            ADD_FAILURE() << count + 1 << " accepted";
        } catch (const BridgeInternalError& error) {
            EXPECT_EQ(error.kind(), BridgeInternalError::Kind::unexpectedEnumCase);
        }
    };
    expectRefused(UsageTruthV2AppleTruthSource{}, 7);
    expectRefused(UsageTruthV2AppleConfidence{}, 6);
    expectRefused(UsageTruthV2AppleMoneySemantic{}, 4);
    expectRefused(UsageTruthV2OperationErrorCode{}, 8);
    expectRefused(UsageTruthV2DiagnosticCode{}, 13);
    expectRefused(MobileSnapshotV3OperationErrorCode{}, 5);
    expectRefused(MobileCarrierBackfillRefusal{}, 6);
    expectRefused(NotificationsV2Event{}, 18);
    expectRefused(NotificationsV2ErrorCode{}, 9);
    expectRefused(NotificationsV2Placeholder{}, 8);
}

TEST(BridgeConverters, ABadFieldFailsTheWholeRecord) {
    NotificationsV2Decision decision{NotificationsV2Event::usageThreshold, "usage.threshold",
                                     NotificationsV2Category::usage, NotificationsV2Severity::warning,
                                     NotificationsV2Route::providerWindow, "t", "b", std::string(64, 'f'),
                                     NotificationsV2Outcome::Deduped{}, "2026-04-01T09:30:00Z", false, false,
                                     "claude", std::nullopt, 8000};
    Bytes bytes = encode(decision);
    BufferWriter tail;  // everything from the outcome on
    FfiConverter<NotificationsV2Outcome>::write(decision.outcome, tail);
    FfiConverterString::write(decision.decidedAtIso, tail);
    FfiConverterBool::write(decision.shadow, tail);
    FfiConverterBool::write(decision.deliverable, tail);
    FfiConverter<std::optional<std::string>>::write(decision.providerKey, tail);
    FfiConverter<std::optional<std::string>>::write(decision.stableWindowId, tail);
    FfiConverter<std::optional<std::uint16_t>>::write(decision.levelBasisPoints, tail);
    const std::size_t outcomeAt = bytes.size() - tail.bytes().size();
    ASSERT_EQ((Bytes(bytes.begin() + outcomeAt, bytes.begin() + outcomeAt + 4)), (Bytes{0, 0, 0, 2}));
    bytes[outcomeAt + 3] = 8;  // beyond SuppressedByLimitReached
    try {
        decodeWhole<NotificationsV2Decision>(bytes);
        ADD_FAILURE();
    } catch (const BridgeInternalError& error) {
        EXPECT_EQ(error.kind(), BridgeInternalError::Kind::unexpectedEnumCase);
    }
}

TEST(BridgeConverters, NonZeroBooleanByteReadsAsTrue) {
    EXPECT_TRUE(decodeWhole<std::optional<bool>>({1, 2}).value());
    EXPECT_TRUE(FfiConverterBool::lift(2));
    EXPECT_EQ(FfiConverterBool::lower(true), 1);
}

}  // namespace
}  // namespace corvane
