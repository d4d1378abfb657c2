#include "core/syncd/wire_delivery.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <shared_mutex>

#include "core/models/json/json_dates.h"
#include "core/models/json/json_parse.h"
#include "core/models/json/json_writers.h"
#include "core/models/mobile/desktop_version.h"
#include "core/models/truth/truth_json.h"
#include "core/syncd/private_files.h"
#include "core/syncd/syncd_crypto.h"
#include "platform/base/system_log.h"

namespace corvane_syncd {

namespace {

using nlohmann::json;

corvane_json::Instant to_instant(DeliveryInstant t) {
    return std::chrono::time_point_cast<std::chrono::nanoseconds>(t);
}

bool is_present(const json& carrier, const char* name) {
    if (!carrier.is_object()) return false;
    const auto it = carrier.find(name);
    return it != carrier.end() && !it->is_null();
}

void warn_dropped_sidecar(std::string_view member) {
    std::string message(kRejectedSidecarMessage);
    message.append(" sidecar=").append(member);
    corvane::platform::SystemLog::write(corvane::platform::LogLevel::Notice, "corvane_syncd", "delivery", message);
}

// The shared transport-clock rules, applied to any object with the two clocks.
std::optional<std::string> advance_transport_clock(std::string_view rawJson, DeliveryInstant transportAt,
                                                   DeliveryInstant now) {
    auto parsed = corvane_json::parse_json_tree(rawJson);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    json value = std::move(parsed).value();
    const auto content = value.find("snapshotContentAt");
    const auto transport = value.find("snapshotTransportAt");
    if (content == value.end() || transport == value.end() || !content->is_string() || !transport->is_string()) {
        return std::nullopt;
    }
    auto contentAt = corvane_json::parse_rfc3339_lenient(content->get<std::string>());
    auto storedAt = corvane_json::parse_rfc3339_lenient(transport->get<std::string>());
    if (!contentAt || !storedAt) return std::nullopt;
    const auto nextAt = to_instant(transportAt);
    const auto nowAt = to_instant(now);
    constexpr auto tolerance = std::chrono::seconds(300);
    if (*storedAt < *contentAt || nextAt < *contentAt) return std::nullopt;
    if (*storedAt > nowAt + tolerance || nextAt > nowAt + tolerance) return std::nullopt;
    if (nextAt <= *storedAt) return std::nullopt;
    value["snapshotTransportAt"] = corvane_json::format_rfc3339(nextAt);
    return corvane_json::write_json_tree(value);
}

std::optional<std::string> read_state_text(const std::filesystem::path& path) {
    SyncdResult<std::string> text = read_daemon_file(path);
    if (!text || !is_valid_utf8(text.value())) return std::nullopt;
    return std::move(text).value();
}

// A header piece: optional '+', ASCII digits, at most 255.
std::optional<unsigned> parse_version_piece(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 255) return std::nullopt;
    }
    return value;
}

std::string_view trim_ascii_space(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

bool is_blank(std::string_view s) { return trim_ascii_space(s).empty(); }

}  // namespace

CarrierServices default_carrier_services() {
    CarrierServices services;
    services.backfillMobileSnapshotV3 = [](json carrier, std::string_view) { return carrier; };
    services.advanceMobileSnapshotV3 = advance_transport_clock;
    services.readStateFile = read_state_text;
    return services;
}

std::optional<std::string> requested_wire_version(const HeaderList& headers) {
    const std::optional<std::string_view> value = header_value(headers, kWireVersionHeader);
    if (!value) return std::nullopt;
    for (unsigned char c : *value) {
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::nullopt;
    }
    return std::string(*value);
}

std::optional<SnapshotWireVersion> negotiate_snapshot_wire_version(const std::optional<std::string>& requested,
                                                                   LegacyWireCompatibility state) {
    const bool legacy = state == LegacyWireCompatibility::Enabled;
    if (!requested) {
        if (legacy) return SnapshotWireVersion::V1;
        return std::nullopt;
    }
    std::optional<SnapshotWireVersion> best;
    std::string_view rest(*requested);
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view piece = trim_ascii_space(rest.substr(0, comma));
        if (!piece.empty()) {
            const std::optional<unsigned> number = parse_version_piece(piece);
            if (!number) return std::nullopt;
            std::optional<SnapshotWireVersion> version;
            if (*number == 1 && legacy) version = SnapshotWireVersion::V1;
            if (*number == 3) version = SnapshotWireVersion::V3;
            if (version && (!best || static_cast<int>(*version) > static_cast<int>(*best))) best = version;
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return best;
}

HeaderList wire_response_headers(std::optional<SnapshotWireVersion> version, LegacyWireCompatibility state) {
    HeaderList headers;
    if (version) {
        headers.emplace_back(std::string(kWireVersionHeader), *version == SnapshotWireVersion::V1 ? "1" : "3");
    }
    headers.emplace_back(std::string(kSupportedWireVersionsHeader),
                         state == LegacyWireCompatibility::Enabled ? "1,3" : "3");
    return headers;
}

HttpResponse upgrade_required_response(LegacyWireCompatibility state) {
    const char* supported = state == LegacyWireCompatibility::Enabled ? "1,3" : "3";
    nlohmann::ordered_json body;
    body["error"] = "upgradeRequired";
    body["minimumWireVersion"] = 3;
    body["supportedWireVersions"] = supported;
    HttpResponse response = HttpResponse::json(426, corvane_json::write_compact_json(body));
    for (auto& header : wire_response_headers(std::nullopt, state)) {
        response.headers.push_back(std::move(header));
    }
    return response;
}

std::optional<std::string> carrier_desktop_version(const json& carrier) {
    if (!carrier.is_object()) return std::nullopt;
    const auto contract = carrier.find("wireContract");
    if (contract == carrier.end() || !contract->is_object()) return std::nullopt;
    const auto version = contract->find("desktopVersion");
    if (version == contract->end() || !version->is_string()) return std::nullopt;
    return version->get<std::string>();
}

bool carrier_permits(const json& carrier, SnapshotWireVersion version) {
    const unsigned number = version == SnapshotWireVersion::V1 ? 1 : 3;
    if (carrier.is_object()) {
        const auto contract = carrier.find("wireContract");
        if (contract != carrier.end() && contract->is_object()) {
            const auto minimum = contract->find("minimumWireVersion");
            // Only a non-negative integer up to 255 counts ("-0" reads as signed zero).
            if (minimum != contract->end()) {
                std::optional<std::uint64_t> value;
                if (minimum->is_number_unsigned()) value = minimum->get<std::uint64_t>();
                else if (minimum->is_number_integer() && minimum->get<std::int64_t>() >= 0) {
                    value = static_cast<std::uint64_t>(minimum->get<std::int64_t>());
                }
                if (value && *value <= 255 && *value > number) return false;
            }
        }
    }
    if (const auto desktop = carrier_desktop_version(carrier)) {
        return corvane_models::desktop_version::evaluate_desktop_version(std::string_view(*desktop)).supported();
    }
    return true;
}

bool carries_mobile_snapshot_v3(const json& carrier) { return is_present(carrier, "mobileSnapshotV3"); }

json backfill_mobile_snapshot_v3(json carrier, const CarrierServices& services) {
    if (!services.backfillMobileSnapshotV3) return carrier;
    return services.backfillMobileSnapshotV3(std::move(carrier), kBackfillProducerVersion);
}

json prepare_snapshot_for_delivery(json carrier, DeliveryInstant now, const std::optional<std::string>& accountId,
                                   SnapshotWireVersion version, const CarrierServices& services) {
    if (accountId && !is_blank(*accountId) && carrier.is_object()) {
        auto sync = carrier.find("sync");
        if (sync == carrier.end() || !sync->is_object()) carrier["sync"] = json::object();
        carrier["sync"]["publisherRelayAccountId"] = *accountId;
    }
    if (is_present(carrier, "usageTruthV2")) {
        bool replaced = false;
        const std::string raw = corvane_json::write_json_tree(carrier["usageTruthV2"]);
        auto advanced = corvane_models::truth_v2::advance_usage_truth_v2_raw_transport(raw, to_instant(now),
                                                                                      to_instant(now));
        if (advanced) {
            auto reparsed = corvane_json::parse_json_tree(std::move(advanced.value()).into_raw_json());
            if (reparsed) {
                carrier["usageTruthV2"] = std::move(reparsed).value();
                replaced = true;
            }
        }
        if (!replaced) {
            warn_dropped_sidecar("usageTruthV2");
            carrier.erase("usageTruthV2");
        }
    }
    if (version == SnapshotWireVersion::V3 && is_present(carrier, "mobileSnapshotV3")) {
        bool replaced = false;
        const std::string raw = corvane_json::write_json_tree(carrier["mobileSnapshotV3"]);
        std::optional<std::string> advanced;
        if (services.advanceMobileSnapshotV3) advanced = services.advanceMobileSnapshotV3(raw, now, now);
        if (advanced) {
            auto reparsed = corvane_json::parse_json_tree(*advanced);
            if (reparsed) {
                carrier["mobileSnapshotV3"] = std::move(reparsed).value();
                replaced = true;
            }
        }
        if (!replaced) {
            warn_dropped_sidecar("mobileSnapshotV3");
            carrier.erase("mobileSnapshotV3");
        }
    }
    if (version == SnapshotWireVersion::V1 && carrier.is_object()) carrier.erase("mobileSnapshotV3");
    return carrier;
}

LegacyWireCompatibility copy_legacy_wire(const AppState& state) {
    std::shared_lock lock(state.legacyWire->mutex);
    return state.legacyWire->value;
}

Delivery deliver_snapshot(const AppState& state, SnapshotWireVersion version, const CarrierServices& services) {
    std::optional<std::string> accountId;
    {
        std::shared_lock lock(state.publisherAccountId->mutex);
        accountId = state.publisherAccountId->value;
    }
    const DeliveryInstant now = state.clock->now();

    const std::optional<std::string> text =
        services.readStateFile ? services.readStateFile(state.config.statePath) : read_state_text(state.config.statePath);
    if (!text) return {};
    auto parsed = corvane_json::parse_json_tree(*text);
    if (!parsed) return {};
    json carrier = std::move(parsed).value();

    if (version == SnapshotWireVersion::V3) carrier = backfill_mobile_snapshot_v3(std::move(carrier), services);
    if (!carrier_permits(carrier, version)) return {DeliveryOutcome::Refused, {}};
    carrier = prepare_snapshot_for_delivery(std::move(carrier), now, accountId, version, services);
    if (version == SnapshotWireVersion::V3 && !carries_mobile_snapshot_v3(carrier)) {
        return {DeliveryOutcome::Refused, {}};
    }
    return {DeliveryOutcome::Delivered, corvane_json::write_json_tree(carrier)};
}

}  // namespace corvane_syncd
