#pragma once
// Converters of the bridge mirrors: records field by field, enumerations as a
// 1-based big-endian i32 case index followed by the case's fields.

#include <array>
#include <utility>

#include "shared/bindings/BridgeMirrors.h"
#include "shared/bindings/BridgeRuntime.h"

namespace corvane {

template <class T>
    requires BridgeRecordType<T>
struct FfiConverter<T> : FfiConverterByteBuffer<T> {
    static T read(BufferReader& reader) {
        T value{};
        // Comma folding keeps the wire order; the first failure ends the read.
        std::apply([&](auto&... field) { ((field = FfiConverter<std::decay_t<decltype(field)>>::read(reader)), ...); },
                   value.bridgeFields());
        return value;
    }
    static void write(const T& value, BufferWriter& writer) {
        std::apply([&](const auto&... field) { (FfiConverter<std::decay_t<decltype(field)>>::write(field, writer), ...); },
                   value.bridgeFields());
    }
};

template <class E>
    requires BridgePlainEnumType<E>
struct FfiConverter<E> : FfiConverterByteBuffer<E> {
    static E read(BufferReader& reader) {
        const auto index = reader.readInteger<std::int32_t>();
        if (index < 1 || index > BridgePlainEnum<E>::count) throw BridgeInternalError::unexpectedEnumCase();
        return static_cast<E>(index);
    }
    static void write(E value, BufferWriter& writer) { writer.appendInteger<std::int32_t>(static_cast<std::int32_t>(value)); }
};

template <class T>
    requires BridgePayloadEnumType<T>
struct FfiConverter<T> : FfiConverterByteBuffer<T> {
    using Value = typename T::Value;
    static constexpr std::size_t kCases = std::variant_size_v<Value>;

    template <std::size_t I>
    static T readCase(BufferReader& reader) {
        using Case = std::variant_alternative_t<I, Value>;
        T out;
        out.value.template emplace<I>(FfiConverter<Case>::read(reader));
        return out;
    }
    template <std::size_t... I>
    static T readIndexed(std::size_t index, BufferReader& reader, std::index_sequence<I...>) {
        using Reader = T (*)(BufferReader&);
        static constexpr std::array<Reader, kCases> readers = {&readCase<I>...};
        return readers[index](reader);
    }
    static T read(BufferReader& reader) {
        const auto index = reader.readInteger<std::int32_t>();
        if (index < 1 || static_cast<std::size_t>(index) > kCases) throw BridgeInternalError::unexpectedEnumCase();
        return readIndexed(static_cast<std::size_t>(index - 1), reader, std::make_index_sequence<kCases>{});
    }
    static void write(const T& value, BufferWriter& writer) {
        writer.appendInteger<std::int32_t>(static_cast<std::int32_t>(value.value.index() + 1));
        std::visit([&](const auto& c) { FfiConverter<std::decay_t<decltype(c)>>::write(c, writer); }, value.value);
    }
};

// The declared error: lifted from a call's error buffer, never lowered.
struct FfiConverterTypeSyncDaemonFfiError : FfiConverter<SyncDaemonFfiError> {};

#define CORVANE_BRIDGE_MIRROR_TYPES(X)                                                                         \
    X(ChatGptAdditionalLimit) X(ChatGptResetCredit) X(ChatGptUsageFetchResult) X(ChatGptUsageReport)           \
    X(ChatGptWindow) X(ClaudeAiOrganizationLookup) X(ClaudeAiUsageFetchResult) X(ClaudeAiUsageReport)        \
    X(ClaudeAiPaidOrganization) X(ClaudeCodeLocalUsage)                                                        \
    X(ConnectionTestResult) X(CostDay) X(CostFetchAttempt) X(CostFetchResult) X(GenericUsageWindow)            \
    X(LocalModelUsage) X(SyncDaemonStatus) X(DesktopVersionGate)                                               \
    X(UsageTruthV2AppleBankedReset) X(UsageTruthV2AppleCreditBalanceRecord) X(UsageTruthV2AppleCreditPool)     \
    X(UsageTruthV2AppleMoneyValue) X(UsageTruthV2AppleProvider) X(UsageTruthV2AppleQuotaWindow)                \
    X(UsageTruthV2AppleResetObservation) X(UsageTruthV2AppleResetValue) X(UsageTruthV2AppleSnapshot)           \
    X(UsageTruthV2AppleSpendRecord) X(UsageTruthV2AppleUsedPercentObservation) X(UsageTruthV2AppleWallet)      \
    X(UsageTruthV2AppleBankedResetCount) X(UsageTruthV2AppleConfidence) X(UsageTruthV2AppleCreditOrigin)       \
    X(UsageTruthV2AppleErrorClass) X(UsageTruthV2AppleMoneyPeriod) X(UsageTruthV2AppleMoneySemantic)           \
    X(UsageTruthV2AppleProjection) X(UsageTruthV2AppleProviderStatus) X(UsageTruthV2AppleQuotaPeriod)          \
    X(UsageTruthV2AppleResetDetails) X(UsageTruthV2AppleResetState) X(UsageTruthV2AppleTruthSource)            \
    X(UsageTruthV2AppleUnknownReason) X(UsageTruthV2AppleUsedPercentState) X(UsageTruthV2BuildResult)          \
    X(UsageTruthV2DiagnosticCode) X(UsageTruthV2OperationErrorCode) X(UsageTruthV2TransportResult)             \
    X(UsageTruthV2Validation) X(UsageTruthV2ValidationErrorCode)                                               \
    X(MobileChangeLedgerEntryV1Input) X(MobileProviderBindingV3Input) X(MobileProviderCostsV3Input)            \
    X(MobileSnapshotV3AppleBankedReset) X(MobileSnapshotV3AppleCosts) X(MobileSnapshotV3AppleCreditPool)       \
    X(MobileSnapshotV3AppleLedgerEntry) X(MobileSnapshotV3AppleProvider) X(MobileSnapshotV3AppleQuotaWindow)   \
    X(MobileSnapshotV3AppleResetObservation) X(MobileSnapshotV3AppleResetValue)                                \
    X(MobileSnapshotV3AppleSnapshot) X(MobileSnapshotV3AppleWallet) X(MobileSnapshotV3BudgetInput)             \
    X(MobileSnapshotV3MoneyInput) X(MobileSnapshotV3PrivacyInput) X(MobileCarrierBackfillRefusal)              \
    X(MobileCarrierBackfillResult) X(MobileCarrierNarrowingCode) X(MobileChangeLedgerEventKindV1Input)         \
    X(MobileSnapshotV3AppleAvailability) X(MobileSnapshotV3AppleLedgerEventKind)                               \
    X(MobileSnapshotV3AppleProjection) X(MobileSnapshotV3AppleResetDetails) X(MobileSnapshotV3AppleResetState) \
    X(MobileSnapshotV3BuildResult) X(MobileSnapshotV3OperationErrorCode)                                       \
    X(NotificationsV2CatalogEntry) X(NotificationsV2Decision) X(NotificationsV2DeviceScope)                    \
    X(NotificationsV2Divergence) X(NotificationsV2EvaluationInput) X(NotificationsV2EventKeyInput)             \
    X(NotificationsV2LegacyDecision) X(NotificationsV2QuietHours) X(NotificationsV2Settings)                   \
    X(NotificationsV2ShadowComparison) X(NotificationsV2Category) X(NotificationsV2Cooldown)                   \
    X(NotificationsV2DivergenceKind) X(NotificationsV2ErrorCode) X(NotificationsV2Escalation)                  \
    X(NotificationsV2EvaluationResult) X(NotificationsV2Event) X(NotificationsV2EventKeyResult)                \
    X(NotificationsV2KeyScope) X(NotificationsV2LedgerResult) X(NotificationsV2Outcome)                        \
    X(NotificationsV2Placeholder) X(NotificationsV2Route) X(NotificationsV2Scope) X(NotificationsV2Severity)

// One converter name and two free functions per record and non-error
// enumeration. The functions are templates so that a unit instantiates only
// the converters it calls: as plain inline functions, every unit including
// this header instantiated all of them, about seven seconds of compiling each.
#define CORVANE_BRIDGE_DECLARE_CONVERTER(Type)                                                   \
    using FfiConverterType##Type = FfiConverter<Type>;                                          \
    template <int = 0>                                                                          \
    Type FfiConverterType##Type##_lift(ByteBuffer buffer) { return FfiConverter<Type>::lift(buffer); } \
    template <int = 0>                                                                          \
    ByteBuffer FfiConverterType##Type##_lower(const Type& value) { return FfiConverter<Type>::lower(value); }
CORVANE_BRIDGE_MIRROR_TYPES(CORVANE_BRIDGE_DECLARE_CONVERTER)
#undef CORVANE_BRIDGE_DECLARE_CONVERTER

template <class T>
concept BridgeMirrorType = BridgeRecordType<T> || BridgePayloadEnumType<T>;

}  // namespace corvane

// Records and enumerations with payloads hash by the bridge's rule.
template <class T>
    requires corvane::BridgeMirrorType<T>
struct std::hash<T> {
    std::size_t operator()(const T& value) const { return corvane::bridgeHashValue(value); }
};
