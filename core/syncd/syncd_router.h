#pragma once

// The daemon's router: the five routes, what it answers by itself (404, 405,
// refused bodies) and the handlers behind the routes. Handlers block (locks,
// file reads); the server runs them off its network threads.

#include <optional>
#include <string>
#include <string_view>

#include "core/syncd/syncd_http.h"
#include "core/syncd/syncd_records.h"
#include "core/syncd/wire_delivery.h"

namespace corvane_syncd {

struct PairBody {
    std::string clientPubkeyHash;
    std::string secondMember;  // proof or pin
};

// 0 when read; otherwise 400 (malformed) or 422 (wrong shape) with a short reason.
struct PairBodyResult {
    int status = 0;
    std::string reason;
    PairBody body;
};
PairBodyResult read_pair_body(std::string_view bytes, std::string_view secondMember);

// application/json, application/<anything>+json, parameters allowed.
bool is_json_content_type(std::optional<std::string_view> contentType);

class SyncdRouter {
public:
    SyncdRouter(AppState state, CarrierServices carriers);

    // Decided from the request head alone: 404, 405 (with Allow), 415. No
    // answer means: read the body (if any) and call handle().
    std::optional<HttpResponse> preflight(const HttpRequestHead& head) const;
    // The whole dispatch; HEAD runs the GET handler (the server drops the body).
    HttpResponse handle(const HttpRequest& request) const;
    // handle()'s answer when it comes without blocking: a snapshot of an
    // unchanged state file already prepared for this version and account
    // (the server answers it on its network thread). Otherwise nothing, and no
    // side effects: the server calls handle() off its network threads.
    std::optional<HttpResponse> answerAtOnce(const HttpRequest& request) const;

    const AppState& state() const { return state_; }
    const CarrierServices& carriers() const { return carriers_; }

private:
    AppState state_;
    CarrierServices carriers_;
};

// Route handlers, for the router and for tests.
HttpResponse health(const AppState& state, const CarrierServices& carriers);
HttpResponse pair(const AppState& state, const std::string& peerIp, const PairBody& body);
HttpResponse pair_with_pin(const AppState& state, const std::string& peerIp, const PairBody& body);
// `seen`: the state file's identity just looked up for this request (see deliver_snapshot).
HttpResponse snapshot(const AppState& state, const std::string& peerIp, const HeaderList& headers,
                      const CarrierServices& carriers, const std::optional<StateFileIdentity>& seen = std::nullopt);
// 200 with the stream plan set, or 401/426.
HttpResponse snapshot_sse(const AppState& state, const std::string& peerIp, const HeaderList& headers);

// "event: snapshot\ndata: <json>\n\n"
std::string snapshot_event(std::string_view carrierJson);
inline constexpr std::string_view kKeepAliveComment = ":\n\n";

}  // namespace corvane_syncd
