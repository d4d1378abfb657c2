/*
 * Builds the Today cards as real widgets from fixed data and checks what they draw, how they lay
 * out and how they react. Most view tests share fixtureModel, whose figures reappear in the
 * expected texts, so a changed figure there needs a changed expectation here. A test creates
 * TodayApp before any widget, and a test that depends on geometry shows its widget and activates
 * the layout before measuring. Helpers read the result back through object names, label texts and
 * child geometry, so the tests need no access to private members.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QTest>

#include "app/screens/today/QuotaWalletCard.h"
#include "app/screens/today/TodayCards.h"
#include "app/screens/today/TodayView.h"
#include "shared/kitwidgets/MoneyLabel.h"
#include "testing/cut_texts.h"

using namespace corvane;
using TodaySection = TodaySectionID;
using Status = CorvaneWalletGrant::Status;
using S = TodayValueState;

namespace {

// One application per test case.
struct TodayApp {
    // QApplication keeps a reference to argc and uses argv for as long as it lives. Members are
    // built in the order they are declared and destroyed in reverse, so `app` must stay last.
    int argc = 1;
    char name[24] = "today_screen_tests";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
};

const Date kTodayNow = dateFromSecondsSince1970(1'775'000'000);
// Negative seconds lie in the past. The instant repeats the one in kTodayNow, and the two must
// stay equal for offsets to count from "now".
Date fromNow(double seconds) { return dateFromSecondsSince1970(1'775'000'000 + seconds); }
constexpr double kHour = 3600;

// Usage is in basis points, so 9600 means 96% used; an empty `used` stands for a figure that was
// not reported.
TodayInputWindow window(std::string id, std::string key, std::int64_t seconds, std::optional<std::int64_t> used,
                        S state, std::optional<Date> resetsAt, std::string rawLabel) {
    TodayInputWindow w;
    w.stableWindowID = std::move(id);
    w.windowKey = std::move(key);
    w.durationSeconds = seconds;
    w.usedBasisPoints = used;
    w.usedState = state;
    w.resetsAt = resetsAt;
    w.rawLabel = std::move(rawLabel);
    return w;
}

// The amount is in cents, so 4127 is $41.27.
CorvaneMoneyEntry money(std::string key, CorvaneMoneySemantic semantic, std::int64_t minor) {
    return {semantic, {minor, "USD", CorvaneMoneyPeriod::calendarMonth}, std::move(key), kTodayNow};
}

// Every section has something: a near-limit window, an expiring banked reset
// and a stale provider (so also a banner), changes, one wallet and spend.
TodayPresentationModel fixtureModel() {
    TodayInputProvider claude;
    claude.providerKey = "claude-subscription";
    claude.displayName = "Claude";
    claude.availability = ProviderDataAvailability::available;
    // The first window is 96% used and resets in 2 h 10 min; the second is at 40%, with three days
    // to go. The first gives the "96%" and "4% left" texts that the redaction test looks for.
    claude.windows = {window("claude-subscription:five_hour:18000", "five_hour", 18000, 9600, S::known,
                             fromNow(2 * kHour + 600), "5h"),
                      window("claude-subscription:seven_day:604800", "seven_day", 604800, 4000, S::known,
                             fromNow(3 * 24 * kHour), "Weekly")};
    // One grant is active and runs out in 30 hours, the other is already redeemed. The 1250 cents
    // become the single credit balance among the money labels.
    claude.wallet = CorvaneWalletState::make(
        "claude-subscription", 2, true,
        {{"g1", Status::active, CorvaneWalletOrigin::referral, fromNow(-240 * kHour), fromNow(30 * kHour), "Invite"},
         {"g2", Status::redeemed, CorvaneWalletOrigin::promotional, fromNow(-480 * kHour), fromNow(-120 * kHour),
          std::nullopt}},
        CorvaneMoneyAmount{1250, "USD", CorvaneMoneyPeriod::oneTime}, {}, kTodayNow);
    // Two spend entries here and one for the third provider, plus the wallet's balance, make the
    // four money labels counted in the redaction test.
    claude.money = {money("claude-subscription", CorvaneMoneySemantic::subscriptionPrice, 2000),
                    money("claude-subscription", CorvaneMoneySemantic::extraUsage, 340)};
    claude.readAt = kTodayNow;

    TodayInputProvider codex;
    codex.providerKey = "chatgpt-subscription";
    codex.displayName = "OpenAI";
    // Stale availability together with a stale window state and a reading two hours old.
    codex.availability = ProviderDataAvailability::stale;
    codex.windows = {window("chatgpt-subscription:five_hour:18000", "five_hour", 18000, 7600, S::stale,
                            fromNow(4 * kHour), "5h")};
    codex.readAt = fromNow(-2 * kHour);

    TodayInputProvider openai;
    openai.providerKey = "openai-api";
    openai.displayName = "OpenAI API";
    openai.availability = ProviderDataAvailability::available;
    openai.money = {money("openai-api", CorvaneMoneySemantic::spendMonthToDate, 4127)};
    openai.readAt = kTodayNow;

    TodayInput input;
    input.providers = {claude, codex, openai};
    // The first change goes from 9100 to 9600, 500 basis points, which is shown as "+5 pp". The
    // second drops to 0 as a reset and gives the row that the click test presses.
    input.changes = {
        {"claude-subscription", "claude-subscription:five_hour:18000", CorvaneChangeEntry::Kind::usageChanged, 9100,
         9600, fromNow(-1200), std::nullopt},
        {"chatgpt-subscription", "chatgpt-subscription:five_hour:18000", CorvaneChangeEntry::Kind::reset, 8000, 0,
         fromNow(-2 * kHour), std::nullopt},
    };
    return TodayPresentationModel(input, kTodayNow, TodayCapacityPolicy::defaultRowLimit,
                                  RecentlyChangedFeed::defaultLimit, std::nullopt);
}

std::set<TodaySection> everySection() {
    const auto all = today_section::allCases();
    return {all.begin(), all.end()};
}

std::vector<std::string> namesOf(const TodayView& view) {
    std::vector<std::string> out;
    // Keeps the drawing order, so comparing the result also checks the order of the cards.
    for (auto* child : view.drawnChildren()) out.push_back(child->objectName().toStdString());
    return out;
}

// The height of 100 is provisional: the height needed depends on the width, so it is asked for
// only after a first layout at that width. heightForWidth gives -1 where height does not depend on
// width, and then the minimum height is used. A second activation places the children at the final
// size.
void layOut(QWidget& view, int width) {
    view.resize(width, 100);
    view.show();
    view.layout()->activate();
    view.resize(width, std::max(view.heightForWidth(width), view.minimumSizeHint().height()));
    view.layout()->activate();
    QApplication::processEvents();
}

// No two visible siblings overlap, every child lies inside its parent, and
// no wrapped text is cut short.
void expectTidy(QWidget* widget, const std::string& path) {
    std::vector<QWidget*> kids;
    // Hidden or empty children take no room and would only raise false overlaps, so they are left
    // out.
    for (auto* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !child->geometry().isEmpty()) kids.push_back(child);
    for (std::size_t i = 0; i < kids.size(); ++i) {
        const std::string name = path + "/" + kids[i]->metaObject()->className() + "(" +
                                 kids[i]->objectName().toStdString() + ")";
        // A child's geometry is in its parent's coordinates, hence the comparison with rect() and
        // not with the parent's own geometry.
        EXPECT_TRUE(widget->rect().contains(kids[i]->geometry())) << name;
        // Starting at i + 1 checks each pair once and no widget against itself.
        for (std::size_t j = i + 1; j < kids.size(); ++j)
            EXPECT_FALSE(kids[i]->geometry().intersects(kids[j]->geometry()))
                << name << " overlaps " << kids[j]->metaObject()->className();
        // A label lower than its text needs at this width would lose its last lines, which neither
        // of the other checks would notice.
        if (auto* label = qobject_cast<QLabel*>(kids[i]); label && label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name << " " << label->text().toStdString();
        }
        expectTidy(kids[i], name);
    }
}

QStringList labelTexts(const QWidget& root) {
    QStringList out;
    // Finds labels at any depth, but not the text of a CapsuleBadge, which is painted and has no
    // QLabel.
    for (auto* label : root.findChildren<QLabel*>()) out << label->text();
    return out;
}

}  // namespace

TEST(TodayViewTest, EverySectionBuildsAndLaysOutWithoutOverlap) {
    TodayApp app;
    const auto model = fixtureModel();
    TodayView view(model, everySection(), true, false);
    EXPECT_EQ(namesOf(view), (std::vector<std::string>{"today-data-state-banner", "today-needs-attention",
                                                       "today-available-now", "today-recently-changed",
                                                       "today-quota-wallet", "today-spend-this-month"}));
    // The same view goes from wide to narrow, so laying out again is tested along with both
    // widths.
    for (int width : {520, 280}) {
        SCOPED_TRACE(width);
        // Checked before the resize: a view whose minimum is wider than the target could not be
        // shown properly at that width.
        EXPECT_LE(view.minimumSizeHint().width(), width);
        layOut(view, width);
        for (auto* child : view.drawnChildren()) EXPECT_EQ(child->width(), width) << child->objectName().toStdString();
        expectTidy(&view, "TodayView");
    }
    // Writes a picture only when the variable names a file. The loop ends at 280, so the view is
    // laid out at 520 again first.
    if (const QByteArray shot = qgetenv("CORVANE_TODAY_SHOT"); !shot.isEmpty()) {
        layOut(view, 520);
        view.grab().save(QString::fromLocal8Bit(shot));
    }
}

TEST(TodayViewTest, TwoViewsOverOneModelDrawDisjointSections) {
    TodayApp app;
    const auto model = fixtureModel();
    TodayView top(model, {TodaySection::needsAttention, TodaySection::availableNow}, true, false);
    TodayView bottom(model, {TodaySection::recentlyChanged, TodaySection::quotaWallet, TodaySection::spendThisMonth}, false, false);
    EXPECT_EQ(namesOf(top), (std::vector<std::string>{"today-data-state-banner", "today-needs-attention",
                                                      "today-available-now"}));
    EXPECT_EQ(namesOf(bottom), (std::vector<std::string>{"today-recently-changed", "today-quota-wallet",
                                                         "today-spend-this-month"}));

    // Only "all providers", and a banner only when asked for.
    EXPECT_TRUE(namesOf(TodayView(model, {TodaySection::allProviders}, false, false)).empty());
    // An empty set of sections still leaves the banner, which is governed by its own flag.
    EXPECT_EQ(namesOf(TodayView(model, {}, true, false)), std::vector<std::string>{"today-data-state-banner"});
}

TEST(TodayViewTest, RedactionHidesEveryAmountButNoPercentage) {
    TodayApp app;
    // The test searches for "$", so the locale is fixed before any amount is formatted and the
    // machine's own settings play no part.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto model = fixtureModel();
    for (bool redacted : {true, false}) {
        TodayView view(model, everySection(), true, redacted);
        const auto moneyLabels = view.findChildren<CorvaneMoneyLabel*>();
        ASSERT_EQ(moneyLabels.size(), 4);  // one credit balance, three spend entries
        // One comparison serves both rounds: with redaction each amount must be the mask, without
        // it none may be.
        for (auto* label : moneyLabels)
            EXPECT_EQ(label->amountLabel()->text() == QStringLiteral("••••"), redacted)
                << label->amountLabel()->text().toStdString();
        const QStringList texts = labelTexts(view);
        EXPECT_EQ(texts.filter(QStringLiteral("$")).isEmpty(), redacted);
        // These must appear in both rounds. They follow from the fixture: 9600 is 96%, 10000 -
        // 9600 leaves 4%, and 9600 - 9100 is 5 points.
        EXPECT_TRUE(texts.contains(QStringLiteral("96%")));
        EXPECT_TRUE(texts.contains(QStringLiteral("4% left")));
        EXPECT_TRUE(texts.contains(QStringLiteral("+5 pp")));
    }
}

TEST(TodayViewTest, RowsAreButtonsOnlyWithAnAction) {
    TodayApp app;
    const auto model = fixtureModel();
    auto rowNames = [](const QWidget& view) {
        QStringList out;
        for (auto* row : view.findChildren<today_kit::TodayRow*>())
            if (row->isClickable()) out << row->objectName();
        return out;
    };
    // No action is passed, so the view falls back to the empty default and setAction is not
    // reached with anything to run.
    TodayView still(model, everySection(), true, false);
    EXPECT_TRUE(rowNames(still).isEmpty());
    for (auto* row : still.findChildren<today_kit::TodayRow*>()) {
        // Rows with a description are passed over; the others must have neither name nor
        // identifier, as both are set only along with an action.
        if (!row->accessibleDescription().isEmpty()) continue;  // capacity rows always speak
        EXPECT_TRUE(row->accessibleName().isEmpty());
        EXPECT_TRUE(row->objectName().isEmpty());
    }

    std::vector<std::string> selected;
    // The lambda holds a reference to `selected`, which is declared first and therefore outlives
    // the view.
    TodayView view(model, everySection(), true, false, [&](const std::string& key) { selected.push_back(key); });
    const QStringList names = rowNames(view);
    EXPECT_TRUE(names.contains(QStringLiteral("today-attention-claude-subscription")));
    EXPECT_TRUE(names.contains(QStringLiteral("today-capacity-chatgpt-subscription")));
    EXPECT_TRUE(names.contains(QStringLiteral("today-changed-chatgpt-subscription")));

    // The click is aimed at the middle of the row and the row checks that the release lies inside
    // it, so it needs its real size first.
    layOut(view, 520);
    auto* row = view.findChild<today_kit::TodayRow*>(QStringLiteral("today-changed-chatgpt-subscription"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->accessibleName(), QStringLiteral("OpenAI · OpenAI 5h"));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    // Comparing the whole vector also shows that one click selects exactly once, and with the key
    // of the row that was pressed.
    EXPECT_EQ(selected, std::vector<std::string>{"chatgpt-subscription"});

    // The paired desktop's own item is never a button.
    const TodayAttentionItem desktop{TodayAttentionKind::desktopUpgradeRequired, "", std::nullopt, std::nullopt,
                                     std::nullopt};
    // An action is given, so the row stays plain because of its item and not for want of one. Both
    // label functions are empty, and calling an empty std::function throws, so this item's text
    // must come from elsewhere.
    TodayAttentionCard card({desktop}, kTodayNow, {}, {}, [&](const std::string& key) { selected.push_back(key); });
    const auto rows = card.findChildren<today_kit::TodayRow*>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0]->isClickable());
    EXPECT_TRUE(labelTexts(card).contains(QStringLiteral("Your paired desktop")));
    EXPECT_EQ(card.findChild<TodaySectionHeader*>()->badge(), nullptr);  // one item: no count
}

// Too narrow for them, a name cuts its tail with an ellipsis and gives its
// whole text on hover (beside its own tooltip) and to a screen reader; a
// badge that wraps breaks into lines and keeps every word.
TEST(TodayCardsTest, ANarrowNameOrBadgeStillGivesItsWholeText) {
    TodayApp app;
    using namespace today_kit;
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    // The widgets are created without a parent; adding them to the column makes `host` their
    // owner.
    auto* name = new KitLabel(QStringLiteral("OpenAI API \u2014 Pracownia Projektowa"), TextStyle::caption,
                              QFont::Normal, {KitColor::secondary, 1}, false);
    name->setElides(true);
    // This tooltip does not contain the name, so hovering has to show both, the name first.
    name->setToolTip(QStringLiteral("Provider label: \u201cWeekly\u201d."));
    auto* elided = new CapsuleBadge({QStringLiteral("Pace: 18% behind"), {KitColor::secondary, 1}, {KitColor::secondary, 0.14}},
                                    TextStyle::caption2, QFont::DemiBold, 8, 4);
    elided->setElides(true);
    auto* wrapped = new CapsuleBadge({QStringLiteral("Pace: 18% behind"), {KitColor::secondary, 1}, {KitColor::secondary, 0.14}},
                                     TextStyle::caption2, QFont::DemiBold, 8, 4);
    wrapped->setWraps(true);
    // Aligned left, each widget takes its own preferred width up to the width of the column, and
    // is not stretched to fill it.
    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(elided), static_cast<QWidget*>(wrapped)})
        column->addWidget(w, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch();
    // At 70 px, less the layout's margins, neither the name nor the pace fits on one line.
    host.resize(70, 200);
    host.show();
    QApplication::processEvents();
    // The rest proves nothing unless the texts are really cut, so the test stops here if they are
    // not.
    ASSERT_TRUE(name->isElided());
    ASSERT_TRUE(elided->isElided());
    // Both badges have the same text, font and padding, so only a further line can make one
    // taller.
    EXPECT_GT(wrapped->height(), elided->height());  // two lines
    const QStringList faults = corvane::testing::cutTextFaults(&host);
    EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
}

TEST(TodayCardsTest, CapacityBarsAndHeaderBadge) {
    TodayApp app;
    auto capacity = [](std::optional<std::int64_t> used) {
        return TodayCapacityRow{"p", "P", window("p:five_hour:18000", "five_hour", 18000, used, S::known,
                                                 std::nullopt, "5h")};
    };
    // Three cases: 90% used leaves 10%, 105% used must stop at 0% and not go negative, and an
    // unknown figure is named as such and gets no bar.
    TodayCapacityCard card({capacity(9000), capacity(10'500), capacity(std::nullopt)}, kTodayNow,
                           [](const TodayCapacityRow&) { return std::string("P 5h"); }, {});
    card.resize(400, 300);
    card.show();
    card.layout()->activate();
    const auto bars = card.findChildren<today_kit::CapacityBar*>();
    ASSERT_EQ(bars.size(), 2);  // the row without a figure has none
    EXPECT_DOUBLE_EQ(bars[0]->fraction(), 0.1);
    // The bar rounds to whole pixels while the integer division cuts off, so the two may differ by
    // one.
    EXPECT_NEAR(bars[0]->filledWidth(), bars[0]->width() / 10, 1);
    EXPECT_EQ(bars[0]->tint(), (KitTint{KitColor::systemRed, 1}));
    EXPECT_EQ(bars[1]->filledWidth(), 0);
    const QStringList texts = labelTexts(card);
    EXPECT_TRUE(texts.contains(QStringLiteral("10% left")));
    EXPECT_TRUE(texts.contains(QStringLiteral("0% left")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Not reported")));
    // Three rows and still no badge: this card does not count its rows.
    EXPECT_EQ(card.findChild<TodaySectionHeader*>()->badge(), nullptr);

    // Two is the lowest count that shows a badge.
    TodaySectionHeader two(QStringLiteral("Needs attention"), "exclamationmark.circle", 2);
    ASSERT_NE(two.badge(), nullptr);
    EXPECT_EQ(two.badge()->text(), QStringLiteral("2"));
}

// A section title keeps to one line where the row has room for it, in
// English and in the longer Polish, with the count right after it; it
// wraps only in a narrower column.
TEST(TodayCardsTest, ASectionTitleWrapsOnlyWhereItsRowIsTooNarrow) {
    TodayApp app;
    struct Case {
        const char* title;
        std::optional<std::int64_t> count;
    };
    // Only the last case has a count, so the badge checks below run for that one alone.
    for (const Case& c : {Case{"Spend this month", std::nullopt}, Case{"Wydatki w tym miesiącu", std::nullopt},
                          Case{"Wymaga uwagi natychmiast", 4}}) {
        SCOPED_TRACE(c.title);
        QWidget column;
        auto* v = new QVBoxLayout(&column);
        auto* header = new TodaySectionHeader(QString::fromUtf8(c.title), "creditcard", c.count);
        v->addWidget(header);
        // The stretch takes the spare height, so the header is measured at its own height and not
        // at that of the column.
        v->addStretch(1);
        column.resize(560, 200);
        column.show();
        column.layout()->activate();
        QLabel* title = header->title();
        const int oneLine = title->fontMetrics().height();
        // Anything below two line heights means one line, with room for padding.
        EXPECT_LT(title->height(), 2 * oneLine) << "one line at 560";
        // The label must also be as wide as its text, or a single line could still be cut.
        EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text()));
        if (header->badge()) {
            EXPECT_GE(header->badge()->x(), title->geometry().right());
            // Guards against a title that takes all the room and pushes the count to the far edge
            // of the row.
            EXPECT_LT(header->badge()->x() - title->geometry().right(), 16) << "the count follows the title";
        }
        // The same header is narrowed, so this also shows that a title given its one line first
        // lets go of it when the room shrinks.
        column.resize(110, 200);
        column.layout()->activate();
        EXPECT_GE(title->height(), 2 * oneLine) << "wrapped at 110";
        EXPECT_LE(title->geometry().right(), header->width());
    }
}

TEST(QuotaWalletCardTest, DrawsItsPresentation) {
    TodayApp app;
    // Three currencies in a fixed order, which the loop below expects the labels to keep.
    const std::vector<CorvaneMoneyAmount> balances = {{1250, "USD", CorvaneMoneyPeriod::oneTime},
                                                      {300, "EUR", CorvaneMoneyPeriod::oneTime},
                                                      {99, "GBP", CorvaneMoneyPeriod::oneTime}};
    auto name = [](const std::string&) { return std::string("Claude"); };
    // Neither a reset count nor grants are given, only balances, and the card starts out redacted.
    QuotaWalletCard card(CorvaneWalletState::make("claude-subscription", std::nullopt, false, {}, std::nullopt,
                                                  balances, kTodayNow),
                         {}, QuotaWalletAdvice::hold(QuotaWalletAdvice::Reason::expiryUnknown), kTodayNow, name, name, true);
    card.resize(520, 400);
    card.show();
    card.layout()->activate();
    EXPECT_EQ(card.objectName(), QStringLiteral("today-quota-wallet"));
    const QStringList texts = labelTexts(card);
    // No banked-reset count: one quiet line instead of "Not reported" in large
    // type, and no advice about resets nobody reported.
    EXPECT_FALSE(texts.contains(QStringLiteral("Not reported")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Claude \u00b7 banked resets not reported")));
    EXPECT_TRUE(texts.filter(QStringLiteral("per-reset")).isEmpty());
    EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("wallet-timeline")), nullptr);

    auto* advice = card.findChild<QWidget*>(QStringLiteral("wallet-advice-readonly"));
    ASSERT_NE(advice, nullptr);
    // isVisibleTo asks whether the advice would show if the card did, so it finds a widget hidden
    // on purpose. Its accessible texts are still filled in.
    EXPECT_FALSE(advice->isVisibleTo(&card));
    EXPECT_EQ(advice->accessibleName(), QStringLiteral("Suggestion: Hold"));
    EXPECT_EQ(advice->accessibleDescription(), QuotaWalletAdvice::explanation(QuotaWalletAdvice::Reason::expiryUnknown));

    auto labels = card.balanceLabels();
    ASSERT_EQ(labels.size(), 3u);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // The entry keeps the real amount even while the label shows the mask; redaction changes
        // only what is drawn.
        EXPECT_EQ(labels[i]->entry().amount, balances[i]);
        EXPECT_EQ(labels[i]->amountLabel()->text(), QStringLiteral("••••"));
    }
    card.setRedacted(false);
    card.layout()->activate();
    // Asked for again after the switch, so the checks do not depend on the earlier pointers still
    // being good.
    labels = card.balanceLabels();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_NE(labels[0]->amountLabel()->text(), QStringLiteral("••••"));
}
