#include "app/DeepLinks.h"
#include "app/tests/app_test_support.h"
#include "testing/test_root.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Kind = CorvaneDeepLinkRoute::Kind;
using Route = CorvaneDeepLinkRoute;

// A link that must be refused has nullopt as its expected route.
struct ParseCase {
    const char* link;
    std::optional<Route> expected;
};

TEST(DeepLinkParse, Table) {
    // Scheme, fixed names and screen values ignore case, but a slug keeps its own and loses the
    // spaces around it; a blank one is refused. Only detail=0 turns the detail off, so
    // detail=false still opens it. Two screen values make the link invalid, whereas a screen
    // without a value is passed over.
    const std::vector<ParseCase> cases{
        {"CORVANE://Overview", Route::of(Kind::overview)},
        {"corvane://overview/", std::nullopt},
        {"corvane:overview", std::nullopt},
        {"other://open?screen=overview", std::nullopt},
        {"corvane://settings", Route::of(Kind::settings)},
        {"corvane://settings/x", std::nullopt},
        {"corvane://widget/custom-windows", Route::of(Kind::widgetCustomWindows)},
        {"corvane://widget", std::nullopt},
        {"corvane://widget/other", std::nullopt},
        {"corvane://open", std::nullopt},
        {"corvane://open?slug=x", std::nullopt},
        {"corvane://open/x?screen=overview", std::nullopt},
        {"corvane://open?SCREEN=Providers", Route::of(Kind::providers)},
        {"corvane://open?screen=overview", Route::of(Kind::overview)},
        {"corvane://open?screen=history", Route::of(Kind::history)},
        {"corvane://history", std::nullopt},
        {"corvane://open?screen=provider&slug=%20claude-subscription%20",
         Route::provider("claude-subscription", true)},
        {"corvane://open?screen=provider&slug=%20claude-subscription%20&detail=0",
         Route::provider("claude-subscription", false)},
        {"corvane://open?screen=provider&slug=claude-subscription&detail=false",
         Route::provider("claude-subscription", true)},
        {"corvane://open?screen=provider&slug=Mixed-Case", Route::provider("Mixed-Case", true)},
        {"corvane://open?screen=provider&slug=%20", std::nullopt},
        {"corvane://open?screen=provider", std::nullopt},
        {"corvane://open?screen=customize", Route::of(Kind::widgetCustomWindows)},
        {"corvane://open?screen=customize&scope=widget", Route::of(Kind::widgetCustomWindows)},
        {"corvane://open?screen=customize&scope=OVERVIEW", Route::of(Kind::overviewCustomizeWindows)},
        {"corvane://open?screen=overview&screen=settings", std::nullopt},
        {"corvane://open?screen=providers&screen", Route::of(Kind::providers)},
        {"corvane://open?screen&screen=providers", Route::of(Kind::providers)},
        {"not a url at all", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Route::parse(QString::fromUtf8(c.link)), c.expected) << c.link;
    }
}

TEST(DeepLinkParse, FixedLinksParseToTheirRoutes) {
    EXPECT_EQ(Route::parse(Route::overviewURL()), Route::of(Kind::overview));
    EXPECT_EQ(Route::parse(Route::providersURL()), Route::of(Kind::providers));
    EXPECT_EQ(Route::parse(Route::settingsURL()), Route::of(Kind::settings));
    EXPECT_EQ(Route::parse(Route::widgetCustomizeURL()), Route::of(Kind::widgetCustomWindows));
    EXPECT_EQ(Route::parse(Route::overviewCustomizeURL()), Route::of(Kind::overviewCustomizeWindows));
}

TEST(DeepLinkParse, ProviderLinkRoundTripsAwkwardSlugs) {
    // Each slug holds something a link gives a meaning to. Unescaped, "a&screen=settings" would
    // add a second screen value, which the table above refuses, and the "#" in the last would cut
    // the slug short at a fragment.
    for (const QString& slug : {QStringLiteral("x y"), QStringLiteral("a&screen=settings"), QStringLiteral("zażółć"),
                               QStringLiteral("50%+off#1")}) {
        const QUrl url = Route::providerURL(slug);
        EXPECT_EQ(Route::parse(url), Route::provider(slug, true)) << url.toString().toStdString();
    }
}

// The comparisons in the tests above rest on this equality: if it ignored the slug or the detail,
// wrong routes would pass there.
TEST(DeepLinkRoute, EqualityComparesSlugAndDetailOnlyForProviders) {
    EXPECT_EQ(Route::provider("a", true), Route::provider("a", true));
    EXPECT_NE(Route::provider("a", true), Route::provider("a", false));
    EXPECT_NE(Route::provider("a", true), Route::provider("b", true));
    EXPECT_NE(Route::of(Kind::overview), Route::of(Kind::settings));
}

class DeepLinkRouterTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        test::application();
    }
    // Opens the defaults and syncs before reading, so it sees what the router stored through its
    // own handle. With nothing stored it returns an empty string, which matches no section.
    QString storedSelection() {
        auto defaults = CorvaneStorageContext::current().standardDefaults();
        defaults.sync();
        return defaults.stringValue(QString::fromLatin1(kMainSelectionKey), QString());
    }
};

TEST_F(DeepLinkRouterTest, ConsumingAnOlderRequestKeepsTheNewerOne) {
    auto& router = CorvaneDeepLinkRouter::shared();
    // The same slug is asked for twice on purpose: the id is then all that tells the two requests
    // apart.
    router.requestProviderDetail("claude-subscription");
    const QUuid older = router.providerDetailRequest()->id;
    router.requestProviderDetail("claude-subscription");
    const QUuid newer = router.providerDetailRequest()->id;
    ASSERT_NE(older, newer);
    // Models a screen that finishes with the first request after the second has come in; the late
    // call must not swallow the newer one.
    router.consumeProviderDetailRequest(older);
    ASSERT_TRUE(router.providerDetailRequest());
    EXPECT_EQ(router.providerDetailRequest()->id, newer);
    // Also clears the shared router, so no detail request from here is pending when the next test
    // expects none.
    router.consumeProviderDetailRequest(newer);
    EXPECT_FALSE(router.providerDetailRequest());

    // The same rule for the Overview's request, which is an id with no slug.
    router.requestOverviewCustomize();
    const QUuid first = *router.overviewCustomizeRequestID();
    router.requestOverviewCustomize();
    router.consumeOverviewCustomizeRequest(first);
    EXPECT_TRUE(router.overviewCustomizeRequestID());
}

TEST_F(DeepLinkRouterTest, ApplyingRoutesWritesTheSectionAndIssuesRequests) {
    auto& router = CorvaneDeepLinkRouter::shared();
    struct Case {
        Route route;
        const char* section;
    };
    // Holds the routes that should change the section and no more. The provider route has its
    // detail off, so it leads to the list of providers without a sheet.
    const std::vector<Case> cases{
        {Route::of(Kind::overview), "overview"},
        {Route::of(Kind::providers), "providers"},
        {Route::provider("p", false), "providers"},
        {Route::of(Kind::settings), "settings"},
        {Route::of(Kind::history), "history"},
    };
    for (const auto& c : cases) {
        router.apply(c.route);
        // Read back after each route, so a section left by the route before would show as a
        // mismatch.
        EXPECT_EQ(storedSelection(), QString::fromLatin1(c.section));
    }
    EXPECT_FALSE(router.providerDetailRequest()) << "detail=0 opens no sheet";

    // The same kind of route with the detail on: now a request must be waiting, and it carries the
    // slug.
    router.apply(Route::provider("gemini-subscription", true));
    ASSERT_TRUE(router.providerDetailRequest());
    EXPECT_EQ(router.providerDetailRequest()->slug, QStringLiteral("gemini-subscription"));

    // Customizing leads to two places: the widget's windows are chosen in the settings, the
    // Overview's on the Overview itself. Each stores its section and leaves a request of its own.
    router.apply(Route::of(Kind::widgetCustomWindows));
    EXPECT_EQ(storedSelection(), QStringLiteral("settings"));
    EXPECT_TRUE(router.customWindowsPickerRequestID());

    router.apply(Route::of(Kind::overviewCustomizeWindows));
    EXPECT_EQ(storedSelection(), QStringLiteral("overview"));
    EXPECT_TRUE(router.overviewCustomizeRequestID());
}

TEST(CorvaneLinksTest, MailLinkHasNoRecipientSubjectAndBody) {
    const auto url = CorvaneLinks::emailURL(QStringLiteral("Corvane for iPhone"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(url->path().isEmpty());
    const QString text = url->toString(QUrl::FullyEncoded);
    // The "?" straight after "mailto:" is the missing recipient. Spaces must be %20, because a
    // mail link does not read "+" as a space.
    EXPECT_TRUE(text.startsWith(QStringLiteral("mailto:?subject=Corvane%20for%20iPhone&body="))) << text.toStdString();
    // Skips the five characters of "body=" and decodes the rest once, which gives the text as the
    // mail program would show it.
    const QString body = QUrl::fromPercentEncoding(text.mid(text.indexOf(QStringLiteral("body=")) + 5).toUtf8());
    EXPECT_TRUE(body.startsWith(QStringLiteral("Download Corvane here: ")));
    // The download link has to come last, in its encoded form, with nothing after it.
    EXPECT_TRUE(body.endsWith(CorvaneLinks::downloadLanding().toString(QUrl::FullyEncoded)));
}

}  // namespace
}  // namespace corvane
