/*
 * Decides whether a carrier's bytes yield a snapshot that may be shown, and turns each way of
 * failing into a code. The bytes are first reduced to a small envelope, which is then checked for
 * wire version, desktop build and sidecar, in that order, up to the first check that fails. A
 * sidecar that gets that far is written back to JSON text, and this text goes to the core's
 * projection and, on success, into the result.
 */
#include "shared/mobile/MobileCarrierAdmission.h"

#include "shared/bindings/CoreFunctions.h"
#include "shared/model/JsonCoding.h"

namespace corvane {

namespace mobile_carrier_admission_failure {

std::vector<MobileCarrierAdmissionFailure> allCases() {
    using F = MobileCarrierAdmissionFailure;
    return {F::missingV3Sidecar, F::desktopWireVersionBelowMinimum, F::desktopBuildBelowMinimum, F::upgradeRequired};
}

std::string rawValue(MobileCarrierAdmissionFailure failure) {
    using F = MobileCarrierAdmissionFailure;
    switch (failure) {
        case F::missingV3Sidecar: return "missingV3Sidecar";
        case F::desktopWireVersionBelowMinimum: return "desktopWireVersionBelowMinimum";
        case F::desktopBuildBelowMinimum: return "desktopBuildBelowMinimum";
        case F::upgradeRequired: return "upgradeRequired";
    }
    return {};
}

// Has no table of its own but searches allCases() through rawValue(), so a case left out of
// allCases() could be written but not read back.
std::optional<MobileCarrierAdmissionFailure> fromRawValue(const std::string& text) {
    for (auto failure : allCases())
        if (rawValue(failure) == text) return failure;
    return std::nullopt;
}

}  // namespace mobile_carrier_admission_failure

namespace MobileSnapshotV3WireProjection {

namespace {

using Kind = CorvaneOpaqueJSONValue::Kind;

// The two carrier members admission reads; everything else is ignored.
struct WireEnvelope {
    std::optional<CorvaneOpaqueJSONValue> mobileSnapshotV3;
    // Empty means absent or null only, because a version that does not read fails the whole
    // envelope.
    std::optional<std::int64_t> minimumWireVersion;
    std::optional<std::string> desktopVersion;
};

// A member that is present and not null.
const CorvaneOpaqueJSONValue* present(const CorvaneOpaqueJSONValue& object, std::string_view key) {
    const auto* value = object.member(key);
    return value && value->kind() != Kind::null ? value : nullptr;
}

// Whole numbers that fit 64 bits, also when written with a fraction or exponent.
std::optional<std::int64_t> int64Of(const CorvaneOpaqueJSONValue& number) {
    try {
        return json_coding::asInt64(nlohmann::json::parse(number.text()), "minimumWireVersion");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// None for anything that does not read: not JSON, not an object, or a
// contract member of the wrong type.
std::optional<WireEnvelope> readEnvelope(std::string_view bytes) {
    auto parsed = CorvaneOpaqueJSONValue::parse(bytes);
    if (!parsed || parsed.value->kind() != Kind::object) return std::nullopt;
    const auto& root = *parsed.value;
    WireEnvelope envelope;
    if (const auto* sidecar = present(root, "mobileSnapshotV3")) envelope.mobileSnapshotV3 = *sidecar;
    if (const auto* contract = present(root, "wireContract")) {
        if (contract->kind() != Kind::object) return std::nullopt;
        if (const auto* version = present(*contract, "minimumWireVersion")) {
            if (version->kind() != Kind::number) return std::nullopt;
            envelope.minimumWireVersion = int64Of(*version);
            // A number that does not fit must not look like an absent one: admit() would take it
            // as version 3 and might let it pass.
            if (!envelope.minimumWireVersion) return std::nullopt;
        }
        if (const auto* desktop = present(*contract, "desktopVersion")) {
            if (desktop->kind() != Kind::string) return std::nullopt;
            envelope.desktopVersion = desktop->text();
        }
    }
    return envelope;
}

AdmissionResult rejected(MobileCarrierAdmissionFailure failure) {
    return {Admission::rejected(failure), std::nullopt};
}

}  // namespace

// A carrier without a minimum version counts as version 3. If the reader requires 4, then 3 < 4
// rejects it as desktopWireVersionBelowMinimum; if the reader requires 3, it goes on to the next
// check.
AdmissionResult admit(std::string_view carrier, std::int64_t requiredWireVersion) {
    using F = MobileCarrierAdmissionFailure;
    const auto envelope = readEnvelope(carrier);
    if (!envelope) return rejected(F::missingV3Sidecar);
    // Version checks first: a producer that is too old is told so even when it
    // also lacks a sidecar.
    if (envelope->minimumWireVersion.value_or(defaultWireVersion) < requiredWireVersion)
        return rejected(F::desktopWireVersionBelowMinimum);
    // A carrier that names no desktop version skips the build gate and is not rejected for it.
    if (envelope->desktopVersion &&
        evaluateDesktopVersion(envelope->desktopVersion).is<DesktopVersionGate::UpgradeRequired>())
        return rejected(F::desktopBuildBelowMinimum);
    if (!envelope->mobileSnapshotV3 || envelope->mobileSnapshotV3->kind() != Kind::object)
        return rejected(F::missingV3Sidecar);
    auto text = encodeSidecarJSON(*envelope->mobileSnapshotV3);
    if (!text) return rejected(F::missingV3Sidecar);
    auto projection = projectMobileSnapshotV3ForApple(*text);
    if (!projection.is<MobileSnapshotV3AppleProjection::Valid>()) return rejected(F::missingV3Sidecar);
    // The text is moved out only after the projection has read it, so the result carries exactly
    // what the core accepted.
    return {Admission::admitted(projection.as<MobileSnapshotV3AppleProjection::Valid>().snapshot), std::move(text)};
}

std::optional<std::string> encodeSidecarJSON(const CorvaneOpaqueJSONValue& value) {
    try {
        return value.dump();  // refuses text that is not UTF-8
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace MobileSnapshotV3WireProjection

}  // namespace corvane
