#pragma once
// The one floor a desktop build must reach to produce the mobile snapshot v3
// contract. Asked by the LAN daemon, host sync's carrier builder and the
// bridge's version calls. Fails closed: an absent, empty or unreadable
// version is UpgradeRequired, and the verdict never carries the rejected text.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvane_models::desktop_version {

struct DesktopVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t patch = 0;

    // Exactly three full-stop separated runs of ASCII digits, each at most
    // 65535 (leading zeros allowed). No trimming, no "v", no suffix.
    static std::optional<DesktopVersion> parse(std::string_view text);

    // "0.7.9": plain decimal, no leading zeros.
    std::string display() const;

    // Numeric per component, major first.
    friend auto operator<=>(const DesktopVersion&, const DesktopVersion&) = default;
};

// Fixed in the core, not a setting.
inline constexpr DesktopVersion kMinimumV3DesktopVersion{0, 7, 9};

struct DesktopVersionGate {
    struct Supported {
        DesktopVersion version;  // the reported build
        friend bool operator==(const Supported&, const Supported&) = default;
    };
    struct UpgradeRequired {
        DesktopVersion minimum;  // what to upgrade to
        friend bool operator==(const UpgradeRequired&, const UpgradeRequired&) = default;
    };
    std::variant<Supported, UpgradeRequired> verdict;

    bool supported() const { return std::holds_alternative<Supported>(verdict); }
    friend bool operator==(const DesktopVersionGate&, const DesktopVersionGate&) = default;
};

// Pure, never fails.
DesktopVersionGate evaluate_desktop_version(const std::optional<std::string_view>& reported);

// The bridge's minimum_v3_desktop_version text.
std::string minimum_v3_desktop_version();

}  // namespace corvane_models::desktop_version
