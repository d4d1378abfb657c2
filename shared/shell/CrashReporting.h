#pragma once
// Crash-report set-up: our own small client that posts JSON events over
// HTTPS, started only when its three deployment settings are valid.
#include "shared/shell/AppHangTracking.h"
#include "shared/shell/AppLog.h"
#include "shared/shell/CrashEvent.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class QObject;

namespace corvane {

namespace platform {
class SessionActivityMonitor;
class SystemSleepMonitor;
}  // namespace platform

class CrashReportClient;

namespace CrashReportingSetup {

inline constexpr const char* endpointKey = "CORVANE_CRASH_REPORT_ENDPOINT";
inline constexpr const char* releaseKey = "CORVANE_CRASH_REPORT_RELEASE";
inline constexpr const char* environmentKey = "CORVANE_CRASH_REPORT_ENVIRONMENT";
inline constexpr const char* verificationKey = "CORVANE_MONITORING_VERIFICATION_ID";

struct RuntimeConfiguration {
    std::string endpointAddress;
    std::string release;
    std::string environment;
    bool operator==(const RuntimeConfiguration&) const = default;

    static std::optional<RuntimeConfiguration> validated(const std::optional<std::string>& endpointAddress,
                                                         const std::optional<std::string>& release,
                                                         const std::optional<std::string>& environment);
};

// Environment first, then the information dictionary (Linux builds have
// none unless a caller passes one).
using Lookup = std::function<std::optional<std::string>(const std::string&)>;
std::optional<RuntimeConfiguration> configurationFrom(const Lookup& environment, const Lookup& infoDictionary);
std::optional<RuntimeConfiguration> configurationFromEnvironment();

// Lower-case UUID text, or none when the text is not a UUID.
std::optional<std::string> verificationIdentifier(const std::optional<std::string>& text);

// Walk any JSON value: text, keys and values, to any depth.
bool containsPath(const nlohmann::json& value);
bool containsSensitiveFragment(const nlohmann::json& value);

std::optional<CrashBreadcrumb> filterBreadcrumb(CrashBreadcrumb breadcrumb);
std::optional<CrashEvent> filterEvent(CrashEvent event);

// Starts the client when configured; false when the settings are missing or
// invalid (silently). Call once, on the main thread, at interactive start-up.
bool start();
std::shared_ptr<CrashReportClient> client();

// Main thread only; act on the client's hang tracking when the gate says so.
AppHangTrackingGate& appHangGate();
void suspendAppHangTracking(AppHangTrackingGate::Reason reason);
void resumeAppHangTracking(AppHangTrackingGate::Reason reason);
// Pauses hang tracking while the system or the display sleeps or the session
// is inactive (locked, idle or not the active one), resumes it when the last
// of these ends.
void connectAppHangGate(platform::SystemSleepMonitor& sleep, platform::SessionActivityMonitor& activity,
                        QObject* context);
// connectAppHangGate with the process's monitors of logind and the screen
// saver; once per process.
void installAppHangObservers();

}  // namespace CrashReportingSetup

class CrashReportClient : public CrashReportSink, public std::enable_shared_from_this<CrashReportClient> {
public:
    struct Options {
        CrashReportingSetup::RuntimeConfiguration configuration;
        double tracesSampleRate = 0.05;
        bool sendDefaultPii = false;
        std::optional<std::string> caFile;  // extra trust anchor (tests); verification stays on
        std::size_t maxBreadcrumbs = 100;
        std::chrono::seconds timeout{15};
    };

    explicit CrashReportClient(Options options);
    ~CrashReportClient() override;

    void addBreadcrumb(CrashLevel level, const std::string& category, const std::string& message) override;
    void captureMessage(const std::string& text, CrashLevel level) override;
    // Returns the event id (also when the filter dropped the event).
    std::string captureMessage(const std::string& text, CrashLevel level,
                               const std::map<std::string, std::string>& tags);
    std::string captureEvent(CrashEvent event);

    void pauseAppHangTracking();
    void resumeAppHangTracking();
    bool appHangTrackingPaused() const;
    void setWatchdog(std::unique_ptr<AppHangWatchdog> watchdog);
    AppHangWatchdog* watchdog() const { return watchdog_.get(); }

    // Waits until every queued event was sent or failed.
    bool flush(std::chrono::milliseconds timeout);
    std::size_t failedSends() const;

private:
    void worker();
    bool post(const std::string& body);

    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<CrashBreadcrumb> breadcrumbs_;
    std::deque<std::string> queue_;
    std::size_t inFlight_ = 0;
    std::size_t failed_ = 0;
    bool stopping_ = false;
    bool hangPaused_ = false;
    std::unique_ptr<AppHangWatchdog> watchdog_;
    std::thread thread_;
};

}  // namespace corvane
