#include <gtest/gtest.h>

#include <QCoreApplication>

#include "shared/connect/PasteKey.h"
#include "shared/model/Localization.h"
#include "translations/Translations.h"

using namespace corvane;

// The key sheet's model texts are filed under the sheet's context in the
// Polish table, not under the model class's own.
TEST(ConnectPolishTextsTest, KeySheetTextsAreLookedUpUnderTheSheetsContext) {
    int argc = 1;
    char name[] = "connect_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    setPolishLanguageOverride(true);
    ASSERT_TRUE(installTranslations(app));
    const KeyFamilyTexts anthropic = PasteKeyModel::familyTexts("anthropic");
    EXPECT_EQ(anthropic.why,
              QStringLiteral("Corvane potrzebuje klucza rozliczeniowego/administratora Anthropic, aby odczytać wydatki."));
    ASSERT_TRUE(anthropic.technicalDetails.has_value());
    EXPECT_TRUE(anthropic.technicalDetails->startsWith(QStringLiteral("Wydatki Anthropic są odczytywane")));
    EXPECT_TRUE(PasteKeyModel::familyTexts("other").why.startsWith(QStringLiteral("Corvane potrzebuje klucza")));
    setPolishLanguageOverride(std::nullopt);
}
