#include "platform/qt/notifications/desktop_notifications.h"
#include "platform/qt/notifications/tests/fake_notification_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

using testing::FakeNotificationServer;
using testing::spinUntil;

class DesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ensureApplication(); }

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
        const auto before = server.callCount();
        center.add(r);
        EXPECT_TRUE(spinUntil([&] { return server.callCount() == before + 1; }));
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
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.summary, "Claude 5h at 81%");
    EXPECT_EQ(call.body, "Resets at 14:00");
    EXPECT_EQ(call.actions, (QStringList{"default", "", "snooze_1h", "Snooze 1h", "open_main", "Open Corvane"}));
    EXPECT_EQ(call.hints.value("desktop-entry").toString(), "dev.fennory.corvane");
    EXPECT_EQ(call.urgency(), 1u);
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
        FakeNotificationServer plain({"body"});
        FreedesktopNotificationCenter center;
        EXPECT_EQ(deliver(center, plain, r).body, "<b>spend</b> & more");
    }
    FakeNotificationServer markup({"body", "body-markup"});
    FreedesktopNotificationCenter center;
    const auto call = deliver(center, markup, r);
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
    auto server = std::make_unique<FakeNotificationServer>();
    auto r = request("window_reset_reminder_A", "window_reset_reminder");
    r.content.userInfo = {{"corvane_provider_slug", "claude"}};
    uint shown = 0;
    {
        FreedesktopNotificationCenter before(QDBusConnection::sessionBus(), options);
        shown = deliver(before, *server, r).id;
        before.finishDeliveries(std::chrono::seconds(20));
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The remembered entry, as the first instance wrote it.
    QFile stored(QString::fromStdString(file.string()));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    auto document = QJsonDocument::fromJson(stored.readAll()).object();
    stored.close();
    auto entries = document.value("shown").toArray();
    ASSERT_EQ(entries.size(), 1);

    std::vector<NotificationResponse> responses;
    auto after = std::make_unique<FreedesktopNotificationCenter>(QDBusConnection::sessionBus(), options);
    after->setResponseHandler([&](const NotificationResponse& response) { responses.push_back(response); });
    server->invokeAction(shown, "snooze_30m");
    ASSERT_TRUE(spinUntil([&] { return responses.size() == 1; }));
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
    entry.insert("pid", double(::getppid()));
    entries[0] = entry;
    document.insert("shown", entries);
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stored.write(QJsonDocument(document).toJson());
    stored.close();
    server->invokeAction(shown, "open_provider");
    testing::settleBus();
    QCoreApplication::processEvents();
    EXPECT_EQ(responses.size(), 1u);
    entry.insert("pid", double(::getpid()));
    entries[0] = entry;
    document.insert("shown", entries);
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stored.write(QJsonDocument(document).toJson());
    stored.close();

    // A new server numbers its notices afresh: the old id is not its notice.
    server.reset();
    testing::settleBus();
    server = std::make_unique<FakeNotificationServer>();
    testing::settleBus();
    server->invokeAction(shown, "open_provider");
    testing::settleBus();
    QCoreApplication::processEvents();
    EXPECT_EQ(responses.size(), 1u);

    // A notice closed on screen is forgotten in the file too.
    const uint next = deliver(*after, *server, request("window_reset_reminder_B", "window_reset_reminder")).id;
    after->finishDeliveries(std::chrono::seconds(20));
    after = std::make_unique<FreedesktopNotificationCenter>(QDBusConnection::sessionBus(), options);
    after->setResponseHandler([&](const NotificationResponse& response) { responses.push_back(response); });
    server->close(next);
    testing::settleBus();
    QCoreApplication::processEvents();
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
    EXPECT_EQ(responses[1].actionIdentifier, kDefaultNotificationActionIdentifier);
    // A notice whose button was used is withdrawn (the critical ones too,
    // which servers keep on screen), and then forgotten.
    ASSERT_TRUE(spinUntil([&] { return server.closedIds().size() == 2; }));
    EXPECT_EQ(server.closedIds(), (std::vector<uint>{first, second}));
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
    server.invokeAction(third, "open_main");
    server.invokeAction(fourth, "open_main");
    ASSERT_TRUE(spinUntil([&] { return responses.size() == 3; }));
    testing::settleBus();
    ASSERT_EQ(responses.size(), 3u);
    EXPECT_EQ(responses[2].requestIdentifier, "limit_forecast_D");
}

TEST_F(DesktopNotificationsTest, AuthorisedOnlyWhileAServerAnswers) {
    FreedesktopNotificationCenter center;
    std::optional<NotificationAuthorizationStatus> status;
    center.getAuthorizationStatus([&](NotificationAuthorizationStatus s) { status = s; });
    ASSERT_TRUE(spinUntil([&] { return status.has_value(); }));
    EXPECT_EQ(*status, NotificationAuthorizationStatus::denied);

    FakeNotificationServer server;
    std::optional<bool> granted;
    center.requestAuthorization([&](bool g, std::optional<std::string> error) {
        granted = g;
        EXPECT_FALSE(error);
    });
    ASSERT_TRUE(spinUntil([&] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);
}

TEST_F(DesktopNotificationsTest, RequestsWithoutAServerAreDroppedAndLaterOnesArrive) {
    FreedesktopNotificationCenter center;
    center.add(request("lost_1"));
    ASSERT_TRUE(spinUntil([&] { return center.queuedRequests() == 0; }));
    // The bus may try to start a desktop server for the lost Notify and hand
    // it to whoever takes the name next; it must have its answer first.
    center.finishDeliveries(std::chrono::seconds(20));
    testing::settleBus();

    FakeNotificationServer server;
    EXPECT_EQ(deliver(center, server, request("kept_2")).summary, "Claude 5h at 81%");
    EXPECT_EQ(server.callCount(), 1u);
}

TEST_F(DesktopNotificationsTest, FinishingDeliveriesWaitsUntilTheServerHasThem) {
    FakeNotificationServer server;
    FreedesktopNotificationCenter center;
    center.add(request("first"));  // waits for the capabilities
    center.add(request("second"));
    center.finishDeliveries(std::chrono::seconds(20));
    // No turn of the event loop in between: what a quitting process leaves behind.
    EXPECT_EQ(server.callCount(), 2u);
    EXPECT_EQ(center.queuedRequests(), 0u);
}

}  // namespace
}  // namespace corvane::platform
