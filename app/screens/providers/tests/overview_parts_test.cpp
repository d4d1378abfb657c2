// The local coding-assistant card and the vendor incident marks, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>

#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include "app/screens/providers/ClaudeCodeLocalCard.h"
#include "app/screens/providers/ProviderStatusIncidentView.h"
#include "shared/kitwidgets/PlainToolTip.h"
#include "testing/english_locale.h"
#include "testing/event_wait.h"

namespace corvane {
namespace {

void ensureApp() {
    static int argc = 1;
    static char name[] = "providers_screen_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

void spin(const std::function<bool()>& done) {
    testing::runEventsUntil(done, std::chrono::seconds(10));
}

ClaudeCodeLocalUsage sevenModels() {
    ClaudeCodeLocalUsage u{};
    u.available = true;
    u.totalInputTokens = 1'400'000;
    u.totalOutputTokens = 100'000;
    u.totalApiEquivalentUsd = 123.4;
    for (int i = 0; i < 7; ++i) {
        LocalModelUsage m{};
        m.model = i == 0 ? "claude-opus-4-1" : "claude-model-" + std::to_string(i);
        m.inputTokens = 1000u * (7 - i);
        m.outputTokens = 0;
        if (i != 1) m.apiEquivalentUsd = 1.5;
        u.perModel.push_back(m);
    }
    return u;
}

TEST(ClaudeCodeLocalCardTest, LoadsOnceOffTheGuiThreadAndShowsFiveRows) {
    const testing::ScopedEnglishLocale english;
    ensureApp();
    std::atomic<int> calls{0};
    std::atomic<bool> offMain{false};
    const auto mainThread = std::this_thread::get_id();
    ClaudeCodeLocalCard card(
        [&](std::uint32_t days) {
            EXPECT_EQ(days, 30u);
            ++calls;
            offMain = std::this_thread::get_id() != mainThread;
            return sevenModels();
        },
        nullptr);
    bool loaded = false;
    QObject::connect(&card, &ClaudeCodeLocalCard::loaded, [&] { loaded = true; });
    card.show();
    spin([&] { return loaded; });
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(offMain);
    EXPECT_TRUE(card.surface()->isVisible());
    QStringList models;
    for (auto* l : card.findChildren<QLabel*>(QStringLiteral("localModel"))) models << l->text();
    EXPECT_EQ(models.size(), 5);
    EXPECT_EQ(models.value(0), QStringLiteral("opus-4-1"));
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("localTotal"))->text(), QStringLiteral("$123"));
    EXPECT_TRUE(card.findChild<QLabel*>(QStringLiteral("localSubtitle"))->text().endsWith(QStringLiteral("1.5M tokens")));

    // Coming on screen again does not load again.
    card.hide();
    card.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls.load(), 1);
}

TEST(ClaudeCodeLocalCardTest, NoLogsDrawNothing) {
    ensureApp();
    for (bool available : {false, true}) {
        ClaudeCodeLocalCard card([available](std::uint32_t) {
            ClaudeCodeLocalUsage u{};
            u.available = available;  // available but no model: still nothing
            u.message = "no logs";
            return u;
        }, nullptr);
        bool loaded = false;
        QObject::connect(&card, &ClaudeCodeLocalCard::loaded, [&] { loaded = true; });
        card.show();
        spin([&] { return loaded; });
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(card.surface()->isVisible());
        EXPECT_EQ(card.sizeHint().height(), 0);
    }
}

class CannedTransport final : public ProviderStatusTransport {
public:
    std::map<std::string, Result> replies;
    void fetch(const std::string& url, std::function<void(Result)> done) override { done(replies[url]); }
};

// The help shows the vendor's words as written: no entity, no markup.
TEST(ProviderStatusIncidentViewTest, MarksOnlyIncidentsAndShowsTheWordsAsWritten) {
    ensureApp();
    const std::vector<std::string> descriptions = {"<b>x</b>", "Errors & \"slow\" replies", "a < b and c > d",
                                                   "Partial outage", "Tom&Jerry's API"};
    for (const auto& description : descriptions) {
        auto transport = std::make_shared<CannedTransport>();
        const std::string escaped = nlohmann::json(description).dump();
        transport->replies["anthropic"] = {R"({"status":{"indicator":"minor","description":)" + escaped + "}}", ""};
        transport->replies["openAI"] = {R"({"status":{"indicator":"none","description":"All good"}})", ""};
        ProviderStatusService service(transport, [](ProviderStatusFeed f) { return provider_status::rawValue(f); });
        ProviderStatusIncidentView view(service, {ProviderStatusFeed::anthropic, ProviderStatusFeed::openAI});
        EXPECT_TRUE(view.marks().empty());
        EXPECT_TRUE(view.isHidden());

        bool done = false;
        service.refreshIfNeeded(dateNow(), [&] { done = true; });
        spin([&] { return done; });
        ASSERT_EQ(view.marks().size(), 1u) << description;
        QLabel* mark = view.marks()[0];
        EXPECT_FALSE(mark->pixmap().isNull());
        const QString written = QStringLiteral("Anthropic: ") + QString::fromStdString(description);
        EXPECT_EQ(shownToolTipText(mark->toolTip()), written) << mark->toolTip().toStdString();
        EXPECT_EQ(mark->accessibleName(), QStringLiteral("Anthropic status: ") + QString::fromStdString(description));

        view.setFeeds({});
        EXPECT_TRUE(view.marks().empty());
    }
}

}  // namespace
}  // namespace corvane
