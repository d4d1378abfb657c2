#include "core/syncd/syncd_router.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/models/json/json_parse.h"
#include "core/models/json/json_text.h"
#include "core/models/json/json_writers.h"
#include "core/syncd/pair_pin.h"
#include "core/syncd/private_files.h"
#include "core/syncd/sessions.h"
#include "core/syncd/syncd_crypto.h"

namespace corvane_syncd {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxBodyDepth = 64;

struct BodyShapeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

enum class Route { Health, Pair, PairWithPin, Snapshot, SnapshotSse };

HttpResponse paired(HttpResponse response, std::string_view token) {
    response.authenticated = true;
    response.sessionTag = session_tag(token);
    return response;
}

// A token whose session is not on disk would stop working at the next start:
// the pairing is refused instead. The reason stays on the desktop.
HttpResponse session_not_saved() {
    return HttpResponse::text(503, "The desktop could not save the new session; pairing did not complete");
}

struct RouteEntry {
    std::string_view path;
    Route route;
    bool post;
};

constexpr RouteEntry kRoutes[] = {
    {"/v1/health", Route::Health, false},
    {"/v1/pair", Route::Pair, true},
    {"/v1/pair_with_pin", Route::PairWithPin, true},
    {"/v1/snapshot", Route::Snapshot, false},
    {"/v1/snapshot/sse", Route::SnapshotSse, false},
};

const RouteEntry* find_route(std::string_view path) {
    for (const RouteEntry& entry : kRoutes) {
        if (entry.path == path) return &entry;
    }
    return nullptr;
}

bool method_allowed(const RouteEntry& entry, std::string_view method) {
    if (entry.post) return method == "POST";
    return method == "GET" || method == "HEAD";
}

HttpResponse method_not_allowed(const RouteEntry& entry) {
    HttpResponse r = HttpResponse::bare(405);
    r.headers.emplace_back("allow", entry.post ? "POST" : "GET,HEAD");
    return r;
}

std::string pair_response_body(const AppState& state, const std::string& token, std::uint64_t now) {
    std::optional<std::string> account;
    {
        std::shared_lock lock(state.publisherAccountId->mutex);
        account = state.publisherAccountId->value;
    }
    nlohmann::ordered_json body;
    body["session_token"] = token;
    body["issued_at"] = now;
    body["ttl_seconds"] = SESSION_TTL_SECONDS;
    body["shared_secret_b64"] = base64_encode(state.sharedSecret);
    if (account) body["account_id"] = *account;
    return corvane_json::write_compact_json(body);
}

void enter_device(const AppState& state, const std::string& peerIp) {
    std::unique_lock lock(state.lastFetch->mutex);
    state.lastFetch->value.enterPaired(peerIp);
}

// Runs the gate and records the fetch; 401 or the negotiated version.
struct SnapshotStart {
    std::optional<HttpResponse> answer;
    LegacyWireCompatibility legacy = LegacyWireCompatibility::Disabled;
    SnapshotWireVersion version = SnapshotWireVersion::V3;
    std::uint64_t sessionTag = 0;
};

SnapshotStart start_snapshot(const AppState& state, const std::string& peerIp, const HeaderList& headers) {
    SnapshotStart start;
    const auto authorization = header_value(headers, "authorization");
    if (require_session(state, authorization) != SessionGate::Accepted) {
        start.answer = HttpResponse::bare(401);
        return start;
    }
    // Accepted: it begins with "Bearer ".
    start.sessionTag = session_tag(authorization->substr(7));
    {
        std::unique_lock lock(state.lastFetch->mutex);
        state.lastFetch->value.recordFetch(peerIp, unix_ts_or_zero(*state.clock));
    }
    start.legacy = copy_legacy_wire(state);
    const auto version = negotiate_snapshot_wire_version(requested_wire_version(headers), start.legacy);
    if (!version) {
        start.answer = upgrade_required_response(start.legacy);
        start.answer->authenticated = true;
        start.answer->sessionTag = start.sessionTag;
        return start;
    }
    start.version = *version;
    return start;
}

}  // namespace

// ---- shared HTTP pieces ----

std::optional<std::string_view> header_value(const HeaderList& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            return std::string_view(value);
        }
    }
    return std::nullopt;
}

void set_header(HeaderList& headers, std::string name, std::string value) {
    const std::string wanted = lower(name);
    std::erase_if(headers, [&](const auto& h) { return lower(h.first) == wanted; });
    headers.emplace_back(std::move(name), std::move(value));
}

std::string_view HttpRequestHead::path() const {
    std::string_view t(target);
    return t.substr(0, t.find('?'));
}

HttpResponse HttpResponse::json(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.headers.emplace_back("content-type", "application/json");
    r.body = std::move(body);
    return r;
}

HttpResponse HttpResponse::text(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.headers.emplace_back("content-type", "text/plain; charset=utf-8");
    r.body = std::move(body);
    return r;
}

bool is_json_content_type(std::optional<std::string_view> contentType) {
    if (!contentType) return false;
    const std::string media = lower(trim(contentType->substr(0, contentType->find(';'))));
    const std::size_t slash = media.find('/');
    if (slash == std::string::npos) return false;
    const std::string_view type = trim(std::string_view(media).substr(0, slash));
    const std::string_view subtype = trim(std::string_view(media).substr(slash + 1));
    if (type != "application") return false;
    return subtype == "json" || (subtype.size() > 5 && subtype.ends_with("+json"));
}

PairBodyResult read_pair_body(std::string_view bytes, std::string_view secondMember) {
    PairBodyResult result;
    std::size_t depth = 0;
    bool topIsObject = false;
    std::set<std::string> seen;
    json value;
    // The library's lexer would end the text at a NUL byte and accept what
    // came before it.
    if (bytes.find('\0') != std::string_view::npos) {
        result.status = 400;
        result.reason = "Failed to parse the request body as JSON: unexpected NUL byte";
        return result;
    }
    try {
        value = json::parse(
            bytes,
            [&](int, json::parse_event_t event, json& parsed) {
                using E = json::parse_event_t;
                if (event == E::object_start || event == E::array_start) {
                    if (depth == 0) topIsObject = event == E::object_start;
                    if (++depth > kMaxBodyDepth) throw BodyShapeError("the body is nested too deeply");
                } else if (event == E::object_end || event == E::array_end) {
                    --depth;
                } else if (event == E::key && depth == 1 && topIsObject) {
                    const std::string name = parsed.get<std::string>();
                    if ((name == "client_pubkey_hash" || name == secondMember) && !seen.insert(name).second) {
                        throw BodyShapeError("duplicate field `" + name + "`");
                    }
                }
                return true;
            },
            true);
    } catch (const BodyShapeError& e) {
        result.status = 422;
        result.reason = e.what();
        return result;
    } catch (const json::exception& e) {
        result.status = 400;
        // The library quotes the bytes it last read; the reason goes back as text.
        result.reason = "Failed to parse the request body as JSON: " + corvane_json::utf8_lossy(e.what());
        return result;
    }
    const auto fail = [&](std::string reason) {
        result.status = 422;
        result.reason = std::move(reason);
        return result;
    };
    if (value.is_array()) {
        if (value.size() > 2) {
            result.status = 400;
            result.reason = "Failed to parse the request body as JSON: trailing characters (array of more than 2 elements)";
            return result;
        }
        if (value.size() < 2) return fail("invalid length " + std::to_string(value.size()) + ", expected 2 elements");
        if (!value[0].is_string()) return fail("[0]: invalid type, expected a string");
        if (!value[1].is_string()) return fail("[1]: invalid type, expected a string");
        result.body.clientPubkeyHash = value[0].get<std::string>();
        result.body.secondMember = value[1].get<std::string>();
        return result;
    }
    if (!value.is_object()) return fail("invalid type, expected a JSON object");
    const auto hash = value.find("client_pubkey_hash");
    if (hash == value.end()) return fail("missing field `client_pubkey_hash`");
    if (!hash->is_string()) return fail("client_pubkey_hash: invalid type, expected a string");
    const auto second = value.find(std::string(secondMember));
    if (second == value.end()) return fail("missing field `" + std::string(secondMember) + "`");
    if (!second->is_string()) return fail(std::string(secondMember) + ": invalid type, expected a string");
    result.body.clientPubkeyHash = hash->get<std::string>();
    result.body.secondMember = second->get<std::string>();
    return result;
}

// ---- routes ----

HttpResponse health(const AppState& state, const CarrierServices& carriers) {
    const LegacyWireCompatibility legacy = copy_legacy_wire(state);
    json body = json::object();
    body["ok"] = true;
    body["wireVersion"] = 3;
    body["supportedWireVersions"] = legacy == LegacyWireCompatibility::Enabled ? json::array({1, 3}) : json::array({3});
    body["minimumDesktopVersion"] = "0.7.9";
    const auto text = carriers.readStateFile ? carriers.readStateFile(state.config.statePath)
                                             : default_carrier_services().readStateFile(state.config.statePath);
    if (text) {
        if (auto parsed = corvane_json::parse_json_tree(*text)) {
            if (auto desktop = carrier_desktop_version(parsed.value())) body["desktopVersion"] = *desktop;
        }
    }
    return HttpResponse::json(200, corvane_json::write_json_tree(body));
}

HttpResponse pair(const AppState& state, const std::string& peerIp, const PairBody& body) {
    if (!verify_hmac_hex(state.sharedSecret, body.clientPubkeyHash, body.secondMember)) return HttpResponse::bare(401);
    const std::optional<std::uint64_t> now = unix_ts(*state.clock);
    if (!now) return HttpResponse::bare(500);
    const std::string token = mint_session_token(state.sharedSecret, body.clientPubkeyHash, *now);
    if (!record_new_session(state, token, *now)) return session_not_saved();
    enter_device(state, peerIp);
    return paired(HttpResponse::json(200, pair_response_body(state, token, *now)), token);
}

HttpResponse pair_with_pin(const AppState& state, const std::string& peerIp, const PairBody& body) {
    const std::optional<std::uint64_t> now = unix_ts(*state.clock);
    if (!now) return HttpResponse::bare(500);
    std::unique_lock attempts(state.pinAttempts->mutex);
    {
        // While paused no PIN is checked, from any address; the attempt is not recorded.
        std::lock_guard budget(state.pinFailures->mutex);
        if (state.pinFailures->value.pausedAt(*now)) return HttpResponse::bare(429);
    }
    if (state.pinAttempts->value.admit(peerIp, *now) == PinAttemptLog::Verdict::Limited) {
        return HttpResponse::bare(429);
    }
    std::shared_lock pin(state.pin->mutex);
    const PinState current = state.pin->value;
    if (!current.isCurrentAt(*now)) return HttpResponse::bare(410);
    if (!constant_time_eq(std::string_view(body.secondMember), std::string_view(current.pin))) {
        bool spent = false;
        {
            std::lock_guard budget(state.pinFailures->mutex);
            spent = state.pinFailures->value.countFailure(*now);
        }
        pin.unlock();
        // Guesses spread over many addresses all count against one budget;
        // once it is spent the PIN is replaced and PIN pairing pauses.
        if (spent) refresh_pair_pin(state.config, state.pin, *state.clock);
        return HttpResponse::bare(401);
    }
    const std::string token = mint_session_token(state.sharedSecret, body.clientPubkeyHash, *now);
    if (!record_new_session(state, token, *now)) return session_not_saved();
    enter_device(state, peerIp);
    std::string answer = pair_response_body(state, token, *now);
    pin.unlock();
    attempts.unlock();
    return paired(HttpResponse::json(200, std::move(answer)), token);
}

HttpResponse snapshot(const AppState& state, const std::string& peerIp, const HeaderList& headers,
                      const CarrierServices& carriers, const std::optional<StateFileIdentity>& seen) {
    SnapshotStart start = start_snapshot(state, peerIp, headers);
    if (start.answer) return std::move(*start.answer);
    Delivery delivery = deliver_snapshot(state, start.version, carriers, seen);
    HttpResponse response;
    switch (delivery.outcome) {
        case DeliveryOutcome::Unreadable: response = HttpResponse::bare(500); break;
        case DeliveryOutcome::Refused: response = upgrade_required_response(start.legacy); break;
        case DeliveryOutcome::Delivered:
            response = HttpResponse::json(200, std::move(delivery.body));
            for (auto& header : wire_response_headers(start.version, start.legacy)) {
                response.headers.push_back(std::move(header));
            }
            break;
    }
    response.authenticated = true;
    response.sessionTag = start.sessionTag;
    return response;
}

HttpResponse snapshot_sse(const AppState& state, const std::string& peerIp, const HeaderList& headers) {
    SnapshotStart start = start_snapshot(state, peerIp, headers);
    if (start.answer) return std::move(*start.answer);
    HttpResponse response = HttpResponse::bare(200);
    response.headers.emplace_back("content-type", "text/event-stream");
    response.headers.emplace_back("cache-control", "no-cache");
    for (auto& header : wire_response_headers(start.version, start.legacy)) response.headers.push_back(std::move(header));
    response.stream = EventStreamPlan{state, start.version};
    response.authenticated = true;
    response.sessionTag = start.sessionTag;
    return response;
}

std::string snapshot_event(std::string_view carrierJson) {
    std::string out = "event: snapshot\ndata: ";
    out.append(carrierJson).append("\n\n");
    return out;
}

// ---- router ----

SyncdRouter::SyncdRouter(AppState state, CarrierServices carriers)
    : state_(std::move(state)), carriers_(std::move(carriers)) {}

std::optional<HttpResponse> SyncdRouter::preflight(const HttpRequestHead& head) const {
    const RouteEntry* entry = find_route(head.path());
    if (!entry) return HttpResponse::bare(404);
    if (!method_allowed(*entry, head.method)) return method_not_allowed(*entry);
    if (entry->post && !is_json_content_type(header_value(head.headers, "content-type"))) {
        return HttpResponse::text(415, "Expected request with `Content-Type: application/json`");
    }
    return std::nullopt;
}

std::optional<HttpResponse> SyncdRouter::answerAtOnce(const HttpRequest& request) const {
    if (!request.hasPeer || preflight(request)) return std::nullopt;
    if (find_route(request.path())->route != Route::Snapshot) return std::nullopt;
    const auto version = negotiate_snapshot_wire_version(requested_wire_version(request.headers), copy_legacy_wire(state_));
    // The file was looked up just now; the answer does not look it up again.
    std::optional<StateFileIdentity> seen;
    if (!version || !delivery_is_prepared(state_, *version, carriers_, &seen)) return std::nullopt;
    return snapshot(state_, request.peerIp, request.headers, carriers_, seen);
}

HttpResponse SyncdRouter::handle(const HttpRequest& request) const {
    if (auto early = preflight(request)) return std::move(*early);
    const RouteEntry* entry = find_route(request.path());
    if (!request.hasPeer && entry->route != Route::Health) {
        return HttpResponse::text(500, "Missing the connection's peer address");
    }
    switch (entry->route) {
        case Route::Health: return health(state_, carriers_);
        case Route::Snapshot: return snapshot(state_, request.peerIp, request.headers, carriers_);
        case Route::SnapshotSse: return snapshot_sse(state_, request.peerIp, request.headers);
        case Route::Pair:
        case Route::PairWithPin: {
            if (request.bodyTooLarge || request.body.size() > kMaxJsonBodyBytes) {
                return HttpResponse::text(413, "Failed to buffer the request body: length limit exceeded");
            }
            const bool byPin = entry->route == Route::PairWithPin;
            PairBodyResult read = read_pair_body(request.body, byPin ? "pin" : "proof");
            if (read.status != 0) {
                return HttpResponse::text(read.status, read.status == 422
                                                           ? "Failed to deserialize the JSON body into the target type: " + read.reason
                                                           : read.reason);
            }
            return byPin ? pair_with_pin(state_, request.peerIp, read.body) : pair(state_, request.peerIp, read.body);
        }
    }
    return HttpResponse::bare(404);
}

}  // namespace corvane_syncd
