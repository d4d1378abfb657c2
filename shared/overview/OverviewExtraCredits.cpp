/*
 * Reduces a provider's optional extra usage and optional quota wallet to ready-to-draw texts,
 * colours and a bar fraction. The two parts are filled independently, so a row can show either,
 * both or neither. They meet in one place: credits held in the wallet blank the "not enabled" text
 * of the amount. With hideMoney set, amounts are replaced or left out while the bar, the banked
 * count and the notes remain.
 */
#include "shared/overview/OverviewExtraCredits.h"

#include <QCoreApplication>
#include <QLocale>

#include "shared/model/CreditsText.h"
#include "shared/model/CurrencyFX.h"
#include "shared/overview/OverviewFigures.h"
#include "shared/overview/OverviewTranslation.h"

namespace corvane {

namespace {
using detail::trOverview;

// Splitting keeps empty pieces, so repeated spaces survive the join; the empty check guards w[0].
// "manual reset" becomes "Manual Reset".
QString capitalisedWords(const QString& text) {
    QStringList words = text.split(QLatin1Char(' '));
    for (auto& w : words)
        if (!w.isEmpty()) w[0] = w[0].toUpper();
    return words.join(QLatin1Char(' '));
}
}  // namespace

OverviewExtraCreditsRow OverviewExtraCreditsRow::make(const Provider& p, bool hideMoney) {
    OverviewExtraCreditsRow r;
    const auto& extra = p.extraUsage;
    // Later code dereferences monthCapUSD only on the branch where this is true.
    const bool hasCap = extra && extra->monthCapUSD;
    // An account that holds credits has something beyond its plan: "not
    // enabled" beside them would say it has nothing. Its header says nothing
    // and the wallet line carries the credits.
    const bool holdsCredits = p.quotaWallet && credits_text::text(p.quotaWallet->creditsBalance).has_value();
    const QString off = holdsCredits ? QString() : trOverview("not enabled");
    if (extra) {
        // In the currency the provider reports, not converted.
        const auto amount = [&extra](double value) {
            return CurrencyFX::moneyText(value, extra->extraUsageCurrency, CurrencyFX::MoneyDigits::centsWhenFractional);
        };
        const QString spent = amount(extra->spentMonthToDateUSD);
        if (!hasCap) {
            r.amountColor = KitColor::secondary;
            if (!extra->enabled) {
                r.amountText = off;
            } else {
                r.amountText = hideMoney ? trOverview("extra") : trOverview("%1 / uncapped").arg(spent);
            }
        } else {
            r.amountColor = KitColor::primary;
            r.amountText =
                hideMoney ? trOverview("extra") : trOverview("%1 / %2").arg(spent, amount(*extra->monthCapUSD));
            const double cap = *extra->monthCapUSD;
            // A cap of zero or less would make the division meaningless, so it gives an empty
            // accent bar. Spending 60 against a cap of 50 gives 1.2: the bar is clamped to 1 and
            // the colour is red.
            const double f = cap > 0 ? extra->spentMonthToDateUSD / cap : 0;
            r.capBar = std::min(std::max(f, 0.0), 1.0);
            r.capBarColor = cap > 0 ? overviewFractionColor(f) : KitColor::accent;
        }
        if (extra->sourceNote) r.sourceNote = QString::fromStdString(*extra->sourceNote);
    } else {
        r.amountText = off;
    }
    if (const auto& w = p.quotaWallet) {
        r.showsWallet = true;
        // A missing count is told apart from zero: the first reads "Resets unknown", the second "0
        // banked" in the secondary colour.
        if (!w->bankedResetCount) {
            r.bankedText = trOverview("Resets unknown");
        } else {
            r.bankedText = trOverview("%1 banked").arg(*w->bankedResetCount);
            if (*w->bankedResetCount >= 1) r.bankedColor = KitColor::accent;
        }
        if (!hideMoney) r.creditBalanceText = credits_text::text(w->creditsBalance);
        // Only the first reset names the origin. The empty check must come before front(), which
        // is undefined on an empty list.
        if (w->resetDetailsKnown && !w->resets.empty() && w->resets.front().origin != "unknown")
            r.originPill = capitalisedWords(QString::fromStdString(w->resets.front().origin));
    }
    return r;
}

}  // namespace corvane
