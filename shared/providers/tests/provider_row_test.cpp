// Status line, error texts and render signature of a provider row.
#include "shared/providers/ProviderRowModel.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QDateTime>

#include "testing/english_locale.h"

namespace corvane::provider_row {
namespace {

// The slug follows the kind, so the rows use slugs the connectors know, and the price counts as
// confirmed unless a test changes its source.
Provider make(ProviderKind kind, const std::string& name = "P") {
    ProviderInit init;
    init.kind = kind;
    init.displayName = name;
    init.slug = kind == ProviderKind::api ? "openai-api" : "claude-subscription";
    init.monthlyPriceSource = MonthlyPriceSource::userConfirmed;
    return Provider(init);
}

// The row says of a stored error what every other surface says of it
// (ProviderFailure); a few stored texts of each family.
TEST(ProviderErrorText, TheRowUsesTheOneFailureWording) {
    testing::ScopedEnglishLocale english;
    // The first text is information, not a failure, and passes through unchanged. "AUTH EXPIRED"
    // shows that case is ignored. "auth insufficient or expired" also contains "expired" but must
    // not be read as an expired sign-in. "server said 503" matches no family, as a bare number is
    // not enough, and gets the general wording.
    struct Case {
        const char* raw;
        const char* shown;
    } cases[] = {
        {"OpenRouter account-lifetime usage: $4.20", "OpenRouter account-lifetime usage: $4.20"},
        {"AUTH EXPIRED", "Sign-in expired — reconnect."},
        {"auth insufficient or expired — reconnect X with a billing/admin key",
         "The provider refused the key — reconnect with a billing or admin key."},
        {"auth rejected — X refused the key (HTTP 401); reconnect X with a valid billing/admin key",
         "The provider rejected the key (HTTP 401) — paste a valid key."},
        {"HTTP 403", "The key works but lacks billing permission (HTTP 403) — use a billing or admin key."},
        {"provider unavailable (5xx)",
         "The provider's service failed (HTTP 5xx) — Corvane tries again at the next refresh."},
        {"Network issue — will retry automatically.", "Could not reach the provider — check your connection, then refresh."},
        {"server said 503", "Needs attention — reconnect or check provider settings."},
    };
    // The texts hold em dashes in UTF-8, so both sides go through fromUtf8.
    for (const auto& c : cases) EXPECT_EQ(errorText(QString::fromUtf8(c.raw)), QString::fromUtf8(c.shown)) << c.raw;
}

// Sets several reasons at once and removes them one by one, so each expectation shows which one
// wins: switched off, then the beta reason, then the error, then the note, then the default text.
TEST(ProviderStatusLine, Precedence) {
    Provider p = make(ProviderKind::subscription);
    p.betaReason = ProviderBetaReason::noConnectorYet;
    p.claudeAiUsageError = "auth expired: session/cookie/token expired — reconnect from Providers";
    p.enabled = false;
    EXPECT_EQ(statusLine(p, false), std::nullopt);
    p.enabled = true;
    EXPECT_EQ(statusLine(p, false), QStringLiteral("Connector coming soon — no usage data in this build."));
    p.betaReason.reset();
    EXPECT_EQ(statusLine(p, false), QStringLiteral("Sign-in expired — reconnect."));
    // An empty first field wins over a later text, and the kind rules decide.
    p.claudeAiUsageError = "";
    p.chatgptUsageError = "auth expired: session/cookie/token expired — reconnect from Providers";
    EXPECT_EQ(statusLine(p, false), QStringLiteral("No live usage window yet"));
    p.note = "my note";
    EXPECT_EQ(statusLine(p, false), QStringLiteral("my note"));
    // A catalogue offer of a connector: its note names a plan nobody chose.
    Provider offer = make(ProviderKind::subscription);
    // This provider is switched off as well, which gave no line at all above; the catalogueOffer
    // flag makes the difference.
    offer.slug = "claude-subscription";
    offer.note = "Max 20x. Sign in at claude.ai to capture the session cookie.";
    offer.enabled = false;
    offer.catalogueOffer = true;
    EXPECT_EQ(statusLine(offer, false), QStringLiteral("Not connected yet."));
}

// Walks an API row from no key to a fetched spend. Without a vault key the note replaces the
// default text; once a key id is set, the note no longer matters.
TEST(ProviderStatusLine, ApiBranches) {
    const testing::ScopedEnglishLocale english;
    Provider p = make(ProviderKind::api);
    EXPECT_EQ(statusLine(p, false), QStringLiteral("No API key stored yet"));
    p.note = "n";
    EXPECT_EQ(statusLine(p, false), QStringLiteral("n"));
    p.vaultKey = "k";
    // The id is set but the second argument says nothing is stored under it. The full stop at the
    // end is what tells this text from the one for a provider without an id.
    EXPECT_EQ(statusLine(p, false), QStringLiteral("No API key stored yet."));
    EXPECT_EQ(statusLine(p, true), QStringLiteral("Connector ready — press Refresh to fetch spend."));
    // A spend of 0 is a known figure: the optional being set decides, not its value, so the line
    // shows $0.00 and not the prompt to refresh.
    p.apiSpendMTD = 0;
    EXPECT_EQ(statusLine(p, true), QStringLiteral("$0.00 this month"));
    p.apiSpendMTD = 12.5;
    // Built in local time and converted to an instant, so the row shows 14:05 again in whichever
    // time zone the test runs.
    const QDateTime at(QDate(2025, 3, 4), QTime(14, 5));
    p.apiSpendFetchedAt = Date(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The expected time is formatted by the same QLocale call, because its exact characters depend
    // on Qt's locale data.
    EXPECT_EQ(statusLine(p, true, dateNow(), us),
              QStringLiteral("$12.50 this month · refreshed ") + us.toString(QTime(14, 5), QLocale::ShortFormat));
}

// Percentages are stored as fractions: of 0.30 and 0.85 the larger wins and is shown as 85%. Only
// the end of the line is compared, so the window's label can change freely.
TEST(ProviderStatusLine, BusiestWindow) {
    Provider p = make(ProviderKind::subscription);
    p.windowStates["five_hour"] = UsageState{};
    p.windowStates["five_hour"].directPercent = 0.30;
    p.windowStates["seven_day"] = UsageState{};
    p.windowStates["seven_day"].directPercent = 0.85;
    const auto line = statusLine(p, false);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->endsWith(QStringLiteral(" · 85% used"))) << line->toStdString();
}

// Switches on the five controls; a RowInputs built without this helper has none of them, as the
// context menu test uses.
RowInputs row(Provider p) {
    RowInputs r{std::move(p)};
    r.controls = {true, true, true, true, true};
    return r;
}

TEST(ProviderRenderSignature, BrandHexAndFields) {
    // The leading # is dropped and the digits are put in upper case. Short "#abc" is rejected, not
    // expanded, and so are digits outside hex.
    EXPECT_EQ(normalizeBrandHex(std::string("#1a2b3c")), QStringLiteral("1A2B3C"));
    EXPECT_EQ(normalizeBrandHex(std::string("1A2B3C")), QStringLiteral("1A2B3C"));
    EXPECT_EQ(normalizeBrandHex(std::string("#abc")), std::nullopt);
    EXPECT_EQ(normalizeBrandHex(std::string("zz1234")), std::nullopt);

    Provider a = make(ProviderKind::subscription);
    a.brandHex = "#1a2b3c";
    Provider b = a;
    b.brandHex = "1A2B3C";
    b.slug = "other";
    b.marketingUrl = "https://x";
    // Both colours normalise to 1A2B3C, and the changed slug and marketing address are not part of
    // the signature, so the two rows count as the same.
    EXPECT_EQ(renderSignature(row(a)), renderSignature(row(b)));
}

// The price comes first, then the vault key once money is hidden. An estimate sets both flags of
// the price, and an unknown source asks for a price although 20 is still stored.
TEST(ProviderRenderSignature, PlanValueAndDensity) {
    const testing::ScopedEnglishLocale english;
    Provider p = make(ProviderKind::subscription);
    p.monthlyPriceUSD = 20;
    p.monthlyPriceSource = MonthlyPriceSource::userConfirmed;
    p.vaultKey = "k";
    RowInputs r = row(p);
    EXPECT_EQ(planValue(r), PlanValue(SubscriptionPrice{QStringLiteral("$20.00 / mo"), false, false}));
    r.hideMoney = true;
    EXPECT_EQ(planValue(r), PlanValue(VaultKey{false}));
    r.hideMoney = false;
    r.provider.monthlyPriceSource = MonthlyPriceSource::catalogEstimate;
    EXPECT_EQ(planValue(r), PlanValue(SubscriptionPrice{QStringLiteral("$20.00 / mo"), true, true}));
    r.provider.monthlyPriceSource = MonthlyPriceSource::unknown;
    EXPECT_EQ(planValue(r), PlanValue(SetPrice{true}));
    // Without the edit control the row still shows that a price is lacking, but its flag turns
    // false.
    r.controls.edit = false;
    EXPECT_EQ(planValue(r), PlanValue(SetPrice{false}));

    // Compact density ignores the status line.
    RowInputs c = row(p);
    c.compactDensity = true;
    // Copied before the note is set, so the note is the only difference between c and d: it must
    // not count in compact density and must count in the normal one.
    RowInputs d = c;
    d.provider.note = "changes the status line";
    EXPECT_EQ(renderSignature(c), renderSignature(d));
    c.compactDensity = d.compactDensity = false;
    EXPECT_NE(renderSignature(c), renderSignature(d));
    // Actions count by presence only.
    RowInputs e = row(p);
    // Losing one control has to change the signature, or a row redrawn by signature would keep
    // showing the old action.
    e.controls.remove = false;
    EXPECT_NE(renderSignature(row(p)), renderSignature(e));
}

TEST(ProviderRow, ContextMenuOrderAndMark) {
    Provider p = make(ProviderKind::api);
    p.enabled = false;
    RowInputs r = row(p);
    r.connectionState = ProviderConnectionState::reconnect;
    const auto menu = contextMenu(r);
    std::vector<QString> titles;
    for (const auto& m : menu) titles.push_back(m.title);
    // The provider is switched off, so the toggle reads "Enable". The empty title is the separator
    // that keeps "Delete" apart from the other entries.
    EXPECT_EQ(titles, (std::vector<QString>{"Enable", "Edit...", "Reconnect...", "", "Delete"}));
    EXPECT_TRUE(menu.back().destructive);
    EXPECT_EQ(brandMark(r).opacity, 0.55);
    EXPECT_EQ(brandMark(r).fillOpacity, 0.08);
    // With no controls set, a single entry remains in the menu.
    RowInputs none{p};
    EXPECT_EQ(contextMenu(none).size(), 1u);
}

// The pill of a refused sign-in asks to reconnect in the attention colour;
// a stored key's "Reconnect" keeps the accent, a live sign-in is green.
TEST(ProviderRow, ConnectionPillPerState) {
    using S = ProviderConnectionState;
    // "Reconnect" appears twice with different colours, so the colour has to come from the state
    // and cannot be derived from the text.
    struct Case {
        S state;
        const char* text;
        RowColor colour;
    } cases[] = {{S::connect, "Connect", RowColor::accent},
                 {S::reconnect, "Reconnect", RowColor::accent},
                 {S::connected, "Connected", RowColor::green},
                 {S::signInExpired, "Reconnect", RowColor::orange}};
    for (const auto& c : cases) {
        const PillStyle pill = connectionPill(c.state);
        EXPECT_EQ(pill.text, QString::fromUtf8(c.text));
        EXPECT_EQ(pill.foreground, c.colour) << c.text;
        EXPECT_FALSE(connectionSymbol(c.state).isEmpty());
        // Switched off, the same words in the muted colour: never a green "Connected".
        const PillStyle off = connectionPill(c.state, true);
        EXPECT_EQ(off.text, pill.text);
        EXPECT_EQ(off.foreground, RowColor::secondary) << c.text;
    }
}

TEST(ProviderRow, FirstArrangementThatFits) {
    // The widths add up to 180 and the two gaps of 6 make 192, so 192 just fits and 191 does not.
    EXPECT_EQ(firstFitting({100, 40, 40}, 6, 192), Arrangement::oneLine);
    EXPECT_EQ(firstFitting({100, 40, 40}, 6, 191), Arrangement::stacked);
    // An item of width 0 takes no gap either: 100 fits in 100, where a counted gap would need 106.
    EXPECT_EQ(firstFitting({100, 0}, 6, 100), Arrangement::oneLine);
}

}  // namespace
}  // namespace corvane::provider_row
