#include "app/screens/overview/OverviewSections.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/menubar/MenuBarContentView.h"
#include "app/screens/overview/OverviewTiles.h"
#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/kitwidgets/PaceProgressBar.h"
#include "shared/model/CurrencyFX.h"
#include "shared/overview/OverviewExtraCredits.h"
#include "shared/overview/OverviewViewModel.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

namespace {

using overview_kit::label;
using TS = today_kit::TextStyle;

QString tr(const char* text) { return QCoreApplication::translate("Overview", text); }
QString q(const std::string& s) { return QString::fromStdString(s); }

QVBoxLayout* column(QWidget* host, int spacing) {
    auto* v = new QVBoxLayout(host);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return v;
}

QHBoxLayout* row(QWidget* host, int spacing) {
    auto* h = new QHBoxLayout(host);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    return h;
}

// The brand colour, else accent for subscriptions and the secondary accent for API accounts.
QColor providerColor(const Provider& p, const QPalette& palette) {
    if (p.brandHex) {
        QString hex = q(*p.brandHex).trimmed();
        if (!hex.startsWith('#')) hex.prepend('#');
        const QColor c(hex);
        if (c.isValid() && hex.size() == 7) return c;
    }
    return kit::color(p.kind == ProviderKind::subscription ? KitColor::accent : KitColor::accentSecondary, palette);
}

OverviewClickableCard* providerCard(const Provider& p, const OpenProvider& open) {
    auto* card = new OverviewClickableCard([open, p] {
        if (open) open(p);
    });
    card->setObjectName(QStringLiteral("overview-provider-card-") + q(p.slug));
    card->setAccessibleName(tr("Open read-only details for %1").arg(q(p.displayName)));
    QColor stroke = providerColor(p, card->palette());
    stroke.setAlphaF(0.18f);
    card->setStroke(stroke);
    return card;
}

QWidget* stripeHeader(const Provider& p, QWidget* trailing) {
    auto* w = new QWidget;
    auto* h = row(w, 8);
    auto* stripe = new QWidget;
    stripe->setFixedSize(4, 16);
    stripe->setAutoFillBackground(true);
    QPalette pal = stripe->palette();
    pal.setColor(QPalette::Window, providerColor(p, pal));
    stripe->setPalette(pal);
    h->addWidget(stripe);
    h->addWidget(label(q(p.displayName), TS::body, QFont::DemiBold, {KitColor::primary, 1}), 1);
    if (trailing) h->addWidget(trailing);
    return w;
}

KitTint paceTint(const WindowPace::Result& pace) {
    switch (pace.riskTone()) {
        case WindowPace::RiskTone::critical: return {KitColor::systemRed, 1};
        case WindowPace::RiskTone::warning: return {KitColor::warning, 1};
        case WindowPace::RiskTone::calm: break;
    }
    return {KitColor::secondary, 1};
}

}  // namespace

std::optional<CorvaneBento::RiskWindow> mostAtRiskWindow(const std::vector<Provider>& ordered, Date now) {
    std::vector<CorvaneBento::RiskWindow> windows;
    for (const auto& p : ordered) {
        if (!p.enabled || p.windowStates.empty()) continue;
        for (const auto& cap : p.multiWindowLimits()) {
            const auto it = p.windowStates.find(cap.label);
            if (it == p.windowStates.end()) continue;
            const UsageState& s = it->second;
            if (s.resetAt && secondsSince1970(now) - secondsSince1970(*s.resetAt) > 60) continue;
            double fraction = 0;
            if (s.directPercent) {
                fraction = std::clamp(std::isnan(*s.directPercent) ? 0.0 : *s.directPercent, 0.0, 1.0);
            } else {
                if (cap.limit < 1) continue;
                fraction = std::clamp(static_cast<double>(s.current) / static_cast<double>(cap.limit), 0.0, 1.0);
            }
            std::optional<double> length;
            if (s.limitWindowSeconds) {
                length = static_cast<double>(*s.limitWindowSeconds);
            } else if (cap.windowHours >= 1) {
                length = static_cast<double>(cap.windowHours) * 3600;
            }
            windows.emplace_back(p.slug, p.displayName, cap.label, fraction, s.resetAt, length);
        }
    }
    return CorvaneBento::mostAtRisk(windows);
}

QWidget* makeHeroGaugeTile(OverviewViewModel& model, HourlyUsageStore* history, const OpenProvider& open) {
    const auto& ordered = model.orderedProviders();
    const auto window = mostAtRiskWindow(ordered, model.now());
    if (!window) return nullptr;
    const Provider* provider = nullptr;
    for (const auto& p : ordered)
        if (p.slug == window->providerSlug) {
            provider = &p;
            break;
        }
    if (!provider) return nullptr;
    const auto pace = WindowPace::evaluate(window->percent, window->resetAt, model.now(), window->windowLength);
    std::optional<WindowBurnRate::Result> burn;
    if (history) {
        const auto it = provider->windowStates.find(window->label);
        const UsageState* s = it == provider->windowStates.end() ? nullptr : &it->second;
        const auto samples = WindowBurnRate::samples(*history, provider->slug, window->label, s ? s->windowKey : std::nullopt,
                                                     s ? s->limitWindowSeconds : std::nullopt, model.now());
        const std::optional<double> length =
            s && s->limitWindowSeconds ? std::optional<double>(static_cast<double>(*s->limitWindowSeconds))
                                       : window->windowLength;
        burn = WindowBurnRate::evaluate(window->percent, s ? s->resetAt : std::nullopt, length, samples, model.now());
    }

    auto* card = new OverviewClickableCard([open, p = *provider] {
        if (open) open(p);
    });
    card->setObjectName(QStringLiteral("overview-hero-gauge"));
    QColor stroke = kit::color(overviewFractionColor(window->percent), card->palette());
    stroke.setAlphaF(0.24f);
    card->setStroke(stroke);
    card->setAccessibleName(QStringLiteral("Most at risk: %1, %2 percent")
                                .arg(q(window->providerName))
                                .arg(std::llround(window->percent * 100)));
    card->setAccessibleDescription(tr("Shows provider usage, history, and reset details"));
    auto* body = new QWidget;
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* h = row(body, 18);
    // The menu bar's ring, at the tile's size.
    auto* ring = new GaugeRing(window->percent, kit::color(overviewFractionColor(window->percent), card->palette()),
                               QString::asprintf("%.0f%%", window->percent * 100));
    ring->setFixedSize(112, 112);
    h->addWidget(ring);
    auto* texts = new QWidget;
    auto* v = column(texts, 6);
    v->addWidget(label(tr("Most at risk"), TS::caption, QFont::DemiBold, {KitColor::secondary, 1}));
    v->addWidget(label(q(window->providerName), TS::body, QFont::DemiBold, {KitColor::primary, 1}));
    v->addWidget(label(q(window->label), TS::subheadline, QFont::Normal, {KitColor::secondary, 1}));
    v->addWidget(label(resetCountdownText(window->resetAt, model.now(), ResetCountdownStyle::withClock, QLocale(),
                                          QTimeZone::systemTimeZone()),
                       TS::caption, QFont::Normal, {KitColor::secondary, 1}, true));
    const QString paceText = pace.displayText() ? q(*pace.displayText()) : tr("Pace unavailable");
    const KitTint tint = paceTint(pace);
    v->addWidget(new today_kit::CapsuleBadge({paceText, tint, {tint.color, 0.14}}, TS::caption2, QFont::DemiBold, 8, 4),
                 0, Qt::AlignLeft);
    if (burn)
        v->addWidget(label(q(burn->displayText(model.now())), TS::caption2, QFont::Normal,
                           pace.isAhead() && pace.deltaPercent >= 0.4 ? KitTint{KitColor::systemRed, 1}
                                                                      : KitTint{KitColor::secondary, 1},
                           true));
    h->addWidget(texts, 1);
    h->addWidget(new today_kit::SymbolView("chevron.right", TS::caption, {KitColor::secondary, 1}));
    card->setContent(body);
    return card;
}

QWidget* makeSubscriptionSection(OverviewViewModel& model, HourlyUsageStore* /*history*/, const OpenProvider& open,
                                 const OpenConnectSheet& connect) {
    auto* body = new QWidget;
    auto* v = column(body, 10);
    auto* head = new QWidget;
    auto* h = row(head, 8);
    h->addWidget(label(tr("Subscription usage"), TS::body, QFont::DemiBold, {KitColor::primary, 1}), 1);
    const bool hideMoney = model.privacy().hideMoney;
    std::vector<const Provider*> subs;
    for (const auto& p : model.orderedProviders())
        if (p.enabled && p.kind == ProviderKind::subscription) subs.push_back(&p);
    if (!hideMoney) {
        const double total = ProviderStore::subscriptionMonthlySpend(model.orderedProviders(), model.displayCurrency());
        if (total > 0)
            h->addWidget(label(QStringLiteral("\u2248 ") + q(CurrencyFX::format(total, model.displayCurrency(), 2)) +
                                   tr(" / mo"),
                               TS::caption, QFont::DemiBold, {KitColor::secondary, 1}));
    }
    v->addWidget(head);
    v->addWidget(label(tr("Live limits come from each provider's own usage data."), TS::caption, QFont::Normal,
                       {KitColor::secondary, 1}, true));
    if (subs.empty())
        v->addWidget(label(tr("No subscriptions connected."), TS::caption, QFont::Normal, {KitColor::secondary, 1}));
    for (const Provider* p : subs) {
        auto* card = providerCard(*p, open);
        auto* inner = new QWidget;
        inner->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* iv = column(inner, 8);
        iv->addWidget(stripeHeader(*p, nullptr));
        // Buttons inside a card that is itself clickable: the card's body lets clicks
        // through, so the buttons sit outside it in their own row.
        auto buttonRow = [&connect](const std::vector<OverviewConnectButton>& buttons) {
            auto* w = new QWidget;
            auto* bh = row(w, 6);
            bh->addStretch();
            for (const auto& b : buttons) {
                auto* button = new QPushButton(b.title);
                button->setAccessibleName(b.title);
                button->setObjectName(QStringLiteral("overview-connect-action"));
                const auto action = b.action;
                QObject::connect(button, &QPushButton::clicked, button, [connect, action] {
                    if (connect) connect(action);
                });
                bh->addWidget(button);
            }
            return w;
        };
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
            th->addWidget(label(issue->title, TS::caption, QFont::DemiBold, {KitColor::primary, 1}));
            th->addWidget(overview_kit::statusPill(issue->badge, issue->badgeTone));
            th->addStretch();
            tv->addWidget(titleLine);
            tv->addWidget(label(issue->message, TS::caption2, QFont::Normal, {KitColor::secondary, 1}, true));
            ih->addWidget(texts, 1);
            iv->addWidget(issueBox);
            actions = issue->buttons;
        }
        const auto caps = p->multiWindowLimits();
        if (caps.empty() && !p->claudeAiUsageError && !p->chatgptUsageError) {
            const auto prompt = OverviewConnector::connectPrompt(*p);
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("overview-connect-prompt"));
            auto* bh = row(box, 8);
            bh->addWidget(new today_kit::SymbolView("link.badge.plus", TS::body, {KitColor::accent, 1}));
            auto* texts = new QWidget;
            auto* tv = column(texts, 2);
            tv->addWidget(label(tr("Connect to see real limits"), TS::caption, QFont::Bold, {KitColor::primary, 1}));
            tv->addWidget(label(prompt.detail, TS::caption2, QFont::Normal, {KitColor::secondary, 1}, true));
            bh->addWidget(texts, 1);
            iv->addWidget(box);
            actions = prompt.buttons;
        }
        for (const auto& cap : caps) {
            const auto r = model.windowRow(*p, cap);
            const auto st = p->windowStates.find(cap.label);
            const std::optional<Date> resetAt =
                st == p->windowStates.end() ? std::nullopt : st->second.resetAt;
            const std::string shown = WindowLabelTaxonomy::fullLabel(
                p->displayName, p->slug, cap.label, st == p->windowStates.end() ? std::nullopt : st->second.windowKey,
                st == p->windowStates.end() ? std::nullopt : st->second.limitWindowSeconds);
            auto* line = new QWidget;
            line->setObjectName(QStringLiteral("overview-window-row"));
            auto* lh = row(line, 6);
            lh->addWidget(label(q(shown), TS::caption, QFont::Normal, {KitColor::secondary, 1}), 1);
            lh->addWidget(label(r.valueText, TS::caption, QFont::DemiBold,
                                {r.valueInOrange ? KitColor::systemOrange : r.rowColor, 1}));
            lh->addWidget(label(resetCountdownText(resetAt, model.now(), ResetCountdownStyle::withClock), TS::caption2,
                                QFont::Normal, {KitColor::secondary, 1}));
            if (r.pillText) lh->addWidget(overview_kit::statusPill(*r.pillText, r.pillTone));
            iv->addWidget(line);
            if (r.showsBar)
                iv->addWidget(new PaceProgressBar(r.barValue, r.elapsedFraction,
                                                  kit::color(r.rowColor, card->palette()), 4));
            QStringList second;
            if (r.timeToLimitText) second << *r.timeToLimitText;
            if (r.paceText) second << *r.paceText;
            if (!second.isEmpty())
                iv->addWidget(label(second.join(QStringLiteral("  ")), TS::caption2, QFont::Normal,
                                    {KitColor::secondary, 1}));
            if (r.waitingForFirstRefresh)
                iv->addWidget(label(tr("waiting for first refresh"), TS::caption2, QFont::Normal,
                                    {KitColor::secondary, 1}));
            if (r.note) iv->addWidget(label(*r.note, TS::caption2, QFont::Normal, {KitColor::secondary, 1}, true));
        }
        card->setContent(inner);
        v->addWidget(card);
        if (!actions.empty()) v->addWidget(buttonRow(actions));
    }
    return body;
}

QWidget* makeExtraCreditsSection(OverviewViewModel& model) {
    auto* body = new QWidget;
    auto* v = column(body, 10);
    const bool hideMoney = model.privacy().hideMoney;
    std::vector<const Provider*> subs;
    for (const auto& p : model.orderedProviders())
        if (p.enabled && p.kind == ProviderKind::subscription) subs.push_back(&p);
    auto* head = new QWidget;
    auto* h = row(head, 6);
    h->addWidget(new today_kit::SymbolView("plus.forwardslash.minus", TS::body, {KitColor::systemOrange, 1}));
    h->addWidget(label(tr("2 \u00b7 Credits & reset wallet"), TS::body, QFont::DemiBold, {KitColor::primary, 1}), 1);
    if (!hideMoney) {
        const double total = ProviderStore::extraUsageMonthSoFar(model.orderedProviders(), model.displayCurrency());
        h->addWidget(label(tr("%1 this month").arg(q(CurrencyFX::format(total, model.displayCurrency(), 2))),
                           TS::subheadline, QFont::DemiBold, {KitColor::primary, 1}));
    }
    v->addWidget(head);
    v->addWidget(label(tr("Keep paid or referral credits separate from spend, and see banked usage resets without "
                          "treating missing data as zero."),
                       TS::caption, QFont::Normal, {KitColor::secondary, 1}, true));
    if (subs.empty())
        v->addWidget(label(QStringLiteral("No subscriptions enabled."), TS::caption, QFont::Normal, {KitColor::secondary, 1}));
    for (const Provider* p : subs) {
        const auto r = OverviewExtraCreditsRow::make(*p, hideMoney);
        auto* card = new CardChrome;
        card->setObjectName(QStringLiteral("overview-extra-credits-") + q(p->slug));
        auto* inner = new QWidget;
        auto* iv = column(inner, 4);
        auto* line = new QWidget;
        auto* lh = row(line, 6);
        lh->addWidget(label(q(p->displayName), TS::subheadline, QFont::Normal, {KitColor::primary, 1}), 1);
        lh->addWidget(label(r.amountText, TS::caption, QFont::Normal, {r.amountColor, 1}));
        iv->addWidget(line);
        if (r.capBar) iv->addWidget(new today_kit::CapacityBar(*r.capBar, {r.capBarColor, 1}));
        if (r.showsWallet) {
            auto* wallet = new QWidget;
            auto* wh = row(wallet, 10);
            wh->addWidget(label(r.bankedText, TS::caption2, QFont::Normal, {r.bankedColor, 1}));
            if (r.creditBalanceText)
                wh->addWidget(label(*r.creditBalanceText, TS::caption2, QFont::Normal, {KitColor::secondary, 1}));
            if (r.originPill)
                wh->addWidget(new today_kit::CapsuleBadge({*r.originPill, {KitColor::primary, 1}, {KitColor::accent, 0.14}},
                                                          TS::caption2, QFont::Normal, 6, 2));
            wh->addStretch();
            iv->addWidget(wallet);
        }
        if (r.sourceNote) iv->addWidget(label(*r.sourceNote, TS::caption2, QFont::Normal, {KitColor::secondary, 1}, true));
        card->setContent(inner);
        v->addWidget(card);
    }
    return body;
}

QWidget* makeApiSpendSection(OverviewViewModel& model, const OpenProvider& open) {
    auto* body = new QWidget;
    auto* v = column(body, 10);
    v->addWidget(label(tr("API spend"), TS::body, QFont::DemiBold, {KitColor::primary, 1}));
    const bool hideMoney = model.privacy().hideMoney;
    int shown = 0;
    for (const auto& p : model.orderedProviders()) {
        if (!p.enabled || p.kind != ProviderKind::api) continue;
        ++shown;
        auto* card = providerCard(p, open);
        auto* inner = new QWidget;
        inner->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* iv = column(inner, 6);
        QWidget* amount = nullptr;
        if (p.apiSpendMTD)
            amount = label(hideMoney ? QStringLiteral("\u2014")
                                     : q(CurrencyFX::format(CurrencyFX::convert(*p.apiSpendMTD, "USD", model.displayCurrency()),
                                                            model.displayCurrency(), 2)),
                           TS::subheadline, QFont::DemiBold, {KitColor::primary, 1});
        iv->addWidget(stripeHeader(p, amount));
        if (p.apiSpendError)
            iv->addWidget(label(q(*p.apiSpendError), TS::caption, QFont::Normal, {KitColor::systemOrange, 1}, true));
        else if (!p.apiSpendMTD)
            iv->addWidget(label(tr("No spend reported yet."), TS::caption, QFont::Normal, {KitColor::secondary, 1}));
        card->setContent(inner);
        v->addWidget(card);
    }
    if (shown == 0)
        v->addWidget(label(tr("No API accounts connected."), TS::caption, QFont::Normal, {KitColor::secondary, 1}));
    return body;
}

}  // namespace corvane
