// Every text a person reads, English and Polish, says this desktop's words:
// the tray (not a menu bar or a popover), the phone (not a brand of one),
// click (not tap), the keyring, the built-in browser; no literal backticks
// where a text is shown without markup. The catalogue of translated texts is
// the list of what the screens say.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

#include "testing/build_paths.h"

namespace corvane {
namespace {

struct Message {
    QString context, source, translation;
};

std::vector<Message> catalogue() {
    QFile file(QString::fromUtf8(testing::buildPath("source_root")) + QStringLiteral("/translations/corvane_pl.ts"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::vector<Message> out;
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("name")) context = xml.readElementText();
        else if (xml.name() == QLatin1String("source")) current = {context, xml.readElementText(), {}};
        else if (xml.name() == QLatin1String("translation")) {
            // A counted text holds one form per plural: all of them are read.
            current.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            out.push_back(current);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

TEST(DesktopWords, EveryTextSaysThisDesktopsWords) {
    const QRegularExpression foreign(QStringLiteral(
        "menu[ -]bar|Menu [Bb]ar|[Pp]opover|iPhone|\\biOS\\b|\\b[Tt]ap\\b|wired up|\\b[Bb]undle\\b|Keychain|macOS|"
        "\\bMac\\b|WebView|\\bCmd\\b|\u2318|"
        // and in Polish
        "pas(ek|ka|ku) menu|na pasku menu|[Dd]otknij|[Ss]tuknij|\\bpakiet\\b"));
    // Copy of the phone's own screens, which this program never shows.
    const QSet<QString> phoneCopy = {QStringLiteral("CarrierMismatchCopy"), QStringLiteral("SyncStatusMessage")};
    // Texts shown as Markdown, where backticks mark code.
    const QSet<QString> markdown = {QStringLiteral("ConnectSubscriptionWebViewSheet"), QStringLiteral("DataInventory"),
                                    QStringLiteral("PasteChatGptTokenSheet"), QStringLiteral("PasteClaudeAiCookieSheet")};
    const auto messages = catalogue();
    ASSERT_GT(messages.size(), 1000u);
    for (const auto& m : messages) {
        if (phoneCopy.contains(m.context)) continue;
        for (const QString& text : {m.source, m.translation}) {
            const auto hit = foreign.match(text);
            EXPECT_FALSE(hit.hasMatch()) << m.context.toStdString() << ": \"" << hit.captured().toStdString()
                                         << "\" in " << text.toStdString();
            if (!markdown.contains(m.context)) {
                EXPECT_FALSE(text.contains(QLatin1Char('`'))) << m.context.toStdString() << ": " << text.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace corvane
