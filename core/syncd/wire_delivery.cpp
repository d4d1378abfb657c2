/*
 * Turns the state file into the JSON body sent to a client at wire version 1 or 3, and settles
 * which version that is. deliver_snapshot() looks in the cache by file identity, then reads the
 * file and looks by its bytes, and otherwise parses, checks, re-stamps and writes the carrier. A
 * cached body is kept in pieces around its transport times, so a hit needs just a new time. The
 * account and the legacy setting are copied out under their own locks, and the cache has its own
 * mutex. delivery_is_prepared() can run first and hand its file identity on.
 */
#include "core/syncd/wire_delivery.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <vector>

#include "core/models/json/json_dates.h"
#include "core/models/json/json_parse.h"
#include "core/models/json/json_text.h"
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

// A member that is null counts as absent, so a null sidecar is neither re-stamped nor reported as
// dropped.
bool is_present(const json& carrier, const char* name) {
    if (!carrier.is_object()) return false;
    const auto it = carrier.find(name);
    return it != carrier.end() && !it->is_null();
}

// The notice names the sidecar but carries none of its content.
void warn_dropped_sidecar(std::string_view member) {
    std::string message(kRejectedSidecarMessage);
    message.append(" sidecar=").append(member);
    corvane::platform::SystemLog::write(corvane::platform::LogLevel::Notice, "corvane_syncd", "delivery", message);
}

// The shared transport-clock rules, applied to any object with the two clocks.
std::optional<std::string> advance_transport_clock(std::string_view rawJson, DeliveryInstant transportAt,
                                                   DeliveryInstant now) {
    // A nullopt from here on means that the sidecar cannot be re-stamped; prepare_carrier() then
    // removes it from the carrier.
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
    // Content cannot be newer than the transport that carries it, be it the stored time or the new
    // one.
    if (*storedAt < *contentAt || nextAt < *contentAt) return std::nullopt;
    if (*storedAt > nowAt + tolerance || nextAt > nowAt + tolerance) return std::nullopt;
    // The transport time must move strictly forward. prepare_carrier() passes now for both times,
    // so with now at 1000 a stored time of 1200 is within the limit of 1300 and still fails here.
    if (nextAt <= *storedAt) return std::nullopt;
    // The key exists already, so this replaces its value and leaves the other members alone.
    value["snapshotTransportAt"] = corvane_json::format_rfc3339(nextAt);
    return corvane_json::write_json_tree(value);
}

std::optional<std::string> read_state_text(const std::filesystem::path& path) {
    SyncdResult<std::string> text = read_daemon_file(path);
    // Bad UTF-8 gives the same result as a file that could not be read, and deliver_snapshot()
    // then returns before the cache or the parser sees the text.
    if (!text || !is_valid_utf8(text.value())) return std::nullopt;
    return std::move(text).value();
}

// A header piece: optional '+', ASCII digits, at most 255.
std::optional<unsigned> parse_version_piece(std::string_view piece) {
    // One plus sign is allowed, so "+3" reads as 3, while "+" alone leaves nothing and is refused.
    // Leading zeros pass too: "003" is 3.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so the value is at most 255 * 10 + 9 = 2559 before a refusal
        // and cannot overflow, however long the piece is.
        if (value > 255) return std::nullopt;
    }
    return value;
}

// Returns a view into the argument, good for as long as that text lives. The set of characters is
// written out, so the locale has no say in it.
std::string_view trim_ascii_space(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

bool is_blank(std::string_view s) { return trim_ascii_space(s).empty(); }

}  // namespace

// Identifies a file's content by its metadata, so that an unchanged file need not be read. It
// answers just for a regular file whose last change is at least two seconds old: two writes close
// together can carry the same timestamps, and a very recent file could then change without its
// identity changing.
std::optional<StateFileIdentity> settled_state_file_identity(const std::filesystem::path& path) {
    // Well above the file system's time granularity (a scheduler tick).
    constexpr std::int64_t kSettledNs = 2'000'000'000;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    // The kernel sets the change time at writes and metadata changes, whereas a program can set
    // the modification time back to an old value.
    const std::int64_t changed = ns(st.st_ctim);
    // A change one second ago gives 1,000,000,000 and so no identity. A change time ahead of the
    // clock gives a negative difference and is turned away as well.
    if (ns(now) - changed < kSettledNs) return std::nullopt;
    return StateFileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                             static_cast<std::int64_t>(st.st_size), ns(st.st_mtim), changed};
}

// The code below tests each hook for being empty, with different results: without a back-fill the
// carrier stays as it is, without an advance the sidecar is dropped, without a reader
// read_state_text() is used, and without an identity the cache is searched by the file's text.
CarrierServices default_carrier_services() {
    CarrierServices services;
    // Hands the carrier back unchanged, so a file without mobileSnapshotV3 stays without it and is
    // refused at version 3.
    services.backfillMobileSnapshotV3 = [](json carrier, std::string_view) { return carrier; };
    services.advanceMobileSnapshotV3 = advance_transport_clock;
    services.readStateFile = read_state_text;
    services.stateFileIdentity = settled_state_file_identity;
    return services;
}

// A value with a character other than tab or printable ASCII counts as no header. It then takes
// the same path in negotiate_snapshot_wire_version() as a request that sent none, which means
// version 1 while legacy is enabled.
std::optional<std::string> requested_wire_version(const HeaderList& headers) {
    const std::optional<std::string_view> value = header_value(headers, kWireVersionHeader);
    if (!value) return std::nullopt;
    for (unsigned char c : *value) {
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::nullopt;
    }
    return std::string(*value);
}

// Picks the highest version both sides know. With legacy enabled "1, 3" gives V3, "1" gives V1 and
// "2" gives none; with it disabled "1" gives none. A missing header differs from an empty one: the
// first may fall back to V1, the second names no version and gives none.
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
        // At the last piece comma is npos, and substr(0, npos) takes all that is left.
        const std::string_view piece = trim_ascii_space(rest.substr(0, comma));
        if (!piece.empty()) {
            const std::optional<unsigned> number = parse_version_piece(piece);
            // One malformed piece voids the whole header, even if a usable version came before it:
            // "3,x" gives none. Empty pieces and well-formed but unknown numbers are passed over.
            if (!number) return std::nullopt;
            std::optional<SnapshotWireVersion> version;
            if (*number == 1 && legacy) version = SnapshotWireVersion::V1;
            if (*number == 3) version = SnapshotWireVersion::V3;
            // Compares the enumerators as integers, so V3 must keep a greater value than V1.
            if (version && (!best || static_cast<int>(*version) > static_cast<int>(*best))) best = version;
        }
        // Tested after the piece is handled, so the text behind the last comma is not lost.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return best;
}

// Without a chosen version, as in the 426 reply, the headers list what is supported and leave out
// the version header.
HeaderList wire_response_headers(std::optional<SnapshotWireVersion> version, LegacyWireCompatibility state) {
    HeaderList headers;
    if (version) {
        headers.emplace_back(std::string(kWireVersionHeader), *version == SnapshotWireVersion::V1 ? "1" : "3");
    }
    headers.emplace_back(std::string(kSupportedWireVersionsHeader),
                         state == LegacyWireCompatibility::Enabled ? "1,3" : "3");
    return headers;
}

// The minimum in the body is 3 even while version 1 is still listed as supported.
HttpResponse upgrade_required_response(LegacyWireCompatibility state) {
    const char* supported = state == LegacyWireCompatibility::Enabled ? "1,3" : "3";
    // ordered_json writes members in the order they are added, where the plain json type sorts
    // them by name.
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

// A missing or wrongly typed step on the way gives no version, and carrier_permits() treats that
// as no objection.
std::optional<std::string> carrier_desktop_version(const json& carrier) {
    if (!carrier.is_object()) return std::nullopt;
    const auto contract = carrier.find("wireContract");
    if (contract == carrier.end() || !contract->is_object()) return std::nullopt;
    const auto version = contract->find("desktopVersion");
    if (version == contract->end() || !version->is_string()) return std::nullopt;
    return version->get<std::string>();
}

// The carrier can refuse in two ways: by a minimum wire version above the one asked for, or by a
// desktop version that evaluates as unsupported. A minimum of 3 stops V1 and lets V3 through, 4
// stops both, and 300, a string or a fraction is ignored.
bool carrier_permits(const json& carrier, SnapshotWireVersion version) {
    const unsigned number = version == SnapshotWireVersion::V1 ? 1 : 3;
    if (carrier.is_object()) {
        const auto contract = carrier.find("wireContract");
        if (contract != carrier.end() && contract->is_object()) {
            const auto minimum = contract->find("minimumWireVersion");
            // Only a non-negative integer up to 255 counts ("-0" reads as signed zero).
            if (minimum != contract->end()) {
                std::optional<std::uint64_t> value;
                // is_number_integer() is true for unsigned values too, so the unsigned case is
                // tested first and read without passing through a signed type.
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

namespace {

// What one preparation did to the sidecars, for the delivery cache.
struct PrepareReport {
    // Points to string literals, so the names need no owner and outlive the report.
    std::vector<const char*> stamped;  // sidecars whose transport time is now the delivery instant
    bool dropped = false;              // a sidecar was removed with a warning
};

// Adds the account, then brings the transport times up to now. A sidecar that cannot be re-stamped
// is removed and the rest of the carrier goes on; whether the loss is fatal is left to
// prepare_delivery(). A carrier that is not an object passes through unchanged.
json prepare_carrier(json carrier, DeliveryInstant now, const std::optional<std::string>& accountId,
                     SnapshotWireVersion version, const CarrierServices& services, PrepareReport& report) {
    // A blank account is treated as none, and then an account id already in the file stays as it
    // is.
    if (accountId && !is_blank(*accountId) && carrier.is_object()) {
        auto sync = carrier.find("sync");
        // operator[] with a name throws on a value such as a number or a string, so a sync that is
        // not an object is replaced first.
        if (sync == carrier.end() || !sync->is_object()) carrier["sync"] = json::object();
        carrier["sync"]["publisherRelayAccountId"] = *accountId;
    }
    if (is_present(carrier, "usageTruthV2")) {
        bool replaced = false;
        const std::string raw = corvane_json::write_json_tree(carrier["usageTruthV2"]);
        // The advance works on JSON text, so the sidecar is written out and parsed again
        // afterwards. now serves both as the new transport time and as the time to judge it by.
        auto advanced = corvane_models::truth_v2::advance_usage_truth_v2_raw_transport(raw, to_instant(now),
                                                                                      to_instant(now));
        if (advanced) {
            auto reparsed = corvane_json::parse_json_tree(std::move(advanced.value()).into_raw_json());
            if (reparsed) {
                carrier["usageTruthV2"] = std::move(reparsed).value();
                replaced = true;
                // Recorded once the replacement has succeeded, because cut_body() later puts its
                // marker into the members named here.
                report.stamped.push_back("usageTruthV2");
            }
        }
        if (!replaced) {
            report.dropped = true;
            warn_dropped_sidecar("usageTruthV2");
            carrier.erase("usageTruthV2");
        }
    }
    // Version 1 skips this step because it removes the member below anyway, so a bad one there
    // causes no warning and does not keep the result out of the cache.
    if (version == SnapshotWireVersion::V3 && is_present(carrier, "mobileSnapshotV3")) {
        bool replaced = false;
        const std::string raw = corvane_json::write_json_tree(carrier["mobileSnapshotV3"]);
        std::optional<std::string> advanced;
        // An empty hook leaves advanced empty, which drops the sidecar.
        if (services.advanceMobileSnapshotV3) advanced = services.advanceMobileSnapshotV3(raw, now, now);
        if (advanced) {
            auto reparsed = corvane_json::parse_json_tree(*advanced);
            if (reparsed) {
                carrier["mobileSnapshotV3"] = std::move(reparsed).value();
                replaced = true;
                report.stamped.push_back("mobileSnapshotV3");
            }
        }
        if (!replaced) {
            report.dropped = true;
            warn_dropped_sidecar("mobileSnapshotV3");
            carrier.erase("mobileSnapshotV3");
        }
    }
    // erase() by name throws on a value that is not an object, hence the test.
    if (version == SnapshotWireVersion::V1 && carrier.is_object()) carrier.erase("mobileSnapshotV3");
    return carrier;
}

}  // namespace

// Preparation without the cache: it does not ask carrier_permits(), does not refuse a version 3
// carrier that lost its sidecar, and throws the report away.
json prepare_snapshot_for_delivery(json carrier, DeliveryInstant now, const std::optional<std::string>& accountId,
                                   SnapshotWireVersion version, const CarrierServices& services) {
    PrepareReport report;
    return prepare_carrier(std::move(carrier), now, accountId, version, services, report);
}

// Returns a copy, so a caller that keeps it works with one setting even if the shared value
// changes meanwhile.
LegacyWireCompatibility copy_legacy_wire(const AppState& state) {
    std::shared_lock lock(state.legacyWire->mutex);
    return state.legacyWire->value;
}

// ---- the prepared-delivery cache ----
//
// Preparing a carrier (parse, back-fill, two validated re-stamps, writing) is
// the same work for every delivery of one file at one wire version to one
// account, except for the transport time. A delivery of bytes already seen
// reuses the prepared body and writes only the new transport time into it;
// the file is still read every time. What it sends is byte for byte what the
// full preparation gives: the body template is checked against a fully
// prepared body when it is made, and an instant before that preparation's,
// or a carrier whose sidecar was dropped, always takes the full path.

struct DeliveryCache::Entry {
    // The complete text is kept and compared, so a hit cannot rest on a hash collision.
    std::string text;
    SnapshotWireVersion version = SnapshotWireVersion::V3;
    std::optional<std::string> accountId;
    DeliveryOutcome outcome = DeliveryOutcome::Unreadable;
    std::vector<std::string> pieces;  // a delivered body, cut where the transport time goes
    corvane_json::Instant preparedAt{};
    // Mutable because entries are shared as const once stored. remember() changes it under the
    // lock; deliver_snapshot() sets it before the entry is stored, when no other thread can reach
    // it.
    mutable std::optional<StateFileIdentity> identity;  // under the cache's lock

    // Refusals and unreadable files do not depend on the clock, so they answer at all instants.
    bool answersAt(DeliveryInstant now) const {
        return outcome != DeliveryOutcome::Delivered || to_instant(now) >= preparedAt;
    }

    // The version and the account are compared first, which spares the long text comparison when
    // they differ.
    bool matches(std::string_view t, SnapshotWireVersion v, const std::optional<std::string>& a) const {
        return version == v && accountId == a && text == t;
    }

    // Joins the pieces with the new time between them. Two stamped sidecars give three pieces and
    // two times; with nothing stamped the single piece is the whole body.
    std::optional<Delivery> deliver(DeliveryInstant now) const {
        if (outcome != DeliveryOutcome::Delivered) return Delivery{outcome, {}};
        const corvane_json::Instant at = to_instant(now);
        // Later instants pass every clock check the prepared one passed.
        if (at < preparedAt) return std::nullopt;
        // The stamp includes its JSON quotes, because cut_body() cuts the quotes away together
        // with the marker.
        const std::string stamp = corvane_json::json_string(corvane_json::format_rfc3339(at));
        Delivery out{DeliveryOutcome::Delivered, {}};
        std::size_t size = 0;
        for (const auto& piece : pieces) size += piece.size() + stamp.size();
        out.body.reserve(size);
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            if (k) out.body.append(stamp);
            out.body.append(pieces[k]);
        }
        return out;
    }
};

// The returned pointer keeps the entry alive after the lock is released, even if store() replaces
// it meanwhile.
std::shared_ptr<const DeliveryCache::Entry> DeliveryCache::find(std::string_view text, SnapshotWireVersion version,
                                                                const std::optional<std::string>& accountId) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
        if (entry->matches(text, version, accountId)) return entry;
    }
    return nullptr;
}

// Finds an entry without the file's text. An entry whose identity is still empty matches nothing
// here, since an empty optional is unequal to a value.
std::shared_ptr<const DeliveryCache::Entry> DeliveryCache::find(const StateFileIdentity& identity,
                                                                SnapshotWireVersion version,
                                                                const std::optional<std::string>& accountId) const {
    std::lock_guard lock(mutex_);
    for (const auto& entry : entries_) {
        if (entry->version == version && entry->accountId == accountId && entry->identity == identity) return entry;
    }
    return nullptr;
}

// The entry may have left the cache since it was found; the write then changes nothing that a
// later lookup sees.
void DeliveryCache::remember(const std::shared_ptr<const Entry>& entry, const StateFileIdentity& identity) {
    std::lock_guard lock(mutex_);
    entry->identity = identity;
}

void DeliveryCache::store(std::shared_ptr<const Entry> entry) {
    std::lock_guard lock(mutex_);
    // One entry per wire version and account; the newest file replaces the older one.
    std::erase_if(entries_, [&](const auto& e) { return e->version == entry->version && e->accountId == entry->accountId; });
    // New entries go to the back, so the front one was stored longest ago. Being found does not
    // move an entry.
    if (entries_.size() >= kMaxEntries) entries_.erase(entries_.begin());
    entries_.push_back(std::move(entry));
}

std::size_t DeliveryCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

namespace {

// Makes a marker that does not occur in the body, so that cut_body() does not mistake delivered
// text for it. It consists of lower-case letters, digits and hyphens, which JSON writes without
// escapes.
std::string transport_placeholder(std::string_view avoid) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    while (true) {
        std::string token = "corvane-transport-";
        for (int k = 0; k < 32; ++k) token.push_back(kHex[random() & 0xF]);
        if (avoid.find(token) == std::string_view::npos) return token;
    }
}

// The delivered body cut at its stamped transport times, or none when the
// cut does not rebuild the body exactly.
std::optional<std::vector<std::string>> cut_body(json carrier, const std::vector<const char*>& stamped,
                                                 const std::string& body, corvane_json::Instant at) {
    const std::string token = transport_placeholder(body);
    // carrier is this function's own value, so marking it leaves the delivered body untouched. A
    // sidecar that lacks this member would gain it here, and the comparison at the end would then
    // fail.
    for (const char* member : stamped) carrier[member]["snapshotTransportAt"] = token;
    const std::string marked = corvane_json::write_json_tree(carrier);
    const std::string quoted = corvane_json::json_string(token);
    std::vector<std::string> pieces;
    std::size_t from = 0;
    // The pieces are the text before, between and after the markers. With the marker M,
    // {"a":"M","b":1} is cut into {"a": and ,"b":1}.
    for (std::size_t hit; (hit = marked.find(quoted, from)) != std::string::npos; from = hit + quoted.size()) {
        pieces.emplace_back(marked, from, hit - from);
    }
    pieces.emplace_back(marked, from);
    // One marker per stamped sidecar makes one piece more than there are sidecars; another count
    // means that the cut went wrong.
    if (pieces.size() != stamped.size() + 1) return std::nullopt;
    const std::string stamp = corvane_json::json_string(corvane_json::format_rfc3339(at));
    std::string rebuilt;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k) rebuilt.append(stamp);
        rebuilt.append(pieces[k]);
    }
    // Puts the original time back and compares with the body that was really written. On a
    // difference nothing is cached, and the delivery itself still goes out.
    if (rebuilt != body) return std::nullopt;
    return pieces;
}

// Steps 7-12 on text already read; `entry` is filled when the result may be reused.
Delivery prepare_delivery(const std::string& text, SnapshotWireVersion version,
                          const std::optional<std::string>& accountId, DeliveryInstant now,
                          const CarrierServices& services, std::shared_ptr<DeliveryCache::Entry>& entry) {
    // Fills entry with what a later lookup compares. Where keep() is not called entry stays null,
    // which tells deliver_snapshot() to store nothing.
    auto keep = [&](DeliveryOutcome outcome) {
        entry = std::make_shared<DeliveryCache::Entry>();
        entry->text = text;
        entry->version = version;
        entry->accountId = accountId;
        entry->outcome = outcome;
        entry->preparedAt = to_instant(now);
    };
    auto parsed = corvane_json::parse_json_tree(text);
    if (!parsed) {
        keep(DeliveryOutcome::Unreadable);
        return {};
    }
    json carrier = std::move(parsed).value();

    // Must come before the sidecar check, since back-filling can supply the mobileSnapshotV3 that
    // version 3 requires.
    if (version == SnapshotWireVersion::V3) carrier = backfill_mobile_snapshot_v3(std::move(carrier), services);
    if (!carrier_permits(carrier, version)) {
        keep(DeliveryOutcome::Refused);
        return {DeliveryOutcome::Refused, {}};
    }
    PrepareReport report;
    carrier = prepare_carrier(std::move(carrier), now, accountId, version, services, report);
    // A dropped sidecar may have failed on this instant's clock checks: never reused.
    if (report.dropped) {
        // Losing usageTruthV2 still lets the rest be delivered, but version 3 without
        // mobileSnapshotV3 is refused.
        if (version == SnapshotWireVersion::V3 && !carries_mobile_snapshot_v3(carrier)) return {DeliveryOutcome::Refused, {}};
        return {DeliveryOutcome::Delivered, corvane_json::write_json_tree(carrier)};
    }
    // Nothing was dropped, so the sidecar was missing before the clock checks, and this refusal
    // can be kept.
    if (version == SnapshotWireVersion::V3 && !carries_mobile_snapshot_v3(carrier)) {
        keep(DeliveryOutcome::Refused);
        return {DeliveryOutcome::Refused, {}};
    }
    // The body is written before carrier is moved into cut_body().
    Delivery delivered{DeliveryOutcome::Delivered, corvane_json::write_json_tree(carrier)};
    if (auto pieces = cut_body(std::move(carrier), report.stamped, delivered.body, to_instant(now))) {
        keep(DeliveryOutcome::Delivered);
        entry->pieces = std::move(*pieces);
    }
    return delivered;
}

}  // namespace

namespace {

// Returns a copy, so the lock is not held while a body is prepared.
std::optional<std::string> current_account(const AppState& state) {
    std::shared_lock lock(state.publisherAccountId->mutex);
    return state.publisherAccountId->value;
}

// A result implies that the cache exists, and the callers below use the cache pointer on that
// ground without a test of their own.
std::optional<StateFileIdentity> file_identity(const AppState& state, const CarrierServices& services) {
    if (!state.deliveryCache || !services.stateFileIdentity) return std::nullopt;
    return services.stateFileIdentity(state.config.statePath);
}

}  // namespace

// seen can be the identity that delivery_is_prepared() reported; passing it saves a second look at
// the metadata before the lookup.
Delivery deliver_snapshot(const AppState& state, SnapshotWireVersion version, const CarrierServices& services,
                          const std::optional<StateFileIdentity>& seen) {
    // The account and the time are read once, so that lookup, stamping and the stored entry agree.
    const std::optional<std::string> accountId = current_account(state);
    const DeliveryInstant now = state.clock->now();
    DeliveryCache* cache = state.deliveryCache.get();

    // An unchanged settled file needs no read.
    const std::optional<StateFileIdentity> before = seen && cache ? seen : file_identity(state, services);
    if (before) {
        if (auto entry = cache->find(*before, version, accountId)) {
            // An instant before the entry's preparation gives nothing here, and the call goes on
            // to read the file.
            if (auto delivery = entry->deliver(now)) return std::move(*delivery);
        }
    }
    const std::optional<std::string> text =
        services.readStateFile ? services.readStateFile(state.config.statePath) : read_state_text(state.config.statePath);
    if (!text) return {};
    // The bytes read belong to the identity seen before only if it still holds after.
    const auto readBetween = [&] { return before && file_identity(state, services) == before; };
    if (cache) {
        // The bytes can match although the identity did not, for example when the file was
        // rewritten with the same content or was too recent to have an identity.
        if (auto entry = cache->find(*text, version, accountId)) {
            if (auto delivery = entry->deliver(now)) {
                // With the identity attached, the next call can find this entry without reading
                // the file.
                if (readBetween()) cache->remember(entry, *before);
                return std::move(*delivery);
            }
        }
    }
    std::shared_ptr<DeliveryCache::Entry> entry;
    // Also reached when the matching entry was prepared later than now. If the new result can be
    // kept, it replaces that entry and brings an earlier preparedAt.
    Delivery delivery = prepare_delivery(*text, version, accountId, now, services, entry);
    if (cache && entry) {
        if (readBetween()) entry->identity = before;
        cache->store(std::move(entry));
    }
    return delivery;
}

// Says whether deliver_snapshot() could answer from the cache without reading the file, which
// includes cached refusals. It is a forecast: deliver_snapshot() reads the account and the clock
// again and does the longer work if they no longer fit the entry.
bool delivery_is_prepared(const AppState& state, SnapshotWireVersion version, const CarrierServices& services,
                          std::optional<StateFileIdentity>* seen) {
    const std::optional<StateFileIdentity> identity = file_identity(state, services);
    if (!identity) return false;
    const auto entry = state.deliveryCache->find(*identity, version, current_account(state));
    if (!entry || !entry->answersAt(state.clock->now())) return false;
    // Written just when the answer is true, so on false the caller's value stays as it was.
    if (seen) *seen = identity;
    return true;
}

}  // namespace corvane_syncd
