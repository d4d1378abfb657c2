/*
 * Converts amounts to exact hundredths, gives each kind of amount its wording and style, and
 * measures spend against a budget. A money entry pairs an amount with a semantic, and
 * CorvaneMoneyLabelModel::make joins the two into the finished label. Budget texts take a separate
 * path: BudgetStanding::of fixes the share and the rounded amounts once, and the BudgetTexts
 * functions only format that result. Number formatting and rounding to shown digits are left to
 * CurrencyFX. The functions keep no state between calls.
 */
#include "shared/kit/Money.h"

#include <cmath>
#include <functional>

#include <QCoreApplication>

#include "shared/kit/WidgetTexts.h"
#include "shared/model/CurrencyFX.h"

namespace corvane {

namespace corvane_money_period {

// fromRawValue hands this list to its lookup, so a new period has to be added here as well as in
// rawValue before its text can be read back.
std::vector<CorvaneMoneyPeriod> allCases() {
    using P = CorvaneMoneyPeriod;
    return {P::oneTime, P::calendarDay, P::calendarWeek, P::calendarMonth, P::billingCycle, P::rolling, P::unknown};
}

std::string rawValue(CorvaneMoneyPeriod value) {
    switch (value) {
        case CorvaneMoneyPeriod::oneTime: return "oneTime";
        case CorvaneMoneyPeriod::calendarDay: return "calendarDay";
        case CorvaneMoneyPeriod::calendarWeek: return "calendarWeek";
        case CorvaneMoneyPeriod::calendarMonth: return "calendarMonth";
        case CorvaneMoneyPeriod::billingCycle: return "billingCycle";
        case CorvaneMoneyPeriod::rolling: return "rolling";
        case CorvaneMoneyPeriod::unknown: return "unknown";
    }
    return "unknown";
}

std::optional<CorvaneMoneyPeriod> fromRawValue(const std::string& text) {
    return json_coding::caseForRawValue(allCases(), rawValue, text);
}

CorvaneMoneyPeriod fromV3Spelling(const std::string& text) {
    return fromRawValue(text).value_or(CorvaneMoneyPeriod::unknown);
}

}  // namespace corvane_money_period

std::optional<CorvaneMoneyAmount> CorvaneMoneyAmount::fromMajor(std::optional<double> major, std::string currency,
                                                                CorvaneMoneyPeriod period) {
    // No value and a value that is not finite both give no amount, so callers can tell a missing
    // figure from a real zero.
    if (!major || !std::isfinite(*major)) return std::nullopt;
    // 12.5 becomes 1250. The multiplication can overflow even for a finite input (1e307 gives
    // infinity), which the range check then rejects; the check has to precede the cast, because
    // converting an out-of-range double to an integer is undefined behaviour.
    const double minor = std::round(*major * 100.0);  // halves away from zero
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!(minor < 9223372036854775808.0 && minor >= -9223372036854775808.0)) return std::nullopt;
    return CorvaneMoneyAmount{static_cast<std::int64_t>(minor), std::move(currency), period};
}

// Covers the same three fields as the defaulted equality. The currency is hashed as supplied, so
// "usd" and "USD" are different amounts.
std::size_t CorvaneMoneyAmount::hash() const {
    std::size_t seed = std::hash<std::int64_t>{}(amountMinor);
    corvane::hashCombine(seed, std::hash<std::string>{}(currency));
    corvane::hashCombine(seed, std::hash<int>{}(int(period)));
    return seed;
}

std::string CorvaneMoneyStyle::rawValue(Role role) {
    switch (role) {
        case Role::commitment: return "commitment";
        case Role::metered: return "metered";
        case Role::meteredOverage: return "meteredOverage";
        case Role::balance: return "balance";
    }
    return "commitment";
}

namespace corvane_money_semantic {

std::vector<CorvaneMoneySemantic> allCases() {
    using S = CorvaneMoneySemantic;
    return {S::subscriptionPrice, S::spendMonthToDate, S::extraUsage, S::creditBalance};
}

std::string rawValue(CorvaneMoneySemantic value) {
    switch (value) {
        case CorvaneMoneySemantic::subscriptionPrice: return "subscriptionPrice";
        case CorvaneMoneySemantic::spendMonthToDate: return "spendMonthToDate";
        case CorvaneMoneySemantic::extraUsage: return "extraUsage";
        case CorvaneMoneySemantic::creditBalance: return "creditBalance";
    }
    return "spendMonthToDate";
}

std::optional<CorvaneMoneySemantic> fromRawValue(const std::string& text) {
    return json_coding::caseForRawValue(allCases(), rawValue, text);
}

// No core word leads to extraUsage, so that semantic has to be set by other means than this
// function.
std::optional<CorvaneMoneySemantic> fromCoreSpelling(const std::string& word) {
    if (word == "price") return CorvaneMoneySemantic::subscriptionPrice;
    if (word == "spend") return CorvaneMoneySemantic::spendMonthToDate;
    if (word == "balance") return CorvaneMoneySemantic::creditBalance;
    return std::nullopt;
}

QString title(CorvaneMoneySemantic value) {
    switch (value) {
        case CorvaneMoneySemantic::subscriptionPrice:
            return QCoreApplication::translate("CorvaneMoney", "Subscription price");
        case CorvaneMoneySemantic::spendMonthToDate:
            return QCoreApplication::translate("CorvaneMoney", "Spend this month");
        case CorvaneMoneySemantic::extraUsage:
            return QCoreApplication::translate("CorvaneMoney", "Extra usage this month");
        case CorvaneMoneySemantic::creditBalance: return QCoreApplication::translate("CorvaneMoney", "Credit balance");
    }
    return {};
}

// Only the subscription price looks at the period; the other captions stay the same whatever
// period is passed. A price with a period other than calendar month or billing cycle gets the
// general wording, which promises no charging rhythm.
QString caption(CorvaneMoneySemantic value, CorvaneMoneyPeriod period) {
    switch (value) {
        case CorvaneMoneySemantic::subscriptionPrice:
            if (period == CorvaneMoneyPeriod::calendarMonth)
                return QCoreApplication::translate("CorvaneMoney", "Fixed monthly price — not a running total");
            if (period == CorvaneMoneyPeriod::billingCycle)
                return QCoreApplication::translate("CorvaneMoney", "Fixed price, charged every billing cycle");
            return QCoreApplication::translate("CorvaneMoney", "Fixed price — not a running total");
        case CorvaneMoneySemantic::spendMonthToDate:
            return QCoreApplication::translate("CorvaneMoney", "Metered — accrued so far this period");
        case CorvaneMoneySemantic::extraUsage:
            return QCoreApplication::translate("CorvaneMoney", "Metered — charged on top of the plan");
        case CorvaneMoneySemantic::creditBalance:
            return QCoreApplication::translate("CorvaneMoney", "Remaining, not spent");
    }
    return {};
}

bool isMetered(CorvaneMoneySemantic value) {
    return value == CorvaneMoneySemantic::spendMonthToDate || value == CorvaneMoneySemantic::extraUsage;
}

// All three display flags follow isMetered, so emphasis, accrual track and running total glyph
// switch on together for the two metered kinds and stay off for price and balance. The
// initialisers are positional and must keep the field order of CorvaneMoneyStyle.
CorvaneMoneyStyle style(CorvaneMoneySemantic value) {
    using Role = CorvaneMoneyStyle::Role;
    const bool metered = isMetered(value);
    switch (value) {
        case CorvaneMoneySemantic::subscriptionPrice: return {Role::commitment, metered, metered, metered, "fixed price"};
        case CorvaneMoneySemantic::spendMonthToDate: return {Role::metered, metered, metered, metered, "metered spend"};
        case CorvaneMoneySemantic::extraUsage: return {Role::meteredOverage, metered, metered, metered, "extra usage"};
        case CorvaneMoneySemantic::creditBalance:
            return {Role::balance, metered, metered, metered, "remaining balance"};
    }
    return {};
}

}  // namespace corvane_money_semantic

// For example "acme|creditBalance". Amount, period and time of observation are left out, so the id
// survives a refresh, but two entries of one provider with the same semantic share it.
std::string CorvaneMoneyEntry::id() const { return providerKey + "|" + corvane_money_semantic::rawValue(semantic); }

std::size_t CorvaneMoneyEntry::hash() const {
    std::size_t seed = std::hash<int>{}(int(semantic));
    corvane::hashCombine(seed, amount.hash());
    corvane::hashCombine(seed, std::hash<std::string>{}(providerKey));
    // A missing time adds 0, the same as a time at the clock's epoch. That is only a hash
    // collision; equality still tells the two apart.
    corvane::hashCombine(seed, observedAt ? std::hash<std::int64_t>{}(observedAt->time_since_epoch().count()) : 0);
    return seed;
}

namespace CorvaneVariantA {

QString money(double value, const std::string& currency, int precision, const QLocale& locale) {
    // The precision is a two-way switch and not a digit count: 0 and below choose whole units,
    // while 1, 2 or 6 all choose centsWhenFractional.
    return CurrencyFX::moneyText(value, currency,
                                 precision <= 0 ? CurrencyFX::MoneyDigits::whole
                                                : CurrencyFX::MoneyDigits::centsWhenFractional,
                                 locale);
}

bool hasBudget(bool monitoringEnabled, std::optional<double> budget) {
    // The order matters: the optional is tested before it is dereferenced. A budget of 0 counts as
    // none.
    return monitoringEnabled && budget && std::isfinite(*budget) && *budget > 0;
}

double remaining(double budget, double spend) {
    // Values that are not finite count as 0 before the subtraction: a budget of 50 with a NaN
    // spend leaves 50, and an infinite budget leaves 0.
    if (!std::isfinite(budget)) budget = 0;
    if (!std::isfinite(spend)) spend = 0;
    return std::max(0.0, budget - spend);
}

double clampedProgress(double value) {
    // std::clamp would let NaN through, so it is caught first. Infinity is caught too and gives an
    // empty bar, not a full one.
    if (!std::isfinite(value)) return 0;
    return std::clamp(value, 0.0, 1.0);
}

}  // namespace CorvaneVariantA

BudgetStanding BudgetStanding::of(double spend, double budget, CurrencyFX::MoneyDigits digits) {
    BudgetStanding out;
    // Set before the early return, so that a standing without a budget still carries the caller's
    // digits.
    out.digits = digits;
    if (!std::isfinite(spend)) spend = 0;
    if (!(std::isfinite(budget) && budget > 0)) return out;
    // The share uses the exact inputs while the two amounts below are rounded as shown, so they
    // can disagree slightly. With whole digits, 174.25 against 170 has a share of 1.025, yet is
    // over by 17400 - 17000 = 400 hundredths, the "$4" a reader gets by subtracting the shown
    // figures.
    out.share = spend / budget;
    out.spendMinor = CurrencyFX::shownMinorUnits(spend, digits);
    out.budgetMinor = CurrencyFX::shownMinorUnits(budget, digits);
    return out;
}

// A share of 1.03 fills the bar at 1.0, while percentText works on the uncapped share.
double BudgetStanding::barFraction() const { return CorvaneVariantA::clampedProgress(share); }

QString BudgetStanding::percentText() const { return shownPercentText(share); }

QString BudgetStanding::overAmountText(const std::string& currency, const QLocale& locale) const {
    return CurrencyFX::moneyTextOfMinorUnits(overMinor(), currency, digits, locale);
}

namespace BudgetTexts {

namespace {
QString tr(const char* text) { return QCoreApplication::translate("BudgetTexts", text); }
}  // namespace

QString shareOfBudget(const BudgetStanding& standing) {
    //: The month's spend as a share of the budget; %1 is "83%"
    return tr("%1 of budget").arg(standing.percentText());
}

QString overBy(const QString& amount) {
    //: How much the month's spend is above the budget; %1 is an amount
    return tr("%1 over").arg(amount);
}

QString shareLine(const BudgetStanding& standing, const std::string& currency, bool amountsShown,
                  const QLocale& locale) {
    QString line = shareOfBudget(standing);
    // Being over is judged on the shown amounts, not on the share, so the suffix cannot announce
    // an excess of zero.
    if (amountsShown && standing.isOver())
        line += QStringLiteral(" \u00b7 ") + overBy(standing.overAmountText(currency, locale));
    return line;
}

std::optional<QString> overBudgetHeadline(const BudgetStanding& standing, const std::string& currency,
                                          bool amountsShown, const QLocale& locale) {
    // Callers get no headline both when spend is within the budget and when there is no budget, as
    // isOver is false for each.
    if (!standing.isOver()) return std::nullopt;
    if (!amountsShown) {
        //: Overview header over the budget with money hidden; %1 is "103%"
        return tr("Over budget \u2014 %1 of budget").arg(standing.percentText());
    }
    //: Overview header over the budget; %1 what is over, %2 the share ("103%"), %3 the budget
    return tr("Over budget by %1 \u2014 %2 of %3")
        .arg(standing.overAmountText(currency, locale), standing.percentText(),
             CurrencyFX::moneyTextOfMinorUnits(standing.budgetMinor, currency, standing.digits, locale));
}

}  // namespace BudgetTexts

CorvaneMoneyLabelModel CorvaneMoneyLabelModel::make(const CorvaneMoneyEntry& entry, bool isRedacted,
                                                    const QLocale& locale) {
    using S = CorvaneMoneySemantic;
    CorvaneMoneyLabelModel m;
    m.title = corvane_money_semantic::title(entry.semantic);
    // The redacted text replaces the amount at the source, and the spoken value below is built
    // from amountText, so a hidden amount is not read aloud either.
    m.amountText = isRedacted ? redactedText
                              : CorvaneVariantA::money(entry.amount.major(), entry.amount.currency, 2, locale);
    m.caption = corvane_money_semantic::caption(entry.semantic, entry.amount.period);
    m.amountIsBold = corvane_money_semantic::isMetered(entry.semantic);
    // Text colour and fill are chosen per semantic, not per metered flag: price and balance share
    // the primary text colour and differ in their fill.
    switch (entry.semantic) {
        case S::subscriptionPrice:
            m.amountColor = {KitColor::primary};
            m.fill = {KitColor::primary, 0.04};
            break;
        case S::spendMonthToDate:
            m.amountColor = {KitColor::accent};
            m.fill = {KitColor::accent, 0.07};
            break;
        case S::extraUsage:
            m.amountColor = {KitColor::warning};
            m.fill = {KitColor::systemYellow, 0.15};
            break;
        case S::creditBalance:
            m.amountColor = {KitColor::primary};
            m.fill = {KitColor::systemGreen, 0.14};
            break;
    }
    m.accessibilityLabel = m.title;
    //: Spoken money value: the kind of amount, then the amount
    m.accessibilityValue = QCoreApplication::translate("CorvaneMoney", "%1, %2")
                               .arg(QCoreApplication::translate("CorvaneMoney", entry.style().accessibilityKind.c_str()),
                                    m.amountText);
    return m;
}

}  // namespace corvane
