#include "app/screens/providers/connect/PasteCredentialSheet.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "app/screens/providers/connect/ConnectSheetKit.h"
#include "app/screens/providers/connect/OwnerChoiceList.h"
#include "app/screens/providers/connect/PasteSheetColumn.h"
#include "shared/kit/VisualKit.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/KitPalette.h"

namespace corvane {

namespace {
using PasteColor = ConnectTint::Color;
using paste_sheet_detail::column;
}  // namespace

PasteCredentialSheet::PasteCredentialSheet(const PasteCredentialService& service, const PasteSheetConfig& config,
                                           const ConnectSheetServices& services, QWidget* parent)
    : QDialog(parent),
      clipboard_(services.clipboard),
      model_(std::make_unique<PasteCredentialModel>(service, services.credentials, services.refresh,
                                                    services.delayedCall, config.findOwnerId)),
      banner_(std::make_unique<connect_ui::StatusBand>()) {
    setObjectName(config.objectName);
    setWindowTitle(config.title);
    setWindowModality(Qt::WindowModal);
    // As low as the header, the banner, a few lines of the steps and the
    // buttons; the steps scroll.
    setMinimumSize(680, 420);
    resize(680, config.height);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(connect_ui::introBand(QStringLiteral("wand.and.sparkles"), config.title, config.subtitle,
                                          service.text("Cancel"), this, this));
    root->addWidget(connect_ui::divider(this));
    *banner_ = connect_ui::bannerBand(this);
    root->addWidget(banner_->row);
    root->addWidget(connect_ui::divider(this));

    // The steps, the id card and the error box scroll under the banner.
    auto* scroll = new QScrollArea(this);
    // No stop of its own: Tab goes to the controls in it, which scroll into view.
    kit::passTabThrough(scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* steps = new QVBoxLayout(content);
    steps->setContentsMargins(20, 20, 20, 20);
    steps->setSpacing(16);

    const PasteSheetSteps serviceSteps = config.steps ? config.steps({content, clipboard_, services}) : PasteSheetSteps{};
    int number = 0;
    for (const auto& step : serviceSteps.before) steps->addWidget(stepCard(++number, step.title, step.content));

    credentialField_ = new QLineEdit(content);
    credentialField_->setObjectName(config.fieldName);
    credentialField_->setEchoMode(QLineEdit::Password);
    credentialField_->setPlaceholderText(config.fieldPlaceholder);
    credentialField_->setAccessibleName(config.fieldAccessibleName);
    auto* countRow = new QWidget(content);
    auto* countLayout = new QHBoxLayout(countRow);
    countLayout->setContentsMargins(0, 0, 0, 0);
    countLabel_ = connect_ui::text(QString(), countRow, true, true);
    countLabel_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    countLayout->addWidget(countLabel_);
    countLayout->addStretch(1);
    clearButton_ = new QPushButton(countRow);
    clearButton_->setObjectName(QStringLiteral("clearButton"));
    connect_ui::setTitle(clearButton_, service.text("Clear"));
    clearButton_->setFlat(true);
    clearButton_->setAutoDefault(false);
    connect_ui::setTextColor(clearButton_, connect_ui::color({PasteColor::accent}, this));
    countLayout->addWidget(clearButton_);
    auto* pasteStep = column(content, {});
    for (QWidget* lead : serviceSteps.pasteLead) pasteStep->layout()->addWidget(lead);
    pasteStep->layout()->addWidget(credentialField_);
    pasteStep->layout()->addWidget(countRow);
    steps->addWidget(stepCard(++number, service.text("I'll paste for you (clipboard watcher)"), pasteStep));

    steps->addWidget(ownerCard(config, content));
    steps->addWidget(errorBox(content));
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
        *clipboard_, [this](std::optional<QString> text, bool copied) { model_->checkClipboard(text, copied); });
    connect(credentialField_, &QLineEdit::textChanged, this, [this](const QString& s) { model_->setCredential(s); });
    connect(ownerField_, &QLineEdit::textChanged, this, [this](const QString& s) { model_->setOwnerId(s); });
    connect(clearButton_, &QPushButton::clicked, this, [this] { model_->clearCredential(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { model_->save(); });
    connect(model_.get(), &PasteCredentialModel::changed, this, &PasteCredentialSheet::render);
    connect(model_.get(), &PasteCredentialModel::dismissRequested, this, &QDialog::accept);
    render();
}

PasteCredentialSheet::~PasteCredentialSheet() = default;

QWidget* PasteCredentialSheet::stepCard(int number, const QString& title, QWidget* content) {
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
    badge->setStyleSheet(
        QStringLiteral("#%1 { background: %2; color: %3; border-radius: 14px; font-weight: bold; font-size: 15px; }")
            .arg(badge->objectName(), kit::styleSheetColor(namedColor(CorvaneNamedColor::accent, dark)),
                 kit::styleSheetColor(namedColor(CorvaneNamedColor::onAccent, dark))));
    heading->addWidget(badge);
    auto* titleLabel = connect_ui::bold(new QLabel(title, card), 1.05);
    titleLabel->setTextFormat(Qt::PlainText);
    heading->addWidget(titleLabel, 1);
    layout->addLayout(heading);
    content->setParent(card);
    layout->addWidget(content);
    return card;
}

QWidget* PasteCredentialSheet::ownerCard(const PasteSheetConfig& config, QWidget* parent) {
    auto* card = connect_ui::panel(parent);
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(14, 14, 14, 14);
    auto* heading = new QHBoxLayout;
    heading->addWidget(connect_ui::bold(new QLabel(config.ownerHeading, card)));
    heading->addStretch(1);
    heading->addWidget(connect_ui::text(config.ownerTag, card, true, true));
    lines->addLayout(heading);
    ownerField_ = new QLineEdit(card);
    ownerField_->setObjectName(config.ownerFieldName);
    ownerField_->setPlaceholderText(config.ownerPlaceholder);
    ownerField_->setAccessibleName(config.ownerHeading);
    lines->addWidget(ownerField_);
    defaultOwnerNote_ = config.ownerNote;
    ownerNote_ = connect_ui::text(config.ownerNote, card, true, true);
    ownerNote_->setObjectName(QStringLiteral("ownerNote"));
    ownerNote_->setTextFormat(Qt::PlainText);
    lines->addWidget(ownerNote_);
    choices_ = new OwnerChoiceList(config.ownerHeading, [this](const std::string& id) { model_->chooseOwnerId(id); },
                                   card);
    lines->addWidget(choices_);
    return card;
}

QWidget* PasteCredentialSheet::errorBox(QWidget* parent) {
    errorBox_ = new QWidget(parent);
    auto* row = new QHBoxLayout(errorBox_);
    row->setContentsMargins(10, 10, 10, 10);
    const QColor red = connect_ui::color({PasteColor::red}, this);
    row->addWidget(connect_ui::symbol(QStringLiteral("exclamationmark.triangle"), red, 16, errorBox_), 0,
                   Qt::AlignTop);
    // The message as it stands: a keyring's text is no markup.
    errorText_ = connect_ui::text(QString(), errorBox_, true);
    errorText_->setObjectName(QStringLiteral("errorText"));
    errorText_->setTextFormat(Qt::PlainText);
    connect_ui::setTextColor(errorText_, red);
    row->addWidget(errorText_, 1);
    connect_ui::fill(errorBox_, connect_ui::color({PasteColor::systemRed, 0.12}, this), 8);
    return errorBox_;
}

void PasteCredentialSheet::render() {
    const auto& m = *model_;
    const PasteBanner b = m.banner();
    banner_->show(b.symbol, b.foreground, b.text, b.foreground, b.background);
    if (credentialField_->text() != m.credential()) credentialField_->setText(m.credential());
    if (ownerField_->text() != m.ownerId()) {
        const QSignalBlocker quiet(ownerField_);  // filled by Save, not an edit
        ownerField_->setText(m.ownerId());
    }
    ownerNote_->setText(m.ownerIdNote().value_or(defaultOwnerNote_));
    // The list has just come: in view, and the keyboard where the choice is made.
    if (choices_->show(m.ownerIdChoices(), m.ownerId().trimmed().toStdString()) && choices_->checkedButton()) {
        choices_->checkedButton()->setFocus(Qt::OtherFocusReason);
        if (auto* scroll = findChild<QScrollArea*>())
            QTimer::singleShot(0, choices_, [scroll, list = choices_] { scroll->ensureWidgetVisible(list, 0, 16); });
    }
    countLabel_->setText(m.characterCount());
    clearButton_->setVisible(!m.credential().isEmpty());
    errorBox_->setVisible(m.validationError().has_value());
    errorText_->setText(m.validationError().value_or(QString()));
    hint_->setText(m.footerHint());
    connect_ui::setTitle(saveButton_, m.saveLabel());
    saveButton_->setEnabled(m.canSave() && !m.saving());
}

void PasteCredentialSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Coming on screen again replaces the watcher's timer and takes the
    // clipboard's text as seen.
    watcher_->stop();
    model_->startClipboardWatcher(clipboard_->plainText());
    watcher_->start();
}

void PasteCredentialSheet::hideEvent(QHideEvent* event) {
    watcher_->stop();
    QDialog::hideEvent(event);
}

}  // namespace corvane

#include "moc_PasteCredentialSheet.cpp"
