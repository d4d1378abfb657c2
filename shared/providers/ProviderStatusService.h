#pragma once
// The two model vendors' public status pages: each feed's indicator and
// description, fetched at most once every 15 minutes per feed when a caller
// asks. Main thread only; the transport's wait is the only work elsewhere.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/model/JsonCoding.h"

namespace corvane {

enum class ProviderStatusFeed { anthropic, openAI };

namespace provider_status {
const std::vector<ProviderStatusFeed>& allFeeds();
std::string rawValue(ProviderStatusFeed feed);
std::optional<ProviderStatusFeed> feedFromRawValue(const std::string& raw);
QString displayName(ProviderStatusFeed feed);
}  // namespace provider_status

enum class ProviderStatusIndicator { none, minor, major, critical, unknown };
inline bool isIncident(ProviderStatusIndicator i) { return i != ProviderStatusIndicator::none; }

struct ProviderStatusSnapshot {
    ProviderStatusIndicator indicator = ProviderStatusIndicator::none;
    std::string description;
    bool operator==(const ProviderStatusSnapshot&) const = default;
};

// Fetches one status document; `done` runs on the main thread with the body,
// or with the failure's description.
class ProviderStatusTransport {
public:
    struct Result {
        std::optional<std::string> body;
        std::string error;
    };
    virtual ~ProviderStatusTransport() = default;
    virtual void fetch(const std::string& url, std::function<void(Result)> done) = 0;
};

// HTTPS GET over libcurl on a worker thread: 60 s time-out, a 1 MiB body cap,
// any status outside 200-299 a failure.
class CurlProviderStatusTransport final : public ProviderStatusTransport {
public:
    struct Options {
        std::chrono::milliseconds timeout{60'000};
        std::size_t maximumBodyBytes = 1 << 20;
        std::string caFile;  // empty: the system's trust store
    };
    CurlProviderStatusTransport();
    explicit CurlProviderStatusTransport(Options options);
    void fetch(const std::string& url, std::function<void(Result)> done) override;

private:
    Options options_;
};

class ProviderStatusService : public QObject {
    Q_OBJECT

public:
    static constexpr double minimumRefreshInterval = 900;  // seconds
    static constexpr const char* statusPath = "/api/v2/status.json";
    static constexpr const char* testBaseUrlEnvironmentKey = "CORVANE_TEST_STATUS_BASE_URL";

    struct FeedState {
        ProviderStatusIndicator indicator = ProviderStatusIndicator::none;
        std::string description;
        std::optional<Date> lastFetched;
        std::optional<std::string> fetchError;
        bool operator==(const FeedState&) const = default;
    };

    // Feed address by feed; default: statusURL().
    using AddressFor = std::function<std::string(ProviderStatusFeed)>;

    explicit ProviderStatusService(std::shared_ptr<ProviderStatusTransport> transport, AddressFor address = {},
                                   QObject* parent = nullptr);

    // The feed's document address: https on the vendor's status host (a
    // setting), or under CORVANE_TEST_STATUS_BASE_URL in test storage.
    static std::string statusURL(ProviderStatusFeed feed);

    // Fetches every due feed in order, one after the other; `done` (main
    // thread) when the last has been handled.
    void refreshIfNeeded(Date now, std::function<void()> done = {});
    FeedState state(ProviderStatusFeed feed) const;

    static std::optional<ProviderStatusFeed> feedForProviderSlug(const std::string& slug);
    // Throws std::runtime_error when the document lacks the status shape.
    static ProviderStatusSnapshot decodeStatus(const std::string& data);
    static ProviderStatusIndicator indicatorFromWord(const std::string& word);

signals:
    void statesChanged();

private:
    void fetchNext(std::vector<ProviderStatusFeed> due, Date now, std::function<void()> done);

    std::map<ProviderStatusFeed, FeedState> states_;
    std::map<ProviderStatusFeed, Date> lastAttemptAt_;
    std::shared_ptr<ProviderStatusTransport> transport_;
    AddressFor address_;
};

}  // namespace corvane
