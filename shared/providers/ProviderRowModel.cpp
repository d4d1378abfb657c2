/*
 * Turns the RowInputs of one provider into the texts, pill styles, menu entries and layout choice
 * its row is drawn from. The functions keep no state between calls and hand their results back by
 * value. renderSignature gathers the texts and values that matter for a rebuild into one
 * comparable struct, building them through planValue, planBadgeText, betaHelpText and statusLine.
 * Many steps are ordered cases where the first match wins, so moving a test changes what the row
 * says. Functions with a defaulted time or locale take the current ones when the caller passes
 * none, as renderSignature does.
 */
#include "shared/providers/ProviderRowModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimeZone>

#include "shared/kit/WidgetTexts.h"
#include "shared/model/CurrencyFX.h"
#include "shared/model/ProviderFailure.h"
#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane::provider_row {

namespace {

// Every lookup uses the "ProviderRow" context, so a translation filed under another context is not
// found. Strings built with QStringLiteral in this namespace bypass it and stay as written.
QString trRow(const char* text) { return QCoreApplication::translate("ProviderRow", text); }

QString cents(double amount, const std::string& currency, const QLocale& locale = QLocale()) {
    return CurrencyFX::moneyText(amount, currency, CurrencyFX::MoneyDigits::cents, locale);
}

const QString kDot = QStringLiteral(" \u00B7 ");

}  // namespace

// The tick count of `at` is passed on as milliseconds, so this depends on Date counting in
// milliseconds since the epoch. The result is local time without a date.
QString shortTime(Date at, const QLocale& locale) {
    const auto ms = at.time_since_epoch().count();
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone());
    return locale.toString(t.time(), QLocale::ShortFormat);
}

QString errorText(const QString& raw) { return ProviderFailure::of(raw.toStdString()).text(); }

// Picks one window to speak for the provider and joins its label, its percentage or waiting text,
// and its reset countdown with dots. With a live window at 40, a live one at 15 and one past its
// reset at 90, the ranks are 40, 15 and -2, so the 40 window is shown.
std::optional<QString> liveWindowLine(const Provider& p, Date now, const QLocale& locale) {
    if (p.windowStates.empty()) return std::nullopt;
    // A window past its reset holds the figure of a cycle that ended: it
    // waits for a new reading, and any live window goes before it.
    auto awaits = [now](const UsageState& w) { return WidgetWindowUsagePresentation::awaitsRefresh(w.resetAt, now); };
    // The negative ranks sort windows without a usable figure: a live window with no percentage
    // gets -1, which still beats -2 for one awaiting a reading, and a real 0 beats both.
    auto value = [&](const UsageState& w) { return awaits(w) ? -2.0 : w.directPercent.value_or(-1); };
    auto best = p.windowStates.begin();
    double bestValue = value(best->second);
    for (auto it = std::next(p.windowStates.begin()); it != p.windowStates.end(); ++it) {
        const double v = value(it->second);
        // Strictly greater, so on a tie the window that comes first in the container's order stays
        // chosen.
        if (v > bestValue) {
            best = it;
            bestValue = v;
        }
    }
    const UsageState& w = best->second;
    QStringList parts;
    parts << QString::fromStdString(
        WindowLabelTaxonomy::descriptiveWindowLabel(best->first, w.windowKey, w.limitWindowSeconds));
    // A window awaiting a reading must not show its old percentage. A live window without a
    // percentage adds nothing here, and the line is then just the label and any countdown.
    if (awaits(w))
        parts << WidgetWindowUsagePresentation::awaitingRefresh().percentText();
    else if (w.directPercent)
        parts << trRow("%1 used").arg(shownPercentText(*w.directPercent));
    if (w.resetAt)
        parts << resetCountdownText(w.resetAt, now, ResetCountdownStyle::withClock, locale,
                                    QTimeZone::systemTimeZone());
    return parts.join(kDot);
}

bool looksSwitchedOff(const Provider& p) { return !p.enabled && !p.awaitsConnection(); }

namespace {
// "$12.50 this month · refreshed 14:05".
std::optional<QString> monthFigureLine(const Provider& p, const QLocale& locale) {
    // Only an absent figure gives no line; a stored spend of 0 is still printed as an amount.
    if (!p.apiSpendMTD) return std::nullopt;
    QString line = trRow("%1 this month").arg(cents(*p.apiSpendMTD, "USD", locale));
    if (p.apiSpendFetchedAt) line += kDot + trRow("refreshed %1").arg(shortTime(*p.apiSpendFetchedAt, locale));
    return line;
}
}  // namespace

// For an API provider monthFigureLine already adds the refresh time, so it is returned as it is.
// For the other kind the time is appended here, taken from the newest reading among all windows,
// which need not be the window that is shown.
std::optional<QString> storedFiguresLine(const Provider& p, Date now, const QLocale& locale) {
    if (p.kind == ProviderKind::api) return monthFigureLine(p, locale);
    auto line = liveWindowLine(p, now, locale);
    if (!line) return std::nullopt;
    std::optional<Date> readAt;
    for (const auto& [label, state] : p.windowStates)
        if (!readAt || state.lastReadAt > *readAt) readAt = state.lastReadAt;
    // liveWindowLine gives nothing for an empty set of windows, so the loop has run at least once
    // before readAt is dereferenced.
    return *line + kDot + trRow("refreshed %1").arg(shortTime(*readAt, locale));
}

// The order is the priority: a switched-off row says nothing, then comes a missing connector, a
// stored error, figures, and only then the texts about keys, connection or note. A stored error
// therefore hides figures that are still held.
std::optional<QString> statusLine(const Provider& p, bool hasStoredKey, Date now, const QLocale& locale) {
    if (looksSwitchedOff(p)) return std::nullopt;
    if (p.betaReason == ProviderBetaReason::noConnectorYet)
        return trRow("Connector coming soon — no usage data in this build.");
    // Points at the first error field that holds a value, without copying it. The search stops
    // there even if that text is empty, and an empty text then counts as no error, so the line
    // goes on to the figures.
    const std::optional<std::string>* stored = nullptr;
    for (const auto* field : {&p.claudeAiUsageError, &p.chatgptUsageError, &p.apiSpendError})
        if (field->has_value()) {
            stored = field;
            break;
        }
    if (stored && !(*stored)->empty()) return errorText(QString::fromStdString(**stored));
    const bool hasNote = p.note && !p.note->empty();
    if (p.kind == ProviderKind::api) {
        if (auto line = monthFigureLine(p, locale)) return line;
        // With a key id set, the answer depends only on whether the key is stored, so an API
        // provider's note appears only when it has neither spend nor key id.
        if (p.vaultKey)
            return hasStoredKey ? trRow("Connector ready — press Refresh to fetch spend.")
                                : trRow("No API key stored yet.");
        if (hasNote) return QString::fromStdString(*p.note);
        return trRow("No API key stored yet");
    }
    if (auto line = liveWindowLine(p, now, locale)) return line;
    // The catalogue's note names a plan the person may not have.
    if (p.awaitsConnection()) return trRow("Not connected yet.");
    if (hasNote) return QString::fromStdString(*p.note);
    return trRow("No live usage window yet");
}

// Brings a colour to six uppercase hex digits so that two spellings of it compare equal in the
// render signature. "#1a2b3c" becomes "1A2B3C"; "#fff" has three digits left after trimming and
// gives none, as does an empty text.
std::optional<QString> normalizeBrandHex(const std::optional<std::string>& hex) {
    if (!hex) return std::nullopt;
    QString s = QString::fromStdString(*hex);
    // Trims only the two ends. Characters inside the text stay and are left to the digit check
    // below.
    int b = 0, e = s.size();
    while (b < e && !s.at(b).isLetterOrNumber()) ++b;
    while (e > b && !s.at(e - 1).isLetterOrNumber()) --e;
    s = s.mid(b, e - b);
    if (s.size() != 6) return std::nullopt;
    // isLetterOrNumber accepts letters and digits of any script, so the ASCII hex range has to be
    // tested separately.
    for (QChar c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return std::nullopt;
    return s.toUpper();
}

// Gives no text for an API provider, while money is hidden, or when the price or its source is
// unknown. planValue relies on the empty result to move on to its next case.
std::optional<QString> subscriptionPriceText(const RowInputs& r) {
    const Provider& p = r.provider;
    if (p.kind == ProviderKind::api || r.hideMoney || p.monthlyPriceSource == MonthlyPriceSource::unknown ||
        !p.monthlyPriceUSD)
        return std::nullopt;
    return trRow("%1 / mo").arg(cents(*p.monthlyPriceUSD, p.priceCurrency));
}

PlanValue planValue(const RowInputs& r) {
    const Provider& p = r.provider;
    // An offer has no price of the person's yet; the catalogue's guess is
    // not shown as theirs.
    if (p.catalogueOffer && p.kind == ProviderKind::subscription) return NoPrice{};
    // The prompt to set a price is held back while money is hidden. It can be acted on only if the
    // row has an edit control.
    if (p.kind == ProviderKind::subscription && !r.hideMoney && p.monthlyPriceSource == MonthlyPriceSource::unknown)
        return SetPrice{r.controls.edit};
    if (auto text = subscriptionPriceText(r)) {
        const bool estimate = p.monthlyPriceSource == MonthlyPriceSource::catalogEstimate;
        // The last flag is true only for an estimate on an editable row; a price from any other
        // source never offers that action.
        return SubscriptionPrice{*text, estimate, estimate && r.controls.edit};
    }
    // Not only API providers get here: a subscription with a key id also does when its price is
    // hidden or absent.
    if (p.vaultKey) return VaultKey{r.hasStoredKey, r.keyringProblem.has_value()};
    return NoPrice{};
}

// The tier is named only for a provider that is not a catalogue offer; an offer falls back to its
// kind. planBadge repeats this condition to choose the colour, so the two must change together.
QString planBadgeText(const Provider& p) {
    if (p.planTier && !p.catalogueOffer) return QString::fromStdString(plan_tier::displayName(*p.planTier));
    return p.kind == ProviderKind::api ? QStringLiteral("API") : trRow("SUBSCRIPTION");
}

// Needs both the beta flag and a reason. Without a reason there is no text here, whereas
// betaTooltip answers that case with a general one.
std::optional<QString> betaHelpText(const Provider& p) {
    if (!p.isBeta || !p.betaReason) return std::nullopt;
    return QString::fromStdString(provider_beta_reason::helpText(*p.betaReason));
}

namespace {
// What the keyring did, as the row says it: with no keyring service at all
// the row offers Connect, not the Retry the other surfaces offer. The
// figures read before stay in front of it, with the time they were read.
QString keyringRowText(const Provider& p, const ProviderFailure& problem) {
    const QString said =
        problem.kind == ProviderFailureKind::keyringAbsent
            ? trRow("No keyring service is running on this desktop, so Corvane cannot read or keep your keys \u2014 "
                    "install or start GNOME Keyring or KDE Wallet.")
            : problem.text();
    if (const auto figures = storedFiguresLine(p)) return *figures + kDot + said;
    return said;
}
}  // namespace

// Takes the current time through statusLine's default, so a countdown in the detail line can make
// two signatures differ although the inputs are the same. In compact density there is no detail
// line at all; otherwise a keyring problem replaces the status line, even on a row that is
// switched off.
RenderSignature renderSignature(const RowInputs& r) {
    const Provider& p = r.provider;
    // The values are matched to the struct's fields by position. Several neighbouring fields are
    // bool, so two swapped entries would still compile; a new field needs its value at the same
    // place here.
    return RenderSignature{
        p.id(),
        p.kind,
        QString::fromStdString(p.displayName),
        p.enabled,
        normalizeBrandHex(p.brandHex),
        p.isBeta,
        betaHelpText(p),
        planBadgeText(p),
        planValue(r),
        r.compactDensity   ? std::nullopt
        : r.keyringProblem ? std::optional<QString>(keyringRowText(p, *r.keyringProblem))
                           : statusLine(p, r.hasStoredKey),
        0,
        r.connectionState,
        r.compactDensity,
        r.controls.tap,
        r.controls.edit,
        r.controls.connect,
        r.controls.toggle,
        r.controls.remove,
    };
}

// An expired sign-in reads the same as a plain reconnect; connectionPill and connectionSymbol tell
// the two apart. contextMenu uses these words too, so a change here shows in both the pill and the
// menu.
QString connectionText(ProviderConnectionState s) {
    switch (s) {
    case ProviderConnectionState::connect: return trRow("Connect");
    case ProviderConnectionState::reconnect: return trRow("Reconnect");
    case ProviderConnectionState::connected: return trRow("Connected");
    case ProviderConnectionState::signInExpired: return trRow("Reconnect");
    case ProviderConnectionState::keyringRetry: return trRow("Retry");
    }
    // Reached only by a value outside the enumerators. With no default case in the switch, a
    // compiler can warn when a new state is left out.
    return {};
}

QString connectionActionName(ProviderConnectionState s, const QString& provider) {
    switch (s) {
    case ProviderConnectionState::connect: return trRow("Connect %1").arg(provider);
    case ProviderConnectionState::reconnect:
    case ProviderConnectionState::signInExpired: return trRow("Reconnect %1").arg(provider);
    case ProviderConnectionState::connected: return trRow("Connected: %1").arg(provider);
    case ProviderConnectionState::keyringRetry: return trRow("Retry reading the key of %1").arg(provider);
    }
    return {};
}

// Reconnect and keyringRetry share a symbol, so only the text and the pill colour separate them.
QString connectionSymbol(ProviderConnectionState s) {
    switch (s) {
    case ProviderConnectionState::connect: return QStringLiteral("link");
    case ProviderConnectionState::reconnect: return QStringLiteral("arrow.clockwise");
    case ProviderConnectionState::connected: return QStringLiteral("checkmark.seal");
    case ProviderConnectionState::signInExpired: return QStringLiteral("exclamationmark.triangle");
    case ProviderConnectionState::keyringRetry: return QStringLiteral("arrow.clockwise");
    }
    return {};
}

PillStyle connectionPill(ProviderConnectionState s, bool switchedOff) {
    // Tested before the states so that a switched-off provider is muted even when connected; the
    // text still follows its state.
    if (switchedOff) return {connectionText(s), RowColor::primary, 0.08, RowColor::secondary, 10, 5, false};
    if (s == ProviderConnectionState::connected)
        return {connectionText(s), RowColor::green, 0.14, RowColor::green, 10, 5, false};
    if (s == ProviderConnectionState::signInExpired || s == ProviderConnectionState::keyringRetry)
        return {connectionText(s), RowColor::orange, 0.18, RowColor::orange, 10, 5, false};
    // Left for connect and reconnect, the states that ask for a sign-in without signalling a
    // problem.
    return {connectionText(s), RowColor::accent, 0.12, RowColor::accent, 10, 5, false};
}
PillStyle betaPill() { return {QStringLiteral("BETA"), RowColor::orange, 0.18, RowColor::orange, 5, 1, true}; }
PillStyle disabledPill() {
    return {trRow("DISABLED"), RowColor::primary, 0.12, RowColor::secondary, 4, 1, true};
}
PillStyle planBadge(const Provider& p) {
    if (p.planTier && !p.catalogueOffer) return {planBadgeText(p), RowColor::accent, 0.12, RowColor::accent, 5, 1, false};
    return {planBadgeText(p), RowColor::primary, 0.08, RowColor::secondary, 5, 1, false};
}
PillStyle setPricePill() { return {trRow("Set price"), RowColor::orange, 0.18, RowColor::orange, 6, 2, false}; }
PillStyle estimatePill() {
    return {trRow("\u2248 estimate"), RowColor::primary, 0.07, RowColor::secondary, 6, 2, false};
}

QString betaTooltip(const std::optional<ProviderBetaReason>& reason) {
    if (!reason)
        return QStringLiteral(
            "BETA = Corvane does not yet have an official usage endpoint from this provider. Some fields (cap, reset "
            "time) may be estimates. The Report button lets you tell us when a number looks wrong.");
    switch (*reason) {
    case ProviderBetaReason::noPaidPlan:
        return QStringLiteral(
            "Corvane's author couldn't sign up for this provider's paid plan during development, so the cookie "
            "capture and usage rendering haven't been exercised against a real account. If something looks off, your "
            "report is genuinely helpful.");
    case ProviderBetaReason::noUsageEndpoint:
        return QStringLiteral(
            "This provider doesn't publish a usage endpoint we can call. Corvane captures the session cookie but "
            "currently shows only the fixed monthly fee. If you've found an endpoint (e.g. via the in-browser "
            "DevTools network tab), please share the path.");
    case ProviderBetaReason::experimentalEndpoint:
        return QStringLiteral(
            "The usage endpoint behind this provider is undocumented and may change without notice. Reports of "
            "regressions help track when the upstream API drifts.");
    case ProviderBetaReason::unverifiedRecentAddition:
        return QStringLiteral(
            "This provider was added in a recent release. Real-world reports help us confirm the cookie names + "
            "endpoint shape are still accurate.");
    case ProviderBetaReason::noConnectorYet:
        return QStringLiteral(
            "Corvane lists this provider so you can see what is on the roadmap, but this build does not ship its "
            "local connector yet. Pin version 0.8 for this provider once it lands.");
    }
    return {};
}

BrandMark brandMark(const RowInputs& r) {
    const Provider& p = r.provider;
    return BrandMark{normalizeBrandHex(p.brandHex),
                     p.kind == ProviderKind::api ? RowColor::green : RowColor::accent,
                     looksSwitchedOff(p) ? 0.08 : 0.16, looksSwitchedOff(p) ? 0.55 : 1.0, r.compactDensity ? 24 : 28};
}

QString kindSymbol(ProviderKind kind) {
    return kind == ProviderKind::api ? QStringLiteral("network") : QStringLiteral("creditcard");
}

// An entry appears only if the row was given its control, and the order of the pushes is the order
// of the menu.
std::vector<MenuEntry> contextMenu(const RowInputs& r) {
    using A = MenuEntry::Action;
    std::vector<MenuEntry> menu;
    if (r.controls.toggle)
        menu.push_back({r.provider.enabled ? trRow("Disable") : trRow("Enable"), A::toggle});
    if (r.controls.edit) menu.push_back({trRow("Edit..."), A::edit});
    // Retry opens no sheet, so it promises none.
    if (r.controls.connect)
        menu.push_back({connectionText(r.connectionState) +
                            (r.connectionState == ProviderConnectionState::keyringRetry ? QString() : QStringLiteral("...")),
                        A::connect});
    // Added whatever the controls are, so the returned list is never empty.
    menu.push_back({QString(), A::divider});
    if (r.controls.remove) menu.push_back({trRow("Delete"), A::remove, true});
    return menu;
}

// Widths 40, 0 and 30 with spacing 8 need 40 + 30 + 8 = 78: one line at 78 available, stacked at
// 77. With no visible parts the total is 0, which fits any width that is not negative.
Arrangement firstFitting(const std::vector<int>& widths, int spacing, int available) {
    int total = 0;
    int shown = 0;
    for (int w : widths) {
        // A part without width counts as hidden and must not bring a spacing with it.
        if (w <= 0) continue;
        total += w;
        ++shown;
    }
    if (shown > 1) total += spacing * (shown - 1);
    return total <= available ? Arrangement::oneLine : Arrangement::stacked;
}

}  // namespace corvane::provider_row
