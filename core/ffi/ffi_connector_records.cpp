/*
 * Computes the derived values that go into the connector and version gate records: cost totals,
 * window labels, error words, rounded amounts and timestamps. Each function works from its
 * arguments and keeps no state here, so call order does not matter. Odd input mostly maps to a
 * fallback value such as "?", "unknown" or 0.
 */
#include "core/ffi/ffi_connector_records.h"

#include <cmath>
#include <limits>
#include <variant>

#include "core/connectors/connector_error.h"
#include "core/models/json/json_dates.h"
#include "core/models/mobile/desktop_version.h"

namespace corvane_ffi {

double cost_total_usd(const std::vector<CostDay>& days) {
    double total = -0.0;
    // Negative zero is the true neutral element of addition; starting from 0.0 would turn an empty
    // sum into +0.0, whose sign bit differs once put_f64 writes the raw bits.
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
    // For example, 90 seconds gives 1 + 1, "2m", and 7200 gives "120m".
    return std::to_string(minutes) + "m";
}

std::string origin_hint(const std::optional<std::string>& title, const std::optional<std::string>& description) {
    // The space keeps a keyword from matching across the end of the title and the start of the
    // description.
    std::string text = title.value_or("") + " " + description.value_or("");
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Tested first, so a text naming both a referral and a reward counts as "referral".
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
        case K::BotChallenge: return "bot_check";
    }
    return "provider";
}

std::int64_t round_minor_units(double amount) {
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(amount)) return 0;
    const double r = std::round(amount);
    // 2^63 is exact as a double; anything at or above it does not fit.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (r >= kTwo63) return std::numeric_limits<std::int64_t>::max();
    // Strict, because -2^63 itself fits the type.
    if (r < -kTwo63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

std::string format_bridge_instant(BridgeInstant instant) {
    std::string text = corvane_json::format_rfc3339(instant);
    // Only the suffix changes: "12:00:00Z" becomes "12:00:00+00:00".
    if (!text.empty() && text.back() == 'Z') {
        text.pop_back();
        text += "+00:00";
    }
    return text;
}

std::optional<std::string> optional_bridge_instant(const std::optional<BridgeInstant>& instant) {
    if (!instant) return std::nullopt;
    return format_bridge_instant(*instant);
}

DesktopVersionGate evaluate_desktop_version(const std::optional<std::string>& reported) {
    namespace dv = corvane_models::desktop_version;
    std::optional<std::string_view> text;
    // The view borrows the caller's string, which outlives this call.
    if (reported) text = *reported;
    const dv::DesktopVersionGate gate = dv::evaluate_desktop_version(text);
    // Every verdict other than Supported ends as UpgradeRequired.
    if (const auto* ok = std::get_if<dv::DesktopVersionGate::Supported>(&gate.verdict))
        return DesktopVersionGate::Supported{ok->version.display()};
    return DesktopVersionGate::UpgradeRequired{dv::minimum_v3_desktop_version()};
}

}  // namespace corvane_ffi
