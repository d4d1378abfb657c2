/*
 * Carries one crash report as plain data: a caller fills a CrashEvent, CrashReportClient completes
 * and filters it, and toJson turns what is left into the body that gets posted.
 */
#pragma once
// The events and breadcrumbs our crash-report client sends, as JSON.
#include "shared/shell/AppLogLevel.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct CrashStackFrame {
    std::optional<std::string> package;   // binary image (path or name)
    std::optional<std::string> function;
};

struct CrashException {
    std::string type;
    std::optional<std::string> value;
    std::optional<std::string> mechanismType;  // absent: no mechanism
    std::optional<std::vector<CrashStackFrame>> stacktrace;
};

struct CrashThread {
    bool current = false;
    std::optional<std::vector<CrashStackFrame>> stacktrace;
};

struct CrashMessage {
    std::optional<std::string> formatted;
    std::optional<std::string> message;  // template
    std::vector<std::string> params;
};

struct CrashBreadcrumb {
    CrashLevel level = CrashLevel::info;
    std::string category;
    std::optional<std::string> message;
    nlohmann::json data;  // null or an object
    double timestamp = 0;
};

struct CrashEvent {
    // Left empty, it is filled by captureEvent with 32 lower-case hex digits.
    std::string eventId;
    // Zero means not set; captureEvent then puts in the current time, in seconds since 1970 with a
    // fraction.
    double timestamp = 0;
    CrashLevel level = CrashLevel::error;
    std::string release;
    std::string environment;
    std::optional<nlohmann::json> user;
    std::optional<std::string> serverName;
    std::optional<nlohmann::json> request;
    std::map<std::string, nlohmann::json> contexts;
    std::map<std::string, std::string> tags;
    std::vector<CrashException> exceptions;
    std::optional<CrashMessage> message;
    // captureEvent replaces this list with the client's own stored breadcrumbs, so whatever a
    // caller puts here does not reach the report.
    std::vector<CrashBreadcrumb> breadcrumbs;
    std::vector<CrashThread> threads;

    nlohmann::json toJson() const;
};

nlohmann::json toJson(const CrashBreadcrumb& breadcrumb);

}  // namespace corvane
