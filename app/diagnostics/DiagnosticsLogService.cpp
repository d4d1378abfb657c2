/*
 * Owns the log store, installs it as the log sink on construction, and flushes it on request and
 * on destruction under one time limit.
 */
#include "app/diagnostics/DiagnosticsLogService.h"

namespace corvane {

DiagnosticsLogService::DiagnosticsLogService(DiagnosticsLogStore::Options options)
    : store_(std::make_unique<DiagnosticsLogStore>(std::move(options))) {
    store_->installAsLogSink();
}

DiagnosticsLogService::~DiagnosticsLogService() { store_->flushSynchronously(kShutdownFlushLimit); }

void DiagnosticsLogService::flush() { store_->flushSynchronously(kShutdownFlushLimit); }

}  // namespace corvane
