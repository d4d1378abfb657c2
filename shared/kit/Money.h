#pragma once
// Money vocabulary every screen shares: exact amounts in minor units, what an
// amount means and how that is shown, one provider's money value, the money
// text itself and the small budget helpers. Pure values.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QLocale>
#include <QString>

#include "shared/kit/VisualKit.h"
#include "shared/model/CurrencyFX.h"
#include "shared/model/JsonCoding.h"

namespace corvane {

enum class CorvaneMoneyPeriod { oneTime, calendarDay, calendarWeek, calendarMonth, billingCycle, rolling, unknown };

namespace corvane_money_period {
std::vector<CorvaneMoneyPeriod> allCases();
std::string rawValue(CorvaneMoneyPeriod value);
std::optional<CorvaneMoneyPeriod> fromRawValue(const std::string& text);
// Raw values exactly; anything else is unknown.
CorvaneMoneyPeriod fromV3Spelling(const std::string& text);
}  // namespace corvane_money_period

// Hundredths of the currency unit, for every currency.
struct CorvaneMoneyAmount {
    std::int64_t amountMinor = 0;
    std::string currency;  // as supplied; normalised only when formatted
    CorvaneMoneyPeriod period = CorvaneMoneyPeriod::unknown;

    // None for no value, a value that is not finite or one beyond 64 bits.
    static std::optional<CorvaneMoneyAmount> fromMajor(std::optional<double> major, std::string currency,
                                                       CorvaneMoneyPeriod period);
    double major() const { return double(amountMinor) / 100.0; }

    bool operator==(const CorvaneMoneyAmount&) const = default;
    std::size_t hash() const;
};

enum class CorvaneMoneySemantic { subscriptionPrice, spendMonthToDate, extraUsage, creditBalance };

struct CorvaneMoneyStyle {
    enum class Role { commitment, metered, meteredOverage, balance };
    Role role = Role::commitment;
    bool usesMeteredEmphasis = false;
    bool showsAccrualTrack = false;
    bool showsRunningTotalGlyph = false;
    std::string accessibilityKind;  // spoken, not translated

    static std::string rawValue(Role role);
    bool operator==(const CorvaneMoneyStyle&) const = default;
};

namespace corvane_money_semantic {
std::vector<CorvaneMoneySemantic> allCases();
std::string rawValue(CorvaneMoneySemantic value);
std::optional<CorvaneMoneySemantic> fromRawValue(const std::string& text);
// The core's words: "price", "spend", "balance"; anything else (e.g. "budget") gives none.
std::optional<CorvaneMoneySemantic> fromCoreSpelling(const std::string& word);
QString title(CorvaneMoneySemantic value);
QString caption(CorvaneMoneySemantic value, CorvaneMoneyPeriod period);
CorvaneMoneyStyle style(CorvaneMoneySemantic value);
bool isMetered(CorvaneMoneySemantic value);
inline bool isProjectable(CorvaneMoneySemantic value) { return isMetered(value); }
}  // namespace corvane_money_semantic

struct CorvaneMoneyEntry {
    inline static const std::string aggregateProviderKey = "__all-providers";

    CorvaneMoneySemantic semantic = CorvaneMoneySemantic::spendMonthToDate;
    CorvaneMoneyAmount amount;
    std::string providerKey;
    std::optional<Date> observedAt;

    // providerKey + "|" + the semantic's raw value.
    std::string id() const;
    CorvaneMoneyStyle style() const { return corvane_money_semantic::style(semantic); }

    bool operator==(const CorvaneMoneyEntry&) const = default;
    std::size_t hash() const;
};

namespace CorvaneVariantA {
// CurrencyFX::moneyText, whole units at precision 0 or less: "$12.50",
// "€3", "12 zł" (Polish locale), "PLN 12", "JPY 1,200".
QString money(double value, const std::string& currency, int precision, const QLocale& locale = QLocale());
bool hasBudget(bool monitoringEnabled, std::optional<double> budget);
double remaining(double budget, double spend);  // never below 0
double clampedProgress(double value);           // 0…1; not finite gives 0
}  // namespace CorvaneVariantA

// The month's spend against its budget as every surface writes it. The
// share is the real one (1.03 over the budget: "103%"); only a bar stops at
// full. What is over comes from the two amounts as the surface shows them,
// so "$174.25 / $170" is "$4.25 over" and "$174 / $170" is "$4 over".
struct BudgetStanding {
    double share = 0;               // spend ÷ budget, not capped; 0 without a budget
    std::int64_t spendMinor = 0;    // the spend as shown, in hundredths
    std::int64_t budgetMinor = 0;   // the budget as shown
    CurrencyFX::MoneyDigits digits = CurrencyFX::MoneyDigits::centsWhenFractional;

    // No budget (0 or less, or not finite) gives a standing that is never over.
    static BudgetStanding of(double spend, double budget,
                             CurrencyFX::MoneyDigits digits = CurrencyFX::MoneyDigits::centsWhenFractional);
    double barFraction() const;  // 0…1
    bool isOver() const { return budgetMinor > 0 && spendMinor > budgetMinor; }
    std::int64_t overMinor() const { return isOver() ? spendMinor - budgetMinor : 0; }
    QString percentText() const;  // "103%"
    QString overAmountText(const std::string& currency, const QLocale& locale = QLocale()) const;
    bool operator==(const BudgetStanding&) const = default;
};

namespace BudgetTexts {
// "83% of budget".
QString shareOfBudget(const BudgetStanding& standing);
// "$4.25 over".
QString overBy(const QString& amount);
// "83% of budget", over the budget "103% of budget · $4.25 over"; with
// `amountsShown` false (money hidden) only the share.
QString shareLine(const BudgetStanding& standing, const std::string& currency, bool amountsShown,
                  const QLocale& locale = QLocale());
// The headline over the budget: "Over budget by $4.25 — 103% of $170", or
// with money hidden "Over budget — 103% of budget"; none while not over.
std::optional<QString> overBudgetHeadline(const BudgetStanding& standing, const std::string& currency,
                                          bool amountsShown, const QLocale& locale = QLocale());
}  // namespace BudgetTexts

// What the money label shows for one entry.
struct CorvaneMoneyLabelModel {
    inline static const QString redactedText = QStringLiteral("••••");

    QString title;
    QString amountText;
    QString caption;
    bool amountIsBold = false;
    KitTint amountColor;
    KitTint fill;
    QString accessibilityLabel;
    QString accessibilityValue;

    static CorvaneMoneyLabelModel make(const CorvaneMoneyEntry& entry, bool isRedacted,
                                       const QLocale& locale = QLocale());
    bool operator==(const CorvaneMoneyLabelModel&) const = default;
};

}  // namespace corvane
