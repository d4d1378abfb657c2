#pragma once

// One connection served from bytes in memory, without sockets, TLS or
// threads: the peer's bytes arrive in the given pieces (as TCP may cut
// them), then the peer closes. The protocol paths are the server's own; for
// the request fuzzer and tests that need no network.

#include <string>
#include <vector>

#include "core/syncd/syncd_records.h"

namespace corvane_syncd {

struct Transcript {
    std::string written;           // every byte the server sent, in order
    bool ended = false;            // the connection closed by itself
    bool budgetsReturned = false;  // afterwards no body, header or output budget is held
};

Transcript serve_transcript(AppState state, const std::vector<std::string>& pieces);

}  // namespace corvane_syncd
