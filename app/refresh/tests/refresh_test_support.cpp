/*
 * Points a refresher at a loopback server and replaces its secrets, cookies, pauses and
 * notification step with recording or canned versions. SetUp builds the store first, then the menu
 * bar preferences and token renewal, because the dependency bundle dereferences all three. Tests
 * add providers to a local list, hand it to the store, then start a refresh and pump the Qt event
 * loop on the test thread until it answers. The counters and recorded calls left behind are what
 * tests assert on.
 */
#include "app/refresh/tests/refresh_test_support.h"

#include <QTimer>

#include <cstdlib>
#include <utility>

#include "platform/qt/user_defaults.h"
#include "shared/store/PersistenceCoordinator.h"

namespace corvane::testing {

std::optional<std::string> RecordingSecrets::read(const std::string& key) {
    if (failReads) throw KeychainVault::KeychainError::unhandled(platform::keychain_status::interactionNotAllowed);
    return keychain.read(key);
}

void RecordingNotificationChecks::evaluateAfterRefresh(ProviderStore& store,
                                                       const std::map<std::string, double>& previousPercents) {
    calls.push_back("evaluate");
    // The pair owns its own provider list and percents, so later changes to the store do not alter
    // what an evaluation recorded.
    evaluations.emplace_back(store.providers(), previousPercents);
}

// A key is listed only after the keychain write has returned, so a write that throws leaves no
// entry. The mutex covers just the list, not the keychain call.
void RecordingSecrets::write(const std::string& key, const std::string& value) {
    if (failWrites) throw std::runtime_error("keychain locked");
    keychain.write(key, value);
    std::lock_guard<std::mutex> guard(lock);
    writtenKeys.push_back(key);
}

void RecordingPauses::start(std::chrono::milliseconds length, std::function<void()> done) {
    lengths.push_back(length);
    // The callback is never run inside start(): it is either kept for release() or queued on the
    // event loop, so the caller finishes its own step first.
    if (hold) held.push_back(std::move(done));
    else QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
}

void RecordingPauses::release() {
    // Emptying the list before queueing means a second release() does not run the same callbacks
    // again.
    for (auto& done : std::exchange(held, {})) QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
}

void RefreshTest::SetUp() {
    IsolatedStorageTest::SetUp();
    // QCoreApplication keeps references to argc and argv, so they must outlive this function.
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
        // Counted before the save, so a save that fails still counts as a write.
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

    ::setenv(OAuthConfig::testBaseUrlEnvironmentKey, server.baseUrl().c_str(), 1);
    tokenRenewal = std::make_unique<OpenAiTokenRenewal>(OpenAiOAuth::Environment{OAuthConfig::fromBuild(), nullptr});
    refresher = std::make_unique<UsageRefresher>(dependencies());
    committed_ = platform::NotificationCenter::defaultCenter().observe(
        providerStateCommittedNotification, platform::DeliveryThread::Posting, [this](const auto&) { ++committedPosts; });
}

// The keyring and browserCookies overrides are looked at when this is called. SetUp has already
// built one refresher without them, so a test that sets either must build another from a fresh
// call.
RefreshDependencies RefreshTest::dependencies(ProviderFamilyRegistry families) {
    return RefreshDependencies{
        .store = *store,
        .menuBar = *menuBar,
        .secrets = keyring ? *keyring : static_cast<SecretStore&>(secrets),
        .cookies = browserCookies ? *browserCookies : static_cast<WebCookieSource&>(cookies),
        .tokenRenewal = *tokenRenewal,
        .audit = audit,
        .notifications = notifications,
        .snapshots = snapshots,
        .previousReadings = previousReadings,
        .pauses = pauses,
        .families = std::move(families),
    };
}

void RefreshTest::TearDown() {
    if (store) store->persistenceCoordinator().drain();
}

// The reference points into a vector and may dangle after the next addProvider call, so finish
// filling one provider before adding another.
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
    // Draining before zeroing keeps writes caused by the setup itself out of the counts a test
    // checks.
    store->persistenceCoordinator().drain();
    stateWrites = 0;
    committedPosts = 0;
}

namespace {
// Runs what the event loop has, waiting for it (up to 5 ms) when it has
// nothing: the test thread sleeps while the refresh's workers answer instead
// of spinning beside them, so on a loaded machine it neither takes their
// time nor stands in the run queue itself.
void pumpEvents() {
    // The timer guarantees an event within about 5 ms; without it WaitForMoreEvents could block
    // indefinitely and the callers' deadlines would never be checked.
    QTimer tick;
    tick.setSingleShot(true);
    tick.start(5);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
}  // namespace

void RefreshTest::spinUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(60'000);
    while (!done() && !deadline.hasExpired()) pumpEvents();
    ASSERT_TRUE(done()) << "refresh did not finish in time";
}

void RefreshTest::settle() {
    // A pause that ends at once is a queued call, so the gate is idle for a
    // moment before the retry it starts: a few quiet rounds in a row.
    QDeadlineTimer deadline(60'000);
    // Any busy round restarts the count: idle, idle, busy, idle leaves quiet at 1, so two more
    // idle rounds are needed.
    for (int quiet = 0; quiet < 3 && !deadline.hasExpired();) {
        pumpEvents();
        quiet = UsageRefreshSingleFlight::shared().isBusy() ? 0 : quiet + 1;
    }
    ASSERT_FALSE(UsageRefreshSingleFlight::shared().isBusy()) << "refresh did not finish in time";
    store->persistenceCoordinator().drain();
}

Date RefreshTest::refreshOnce() {
    std::optional<Date> result;
    refresh::startDetached<Date>(refresher->refreshAllSingleFlight(), [&](Date d) { result = d; });
    spinUntil([&] { return result.has_value(); });
    // A retry whose pause ends at once has answered too.
    settle();
    // A failed ASSERT returns only from the helper it is in, so after a timeout control still gets
    // here without a result and a default Date is returned.
    return result.value_or(Date{});
}

}  // namespace corvane::testing
