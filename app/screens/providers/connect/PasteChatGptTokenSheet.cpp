#include "app/screens/providers/connect/PasteChatGptTokenSheet.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/providers/connect/ConnectSheetKit.h"
#include "app/screens/providers/connect/PasteSheetColumn.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kit/VisualKit.h"

namespace corvane {

namespace {

QString t(const char* text) { return QCoreApplication::translate("PasteChatGptTokenSheet", text); }
using Color = ConnectTint::Color;

QLabel* emphasised(QLabel* label, bool bold = true, double scale = 1.0) {
    QFont f = label->font();
    f.setBold(bold);
    if (scale != 1.0) f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    return label;
}

using paste_sheet_detail::column;

}  // namespace

PasteChatGptTokenSheet::PasteChatGptTokenSheet(const ConnectSheetServices& services, QWidget* parent)
    : QDialog(parent),
      clipboard_(services.clipboard),
      model_(std::make_unique<PasteChatGptTokenModel>(services.credentials, services.refresh, services.delayedCall)) {
    setObjectName(QStringLiteral("pasteChatGptTokenSheet"));
    setWindowTitle(t("Advanced manual recovery"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(680, 700);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const QColor accent = connect_ui::color({Color::accent}, this);

    // Header.
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 16, 12);
    headerRow->addWidget(connect_ui::symbol(QStringLiteral("wand.and.sparkles"), accent, 22, header));
    headerRow->addWidget(column(header, {emphasised(new QLabel(t("Advanced manual recovery"), header)),
                                         connect_ui::text(t("Most users should use Sign in via browser instead."),
                                                          header, true, true)},
                                2),
                         1);
    auto* cancel = new QPushButton(header);
    connect_ui::setTitle(cancel, t("Cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(cancel);
    root->addWidget(header);
    root->addWidget(connect_ui::divider(this));

    // Status banner.
    banner_ = new QWidget(this);
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(16, 10, 16, 10);
    bannerSymbol_ = new QLabel(banner_);
    bannerText_ = new QLabel(banner_);
    bannerText_->setWordWrap(true);
    bannerText_->setTextFormat(Qt::PlainText);
    bannerRow->addWidget(bannerSymbol_, 0, Qt::AlignTop);
    bannerRow->addWidget(bannerText_, 1);
    root->addWidget(banner_);
    root->addWidget(connect_ui::divider(this));

    // Steps, account and error box.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* steps = new QVBoxLayout(content);
    steps->setContentsMargins(16, 16, 16, 16);
    steps->setSpacing(12);

    auto small = [this](const QString& s, bool bold = false) {
        auto* label = connect_ui::text(s, this, true, true);
        if (bold) emphasised(label);
        return label;
    };
    steps->addWidget(buildStepCard(
        1, t("Advanced manual recovery"),
        column(content,
               {connect_ui::text(t("Most users should use Sign in via browser instead. This fallback is for recovery "
                                   "when the browser callback cannot finish."),
                                 content),
                connect_ui::disclosureGroup(
                    t("Terminal instructions"),
                    column(content,
                           {small(t("New Codex stores the current token in `~/.codex/auth.json` at `.access`.")),
                            small(t("If `~/.codex/auth.json` does not exist, run `codex login`, complete OpenAI "
                                    "sign-in in the browser, then return here.")),
                            small(t("Older Codex builds stored the token at `.tokens.access_token`; use that only if "
                                    "`.access` is missing.")),
                            small(t("The token is short-lived. If usage stops refreshing, sign in via browser again "
                                    "or repeat this recovery."))}),
                    content)})));

    const RecoveryCommands commands = recoveryCommands(sessionIsWayland());
    steps->addWidget(buildStepCard(
        2, t("Copy the token from auth.json"),
        column(content,
               {connect_ui::text(t("If support asked you to use manual recovery, run the command for your Codex "
                                   "version. Corvane will detect the copied token automatically."),
                                 content),
                connect_ui::disclosureGroup(
                    t("Terminal commands"),
                    column(content, {small(t("New Codex:"), true), buildCommandRow(commands.newCodex),
                                     small(t("New Codex without jq:")), buildCommandRow(commands.newCodexWithoutJq),
                                     small(t("Older Codex:"), true), buildCommandRow(commands.olderCodex),
                                     small(t("Use the older command only if the `.access` command returns nothing."))}),
                    content),
                connect_ui::disclosureGroup(
                    t("Technical details"),
                    column(content, {small(t("New Codex uses `.access`; older Codex used `.tokens.access_token`."))}),
                    content)})));

    tokenField_ = new QLineEdit(content);
    tokenField_->setObjectName(QStringLiteral("tokenField"));
    tokenField_->setEchoMode(QLineEdit::Password);
    tokenField_->setPlaceholderText(t("eyJhbGciOi…"));
    tokenField_->setAccessibleName(t("OpenAI sign-in token"));
    auto* countRow = new QWidget(content);
    auto* countLayout = new QHBoxLayout(countRow);
    countLayout->setContentsMargins(0, 0, 0, 0);
    countLabel_ = connect_ui::text(QString(), countRow, true, false);
    countLabel_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    countLayout->addWidget(countLabel_);
    countLayout->addStretch(1);
    clearButton_ = new QPushButton(countRow);
    connect_ui::setTitle(clearButton_, t("Clear"));
    clearButton_->setFlat(true);
    clearButton_->setAutoDefault(false);
    connect_ui::setTextColor(clearButton_, connect_ui::color({Color::accent}, this));
    countLayout->addWidget(clearButton_);
    steps->addWidget(buildStepCard(
        3, t("I'll paste for you (clipboard watcher)"),
        column(content,
               {connect_ui::disclosureGroup(
                    t("Technical details"),
                    column(content, {small(t("Current schema:"), true), small(t("New Codex: `.access`")),
                                     small(t("Older Codex: `.tokens.access_token`")),
                                     small(t("If both are missing, use browser sign-in again before trying manual "
                                             "recovery.")),
                                     small(t("Paste the token below."))}),
                    content),
                connect_ui::text(t("As soon as your clipboard contains the token, I'll fill the field. You can also "
                                   "paste manually (Ctrl+V)."),
                                 content),
                tokenField_, countRow})));

    // Account card.
    auto* account = connect_ui::panel(content);
    auto* accountColumn = new QVBoxLayout(account);
    accountColumn->setContentsMargins(12, 12, 12, 12);
    auto* accountHeading = new QHBoxLayout;
    accountHeading->addWidget(emphasised(new QLabel(t("OpenAI Account ID (optional)"), account)));
    accountHeading->addStretch(1);
    accountHeading->addWidget(connect_ui::text(t("optional"), account, true, true));
    accountColumn->addLayout(accountHeading);
    accountField_ = new QLineEdit(account);
    accountField_->setObjectName(QStringLiteral("accountField"));
    accountField_->setPlaceholderText(t("a1b2c3d4-… (z auth.json → accountId)"));
    accountField_->setAccessibleName(t("OpenAI Account ID (optional)"));
    accountColumn->addWidget(accountField_);
    accountColumn->addWidget(connect_ui::text(t("Usually optional. Multi-account users can paste `accountId` from "
                                                "`~/.codex/auth.json` if support asks for it."),
                                              account, true, true));
    steps->addWidget(account);

    // Error box.
    errorBox_ = new QWidget(content);
    auto* errorRow = new QHBoxLayout(errorBox_);
    errorRow->setContentsMargins(12, 10, 12, 10);
    const QColor red = connect_ui::color({Color::red}, this);
    errorRow->addWidget(connect_ui::symbol(QStringLiteral("exclamationmark.triangle"), red, 16, errorBox_), 0,
                        Qt::AlignTop);
    errorText_ = new QLabel(errorBox_);
    errorText_->setWordWrap(true);
    errorText_->setTextFormat(Qt::PlainText);
    connect_ui::setTextColor(errorText_, red);
    errorRow->addWidget(errorText_, 1);
    connect_ui::fill(errorBox_, connect_ui::color({Color::systemRed, 0.12}, this), 8);
    steps->addWidget(errorBox_);
    steps->addStretch(1);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);
    root->addWidget(connect_ui::divider(this));

    // Footer.
    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 10, 16, 10);
    hint_ = connect_ui::text(QString(), footer, true, true);
    footerRow->addWidget(hint_, 1);
    saveButton_ = new QPushButton(footer);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setDefault(true);
    footerRow->addWidget(saveButton_);
    root->addWidget(footer);

    watcher_ = std::make_unique<platform::ClipboardWatcher>(
        *clipboard_, [this](std::optional<QString> text) { model_->checkClipboard(text); });

    connect(tokenField_, &QLineEdit::textChanged, this, [this](const QString& s) { model_->setTokenValue(s); });
    connect(accountField_, &QLineEdit::textChanged, this, [this](const QString& s) { model_->setAccountId(s); });
    connect(clearButton_, &QPushButton::clicked, this, [this] { model_->clearToken(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { model_->save(); });
    connect(model_.get(), &PasteChatGptTokenModel::changed, this, &PasteChatGptTokenSheet::render);
    connect(model_.get(), &PasteChatGptTokenModel::dismissRequested, this, &QDialog::accept);
    render();
}

PasteChatGptTokenSheet::~PasteChatGptTokenSheet() = default;

QWidget* PasteChatGptTokenSheet::buildStepCard(int number, const QString& title, QWidget* content) {
    auto* card = connect_ui::panel(this);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto* heading = new QHBoxLayout;
    auto* badge = new QLabel(QString::number(number), card);
    badge->setObjectName(QStringLiteral("stepBadge%1").arg(number));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(28, 28);
    const bool dark = connect_ui::isDark(this);
    badge->setStyleSheet(QStringLiteral("#%1 { background: %2; color: %3; border-radius: 14px; font-weight: bold; }")
                             .arg(badge->objectName(), namedColor(CorvaneNamedColor::accent, dark).name(),
                                  namedColor(CorvaneNamedColor::onAccent, dark).name()));
    heading->addWidget(badge);
    auto* titleLabel = emphasised(new QLabel(title, card), true, 1.1);
    titleLabel->setTextFormat(Qt::PlainText);
    heading->addWidget(titleLabel, 1);
    layout->addLayout(heading);
    content->setParent(card);
    layout->addWidget(content);
    return card;
}

QWidget* PasteChatGptTokenSheet::buildCommandRow(const QString& command) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(command, row);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setContentsMargins(8, 6, 8, 6);
    connect_ui::fill(text, connect_ui::color({Color::quaternary}, this), 6);
    layout->addWidget(text, 1);
    auto* copy = new QToolButton(row);
    copy->setAutoRaise(true);
    copy->setIcon(platform::Symbols::tintedIcon(QStringLiteral("doc.on.doc"), connect_ui::color({Color::accent}, this)));
    copy->setToolTip(t("Copy command"));
    copy->setAccessibleName(t("Copy command"));
    connect(copy, &QToolButton::clicked, this, [this, command] { clipboard_->setPlainText(command); });
    layout->addWidget(copy, 0, Qt::AlignTop);
    return row;
}

void PasteChatGptTokenSheet::render() {
    const auto& m = *model_;
    const WizardBanner b = wizardBanner(m.status());
    const QColor foreground = connect_ui::color(b.foreground, this);
    connect_ui::setSymbol(bannerSymbol_, b.symbol, foreground, 16);
    bannerText_->setText(b.text);
    connect_ui::setTextColor(bannerText_, foreground);
    connect_ui::fill(banner_, connect_ui::color(b.background, this));

    if (tokenField_->text() != m.tokenValue()) tokenField_->setText(m.tokenValue());
    if (accountField_->text() != m.accountId()) accountField_->setText(m.accountId());
    countLabel_->setText(m.characterCount());
    clearButton_->setVisible(!m.tokenValue().isEmpty());
    errorBox_->setVisible(m.validationError().has_value());
    errorText_->setText(m.validationError().value_or(QString()));
    hint_->setText(m.footerHint());
    connect_ui::setTitle(saveButton_, m.saveLabel());
    saveButton_->setEnabled(m.canSave() && !m.saving());
}

void PasteChatGptTokenSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!watcher_->isRunning()) {
        model_->startClipboardWatcher(clipboard_->plainText());
        watcher_->start();
    }
}

void PasteChatGptTokenSheet::hideEvent(QHideEvent* event) {
    watcher_->stop();
    QDialog::hideEvent(event);
}

}  // namespace corvane

#include "moc_PasteChatGptTokenSheet.cpp"
