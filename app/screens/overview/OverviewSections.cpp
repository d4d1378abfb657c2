/*
 * Turns the overview view model's current figures into widget trees: the "most at risk" gauge and
 * the numbered sections for subscriptions, credits and API spend. Each maker reads the model at
 * the moment it is called and hands back a new widget without a parent, so a later figure shows
 * once the maker runs again. The section makers pick the enabled providers of one kind, give each
 * a card from `providerCard`, fill a column with its lines and hand that column to
 * `setProviderCardContent` last. Click handlers outlive the maker, so they hold copies of the
 * provider or callback, or ask the model again when clicked.
 */
#include "app/screens/overview/OverviewSections.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFrame>
#include <QLocale>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/menubar/MenuBarContentView.h"
#include "app/screens/providers/ProviderStatusIncidentView.h"
#include "app/screens/providers/connect/ConnectSheetKit.h"
#include "app/screens/overview/OverviewTiles.h"
#include "app/screens/overview/OverviewLayoutHelpers.h"
#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/naming/ShortWindowLabels.h"
#include "shared/kit/Bento.h"
#include "shared/kit/VisualKit.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/kitwidgets/InPlace.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kit/PaceBar.h"
#include "shared/kitwidgets/PaceProgressBar.h"
#include "shared/model/CurrencyFX.h"
#include "shared/overview/OverviewExtraCredits.h"
#include "shared/overview/OverviewFigures.h"
#include "shared/overview/OverviewLayout.h"
#include "shared/overview/OverviewSpendTexts.h"
#include "shared/overview/OverviewTranslation.h"
#include "shared/overview/OverviewViewModel.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

namespace {

using overview_kit::label;
using TS = today_kit::TextStyle;

using corvane::detail::trOverview;
using overview_detail::column;
using overview_detail::q;
using overview_detail::row;

// A provider with a fixed colour keeps it in every theme. Otherwise its role is looked up in the
// palette passed in, so the caller has to pass the palette of the widget that will show the
// colour.
QColor providerColor(const Provider& p, const QPalette& palette) {
    const OverviewProviderColor c = overviewProviderColor(p);
    return c.fixed ? *c.fixed : kit::color(c.role, palette);
}

// Gives back a card with stripe, stroke and spoken name but no content; the caller adds that
// through `setProviderCardContent`. The click handler copies the provider, because the model's
// list may have been replaced by the time of the click. The detail therefore opens with the
// provider as it was when the card was drawn. An empty `open` makes the click do nothing.
OverviewClickableCard* providerCard(const Provider& p, const OpenProvider& open) {
    auto* card = new OverviewClickableCard([open, p] {
        if (open) open(p);
    });
    card->setObjectName(QStringLiteral("overview-provider-card-") + q(p.slug));
    card->setAccessibleName(trOverview("Open read-only details for %1").arg(q(p.displayName)));
    card->setAccessibleDescription(trOverview("Shows provider usage, history, and reset details"));
    const QColor colour = providerColor(p, card->palette());
    card->setStripe(colour);
    // The stroke is the stripe's colour at 18 percent opacity, taken from a copy so the stripe
    // itself stays at full strength.
    QColor stroke = colour;
    stroke.setAlphaF(0.18f);
    card->setStroke(stroke);
    return card;
}

// The card's content beside its chevron. Everything but the buttons lets a
// click through to the card, which opens the provider's detail; the
// buttons inside take their own.
void setProviderCardContent(OverviewClickableCard* card, QWidget* content) {
    // Qt's mouse-transparent attribute also cuts off a widget's children, so a container with a
    // button somewhere inside must stay unmarked or that button would go dead. A label is marked;
    // the row around "Paste key" is not, and neither is the button. The search covers descendants
    // at any depth but not `content` itself. It runs once, so buttons have to be in the tree
    // before this call: one added later could sit inside a container that is already marked.
    for (auto* child : content->findChildren<QWidget*>()) {
        const bool button = qobject_cast<QAbstractButton*>(child) != nullptr;
        const bool holdsButton = !child->findChildren<QAbstractButton*>().isEmpty();
        if (!button && !holdsButton) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto* body = new QWidget;
    auto* h = row(body, CorvaneBento::padding);
    h->addWidget(content, 1);
    auto* chevron = new today_kit::SymbolView("chevron.right", TS::caption, {KitColor::secondary, 1});
    chevron->setObjectName(QStringLiteral("overview-provider-card-chevron"));
    // The chevron is added after the walk above and lies outside `content`, so it needs its own
    // mark for a click on it to reach the card. Its accessible name is blank because the card
    // already says what a click does.
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    chevron->setAccessibleName(QString());
    h->addWidget(chevron, 0, Qt::AlignTop | Qt::AlignRight);
    card->setContent(body);
}

// The provider's name in subheadline, bold on the subscription cards.
QWidget* nameHeader(const Provider& p, QWidget* trailing, QFont::Weight weight = QFont::Normal) {
    // Wrapped, not cut: a long account name reads whole, its price beside
    // it or, in a narrow column, under it.
    auto* name = overview_kit::title(q(p.displayName), TS::subheadline, weight, {KitColor::primary, 1});
    name->setObjectName(QStringLiteral("overview-provider-name"));
    // With nothing to put beside it the name is returned bare, without a line row around it. The
    // API cards use it this way, since their figure sits in a separate column.
    if (!trailing) return name;
    return new OverviewLineRow(name, trailing);
}

// The vendor incident marks for a section's providers, unless the status tile is hidden.
QWidget* statusMarks(OverviewViewModel& model, ProviderStatusService* status,
                     const std::vector<const Provider*>& providers) {
    // Null means no marks, either because no status service was given or because the tile is
    // hidden. Callers test for it before adding the result to their heading.
    if (!status || !model.layout().isTileVisible(OverviewTile::status)) return nullptr;
    auto* view = new ProviderStatusIncidentView(*status, OverviewSpendTexts::statusFeeds(providers));
    view->setObjectName(QStringLiteral("overview-vendor-status"));
    return view;
}

// A push button made to look like a text link, so it keeps a button's keyboard focus and click
// behaviour. Being a real button also matters inside a card, where `setProviderCardContent` leaves
// buttons able to take their own clicks.
QPushButton* linkButton(const QString& title, TS style, const char* objectName) {
    auto* b = new QPushButton(title);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(title);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setFont(today_kit::font(style, QFont::DemiBold, b->font()));
    QPalette pal = b->palette();
    // The accent goes in through the palette, and the style sheet below names no text colour that
    // would override it. It is resolved to a concrete colour here, from the button's palette at
    // the time of the call.
    pal.setColor(QPalette::ButtonText, kit::color(KitColor::accent, pal));
    b->setPalette(pal);
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: right; }"));
    return b;
}

// Borrows the pace bar's own tint rule, so the gauge tile's badge is coloured by the same reading
// of the delta as the bars are. The second argument tells that rule whether usage is not ahead of
// pace.
KitTint paceTint(const WindowPace::Result& pace) {
    return {pace_progress_bar::tint(pace.deltaPercent, !pace.isAhead()), 1};
}

}  // namespace

// Collects one candidate for each window that has a usable reading, across the enabled providers,
// then lets the menu bar's ranking choose among them. Sharing that ranking keeps this tile and the
// menu bar on the same rule. The result is empty when no window qualifies, or when the ranking,
// given the selection, leaves none.
std::optional<CorvaneBento::RiskWindow> mostAtRiskWindow(const std::vector<Provider>& ordered, Date now,
                                                         const std::optional<WindowDisplaySelection>& selection) {
    std::vector<CorvaneBento::RiskWindow> windows;
    for (const auto& p : ordered) {
        if (!p.enabled || p.windowStates.empty()) continue;
        for (const auto& cap : p.multiWindowLimits()) {
            const auto it = p.windowStates.find(cap.label);
            // A limit without a reading is left out rather than counted as 0 percent used, so
            // missing data cannot pass for a quiet window. The subscription cards differ here:
            // they still draw a row for such a limit.
            if (it == p.windowStates.end()) continue;
            const UsageState& s = it->second;
            // Judged from the reset time and `now` alone. A window waiting for its refresh stays
            // out, so a figure left from before cannot head the ranking.
            if (WidgetWindowUsagePresentation::awaitsRefresh(s.resetAt, now)) continue;
            double fraction = 0;
            if (s.directPercent) {
                // Despite its name the value is a fraction from 0 to 1: 0.42 stays 0.42 and 1.3
                // becomes 1. NaN has to be replaced first, because `std::clamp` compares it false
                // against both bounds and would return it unchanged, and a NaN has no place in an
                // ordering.
                fraction = std::clamp(std::isnan(*s.directPercent) ? 0.0 : *s.directPercent, 0.0, 1.0);
            } else {
                // Without a limit of at least 1 there is nothing to divide by, so a window that
                // has only a count is skipped. A provider's direct fraction does not need the
                // limit and is accepted above whatever the limit is.
                if (cap.limit < 1) continue;
                // Both counts become doubles before dividing, since whole-number division would
                // give 0 for anything under the limit. 45 used of 60 gives 0.75, and 70 of 60 is
                // held at 1.
                fraction = std::clamp(static_cast<double>(s.current) / static_cast<double>(cap.limit), 0.0, 1.0);
            }
            // The length the provider reported in seconds wins over the configured hours. With
            // only hours, 5 becomes 18000 seconds. With neither, or with hours below 1, the length
            // stays empty and the window is still ranked, but the pace is worked out later without
            // a length.
            std::optional<double> length;
            if (s.limitWindowSeconds) {
                length = static_cast<double>(*s.limitWindowSeconds);
            } else if (cap.windowHours >= 1) {
                length = static_cast<double>(cap.windowHours) * 3600;
            }
            windows.emplace_back(p.slug, p.displayName, cap.label, fraction, s.resetAt, length);
        }
    }
    // The label catalogue is built only when a window selection is set; with no selection an empty
    // list is passed instead.
    const auto ranked = MenuBarPopover::rankedRiskWindows(
        windows, selection, selection ? MenuBarLabel::labelWindowCatalog(ordered, now) : std::vector<WindowDisplayCatalogEntry>{});
    if (ranked.empty()) return std::nullopt;
    return ranked.front();
}

// Builds the tile for the window `mostAtRiskWindow` picks, or returns null when there is none, so
// the caller has to check before placing it. The ranked window carries figures and names but not
// the provider itself, which is why the provider is then looked up again by slug for its readings,
// its short window labels and the click.
QWidget* makeHeroGaugeTile(OverviewViewModel& model, HourlyUsageStore* history, const OpenProvider& open) {
    const auto& ordered = model.orderedProviders();
    const auto window = mostAtRiskWindow(ordered, model.now(), model.sort().windowSelection());
    if (!window) return nullptr;
    const Provider* provider = nullptr;
    for (const auto& p : ordered)
        if (p.slug == window->providerSlug) {
            provider = &p;
            break;
        }
    if (!provider) return nullptr;
    // Pace compares the used fraction with how far the window has run, which takes the reset time
    // and the window length. Either may be missing, and the badge further down has a text for a
    // pace that cannot be shown.
    const auto pace = WindowPace::evaluate(window->percent, window->resetAt, model.now(), window->windowLength);
    std::optional<WindowBurnRate::Result> burn;
    // The burn rate needs both the hourly history and a reading filed under this window's label.
    // Without either one it stays empty, and the tile simply has one line fewer.
    if (const auto it = provider->windowStates.find(window->label); history && it != provider->windowStates.end())
        burn = WindowBurnRate::ofReading(*history, provider->slug, window->label, it->second, window->percent);

    // Copies the provider into the handler. The pointer found above leads into the model's list
    // and is only good while the tile is being built.
    auto* card = new OverviewClickableCard([open, p = *provider] {
        if (open) open(p);
    });
    card->setObjectName(QStringLiteral("overview-hero-gauge"));
    // The outline takes its colour from the same fraction rule as the ring, so both change
    // together as usage rises. Only the opacity differs, at 24 percent.
    QColor stroke = kit::color(overviewFractionColor(window->percent), card->palette());
    stroke.setAlphaF(0.24f);
    card->setStroke(stroke);
    card->setAccessibleName(trOverview("Most at risk: %1, %2 percent")
                                .arg(q(window->providerName))
                                .arg(shownPercent(window->percent)));
    card->setAccessibleDescription(trOverview("Shows provider usage, history, and reset details"));
    auto* body = new QWidget;
    // Marking the body alone is enough, as the attribute covers its children too and the tile
    // holds no buttons. The whole tile is then one click target, with no need for the walk the
    // provider cards go through.
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* h = row(body, 18);
    // The menu bar's ring, at the tile's size.
    auto* ring = new GaugeRing(window->percent, kit::color(overviewFractionColor(window->percent), card->palette()),
                               WidgetWindowUsagePresentation::live(window->percent).percentText(), nullptr, 12, 30);
    ring->setFixedSize(112, 112);
    h->addWidget(ring);
    auto* texts = new QWidget;
    auto* v = column(texts, 6);
    // Beside the ring the column is narrow: its texts wrap rather than lose their ends.
    v->addWidget(overview_kit::title(trOverview("Most at risk"), TS::caption, QFont::DemiBold, {KitColor::secondary, 1}));
    v->addWidget(overview_kit::title(q(window->providerName), TS::body, QFont::DemiBold, {KitColor::primary, 1}));
    // Only the text on screen is shortened. Lookups such as the burn rate's use the window's full
    // label, because the readings are filed under that.
    v->addWidget(overview_kit::title(q(ShortWindowLabels::of(*provider, window->label)), TS::subheadline, QFont::Normal,
                                     {KitColor::secondary, 1}));
    v->addWidget(label(resetCountdownText(window->resetAt, model.now(), ResetCountdownStyle::withClock, QLocale(),
                                          QTimeZone::systemTimeZone()),
                       TS::caption, QFont::Normal, {KitColor::secondary, 1}, true));
    // The badge is kept when the pace has no text and says so in words, so the column does not
    // lose a line. Its background is the text's own tint at 14 percent.
    const QString paceText = pace.displayText() ? q(*pace.displayText()) : trOverview("Pace unavailable");
    const KitTint tint = paceTint(pace);
    auto* paceBadge = new today_kit::CapsuleBadge({paceText, tint, {tint.color, 0.14}}, TS::caption2, QFont::DemiBold, 8, 4);
    // Beside the ring a third of the window is narrow: the pace wraps rather than loses its end.
    paceBadge->setWraps(true);
    v->addWidget(paceBadge, 0, Qt::AlignLeft | Qt::AlignTop);
    if (burn) {
        auto* line = label(q(burn->displayText(model.now())), TS::caption2, QFont::Normal,
                           {heroBurnRateTint(pace, *burn), 1}, true);
        line->setObjectName(QStringLiteral("overview-hero-burn-rate"));
        v->addWidget(line);
    }
    h->addWidget(texts, 1);
    h->addWidget(new today_kit::SymbolView("chevron.right", TS::caption, {KitColor::secondary, 1}));
    card->setContent(body);
    return card;
}

// Lays out one card per enabled subscription, in the model's order. From the top a card holds the
// name and price, any issue, any stale warning, any connect prompt, a group of lines for each
// limit, the sample note, and at most one row of buttons. With no subscriptions the heading and a
// short message are still returned, never null.
QWidget* makeSubscriptionSection(OverviewViewModel& model, HourlyUsageStore* /*history*/,
                                 const OverviewSectionActions& acts) {
    const OpenProvider& open = acts.open;
    const OpenConnectSheet& connect = acts.connect;
    auto* body = new QWidget;
    auto* v = column(body, 10);
    auto* head = new QWidget;
    auto* h = row(head, 8);
    h->addWidget(new today_kit::SymbolView("person.crop.circle.badge.checkmark", TS::body, {KitColor::accent, 1}));
    h->addWidget(
        overview_kit::title(trOverview("1 \u00b7 Subscription usage"), TS::body, QFont::DemiBold, {KitColor::primary, 1}));
    const bool hideMoney = model.privacy().hideMoney;
    // These pointers lead into the model's own list and serve only while the section is being
    // built. A handler that runs later must not keep one: the cards copy the provider, and the
    // price editor asks the model afresh.
    std::vector<const Provider*> subs;
    for (const auto& p : model.orderedProviders())
        if (p.enabled && p.kind == ProviderKind::subscription) subs.push_back(&p);
    if (auto* marks = statusMarks(model, acts.status, subs)) h->addWidget(marks);
    h->addStretch(1);
    // No summary means nothing on the heading's right side. Otherwise it shows either the "Set
    // prices" link alone or the total, with a smaller link under the total when the summary asks
    // for it. Both links open the same editor.
    if (const auto summary =
            OverviewSpendTexts::subscriptionSpendSummary(model.orderedProviders(), hideMoney, model.displayCurrency())) {
        // The provider to edit is looked up when the link is clicked, not when it is drawn, so a
        // price set in the meantime moves on to the next provider in need. This holds the model by
        // reference, so the model has to outlive the button; the callback is copied.
        const auto editPrice = [&model, edit = acts.editPrice] {
            if (edit) edit(OverviewSpendTexts::firstProviderNeedingPrice(model.orderedProviders()));
        };
        if (summary->setPricesOnly) {
            auto* b = linkButton(trOverview("Set prices"), TS::subheadline, "overview-set-prices");
            in_place::on(b, &QPushButton::clicked, editPrice);
            h->addWidget(b);
        } else {
            auto* spend = new QWidget;
            auto* sv = column(spend, 1);
            auto* total = label(summary->total, TS::subheadline, QFont::DemiBold, {KitColor::primary, 1});
            total->setObjectName(QStringLiteral("overview-subscription-total"));
            sv->addWidget(total, 0, Qt::AlignRight);
            if (summary->showsEstimateButton) {
                auto* b = linkButton(trOverview("estimated \u00b7 set price"), TS::caption2, "overview-estimated-set-price");
                in_place::on(b, &QPushButton::clicked, editPrice);
                sv->addWidget(b, 0, Qt::AlignRight);
            }
            h->addWidget(spend);
        }
    }
    v->addWidget(head);
    if (OverviewConnector::showsConnectHint(subs))
        v->addWidget(label(trOverview("Real per-subscription limits appear once you connect the official endpoint "
                                      "(Claude.ai or OpenAI)."),
                           TS::caption, QFont::Normal, {KitColor::secondary, 1}, true));
    if (subs.empty())
        v->addWidget(label(trOverview("No subscriptions enabled \u2014 add or enable in the Providers tab."), TS::caption,
                           QFont::Normal, {KitColor::secondary, 1}, true));
    for (const Provider* p : subs) {
        auto* card = providerCard(*p, open);
        auto* inner = new QWidget;
        auto* iv = column(inner, 8);
        // Hidden money is tested first, so neither a figure nor a hint that one is missing appears
        // in that mode. Next, an unknown price gives the "Set price" badge. Any other source gives
        // the monthly amount in the display currency, marked as an estimate when it came from the
        // catalogue.
        QWidget* price = nullptr;
        if (hideMoney)
            price = label(trOverview("subscription"), TS::subheadline, QFont::Normal, {KitColor::secondary, 1});
        else if (p->monthlyPriceSource == MonthlyPriceSource::unknown) {
            // Caption, not the pills' caption2: a figure missing, not a state.
            price = new today_kit::CapsuleBadge({trOverview("Set price"), statusPillForeground(StatusPillTone::orange),
                                                 statusPillBackground(StatusPillTone::orange)},
                                                TS::caption, QFont::DemiBold, 6, 2);
            price->setObjectName(QStringLiteral("overview-set-price-badge"));
        }
        else {
            price = new QWidget;
            auto* ph = row(price, 5);
            ph->addWidget(label(q(CurrencyFX::format(p->monthlyPriceInDisplayCurrency(model.displayCurrency()),
                                                     model.displayCurrency(), 0)) +
                                    trOverview(" / mo"),
                                TS::subheadline, QFont::Normal, {KitColor::secondary, 1}));
            if (p->monthlyPriceSource == MonthlyPriceSource::catalogEstimate)
                ph->addWidget(label(trOverview("\u2248 estimate"), TS::caption2, QFont::Normal, {KitColor::secondary, 1}));
        }
        iv->addWidget(nameHeader(*p, price, QFont::Bold));
        auto buttonRow = [&connect](const std::vector<OverviewConnectButton>& buttons) {
            auto* w = new QWidget;
            auto* bh = row(w, 6);
            bh->addStretch();
            for (const auto& b : buttons) {
                auto* button = new QPushButton(b.title);
                button->setAccessibleName(b.title);
                button->setObjectName(QStringLiteral("overview-connect-action"));
                // `b` refers to an element of a list that is gone by the time of a click, so the
                // action is copied out first. The handler likewise copies `connect`, although the
                // surrounding helper only borrows it.
                const auto action = b.action;
                in_place::on(button, &QPushButton::clicked, [connect, action] {
                    if (connect) connect(action);
                });
                bh->addWidget(button);
            }
            return w;
        };
        // Collects the buttons for the single row at the bottom of the card. An issue fills it
        // first, and a connect prompt further down replaces the list rather than adding to it.
        // When a card has both, the issue's text stays but the prompt's buttons are the ones
        // shown.
        std::vector<OverviewConnectButton> actions;
        if (const auto issue = OverviewConnector::issueRow(*p)) {
            auto* issueBox = new QWidget;
            issueBox->setObjectName(QStringLiteral("overview-provider-issue"));
            auto* ih = row(issueBox, 8);
            ih->addWidget(new today_kit::SymbolView(issue->symbol, TS::caption, {KitColor::systemOrange, 1}));
            auto* texts = new QWidget;
            auto* tv = column(texts, 2);
            auto* titleLine = new QWidget;
            auto* th = row(titleLine, 6);
            th->addWidget(overview_kit::title(issue->title, TS::caption, QFont::DemiBold, {KitColor::primary, 1}));
            th->addWidget(overview_kit::statusPill(issue->badge, issue->badgeTone));
            th->addStretch();
            tv->addWidget(titleLine);
            tv->addWidget(label(issue->message, TS::caption2, QFont::Normal, {KitColor::secondary, 1}, true));
            ih->addWidget(texts, 1);
            iv->addWidget(issueBox);
            actions = issue->buttons;
        }
        // Takes the whole provider list and the refresh interval as well as this provider, so what
        // counts as stale depends on more than its own last reading. The warning is independent of
        // the issue above, and a card can show both.
        if (OverviewSpendTexts::isSubscriptionStale(*p, model.orderedProviders(), model.now(),
                                                    model.store().refreshIntervalMin())) {
            auto* stale = new QWidget;
            stale->setObjectName(QStringLiteral("overview-stale-warning"));
            auto* sh = row(stale, 6);
            sh->addWidget(new today_kit::SymbolView("clock.badge.exclamationmark", TS::caption2, {KitColor::systemOrange, 1}));
            sh->addWidget(label(trOverview("Numbers may be stale"), TS::caption2, QFont::DemiBold, {KitColor::systemOrange, 1}));
            sh->addWidget(overview_kit::statusPill(trOverview("Stale"), StatusPillTone::orange));
            sh->addStretch();
            iv->addWidget(stale);
        }
        const auto caps = p->multiWindowLimits();
        if (OverviewConnector::showsConnectBox(*p)) {
            const auto prompt = OverviewConnector::connectPrompt(*p);
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("overview-connect-prompt"));
            auto* bh = row(box, 8);
            bh->addWidget(new today_kit::SymbolView("link.badge.plus", TS::body, {KitColor::accent, 1}));
            auto* texts = new QWidget;
            auto* tv = column(texts, 2);
            tv->addWidget(
                overview_kit::title(trOverview("Connect to see real limits"), TS::caption, QFont::Bold, {KitColor::primary, 1}));
            tv->addWidget(label(prompt.detail, TS::caption2, QFont::Normal, {KitColor::secondary, 1}, true));
            bh->addWidget(texts, 1);
            iv->addWidget(box);
            actions = prompt.buttons;
        }
        // The names are worked out for the whole list of limits at once and matched to it by index
        // below. Both lists must keep the same order and length; filtering or sorting `caps` in
        // between would put names on the wrong windows.
        const auto shownLabels = OverviewWindowRow::displayLabels(*p, caps);
        for (std::size_t i = 0; i < caps.size(); ++i) {
            const auto& cap = caps[i];
            // The model decides the texts, colours and which optional lines exist; the code below
            // only places them. A new rule about what a row says belongs in `windowRow`, so that
            // the spoken name and the visible value stay in step.
            const auto r = model.windowRow(*p, cap);
            const auto st = p->windowStates.find(cap.label);
            // A limit with no reading yet has no reset time, and the countdown text is asked for
            // with an empty one. The row is drawn all the same.
            const std::optional<Date> resetAt =
                st == p->windowStates.end() ? std::nullopt : st->second.resetAt;
            const std::string& shown = shownLabels[i];
            auto* line = new QWidget;
            line->setObjectName(QStringLiteral("overview-window-row"));
            line->setAccessibleName(r.accessibleName);
            line->setAccessibleDescription(r.valueText);
            // The key is built from the label the readings are filed under, not from the name
            // shown, which is worked out for display. A row can then be told apart by its window
            // even if the wording or the order of the rows changes.
            in_place::setKey(line, QStringLiteral("window-") + q(cap.label));
            // The name and value lead; the reset and pill follow on the same
            // line where the card is wide enough, under them where it is not.
            auto* lead = new QWidget;
            auto* lh = row(lead, 6);
            auto* dot = new QFrame;
            dot->setObjectName(QStringLiteral("overview-window-dot"));
            // A 6 by 6 square with a corner radius of 3, half its side, comes out as a circle.
            // Changing the size means changing the radius with it.
            dot->setFixedSize(6, 6);
            dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;")
                                   .arg(kit::styleSheetColor(kit::color(r.rowColor, card->palette()))));
            lh->addWidget(dot, 0, Qt::AlignVCenter);
            auto* name = overview_kit::name(q(shown), TS::caption, QFont::Normal, {KitColor::secondary, 1});
            // The provider's own wording of the window, beside the name shown.
            name->setToolTip(r.providerDisclosure);
            lh->addWidget(name, 1);
            lh->addWidget(label(r.valueText, TS::caption, QFont::DemiBold,
                                {r.valueInOrange ? KitColor::systemOrange : r.rowColor, 1}));
            auto* trail = new QWidget;
            auto* rh = row(trail, 6);
            rh->addWidget(label(resetCountdownText(resetAt, model.now(), ResetCountdownStyle::withClock), TS::caption2,
                                QFont::Normal, {KitColor::secondary, 1}));
            if (r.pillText) rh->addWidget(overview_kit::statusPill(*r.pillText, r.pillTone));
            auto* lines = new OverviewLineRow(lead, trail);
            auto* lineBox = row(line, 0);
            lineBox->addWidget(lines);
            iv->addWidget(line);
            if (r.showsBar) {
                auto* bar = new PaceProgressBar(r.barValue, r.elapsedFraction, kit::color(r.rowColor, card->palette()), 4);
                bar->setAccessibleName(r.accessibleName);
                iv->addWidget(bar);
            }
            // Time to limit, then the pace in its own colour, so a window
            // running ahead stands out.
            if (r.timeToLimitText || r.paceText) {
                // Made only when at least one of the two texts exists, because an empty line would
                // still cost the column its spacing of 8.
                auto* second = new QWidget;
                auto* sh = row(second, 8);
                if (r.timeToLimitText) {
                    auto* eta = label(*r.timeToLimitText, TS::caption2, QFont::Normal, {KitColor::secondary, 1});
                    eta->setObjectName(QStringLiteral("overview-window-time-to-limit"));
                    sh->addWidget(eta);
                }
                if (r.paceText) {
                    auto* pace = label(*r.paceText, TS::caption2, QFont::Normal, {r.paceTint, 1});
                    pace->setObjectName(QStringLiteral("overview-window-pace"));
                    sh->addWidget(pace);
                }
                sh->addStretch();
                iv->addWidget(second);
            }
            if (r.waitingForFirstRefresh)
                iv->addWidget(label(trOverview("waiting for first refresh"), TS::caption2, QFont::Normal,
                                    {KitColor::secondary, 1}));
            // A note saying the data is a sample is skipped here, since the card says it once
            // below its windows. Repeating it under each window would only add height. Other notes
            // stay with their own window.
            if (r.note && !OverviewSpendTexts::isSampleDataNote(r.note->toStdString()))
                iv->addWidget(label(*r.note, TS::caption2, QFont::Normal, {KitColor::secondary, 1}, true));
        }
        if (const auto sample = OverviewSpendTexts::sampleDataNote(*p)) {
            auto* note = label(*sample, TS::caption2, QFont::Normal, {KitColor::secondary, 1}, true);
            note->setObjectName(QStringLiteral("overview-sample-data-note"));
            iv->addWidget(note);
        }
        // The row comes after the windows, wherever its buttons were collected. It has to be in
        // the tree before `setProviderCardContent` runs, or the walk there would not see the
        // buttons and could mark a container around them.
        if (!actions.empty()) {
            QWidget* buttons = buttonRow(actions);
            in_place::setKey(buttons, QStringLiteral("connect-buttons-") + q(p->slug));
            iv->addWidget(buttons);
        }
        setProviderCardContent(card, inner);
        v->addWidget(card, 0, Qt::AlignTop);
    }
    return body;
}

// Covers the same enabled subscriptions as the first section, this time for what is billed or
// credited beyond the plan. Each card takes its texts and colours from `OverviewExtraCreditsRow`,
// whose empty optional fields drop their lines: the cap bar, the credit balance, the origin pill
// and the source note.
QWidget* makeExtraCreditsSection(OverviewViewModel& model, const OpenProvider& open) {
    auto* body = new QWidget;
    auto* v = column(body, 10);
    const bool hideMoney = model.privacy().hideMoney;
    std::vector<const Provider*> subs;
    for (const auto& p : model.orderedProviders())
        if (p.enabled && p.kind == ProviderKind::subscription) subs.push_back(&p);
    auto* head = new QWidget;
    auto* h = row(head, 6);
    h->addWidget(new today_kit::SymbolView("plus.forwardslash.minus", TS::body, {KitColor::systemOrange, 1}));
    // Wraps, so the heading and its total fit the automatic layout's column.
    h->addWidget(label(trOverview("2 \u00b7 Credits & reset wallet"), TS::body, QFont::DemiBold, {KitColor::primary, 1}, true), 1);
    // With money hidden the total is left out entirely instead of being masked. It is summed from
    // the model's full provider list, not from `subs`, so which providers count is decided in
    // `extraUsageMonthSoFar`.
    if (!hideMoney) {
        const double total = ProviderStore::extraUsageMonthSoFar(model.orderedProviders(), model.displayCurrency());
        h->addWidget(label(trOverview("%1 this month").arg(q(CurrencyFX::format(total, model.displayCurrency(), 2))),
                           TS::subheadline, QFont::DemiBold, {KitColor::primary, 1}));
    }
    v->addWidget(head);
    v->addWidget(label(trOverview("Keep paid or referral credits separate from spend, and see banked usage resets without "
                          "treating missing data as zero."),
                       TS::caption, QFont::Normal, {KitColor::secondary, 1}, true));
    auto* examples = connect_ui::disclosureGroup(
        trOverview("Provider examples"),
        label(trOverview("Examples include Claude Extra Usage and Codex extra credits when the provider bills beyond the "
                 "included subscription limit."),
              TS::caption2, QFont::Normal, {KitColor::secondary, 1}, true),
        nullptr);
    examples->setObjectName(QStringLiteral("overview-provider-examples"));
    v->addWidget(examples);
    if (subs.empty())
        v->addWidget(label(trOverview("No subscriptions enabled."), TS::caption, QFont::Normal, {KitColor::secondary, 1}, true));
    for (const Provider* p : subs) {
        const auto r = OverviewExtraCreditsRow::make(*p, hideMoney);
        // A provider card like the other sections': striped, one button that opens the detail.
        auto* card = providerCard(*p, open);
        // Replaces the object name `providerCard` gave. The same provider also has a card in the
        // subscription section, and two cards with one name could not be told apart. The spoken
        // name is changed for the same reason.
        card->setObjectName(QStringLiteral("overview-extra-credits-") + q(p->slug));
        card->setAccessibleName(trOverview("Open read-only details for %1 extra usage").arg(q(p->displayName)));
        auto* inner = new QWidget;
        auto* iv = column(inner, 4);
        iv->addWidget(nameHeader(*p, label(r.amountText, TS::caption, QFont::Normal, {r.amountColor, 1})));
        if (r.capBar) iv->addWidget(new today_kit::CapacityBar(*r.capBar, {r.capBarColor, 1}));
        if (r.showsWallet) {
            auto* wallet = new QWidget;
            wallet->setObjectName(QStringLiteral("overview-wallet-line"));
            auto* wh = row(wallet, 10);
            // A figure behind its symbol, both in the figure's colour.
            auto labelled = [](const char* symbol, const QString& text, KitTint tint, const char* name) {
                auto* w = new QWidget;
                w->setObjectName(QString::fromLatin1(name));
                auto* lh = row(w, 4);
                lh->addWidget(new today_kit::SymbolView(symbol, TS::caption2, tint));
                lh->addWidget(label(text, TS::caption2, QFont::Normal, tint));
                return w;
            };
            // Once the wallet line is shown at all, the banked resets are always on it. The credit
            // balance and the origin pill join only when they have a text.
            wh->addWidget(labelled(OverviewExtraCreditsRow::bankedSymbol, r.bankedText, {r.bankedColor, 1},
                                   "overview-wallet-banked"));
            if (r.creditBalanceText)
                wh->addWidget(labelled(OverviewExtraCreditsRow::creditSymbol, *r.creditBalanceText,
                                       {KitColor::secondary, 1}, "overview-wallet-credits"));
            if (r.originPill)
                wh->addWidget(new today_kit::CapsuleBadge({*r.originPill, {KitColor::primary, 1}, {KitColor::accent, 0.14}},
                                                          TS::caption2, QFont::Normal, 6, 2));
            wh->addStretch();
            iv->addWidget(wallet);
        }
        if (r.sourceNote) iv->addWidget(label(*r.sourceNote, TS::caption2, QFont::Normal, {KitColor::secondary, 1}, true));
        setProviderCardContent(card, inner);
        v->addWidget(card, 0, Qt::AlignTop);
    }
    return body;
}

// Lays out one card per enabled API provider: name, any error and the time of reading on the left,
// the month's amount or the key's status on the right. Buttons to add a key go underneath when
// they are wanted. An error does not hide an amount already read. With both present the card shows
// the error, the time and the amount; with an error alone it shows the error and the key's status,
// and no time.
QWidget* makeApiSpendSection(OverviewViewModel& model, const OverviewSectionActions& acts) {
    auto* body = new QWidget;
    auto* v = column(body, 10);
    std::vector<const Provider*> apis;
    for (const auto& p : model.orderedProviders())
        if (p.enabled && p.kind == ProviderKind::api) apis.push_back(&p);
    auto* head = new QWidget;
    auto* h = row(head, 8);
    h->addWidget(new today_kit::SymbolView("key", TS::body, {KitColor::accentSecondary, 1}));
    h->addWidget(overview_kit::title(trOverview("3 \u00b7 API spend"), TS::body, QFont::DemiBold, {KitColor::primary, 1}));
    if (auto* marks = statusMarks(model, acts.status, apis)) h->addWidget(marks);
    h->addStretch(1);
    v->addWidget(head);
    v->addWidget(label(trOverview("Pay-as-you-go usage via official Costs/Usage APIs. Requires an API key in the system "
                          "keyring."),
                       TS::caption, QFont::Normal, {KitColor::secondary, 1}, true));
    // Returns early with just the heading, the explanation and this message, so the notice about
    // missing keys does not appear for an empty list.
    if (apis.empty()) {
        v->addWidget(label(trOverview("No APIs enabled."), TS::caption, QFont::Normal, {KitColor::secondary, 1}));
        return body;
    }
    if (OverviewSpendTexts::showsNoKeysNotice(apis)) {
        auto* notice = new QFrame;
        notice->setObjectName(QStringLiteral("overview-no-api-keys"));
        QColor yellow(0xff, 0xcc, 0x00);
        yellow.setAlphaF(0.15);
        // The selector names this one frame on purpose. `QLabel` is itself a `QFrame`, so a plain
        // `QFrame` rule would also paint the tint and the rounded corners behind the text inside.
        // The name here must match the object name set above, or the notice loses its background.
        notice->setStyleSheet(QStringLiteral("QFrame#overview-no-api-keys { background: %1; border-radius: 8px; }")
                                  .arg(kit::styleSheetColor(yellow)));
        auto* nh = new QHBoxLayout(notice);
        nh->setContentsMargins(10, 10, 10, 10);
        nh->setSpacing(8);
        nh->addWidget(new today_kit::SymbolView("key.slash", TS::caption, {KitColor::systemOrange, 1}));
        nh->addWidget(label(trOverview("No API keys stored yet. APIs in this list won't show usage until you connect them in "
                               "Providers."),
                            TS::caption, QFont::Normal, {KitColor::primary, 1}, true),
                      1);
        v->addWidget(notice);
    }
    // Stands in when no presence map was given, so the texts below see no key recorded for any
    // provider. Because it is a lasting object, `presence` can refer to either map without copying
    // one.
    static const std::map<std::string, bool> noPresence;
    const auto& presence = acts.keyPresence ? *acts.keyPresence : noPresence;
    const bool hideMoney = model.privacy().hideMoney;
    for (const Provider* pp : apis) {
        const Provider& p = *pp;
        auto* card = providerCard(p, acts.open);
        auto* inner = new QWidget;
        auto* iv = column(inner, 8);
        auto* figures = new QWidget;
        auto* ih = row(figures, 8);
        auto* left = new QWidget;
        auto* lv = column(left, 2);
        lv->addWidget(nameHeader(p, nullptr));
        if (p.apiSpendError) {
            auto* err = label(OverviewSpendTexts::apiSpendErrorText(*p.apiSpendError), TS::caption2, QFont::Normal,
                              {KitColor::systemRed, 1}, true);
            err->setObjectName(QStringLiteral("overview-api-error"));
            lv->addWidget(err);
        }
        // The month's figure still shown keeps the time it was read.
        if (p.apiSpendFetchedAt && (!p.apiSpendError || p.apiSpendMTD)) {
            // Hands over the raw tick count as milliseconds, so this depends on `Date` counting in
            // milliseconds. If its unit changed, the code would still compile and show the wrong
            // time.
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(p.apiSpendFetchedAt->time_since_epoch().count());
            lv->addWidget(label(trOverview("fetched %1").arg(QLocale().toString(at.toLocalTime().time(), QLocale::ShortFormat)),
                                TS::caption2, QFont::Normal, {KitColor::secondary, 1}));
        }
        ih->addWidget(left, 1);
        auto* right = new QWidget;
        QVBoxLayout* rv = nullptr;
        if (p.apiSpendMTD) {
            rv = column(right, 0);
            // Spend is held in US dollars and converted to the display currency before formatting.
            // With money hidden a dash takes the amount's place while "this month" stays, so the
            // card keeps its shape and still shows that there is a reading.
            auto* amount = label(hideMoney ? QStringLiteral("\u2014")
                                           : q(CurrencyFX::format(CurrencyFX::convert(*p.apiSpendMTD, "USD",
                                                                                      model.displayCurrency()),
                                                                  model.displayCurrency(), 2)),
                                 TS::subheadline, QFont::DemiBold, {KitColor::primary, 1});
            amount->setObjectName(QStringLiteral("overview-api-amount"));
            rv->addWidget(amount, 0, Qt::AlignRight);
            rv->addWidget(label(trOverview("this month"), TS::caption2, QFont::Normal, {KitColor::secondary, 1}), 0,
                          Qt::AlignRight);
        } else {
            rv = column(right, 6);
            auto* status = label(OverviewSpendTexts::apiKeyStatusText(p, presence), TS::caption2, QFont::Normal,
                                 {KitColor::secondary, 1}, true);
            status->setObjectName(QStringLiteral("overview-api-key-status"));
            // Right-aligned text over the column's width: aligned in the
            // layout, the wrapped lines got the height of a narrower label.
            if (auto* text = qobject_cast<QLabel*>(status)) text->setAlignment(Qt::AlignRight | Qt::AlignTop);
            rv->addWidget(status);
        }
        ih->addWidget(right, 1);
        iv->addWidget(figures);
        // Offered only while there is no amount for the month, even if the presence map would call
        // for the buttons. A provider whose spend has been read does not ask for its key again.
        if (!p.apiSpendMTD && OverviewSpendTexts::showsKeyButtons(p, presence)) {
            auto* w = new OverviewButtonRow;
            auto* signIn = new QPushButton(trOverview("Sign in (browser)"));
            signIn->setObjectName(QStringLiteral("overview-api-sign-in"));
            signIn->setAccessibleName(signIn->text());
            signIn->setDefault(true);
            auto* paste = new QPushButton(trOverview("Paste key"));
            paste->setObjectName(QStringLiteral("overview-api-paste-key"));
            paste->setAccessibleName(paste->text());
            // `p` is a reference here, and capturing it by value copies the whole provider. That
            // keeps the click valid after the model's list changes, and an empty callback makes it
            // do nothing.
            in_place::on(signIn, &QPushButton::clicked, [f = acts.signInForKey, p] {
                if (f) f(p);
            });
            in_place::on(paste, &QPushButton::clicked, [f = acts.pasteKey, p] {
                if (f) f(p);
            });
            // Keyed by slug, so each provider's buttons can be told from the next one's. The click
            // handlers carry their own provider, and a row matched to the wrong card would act on
            // someone else's key.
            in_place::setKey(w, QStringLiteral("key-buttons-") + q(p.slug));
            w->add(signIn);
            w->add(paste);
            iv->addWidget(w);
        }
        setProviderCardContent(card, inner);
        // Aligned, so the card grows to the lines its wrapped texts need at
        // this width instead of stopping at its preferred height.
        v->addWidget(card, 0, Qt::AlignTop);
    }
    return body;
}

}  // namespace corvane
