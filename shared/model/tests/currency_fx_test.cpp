/*
 * Pins down how currency codes are normalised, amounts converted and money written, and how the
 * number formatter cache behaves. Most tests pass a locale explicitly, so the expected texts do
 * not depend on the machine's settings. The preference, the formatter cache and the language
 * override are shared state, so the tests touching them rely on the order of their own steps. The
 * last test covers the language switch.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "shared/model/CurrencyFX.h"
#include "shared/model/Localization.h"
#include "shared/storage/CorvaneStorageContext.h"

using namespace corvane;

namespace {
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kPolish(QLocale::Polish, QLocale::Poland);
}  // namespace

// Surrounding white space, line breaks included, is dropped and letters are raised; an empty or
// blank code falls back to USD.
TEST(CurrencyFXTest, NormalisesCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "USD"}, {" \n", "USD"}, {"usd", "USD"}, {" eur ", "EUR"}, {"\tpln\r\n", "PLN"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(CurrencyFX::normalizedCurrency(in), out) << in;
}

TEST(CurrencyFXTest, DisplayCurrencyReadsThePreference) {
    // Must come before the write below: it expects USD while no preference has been stored.
    EXPECT_EQ(CurrencyFX::displayCurrency(), "USD");
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    // Stored with a space and in lower case to show that the preference is normalised on its way
    // to the caller.
    ASSERT_EQ(defaults.setString(CurrencyFX::displayCurrencyDefaultsKey, " pln"), platform::DefaultsStatus::ok);
    EXPECT_EQ(CurrencyFX::displayCurrency(), "PLN");
}

TEST(CurrencyFXTest, ConvertsThroughTheFixedTable) {
    EXPECT_EQ(CurrencyFX::convert(5, "usd", "USD"), 5);
    // CHF has no rate in the table, so the amount comes back unchanged. The matching check below
    // expects no approximate conversion to be reported for it.
    EXPECT_EQ(CurrencyFX::convert(5, "CHF", "USD"), 5);
    EXPECT_DOUBLE_EQ(CurrencyFX::convert(10, "USD", "EUR"), 9.2);
    // Neither side is USD here. 85.87 for 20 is about 4.2935 zloty per euro, held to within half a
    // hundredth.
    EXPECT_NEAR(CurrencyFX::convert(20, "EUR", "PLN"), 85.87, 0.005);
    EXPECT_FALSE(CurrencyFX::usesApproximateFX("CHF", "USD"));
    EXPECT_TRUE(CurrencyFX::usesApproximateFX("EUR", "usd"));
    // Codes are compared after normalising, so two spellings of one currency need no conversion.
    EXPECT_FALSE(CurrencyFX::usesApproximateFX("eur", " EUR"));
}

TEST(CurrencyFXTest, Symbols) {
    // A currency without a sign gives its code and a trailing space, ready to stand before a
    // number. symbol takes no locale, so PLN gives "zł" here, while moneyText writes the code in
    // an English locale.
    EXPECT_EQ(CurrencyFX::symbol("chf"), "CHF ");
    EXPECT_EQ(CurrencyFX::symbol(""), "$");
    EXPECT_EQ(CurrencyFX::symbol("gbp"), "£");
    EXPECT_EQ(CurrencyFX::symbol("PLN"), "zł");
}

// Every amount a person reads is written one way: the locale's currency
// form, two fraction digits when the amount has cents, none when whole
// (where the surface shows whole units), a minus in front.
TEST(CurrencyFXTest, MoneyTextsInTheLocalesCurrencyForm) {
    using D = CurrencyFX::MoneyDigits;
    const QLocale c = QLocale::c();
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        double amount;
        const char* currency;
        D digits;
        QLocale locale;
        const char* expected;
    };
    // Several rows guard the order of steps. 1.005 is stored slightly below its decimal value, so
    // multiplying by 100 and rounding would give 100 cents, yet $1.01 is expected. Whether an
    // amount is whole is decided after rounding: 9.996 becomes $10, not $10.00. The sign is also
    // settled after rounding, so -0.004 shows no minus. NaN and infinity are shown as zero.
    const Case cases[] = {
        // One fraction digit gets its second; whole amounts show none or two.
        {12.5, "USD", D::centsWhenFractional, kEnglish, "$12.50"},
        {12.5, "USD", D::centsWhenFractional, c, "$12.50"},  // C writes the English form, not "12.50$"
        {12.5, "USD", D::centsWhenFractional, kPolish, "12,50\u00a0$"},
        {12.5, "USD", D::cents, german, "12,50\u00a0$"},
        {200, "USD", D::centsWhenFractional, kEnglish, "$200"},
        {200, "USD", D::centsWhenFractional, kPolish, "200\u00a0$"},
        {200, "USD", D::cents, kEnglish, "$200.00"},
        {200, "USD", D::cents, kPolish, "200,00\u00a0$"},
        {41.75, "USD", D::centsWhenFractional, kPolish, "41,75\u00a0$"},
        {12.5, "USD", D::whole, kEnglish, "$13"},  // halves away from zero
        {12.49, "USD", D::whole, kPolish, "12\u00a0$"},
        // Grouping as the locale groups.
        {1234.5, "USD", D::centsWhenFractional, kEnglish, "$1,234.50"},
        {1234.5, "USD", D::centsWhenFractional, kPolish, "1234,50\u00a0$"},
        {12345.67, "USD", D::centsWhenFractional, kPolish, "12\u00a0345,67\u00a0$"},
        {1000000, "USD", D::whole, kEnglish, "$1,000,000"},
        // The currency's sign; "zł" in a Polish locale, the code elsewhere.
        {49.99, "pln", D::centsWhenFractional, kPolish, "49,99\u00a0zł"},
        {49.99, "PLN", D::centsWhenFractional, kEnglish, "PLN\u00a049.99"},
        {3, "eur", D::centsWhenFractional, kEnglish, "€3"},
        {0.79, "GBP", D::centsWhenFractional, kEnglish, "£0.79"},
        {7, "chf", D::centsWhenFractional, kEnglish, "CHF\u00a07"},
        {7, "", D::centsWhenFractional, kEnglish, "$7"},
        // A minus in front, not the accounting parentheses.
        {-3, "USD", D::centsWhenFractional, kEnglish, "-$3"},
        {-3.5, "USD", D::centsWhenFractional, kPolish, "-3,50\u00a0$"},
        // Cents as the decimal was written, halves away from zero.
        {0.125, "USD", D::centsWhenFractional, kEnglish, "$0.13"},
        {0.285, "USD", D::centsWhenFractional, kEnglish, "$0.29"},
        {1.005, "USD", D::centsWhenFractional, kEnglish, "$1.01"},
        {14.875, "USD", D::centsWhenFractional, kEnglish, "$14.88"},
        {9.996, "USD", D::centsWhenFractional, kEnglish, "$10"},
        {-0.004, "USD", D::centsWhenFractional, kEnglish, "$0"},
        {NAN, "USD", D::centsWhenFractional, kEnglish, "$0"},
        {INFINITY, "PLN", D::centsWhenFractional, kPolish, "0\u00a0zł"},
    };
    // Inside the loop c is the case and hides the C locale of the same name. The inputs are
    // printed on failure because the rows have no names.
    for (const auto& c : cases)
        EXPECT_EQ(CurrencyFX::moneyText(c.amount, c.currency, c.digits, c.locale).toStdString(), c.expected)
            << c.amount << " " << c.currency << " " << c.locale.name().toStdString();
    // format() is the same rule: precision 0 or less is whole units.
    EXPECT_EQ(CurrencyFX::format(2.5, "USD", -1, kEnglish), "$3");
    // A precision above two still gives two digits, and 2.675 rounds up as written although its
    // binary value is slightly lower.
    EXPECT_EQ(CurrencyFX::format(2.675, "USD", 5, kEnglish), "$2.68");
    EXPECT_EQ(CurrencyFX::format(12.5, "pln", 2, kPolish), "12,50\u00a0zł");
    // What the texts show, in hundredths, so shown parts add up.
    EXPECT_EQ(CurrencyFX::shownMinorUnits(14.875, D::cents), 1488);
    // The result stays in hundredths even for whole units: 14.875 is shown as 15, hence 1500.
    EXPECT_EQ(CurrencyFX::shownMinorUnits(14.875, D::whole), 1500);
    // Halves go away from zero on the negative side too: -2.5 is shown as -3.
    EXPECT_EQ(CurrencyFX::shownMinorUnits(-2.5, D::whole), -300);
    // Hundredths of 1e300 fit no 64-bit integer. Both calls must agree, so huge amounts are held
    // to a bound; 9.2e16 gives 9.2e18, just under the signed limit of about 9.22e18.
    EXPECT_EQ(CurrencyFX::shownMinorUnits(1e300, D::cents), CurrencyFX::shownMinorUnits(9.2e16, D::cents));
    // The first part sums to 174.25 and the second is shown as 14.88, which makes 189.13. Adding
    // the shown values is what keeps a total equal to its visible parts.
    EXPECT_DOUBLE_EQ(CurrencyFX::shownAmount(100 + 20 + 12.5 + 41.75, D::cents) +
                         CurrencyFX::shownAmount(14.875, D::cents),
                     189.13);
}

TEST(CurrencyFXTest, FormatterCacheIsBounded) {
    // The cache outlives a single test, so it is emptied before anything is counted.
    CurrencyFX::clearFormatterCache();
    const QLocale::Language languages[] = {QLocale::English, QLocale::Polish,  QLocale::German, QLocale::French,
                                           QLocale::Italian, QLocale::Spanish, QLocale::Dutch,  QLocale::Swedish,
                                           QLocale::Czech,   QLocale::Danish,  QLocale::Finnish, QLocale::Hungarian};
    // Twelve languages, each with and without grouping, make 24 entries at one precision, which is
    // exactly what the cache holds.
    for (auto language : languages)
        for (bool grouping : {false, true}) CurrencyFX::decimalString(1.5, 2, grouping, QLocale(language));
    EXPECT_EQ(CurrencyFX::formatterCacheCount(), 24u);

    // A snapshot, so the checks below measure only the formatters created from here on.
    auto created = CurrencyFX::formatterCreationCount();
    CurrencyFX::decimalString(1.5, 2, true, QLocale(QLocale::English));  // a hit
    EXPECT_EQ(CurrencyFX::formatterCreationCount(), created);

    // Same identifier, different locale: replaced in place.
    QLocale variant(QLocale::English);
    // This option changes the locale without changing its name, so a cache that looked at the name
    // alone would return the old formatter.
    variant.setNumberOptions(QLocale::OmitLeadingZeroInExponent);
    ASSERT_EQ(variant.name(), QLocale(QLocale::English).name());
    CurrencyFX::decimalString(1.5, 2, true, variant);
    EXPECT_EQ(CurrencyFX::formatterCacheCount(), 24u);
    // One more creation with the count still at 24 shows that the entry was replaced, not added,
    // and that nothing else was emptied.
    EXPECT_EQ(CurrencyFX::formatterCreationCount(), created + 1);

    // The 25th combination empties the cache first.
    CurrencyFX::decimalString(1.5, 1, true, QLocale(QLocale::English));
    // Precision 1 instead of 2 makes a new combination. Only that entry is left after the cache is
    // emptied.
    EXPECT_EQ(CurrencyFX::formatterCacheCount(), 1u);

    // The fraction .25 is exact in binary, so the two texts differ by grouping alone and rounding
    // plays no part.
    EXPECT_EQ(CurrencyFX::decimalString(1234567.25, 2, true, kEnglish), "1,234,567.25");
    EXPECT_EQ(CurrencyFX::decimalString(1234567.25, 2, false, kEnglish), "1234567.25");
}

// With the override on, localized returns its second text.
TEST(LocalizationTest, OverrideSwitchesLanguage) {
    setPolishLanguageOverride(true);
    EXPECT_TRUE(isPolishLanguage());
    EXPECT_EQ(localized("Retry", "Ponów"), "Ponów");
    setPolishLanguageOverride(false);
    EXPECT_FALSE(isPolishLanguage());
    // Lifts the override rather than leaving it at false, since it would otherwise carry over into
    // later tests in the same process.
    setPolishLanguageOverride(std::nullopt);
}
