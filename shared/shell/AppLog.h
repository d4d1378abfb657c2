#pragma once
// The one log call: journal, diagnostics log hook and crash-report hook.
#include "platform/base/system_log.h"
#include "shared/shell/AppLogLevel.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QObject;

namespace corvane {

// Filled by the crash reporter once it runs; breadcrumbs go to it for every
// call, captured events only for errors and faults the throttle admits.
class CrashReportSink {
public:
    virtual ~CrashReportSink() = default;
    virtual void addBreadcrumb(CrashLevel level, const std::string& category, const std::string& message) = 0;
    virtual void captureMessage(const std::string& text, CrashLevel level) = 0;
};

class AppLog {
public:
    static constexpr const char* kSubsystem = "dev.fennory.corvane";

    // Never fails, callable from any thread.
    static void log(AppLogLevel level, std::string_view message, std::string_view category);
    static void debug(std::string_view message, std::string_view category) { log(AppLogLevel::debug, message, category); }
    static void info(std::string_view message, std::string_view category) { log(AppLogLevel::info, message, category); }
    static void notice(std::string_view message, std::string_view category) { log(AppLogLevel::notice, message, category); }
    static void error(std::string_view message, std::string_view category) { log(AppLogLevel::error, message, category); }
    static void fault(std::string_view message, std::string_view category) { log(AppLogLevel::fault, message, category); }

    static std::string redact(std::string_view text);

    // For the few writers whose lines belong in the system log alone, under a
    // subsystem and category of their own (the state file, the snapshot file,
    // the keychain): sanitised like every log call, then written there only.
    static void systemOnly(platform::LogLevel level, std::string_view subsystem, std::string_view category,
                           std::string_view message);

    // The diagnostics log alone, for a line already in the system log (a
    // stored file the platform layer kept aside).
    static void diagnosticsOnly(AppLogLevel level, std::string_view message, std::string_view category);

    // "app launched (v<version> build <build>)"; unknown parts read "?".
    static void logLaunch();

    // Receives (level, category, message) on the Qt main thread when a
    // QCoreApplication exists, else on the logging thread. With a receiver
    // the calls are queued to that object instead (its thread), so its owner
    // can take in the ones still on their way (sendPostedEvents) and they go
    // with it; replace the sink before the receiver is destroyed.
    using DiagnosticsSink = std::function<void(AppLogLevel, const std::string&, const std::string&)>;
    static void setDiagnosticsSink(DiagnosticsSink sink, QObject* receiver = nullptr);
    // Removes the sink when it is the one queued to `receiver`.
    static void removeDiagnosticsSink(QObject* receiver);
    static void setCrashReportSink(std::shared_ptr<CrashReportSink> sink);

    // Forgets which error shapes were captured (tests only need this).
    static void resetCaptureThrottle();
};

}  // namespace corvane
