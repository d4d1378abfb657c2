#include "app/screens/providers/connect/PasteClaudeAiCookieSheet.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/screens/providers/connect/ConnectSheetKit.h"
#include "app/screens/providers/connect/PasteSheetColumn.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kit/VisualKit.h"
#include "shared/kitwidgets/InlineMarkdown.h"
#include "shared/kitwidgets/KitPalette.h"

namespace corvane {

namespace {

QString trCookieSheet(const char* text) { return QCoreApplication::translate("PasteClaudeAiCookieSheet", text); }
using paste_sheet_detail::column;

QLabel* markdownCookieText(const QString& text, QWidget* parent) {
    auto* label = connect_ui::text(text, parent);
    kit::setInlineMarkdown(label, text);
    return label;
}

// "Open Claude.ai" in the default browser, beside where to look there.
QWidget* openClaudeRow(const ClaudeWebSettings& web, QWidget* parent) {
    const bool dark = connect_ui::isDark(parent);
    const QColor onAccent = namedColor(CorvaneNamedColor::onAccent, dark);
    auto* open = new QPushButton(parent);
    connect_ui::setTitle(open, trCookieSheet("Open Claude.ai"));
    open->setIcon(platform::Symbols::tintedIcon(QStringLiteral("safari"), onAccent));
    open->setObjectName(QStringLiteral("openClaudeButton"));
    open->setStyleSheet(QStringLiteral("#openClaudeButton { background: %1; color: %2; border-radius: 12px; "
                                       "padding: 5px 14px; font-weight: 600; }")
                            .arg(kit::styleSheetColor(connect_ui::color({ConnectTint::Color::accent}, parent)),
                                 kit::styleSheetColor(onAccent)));
    open->setAutoDefault(false);
    QObject::connect(open, &QPushButton::clicked, open, [origin = web.origin()] {
        const QUrl url(origin + QStringLiteral("/settings/usage"));
        if (url.isValid()) QDesktopServices::openUrl(url);
    });
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(open);
    layout->addWidget(
        connect_ui::text(
            trCookieSheet("Then use DevTools → Application → Cookies → %1 and copy the session cookie value.").arg(web.host),
            row, true, true),
        1);
    return row;
}

PasteSheetSteps cookieSteps(const PasteSheetParts& parts) {
    QWidget* content = parts.content;
    const ClaudeWebSettings& web = parts.services.claudeWeb;
    const QString host = web.host;
    const QString origin = web.origin();
    const QString prefix = QString::fromLatin1(claude_prefix::session);
    auto bullet = [content](const QString& text) {
        auto* row = new QWidget(content);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(QStringLiteral("•"), row), 0, Qt::AlignTop);
        layout->addWidget(markdownCookieText(text, row), 1);
        return row;
    };
    auto small = [content](const QString& s) { return connect_ui::text(s, content, true, true); };

    PasteSheetSteps steps;
    steps.before.push_back(
        {trCookieSheet("Open Claude.ai in your browser"),
         column(content, {markdownCookieText(trCookieSheet("Open **%1** in your default browser, then open DevTools "
                                                           "with Ctrl+Shift+I.")
                                                 .arg(host + QStringLiteral("/settings/usage")),
                                             content),
                          openClaudeRow(web, content)})});
    steps.before.push_back(
        {trCookieSheet("Find sessionKey in DevTools"),
         column(content,
                {bullet(trCookieSheet("In DevTools: **Application** tab (at the top).")),
                 bullet(trCookieSheet("Left sidebar > **Storage** > **Cookies** > **%1**.").arg(origin)),
                 bullet(trCookieSheet("Find the row named **sessionKey** (long token starting with `%1…`).").arg(prefix)),
                 bullet(trCookieSheet("Right-click **Value** → **Copy value**. (Or select the cell and press Ctrl+C.)")),
                 small(trCookieSheet("Copying is enough — I'll detect step 3 automatically."))})});

    steps.pasteLead = {
        connect_ui::disclosureGroup(
            trCookieSheet("Where to get this cookie"),
            column(content,
                   {connect_ui::bold(small(trCookieSheet("Where to get this cookie (30 seconds):"))),
                    small(trCookieSheet("1. Open %1 in your browser, sign in.").arg(origin)),
                    small(trCookieSheet("2. Right-click > Inspect > Application > Cookies > %1").arg(origin)),
                    small(trCookieSheet("3. Copy the value of the cookie named \"sessionKey\" (starts with \"%1...\").")
                              .arg(prefix)),
                    small(trCookieSheet("4. Paste below.")),
                    small(trCookieSheet("Corvane never sends this cookie to our servers. It stays in your system "
                                        "keyring and is only sent to Anthropic's official usage endpoint."))}),
            content),
        connect_ui::text(trCookieSheet("As soon as your clipboard contains the session cookie, I'll fill the field. "
                                       "You can also paste manually (Ctrl+V)."),
                         content),
    };
    return steps;
}

PasteSheetConfig cookieSheetConfig(const ConnectSheetServices& services) {
    PasteSheetConfig config;
    config.objectName = QStringLiteral("pasteClaudeAiCookieSheet");
    config.title = trCookieSheet("Connect Claude.ai — walkthrough");
    config.subtitle =
        trCookieSheet("I'll walk you through step by step. Once you copy the cookie, I'll paste it automatically.");
    config.height = 660;
    config.fieldName = QStringLiteral("cookieField");
    config.fieldPlaceholder = QString::fromLatin1(claude_prefix::session) + QChar(0x2026);
    config.fieldAccessibleName = trCookieSheet("Session cookie");
    config.ownerHeading = trCookieSheet("Organization ID (rarely needs editing)");
    config.ownerTag = QStringLiteral("UUID");
    config.ownerFieldName = QStringLiteral("orgField");
    config.ownerPlaceholder = trCookieSheet("Usually auto-detected");
    config.ownerNote = trCookieSheet("Usually auto-detected; only paste this if support asked you to.");
    config.findOwnerId = claudeOrganizationFinder(services.findClaudeOrganization, services.readStoredClaudeOrganization);
    config.steps = cookieSteps;
    return config;
}

}  // namespace

PasteClaudeAiCookieSheet::PasteClaudeAiCookieSheet(const ConnectSheetServices& services, QWidget* parent)
    : PasteCredentialSheet(claudeAiCookiePaste(), cookieSheetConfig(services), services, parent) {}

}  // namespace corvane
