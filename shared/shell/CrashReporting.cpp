/*
 * Collects messages, breadcrumbs and hang events, strips or drops what must not leave the machine,
 * and posts the rest as JSON from a background thread. start reads the settings, creates the
 * shared client, gives it a hang watchdog and hands it to AppLog as the sink. captureEvent
 * completes an event, runs filterEvent and queues the JSON text; worker takes it from the queue
 * and post sends it. The client's mutex_ guards its queue, breadcrumbs and counters, and a
 * separate mutex guards the shared client pointer. Sleep and session signals pause the hang
 * tracking through a gate.
 */
#include "shared/shell/CrashReporting.h"

#include "shared/shell/AppLogRedaction.h"
#include "shared/shell/DeviceIdentity.h"
#include "platform/qt/session_activity_monitor.h"
#include "platform/qt/system_sleep_monitor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>

#include <curl/curl.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace corvane {
namespace {

std::string trimmed(const std::string& s) {
    auto isWs = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    std::size_t b = 0, e = s.size();
    while (b < e && isWs(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && isWs(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::optional<std::string> validSetting(const std::optional<std::string>& raw, bool requireHttps) {
    if (!raw) return std::nullopt;
    std::string v = trimmed(*raw);
    if (v.empty() || v.find("$(") != std::string::npos) return std::nullopt;
    // The unsigned type matters: UTF-8 bytes from 0x80 up would be negative as signed char and be
    // taken for control characters.
    if (std::any_of(v.begin(), v.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) return std::nullopt;
    if (requireHttps && v.rfind("https://", 0) != 0) return std::nullopt;
    return v;
}

// Depth-first search that stops at the first flagged text. Object keys are tested like values,
// while numbers, booleans and null are not flagged.
template <class Pred>
bool walk(const nlohmann::json& value, const Pred& textFlagged) {
    if (value.is_string()) return textFlagged(value.get_ref<const std::string&>());
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (textFlagged(it.key()) || walk(it.value(), textFlagged)) return true;
        }
        return false;
    }
    if (value.is_array()) {
        return std::any_of(value.begin(), value.end(), [&](const nlohmann::json& v) { return walk(v, textFlagged); });
    }
    return false;
}

bool textHasPath(const std::string& s) { return log_redaction::containsPathMarker(s); }
bool textHasSecret(const std::string& s) { return log_redaction::containsSensitiveFragment(s); }

// Absent text becomes JSON null rather than "", which keeps the difference visible in the report
// and passes the text checks.
nlohmann::json optText(const std::optional<std::string>& s) { return s ? nlohmann::json(*s) : nlohmann::json(); }

bool breadcrumbIsClean(const CrashBreadcrumb& b) {
    const nlohmann::json message = optText(b.message);
    return !(CrashReportingSetup::containsPath(message) || CrashReportingSetup::containsPath(b.data) ||
             CrashReportingSetup::containsSensitiveFragment(message) ||
             CrashReportingSetup::containsSensitiveFragment(b.data));
}

std::string lower(std::string s) {
    // std::tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string newEventId() {
    uuid_t raw;
    uuid_generate_random(raw);
    // 36 characters plus the NUL; taking out the four hyphens leaves 32 hex digits.
    char text[37];
    uuid_unparse_lower(raw, text);
    std::string id(text);
    id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
    return id;
}

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

nlohmann::json framesJson(const std::vector<CrashStackFrame>& frames) {
    nlohmann::json out = nlohmann::json::array();
    // Each inner pair starts with a string, so nlohmann builds an object here rather than an
    // array.
    for (const auto& f : frames) out.push_back({{"package", optText(f.package)}, {"function", optText(f.function)}});
    return {{"frames", out}};
}

}  // namespace

nlohmann::json toJson(const CrashBreadcrumb& b) {
    return {{"timestamp", b.timestamp}, {"level", std::string(toRawValue(b.level))}, {"category", b.category},
            {"message", optText(b.message)}, {"data", b.data}};
}

// Absent optionals and empty collections leave their key out, except breadcrumbs, which are
// written even when empty. Inside an exception or message, absent text shows up as null.
nlohmann::json CrashEvent::toJson() const {
    nlohmann::json j = {{"event_id", eventId}, {"timestamp", timestamp}, {"platform", "native"},
                        {"level", std::string(toRawValue(level))}, {"release", release},
                        {"environment", environment}};
    if (user) j["user"] = *user;
    if (serverName) j["server_name"] = *serverName;
    if (request) j["request"] = *request;
    if (!contexts.empty()) j["contexts"] = contexts;
    if (!tags.empty()) j["tags"] = tags;
    if (!exceptions.empty()) {
        nlohmann::json values = nlohmann::json::array();
        for (const auto& e : exceptions) {
            nlohmann::json x = {{"type", e.type}, {"value", optText(e.value)}};
            if (e.mechanismType) x["mechanism"] = {{"type", *e.mechanismType}};
            if (e.stacktrace) x["stacktrace"] = framesJson(*e.stacktrace);
            values.push_back(std::move(x));
        }
        j["exception"] = {{"values", values}};
    }
    if (message) {
        j["message"] = {{"formatted", optText(message->formatted)}, {"message", optText(message->message)},
                        {"params", message->params}};
    }
    nlohmann::json crumbs = nlohmann::json::array();
    // The qualifier is needed: inside this method a plain toJson would find the member and hide
    // the free function.
    for (const auto& b : breadcrumbs) crumbs.push_back(corvane::toJson(b));
    j["breadcrumbs"] = {{"values", crumbs}};
    if (!threads.empty()) {
        nlohmann::json values = nlohmann::json::array();
        for (const auto& t : threads) {
            nlohmann::json x = {{"current", t.current}};
            if (t.stacktrace) x["stacktrace"] = framesJson(*t.stacktrace);
            values.push_back(std::move(x));
        }
        j["threads"] = {{"values", values}};
    }
    return j;
}

namespace CrashReportingSetup {

// All three settings must be valid or there is no configuration; no setting has a default.
std::optional<RuntimeConfiguration> RuntimeConfiguration::validated(const std::optional<std::string>& endpointAddress,
                                                                   const std::optional<std::string>& release,
                                                                   const std::optional<std::string>& environment) {
    auto e = validSetting(endpointAddress, true);
    if (!e) return std::nullopt;
    auto r = validSetting(release, false);
    if (!r) return std::nullopt;
    auto n = validSetting(environment, false);
    if (!n) return std::nullopt;
    return RuntimeConfiguration{*e, *r, *n};
}

std::optional<RuntimeConfiguration> configurationFrom(const Lookup& environment, const Lookup& infoDictionary) {
    auto get = [&](const char* key) -> std::optional<std::string> {
        if (environment) {
            // A value found in the environment wins even if it turns out invalid. An empty release
            // variable therefore fails validation and does not fall back to the dictionary.
            if (auto v = environment(key)) return v;
        }
        if (infoDictionary) return infoDictionary(key);
        return std::nullopt;
    };
    return RuntimeConfiguration::validated(get(endpointKey), get(releaseKey), get(environmentKey));
}

std::optional<RuntimeConfiguration> configurationFromEnvironment() {
    // Copies each value into a string, since getenv returns storage that later environment changes
    // may overwrite.
    return configurationFrom(
        [](const std::string& key) -> std::optional<std::string> {
            if (const char* v = std::getenv(key.c_str())) return std::string(v);
            return std::nullopt;
        },
        {});
}

std::optional<std::string> verificationIdentifier(const std::optional<std::string>& text) {
    // Refuses other spellings, such as a UUID in braces with its 38 characters, before parsing.
    // Parsing and printing again then gives one lower-case form.
    if (!text || text->size() != 36) return std::nullopt;
    uuid_t raw;
    if (uuid_parse(text->c_str(), raw) != 0) return std::nullopt;
    char out[37];
    uuid_unparse_lower(raw, out);
    return std::string(out);
}

bool containsPath(const nlohmann::json& value) { return walk(value, textHasPath); }
bool containsSensitiveFragment(const nlohmann::json& value) { return walk(value, textHasSecret); }

// A flagged breadcrumb is dropped whole, not redacted.
std::optional<CrashBreadcrumb> filterBreadcrumb(CrashBreadcrumb breadcrumb) {
    if (!breadcrumbIsClean(breadcrumb)) return std::nullopt;
    return breadcrumb;
}

// Works in two ways: identifying fields, contexts and tags are removed and the event goes on,
// whereas a path or sensitive fragment in an exception value or message drops the entire event.
std::optional<CrashEvent> filterEvent(CrashEvent event) {
    if (AppHangEventPolicy::shouldDrop(event)) return std::nullopt;
    event.user.reset();
    event.serverName.reset();
    event.request.reset();
    for (auto it = event.contexts.begin(); it != event.contexts.end();) {
        // erase returns the next element, so the iterator advances only in the other branch. Map
        // keys are case-sensitive, so "device" and "Device" can both be present and both go.
        if (lower(it->first) == "device") it = event.contexts.erase(it);
        else ++it;
    }
    static const char* removedTags[] = {"user", "server_name", "hostname", "device", "device.family"};
    for (auto it = event.tags.begin(); it != event.tags.end();) {
        const std::string k = lower(it->first);
        // Compares whole names after lower-casing: "Device.Family" is removed, "device.model"
        // stays.
        if (std::any_of(std::begin(removedTags), std::end(removedTags), [&](const char* t) { return k == t; })) {
            it = event.tags.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& e : event.exceptions) {
        const nlohmann::json v = optText(e.value);
        if (containsPath(v) || containsSensitiveFragment(v)) return std::nullopt;
    }
    if (event.message) {
        // Template, final text and parameters are each checked, because a path may sit in a
        // parameter alone.
        const nlohmann::json parts[] = {optText(event.message->formatted), optText(event.message->message),
                                        nlohmann::json(event.message->params)};
        for (const auto& p : parts) {
            if (containsPath(p)) return std::nullopt;
        }
        for (const auto& p : parts) {
            if (containsSensitiveFragment(p)) return std::nullopt;
        }
    }
    // Here a flagged breadcrumb is taken out and the event survives, so the crash itself is still
    // reported.
    if (event.level == CrashLevel::fatal && !event.message) {
        std::vector<CrashBreadcrumb> kept;
        for (auto& b : event.breadcrumbs) {
            if (breadcrumbIsClean(b)) kept.push_back(std::move(b));
        }
        event.breadcrumbs = std::move(kept);
    }
    return event;
}

namespace {
// Function-local statics are built on first use, so calls from other static initialisers also
// work. clientSlot must be touched with this mutex held.
std::mutex& clientMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<CrashReportClient>& clientSlot() {
    static std::shared_ptr<CrashReportClient> c;
    return c;
}
}  // namespace

// Returns its own shared pointer, so the client stays alive while the caller uses it; null before
// start has succeeded.
std::shared_ptr<CrashReportClient> client() {
    std::lock_guard g(clientMutex());
    return clientSlot();
}

bool start() {
    auto configuration = configurationFromEnvironment();
    if (!configuration) return false;
    {
        std::lock_guard g(clientMutex());
        // A repeated call ends here, which avoids a second worker thread, watchdog and timer.
        if (clientSlot()) return true;
        CrashReportClient::Options options;
        options.configuration = *configuration;
        clientSlot() = std::make_shared<CrashReportClient>(options);
    }
    // client() locks the same non-recursive mutex, so it has to be called after the block above
    // has released it.
    auto c = client();
    // Hangs of two seconds or more, checked twice a second.
    c->setWatchdog(std::make_unique<AppHangWatchdog>(
        std::chrono::milliseconds(2000), std::chrono::milliseconds(500), [weak = std::weak_ptr(c)](double lo, double hi) {
            // The client owns the watchdog and the watchdog owns this callback; a strong pointer
            // here would form a cycle and keep the client alive for good.
            if (auto cl = weak.lock()) cl->captureEvent(AppHangWatchdog::makeHangEvent(lo, hi));
        }));
    AppLog::setCrashReportSink(c);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The timer fires from the application's event loop, so a blocked main thread stops the
        // beats, and that is what a hang looks like to the watchdog. At 250 ms about eight beats
        // fit into the two-second limit. The application owns the timer.
        auto* beat = new QTimer(app);
        QObject::connect(beat, &QTimer::timeout, app, [weak = std::weak_ptr(c)] {
            if (auto cl = weak.lock(); cl && cl->watchdog()) cl->watchdog()->beat();
        });
        beat->start(250);
        // Queued, so the observers are installed once the event loop runs and not during start.
        QMetaObject::invokeMethod(app, [] { installAppHangObservers(); }, Qt::QueuedConnection);
    }
    const char* rawId = std::getenv(verificationKey);
    // The pointer is tested first because std::string cannot be built from null. A missing or
    // invalid identifier skips the test message, but start still succeeds.
    auto id = verificationIdentifier(rawId ? std::optional<std::string>(rawId) : std::nullopt);
    if (!id) return true;
    const std::string eventId = c->captureMessage("Corvane monitoring verification", CrashLevel::info,
                                                  {{"verification_id", *id}});
    // Logs both ids together so the sent event can be matched to this run.
    AppLog::notice("verification_id=" + *id + " event_id=" + eventId, "MonitoringVerification");
    return true;
}

AppHangTrackingGate& appHangGate() {
    static AppHangTrackingGate gate;
    return gate;
}

void suspendAppHangTracking(AppHangTrackingGate::Reason reason) {
    // The gate is asked first, even when there is no client; the client acts only if the gate
    // answers true.
    if (appHangGate().suspend(reason)) {
        if (auto c = client()) c->pauseAppHangTracking();
    }
}

void resumeAppHangTracking(AppHangTrackingGate::Reason reason) {
    if (appHangGate().resume(reason)) {
        if (auto c = client()) c->resumeAppHangTracking();
    }
}

}  // namespace CrashReportingSetup

namespace CrashReportingSetup {
// Each source has its own Reason, so a waking display does not cancel an inactive session. Passing
// context ties every connection to its lifetime and runs the lambdas in its thread, which must be
// the main one because they use the gate.
void connectAppHangGate(platform::SystemSleepMonitor& sleep, platform::SessionActivityMonitor& activity,
                        QObject* context) {
    using Reason = AppHangTrackingGate::Reason;
    QObject::connect(&sleep, &platform::SystemSleepMonitor::aboutToSleep, context,
                     [] { suspendAppHangTracking(Reason::systemSleep); });
    QObject::connect(&sleep, &platform::SystemSleepMonitor::resumed, context,
                     [] { resumeAppHangTracking(Reason::systemSleep); });
    QObject::connect(&activity, &platform::SessionActivityMonitor::displaySleepChanged, context, [](bool asleep) {
        asleep ? suspendAppHangTracking(Reason::displaySleep) : resumeAppHangTracking(Reason::displaySleep);
    });
    QObject::connect(&activity, &platform::SessionActivityMonitor::sessionInactiveChanged, context, [](bool inactive) {
        inactive ? suspendAppHangTracking(Reason::sessionInactive) : resumeAppHangTracking(Reason::sessionInactive);
    });
}

void installAppHangObservers() {
    static bool installed = false;
    // Without an application the flag stays false, so a later call can still install. Connecting
    // twice would make each signal run its handler twice.
    if (installed || !QCoreApplication::instance()) return;
    installed = true;
    connectAppHangGate(platform::SystemSleepMonitor::processMonitor(),
                       platform::SessionActivityMonitor::processMonitor(), QCoreApplication::instance());
}
}  // namespace CrashReportingSetup

CrashReportClient::CrashReportClient(Options options) : options_(std::move(options)) {
    static std::once_flag curlInit;
    // libcurl's global set-up is per process, so all clients share one flag, and it finishes
    // before the worker can use curl.
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Started in the body, when every member the worker reads has been built.
    thread_ = std::thread([this] { worker(); });
}

CrashReportClient::~CrashReportClient() {
    {
        // Setting the flag under the mutex keeps the worker from missing the wake-up between
        // testing its condition and going to sleep.
        std::lock_guard g(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    // The worker empties the queue before it returns, so this can block for up to the timeout per
    // event: three unsent events at the default 15 seconds may take 45 seconds.
    if (thread_.joinable()) thread_.join();
    watchdog_.reset();
}

void CrashReportClient::addBreadcrumb(CrashLevel level, const std::string& category, const std::string& message) {
    CrashBreadcrumb b;
    b.level = level;
    b.category = category;
    b.message = message;
    b.timestamp = nowSeconds();
    // Filtering happens before storing and outside the lock, so flagged text never enters the
    // list.
    auto kept = CrashReportingSetup::filterBreadcrumb(std::move(b));
    if (!kept) return;
    std::lock_guard g(mutex_);
    // The oldest entries make room for new ones: with the default limit of 100, adding the 101st
    // removes the first.
    breadcrumbs_.push_back(std::move(*kept));
    while (breadcrumbs_.size() > options_.maxBreadcrumbs) breadcrumbs_.pop_front();
}

// The sink interface returns nothing, so this forwards with no tags and discards the event id.
void CrashReportClient::captureMessage(const std::string& text, CrashLevel level) { captureMessage(text, level, {}); }

std::string CrashReportClient::captureMessage(const std::string& text, CrashLevel level,
                                              const std::map<std::string, std::string>& tags) {
    CrashEvent e;
    e.level = level;
    e.message = CrashMessage{text, text, {}};
    e.tags = tags;
    return captureEvent(std::move(e));
}

// Runs on the caller's thread up to queueing; the network work is left to the worker. An id or
// time set by the caller is kept, while release and environment are overwritten from the
// configuration.
std::string CrashReportClient::captureEvent(CrashEvent event) {
    if (event.eventId.empty()) event.eventId = newEventId();
    if (event.timestamp == 0) event.timestamp = nowSeconds();
    event.release = options_.configuration.release;
    event.environment = options_.configuration.environment;
    {
        // Locked just for the copy, so filtering and serialising do not hold up other threads.
        std::lock_guard g(mutex_);
        event.breadcrumbs.assign(breadcrumbs_.begin(), breadcrumbs_.end());
    }
    // Saved before the move below, since the id is returned even if the filter drops the event.
    const std::string id = event.eventId;
    auto kept = CrashReportingSetup::filterEvent(std::move(event));
    if (!kept) return id;
    std::string body = kept->toJson().dump();
    {
        std::lock_guard g(mutex_);
        queue_.push_back(std::move(body));
    }
    cv_.notify_all();
    return id;
}

void CrashReportClient::pauseAppHangTracking() {
    std::lock_guard g(mutex_);
    // Remembered even without a watchdog, so that setWatchdog can apply it later.
    hangPaused_ = true;
    if (watchdog_) watchdog_->pause();
}

void CrashReportClient::resumeAppHangTracking() {
    std::lock_guard g(mutex_);
    hangPaused_ = false;
    if (watchdog_) watchdog_->resume();
}

bool CrashReportClient::appHangTrackingPaused() const {
    std::lock_guard g(mutex_);
    return hangPaused_;
}

void CrashReportClient::setWatchdog(std::unique_ptr<AppHangWatchdog> watchdog) {
    std::lock_guard g(mutex_);
    watchdog_ = std::move(watchdog);
    // A watchdog set while tracking is paused has to start out paused as well.
    if (watchdog_ && hangPaused_) watchdog_->pause();
}

bool CrashReportClient::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The worker takes an event off the queue before sending it, so an empty queue alone does not
    // mean done; inFlight_ covers the request still running. The result is false on timeout, and
    // failed sends count as finished.
    return cv_.wait_for(lock, timeout, [&] { return queue_.empty() && inFlight_ == 0; });
}

std::size_t CrashReportClient::failedSends() const {
    std::lock_guard g(mutex_);
    return failed_;
}

// Holds the mutex except while posting. Each event gets one attempt; a failure is counted and the
// event is not queued again.
void CrashReportClient::worker() {
    std::unique_lock lock(mutex_);
    while (true) {
        // Stopping alone does not end the loop: events still queued are sent first.
        cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping with nothing left
        std::string body = std::move(queue_.front());
        queue_.pop_front();
        // Raised before the unlock, otherwise flush could see an empty queue with nothing in
        // flight and return too early.
        ++inFlight_;
        lock.unlock();
        const bool ok = post(body);
        lock.lock();
        --inFlight_;
        if (!ok) ++failed_;
        // flush and the worker wait on the same condition variable, so all waiters are woken to
        // test their own condition.
        cv_.notify_all();
    }
}

bool CrashReportClient::post(const std::string& body) {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, options_.configuration.endpointAddress.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps this pointer without copying, so body must outlive the transfer; the worker's
    // local string does.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    // An explicit size spares libcurl from measuring the text with strlen.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for timeouts, which matters in a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(options_.timeout.count()));
    // Without a callback libcurl would print the reply to stdout. Returning the full size marks
    // the data as consumed; a smaller number would abort the transfer. The plus turns the lambda
    // into the plain function pointer that the variadic call needs.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t n, void*) { return size * n; });
    if (options_.caFile) curl_easy_setopt(curl, CURLOPT_CAINFO, options_.caFile->c_str());
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Freed after the transfer because libcurl uses the caller's list and does not copy it.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // An HTTP error still gives CURLE_OK, so the status is tested as well. Redirects are not
    // followed, so a 302 counts as a failure.
    return rc == CURLE_OK && status >= 200 && status < 300;
}

}  // namespace corvane

