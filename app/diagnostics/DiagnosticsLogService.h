#pragma once
// The process's diagnostics log as the shell sees it: the one store, fed by
// every log call from its creation on, flushed synchronously at shut-down.

#include "app/services/ShellServices.h"
#include "shared/diagnostics/DiagnosticsLogStore.h"

#include <chrono>
#include <memory>

namespace corvane {

class DiagnosticsLogService final : public DiagnosticsLog {
public:
    // How long quitting waits for the last write.
    static constexpr std::chrono::milliseconds kShutdownFlushLimit{2000};

    explicit DiagnosticsLogService(DiagnosticsLogStore::Options options = {});
    // Takes in the lines logged while the other services went (they go
    // first) and writes them, within the same limit.
    ~DiagnosticsLogService() override;

    // The pending write and the lines still on their way, written before
    // this returns (or the limit passes).
    void flush() override;

    DiagnosticsLogStore& store() { return *store_; }

private:
    std::unique_ptr<DiagnosticsLogStore> store_;
};

}  // namespace corvane
