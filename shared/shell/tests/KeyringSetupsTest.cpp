// The keyring as the desktops people have give it, each a real process, under
// scripts/with-keyring: gnome-keyring with its login keyring locked and its
// own unlock prompt on a display of the test's own, a session bus with no
// Secret Service at all, and a service that takes the name and never
// answers. Every call answers within its limit, with a reason a person can
// be told, and nothing stored changes.
#include "platform/base/background_work.h"
#include "platform/qt/keychain/secret_service_keychain.h"
#include "shared/model/ProviderFailure.h"
#include "shared/shell/KeychainVault.h"
#include "shared/shell/KeyringPromptWatch.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "testing/build_paths.h"
#include "testing/time_scale.h"
#include "testing/english_locale.h"
#include "testing/event_wait.h"
#include "testing/keyring_setups.h"
#include "testing/private_keyring.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <glib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <csignal>
#include <unistd.h>

namespace corvane {
namespace {

using Vault = KeychainVault;
using Reason = Vault::KeychainError::Reason;
using Clock = std::chrono::steady_clock;
using platform::SecretServiceKeychain;
using testing::scaled;

// For the cases that watch a prompt, which tells on an event loop.
int appArgc = 1;
char appName[] = "keyring-setups";
char* appArgv[] = {appName, nullptr};

class KeyringSetups : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = corvane::testing::usePrivateKeyringStorage(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_EQ(CorvaneStorageContext::current().keychainBackend(),
                  CorvaneStorageContext::KeychainBackend::securityFramework);
    }
    // A case that shortens the keyring's time limits leaves the next case
    // the usual ones, even when it stops at a failed assertion.
    void TearDown() override { SecretServiceKeychain::setTimeLimits(usualLimits_); }

    const SecretServiceKeychain::TimeLimits usualLimits_ = SecretServiceKeychain::timeLimits();
};

// What a read answered: its value, or the reason it failed.
struct Answer {
    std::optional<std::string> value;
    std::optional<Reason> failure;
    std::chrono::milliseconds took{0};
    std::string detail;  // the keyring's own words, for a failure's message
};

template <class Call>
Answer answerOf(Call call) {
    Answer a;
    const auto start = Clock::now();
    try {
        a.value = call();
    } catch (const Vault::KeychainError& e) {
        a.failure = e.reason();
        a.detail = SecretServiceKeychain::lastErrorDetail();
    }
    a.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return a;
}

Answer readKey(const std::string& key) {
    return answerOf([&] { return Vault::read(key); });
}

Answer writeKey(const std::string& key, const std::string& value) {
    return answerOf([&] {
        Vault::write(key, value);
        return std::optional<std::string>("written");
    });
}

constexpr const char* kPrompt = "Unlock Login Keyring";

// As at the start of the program: three calls need the locked keyring at
// once (the refresh, the Providers probe, the sharing's copy). gnome-keyring
// shows one prompt and, once it is cancelled, answers only the first of
// several Unlock requests; here there is one request, and every caller gets
// its answer. The refusal stands (nobody is asked again, nothing waits)
// until the next refresh or save asks again, and the password then unlocks.
TEST_F(KeyringSetups, LockedKeyringAsksOnceAndItsRefusalStandsUntilAskedAgain) {
    if (::access("/usr/libexec/gcr-prompter", X_OK) != 0) GTEST_SKIP() << "no gcr-prompter (package gcr)";
    const corvane::testing::PromptDisplay display;
    if (display.display().empty()) GTEST_SKIP() << "no Xvfb, or the bus took no display";
    Vault::write("openai_api_key", "sk-kept");
    ASSERT_TRUE(corvane::testing::lockDefaultKeyring());
    const corvane::testing::UnlockRequests unlocks;

    std::vector<std::future<Answer>> callers;
    for (int i = 0; i < 3; ++i) callers.push_back(std::async(std::launch::async, [] { return readKey("openai_api_key"); }));
    ASSERT_TRUE(display.answer(kPrompt, "", "Escape", 30)) << "the keyring showed no prompt";
    for (auto& caller : callers) {
        ASSERT_EQ(caller.wait_for(scaled(std::chrono::seconds(20))), std::future_status::ready) << "a caller still waits";
        const Answer a = caller.get();
        EXPECT_EQ(a.failure, Reason::locked);
        EXPECT_FALSE(a.value);
    }
    EXPECT_EQ(unlocks.count(), 1);

    // Nobody is asked again: no prompt, no Unlock, a save refused as well.
    EXPECT_EQ(readKey("openai_api_key").failure, Reason::locked);
    EXPECT_EQ(writeKey("openai_api_key", "sk-typed").failure, Reason::locked);
    EXPECT_EQ(unlocks.count(), 1);
    EXPECT_EQ(display.windows(kPrompt), 0);

    Vault::askAgain();
    auto again = std::async(std::launch::async, [] { return readKey("openai_api_key"); });
    ASSERT_TRUE(display.answer(kPrompt, corvane::testing::kKeyringPassword, "Return", 30));
    ASSERT_EQ(again.wait_for(scaled(std::chrono::seconds(20))), std::future_status::ready);
    EXPECT_EQ(again.get().value, "sk-kept");  // the refused save changed nothing
    EXPECT_EQ(unlocks.count(), 2);
}

// The person leaves the unlock prompt alone past the limit: the call stops
// waiting and says so, the prompt stays on screen (withdrawing it makes
// gnome-keyring 42 abort, taking every program's keyring along), later calls
// and a Retry answer the same at once without a second prompt, and the
// password typed into it, when it comes, is taken by the watch on its own
// (no call asks for it) and is what the next read finds.
TEST_F(KeyringSetups, AnUnlockPromptLeftPastItsLimitStaysWithThePerson) {
    if (::access("/usr/libexec/gcr-prompter", X_OK) != 0) GTEST_SKIP() << "no gcr-prompter (package gcr)";
    const testing::ScopedEnglishLocale english;
    const corvane::testing::PromptDisplay display;
    if (display.display().empty()) GTEST_SKIP() << "no Xvfb, or the bus took no display";
    QCoreApplication app(appArgc, appArgv);
    KeyringPromptWatch watch;
    std::vector<Vault::UnlockAnswer> answers;
    QObject::connect(&watch, &KeyringPromptWatch::answered, [&](const Vault::UnlockAnswer& a) { answers.push_back(a); });
    EXPECT_FALSE(watch.watching());
    Vault::write("openai_api_key", "sk-kept");
    const std::string daemon = corvane::testing::secretServiceOwner();
    ASSERT_FALSE(daemon.empty());
    ASSERT_TRUE(corvane::testing::lockDefaultKeyring());
    const corvane::testing::UnlockRequests unlocks;
    SecretServiceKeychain::setTimeLimits({std::chrono::milliseconds(10'000), std::chrono::milliseconds(1'500)});

    const Answer first = readKey("openai_api_key");
    EXPECT_EQ(first.failure, Reason::waitingForUnlock);
    EXPECT_GE(first.took, std::chrono::milliseconds(1'500));
    EXPECT_LT(first.took, scaled(std::chrono::seconds(8)));
    // Told by the read that stopped waiting; nothing is looked at before.
    EXPECT_TRUE(corvane::testing::runEventsUntil([&] { return watch.watching(); }, scaled(std::chrono::seconds(5))));
    EXPECT_TRUE(watch.open());
    EXPECT_EQ(ProviderFailure::ofKeyring(Reason::waitingForUnlock).text(),
              QStringLiteral("Waiting for you to unlock the keyring \u2014 its prompt is open; Corvane reads your keys "
                             "as soon as you unlock it."));
    try {
        Vault::read("openai_api_key");
    } catch (const Vault::KeychainError& e) {
        // As a failed refresh stores it, and every surface reads it back.
        EXPECT_EQ(ProviderFailure::of("Keyring: " + e.describe()).kind, ProviderFailureKind::keyringWaiting);
    }
    // The prompt is there (a loaded machine may show it after the limit),
    // a moment later still, and so is the daemon.
    const auto shown = Clock::now() + scaled(std::chrono::seconds(20));
    while (display.windows(kPrompt) == 0 && Clock::now() < shown)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(display.windows(kPrompt), 1);
    EXPECT_EQ(corvane::testing::secretServiceOwner(), daemon);

    // The next refresh, a save and a Retry: told at once, nobody asked again.
    Vault::askAgain();
    for (const Answer& a : {readKey("openai_api_key"), writeKey("openai_api_key", "sk-typed")}) {
        EXPECT_EQ(a.failure, Reason::waitingForUnlock);
        EXPECT_LT(a.took, scaled(std::chrono::seconds(1)));
    }
    EXPECT_EQ(unlocks.count(), 1);
    EXPECT_EQ(display.windows(kPrompt), 1);

    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(watch.watching());

    // The answer is taken about a second after it comes, with no call made;
    // the bound is only for a loaded machine.
    ASSERT_TRUE(display.answer(kPrompt, corvane::testing::kKeyringPassword, "Return", 10));
    ASSERT_TRUE(corvane::testing::runEventsUntil([&] { return !answers.empty(); }, scaled(std::chrono::seconds(10))))
        << "the password typed was not noticed";
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].failure) << answers[0].failure->describe();
    EXPECT_FALSE(watch.watching());
    EXPECT_FALSE(watch.open());
    EXPECT_FALSE(corvane::testing::defaultKeyringLocked());
    EXPECT_FALSE(Vault::unlockPromptOpen());
    EXPECT_EQ(readKey("openai_api_key").value, "sk-kept");  // the save that was told to wait changed nothing
    EXPECT_EQ(corvane::testing::secretServiceOwner(), daemon);
    EXPECT_EQ(display.windows(kPrompt), 0);
    EXPECT_EQ(unlocks.count(), 1);
    corvane::testing::runEventsFor(std::chrono::milliseconds(1'200));
    EXPECT_EQ(answers.size(), 1u);  // given once
}

// The prompt left open is cancelled later: the next call reads the keyring
// as locked without asking, and a Retry then shows a new prompt.
TEST_F(KeyringSetups, APromptCancelledAfterItsLimitIsAskedAgainByRetry) {
    if (::access("/usr/libexec/gcr-prompter", X_OK) != 0) GTEST_SKIP() << "no gcr-prompter (package gcr)";
    const corvane::testing::PromptDisplay display;
    if (display.display().empty()) GTEST_SKIP() << "no Xvfb, or the bus took no display";
    Vault::write("openai_api_key", "sk-kept");
    const std::string daemon = corvane::testing::secretServiceOwner();
    ASSERT_TRUE(corvane::testing::lockDefaultKeyring());
    const corvane::testing::UnlockRequests unlocks;
    SecretServiceKeychain::setTimeLimits({std::chrono::milliseconds(10'000), std::chrono::milliseconds(1'000)});

    QCoreApplication app(appArgc, appArgv);
    KeyringPromptWatch watch;
    std::optional<Vault::UnlockAnswer> answer;
    QObject::connect(&watch, &KeyringPromptWatch::answered, [&](const Vault::UnlockAnswer& a) { answer = a; });

    EXPECT_EQ(readKey("openai_api_key").failure, Reason::waitingForUnlock);
    ASSERT_TRUE(display.answer(kPrompt, "", "Escape", 20));
    // The watch takes the refusal; the next call is told at once, unasked.
    ASSERT_TRUE(corvane::testing::runEventsUntil([&] { return answer.has_value(); }, scaled(std::chrono::seconds(10))));
    ASSERT_TRUE(answer->failure);
    EXPECT_EQ(answer->failure->reason(), Reason::locked);
    EXPECT_FALSE(watch.watching());
    const Answer after = readKey("openai_api_key");
    EXPECT_EQ(after.failure, Reason::locked);
    EXPECT_LT(after.took, scaled(std::chrono::seconds(1)));
    EXPECT_EQ(unlocks.count(), 1);

    SecretServiceKeychain::setTimeLimits(usualLimits_);
    Vault::askAgain();
    auto again = std::async(std::launch::async, [] { return readKey("openai_api_key"); });
    ASSERT_TRUE(display.answer(kPrompt, corvane::testing::kKeyringPassword, "Return", 20));
    ASSERT_EQ(again.wait_for(scaled(std::chrono::seconds(20))), std::future_status::ready);
    EXPECT_EQ(again.get().value, "sk-kept");
    EXPECT_EQ(unlocks.count(), 2);
    EXPECT_EQ(corvane::testing::secretServiceOwner(), daemon);
}

// The keyring service goes away while its prompt is left out (gnome-keyring
// aborting, say): the watch tells the service stopped, never a refusal, and
// so does the next call, not that this desktop has no keyring service.
TEST_F(KeyringSetups, AServiceGoneWithAPromptLeftOutReadsAsStopped) {
    if (::access("/usr/libexec/gcr-prompter", X_OK) != 0) GTEST_SKIP() << "no gcr-prompter (package gcr)";
    const corvane::testing::PromptDisplay display;
    if (display.display().empty()) GTEST_SKIP() << "no Xvfb, or the bus took no display";
    Vault::write("openai_api_key", "sk-kept");
    ASSERT_TRUE(corvane::testing::lockDefaultKeyring());
    SecretServiceKeychain::setTimeLimits({std::chrono::milliseconds(10'000), std::chrono::milliseconds(1'000)});
    QCoreApplication app(appArgc, appArgv);
    KeyringPromptWatch watch;
    std::optional<Vault::UnlockAnswer> answer;
    QObject::connect(&watch, &KeyringPromptWatch::answered, [&](const Vault::UnlockAnswer& a) { answer = a; });

    EXPECT_EQ(readKey("openai_api_key").failure, Reason::waitingForUnlock);
    const char* daemon = std::getenv("CORVANE_TEST_KEYRING_PID");
    ASSERT_TRUE(daemon && std::atoi(daemon) > 0) << "no daemon started by scripts/with-keyring";
    ASSERT_EQ(::kill(std::atoi(daemon), SIGKILL), 0);
    ASSERT_TRUE(corvane::testing::runEventsUntil([&] { return answer.has_value(); }, scaled(std::chrono::seconds(10))))
        << "the service's end was not noticed";
    ASSERT_TRUE(answer->failure);
    EXPECT_EQ(answer->failure->reason(), Reason::stopped) << answer->failure->describe();
    EXPECT_FALSE(watch.watching());
    EXPECT_EQ(readKey("openai_api_key").failure, Reason::stopped);
}

// The program quits while the prompt is open: the read stops waiting at
// once and the quit is clean, and the prompt stays with the person, whose
// password still unlocks the keyring that outlives the program.
TEST_F(KeyringSetups, TheEndOfTheProcessLeavesAnOpenPromptToThePerson) {
    if (::access("/usr/libexec/gcr-prompter", X_OK) != 0) GTEST_SKIP() << "no gcr-prompter (package gcr)";
    const corvane::testing::PromptDisplay display;
    if (display.display().empty()) GTEST_SKIP() << "no Xvfb, or the bus took no display";
    Vault::write("openai_api_key", "sk-kept");
    const std::string daemon = corvane::testing::secretServiceOwner();
    ASSERT_TRUE(corvane::testing::lockDefaultKeyring());
    QCoreApplication app(appArgc, appArgv);
    KeyringPromptWatch watch;

    auto read = std::async(std::launch::async, [] { return readKey("openai_api_key"); });
    const auto shown = Clock::now() + scaled(std::chrono::seconds(20));
    while (display.windows(kPrompt) == 0 && Clock::now() < shown)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(display.windows(kPrompt), 1) << "the keyring showed no prompt";
    // Told open by the read that asks, with no look of its own.
    EXPECT_TRUE(corvane::testing::runEventsUntil([&] { return watch.open(); }, scaled(std::chrono::seconds(5))));
    EXPECT_FALSE(watch.watching());
    const auto quit = Clock::now();
    const platform::BackgroundFinish report = platform::finishProcessBackgroundWork(quit + std::chrono::seconds(3));
    ASSERT_EQ(read.wait_for(scaled(std::chrono::seconds(2))), std::future_status::ready) << "the read still waits";
    EXPECT_TRUE(report.clean());
    EXPECT_LT(Clock::now() - quit, scaled(std::chrono::seconds(2)));
    EXPECT_FALSE(read.get().value);
    // The read stopped at the end of the process: nothing is left to look for.
    EXPECT_TRUE(corvane::testing::runEventsUntil([&] { return !watch.open(); }, scaled(std::chrono::seconds(5))));
    EXPECT_FALSE(watch.watching());

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(display.windows(kPrompt), 1);
    EXPECT_EQ(corvane::testing::secretServiceOwner(), daemon);
    ASSERT_TRUE(display.answer(kPrompt, corvane::testing::kKeyringPassword, "Return", 10));
    const auto end = Clock::now() + scaled(std::chrono::seconds(10));
    while (corvane::testing::defaultKeyringLocked() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(corvane::testing::defaultKeyringLocked());
    EXPECT_EQ(corvane::testing::secretServiceOwner(), daemon);
}

// No keyring service runs on this desktop: every call says so at once, and
// the person is told what to install, never a status.
TEST_F(KeyringSetups, NoSecretServiceOnTheBusSaysSoAtOnce) {
    const testing::ScopedEnglishLocale english;
    const corvane::testing::BusWithoutServices bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);

    for (const Answer& a : {readKey("openai_api_key"), writeKey("openai_api_key", "sk-typed")}) {
        EXPECT_EQ(a.failure, Reason::noService);
        EXPECT_LT(a.took, scaled(std::chrono::seconds(5)));
    }
    try {
        Vault::read("openai_api_key");
        FAIL() << "read without a Secret Service";
    } catch (const Vault::KeychainError& e) {
        EXPECT_EQ(e.describe(), "no Secret Service (Keyring status -25291)");
        const QString told = ProviderFailure::of("Keyring: " + e.describe()).text();
        EXPECT_EQ(told, QStringLiteral("No keyring service is running on this desktop, so Corvane cannot read or keep "
                                       "your keys \u2014 install or start GNOME Keyring or KDE Wallet, then click "
                                       "Retry."));
    }
}

// A service that took the name and never answers: a call gives up at its
// limit, and later calls give up at once without asking it, until asked
// again.
TEST_F(KeyringSetups, AServiceThatNeverAnswersIsGivenUpOnAtItsLimit) {
    corvane::testing::BusWithoutServices bus;
    ASSERT_TRUE(bus.startService(corvane::testing::buildPath("silent_secret_service")));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    SecretServiceKeychain::setTimeLimits({std::chrono::milliseconds(1'000), std::chrono::milliseconds(2'000)});

    const Answer first = readKey("openai_api_key");
    EXPECT_EQ(first.failure, Reason::notAnswering);
    EXPECT_GE(first.took, std::chrono::milliseconds(1'000));
    EXPECT_LT(first.took, scaled(std::chrono::seconds(8)));  // the limit, its cancellation's grace, a loaded machine
    const std::string asked = bus.serviceOutput();
    EXPECT_NE(asked.find("call "), std::string::npos) << asked;

    EXPECT_EQ(readKey("openai_api_key").failure, Reason::notAnswering);
    EXPECT_EQ(writeKey("openai_api_key", "sk-typed").failure, Reason::notAnswering);
    EXPECT_EQ(bus.serviceOutput(), asked) << "a call went to the keyring that did not answer";

    // Asked again, each time within the limit: a wait whose timer fired a
    // hair early once lasted the bus's own 25 s.
    SecretServiceKeychain::setTimeLimits({std::chrono::milliseconds(200), std::chrono::milliseconds(400)});
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        Vault::askAgain();
        const Answer again = readKey("openai_api_key");
        EXPECT_EQ(again.failure, Reason::notAnswering);
        EXPECT_GE(again.took, std::chrono::milliseconds(200));
        EXPECT_LT(again.took, scaled(std::chrono::seconds(7)));
    }
}

// The keyring service goes away with a call still out (gnome-keyring
// aborting, say): the call says the service stopped, at once, and so does
// every call after it while none is back, never that this desktop has no
// keyring service; the person is told to start it and Retry.
TEST_F(KeyringSetups, AServiceThatGoesAwayMidCallReadsAsStopped) {
    const testing::ScopedEnglishLocale english;
    corvane::testing::BusWithoutServices bus;
    ASSERT_TRUE(bus.startService(corvane::testing::buildPath("silent_secret_service")));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    corvane::testing::keepSessionBusConnection();

    auto read = std::async(std::launch::async, [] { return readKey("openai_api_key"); });
    const auto asked = Clock::now() + scaled(std::chrono::seconds(5));
    while (bus.serviceOutput().find("call ") == std::string::npos && Clock::now() < asked)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(bus.serviceOutput().find("call "), std::string::npos) << "the read never reached the service";
    bus.killService();
    ASSERT_EQ(read.wait_for(scaled(std::chrono::seconds(3))), std::future_status::ready) << "the read waits for its limit";
    const Answer first = read.get();
    EXPECT_EQ(first.failure, Reason::stopped) << first.detail;

    Vault::askAgain();  // Retry
    const Answer again = readKey("openai_api_key");
    EXPECT_EQ(again.failure, Reason::stopped) << again.detail;
    EXPECT_LT(again.took, scaled(std::chrono::seconds(3)));
    try {
        Vault::read("openai_api_key");
        FAIL() << "read without a Secret Service";
    } catch (const Vault::KeychainError& e) {
        const ProviderFailure told = ProviderFailure::of("Keyring: " + e.describe());
        EXPECT_EQ(told.text(), QStringLiteral("The keyring service stopped \u2014 Corvane could not read your keys. "
                                              "Start it again or log in anew, then click Retry."));
        EXPECT_TRUE(told.isKeyringProblem());
    }
}


// GLib's criticals while one lives: a request GLib refused to end is one.
class GlibCriticals {
public:
    GlibCriticals() : handler_(g_log_set_handler("GLib-GIO", G_LOG_LEVEL_CRITICAL, count, &count_)) {}
    ~GlibCriticals() { g_log_remove_handler("GLib-GIO", handler_); }
    GlibCriticals(const GlibCriticals&) = delete;
    GlibCriticals& operator=(const GlibCriticals&) = delete;
    int count() const { return count_.load(); }

private:
    static void count(const gchar*, GLogLevelFlags, const gchar* message, gpointer counter) {
        std::fprintf(stderr, "GLib-GIO critical: %s\n", message);
        ++*static_cast<std::atomic<int>*>(counter);
    }
    std::atomic<int> count_{0};
    guint handler_;
};

// The keyring's own read of a key, as the vault makes it after its first
// call in a process (which looks for items to copy).
Answer readKeyOnly(const std::string& key) {
    return answerOf([&]() -> std::optional<std::string> {
        std::vector<std::uint8_t> data;
        const std::int32_t status = SecretServiceKeychain::copyData(Vault::service, key, data);
        if (status == platform::keychain_status::itemNotFound) return std::nullopt;
        if (status != platform::keychain_status::success) throw Vault::KeychainError::unhandled(status);
        return std::string(data.begin(), data.end());
    });
}

// A read made on another thread, and when it ended.
struct ReadOut {
    std::future<Answer> answer;
    std::shared_ptr<std::atomic<Clock::rep>> endedAt = std::make_shared<std::atomic<Clock::rep>>(0);
    explicit ReadOut(Answer (*read)(const std::string&) = readKey) {
        answer = std::async(std::launch::async, [ended = endedAt, read] {
            Answer a = read("openai_api_key");
            *ended = Clock::now().time_since_epoch().count();
            return a;
        });
    }
    Clock::time_point ended() const { return Clock::time_point(Clock::duration(endedAt->load())); }
};

bool waitForWindows(const corvane::testing::PromptDisplay& display, int count, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (display.windows(kPrompt) != count && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return display.windows(kPrompt) == count;
}

// gnome-keyring killed while its unlock prompt is open: while a call waits
// at it, or after the call left it to the person. The prompt goes with it;
// the wait ends at once, said as the service stopped (never a prompt still
// open), and so does the next call without starting anything. Once a
// keyring is back (started again by the person, or by the bus at the
// Retry, as a desktop's bus does), the Retry asks it once to unlock, and
// the password typed into its one prompt gives the key: no restart.
struct KilledUnderPrompt {
    const char* name;
    bool busStartsKeyring;
    bool afterTheLimit;
};

class KeyringKilledUnderItsPrompt : public KeyringSetups, public ::testing::WithParamInterface<KilledUnderPrompt> {};

TEST_P(KeyringKilledUnderItsPrompt, IsSaidStoppedAtOnceAndAskedOnceWhenBack) {
    if (::access("/usr/libexec/gcr-prompter", X_OK) != 0) GTEST_SKIP() << "no gcr-prompter (package gcr)";
    const KilledUnderPrompt& c = GetParam();
    const testing::ScopedEnglishLocale english;
    std::optional<corvane::testing::BusStartingKeyring> bus;
    if (c.busStartsKeyring) {
        bus.emplace();
        ASSERT_FALSE(bus->address().empty()) << "dbus-daemon did not start";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
        corvane::testing::keepSessionBusConnection();
        ASSERT_TRUE(bus->startUnlocked(corvane::testing::kKeyringPassword));
    }
    const corvane::testing::PromptDisplay display;
    if (display.display().empty()) GTEST_SKIP() << "no Xvfb, or the bus took no display";
    QCoreApplication app(appArgc, appArgv);
    KeyringPromptWatch watch;
    std::vector<Vault::UnlockAnswer> answers;
    QObject::connect(&watch, &KeyringPromptWatch::answered, [&](const Vault::UnlockAnswer& a) { answers.push_back(a); });
    const GlibCriticals criticals;
    Vault::write("openai_api_key", "sk-kept");
    const std::string daemon = corvane::testing::secretServiceOwner();
    ASSERT_TRUE(corvane::testing::lockDefaultKeyring());
    // A wait at the prompt long enough that only the keyring's end ends it,
    // or short, to leave the prompt to the person.
    SecretServiceKeychain::setTimeLimits(
        {std::chrono::milliseconds(10'000), c.afterTheLimit ? std::chrono::milliseconds(1'000) : std::chrono::minutes(2)});

    ReadOut read;
    if (c.afterTheLimit) {
        ASSERT_EQ(read.answer.wait_for(scaled(std::chrono::seconds(20))), std::future_status::ready);
        ASSERT_EQ(read.answer.get().failure, Reason::waitingForUnlock);
        ASSERT_TRUE(corvane::testing::runEventsUntil([&] { return watch.watching(); }, scaled(std::chrono::seconds(5))));
    }
    ASSERT_TRUE(waitForWindows(display, 1, std::chrono::seconds(20))) << "the keyring showed no prompt";
    const auto killed = Clock::now();
    ASSERT_TRUE(corvane::testing::killSecretServiceOwner());

    if (c.afterTheLimit) {
        // The watch looks every second while a prompt is left out.
        ASSERT_TRUE(corvane::testing::runEventsUntil([&] { return !answers.empty(); }, scaled(std::chrono::seconds(5))))
            << "the keyring's end was not noticed";
        EXPECT_LT(Clock::now() - killed, scaled(std::chrono::milliseconds(2'000)));
        ASSERT_TRUE(answers[0].failure);
        EXPECT_EQ(answers[0].failure->reason(), Reason::stopped) << answers[0].failure->describe();
        EXPECT_FALSE(watch.watching());
    } else {
        ASSERT_EQ(read.answer.wait_for(scaled(std::chrono::seconds(5))), std::future_status::ready)
            << "the read still waits at a prompt that is gone";
        EXPECT_LT(read.ended() - killed, scaled(std::chrono::milliseconds(1'000)));
        const Answer a = read.answer.get();
        EXPECT_EQ(a.failure, Reason::stopped) << a.detail;
        EXPECT_EQ(a.detail, "the keyring service went away with its prompt open");
        EXPECT_TRUE(corvane::testing::runEventsUntil([&] { return !watch.open(); }, scaled(std::chrono::seconds(2))));
    }
    EXPECT_EQ(criticals.count(), 0);
    EXPECT_FALSE(Vault::unlockPromptOpen());
    EXPECT_TRUE(waitForWindows(display, 0, std::chrono::seconds(10))) << "the prompt outlived its keyring";
    EXPECT_EQ(ProviderFailure::ofKeyring(Reason::stopped).text(),
              QStringLiteral("The keyring service stopped \u2014 Corvane could not read your keys. Start it again or "
                             "log in anew, then click Retry."));

    // Told at once, and the bus is not made to start a keyring unasked.
    ReadOut next;
    ASSERT_EQ(next.answer.wait_for(scaled(std::chrono::seconds(3))), std::future_status::ready)
        << "the call after the keyring's end waits";
    EXPECT_EQ(next.answer.get().failure, Reason::stopped);
    EXPECT_EQ(corvane::testing::secretServiceOwner(), "");

    std::optional<corvane::testing::KeyringStartedAgain> startedAgain;
    if (!c.busStartsKeyring) {
        startedAgain.emplace();
        ASSERT_TRUE(startedAgain->started()) << "gnome-keyring-daemon did not start again";
    }
    const corvane::testing::UnlockRequests unlocks;
    SecretServiceKeychain::setTimeLimits({std::chrono::milliseconds(10'000), std::chrono::minutes(2)});
    Vault::askAgain();  // Retry
    ReadOut retry;
    ASSERT_TRUE(display.answer(kPrompt, corvane::testing::kKeyringPassword, "Return", 30))
        << "the keyring back showed no prompt";
    ASSERT_EQ(retry.answer.wait_for(scaled(std::chrono::seconds(20))), std::future_status::ready);
    const Answer read2 = retry.answer.get();
    EXPECT_EQ(read2.value, "sk-kept") << read2.detail;
    EXPECT_EQ(unlocks.count(), 1);
    const std::string back = corvane::testing::secretServiceOwner();
    EXPECT_FALSE(back.empty());
    EXPECT_NE(back, daemon);
    EXPECT_EQ(criticals.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keyring, KeyringKilledUnderItsPrompt,
                         ::testing::Values(KilledUnderPrompt{"WhileACallWaits", false, false},
                                           KilledUnderPrompt{"WhileACallWaitsOnABusThatStartsIt", true, false},
                                           KilledUnderPrompt{"AfterTheCallLeftItOnABusThatStartsIt", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// gnome-keyring goes away between two calls and is started again before the
// next (its login keyring then locked): the next call asks the keyring that
// runs now, in one prompt, and reads, never saying the service stopped.
TEST_F(KeyringSetups, AKeyringStartedAgainBetweenTwoCallsIsAskedByTheNextOne) {
    if (::access("/usr/libexec/gcr-prompter", X_OK) != 0) GTEST_SKIP() << "no gcr-prompter (package gcr)";
    const corvane::testing::PromptDisplay display;
    if (display.display().empty()) GTEST_SKIP() << "no Xvfb, or the bus took no display";
    Vault::write("openai_api_key", "sk-kept");
    ASSERT_EQ(readKey("openai_api_key").value, "sk-kept");
    ASSERT_TRUE(corvane::testing::killSecretServiceOwner());
    const corvane::testing::KeyringStartedAgain again;
    ASSERT_TRUE(again.started()) << "gnome-keyring-daemon did not start again";
    const corvane::testing::UnlockRequests unlocks;

    ReadOut read;
    ASSERT_TRUE(display.answer(kPrompt, corvane::testing::kKeyringPassword, "Return", 30))
        << "the keyring started again showed no prompt";
    ASSERT_EQ(read.answer.wait_for(scaled(std::chrono::seconds(20))), std::future_status::ready);
    const Answer a = read.answer.get();
    EXPECT_EQ(a.value, "sk-kept") << a.detail;
    EXPECT_EQ(unlocks.count(), 1);
}

// The Secret Service's name is taken by another owner while a call waits on
// the one that held it, which stays on the bus and never answers (as a
// keyring being replaced may): the wait ends within a moment, said as the
// service stopped, whether the call waited for an answer, at the unlock
// prompt, or after it left that prompt to the person.
struct TakenOver {
    const char* name;
    bool atItsPrompt;
    bool afterTheLimit;
};

class KeyringNameTakenOver : public KeyringSetups, public ::testing::WithParamInterface<TakenOver> {};

TEST_P(KeyringNameTakenOver, EndsTheWaitAsStopped) {
    const TakenOver& c = GetParam();
    corvane::testing::BusWithoutServices bus;
    const std::string program = corvane::testing::buildPath("silent_secret_service");
    std::vector<std::string> first = {"--replaceable"};
    if (c.atItsPrompt) first.push_back("--locked-item");
    ASSERT_TRUE(bus.startService(program, first));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    // Limits far off: only the name's new owner ends a wait.
    SecretServiceKeychain::setTimeLimits(
        {std::chrono::seconds(60), c.afterTheLimit ? std::chrono::milliseconds(1'000) : std::chrono::minutes(2)});

    ReadOut read(readKeyOnly);
    if (c.afterTheLimit) {
        ASSERT_EQ(read.answer.wait_for(scaled(std::chrono::seconds(10))), std::future_status::ready);
        ASSERT_EQ(read.answer.get().failure, Reason::waitingForUnlock);
        ASSERT_TRUE(SecretServiceKeychain::promptLeftOut());
    } else {
        const std::string awaited = c.atItsPrompt ? "prompt shown" : "call ";
        const auto asked = Clock::now() + scaled(std::chrono::seconds(5));
        while (bus.serviceOutput().find(awaited) == std::string::npos && Clock::now() < asked)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_NE(bus.serviceOutput().find(awaited), std::string::npos) << bus.serviceOutput();
    }
    const auto takenOver = Clock::now();
    ASSERT_TRUE(bus.startService(program, {"--replace"}));

    if (c.afterTheLimit) {
        std::optional<std::int32_t> told;
        while (!(told = SecretServiceKeychain::takeLeftOutAnswer()) && Clock::now() - takenOver < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(told) << "the prompt's keyring was replaced unnoticed";
        EXPECT_EQ(*told, platform::keychain_status::serviceStopped);
        EXPECT_FALSE(SecretServiceKeychain::promptLeftOut());
    } else {
        ASSERT_EQ(read.answer.wait_for(scaled(std::chrono::seconds(3))), std::future_status::ready)
            << "the read still waits on the keyring that gave up its name";
        const Answer a = read.answer.get();
        EXPECT_EQ(a.failure, Reason::stopped) << a.detail;
    }
    EXPECT_LT(Clock::now() - takenOver, scaled(std::chrono::milliseconds(1'500)));
}

INSTANTIATE_TEST_SUITE_P(Keyring, KeyringNameTakenOver,
                         ::testing::Values(TakenOver{"ForAnAnswer", false, false},
                                           TakenOver{"AtItsUnlockPrompt", true, false},
                                           TakenOver{"AfterTheCallLeftItsPrompt", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
