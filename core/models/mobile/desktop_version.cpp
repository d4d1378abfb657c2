/*
 * Reads three-part version texts and compares them with the fixed minimum. A text that cannot be
 * read ends in the same refusal as a missing or too old one.
 */
#include "core/models/mobile/desktop_version.h"

#include <array>

namespace corvane_models::desktop_version {

std::optional<DesktopVersion> DesktopVersion::parse(std::string_view text) {
    std::array<std::uint16_t, 3> parts{};
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view piece =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // The count test comes before the write to parts, so a fourth piece is refused rather than
        // stored past the end. A trailing full stop, as in 1.2.3., also yields a fourth piece.
        if (count == parts.size() || piece.empty()) return std::nullopt;
        // 32 bits leave room for one step past the limit: at most 65535 * 10 + 9 = 655359 before
        // the range check.
        std::uint32_t value = 0;
        for (const char c : piece) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
            // Leading zeros never push the value up, so any length of them reads.
            if (value > 65535) return std::nullopt;
        }
        parts[count++] = static_cast<std::uint16_t>(value);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (count != parts.size()) return std::nullopt;
    return DesktopVersion{parts[0], parts[1], parts[2]};
}

std::string DesktopVersion::display() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

DesktopVersionGate evaluate_desktop_version(const std::optional<std::string_view>& reported) {
    const DesktopVersionGate refused{DesktopVersionGate::UpgradeRequired{kMinimumV3DesktopVersion}};
    if (!reported) return refused;
    const auto version = DesktopVersion::parse(*reported);
    // Components compare as numbers, so 0.7.10 passes a minimum of 0.7.9 although it would sort
    // earlier as text.
    if (!version || *version < kMinimumV3DesktopVersion) return refused;
    return DesktopVersionGate{DesktopVersionGate::Supported{*version}};
}

std::string minimum_v3_desktop_version() { return kMinimumV3DesktopVersion.display(); }

}  // namespace corvane_models::desktop_version
