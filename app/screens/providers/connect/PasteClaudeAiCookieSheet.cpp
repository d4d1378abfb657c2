#include "app/screens/providers/connect/PasteClaudeAiCookieSheet.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/screens/providers/connect/ConnectSheetKit.h"
#include "app/screens/providers/connect/PasteSheetColumn.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kit/VisualKit.h"

namespace corvane {

namespace {
QString trCookieSheet(const char* text) { return QCoreApplication::translate("PasteClaudeAiCookieSheet", text); }
using Color = ConnectTint::Color;

QLabel* bolded(QLabel* label, double scale = 1.0) {
    QFont f = label->font();
    f.setBold(true);
    if (scale != 1.0) f.setPointSizeF(f.pointSizeF() * scale);
    label->setFont(f);
    return label;
}

using paste_sheet_detail::column;

QLabel* markdown(const QString& text, QWidget* parent, bool small = false, bool secondary = false) {
    auto* label = connect_ui::text(text, parent, small, secondary);
    label->setTextFormat(Qt::MarkdownText);
    label->setText(text);
    return label;
}
}  // namespace

PasteClaudeAiCookieSheet::PasteClaudeAiCookieSheet(const ConnectSheetServices& services, QWidget* parent)
    : QDialog(parent),
      clipboard_(services.clipboard),
      web_(services.claudeWeb),
      model_(std::make_unique<PasteClaudeAiCookieModel>(services.credentials, services.refresh, services.delayedCall)) {
    setObjectName(QStringLiteral("pasteClaudeAiCookieSheet"));
    setWindowTitle(trCookieSheet("Connect Claude.ai — walkthrough"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(680, 660);
    const QString host = web_.host;
    const QString origin = web_.origin();
    const QString prefix = QString::fromLatin1(claude_prefix::session);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const QColor accent = connect_ui::color({Color::accent}, this);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 16, 12);
    headerRow->addWidget(connect_ui::symbol(QStringLiteral("wand.and.sparkles"), accent, 20, header));
    headerRow->addWidget(column(header, {bolded(new QLabel(trCookieSheet("Connect Claude.ai — walkthrough"), header), 1.15),
                                         connect_ui::text(trCookieSheet("I'll walk you through step by step. Once you copy the "
                                                                        "cookie, I'll paste it automatically."),
                                                          header, true, true)},
                                2),
                         1);
    auto* cancel = new QPushButton(header);
    connect_ui::setTitle(cancel, trCookieSheet("Cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(cancel);
    connect_ui::fill(header, palette().color(QPalette::Base));
    root->addWidget(header);
    root->addWidget(connect_ui::divider(this));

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
    if (services.makeHowToPanel)
        if (QWidget* howTo = services.makeHowToPanel(QStringLiteral("claude-subscription"), this)) root->addWidget(howTo);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* steps = new QVBoxLayout(content);
    steps->setContentsMargins(20, 20, 20, 20);
    steps->setSpacing(16);

    // Step 1.
    auto* open = new QPushButton(content);
    connect_ui::setTitle(open, trCookieSheet("Open Claude.ai"));
    open->setIcon(platform::Symbols::tintedIcon(QStringLiteral("safari"), namedColor(CorvaneNamedColor::onAccent, connect_ui::isDark(this))));
    open->setObjectName(QStringLiteral("openClaudeButton"));
    open->setStyleSheet(QStringLiteral("#openClaudeButton { background: %1; color: %2; border-radius: 12px; padding: 5px 14px; font-weight: 600; }")
                            .arg(accent.name(), namedColor(CorvaneNamedColor::onAccent, connect_ui::isDark(this)).name()));
    open->setAutoDefault(false);
    connect(open, &QPushButton::clicked, this, [origin] {
        const QUrl url(origin + QStringLiteral("/settings/usage"));
        if (url.isValid()) QDesktopServices::openUrl(url);
    });
    auto* openRow = new QWidget(content);
    auto* openLayout = new QHBoxLayout(openRow);
    openLayout->setContentsMargins(0, 0, 0, 0);
    openLayout->addWidget(open);
    openLayout->addWidget(connect_ui::text(trCookieSheet("Then use DevTools → Application → Cookies → %1 and copy the session cookie value.")
                                               .arg(host),
                                           openRow, true, true),
                          1);
    steps->addWidget(stepCard(
        1, trCookieSheet("Open Claude.ai in your browser"),
        column(content, {markdown(trCookieSheet("Open **%1** in your default browser, then open DevTools with Ctrl+Shift+I.")
                                      .arg(host + QStringLiteral("/settings/usage")),
                                  content),
                         openRow})));

    // Step 2.
    auto bullet = [content](const QString& text) {
        auto* row = new QWidget(content);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(QStringLiteral("•"), row), 0, Qt::AlignTop);
        layout->addWidget(markdown(text, row), 1);
        return row;
    };
    steps->addWidget(stepCard(
        2, trCookieSheet("Find sessionKey in DevTools"),
        column(content, {bullet(trCookieSheet("In DevTools: **Application** tab (at the top).")),
                         bullet(trCookieSheet("Left sidebar > **Storage** > **Cookies** > **%1**.").arg(origin)),
                         bullet(trCookieSheet("Find the row named **sessionKey** (long token starting with `%1…`).").arg(prefix)),
                         bullet(trCookieSheet("Right-click **Value** → **Copy value**. (Or select the cell and press Ctrl+C.)")),
                         connect_ui::text(trCookieSheet("Copying is enough — I'll detect step 3 automatically."), content, true, true)})));

    // Step 3.
    cookieField_ = new QLineEdit(content);
    cookieField_->setObjectName(QStringLiteral("cookieField"));
    cookieField_->setEchoMode(QLineEdit::Password);
    cookieField_->setPlaceholderText(prefix + QChar(0x2026));
    cookieField_->setAccessibleName(trCookieSheet("Session cookie"));
    auto* countRow = new QWidget(content);
    auto* countLayout = new QHBoxLayout(countRow);
    countLayout->setContentsMargins(0, 0, 0, 0);
    countLabel_ = connect_ui::text(QString(), countRow, true, true);
    countLabel_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    countLayout->addWidget(countLabel_);
    countLayout->addStretch(1);
    clearButton_ = new QPushButton(countRow);
    connect_ui::setTitle(clearButton_, trCookieSheet("Clear"));
    clearButton_->setFlat(true);
    clearButton_->setAutoDefault(false);
    connect_ui::setTextColor(clearButton_, accent);
    countLayout->addWidget(clearButton_);
    auto small = [content](const QString& s) { return connect_ui::text(s, content, true, true); };
    auto* whereTitle = bolded(small(trCookieSheet("Where to get this cookie (30 seconds):")));
    steps->addWidget(stepCard(
        3, trCookieSheet("I'll paste for you (clipboard watcher)"),
        column(content,
               {connect_ui::disclosureGroup(
                    trCookieSheet("Where to get this cookie"),
                    column(content, {whereTitle, small(trCookieSheet("1. Open %1 in your browser, sign in.").arg(origin)),
                                     small(trCookieSheet("2. Right-click > Inspect > Application > Cookies > %1").arg(origin)),
                                     small(trCookieSheet("3. Copy the value of the cookie named \"sessionKey\" (starts with "
                                                         "\"%1...\").")
                                               .arg(prefix)),
                                     small(trCookieSheet("4. Paste below.")),
                                     small(trCookieSheet("Corvane never sends this cookie to our servers. It stays in your system "
                                                         "keyring and is only sent to Anthropic's official usage endpoint."))}),
                    content),
                connect_ui::text(trCookieSheet("As soon as your clipboard contains the session cookie, I'll fill the field. You "
                                               "can also paste manually (Ctrl+V)."),
                                 content),
                cookieField_, countRow})));

    // Organisation id.
    auto* org = connect_ui::panel(content);
    auto* orgColumn = new QVBoxLayout(org);
    orgColumn->setContentsMargins(14, 14, 14, 14);
    auto* orgHeading = new QHBoxLayout;
    orgHeading->addWidget(bolded(new QLabel(trCookieSheet("Organization ID (rarely needs editing)"), org)));
    orgHeading->addStretch(1);
    orgHeading->addWidget(connect_ui::text(QStringLiteral("UUID"), org, true, true));
    orgColumn->addLayout(orgHeading);
    orgField_ = new QLineEdit(org);
    orgField_->setObjectName(QStringLiteral("orgField"));
    orgField_->setPlaceholderText(trCookieSheet("Usually auto-detected"));
    orgField_->setAccessibleName(trCookieSheet("Organization ID (rarely needs editing)"));
    orgColumn->addWidget(orgField_);
    orgColumn->addWidget(connect_ui::text(trCookieSheet("Usually auto-detected; only paste this if support asked you to."), org, true, true));
    steps->addWidget(org);

    errorBox_ = new QWidget(content);
    auto* errorRow = new QHBoxLayout(errorBox_);
    errorRow->setContentsMargins(10, 10, 10, 10);
    const QColor red = connect_ui::color({Color::red}, this);
    errorRow->addWidget(connect_ui::symbol(QStringLiteral("exclamationmark.triangle"), red, 16, errorBox_), 0, Qt::AlignTop);
    errorText_ = connect_ui::text(QString(), errorBox_, true);
    errorText_->setObjectName(QStringLiteral("errorText"));
    connect_ui::setTextColor(errorText_, red);
    errorRow->addWidget(errorText_, 1);
    connect_ui::fill(errorBox_, connect_ui::color({Color::systemRed, 0.12}, this), 8);
    steps->addWidget(errorBox_);
    steps->addStretch(1);
    scroll->setWidget(content);
    root->addWidget(scroll, 1);
    root->addWidget(connect_ui::divider(this));

    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 10, 16, 10);
    hint_ = connect_ui::text(QString(), footer, true, true);
    footerRow->addWidget(hint_, 1);
    saveButton_ = new QPushButton(footer);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setDefault(true);
    footerRow->addWidget(saveButton_);
    connect_ui::fill(footer, palette().color(QPalette::Base));
    root->addWidget(footer);

    watcher_ = std::make_unique<platform::ClipboardWatcher>(
        *clipboard_, [this](std::optional<QString> text) { model_->checkClipboard(text); });
    connect(cookieField_, &QLineEdit::textChanged, this, [this](const QString& s) { model_->setCookieValue(s); });
    connect(orgField_, &QLineEdit::textChanged, this, [this](const QString& s) { model_->setOrgId(s); });
    connect(clearButton_, &QPushButton::clicked, this, [this] { model_->clearCookie(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { model_->save(); });
    connect(model_.get(), &PasteClaudeAiCookieModel::changed, this, &PasteClaudeAiCookieSheet::render);
    connect(model_.get(), &PasteClaudeAiCookieModel::dismissRequested, this, &QDialog::accept);
    render();
}

PasteClaudeAiCookieSheet::~PasteClaudeAiCookieSheet() = default;

QWidget* PasteClaudeAiCookieSheet::stepCard(int number, const QString& title, QWidget* content) {
    auto* card = connect_ui::panel(this);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    auto* heading = new QHBoxLayout;
    auto* badge = new QLabel(QString::number(number), card);
    badge->setObjectName(QStringLiteral("stepBadge%1").arg(number));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(28, 28);
    const bool dark = connect_ui::isDark(this);
    badge->setStyleSheet(QStringLiteral("#%1 { background: %2; color: %3; border-radius: 14px; font-weight: bold; font-size: 15px; }")
                             .arg(badge->objectName(), namedColor(CorvaneNamedColor::accent, dark).name(),
                                  namedColor(CorvaneNamedColor::onAccent, dark).name()));
    heading->addWidget(badge);
    auto* titleLabel = bolded(new QLabel(title, card), 1.05);
    titleLabel->setTextFormat(Qt::PlainText);
    heading->addWidget(titleLabel, 1);
    layout->addLayout(heading);
    content->setParent(card);
    layout->addWidget(content);
    return card;
}

void PasteClaudeAiCookieSheet::render() {
    const auto& m = *model_;
    const WizardBanner b = claudeWizardBanner(m.status());
    const QColor foreground = connect_ui::color(b.foreground, this);
    connect_ui::setSymbol(bannerSymbol_, b.symbol, foreground, 16);
    bannerText_->setText(b.text);
    connect_ui::setTextColor(bannerText_, foreground);
    connect_ui::fill(banner_, connect_ui::color(b.background, this));
    if (cookieField_->text() != m.cookieValue()) cookieField_->setText(m.cookieValue());
    if (orgField_->text() != m.orgId()) orgField_->setText(m.orgId());
    countLabel_->setText(m.characterCount());
    clearButton_->setVisible(!m.cookieValue().isEmpty());
    errorBox_->setVisible(m.validationError().has_value());
    errorText_->setText(m.validationError().value_or(QString()));
    hint_->setText(m.footerHint());
    connect_ui::setTitle(saveButton_, m.saveLabel());
    saveButton_->setEnabled(m.canSave() && !m.saving());
}

void PasteClaudeAiCookieSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Coming on screen again replaces the watcher's timer.
    watcher_->stop();
    model_->startClipboardWatcher(clipboard_->plainText());
    watcher_->start();
}

void PasteClaudeAiCookieSheet::hideEvent(QHideEvent* event) {
    watcher_->stop();
    QDialog::hideEvent(event);
}

}  // namespace corvane

#include "moc_PasteClaudeAiCookieSheet.cpp"
