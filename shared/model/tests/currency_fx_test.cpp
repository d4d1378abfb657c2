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

TEST(CurrencyFXTest, NormalisesCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "USD"}, {" \n", "USD"}, {"usd", "USD"}, {" eur ", "EUR"}, {"\tpln\r\n", "PLN"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(CurrencyFX::normalizedCurrency(in), out) << in;
}

TEST(CurrencyFXTest, DisplayCurrencyReadsThePreference) {
    EXPECT_EQ(CurrencyFX::displayCurrency(), "USD");
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    ASSERT_EQ(defaults.setString(CurrencyFX::displayCurrencyDefaultsKey, " pln"), platform::DefaultsStatus::ok);
    EXPECT_EQ(CurrencyFX::displayCurrency(), "PLN");
}

TEST(CurrencyFXTest, ConvertsThroughTheFixedTable) {
    EXPECT_EQ(CurrencyFX::convert(5, "usd", "USD"), 5);
    EXPECT_EQ(CurrencyFX::convert(5, "CHF", "USD"), 5);
    EXPECT_DOUBLE_EQ(CurrencyFX::convert(10, "USD", "EUR"), 9.2);
    EXPECT_NEAR(CurrencyFX::convert(20, "EUR", "PLN"), 85.87, 0.005);
    EXPECT_FALSE(CurrencyFX::usesApproximateFX("CHF", "USD"));
    EXPECT_TRUE(CurrencyFX::usesApproximateFX("EUR", "usd"));
    EXPECT_FALSE(CurrencyFX::usesApproximateFX("eur", " EUR"));
}

TEST(CurrencyFXTest, Symbols) {
    EXPECT_EQ(CurrencyFX::symbol("chf"), "CHF ");
    EXPECT_EQ(CurrencyFX::symbol(""), "$");
    EXPECT_EQ(CurrencyFX::symbol("gbp"), "£");
    EXPECT_EQ(CurrencyFX::symbol("PLN"), "zł");
}

TEST(CurrencyFXTest, FormatsMoneyInTheLocale) {
    struct Case {
        double amount;
        const char* currency;
        int precision;
        QLocale locale;
        const char* expected;
    };
    const Case cases[] = {
        {12.5, "pln", 2, kPolish, "12,5 zł"},
        {49.99, "PLN", 2, kPolish, "49,99 zł"},
        {12.5, "USD", 2, kEnglish, "$12.5"},
        {1000000, "USD", 0, kEnglish, "$1000000"},
        {1234.5, "USD", 2, kEnglish, "$1234.5"},
        {1234.5, "EUR", 2, kPolish, "€1234,5"},
        {3, "eur", 2, kEnglish, "€3"},
        {0.79, "GBP", 2, kEnglish, "£0.79"},
        {7, "chf", 2, kEnglish, "CHF 7"},
        {-3, "USD", 2, kEnglish, "$-3"},
        {2.675, "USD", 5, kEnglish, "$2.68"},    // precision capped at 2; the tie goes to the even digit
        {0.125, "USD", 2, kEnglish, "$0.12"},    // an exact tie rounds to even
        {0.375, "USD", 2, kEnglish, "$0.38"},
        {9.996, "USD", 2, kEnglish, "$10"},
        {2.5, "USD", -1, kEnglish, "$2"},
        {NAN, "USD", 2, kEnglish, "$0"},
        {INFINITY, "PLN", 2, kPolish, "0 zł"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CurrencyFX::format(c.amount, c.currency, c.precision, c.locale), c.expected)
            << c.amount << " " << c.currency << " " << c.locale.name().toStdString();
}

TEST(CurrencyFXTest, FormatterCacheIsBounded) {
    CurrencyFX::clearFormatterCache();
    const QLocale::Language languages[] = {QLocale::English, QLocale::Polish,  QLocale::German, QLocale::French,
                                           QLocale::Italian, QLocale::Spanish, QLocale::Dutch,  QLocale::Swedish,
                                           QLocale::Czech,   QLocale::Danish,  QLocale::Finnish, QLocale::Hungarian};
    for (auto language : languages)
        for (bool grouping : {false, true}) CurrencyFX::decimalString(1.5, 2, grouping, QLocale(language));
    EXPECT_EQ(CurrencyFX::formatterCacheCount(), 24u);

    auto created = CurrencyFX::formatterCreationCount();
    CurrencyFX::decimalString(1.5, 2, true, QLocale(QLocale::English));  // a hit
    EXPECT_EQ(CurrencyFX::formatterCreationCount(), created);

    // Same identifier, different locale: replaced in place.
    QLocale variant(QLocale::English);
    variant.setNumberOptions(QLocale::OmitLeadingZeroInExponent);
    ASSERT_EQ(variant.name(), QLocale(QLocale::English).name());
    CurrencyFX::decimalString(1.5, 2, true, variant);
    EXPECT_EQ(CurrencyFX::formatterCacheCount(), 24u);
    EXPECT_EQ(CurrencyFX::formatterCreationCount(), created + 1);

    // The 25th combination empties the cache first.
    CurrencyFX::decimalString(1.5, 1, true, QLocale(QLocale::English));
    EXPECT_EQ(CurrencyFX::formatterCacheCount(), 1u);

    EXPECT_EQ(CurrencyFX::decimalString(1234567.25, 2, true, kEnglish), "1,234,567.25");
    EXPECT_EQ(CurrencyFX::decimalString(1234567.25, 2, false, kEnglish), "1234567.25");
}

TEST(LocalizationTest, OverrideSwitchesLanguage) {
    setPolishLanguageOverride(true);
    EXPECT_TRUE(isPolishLanguage());
    EXPECT_EQ(localized("Retry", "Ponów"), "Ponów");
    setPolishLanguageOverride(false);
    EXPECT_FALSE(isPolishLanguage());
    setPolishLanguageOverride(std::nullopt);
}
