#include "app/refresh/tests/refresh_test_support.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <QTimer>

#include <cstdlib>

#include "platform/qt/user_defaults.h"
#include "shared/store/PersistenceCoordinator.h"

namespace corvane::testing {

namespace {
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}
}  // namespace

std::optional<RefreshTokenResult> postRefreshGrant(const std::string& url, const std::string& caFile,
                                                   const std::string& refreshToken) {
    CURL* curl = curl_easy_init();
    if (!curl) return std::nullopt;
    char* escaped = curl_easy_escape(curl, refreshToken.c_str(), int(refreshToken.size()));
    const std::string body = std::string("grant_type=refresh_token&refresh_token=") + escaped;
    curl_free(escaped);
    std::string response;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK || status < 200 || status > 299) return std::nullopt;
    const auto json = nlohmann::json::parse(response, nullptr, false);
    if (!json.is_object() || !json.contains("access_token") || !json["access_token"].is_string()) return std::nullopt;
    RefreshTokenResult out;
    out.accessToken = json["access_token"].get<std::string>();
    if (json.contains("refresh_token") && json["refresh_token"].is_string())
        out.refreshToken = json["refresh_token"].get<std::string>();
    if (json.contains("account_id") && json["account_id"].is_string())
        out.accountId = json["account_id"].get<std::string>();
    return out;
}

void RecordingSecrets::write(const std::string& key, const std::string& value) {
    if (failWrites) throw std::runtime_error("keychain locked");
    keychain.write(key, value);
    std::lock_guard<std::mutex> guard(lock);
    writtenKeys.push_back(key);
}

void RecordingPauses::start(std::chrono::milliseconds length, std::function<void()> done) {
    lengths.push_back(length);
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
}

void RefreshTest::SetUp() {
    IsolatedStorageTest::SetUp();
    static int argc = 1;
    static char name[] = "refresh_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc, argv);
    ::setenv("CORVANE_TEST_CHATGPT_BASE_URL", server.url("/backend-api/wham").c_str(), 1);
    for (const char* key : {"CORVANE_TEST_ANTHROPIC_BASE_URL",
                            "CORVANE_TEST_CLAUDE_AI_BASE_URL", "CORVANE_TEST_OPENAI_BASE_URL",
                            "CORVANE_TEST_OPENROUTER_BASE_URL"})
        ::setenv(key, server.baseUrl().c_str(), 1);
    ::setenv("CORVANE_TEST_CA_FILE", server.caFilePath().c_str(), 1);
    KeychainVault::resetInMemoryStores();
    refresh::resetSchemaDriftSession();

    stateFile = testDirectory() / "state.json";
    ProviderStore::Options options;
    options.stateURL = stateFile;
    options.writer = [this](const CorvanePersistedState& state) {
        ++stateWrites;
        return ProviderStorePersistence::save(state, stateFile);
    };
    store = std::make_unique<ProviderStore>(std::move(options));
    menuBar = std::make_unique<MenuBarPreferences>(
        *platform::UserDefaults::open("standard", QString::fromStdString(makeTempDir("menubar").string())));

    auto* prefs = menuBar.get();
    store->setMenuBarChangeTracking({[prefs] { return prefs->previousPercents(); },
                                     [prefs] { return prefs->usageChangedAt(); },
                                     [prefs](std::map<std::string, double> p) { prefs->loadPreviousPercents(p); }});

    tokenRenewal.url = server.url("/oauth/token");
    tokenRenewal.caFile = server.caFilePath();
    refresher = std::make_unique<UsageRefresher>(RefreshDependencies{
        .store = *store,
        .menuBar = *menuBar,
        .secrets = secrets,
        .cookies = cookies,
        .tokenRenewal = tokenRenewal,
        .audit = audit,
        .notifications = notifications,
        .snapshots = snapshots,
        .forecast = forecast,
        .pauses = pauses,
    });
    committed_ = platform::NotificationCenter::defaultCenter().observe(
        providerStateCommittedNotification, platform::DeliveryThread::Posting, [this](const auto&) { ++committedPosts; });
}

void RefreshTest::TearDown() {
    if (store) store->persistenceCoordinator().drain();
}

Provider& RefreshTest::addProvider(ProviderKind kind, const std::string& slug, std::optional<std::string> vaultKey,
                                   bool enabled) {
    ProviderInit init;
    init.kind = kind;
    init.slug = slug;
    init.displayName = slug;
    init.vaultKey = std::move(vaultKey);
    init.enabled = enabled;
    providers.emplace_back(init);
    return providers.back();
}

void RefreshTest::useProviders() {
    store->setProviders(providers);
    store->persistenceCoordinator().drain();
    stateWrites = 0;
    committedPosts = 0;
}

void RefreshTest::spinUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(60'000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(done()) << "refresh did not finish in time";
}

Date RefreshTest::refreshOnce() {
    std::optional<Date> result;
    refresh::startDetached<Date>(refresher->refreshAllSingleFlight(), [&](Date d) { result = d; });
    spinUntil([&] { return result.has_value(); });
    store->persistenceCoordinator().drain();
    return result.value_or(Date{});
}

}  // namespace corvane::testing
