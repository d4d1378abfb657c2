// The ChatGPT connection sheet's model: status rows, the sign-in's course
// with a scripted sign-in, the keychain writes, the refresh and the price.
#include "shared/connect/ConnectChatGpt.h"
#include "shared/connect/tests/connect_test_support.h"
#include "shared/connect/tests/scripted_sign_in.h"
#include "shared/store/ProviderStore.h"

#include <QDeadlineTimer>
#include <QThread>

namespace corvane {
namespace {

using testing::ConnectModelTest;
using Kind = ChatGptConnectStatus::Kind;

using testing::ScriptedSignIn;

class RecordingAudit final : public ConnectionAuditRecorder {
public:
    void record(const std::string& host, const std::string& purpose, const std::string& outcome,
                std::optional<int>) override {
        entries.push_back(host + " " + purpose + " " + outcome);
    }
    std::vector<std::string> entries;
};

SignInOutcome tokens(std::optional<std::string> refreshToken, std::string account = "acct-1") {
    return {SignInOutcome::Kind::tokens, {"access-1", std::move(refreshToken), std::move(account)}, {}};
}

class ConnectChatGpt : public ConnectModelTest {
protected:
    void SetUp() override {
        ConnectModelTest::SetUp();
        ProviderStore::Options options;
        options.stateURL = testDirectory() / "state.json";
        options.writer = [](const CorvanePersistedState&) { return true; };
        store = std::make_unique<ProviderStore>(std::move(options));
        store->setProviders({});
        controller = std::make_unique<ConnectChatGptController>(ConnectChatGptController::Services{
            signIn, credentials, refresh.runner(), store.get(), audit, "auth.example", delays.delayedCall()});
        QObject::connect(controller.get(), &ConnectChatGptController::dismissRequested, [this] { ++dismissals; });
    }
    void TearDown() override {
        controller.reset();
        store->persistenceCoordinator().drain();
    }
    Provider chatgpt(std::string name, MonthlyPriceSource source, std::optional<double> price = std::nullopt) {
        ProviderInit init;
        init.slug = "chatgpt-subscription";
        init.displayName = name;
        init.monthlyPriceUSD = price;
        init.monthlyPriceSource = source;
        Provider p(init);
        // Set after construction: the record's own rules would zero an
        // unknown price and fill in an empty name.
        p.displayName = init.displayName;
        p.monthlyPriceUSD = price;
        return p;
    }
    // Starts, lets the sign-in return `outcome`, and waits until it is handled.
    void signInWith(SignInOutcome outcome) {
        controller->startSignIn();
        signIn->finish(std::move(outcome));
        spinUntil([&] { return !controller->hasLoginTask() || controller->status().kind == Kind::saving; });
    }

    std::shared_ptr<ScriptedSignIn> signIn = std::make_shared<ScriptedSignIn>();
    std::shared_ptr<RecordingAudit> audit = std::make_shared<RecordingAudit>();
    std::unique_ptr<ProviderStore> store;
    std::unique_ptr<ConnectChatGptController> controller;
    int dismissals = 0;
};

TEST(ChatGptStatusRows, EveryStatus) {
    using Color = ConnectTint::Color;
    EXPECT_EQ(chatGptStatusRow(ChatGptConnectStatus::opening()),
              (ChatGptStatusRow{"Opening default browser…", {Color::orange}, "", {Color::orange},
                                {Color::systemYellow, 0.15}, false}));
    EXPECT_TRUE(chatGptStatusRow(ChatGptConnectStatus::waiting()).showsCancel);
    EXPECT_EQ(chatGptStatusRow(ChatGptConnectStatus::error("Nope")),
              (ChatGptStatusRow{"Nope", {Color::red}, "exclamationmark.triangle", {Color::red}, {Color::systemRed, 0.12},
                                false}));
    EXPECT_EQ(chatGptStatusRow(ChatGptConnectStatus::idle()),
              (ChatGptStatusRow{"Ready to sign in via your default browser.", {Color::secondary}, "link.badge.plus",
                                {Color::accent}, {Color::quaternary}, false}));
    EXPECT_EQ(chatGptStatusRow(ChatGptConnectStatus::saving()).text,
              "Saving sign-in token to the keyring and refreshing usage…");
    EXPECT_EQ(chatGptStatusRow(ChatGptConnectStatus::success()),
              (ChatGptStatusRow{"Signed in. Token saved to the keyring, refreshing the gauge.", {Color::green},
                                "checkmark.seal", {Color::green}, {Color::systemGreen, 0.14}, false}));
    for (auto s : {ChatGptConnectStatus::opening(), ChatGptConnectStatus::waiting(), ChatGptConnectStatus::saving()})
        EXPECT_TRUE(s.isBusy());
    for (auto s : {ChatGptConnectStatus::idle(), ChatGptConnectStatus::error("x"), ChatGptConnectStatus::success()})
        EXPECT_FALSE(s.isBusy());
}

TEST_F(ConnectChatGpt, StartOpensThenWaitsAfterTheSwitchAndShowsTheAddress) {
    controller->startSignIn();
    EXPECT_EQ(controller->status(), ChatGptConnectStatus::opening());
    EXPECT_EQ(audit->entries, std::vector<std::string>{"auth.example ChatGPT sign-in opened opened"});
    EXPECT_EQ(delays.delays(), std::vector<int>{450});
    spinUntil([&] { return !controller->authorizeAddress().isEmpty(); });
    EXPECT_EQ(controller->authorizeAddress(), "https://auth.example/oauth/authorize?state=s");
    delays.fire(450);
    EXPECT_EQ(controller->status(), ChatGptConnectStatus::waiting());

    // The status row's Cancel: idle at once, and the task's later end keeps it so.
    controller->cancelWaiting();
    EXPECT_EQ(controller->status(), ChatGptConnectStatus::idle());
    spinUntil([&] { return signIn->ended == 1; });
    QThread::msleep(20);  // lets the ended job's report reach the queue
    QCoreApplication::processEvents();
    EXPECT_EQ(controller->status(), ChatGptConnectStatus::idle());
}

TEST_F(ConnectChatGpt, AFailureBeforeTheSwitchKeepsItsText) {
    signInWith({SignInOutcome::Kind::signInError, {}, "Port 1455 is busy — close the other process or use the paste flow."});
    delays.fire(450);
    EXPECT_EQ(controller->status(),
              ChatGptConnectStatus::error("Port 1455 is busy — close the other process or use the paste flow."));
    EXPECT_FALSE(controller->isBusy());

    signInWith({SignInOutcome::Kind::otherError, {}, "The data couldn't be read."});
    EXPECT_EQ(controller->status(), ChatGptConnectStatus::error("Sign-in could not complete: The data couldn't be read."));
    EXPECT_TRUE(credentials->calls().empty());
}

TEST_F(ConnectChatGpt, TokensAreStoredInOrderThenRefreshedThenTheSheetCloses) {
    KeychainVault::write("chatgpt_refresh_token", "earlier");
    signInWith(tokens(std::string()));  // an empty refresh token is not stored
    EXPECT_EQ(controller->status().kind, Kind::saving);
    spinUntil([&] { return refresh.runs == 1; });
    EXPECT_EQ(credentials->calls(),
              (std::vector<std::string>{"write chatgpt_access_token", "write chatgpt_account_id"}));
    EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), "earlier");
    refresh.finishAll();
    EXPECT_EQ(controller->status(), ChatGptConnectStatus::success());
    EXPECT_EQ(delays.delays(), (std::vector<int>{450, 1200}));
    delays.fire(1200);
    EXPECT_EQ(dismissals, 1);

    signInWith(tokens("refresh-1", ""));
    spinUntil([&] { return refresh.runs == 2; });
    EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), "refresh-1");
    EXPECT_EQ(KeychainVault::read("chatgpt_account_id"), "");
}

// Tokens whose exchange was done just before the cancel (the sheet closed,
// or its Cancel was pressed) are stored and refreshed all the same.
TEST_F(ConnectChatGpt, TokensThatArriveJustAfterACancelAreStoredAndRefreshed) {
    struct Case {
        const char* name;
        bool closeSheet;
    };
    // Waits for the job's end without running the loop that would take its report.
    auto jobEnded = [this] {
        QDeadlineTimer deadline(10'000);
        while (signIn->ended < 1 && !deadline.hasExpired()) QThread::msleep(1);
        QThread::msleep(20);
    };
    for (const Case& c : {Case{"its Cancel is pressed", false}, Case{"the sheet closes", true}}) {
        SCOPED_TRACE(c.name);
        KeychainVault::resetInMemoryStores();
        const int before = refresh.runs;
        controller->startSignIn();
        signIn->finish(tokens("refresh-1"));
        jobEnded();
        // The job has its tokens; its report waits in the queue.
        if (c.closeSheet) {
            controller.reset();
        } else {
            controller->cancelWaiting();
        }
        spinUntil([&] { return refresh.runs == before + 1; });
        EXPECT_EQ(KeychainVault::read("chatgpt_access_token"), "access-1");
        EXPECT_EQ(KeychainVault::read("chatgpt_account_id"), "acct-1");
        EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), "refresh-1");
        refresh.finishAll();
        if (!c.closeSheet) { EXPECT_EQ(controller->status(), ChatGptConnectStatus::success()); }
        signIn->ended = 0;
    }
}

// A sign-in replaced by a newer one (its Cancel, then a new start) drops the
// tokens its exchange still brought back: stored, they would sign in the
// account of the sign-in the person gave up, over or instead of the newer one.
TEST_F(ConnectChatGpt, TokensOfASignInReplacedByANewerOneAreDropped) {
    enum class Newer { waiting, cancelled, signedIn };
    struct Case {
        const char* name;
        Newer newer;
    };
    auto jobsEnded = [this](int count) {
        QDeadlineTimer deadline(10'000);
        while (signIn->ended < count && !deadline.hasExpired()) QThread::msleep(1);
        QThread::msleep(20);
    };
    for (const Case& c : {Case{"the newer one still waits", Newer::waiting},
                          Case{"the newer one was cancelled", Newer::cancelled},
                          Case{"the newer one signed in first", Newer::signedIn}}) {
        SCOPED_TRACE(c.name);
        KeychainVault::resetInMemoryStores();
        signIn->ended = 0;
        const int before = refresh.runs;
        controller->startSignIn();
        signIn->finish({SignInOutcome::Kind::tokens, {"access-old", std::string("refresh-old"), "acct-old"}, {}});
        jobsEnded(1);
        // The first job has its tokens; its report waits in the queue.
        controller->cancelWaiting();
        controller->startSignIn();
        if (c.newer == Newer::cancelled) {
            controller->cancelWaiting();
            jobsEnded(2);
        } else if (c.newer == Newer::signedIn) {
            signIn->finish({SignInOutcome::Kind::tokens, {"access-new", std::string("refresh-new"), "acct-new"}, {}});
            jobsEnded(2);
        }
        QCoreApplication::processEvents();
        if (c.newer == Newer::signedIn) {
            spinUntil([&] { return refresh.runs == before + 1; });
            refresh.finishAll();
            EXPECT_EQ(controller->status(), ChatGptConnectStatus::success());
        } else {
            QThread::msleep(50);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(refresh.runs, before + (c.newer == Newer::signedIn ? 1 : 0));
        const auto expected = c.newer == Newer::signedIn ? std::optional<std::string>("access-new") : std::nullopt;
        EXPECT_EQ(KeychainVault::read("chatgpt_access_token"), expected);
        EXPECT_EQ(KeychainVault::read("chatgpt_account_id"),
                  c.newer == Newer::signedIn ? std::optional<std::string>("acct-new") : std::nullopt);
        EXPECT_EQ(controller->status().kind, c.newer == Newer::waiting    ? Kind::opening
                                             : c.newer == Newer::cancelled ? Kind::idle
                                                                           : Kind::success);
        controller->cancelWaiting();
        jobsEnded(2);
        QCoreApplication::processEvents();
    }
}

TEST_F(ConnectChatGpt, AFailedSecondWriteStopsBeforeTheRefresh) {
    credentials->failAt = 1;
    signInWith(tokens("refresh-1"));
    spinUntil([&] { return controller->status().kind == Kind::error; });
    EXPECT_EQ(controller->status(),
              ChatGptConnectStatus::error("Sign-in could not complete: the keyring is locked \u2014 unlock it and try again"));
    EXPECT_EQ(KeychainVault::read("chatgpt_access_token"), "access-1");
    EXPECT_EQ(KeychainVault::read("chatgpt_refresh_token"), std::nullopt);
    EXPECT_EQ(refresh.runs, 0);
    EXPECT_FALSE(controller->hasLoginTask());
}

TEST_F(ConnectChatGpt, PricePromptStoresTheConfirmedPriceAndKeepsWhatARefreshStoredMeanwhile) {
    store->setProviders({chatgpt("Other", MonthlyPriceSource::userConfirmed, 8), chatgpt("", MonthlyPriceSource::unknown, 23),
                         chatgpt("Second", MonthlyPriceSource::unknown)});
    signInWith(tokens("refresh-1"));
    spinUntil([&] { return refresh.runs == 1; });
    refresh.finishAll();
    ASSERT_TRUE(controller->priceConfirmationProvider());
    const Provider prompted = *controller->priceConfirmationProvider();
    EXPECT_EQ(prompted.id(), store->providers()[1].id());
    EXPECT_EQ(controller->monthlyPrice(), 23);
    EXPECT_EQ(priceDetail(prompted), "We can't read your subscription price from OpenAI. Enter what you pay per month.");
    EXPECT_EQ(dismissals, 0);

    // A refresh lands while the prompt is open.
    store->modifyProviders([](std::vector<Provider>& list) {
        UsageState reading;
        reading.current = 41;
        list[1].windowStates["Current session (5h)"] = reading;
    });
    controller->setMonthlyPrice(0);
    EXPECT_FALSE(controller->canSavePrice());
    controller->setMonthlyPrice(20);
    controller->setMonthlyPriceCurrency(" eur");
    controller->savePrice();
    const Provider& saved = store->providers()[1];
    EXPECT_EQ(saved.monthlyPriceUSD, 20);
    EXPECT_EQ(saved.priceCurrency, "EUR");
    EXPECT_EQ(saved.monthlyPriceSource, MonthlyPriceSource::userConfirmed);
    EXPECT_EQ(saved.windowStates.at("Current session (5h)").current, 41);
    EXPECT_EQ(store->providers()[2].monthlyPriceSource, MonthlyPriceSource::unknown);
    EXPECT_EQ(dismissals, 1);
}

}  // namespace
}  // namespace corvane
