#pragma once

// Transport-neutral requests and answers of the daemon's router. The HTTP/1.1
// and HTTP/2 front ends fill these in and write them out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/syncd/syncd_records.h"

namespace corvane_syncd {

// Name/value pairs in arrival order; names compare without regard to case.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The first value of `name`, if any.
std::optional<std::string_view> header_value(const HeaderList& headers, std::string_view name);
// Replaces every header named `name` with one line.
void set_header(HeaderList& headers, std::string name, std::string value);

inline constexpr std::size_t kMaxJsonBodyBytes = 2'097'152;

struct HttpRequestHead {
    std::string method;
    std::string target;  // path and optional query, as sent
    HeaderList headers;
    std::string peerIp;  // as the accept reported it; v4 peers of the dual-stack socket are ::ffff:a.b.c.d
    std::uint16_t peerPort = 0;
    bool hasPeer = true;

    // The target without its query.
    std::string_view path() const;
};

struct HttpRequest : HttpRequestHead {
    std::string body;
    bool bodyTooLarge = false;  // more than kMaxJsonBodyBytes arrived
};

// An open event stream: the state and version it was negotiated with.
struct EventStreamPlan {
    AppState state;
    SnapshotWireVersion version = SnapshotWireVersion::V3;
};

struct HttpResponse {
    int status = 200;
    HeaderList headers;
    std::string body;
    // Set for GET /v1/snapshot/sse: after the head, the server runs the stream.
    std::optional<EventStreamPlan> stream;
    // The request carried a valid session or made one: the server keeps
    // such a connection when it must make room for new ones.
    bool authenticated = false;
    // Which session (a digest of its token; 0: none), so that one session
    // cannot keep more than its share of connections.
    std::uint64_t sessionTag = 0;

    static HttpResponse bare(int status) {
        HttpResponse r;
        r.status = status;
        return r;
    }
    static HttpResponse json(int status, std::string body);
    static HttpResponse text(int status, std::string body);
};

}  // namespace corvane_syncd
