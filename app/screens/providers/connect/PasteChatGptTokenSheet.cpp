#include "app/screens/providers/connect/PasteChatGptTokenSheet.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "app/screens/providers/connect/ConnectSheetKit.h"
#include "app/screens/providers/connect/PasteSheetColumn.h"
#include "platform/qt/kit/symbols.h"

namespace corvane {

namespace {

QString trTokenSheet(const char* text) { return QCoreApplication::translate("PasteChatGptTokenSheet", text); }
using paste_sheet_detail::column;

QLabel* smallTokenText(const QString& s, QWidget* parent, bool bold = false) {
    auto* label = connect_ui::text(s, parent, true, true);
    return bold ? connect_ui::bold(label) : label;
}

// The command, selectable, and a button that copies it.
QWidget* commandRow(const QString& command, const PasteSheetParts& parts) {
    auto* row = new QWidget(parts.content);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(command, row);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setContentsMargins(8, 6, 8, 6);
    connect_ui::fill(text, connect_ui::color({ConnectTint::Color::quaternary}, parts.content), 6);
    layout->addWidget(text, 1);
    auto* copy = new QToolButton(row);
    copy->setAutoRaise(true);
    copy->setIcon(platform::Symbols::tintedIcon(QStringLiteral("doc.on.doc"),
                                                connect_ui::color({ConnectTint::Color::accent}, parts.content)));
    copy->setToolTip(trTokenSheet("Copy command"));
    copy->setAccessibleName(trTokenSheet("Copy command"));
    QObject::connect(copy, &QToolButton::clicked, row,
                     [clipboard = parts.clipboard, command] { clipboard->setPlainText(command); });
    layout->addWidget(copy, 0, Qt::AlignTop);
    return row;
}

PasteSheetSteps tokenSteps(const PasteSheetParts& parts) {
    QWidget* content = parts.content;
    auto small = [content](const QString& s, bool bold = false) { return smallTokenText(s, content, bold); };
    PasteSheetSteps steps;
    steps.before.push_back(
        {trTokenSheet("Advanced manual recovery"),
         column(content,
                {connect_ui::text(trTokenSheet("Most users should use Sign in via browser instead. This fallback is "
                                               "for recovery when the browser callback cannot finish."),
                                  content),
                 connect_ui::disclosureGroup(
                     trTokenSheet("Terminal instructions"),
                     column(content,
                            {small(trTokenSheet("New Codex stores the current token in `~/.codex/auth.json` at "
                                                "`.access`.")),
                             small(trTokenSheet("If `~/.codex/auth.json` does not exist, run `codex login`, complete "
                                                "OpenAI sign-in in the browser, then return here.")),
                             small(trTokenSheet("Older Codex builds stored the token at `.tokens.access_token`; use "
                                                "that only if `.access` is missing.")),
                             small(trTokenSheet("The token is short-lived. If usage stops refreshing, sign in via "
                                                "browser again or repeat this recovery."))}),
                     content)})});

    const RecoveryCommands commands = recoveryCommands(sessionIsWayland());
    steps.before.push_back(
        {trTokenSheet("Copy the token from auth.json"),
         column(content,
                {connect_ui::text(trTokenSheet("If support asked you to use manual recovery, run the command for your "
                                               "Codex version. Corvane will detect the copied token automatically."),
                                  content),
                 connect_ui::disclosureGroup(
                     trTokenSheet("Terminal commands"),
                     column(content, {small(trTokenSheet("New Codex:"), true), commandRow(commands.newCodex, parts),
                                      small(trTokenSheet("New Codex without jq:")),
                                      commandRow(commands.newCodexWithoutJq, parts),
                                      small(trTokenSheet("Older Codex:"), true), commandRow(commands.olderCodex, parts),
                                      small(trTokenSheet("Use the older command only if the `.access` command returns "
                                                         "nothing."))}),
                     content)})});

    steps.pasteLead = {
        connect_ui::disclosureGroup(
            trTokenSheet("Technical details"),
            column(content, {small(trTokenSheet("Current schema:"), true), small(trTokenSheet("New Codex: `.access`")),
                             small(trTokenSheet("Older Codex: `.tokens.access_token`")),
                             small(trTokenSheet("If both are missing, use browser sign-in again before trying manual "
                                                "recovery.")),
                             small(trTokenSheet("Paste the token below."))}),
            content, trTokenSheet("Technical details: the token's fields")),
        connect_ui::text(trTokenSheet("As soon as your clipboard contains the token, I'll fill the field. You can "
                                      "also paste manually (Ctrl+V)."),
                         content),
    };
    return steps;
}

PasteSheetConfig tokenSheetConfig() {
    PasteSheetConfig config;
    config.objectName = QStringLiteral("pasteChatGptTokenSheet");
    config.title = trTokenSheet("Advanced manual recovery");
    config.subtitle = trTokenSheet("Most users should use Sign in via browser instead.");
    config.height = 700;
    config.fieldName = QStringLiteral("tokenField");
    config.fieldPlaceholder = trTokenSheet("eyJhbGciOi…");
    config.fieldAccessibleName = trTokenSheet("OpenAI sign-in token");
    config.ownerHeading = trTokenSheet("OpenAI Account ID (optional)");
    config.ownerTag = trTokenSheet("optional");
    config.ownerFieldName = QStringLiteral("accountField");
    config.ownerPlaceholder = trTokenSheet("Usually left empty");
    config.ownerNote = trTokenSheet("Usually optional. Multi-account users can paste accountId from "
                                    "~/.codex/auth.json if support asks for it.");
    config.steps = tokenSteps;
    return config;
}

}  // namespace

PasteChatGptTokenSheet::PasteChatGptTokenSheet(const ConnectSheetServices& services, QWidget* parent)
    : PasteCredentialSheet(chatGptTokenPaste(), tokenSheetConfig(), services, parent) {}

}  // namespace corvane
