// The diagnostics & about page's texts, the widget card's selection summary,
// preview and placeholders, and the inventory's contacted hosts, without a
// display.

#include "shared/settings/DataInventory.h"
#include "shared/settings/DiagnosticsSettings.h"
#include "shared/settings/WidgetGlanceSettings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

using platform::LoginItemStatus;
namespace DiagSettings = DiagnosticsSettings;
namespace W = WidgetGlanceSettings;

// The addresses a release build contacts.
settings::ContactedAddresses releaseAddresses() {
    settings::ContactedAddresses a;
    a.claudeWeb = "https://claude.ai";
    a.chatgpt = "https://chatgpt.com/backend-api/wham";
    // The one address given as a bare host; the host lists must accept it beside full addresses.
    a.openaiAuth = "auth.openai.com";
    a.anthropicApi = "https://api.anthropic.com";
    a.openaiApi = "https://api.openai.com";
    a.openrouter = "https://openrouter.ai";
    a.relay = "https://relay.corvane.app/";
    return a;
}

TEST(DiagnosticsSettingsTest, TheWarningFollowsItsPrecedence) {
    // The flag names the direction of the change that failed: true for turning on, false for
    // turning off.
    const QString failed = DiagSettings::changeFailureMessage(true);
    EXPECT_TRUE(failed.contains(QStringLiteral("could not turn on")));
    EXPECT_TRUE(DiagSettings::changeFailureMessage(false).contains(QStringLiteral("could not turn off")));
    struct Row {
        std::optional<QString> message;
        LoginItemStatus status;
        std::optional<QString> startsWith;  // none: no warning
    };
    // A value outside the four named statuses, to reach the wording for a status that can't be
    // confirmed.
    const auto other = static_cast<LoginItemStatus>(7);
    for (const auto& r : std::vector<Row>{
             {failed, LoginItemStatus::enabled, failed},  // a failure wins over every status
             {failed, LoginItemStatus::notFound, failed},
             {std::nullopt, LoginItemStatus::notRegistered, std::nullopt},
             {std::nullopt, LoginItemStatus::enabled, std::nullopt},
             {std::nullopt, LoginItemStatus::requiresApproval, QStringLiteral("Your desktop needs approval")},
             {std::nullopt, LoginItemStatus::notFound, QStringLiteral("Start at login is unavailable")},
             {std::nullopt, other, QStringLiteral("Start at login status could not be confirmed.")},
         }) {
        // The message is passed along with the status, and where both could give a warning the
        // message must win, even over notFound.
        const auto warning = DiagSettings::startAtLoginWarning(r.message, r.status);
        // Stops the test when only one side has a value; the comparison below dereferences both.
        ASSERT_EQ(warning.has_value(), r.startsWith.has_value()) << int(r.status);
        if (warning) {
            EXPECT_TRUE(warning->startsWith(*r.startsWith)) << warning->toStdString();
        }
    }
}

TEST(DiagnosticsSettingsTest, AboutRowsLinksAndTheFeedbackMail) {
    // No bundle identifier is passed here, which makes the fourth row show its fallback; the call
    // further down passes one and must get it back.
    const auto rows = DiagSettings::versionRows("1.2.0 · build 7", QString::fromUtf8(DiagSettings::coreVersionPlaceholder), std::nullopt);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].value, QStringLiteral("1.2.0 · build 7"));
    EXPECT_EQ(rows[1].value, QStringLiteral("—")) << "until the core answers";
    EXPECT_EQ(rows[2].value, QStringLiteral("v1 · 2026-04-01"));
    EXPECT_EQ(rows[3].value, QStringLiteral("dev.fennory.corvane")) << "no identifier falls back";
    EXPECT_EQ(DiagSettings::versionRows("x", "0.9.1", std::string("dev.example.app"))[3].value, QStringLiteral("dev.example.app"));

    // Only the second row depends on the flag; the first has the same kind of value in any build.
    EXPECT_EQ(DiagSettings::sourceRows(false)[1].value, QStringLiteral("Not configured for this build"));
    EXPECT_NE(DiagSettings::sourceRows(true)[1].value, QStringLiteral("Not configured for this build"));
    EXPECT_EQ(DiagSettings::sourceRows(true)[0].value, QStringLiteral("Corvane private repository"));

    // Unset, unusable or non-web addresses hide their rows.
    const auto links = DiagSettings::linkRows({QStringLiteral("https://maker.example/privacy"), QString(),
                                    QStringLiteral("javascript:alert(1)"), QString()});
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].title, QStringLiteral("Privacy Policy"));
    // The addresses go by position. With the first one empty its row goes, and the other two keep
    // theirs; the empty mailbox at the end adds none.
    EXPECT_EQ(DiagSettings::linkRows({QString(), QStringLiteral("https://maker.example/terms"),
                           QStringLiteral("https://maker.example/help"), QString()})
                  .size(),
              2u);
    EXPECT_TRUE(DiagSettings::linkRows({}).empty());

    const auto mail = DiagSettings::feedbackMailURL(QStringLiteral(" hello@maker.example "));
    ASSERT_TRUE(mail);
    // The outer spaces of the mailbox are gone and the space in the subject is written as %20. The
    // fully encoded form is compared because other forms may show that space decoded.
    EXPECT_EQ(mail->toString(QUrl::FullyEncoded), QStringLiteral("mailto:hello@maker.example?subject=Corvane%20feedback"));
    // Refused are an empty text, one without an at sign, a domain without a dot, a question mark
    // that would add mail headers to the link, and a space inside. feedbackAddress must turn down
    // the same ones, so no offer appears without a working link.
    for (const char* bad : {"", "not an address", "a@b", "x@y.z?cc=evil@example.com", "a b@c.d"}) {
        EXPECT_FALSE(DiagSettings::feedbackMailURL(QString::fromLatin1(bad))) << bad;
        EXPECT_EQ(DiagSettings::feedbackAddress({{}, {}, {}, QString::fromLatin1(bad)}), QString()) << bad;
    }
    // The one setting every feedback offer reads: the build's mailbox, trimmed.
    EXPECT_EQ(DiagSettings::feedbackAddress({{}, {}, {}, QStringLiteral(" hello@maker.example ")}), QStringLiteral("hello@maker.example"));
    // Without an argument the links of the build are used, whatever they hold.
    EXPECT_EQ(DiagSettings::feedbackAddress(), DiagSettings::feedbackAddress(DiagSettings::MakerLinks::build()));
    EXPECT_FALSE(DiagSettings::localFirstStatement().contains(QStringLiteral("macOS")));
}

// The id comes first here but last in make. The defaults describe an ordinary weekly window, so a
// test names only what it is about.
WindowOptionEntity option(const std::string& id, const std::string& slug = "claude-subscription",
                          const std::string& name = "Claude", const std::string& label = "Weekly") {
    return WindowOptionEntity::make(slug, name, label, id);
}

// Gives ids w0, w1 and so on, each with its own provider slug. Keep n at ten or below where order
// matters: ids are compared as text, and "w10" would sort before "w2".
std::vector<WindowOptionEntity> options(int n) {
    std::vector<WindowOptionEntity> out;
    for (int i = 0; i < n; ++i) out.push_back(option("w" + std::to_string(i), "p" + std::to_string(i), "P", "Weekly"));
    return out;
}

TEST(WidgetGlanceSettingsTest, SummaryAndThePreviewOfFiveRows) {
    EXPECT_EQ(W::selectionSummary(0), QStringLiteral("None selected"));
    EXPECT_EQ(W::selectionSummary(1), QStringLiteral("1 window selected"));
    EXPECT_EQ(W::selectionSummary(3), QStringLiteral("3 windows selected"));
    EXPECT_EQ(W::refreshIntervalText(30), QStringLiteral("30 min"));

    SurfacePreferences preferences;
    auto seven = options(7);
    // The default preferences hold no selection at all, which isn't the same as a selection that
    // hides everything.
    const auto keys = W::selectedWindowKeys(preferences, seven);
    ASSERT_EQ(keys.size(), 7u) << "without a stored selection every window counts";
    // Runs the whole chain the card uses: keys, options, configuration, lines. Seven windows over
    // five rows leave two for the "more" line.
    auto lines = W::previewLines(W::previewConfiguration(preferences, W::selectedWindowOptions(seven, keys), dateNow()));
    EXPECT_EQ(lines.rows.size(), 5u);
    EXPECT_EQ(lines.more, std::optional<QString>(QStringLiteral("+2 more")));
    EXPECT_FALSE(lines.rotation) << "rotation is off";

    // Exactly full: the fifth window still fits, so there is neither an overflow nor a "+0 more"
    // line.
    auto five = options(5);
    lines = W::previewLines(W::previewConfiguration(preferences, five, dateNow()));
    EXPECT_EQ(lines.rows.size(), 5u);
    EXPECT_FALSE(lines.more);
    EXPECT_FALSE(lines.rotation);

    // A stored selection orders and hides.
    preferences.windowSelection = WindowDisplaySelection({"w6", "w2"}, {"w0"}, {}, {});
    // The ordered ids w6 and w2 come first, the hidden w0 drops out, and the ids the selection
    // doesn't mention follow in their usual order.
    EXPECT_EQ(W::selectedWindowKeys(preferences, seven),
              (std::vector<std::string>{"w6", "w2", "w1", "w3", "w4", "w5"}));
}

TEST(WidgetGlanceSettingsTest, TheRotationLineOnlyWithRotationNoSelectionManualSortAndOverflow) {
    // One combination of the conditions and whether the rotation line is expected for it.
    struct Row {
        bool rotate;
        bool storedSelection;
        const char* sortMode;
        int windows;
        bool shows;
    };
    // The first row meets all conditions. Each later row breaks just one: rotation off, a stored
    // selection, another sort mode, then five and three windows, which leave no overflow.
    for (const auto& r : std::vector<Row>{{true, false, "manual", 7, true},
                                          {false, false, "manual", 7, false},
                                          {true, true, "manual", 7, false},
                                          {true, false, "highest_usage", 7, false},
                                          {true, false, "manual", 5, false},
                                          {true, false, "manual", 3, false}}) {
        SurfacePreferences p;
        p.rotateLimits = r.rotate;
        p.widgetSortModeRawValue = r.sortMode;
        // An empty selection hides nothing and orders nothing, yet it counts as stored, and that
        // alone must stop the rotation.
        if (r.storedSelection) p.windowSelection = WindowDisplaySelection();
        const auto all = options(r.windows);
        const auto lines =
            W::previewLines(W::previewConfiguration(p, W::selectedWindowOptions(all, W::selectedWindowKeys(p, all)), dateNow()));
        // Prints the four inputs on failure, since the rows have no names.
        EXPECT_EQ(lines.rotation.has_value(), r.shows) << r.rotate << r.storedSelection << r.sortMode << r.windows;
        if (lines.rotation) {
            EXPECT_EQ(*lines.rotation, QStringLiteral("Rotating: every refresh shows a different slice of the list."));
        }
    }
}

TEST(WidgetGlanceSettingsTest, RowTitlesPlaceholdersAndSortChoices) {
    // The subscription by its display name, its Codex scope named once.
    const auto codexWeekly = option("codex|weekly", "chatgpt-subscription", "OpenAI", "Codex weekly");
    // The provider label and the window label are joined with a space; "Codex" belongs to the
    // window and appears once.
    EXPECT_EQ(W::rowTitle(codexWeekly), "OpenAI Codex weekly");
    EXPECT_EQ(W::rowTitle(option("c", "chatgpt-subscription", "OpenAI", "Codex")), "OpenAI Codex");
    // An empty window label adds neither a trailing space nor a placeholder.
    EXPECT_EQ(W::rowTitle(option("f", "openai-api", "OpenAI API", "")), "OpenAI API");
    EXPECT_EQ(W::rowTitle(option("d", "claude-subscription", "Claude", "")), "Claude");
    // The label repeats the provider in other letter case, so only the provider's own spelling is
    // kept.
    EXPECT_EQ(W::rowTitle(option("e", "claude-subscription", "Claude", "claude")), "Claude");

    // Ids no option lists get placeholders; the later of two equal ids wins.
    const auto picked = W::selectedWindowOptions(
        {option("a", "x", "First"), option("a", "y", "Second")}, {"a", "no-bar", "", "claude-subscription|weekly"});
    // Four keys give four entries, the empty key included, so positions in the result match
    // positions in the key list.
    ASSERT_EQ(picked.size(), 4u);
    EXPECT_EQ(picked[0].providerSlug, "y");
    // An id without a bar can't name a provider, so the whole id becomes the window label under
    // the app's own name.
    EXPECT_EQ(picked[1].providerName, "Corvane");
    EXPECT_EQ(picked[1].windowLabel, "no-bar");
    // The empty id has nothing to show and gets a general word as its label.
    EXPECT_EQ(picked[2].windowLabel, "Window");
    // With a bar in the id, the part before it is taken as the provider slug. The window key stays
    // unset even though the id has a second part.
    EXPECT_EQ(picked[3].providerSlug, "claude-subscription");
    EXPECT_FALSE(picked[3].windowKey);

    // Uses the long form of make, with a window key and a length: 604800 seconds are seven days,
    // and they must arrive in the catalogue entry.
    const auto catalog = W::windowCatalog({WindowOptionEntity::make("s", "S", "Weekly", "s|w", "weekly", 604800)});
    ASSERT_EQ(catalog.size(), 1u);
    EXPECT_EQ(catalog[0].id, "s|w");
    EXPECT_EQ(catalog[0].durationSeconds, std::optional<std::int64_t>(604800));

    QStringList titles;
    for (const auto& c : W::sortChoices()) titles << c.title;
    // Compares the list as a whole, so a changed order of the choices fails as well as a changed
    // title.
    EXPECT_EQ(titles, (QStringList{"My order", "Highest usage first", "Fastest pace", "Recently changed usage first",
                                   "Next reset"}));
}

// The page's fixed statements: every card with its bullets in order, the
// two endpoint groups, hosts taken from the addresses as code spans, the
// crash folder named, and nothing that holds only on another platform.
TEST(DataInventoryTest, TheFixedStatementsNameThisBuildsHostsAndFolders) {
    // A copy that can be changed: the end of the test clears two of its addresses and builds the
    // statements again.
    settings::ContactedAddresses a = releaseAddresses();
    const auto s = settings::inventoryStatements(a, QStringLiteral("/home/u/.local/share/x/crashes"));
    EXPECT_EQ(s.title, QStringLiteral("Data Inventory"));
    struct Card {
        // Refers into the statements held by s, so s has to live as long as the table below.
        const settings::InventoryCard& card;
        const char* title;
        std::size_t bullets;
        // Counted from 0 in the card's bullets: 1 means the second bullet is the group.
        int groupAt;  // the endpoint group's place, -1 for none
        std::size_t endpoints;
    };
    const Card cards[] = {
        {s.noInferenceProxy, "No inference proxy", 1, -1, 0},
        {s.principles, "Principles", 5, -1, 0},
        {s.localReads, "Local reads", 2, 1, 3},
        {s.notSeen, "What Corvane does NOT see", 6, 2, 2},
        {s.localWrites, "Local writes", 4, -1, 0},
        {s.outbound, "Outbound connections", 5, -1, 0},
    };
    // Gathers the page's texts for the search for foreign terms further down; the loop adds
    // bullets and endpoints to it.
    QStringList all{s.introduction, s.keyringTitle, s.readAttributes, s.closingNote};
    for (const Card& c : cards) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.card.title, QString::fromUtf8(c.title));
        // Has to stop the test on a mismatch, because the checks after the loop reach into bullets
        // by fixed position.
        ASSERT_EQ(c.card.bullets.size(), c.bullets);
        for (std::size_t i = 0; i < c.card.bullets.size(); ++i) {
            const auto& b = c.card.bullets[i];
            // Every bullet is checked, not just the expected one, so a second group in a card
            // fails too.
            EXPECT_EQ(b.isGroup(), static_cast<int>(i) == c.groupAt) << i;
            if (b.isGroup()) {
                EXPECT_EQ(b.text, QStringLiteral("Technical endpoints"));
                EXPECT_EQ(b.endpoints.size(), c.endpoints);
            }
            all << b.text;
            for (const auto& e : b.endpoints) all << e;
        }
    }
    EXPECT_EQ(s.localReads.bullets[1].endpoints[0], QStringLiteral("Claude.ai usage endpoint for subscription window state."));
    // Endpoints keep a path beside the service name, unlike the outbound bullets, which name bare
    // hosts.
    EXPECT_EQ(s.notSeen.bullets[2].endpoints,
              (std::vector<QString>{QStringLiteral("Claude.ai: /usage"), QStringLiteral("OpenAI: /backend-api/wham/usage")}));
    EXPECT_TRUE(s.notSeen.bullets[1].text.startsWith(QStringLiteral("No conversation history from claude.ai or chatgpt.com.")));
    EXPECT_EQ(s.keyringTitle, QStringLiteral("Keyring entries (service id: dev.fennory.corvane)"));
    EXPECT_TRUE(s.outbound.bullets[0].text.startsWith(
        QStringLiteral("Subscription usage: `claude.ai`, `chatgpt.com` and `auth.openai.com` during")));
    EXPECT_TRUE(s.outbound.bullets[1].text.startsWith(
        QStringLiteral("API spend: `api.anthropic.com`, `api.openai.com` and `openrouter.ai` for")));
    const QString sync = s.outbound.bullets[2].text;
    for (const char* part : {"`relay.corvane.app`", "account identifier", "desktop fingerprint", "APNs/FCM push token"})
        EXPECT_TRUE(sync.contains(QLatin1String(part))) << part;
    // The folder is the one passed in above, so the page names the real place and not a fixed
    // text.
    EXPECT_TRUE(s.localWrites.bullets[3].text.contains(QStringLiteral("`/home/u/.local/share/x/crashes`")));
    const QString joined = all.join('\n');
    // Searched over all texts joined together, so a term is found in whichever card it turns up.
    for (const char* elsewhere : {"macOS", "~/Library", "Application Support", "kSec", "iCloud", "UserDefaults",
                                  "no longer reads local"})
        EXPECT_FALSE(joined.contains(QLatin1String(elsewhere))) << elsewhere;

    // A connector left without an address is left out of its list.
    a.openaiAuth.clear();
    a.chatgpt.clear();
    // With two of three addresses gone the list has one name, and neither a comma nor an "and" may
    // be left behind.
    EXPECT_TRUE(settings::inventoryStatements(a, {}).outbound.bullets[0].text.startsWith(
        QStringLiteral("Subscription usage: `claude.ai` during")));
}

TEST(DataInventoryTest, ContactedHostsOncePerHostWithTheRelayAndCrashState) {
    settings::ContactedAddresses a = releaseAddresses();
    // Lies on the same host as the relay, so both uses must share one row.
    a.priceCatalogue = "https://relay.corvane.app/v1/pricing/catalog";
    a.statusPages = {"https://status.anthropic.com/api/v2/summary.json", ""};
    auto rows = settings::contactedHostRows(a);
    // Looks into rows by reference, so after rows is filled again below it searches the new list.
    // Iterators it returned before that are no longer valid.
    auto find = [&](const char* title) {
        return std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.title == QLatin1String(title); });
    };
    for (const char* host : {"claude.ai", "chatgpt.com", "auth.openai.com", "api.anthropic.com", "api.openai.com",
                             "openrouter.ai", "relay.corvane.app", "status.anthropic.com"})
        EXPECT_NE(find(host), rows.end()) << host;
    // Two addresses name this host, the relay and the price table; the row appears once and its
    // detail mentions both.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.title == "relay.corvane.app"; }), 1);
    EXPECT_TRUE(find("relay.corvane.app")->detail.contains(QStringLiteral("Price table")));
    for (const char* part : {"account identifier", "desktop fingerprint", "push token"})
        EXPECT_TRUE(find("relay.corvane.app")->detail.contains(QLatin1String(part))) << part;
    // Without a crash address the row is titled by its subject instead of a host, and says that
    // nothing is sent.
    EXPECT_NE(find("Crash reports"), rows.end());
    EXPECT_TRUE(find("Crash reports")->detail.contains(QStringLiteral("nothing is sent")));

    // Turning the relay off doesn't remove its row; the detail says so instead.
    a.relayEnabled = false;
    a.crashReports = "https://crash.maker.example/api/1/envelope/";
    rows = settings::contactedHostRows(a);
    EXPECT_TRUE(find("relay.corvane.app")->detail.contains(QStringLiteral("turned off")));
    // Once a crash address is set, the row titled by subject gives way to one titled by the host.
    EXPECT_EQ(find("Crash reports"), rows.end());
    EXPECT_NE(find("crash.maker.example"), rows.end());
    for (const auto& r : rows) EXPECT_FALSE(r.detail.contains(QStringLiteral("~/Library"))) << r.title.toStdString();
}

}  // namespace
}  // namespace corvane
