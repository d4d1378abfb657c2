#pragma once
// One synchronous, non-throwing wrapper per exported core function. A broken
// bridge (unexpected call status, undecodable result) stops the process.

#include <optional>
#include <string>

#include "shared/bindings/BridgeMirrors.h"

namespace corvane {

// The linked core library's version text.
std::string libraryVersion();
// The lowest desktop version the v3 mobile contract accepts.
std::string minimumV3DesktopVersion();
// The core's verdict on a reported desktop version.
DesktopVersionGate evaluateDesktopVersion(const std::optional<std::string>& reported);

}  // namespace corvane
