/*
 * Runs the desktop notification client over the session bus against a fake server in the same
 * process, and checks what the server receives, which answers come back, and what is kept while no
 * server is there or across a restart. The server answers from its own thread, so a test turns the
 * event loop (spinUntil) or makes a round trip through the bus daemon (settleBus) before it looks
 * at a result. A check that nothing happened follows such a round trip, as there is no event to
 * wait for. The tests share one well-known bus name, so two servers must not exist at once.
 */
#include "platform/qt/notifications/desktop_notifications.h"
#include "platform/qt/notifications/tests/fake_notification_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

using testing::FakeNotificationServer;
using testing::spinUntil;

class DesktopNotificationsTest : public ::testing::Test {
protected:
    // The replies and signals the tests wait for are dispatched by the application's event loop,
    // so an application must exist before a test body starts.
    void SetUp() override { testing::ensureApplication(); }

    // All requests share one title and body; a test that tells notices apart by their texts has to
    // set its own.
    static NotificationRequest request(std::string identifier, std::string category = "limit_forecast") {
        NotificationRequest r;
        r.identifier = std::move(identifier);
        r.content.title = "Claude 5h at 81%";
        r.content.body = "Resets at 14:00";
        r.content.categoryIdentifier = std::move(category);
        return r;
    }

    // Sends one request and returns what the server received.
    static testing::RecordedNotify deliver(FreedesktopNotificationCenter& center, FakeNotificationServer& server,
                                           const NotificationRequest& r) {
        // The count is read before the request is added, and the wait is for exactly one more
        // call. With other requests still on their way the count could step past before + 1, and
        // the wait would run into its limit.
        const auto before = server.callCount();
        center.add(r);
        EXPECT_TRUE(spinUntil([&] { return server.callCount() == before + 1; }));
        // The record carries the id the server assigned. The client may not have handled the reply
        // with that id yet, so a test that answers the notice settles the bus first.
        return server.last();
    }
};

TEST_F(DesktopNotificationsTest, NotifyCarriesTextsCategoryActionsAndHints) {
    FakeNotificationServer server;
    FreedesktopNotificationCenter center;
    center.setNotificationCategories({{"limit_forecast",
                                       {{"snooze_1h", "Snooze 1h", false}, {"open_main", "Open Corvane", true}}}});

    auto call = deliver(center, server, request("limit_forecast_1"));
    EXPECT_EQ(call.appName, "Corvane");
    // Zero asks for a new notice; another value would name the one to replace.
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.summary, "Claude 5h at 81%");
    EXPECT_EQ(call.body, "Resets at 14:00");
    // Actions travel as a flat list of key and label pairs. The pair "default" with an empty label
    // is the click on the notice itself, and the registered actions follow in their order.
    EXPECT_EQ(call.actions, (QStringList{"default", "", "snooze_1h", "Snooze 1h", "open_main", "Open Corvane"}));
    EXPECT_EQ(call.hints.value("desktop-entry").toString(), "dev.fennory.corvane");
    // Urgency runs from 0 (low) over 1 (normal) to 2 (critical).
    EXPECT_EQ(call.urgency(), 1u);
    // -1 leaves the time on screen to the server's own settings.
    EXPECT_EQ(call.expireTimeout, -1);

    // A category nobody registered still answers a plain click.
    call = deliver(center, server, request("x_2", "unregistered"));
    EXPECT_EQ(call.actions, (QStringList{"default", ""}));
}

TEST_F(DesktopNotificationsTest, UrgencyAndSoundFollowTheContent) {
    FakeNotificationServer server;
    FreedesktopNotificationCenter center;
    struct Case {
        NotificationInterruptionLevel level;
        NotificationSound sound;
        uint urgency;
        const char* soundName;  // nullptr: no "sound-name" hint
        bool suppressed;
    };
    // Level and sound both bear on the urgency: passive gives 0 in the first row, but with the
    // critical sound in the fourth row it becomes 2 and the sound name "dialog-warning".
    // Time-sensitive stays at 1. Silence is asked for with "suppress-sound", while the system
    // default sends neither sound hint.
    const Case cases[] = {
        {NotificationInterruptionLevel::passive, NotificationSound::systemDefault(), 0, nullptr, false},
        {NotificationInterruptionLevel::active, NotificationSound::none(), 1, nullptr, true},
        {NotificationInterruptionLevel::timeSensitive, NotificationSound::named("Glass"), 1, "complete", false},
        {NotificationInterruptionLevel::passive, NotificationSound::defaultCritical(), 2, "dialog-warning", false},
        // A stored name that is no sound of ours selects nothing, least of all a file.
        {NotificationInterruptionLevel::active, NotificationSound::named("../../etc/passwd"), 1, nullptr, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own identifier, "case_0" to "case_4", so no case is a repeat of an
        // earlier notice.
        auto r = request("case_" + std::to_string(n++));
        r.content.interruptionLevel = c.level;
        r.content.sound = c.sound;
        const auto call = deliver(center, server, r);
        SCOPED_TRACE(r.identifier);
        EXPECT_EQ(call.urgency(), c.urgency);
        EXPECT_EQ(call.hasHint("sound-name"), c.soundName != nullptr);
        if (c.soundName) {
            EXPECT_EQ(call.hints.value("sound-name").toString(), c.soundName);
        }
        EXPECT_EQ(call.hasHint("suppress-sound"), c.suppressed);
        EXPECT_FALSE(call.hasHint("sound-file"));
    }
}

TEST_F(DesktopNotificationsTest, BodyIsEscapedOnlyWhereTheServerReadsMarkup) {
    auto r = request("markup_1");
    r.content.title = "A & B";
    r.content.body = "<b>spend</b> & more";
    {
        // The block ends this server before the next one starts, since both need the same bus
        // name. Each server also gets a new client, so neither result rests on capabilities read
        // from the other.
        FakeNotificationServer plain({"body"});
        FreedesktopNotificationCenter center;
        EXPECT_EQ(deliver(center, plain, r).body, "<b>spend</b> & more");
    }
    FakeNotificationServer markup({"body", "body-markup"});
    FreedesktopNotificationCenter center;
    const auto call = deliver(center, markup, r);
    // Each special character is escaped once: "<" becomes "&lt;" and the lone "&" becomes "&amp;",
    // but the ampersand of "&lt;" is not escaped again. The summary stays as written even on a
    // server that reads markup in the body.
    EXPECT_EQ(call.body, "&lt;b&gt;spend&lt;/b&gt; &amp; more");
    EXPECT_EQ(call.summary, "A & B");
}

// The program quits while its notice stays on screen; the answer reaches the
// next instance, and only for that server's notice while its poster is gone.
TEST_F(DesktopNotificationsTest, AnAnswerToANoticeShownBeforeARestartReachesTheNextInstance) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("shown.json").toStdString();
    FreedesktopNotificationCenter::Options options;
    options.rememberedFile = file;
    // Held by pointer because the test later ends this server and starts another while the client
    // lives on.
    auto server = std::make_unique<FakeNotificationServer>();
    auto r = request("window_reset_reminder_A", "window_reset_reminder");
    r.content.userInfo = {{"corvane_provider_slug", "claude"}};
    uint shown = 0;
    {
        FreedesktopNotificationCenter before(QDBusConnection::sessionBus(), options);
        shown = deliver(before, *server, r).id;
        // deliver returns once the server has recorded the call, which can be before the client
        // has handled the reply. The deliveries are finished before the instance goes, as the file
        // must hold the entry right after.
        before.finishDeliveries(std::chrono::seconds(20));
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The remembered entry, as the first instance wrote it.
    QFile stored(QString::fromStdString(file.string()));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    // The parsed document is kept in memory: the entry leaves the file once it is answered, and
    // later steps write it back with another pid.
    auto document = QJsonDocument::fromJson(stored.readAll()).object();
    stored.close();
    auto entries = document.value("shown").toArray();
    ASSERT_EQ(entries.size(), 1);

    std::vector<NotificationResponse> responses;
    // This instance did not post the notice, so all it can know of it comes from the file.
    auto after = std::make_unique<FreedesktopNotificationCenter>(QDBusConnection::sessionBus(), options);
    after->setResponseHandler([&](const NotificationResponse& response) { responses.push_back(response); });
    server->invokeAction(shown, "snooze_30m");
    ASSERT_TRUE(spinUntil([&] { return responses.size() == 1; }));
    // Identifier, category and user info were set on the request given to the first instance; only
    // the action key comes from the signal.
    EXPECT_EQ(responses[0], (NotificationResponse{"window_reset_reminder_A", "window_reset_reminder", "snooze_30m",
                                                  {{"corvane_provider_slug", "claude"}}}));
    // The notice is withdrawn once its button was used, and forgotten in the file.
    ASSERT_TRUE(spinUntil([&] { return server->closedIds() == std::vector<uint>{shown}; }));
    ASSERT_TRUE(spinUntil([&] {
        QFile again(QString::fromStdString(file.string()));
        return again.open(QIODevice::ReadOnly) &&
               QJsonDocument::fromJson(again.readAll()).object().value("shown").toArray().isEmpty();
    }));

    // Written by an instance that still runs: that one answers, not this one.
    auto entry = entries[0].toObject();
    // The parent process is running and is not this one, so its pid marks the entry as belonging
    // to another live instance.
    entry.insert("pid", double(::getppid()));
    entries[0] = entry;
    document.insert("shown", entries);
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stored.write(QJsonDocument(document).toJson());
    stored.close();
    // The fake sends the signal for any id, even for a notice already closed, so the client's own
    // records alone decide whether a response follows.
    server->invokeAction(shown, "open_provider");
    testing::settleBus();
    QCoreApplication::processEvents();
    EXPECT_EQ(responses.size(), 1u);
    // With this process's own pid back in the entry, the pid no longer explains a missing
    // response; what the next step checks is the change of server.
    entry.insert("pid", double(::getpid()));
    entries[0] = entry;
    document.insert("shown", entries);
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stored.write(QJsonDocument(document).toJson());
    stored.close();

    // A new server numbers its notices afresh: the old id is not its notice.
    server.reset();
    testing::settleBus();
    // The old server is gone before the new one asks for the same name. Both count their ids from
    // 1, so the stored id 1 could otherwise be taken for a notice of the new server.
    server = std::make_unique<FakeNotificationServer>();
    testing::settleBus();
    server->invokeAction(shown, "open_provider");
    testing::settleBus();
    QCoreApplication::processEvents();
    EXPECT_EQ(responses.size(), 1u);

    // A notice closed on screen is forgotten in the file too.
    const uint next = deliver(*after, *server, request("window_reset_reminder_B", "window_reset_reminder")).id;
    after->finishDeliveries(std::chrono::seconds(20));
    // Another instance that knows the notice from the file alone. It is built before the
    // assignment destroys the old one, so the two overlap for a moment; the response handler
    // belongs to the instance and has to be set again.
    after = std::make_unique<FreedesktopNotificationCenter>(QDBusConnection::sessionBus(), options);
    after->setResponseHandler([&](const NotificationResponse& response) { responses.push_back(response); });
    server->close(next);
    testing::settleBus();
    QCoreApplication::processEvents();
    // The action comes after the close. The count below stays at 1, the single response from the
    // first part of the test.
    server->invokeAction(next, "snooze_30m");
    testing::settleBus();
    QCoreApplication::processEvents();
    EXPECT_EQ(responses.size(), 1u);
}

TEST_F(DesktopNotificationsTest, ActionsOfOurNotificationsBecomeResponses) {
    FakeNotificationServer server;
    FreedesktopNotificationCenter center;
    std::vector<NotificationResponse> responses;
    center.setResponseHandler([&](const NotificationResponse& r) { responses.push_back(r); });

    auto r = request("window_threshold_A");
    r.content.userInfo = {{"corvane_provider_slug", "claude"}};
    const uint first = deliver(center, server, r).id;
    const uint second = deliver(center, server, request("limit_forecast_B")).id;
    testing::settleBus();  // the Notify replies carry the ids

    server.invokeAction(first, "snooze_1h");
    server.invokeAction(999, "snooze_1h");  // not ours
    server.invokeAction(second, "default");
    ASSERT_TRUE(spinUntil([&] { return responses.size() == 2; }));
    EXPECT_EQ(responses[0],
              (NotificationResponse{"window_threshold_A", "limit_forecast", "snooze_1h", {{"corvane_provider_slug", "claude"}}}));
    EXPECT_EQ(responses[1].requestIdentifier, "limit_forecast_B");
    // The bus key "default" reaches the handler as the client's own constant for a plain click,
    // not as the raw key.
    EXPECT_EQ(responses[1].actionIdentifier, kDefaultNotificationActionIdentifier);
    // A notice whose button was used is withdrawn (the critical ones too,
    // which servers keep on screen), and then forgotten.
    ASSERT_TRUE(spinUntil([&] { return server.closedIds().size() == 2; }));
    // The notices are withdrawn in the order in which they were answered.
    EXPECT_EQ(server.closedIds(), (std::vector<uint>{first, second}));
    // Gives the closed signals that follow the withdrawals time to reach the client before the
    // first notice is answered again.
    testing::settleBus();
    server.invokeAction(first, "open_main");
    testing::settleBus();
    QCoreApplication::processEvents();
    EXPECT_EQ(responses.size(), 2u);

    // One the server closed itself is forgotten as well; another stays answerable.
    const uint third = deliver(center, server, request("limit_forecast_C")).id;
    const uint fourth = deliver(center, server, request("limit_forecast_D")).id;
    testing::settleBus();
    server.close(third);
    // Signals from one connection arrive in the order sent: the close of the third notice comes
    // before its action, and the action on the fourth comes last. A response for the fourth
    // therefore means that the action on the third was already seen.
    server.invokeAction(third, "open_main");
    server.invokeAction(fourth, "open_main");
    ASSERT_TRUE(spinUntil([&] { return responses.size() == 3; }));
    // The wait ends as soon as there are three responses; settling and counting again would show a
    // surplus one.
    testing::settleBus();
    ASSERT_EQ(responses.size(), 3u);
    EXPECT_EQ(responses[2].requestIdentifier, "limit_forecast_D");
}

TEST_F(DesktopNotificationsTest, AuthorisedOnlyWhileAServerAnswers) {
    FreedesktopNotificationCenter center;
    // Stays empty until the callback runs, which tells "no answer yet" from an actual status.
    std::optional<NotificationAuthorizationStatus> status;
    center.getAuthorizationStatus([&](NotificationAuthorizationStatus s) { status = s; });
    ASSERT_TRUE(spinUntil([&] { return status.has_value(); }));
    EXPECT_EQ(*status, NotificationAuthorizationStatus::noServer) << "no server is not a refusal";
    // A server that the bus tried to start but that exited counts as absent. A denied access does
    // not, since there something refused.
    EXPECT_TRUE(FreedesktopNotificationCenter::meansNoServer("org.freedesktop.DBus.Error.Spawn.ChildExited"));
    EXPECT_FALSE(FreedesktopNotificationCenter::meansNoServer("org.freedesktop.DBus.Error.AccessDenied"));

    // The server appears after the client was made and had found none, so the same client has to
    // notice the change.
    FakeNotificationServer server;
    std::optional<bool> granted;
    center.requestAuthorization([&](bool g, std::optional<std::string> error) {
        granted = g;
        EXPECT_FALSE(error);
    });
    ASSERT_TRUE(spinUntil([&] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);
}

// No server: each request is kept and reported as such; a newer one of the
// same notice replaces the one waiting; when a server takes the name, each
// kept request reaches it once and is reported shown.
TEST_F(DesktopNotificationsTest, RequestsWithoutAServerWaitAndArriveOnceOneAppears) {
    FreedesktopNotificationCenter center;
    std::map<std::string, std::vector<DeliveryReport>> reports;
    int stateChanges = 0;
    center.setDeliveryStateHandler([&] { ++stateChanges; });
    const auto send = [&](NotificationRequest r) {
        // The identifier is copied into the handler because the request is gone by the time a
        // report comes. Reports are collected in a list, as one request can get several: first
        // kept, later shown.
        center.add(r, [&reports, id = r.identifier](const DeliveryReport& report) { reports[id].push_back(report); });
    };
    auto budget80 = request("budget_80");
    // Both budget requests carry this key under different identifiers; the key, not the
    // identifier, makes the later one replace the earlier.
    budget80.waitingKey = "budget";
    send(budget80);
    send(request("window_1"));
    // Both must already be waiting, so that the next budget request meets an older one to replace.
    ASSERT_TRUE(spinUntil([&] { return center.waitingRequests() == 2; }));
    auto budget95 = request("budget_95");
    budget95.waitingKey = "budget";
    budget95.content.title = "Budget at 95%";
    send(budget95);
    ASSERT_TRUE(spinUntil([&] { return reports["budget_95"].size() == 1; }));
    // Still two: the 95% request took the place of the 80% one, beside "window_1".
    EXPECT_EQ(center.waitingRequests(), 2u);
    ASSERT_EQ(reports["budget_80"].size(), 1u);
    EXPECT_FALSE(reports["budget_80"][0].shown);
    // Whichever way the bus says there is no server (no name, or a daemon it
    // could start but that could not run) is kept alike.
    const auto& error = reports["budget_80"][0].error;
    // The error text starts with the bus error name, followed by a colon and the message; the part
    // before the first colon is what gets classified. Without a colon the whole text is used.
    EXPECT_TRUE(FreedesktopNotificationCenter::meansNoServer(
        QString::fromStdString(error.substr(0, error.find(':')))))
        << error;
    EXPECT_GT(stateChanges, 0);

    FakeNotificationServer server;
    ASSERT_TRUE(spinUntil([&] { return server.callCount() == 2 && center.waitingRequests() == 0; }));
    testing::settleBus();
    // Counted again after settling, because a request sent twice could arrive just after the wait
    // ended at two.
    ASSERT_EQ(server.callCount(), 2u);
    std::set<QString> summaries;
    for (const auto& call : server.calls()) summaries.insert(call.summary);
    // Compared as a set, so the order in which the kept requests arrive is left open.
    EXPECT_EQ(summaries, (std::set<QString>{"Budget at 95%", "Claude 5h at 81%"}));
    // Each answer comes on its own: wait for both reports, not the one.
    ASSERT_TRUE(spinUntil([&] { return reports["window_1"].size() == 2 && reports["budget_95"].size() == 2; }));
    EXPECT_TRUE(reports["window_1"][1].shown);
    EXPECT_TRUE(reports["budget_95"].back().shown);
    EXPECT_EQ(reports["budget_80"].size(), 1u) << "the replaced request ends without another report";
}

// A request kept across restarts waits in the file (0600); the next
// instance takes it up and shows it once a server appears, then forgets it.
TEST_F(DesktopNotificationsTest, ARequestKeptAcrossRestartsReachesAServerAfterTheRestart) {
    QTemporaryDir dir;
    FreedesktopNotificationCenter::Options options;
    options.waitingFile = dir.filePath("waiting.json").toStdString();
    auto kept = request("notifications_v2_E1_A", "window_threshold");
    // Only a request with this flag goes to the file. The second request below lacks it and ends
    // with its instance, so the two waiting before the restart become one after it.
    kept.keptAcrossRestarts = true;
    kept.content.userInfo = {{"corvane.notifications.v2.event", "E1"}};
    {
        FreedesktopNotificationCenter before(QDBusConnection::sessionBus(), options);
        before.add(kept);
        before.add(request("only_in_memory"));
        ASSERT_TRUE(spinUntil([&] { return before.waitingRequests() == 2; }));
    }
    struct stat info {};
    ASSERT_EQ(::stat(options.waitingFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    FreedesktopNotificationCenter after(QDBusConnection::sessionBus(), options);
    ASSERT_TRUE(spinUntil([&] { return after.waitingRequests() == 1; })) << "the next start finds no server either";
    FakeNotificationServer server;
    ASSERT_TRUE(spinUntil([&] { return server.callCount() == 1 && after.waitingRequests() == 0; }));
    // A file that cannot be opened gives -1, so a missing file is not mistaken for an empty list.
    const auto waitingInFile = [&] {
        QFile file(dir.filePath("waiting.json"));
        if (!file.open(QIODevice::ReadOnly)) return -1;
        return int(QJsonDocument::fromJson(file.readAll()).object().value("waiting").toArray().size());
    };
    // Forgotten once the server's answer is in.
    EXPECT_TRUE(spinUntil([&] { return waitingInFile() == 0; })) << waitingInFile();
    testing::settleBus();
    EXPECT_EQ(server.callCount(), 1u);
    EXPECT_EQ(server.last().summary, "Claude 5h at 81%");
}

TEST_F(DesktopNotificationsTest, FinishingDeliveriesWaitsUntilTheServerHasThem) {
    FakeNotificationServer server;
    FreedesktopNotificationCenter center;
    center.add(request("first"));  // waits for the capabilities
    center.add(request("second"));
    // Must finish by blocking alone, including the request that first needs the server's
    // capabilities. That works here because the fake server answers from its own thread and does
    // not need this one's event loop.
    center.finishDeliveries(std::chrono::seconds(20));
    // No turn of the event loop in between: what a quitting process leaves behind.
    EXPECT_EQ(server.callCount(), 2u);
    EXPECT_EQ(center.queuedRequests(), 0u);
}

}  // namespace
}  // namespace corvane::platform
