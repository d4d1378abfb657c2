/*
 * Checks that texts from the banner, the money titles and the widget freshness label come out in
 * Polish once the compiled translations are installed. One sample from each is enough to show that
 * its translation context is found.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "shared/kit/DataAvailability.h"
#include "shared/kit/Money.h"
#include "shared/kit/WidgetTexts.h"
#include "shared/model/Localization.h"
#include "translations/Translations.h"

using namespace corvane;

// The kit's texts reach the compiled Polish table under their own contexts.
TEST(KitPolishTextsTest, PolishInterfaceShowsPolishTexts) {
    // QCoreApplication keeps referring to argc and argv, so these variables must live as long as
    // app does.
    int argc = 1;
    char name[] = "shared_kit_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Asks for Polish outright, so the result does not hang on the language of the machine.
    setPolishLanguageOverride(true);
    ASSERT_TRUE(installTranslations(app));
    EXPECT_EQ((CorvaneDataStateBanner{CorvaneDataStateBanner::Kind::needsReauth, {}}.title()),
              QStringLiteral("Zaloguj się ponownie"));
    // The upgrade banner speaks with the sync status message's words.
    EXPECT_TRUE((CorvaneDataStateBanner{CorvaneDataStateBanner::Kind::desktopUpgradeRequired, {}}.message())
                    .startsWith(QStringLiteral("Corvane na Twoim komputerze")));
    EXPECT_EQ(corvane_money_semantic::title(CorvaneMoneySemantic::creditBalance), QStringLiteral("Saldo kredytów"));
    // The two moments lie 300 seconds apart, which makes 5 whole minutes.
    EXPECT_EQ(widgetFreshnessText(dateFromSecondsSince1970(0), dateFromSecondsSince1970(300)),
              QStringLiteral("5 min temu"));
    setPolishLanguageOverride(std::nullopt);
}
