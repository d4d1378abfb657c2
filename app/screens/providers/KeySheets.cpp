#include "app/screens/providers/KeySheets.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include "app/refresh/FailureTexts.h"
#include "app/screens/providers/connect/ConnectSheetKit.h"
#include "shared/bindings/CoreFunctions.h"
#include "shared/shell/KeychainVault.h"
#include "shared/store/ProviderStore.h"

namespace corvane {

namespace {
using Color = ConnectTint::Color;
QString tg(const char* s) { return QCoreApplication::translate("ConnectApiKeyGuidedSheet", s); }
QString tp(const char* s) { return QCoreApplication::translate("PasteKeySheet", s); }

QLabel* heading(const QString& text, QWidget* parent, double scale = 1.0) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * scale);
    l->setFont(f);
    return l;
}
}  // namespace

KeySheetServices standardKeySheetServices(const ConnectSheetServices& common) {
    KeySheetServices s;
    s.credentials = common.credentials;
    s.testKey = [](const std::string& slug, const std::string& key) { return testApiKeyConnection(slug, key); };
    s.readSecret = [](const std::string& key) { return KeychainVault::read(key); };
    ProviderStore* store = common.store;
    s.providers = [store] { return store ? store->providers() : std::vector<Provider>{}; };
    s.refresh = common.refresh;
    s.failureText = &refresh::errorMessage;
    s.delayedCall = common.delayedCall;
    s.openBrowser = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
    return s;
}

ConnectApiKeyGuidedSheet::ConnectApiKeyGuidedSheet(std::string providerSlug, KeySheetServices services,
                                                   std::shared_ptr<platform::ClipboardSource> clipboard,
                                                   platform::UserDefaults defaults, QWidget* parent)
    : QDialog(parent),
      clipboard_(std::move(clipboard)),
      model_(std::make_unique<ConnectApiKeyGuidedModel>(std::move(providerSlug), std::move(services),
                                                        std::move(defaults))) {
    setObjectName(QStringLiteral("connectApiKeyGuidedSheet"));
    setWindowModality(Qt::WindowModal);
    const auto& config = model_->config();
    setWindowTitle(tg("Connect %1").arg(config.name));
    setMinimumSize(680, 380);
    resize(720, 420);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(18, 12, 18, 14);
    root->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(heading(tg("Connect %1").arg(config.name), this, 1.6), 1);
    auto* cancel = new QPushButton(this);
    connect_ui::setTitle(cancel, tg("Cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(cancel);
    root->addLayout(titleRow);
    intro_ = connect_ui::text(tg("Create the key in your own browser, then copy it. Corvane detects it from the "
                                 "clipboard automatically."),
                              this, false, true);
    intro_->setWordWrap(true);
    root->addWidget(intro_);
    if (model_->showsAnthropicNote()) {
        auto* note = connect_ui::text(tg("Corvane needs an Admin API key (Organization → Admin role). Regular keys from "
                                         "/settings/keys won't return cost data."),
                                      this, true);
        connect_ui::setTextColor(note, connect_ui::color({Color::orange}, this));
        note->setWordWrap(true);
        root->addWidget(note);
    }

    auto* open = new QPushButton(this);
    open->setObjectName(QStringLiteral("openBrowserButton"));
    connect_ui::setTitle(open, tg("Open %1 in my browser").arg(config.name));
    open->setMinimumHeight(36);
    open->setAutoDefault(false);
    connect(open, &QPushButton::clicked, this, [this] { model_->openInDefaultBrowser(); });
    root->addWidget(open);
    auto* address = new QLabel(config.url, this);
    address->setTextFormat(Qt::PlainText);
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    root->addWidget(address);
    opened_ = connect_ui::text(tg("Opened in your browser — create the key, copy it, then come back here."), this, true);
    connect_ui::setTextColor(opened_, connect_ui::color({Color::accent}, this));
    root->addWidget(opened_);
    root->addWidget(connect_ui::divider(this));

    auto* manualRow = new QHBoxLayout;
    manual_ = new QLineEdit(this);
    manual_->setObjectName(QStringLiteral("manualKeyField"));
    manual_->setEchoMode(QLineEdit::Password);
    manual_->setPlaceholderText(tg("Paste API key manually"));
    manual_->setAccessibleName(tg("Paste API key manually"));
    manual_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    manualRow->addWidget(manual_, 1);
    savePasted_ = new QPushButton(this);
    connect_ui::setTitle(savePasted_, tg("Save pasted key"));
    savePasted_->setAutoDefault(false);
    manualRow->addWidget(savePasted_);
    root->addLayout(manualRow);

    auto* clipRow = new QHBoxLayout;
    auto* clipColumn = new QVBoxLayout;
    clipboardLine_ = heading(QString(), this);
    clipboardLine_->setObjectName(QStringLiteral("clipboardLine"));
    clipColumn->addWidget(clipboardLine_);
    ending_ = connect_ui::text(QString(), this, true, true);
    ending_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    clipColumn->addWidget(ending_);
    clipRow->addLayout(clipColumn, 1);
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("saveButton"));
    connect_ui::setTitle(save_, tg("Save"));
    save_->setDefault(true);
    clipRow->addWidget(save_);
    done_ = new QPushButton(this);
    done_->setAutoDefault(false);
    done_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    clipRow->addWidget(done_);
    root->addLayout(clipRow);
    error_ = connect_ui::text(QString(), this, true);
    error_->setObjectName(QStringLiteral("errorLine"));
    error_->setWordWrap(true);
    connect_ui::setTextColor(error_, connect_ui::color({Color::red}, this));
    root->addWidget(error_);
    root->addStretch(1);

    connect(manual_, &QLineEdit::textChanged, this, [this](const QString& t) { model_->setManualApiKey(t); });
    connect(manual_, &QLineEdit::returnPressed, this, [this] { model_->savePastedKey(); });
    connect(savePasted_, &QPushButton::clicked, this, [this] { model_->savePastedKey(); });
    connect(save_, &QPushButton::clicked, this, [this] { model_->saveDetectedKey(); });
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(model_.get(), &ConnectApiKeyGuidedModel::changed, this, &ConnectApiKeyGuidedSheet::render);
    // Unlike the paste sheets, a key already on the clipboard counts: the
    // first check is the first tick, a second after the sheet appears.
    watcher_ = std::make_unique<platform::ClipboardWatcher>(
        *clipboard_, [this](std::optional<QString> text) { model_->pollClipboard(text); });
    render();
}

ConnectApiKeyGuidedSheet::~ConnectApiKeyGuidedSheet() = default;

void ConnectApiKeyGuidedSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    watcher_->start();
}

void ConnectApiKeyGuidedSheet::hideEvent(QHideEvent* event) {
    watcher_->stop();
    QDialog::hideEvent(event);
}

void ConnectApiKeyGuidedSheet::render() {
    const auto& m = *model_;
    opened_->setVisible(m.didOpenExternalBrowser());
    savePasted_->setEnabled(m.canSavePasted());
    if (!m.clipboardValue()) {
        clipboardLine_->setText(tg("Waiting for an API key on your clipboard..."));
        ending_->clear();
    } else {
        clipboardLine_->setText((m.didSave() ? tg("Saved to keyring") : tg("API key detected")) + QStringLiteral(" — ") +
                                m.config().name);
        ending_->setText(tg("Ending matches your clipboard: ...%1").arg(m.detectedEnding()));
    }
    save_->setVisible(m.clipboardValue() && !m.didSave());
    save_->setEnabled(m.canSaveDetected());
    connect_ui::setTitle(done_, m.didSave() ? tg("Done") : tg("Close"));
    error_->setVisible(m.saveError().has_value());
    error_->setText(tg("Error: %1").arg(m.saveError().value_or(QString())));
}

PasteKeySheet::PasteKeySheet(Provider provider, KeySheetServices services, QWidget* parent)
    : QDialog(parent), model_(std::make_unique<PasteKeyModel>(std::move(provider), std::move(services))) {
    setObjectName(QStringLiteral("pasteKeySheet"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(520, 520);
    const Provider& p = model_->provider();
    const QString name = QString::fromStdString(p.displayName);
    const KeyFamilyTexts texts = PasteKeyModel::familyTexts(PasteKeyModel::keyFamily(p.slug));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 12, 18, 12);
    header->addWidget(connect_ui::symbol(QStringLiteral("key"), QColor(52, 199, 89), 18, this));
    header->addWidget(heading(tp("Connect %1").arg(name), this), 1);
    stored_ = connect_ui::text(QString(), this, true, true);
    header->addWidget(stored_);
    root->addLayout(header);
    root->addWidget(connect_ui::divider(this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(18, 18, 18, 18);
    body->setSpacing(12);
    body->addWidget(connect_ui::text(tp("Choose how to connect:"), this, true, true));
    body->addWidget(connect_ui::text(tp("1. Sign in via browser — opens the provider's console and auto-detects when "
                                        "you copy a key."), this, true));
    body->addWidget(connect_ui::text(tp("2. Paste API key — already have one? Paste it below."), this, true));
    body->addWidget(heading(tp("Why this is needed"), this));
    auto* why = connect_ui::text(texts.why, this, true, true);
    why->setWordWrap(true);
    body->addWidget(why);
    if (texts.technicalDetails) {
        auto* details = connect_ui::text(*texts.technicalDetails, this, true, true);
        details->setWordWrap(true);
        body->addWidget(connect_ui::disclosureGroup(tp("Technical details"), details, this));
    }
    body->addWidget(heading(tp("Paste API key"), this));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("keyField"));
    field_->setEchoMode(QLineEdit::Password);
    field_->setPlaceholderText(QStringLiteral("sk-…"));
    field_->setAccessibleName(tp("Paste API key"));
    field_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    body->addWidget(field_);
    if (texts.keyPage) {
        auto* link = new QPushButton(this);
        link->setFlat(true);
        link->setAutoDefault(false);
        connect_ui::setTitle(link, tp("Open provider's key portal ↗"));
        const QString page = *texts.keyPage;
        connect(link, &QPushButton::clicked, this, [page] { QDesktopServices::openUrl(QUrl(page)); });
        body->addWidget(link, 0, Qt::AlignLeft);
    }
    body->addWidget(connect_ui::text(tp("System keyring (Secret Service) — readable after login on this device only"),
                                     this, true, true));
    body->addWidget(connect_ui::text(tp("Service id: dev.fennory.corvane — visible in your desktop's keyring manager"),
                                     this, true, true));
    auto* never = connect_ui::text(
        tp("Never logged, never sent off-device, never transmitted to any third party other than %1").arg(name), this, true,
        true);
    never->setWordWrap(true);
    body->addWidget(never);
    error_ = connect_ui::text(QString(), this, true);
    error_->setObjectName(QStringLiteral("errorLine"));
    error_->setWordWrap(true);
    connect_ui::setTextColor(error_, connect_ui::color({Color::red}, this));
    body->addWidget(error_);
    saved_ = connect_ui::text(tp("Saved to the system keyring. Press Refresh to fetch."), this, true);
    connect_ui::setTextColor(saved_, QColor(52, 199, 89));
    body->addWidget(saved_);
    body->addStretch(1);
    root->addLayout(body, 1);
    root->addWidget(connect_ui::divider(this));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(18, 12, 18, 12);
    remove_ = new QPushButton(this);
    remove_->setObjectName(QStringLiteral("removeButton"));
    connect_ui::setTitle(remove_, tp("Remove from keyring"));
    remove_->setAutoDefault(false);
    remove_->setStyleSheet(QStringLiteral("color: #ff3b30"));
    footer->addWidget(remove_);
    footer->addStretch(1);
    auto* cancel = new QPushButton(this);
    connect_ui::setTitle(cancel, tp("Cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("saveButton"));
    connect_ui::setTitle(save_, tp("Save & Fetch"));
    save_->setDefault(true);
    footer->addWidget(save_);
    root->addLayout(footer);

    connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) { model_->setSecret(t); });
    connect(save_, &QPushButton::clicked, this, [this] { model_->saveAndFetch(); });
    connect(remove_, &QPushButton::clicked, this, [this] { model_->removeFromKeychain(); });
    connect(model_.get(), &PasteKeyModel::changed, this, &PasteKeySheet::render);
    connect(model_.get(), &PasteKeyModel::dismissRequested, this, &QDialog::accept);
    render();
}

PasteKeySheet::~PasteKeySheet() = default;

void PasteKeySheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    model_->checkStoredKey();
}

void PasteKeySheet::render() {
    const auto& m = *model_;
    stored_->setText(m.alreadyStored() ? tp("Key stored in keyring") : tp("No key stored"));
    if (field_->text() != m.secret()) field_->setText(m.secret());
    error_->setVisible(m.saveError().has_value());
    error_->setText(m.saveError().value_or(QString()));
    saved_->setVisible(m.saved());
    remove_->setEnabled(m.canRemove());
    save_->setEnabled(m.canSave());
}

}  // namespace corvane
