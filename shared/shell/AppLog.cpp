/*
 * Turns one log call into several deliveries: the system log, the diagnostics sink, a crash-report
 * breadcrumb and, for errors and faults, a throttled event. Message and category are redacted
 * first, so the deliveries share the same cleaned strings. The hooks and the throttle state are
 * process-wide, each behind its own mutex, and the crash sink is called with neither held. The
 * level functions translate between the app's levels and those of the system log, the crash
 * reports and stored text.
 */
#include "shared/shell/AppLog.h"

#include "platform/base/system_log.h"
#include "shared/shell/AppLogRedaction.h"
#include "shared/shell/BuildNumber.h"
#include "shared/shell/CaptureThrottle.h"
#include "shared/shell/OffGuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>
#include <syslog.h>

namespace corvane {
namespace {

// The mutex guards all the fields. The receiver is not owned, and is set only while a diagnostics
// sink is.
struct Hooks {
    std::mutex mutex;
    AppLog::DiagnosticsSink diagnostics;
    QObject* diagnosticsReceiver = nullptr;
    std::shared_ptr<CrashReportSink> crash;
};

Hooks& hooks() {
    static Hooks h;
    return h;
}

// log() takes this mutex after the hooks one has been released, so the two are never held together
// and need no locking order.
struct Capture {
    std::mutex mutex;
    CaptureThrottle::State state;
};

Capture& capture() {
    static Capture c;
    return c;
}

platform::LogLevel toPlatform(AppLogLevel level) {
    switch (level) {
    case AppLogLevel::debug: return platform::LogLevel::Debug;
    case AppLogLevel::info: return platform::LogLevel::Info;
    case AppLogLevel::notice: return platform::LogLevel::Notice;
    case AppLogLevel::error: return platform::LogLevel::Error;
    case AppLogLevel::fault: return platform::LogLevel::Fault;
    }
    // Reached only by a value outside the enum; without a default case the compiler can warn about
    // a new level left out above.
    return platform::LogLevel::Info;
}

}  // namespace

std::string_view toRawValue(AppLogLevel level) {
    switch (level) {
    case AppLogLevel::debug: return "debug";
    case AppLogLevel::info: return "info";
    case AppLogLevel::notice: return "notice";
    case AppLogLevel::error: return "error";
    case AppLogLevel::fault: return "fault";
    }
    return "info";
}

std::optional<AppLogLevel> appLogLevelFromRawValue(std::string_view raw) {
    for (AppLogLevel l : kAllAppLogLevels) {
        if (toRawValue(l) == raw) return l;
    }
    return std::nullopt;
}

std::string_view toRawValue(CrashLevel level) {
    switch (level) {
    case CrashLevel::debug: return "debug";
    case CrashLevel::info: return "info";
    case CrashLevel::warning: return "warning";
    case CrashLevel::error: return "error";
    case CrashLevel::fatal: return "fatal";
    }
    return "info";
}

CrashLevel crashLevelFor(AppLogLevel level) {
    switch (level) {
    case AppLogLevel::debug: return CrashLevel::debug;
    case AppLogLevel::info:
    // CrashLevel has no notice, so notice is reported as info; no app level maps to warning.
    case AppLogLevel::notice: return CrashLevel::info;
    case AppLogLevel::error: return CrashLevel::error;
    case AppLogLevel::fault: return CrashLevel::fatal;
    }
    return CrashLevel::info;
}

int journalPriorityFor(AppLogLevel level) { return platform::syslogPriority(toPlatform(level)); }

bool isCapturedAsEvent(AppLogLevel level) { return level == AppLogLevel::error || level == AppLogLevel::fault; }

std::string AppLog::redact(std::string_view text) { return log_redaction::redact(text); }

namespace {

// Hands the line to the diagnostics sink; the crash sink for the caller.
std::shared_ptr<CrashReportSink> forwardToDiagnostics(AppLogLevel level, const std::string& category,
                                                      const std::string& message) {
    AppLog::DiagnosticsSink diagnostics;
    std::shared_ptr<CrashReportSink> crash;
    {
        std::lock_guard lock(hooks().mutex);
        crash = hooks().crash;
        if (QObject* receiver = hooks().diagnosticsReceiver; receiver && hooks().diagnostics) {
            // Posted under the lock: once the sink is replaced, nothing more
            // reaches the receiver.
            postToReceiver(receiver, [sink = hooks().diagnostics, level, category, message] {
                sink(level, category, message);
            });
        } else {
            diagnostics = hooks().diagnostics;
        }
    }
    // Called outside the lock, so a sink that replaces the hooks does not deadlock on the mutex. A
    // call copied here can therefore still arrive after the sink was replaced, unlike one queued
    // to a receiver.
    if (diagnostics) {
        if (QCoreApplication::instance()) {
            postToGuiThread([diagnostics, level, category, message] { diagnostics(level, category, message); });
        } else {
            diagnostics(level, category, message);
        }
    }
    // The shared pointer keeps the crash sink alive for the caller even if another thread replaces
    // it meanwhile.
    return crash;
}

}  // namespace

void AppLog::log(AppLogLevel level, std::string_view rawMessage, std::string_view rawCategory) {
    try {
        const std::string category = redact(rawCategory);
        const std::string message = redact(rawMessage);

        platform::SystemLog::write(toPlatform(level), kSubsystem, category, message);
        const auto crash = forwardToDiagnostics(level, category, message);
        // Comes before the throttle, so a repeated error still leaves its breadcrumb when no event
        // is admitted.
        if (crash) crash->addBreadcrumb(crashLevelFor(level), category, message);

        if (isCapturedAsEvent(level)) {
            bool admitted = false;
            {
                std::lock_guard lock(capture().mutex);
                admitted = CaptureThrottle::shouldCapture(category, message, CaptureThrottle::Clock::now(),
                                                          capture().state);
            }
            // Runs after the throttle lock is released, so a slow sink does not hold up errors
            // logged by other threads.
            if (admitted && crash) crash->captureMessage("[" + category + "] " + message, crashLevelFor(level));
        }
    } catch (...) {
        // Logging must never take the caller down (allocation failure, bad hook).
    }
}

void AppLog::diagnosticsOnly(AppLogLevel level, std::string_view message, std::string_view category) {
    try {
        forwardToDiagnostics(level, redact(category), redact(message));
    } catch (...) {
        // As the log call: never takes the caller down.
    }
}

void AppLog::systemOnly(platform::LogLevel level, std::string_view subsystem, std::string_view category,
                        std::string_view message) {
    try {
        // The subsystem is written as given; only category and message are redacted.
        platform::SystemLog::write(level, subsystem, redact(category), redact(message));
    } catch (...) {
        // As the log call: never takes the caller down.
    }
}

void AppLog::logLaunch() {
    std::string version = "?";
    if (QCoreApplication::instance()) {
        const QString v = QCoreApplication::applicationVersion();
        if (!v.isEmpty()) version = v.toStdString();
    }
    info("app launched (v" + version + " build " + buildNumber() + ")", "app");
}

void AppLog::setDiagnosticsSink(DiagnosticsSink sink, QObject* receiver) {
    std::lock_guard lock(hooks().mutex);
    hooks().diagnostics = std::move(sink);
    // Tests the stored sink, as the parameter has been moved from. An empty sink clears the
    // receiver too, so no receiver outlasts its sink here.
    hooks().diagnosticsReceiver = hooks().diagnostics ? receiver : nullptr;
}

void AppLog::removeDiagnosticsSink(QObject* receiver) {
    std::lock_guard lock(hooks().mutex);
    // A sink set without a receiver stores null, which a null argument would match; the first test
    // prevents that. The second stops an earlier owner from removing the sink that took its place.
    if (!receiver || hooks().diagnosticsReceiver != receiver) return;
    hooks().diagnostics = nullptr;
    hooks().diagnosticsReceiver = nullptr;
}

void AppLog::setCrashReportSink(std::shared_ptr<CrashReportSink> sink) {
    std::lock_guard lock(hooks().mutex);
    // Null turns crash reporting off; a log call that already copied the old sink finishes with
    // it.
    hooks().crash = std::move(sink);
}

void AppLog::resetCaptureThrottle() {
    std::lock_guard lock(capture().mutex);
    // Drops only the remembered times; window and bound keep their values.
    capture().state.lastCapture.clear();
}

}  // namespace corvane
