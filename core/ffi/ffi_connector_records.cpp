#include "core/ffi/ffi_connector_records.h"

#include <cmath>
#include <limits>

#include "core/connectors/connector_error.h"
#include "core/models/json/json_dates.h"

namespace corvane_ffi {

double cost_total_usd(const std::vector<CostDay>& days) {
    double total = -0.0;
    for (const auto& d : days) total += d.usd;
    return total;
}

std::string SyncDaemonFfiError::display() const {
    struct Visitor {
        std::string operator()(const AlreadyRunning&) const { return "daemon is already running"; }
        std::string operator()(const NotRunning&) const { return "daemon is not running"; }
        std::string operator()(const StartFailed& e) const { return "daemon failed to start: " + e.message; }
        std::string operator()(const Io& e) const { return "io error: " + e.message; }
    };
    return std::visit(Visitor{}, value);
}

std::string window_label(std::int64_t s) {
    switch (s) {
        case 300: return "5m";
        case 3600: return "1h";
        case 18000: return "5h";
        case 86400: return "1d";
        case 604800: return "7d";
        default: break;
    }
    if (s <= 0) return "?";
    // Rounded up without adding first, so the largest lengths cannot overflow.
    const std::int64_t minutes = s / 60 + (s % 60 != 0 ? 1 : 0);
    return std::to_string(minutes) + "m";
}

std::string origin_hint(const std::optional<std::string>& title, const std::optional<std::string>& description) {
    std::string text = title.value_or("") + " " + description.value_or("");
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (text.find("referr") != std::string::npos) return "referral";
    if (text.find("promo") != std::string::npos || text.find("reward") != std::string::npos) return "promo";
    return "unknown";
}

std::string error_kind(const corvane_connectors::ConnectorError& error) {
    using K = corvane_connectors::ConnectorErrorKind;
    switch (error.kind()) {
        case K::MissingCredential: return "missing_credential";
        case K::ResponseParse: return "parse";
        case K::Network: return "network";
        case K::AuthExpired:
        case K::AuthInsufficient: return "auth";
        case K::ProviderError:
        case K::RateLimited:
        case K::ProviderUnavailable:
        case K::NotImplemented: return "provider";
    }
    return "provider";
}

std::int64_t round_minor_units(double amount) {
    if (std::isnan(amount)) return 0;
    const double r = std::round(amount);
    // 2^63 is exact as a double; anything at or above it does not fit.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (r >= kTwo63) return std::numeric_limits<std::int64_t>::max();
    if (r < -kTwo63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

std::string format_bridge_instant(BridgeInstant instant) {
    std::string text = corvane_json::format_rfc3339(instant);
    if (!text.empty() && text.back() == 'Z') {
        text.pop_back();
        text += "+00:00";
    }
    return text;
}

namespace {

struct Version {
    std::uint32_t major = 0, minor = 0, patch = 0;
    auto operator<=>(const Version&) const = default;
};

// Three dot-separated decimal parts, each at most 65535.
std::optional<Version> parse_version(std::string_view text) {
    std::uint32_t parts[3] = {0, 0, 0};
    int index = 0;
    std::size_t digits = 0;
    for (char c : text) {
        if (c == '.') {
            if (digits == 0 || index == 2) return std::nullopt;
            ++index;
            digits = 0;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        parts[index] = parts[index] * 10 + static_cast<std::uint32_t>(c - '0');
        if (parts[index] > 65535) return std::nullopt;
        ++digits;
    }
    if (index != 2 || digits == 0) return std::nullopt;
    return Version{parts[0], parts[1], parts[2]};
}

std::string render(const Version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

}  // namespace

DesktopVersionGate evaluate_desktop_version(const std::optional<std::string>& reported) {
    const Version minimum = *parse_version(kMinimumV3DesktopVersion);
    if (reported) {
        if (auto v = parse_version(*reported); v && *v >= minimum) return DesktopVersionGate::Supported{render(*v)};
    }
    return DesktopVersionGate::UpgradeRequired{std::string(kMinimumV3DesktopVersion)};
}

}  // namespace corvane_ffi
