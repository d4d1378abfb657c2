// A credit balance reads as a count of credits in the person's language and
// digits, never as money.
#include "shared/model/CreditsText.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "shared/model/Localization.h"
#include "testing/english_locale.h"
#include "translations/Translations.h"

namespace corvane {
namespace {

// Qt allows one application object per process, so a running one is reused. Otherwise one is
// created and never deleted. QCoreApplication keeps referring to argc and argv, which is why they
// are static and outlive this call.
QCoreApplication& creditsApplication() {
    if (auto* running = QCoreApplication::instance()) return *running;
    static int argc = 1;
    static char name[] = "credits_text_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// One balance as the provider wrote it, with the text expected in each language; an empty
// expectation means no text.
struct CreditCase {
    std::optional<std::string> balance;
    std::optional<QString> english;
    std::optional<QString> polish;
};

// Rounding to two digits comes before the choice of wording: 0.999 becomes 1 and takes the
// singular, and -0.001 becomes 0 without a minus. Polish groups thousands only from five digits,
// so 1234,50 has no separator.
const CreditCase kCreditCases[] = {
    {"5.39", QStringLiteral("5.39 credits"), QStringLiteral("Kredyty: 5,39")},
    {"38", QStringLiteral("38 credits"), QStringLiteral("Kredyty: 38")},
    {"38.00", QStringLiteral("38 credits"), QStringLiteral("Kredyty: 38")},
    {"12.5", QStringLiteral("12.50 credits"), QStringLiteral("Kredyty: 12,50")},
    {"1", QStringLiteral("1 credit"), QStringLiteral("1 kredyt")},
    {"0.999", QStringLiteral("1 credit"), QStringLiteral("1 kredyt")},
    {"0", QStringLiteral("0 credits"), QStringLiteral("Kredyty: 0")},
    {"-0.001", QStringLiteral("0 credits"), QStringLiteral("Kredyty: 0")},
    {"1234.5", QStringLiteral("1,234.50 credits"), QStringLiteral("Kredyty: 1234,50")},
    {"12345.5", QStringLiteral("12,345.50 credits"), QStringLiteral("Kredyty: 12\u00A0345,50")},
    // Not a number a person could read: no text at all.
    {"12.5 USD", std::nullopt, std::nullopt},
    {"5,39", std::nullopt, std::nullopt},
    {" 5", std::nullopt, std::nullopt},
    {"nan", std::nullopt, std::nullopt},
    {"inf", std::nullopt, std::nullopt},
    {"", std::nullopt, std::nullopt},
    {std::nullopt, std::nullopt, std::nullopt},
};

TEST(CreditsTextTest, EnglishAndPolish) {
    auto& app = creditsApplication();
    {
        // The English pass runs in its own scope, before the Polish translations are installed on
        // the application.
        const testing::ScopedEnglishLocale english;
        for (const auto& c : kCreditCases) EXPECT_EQ(credits_text::text(c.balance), c.english) << c.balance.value_or("<none>");
    }
    // A default-built QLocale copies the current default, which is put back after the Polish pass.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    setPolishLanguageOverride(true);
    ASSERT_TRUE(installTranslations(app));
    for (const auto& c : kCreditCases) EXPECT_EQ(credits_text::text(c.balance), c.polish) << c.balance.value_or("<none>");
    setPolishLanguageOverride(std::nullopt);
    QLocale::setDefault(before);
    // Machine data is read in the C locale whatever the person's.
    EXPECT_EQ(credits_text::amount(std::string("5.39")), 5.39);
    // A comma makes the whole text unreadable; it is neither cut to 5 nor read as 539.
    EXPECT_EQ(credits_text::amount(std::string("5,39")), std::nullopt);
}

}  // namespace
}  // namespace corvane
