// The lines the application log hands to its diagnostics sink while this
// lives. The sink holds the record, not this object: with an application
// object the log hands each line over through the GUI thread's queue, and a
// line still queued when this goes lands in the record unread instead of in
// freed memory (the next test's event loop would deliver it).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/shell/AppLog.h"

namespace corvane::testing {

class DiagnosticsLines {
public:
    struct Line {
        AppLogLevel level;
        std::string category;
        std::string message;
    };

    DiagnosticsLines() {
        AppLog::setDiagnosticsSink(
            [record = record_](AppLogLevel level, const std::string& category, const std::string& message) {
                std::lock_guard guard(record->lock);
                record->lines.push_back({level, category, message});
            });
    }
    ~DiagnosticsLines() { AppLog::setDiagnosticsSink(nullptr); }
    DiagnosticsLines(const DiagnosticsLines&) = delete;
    DiagnosticsLines& operator=(const DiagnosticsLines&) = delete;

    // The lines handed over so far (those still queued are not among them).
    std::vector<Line> lines() const {
        std::lock_guard guard(record_->lock);
        return record_->lines;
    }
    // "category: message", one a line.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& line : lines()) out.push_back(line.category + ": " + line.message);
        return out;
    }

private:
    struct Record {
        std::mutex lock;
        std::vector<Line> lines;
    };
    std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

}  // namespace corvane::testing
