/*
 * Maps provider slugs to kinds of unofficial connector, remembers per kind whether the person
 * accepted the notice, and shows that notice as a dialog. A slug resolves to a kind or to nothing;
 * the kind's raw string ends the settings key under which the store keeps its flag. The dialog
 * knows neither the kind nor the store: it closes through one of two callbacks, so recording
 * consent is left to the code that supplies them.
 */
#include "app/UnofficialConnectorDisclosure.h"

#include "shared/kitwidgets/LinkButton.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#ifndef CORVANE_PRIVACY_POLICY_URL
// The build may define another address, but it must be a string literal, because
// privacyPolicyURL() hands the macro to QStringLiteral.
#define CORVANE_PRIVACY_POLICY_URL "https://corvane.app/privacy"
#endif

namespace corvane {

// The reverse lookup and resetAll() both walk this list. An enumerator left out of it could not be
// found by its raw value, and its consent would survive resetAll().
const std::array<UnofficialConnectorKind, 3>& allUnofficialConnectorKinds() {
    static const std::array<UnofficialConnectorKind, 3> kinds{
        UnofficialConnectorKind::claudeAiCookie, UnofficialConnectorKind::chatGptOAuth,
        UnofficialConnectorKind::betaWebViewCookie};
    return kinds;
}

// These strings are part of the stored settings keys. Changing one orphans the consent saved under
// the old key, and the kind reads as not acknowledged again.
QString rawValue(UnofficialConnectorKind kind) {
    switch (kind) {
        case UnofficialConnectorKind::claudeAiCookie: return QStringLiteral("claude_ai_cookie");
        case UnofficialConnectorKind::chatGptOAuth: return QStringLiteral("chatgpt_oauth");
        case UnofficialConnectorKind::betaWebViewCookie: return QStringLiteral("beta_webview_cookie");
    }
    // Reached only by a value outside the enumerators; there is no default case, so compilers can
    // warn when a new kind lacks a string.
    return {};
}

// Inverts rawValue() by comparing against its results, so the strings live in one place. The match
// is exact and case-sensitive; other text, including an empty string, gives no kind.
std::optional<UnofficialConnectorKind> unofficialConnectorKindFromRawValue(const QString& raw) {
    for (auto kind : allUnofficialConnectorKinds()) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

// The URL is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QUrl& UnofficialConnectorDisclosure::privacyPolicyURL() {
    static const QUrl url(QStringLiteral(CORVANE_PRIVACY_POLICY_URL));
    return url;
}

// The two exact slugs must be tested before the suffixes: "claude-subscription" also ends in
// "-subscription" and would otherwise come out as betaWebViewCookie. With another prefix,
// "x-subscription" gives betaWebViewCookie, while "x-api" and slugs with neither ending give no
// kind.
std::optional<UnofficialConnectorKind> UnofficialConnectorDisclosure::kindForProviderSlug(const QString& slug) {
    if (slug == QLatin1String("claude-subscription")) return UnofficialConnectorKind::claudeAiCookie;
    if (slug == QLatin1String("chatgpt-subscription")) return UnofficialConnectorKind::chatGptOAuth;
    if (slug.endsWith(QLatin1String("-api"))) return std::nullopt;
    if (slug.endsWith(QLatin1String("-subscription"))) return UnofficialConnectorKind::betaWebViewCookie;
    return std::nullopt;
}

// The storage context is consulted only when no defaults are passed in, so a caller with its own
// suite does not touch the standard one.
UnofficialConnectorDisclosureStore::UnofficialConnectorDisclosureStore(std::optional<platform::UserDefaults> defaults)
    : defaults_(defaults ? std::move(*defaults) : CorvaneStorageContext::current().standardDefaults()) {}

// For claudeAiCookie this gives "corvane.unofficialConnectorDisclosure.accepted.claude_ai_cookie".
// Reading, writing and removing all build the key here, which keeps them on the same entry.
QString UnofficialConnectorDisclosureStore::key(UnofficialConnectorKind kind) {
    return QString::fromLatin1(keyPrefix) + rawValue(kind);
}

bool UnofficialConnectorDisclosureStore::hasAcknowledged(UnofficialConnectorKind kind) {
    defaults_.sync();
    // The fallback is false, so a kind with no stored entry counts as not acknowledged.
    return defaults_.boolValue(key(kind), false);
}

void UnofficialConnectorDisclosureStore::acknowledge(UnofficialConnectorKind kind) { defaults_.setBool(key(kind), true); }
// Removes the entry instead of storing false; hasAcknowledged() then falls back to its default.
void UnofficialConnectorDisclosureStore::reset(UnofficialConnectorKind kind) { defaults_.remove(key(kind)); }
void UnofficialConnectorDisclosureStore::resetAll() {
    for (auto kind : allUnofficialConnectorKinds()) reset(kind);
}

UnofficialConnectorDisclosureView::UnofficialConnectorDisclosureView(std::function<void()> onCancel,
                                                                     std::function<void()> onAccept, QWidget* parent)
    : QDialog(parent), onCancel_(std::move(onCancel)), onAccept_(std::move(onAccept)) {
    setObjectName(QStringLiteral("unofficialConnectorDisclosure"));
    setWindowTitle(tr("Unofficial connector"));
    setMinimumSize(520, 420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    // A plain child widget shows its parent's background; without auto-fill the Button role set
    // next would not be painted and the band would not stand out.
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Button);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 16);
    headerRow->setSpacing(12);
    auto* icon = new QLabel(header);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
    auto* title = new QLabel(tr("Unofficial connector"), header);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    auto* headerCancel = new QPushButton(tr("Cancel"), header);
    headerCancel->setObjectName(QStringLiteral("headerCancel"));
    headerCancel->setAccessibleName(tr("Cancel"));
    // Push buttons in a QDialog are auto-default, so a focused Cancel would take over the default
    // role. Turning that off here and in the footer keeps "Connect anyway" as the default button.
    headerCancel->setAutoDefault(false);
    // QDialog::reject is virtual, so the click reaches the override below and runs onCancel_; the
    // footer's two buttons work the same way.
    connect(headerCancel, &QPushButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(icon);
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    headerRow->addWidget(headerCancel);
    column->addWidget(header);

    auto* body = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(20, 20, 20, 20);
    bodyColumn->setSpacing(14);
    const QStringList paragraphs{
        tr("Corvane reads these numbers the only way they are available: by signing you in to the provider's own "
           "page and reading your own usage. There is no official API for subscription limits."),
        tr("This is not an official integration, and it is not endorsed by the provider. The provider's terms "
           "generally expect automated access to go through their API. You are using your own account."),
        tr("Your session cookie or token is stored in the system keyring on this device and is never sent to us or "
           "anywhere else. Corvane never reads your conversations."),
        tr("Providers change these internal endpoints without notice, so this connector can stop working at any "
           "time. Corvane will tell you when it does."),
    };
    for (const QString& text : paragraphs) {
        auto* paragraph = new QLabel(text, body);
        // Without wrapping, each paragraph would ask for the width of its whole text on one line
        // and stretch the dialog.
        paragraph->setWordWrap(true);
        bodyColumn->addWidget(paragraph);
    }
    // A link of its own, so Tab reaches it and a screen reader hears a link.
    auto* link = new kit::LinkButton(tr("Privacy Policy"), body);
    link->setObjectName(QStringLiteral("privacyPolicyLink"));
    connect(link, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(UnofficialConnectorDisclosure::privacyPolicyURL()); });
    bodyColumn->addWidget(link);
    column->addWidget(body);
    // Takes up the spare height, so the body stays under the header and the footer stays at the
    // bottom edge when the dialog grows.
    column->addStretch(1);

    auto* footer = new QWidget(this);
    footer->setAutoFillBackground(true);
    footer->setBackgroundRole(QPalette::Button);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 16, 16, 16);
    auto* cancel = new QPushButton(tr("Cancel"), footer);
    cancel->setObjectName(QStringLiteral("footerCancel"));
    cancel->setAccessibleName(tr("Cancel"));
    cancel->setAutoDefault(false);
    auto* connectAnyway = new QPushButton(tr("Connect anyway"), footer);
    connectAnyway->setObjectName(QStringLiteral("connectAnyway"));
    connectAnyway->setAccessibleName(tr("Connect anyway"));
    connectAnyway->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(connectAnyway, &QPushButton::clicked, this, &QDialog::accept);
    footerRow->addWidget(cancel);
    footerRow->addStretch(1);
    footerRow->addWidget(connectAnyway);
    column->addWidget(footer);
}

// Escape ends here as well as both Cancel buttons, so onCancel_ runs for each of them. The base
// call comes first: the dialog is already hidden and its result set when the callback runs. An
// empty callback is skipped.
void UnofficialConnectorDisclosureView::reject() {
    QDialog::reject();
    if (onCancel_) onCancel_();
}

// Same order as reject(): the dialog closes first, then onAccept_ runs, so whatever the callback
// opens does not appear behind this dialog.
void UnofficialConnectorDisclosureView::accept() {
    QDialog::accept();
    if (onAccept_) onAccept_();
}

}  // namespace corvane

#include "moc_UnofficialConnectorDisclosure.cpp"
