/*
 * Polls the status document of each feed and keeps its latest indicator, description and failure
 * in memory. refreshIfNeeded picks the feeds whose last attempt is old enough, stamps them and
 * passes the list to fetchNext. That takes one feed, asks the transport for its document, stores
 * the outcome, emits statesChanged and calls itself with the rest. The transport hands the
 * blocking request to runOffGuiThread, while decoding and state changes stay in the completion
 * callback. states_ and lastAttemptAt_ have no lock, so that callback has to arrive on the thread
 * that owns the service.
 */
#include "shared/providers/ProviderStatusService.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <stdexcept>

#include "platform/qt/user_defaults.h"
#include "shared/model/HttpsGet.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

namespace provider_status {

// The order here is the fetch order. A feed left out of this list would be neither refreshed nor
// found by feedFromRawValue.
const std::vector<ProviderStatusFeed>& allFeeds() {
    static const std::vector<ProviderStatusFeed> feeds = {ProviderStatusFeed::anthropic, ProviderStatusFeed::openAI};
    return feeds;
}

// The text is part of the host setting's key and of the test path, so changing it would lose
// stored host settings.
std::string rawValue(ProviderStatusFeed feed) { return feed == ProviderStatusFeed::anthropic ? "anthropic" : "openAI"; }

std::optional<ProviderStatusFeed> feedFromRawValue(const std::string& raw) {
    // The match is case-sensitive: "openAI" is found, "openai" gives nullopt.
    for (auto f : allFeeds())
        if (rawValue(f) == raw) return f;
    return std::nullopt;
}

QString displayName(ProviderStatusFeed feed) {
    return feed == ProviderStatusFeed::anthropic ? QStringLiteral("Anthropic") : QStringLiteral("OpenAI");
}

}  // namespace provider_status

namespace {

bool isTestStorage() { return CorvaneStorageContext::current().mode() == CorvaneStorageContext::Mode::test; }

std::string envText(const char* key) {
    // getenv returns null for an unset variable, and a std::string must not be built from null;
    // unset and empty therefore look the same to callers.
    const char* v = std::getenv(key);
    return v ? v : "";
}

}  // namespace

// The delegated constructor fills options_ first, so the test CA file replaces the default.
// Options passed in explicitly are kept as given, even in test storage.
CurlProviderStatusTransport::CurlProviderStatusTransport() : CurlProviderStatusTransport(Options{}) {
    if (isTestStorage()) options_.caFile = envText("CORVANE_TEST_CA_FILE");
}

CurlProviderStatusTransport::CurlProviderStatusTransport(Options options) : options_(std::move(options)) {}

void CurlProviderStatusTransport::fetch(const std::string& url, std::function<void(Result)> done) {
    http::GetRequest request;
    request.url = url;
    request.timeoutMs = static_cast<long>(options_.timeout.count());
    request.maximumBodyBytes = options_.maximumBodyBytes;
    request.caFile = options_.caFile;
    // The closure owns its request and holds no pointer to the transport, so the worker does not
    // depend on the transport's lifetime.
    auto work = [request = std::move(request)] {
        const http::GetResponse response = http::get(request);
        Result result;
        // Either body or a non-empty error is set. A 204 with no content still yields an empty
        // body, which decodeStatus then rejects as invalid JSON.
        if (!response.transportOk)
            result.error = response.error.empty() ? "network error" : response.error;
        else if (response.status < 200 || response.status > 299)
            result.error = "bad server response (HTTP " + std::to_string(response.status) + ")";
        else
            result.body = response.body;
        return result;
    };
    runOffGuiThread("vendor status fetch", nullptr, std::move(work), std::move(done));
}

ProviderStatusService::ProviderStatusService(std::shared_ptr<ProviderStatusTransport> transport, AddressFor address,
                                             QObject* parent)
    : QObject(parent), transport_(std::move(transport)), address_(std::move(address)) {
    // A feed not fetched yet reads as indicator none; the empty lastFetched is what tells it from
    // a confirmed "none".
    for (auto f : provider_status::allFeeds()) states_[f] = FeedState{};
    if (!address_) address_ = &ProviderStatusService::statusURL;
}

std::string ProviderStatusService::statusURL(ProviderStatusFeed feed) {
    if (isTestStorage()) {
        std::string base = envText(testBaseUrlEnvironmentKey);
        if (!base.empty()) {
            // One trailing slash is dropped, so that the join below does not produce
            // "//anthropic".
            if (base.back() == '/') base.pop_back();
            return base + "/" + provider_status::rawValue(feed) + statusPath;
        }
    }
    const QString key = QStringLiteral("corvane.vendorStatus.host.") + QString::fromStdString(provider_status::rawValue(feed));
    const QString fallback = feed == ProviderStatusFeed::anthropic ? QStringLiteral("status.anthropic.com")
                                                                   : QStringLiteral("status.openai.com");
    QString host = CorvaneStorageContext::current().standardDefaults().stringValue(key, fallback).trimmed();
    // A host setting is a bare host name; anything else falls back.
    if (host.isEmpty() || host.contains(QLatin1Char('/')) || host.contains(QLatin1Char(' '))) host = fallback;
    return "https://" + host.toStdString() + statusPath;
}

ProviderStatusService::FeedState ProviderStatusService::state(ProviderStatusFeed feed) const {
    auto it = states_.find(feed);
    return it == states_.end() ? FeedState{} : it->second;
}

std::optional<ProviderStatusFeed> ProviderStatusService::feedForProviderSlug(const std::string& slug) {
    const std::string lower = QString::fromStdString(slug).toLower().toStdString();
    // rfind with position 0 tests the start only: "Codex-x" maps to openAI, "my-codex" to nothing.
    auto starts = [&](const char* p) { return lower.rfind(p, 0) == 0; };
    if (starts("claude") || starts("anthropic")) return ProviderStatusFeed::anthropic;
    if (starts("chatgpt") || starts("codex") || starts("openai")) return ProviderStatusFeed::openAI;
    return std::nullopt;
}

// An unrecognised word, "Major" with a capital included, becomes unknown instead of failing the
// decode, and isIncident counts unknown as an incident.
ProviderStatusIndicator ProviderStatusService::indicatorFromWord(const std::string& w) {
    if (w == "none") return ProviderStatusIndicator::none;
    if (w == "minor") return ProviderStatusIndicator::minor;
    if (w == "major") return ProviderStatusIndicator::major;
    if (w == "critical") return ProviderStatusIndicator::critical;
    return ProviderStatusIndicator::unknown;
}

ProviderStatusSnapshot ProviderStatusService::decodeStatus(const std::string& data) {
    // With exceptions off, bad JSON comes back as a discarded value. The checks must keep their
    // order, because operator[] on a const object requires the key to exist.
    const auto doc = nlohmann::json::parse(data, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) throw std::runtime_error("The status document is not valid JSON.");
    if (!doc.is_object() || !doc.contains("status") || !doc["status"].is_object())
        throw std::runtime_error("The status document has no \"status\" object.");
    const auto& status = doc["status"];
    if (!status.contains("indicator") || !status["indicator"].is_string())
        throw std::runtime_error("The status document has no \"indicator\" text.");
    if (!status.contains("description") || !status["description"].is_string())
        throw std::runtime_error("The status document has no \"description\" text.");
    return {indicatorFromWord(status["indicator"].get<std::string>()), status["description"].get<std::string>()};
}

void ProviderStatusService::refreshIfNeeded(Date now, std::function<void()> done) {
    std::vector<ProviderStatusFeed> due;
    for (auto f : provider_status::allFeeds()) {
        auto it = lastAttemptAt_.find(f);
        if (it != lastAttemptAt_.end()) {
            const double elapsed = std::chrono::duration<double>(now - it->second).count();
            // At 899 s the feed is skipped, at 900 s it is due. Failed attempts count too, so a
            // failure is not retried any sooner.
            if (elapsed < minimumRefreshInterval) continue;
        }
        due.push_back(f);
    }
    // Every due feed is marked before the first fetch: a refresh that starts
    // while this one waits skips them all, so no feed is fetched twice within
    // the spacing and no older attempt time is written back over a newer one.
    for (auto f : due) lastAttemptAt_[f] = now;
    fetchNext(std::move(due), now, std::move(done));
}

void ProviderStatusService::fetchNext(std::vector<ProviderStatusFeed> due, Date now, std::function<void()> done) {
    // With nothing due, done runs synchronously, before refreshIfNeeded returns.
    if (due.empty()) {
        if (done) done();
        return;
    }
    const ProviderStatusFeed feed = due.front();
    due.erase(due.begin());
    QPointer<ProviderStatusService> self(this);
    transport_->fetch(address_(feed), [self, feed, due = std::move(due), now,
                                       done = std::move(done)](ProviderStatusTransport::Result result) mutable {
        // If the service was destroyed while the fetch waited, the chain stops here and done is
        // not called.
        if (!self) return;
        // Starting from the stored state lets a failure change fetchError alone: the last good
        // indicator, description and lastFetched survive. A success replaces the whole state and
        // clears the error.
        FeedState next = self->state(feed);
        try {
            if (!result.body) throw std::runtime_error(result.error);
            const auto snapshot = decodeStatus(*result.body);
            next = FeedState{snapshot.indicator, snapshot.description, now, std::nullopt};
        } catch (const std::exception& e) {
            next.fetchError = e.what();
        }
        self->states_[feed] = next;
        emit self->statesChanged();
        // The next feed is fetched whether or not this one failed. The lambda is mutable so that
        // due and done can be moved on.
        self->fetchNext(std::move(due), now, std::move(done));
    });
}

}  // namespace corvane

#include "moc_ProviderStatusService.cpp"
