#pragma once
// Whether a committed carrier's mobile snapshot may be shown at all: the
// producer's wire version and desktop build against what the reader needs,
// then the sidecar through the core's closed v3 contract. Every problem is a
// failure code; nothing throws and nothing is logged. Holds no state; blocks
// the calling thread for the core calls.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shared/bindings/BridgeMirrors.h"
#include "shared/store/OpaqueJSON.h"

namespace corvane {

enum class MobileCarrierAdmissionFailure {
    missingV3Sidecar,                // unreadable carrier, or no usable sidecar
    desktopWireVersionBelowMinimum,  // the producer's wire version is too low
    desktopBuildBelowMinimum,        // the core's desktop-version gate asks for an upgrade
    upgradeRequired,                 // vocabulary only; admission never gives it
};

namespace mobile_carrier_admission_failure {
std::vector<MobileCarrierAdmissionFailure> allCases();
std::string rawValue(MobileCarrierAdmissionFailure failure);
// Exactly the four raw values.
std::optional<MobileCarrierAdmissionFailure> fromRawValue(const std::string& text);
}  // namespace mobile_carrier_admission_failure

namespace MobileSnapshotV3WireProjection {

class Admission {
public:
    static Admission admitted(MobileSnapshotV3AppleSnapshot snapshot) { return Admission(std::move(snapshot)); }
    static Admission rejected(MobileCarrierAdmissionFailure failure) { return Admission(failure); }

    bool isAdmitted() const { return std::holds_alternative<MobileSnapshotV3AppleSnapshot>(value_); }
    // Null when rejected.
    const MobileSnapshotV3AppleSnapshot* snapshot() const { return std::get_if<MobileSnapshotV3AppleSnapshot>(&value_); }
    std::optional<MobileCarrierAdmissionFailure> failure() const {
        if (auto* f = std::get_if<MobileCarrierAdmissionFailure>(&value_)) return *f;
        return std::nullopt;
    }

    bool operator==(const Admission&) const = default;

private:
    explicit Admission(std::variant<MobileSnapshotV3AppleSnapshot, MobileCarrierAdmissionFailure> value)
        : value_(std::move(value)) {}
    std::variant<MobileSnapshotV3AppleSnapshot, MobileCarrierAdmissionFailure> value_;
};

struct AdmissionResult {
    Admission admission;
    // Present exactly when admitted: the text handed to the core's projection.
    std::optional<std::string> sidecarJSON;
    bool operator==(const AdmissionResult&) const = default;
};

// The wire version a carrier without a contract is taken to speak.
inline constexpr std::int64_t defaultWireVersion = 3;

AdmissionResult admit(std::string_view carrier, std::int64_t requiredWireVersion);

// Compact JSON text of the value; none when it cannot be written as UTF-8.
std::optional<std::string> encodeSidecarJSON(const CorvaneOpaqueJSONValue& value);

}  // namespace MobileSnapshotV3WireProjection

}  // namespace corvane
