#pragma once
// What the shell's local-network start-up takes from sync control besides
// the controller itself.

#include "app/services/ShellServices.h"

namespace corvane::sync {

// Fills the process's host-name cache off the main thread, so the
// controller, its advertisement and the pairing panel read it at once.
class SystemHostNameCache final : public HostNameCache {
public:
    void fill() override;
};

}  // namespace corvane::sync
