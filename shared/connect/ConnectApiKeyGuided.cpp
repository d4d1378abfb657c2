#include "shared/connect/ConnectApiKeyGuided.h"

#include <QCoreApplication>
#include <QHashFunctions>
#include <QPointer>

namespace corvane {

namespace {
// The sheet's context in the Polish table; inside the model's members a bare
// tr() would be the class's own and find nothing there.
QString trGuidedSheet(const char* text) { return QCoreApplication::translate("ConnectApiKeyGuidedSheet", text); }
}  // namespace

ConnectApiKeyGuidedModel::ConnectApiKeyGuidedModel(std::string providerSlug, KeySheetServices services,
                                                   platform::UserDefaults defaults, QObject* parent)
    : QObject(parent),
      providerSlug_(std::move(providerSlug)),
      services_(std::move(services)),
      defaults_(std::move(defaults)) {}

bool ConnectApiKeyGuidedModel::useEmbeddedBrowser() const {
    return defaults_.boolValue(QString::fromLatin1(embeddedBrowserKey), false);
}

void ConnectApiKeyGuidedModel::setUseEmbeddedBrowser(bool on) {
    defaults_.setBool(QString::fromLatin1(embeddedBrowserKey), on);
    emit changed();
}

std::optional<Provider> ConnectApiKeyGuidedModel::resolveProvider() const {
    if (!services_.providers) return std::nullopt;
    const auto candidates = ApiKeyGuidedProviderConfig::candidateSlugs(providerSlug_);
    for (const auto& p : services_.providers())
        for (const auto& c : candidates)
            if (p.slug == c) return p;
    return std::nullopt;
}

QString ConnectApiKeyGuidedModel::accountName() const {
    if (const auto p = resolveProvider(); p && !p->displayName.empty()) return QString::fromStdString(p->displayName);
    return config().name;
}

QString ConnectApiKeyGuidedModel::detectedEnding() const {
    return clipboardValue_ ? clipboardValue_->right(6) : QString();
}

std::optional<ConnectApiKeyGuidedModel::FeedbackSnapshot> ConnectApiKeyGuidedModel::feedbackSnapshot() const {
    const auto p = resolveProvider();
    if (!p || !p->isBeta) return std::nullopt;
    FeedbackSnapshot s;
    s.providerSlug = p->slug;
    s.providerDisplayName = p->displayName;
    s.kindLabel = p->kind == ProviderKind::api ? "API" : "Subscription";
    s.betaReason = p->betaReason;
    if (p->vaultKey) s.expectedSecretNames = {*p->vaultKey};
    if (p->vaultKey && didSave_) s.detectedSecretNames = {*p->vaultKey};
    if (saveError_) {
        QString e = *saveError_;
        if (e.size() > feedbackErrorLimit) e = e.left(feedbackErrorLimit) + QChar(0x2026);
        s.lastErrorMessage = e.toStdString();
    }
    return s;
}

std::uint64_t ConnectApiKeyGuidedModel::checksum(const QString& text) {
    return static_cast<std::uint64_t>(qHash(text)) ^ static_cast<std::uint64_t>(text.size());
}

void ConnectApiKeyGuidedModel::pollClipboard(const std::optional<QString>& text) {
    if (!text) return;
    const std::uint64_t sum = checksum(*text);
    if (sum == clipboardChecksum_) return;
    clipboardChecksum_ = sum;
    const QString trimmed = ApiKeyGuidedProviderConfig::prepared(*text);
    if (!config().matches(trimmed)) return;
    clipboardValue_ = trimmed;
    valueIsFromClipboard_ = true;
    didSave_ = false;
    saveWarning_.reset();
    emit changed();
}

namespace {
QString tooLongKeyMessage(const QString& key) {
    return trGuidedSheet("This key is too long: %1 characters, and a key can have at most %2. Copy only the key and "
                         "paste it again.")
        .arg(key.size())
        .arg(ApiKeyGuidedProviderConfig::maxKeyLength);
}
}  // namespace

void ConnectApiKeyGuidedModel::setManualApiKey(const QString& text) {
    if (text == manualApiKey_) return;
    manualApiKey_ = text;
    // Said at once: the save button stays off for it, and nothing is cut.
    const QString key = ApiKeyGuidedProviderConfig::prepared(text);
    if (ApiKeyGuidedProviderConfig::isTooLong(key)) {
        setError(tooLongKeyMessage(key));
        return;
    }
    emit changed();
}

void ConnectApiKeyGuidedModel::setError(std::optional<QString> error) {
    saveError_ = std::move(error);
    emit changed();
}

void ConnectApiKeyGuidedModel::saveKey(const QString& trimmedKey) {
    // One save at a time: a second one could store one key and report another.
    if (saving_) return;
    const auto provider = resolveProvider();
    if (!provider || !provider->vaultKey) {
        setError(trGuidedSheet("Provider has no vault key id configured."));
        return;
    }
    if (!provider->hasUsageConnector()) {
        setError(trGuidedSheet("BETA — connector coming soon. This build cannot validate or store a connection for %1.")
                     .arg(QString::fromStdString(provider->displayName)));
        return;
    }
    if (isReservedVaultKey(*provider->vaultKey)) {
        setError(trGuidedSheet("This provider's vault key id names one of Corvane's own keyring items; change it in Edit."));
        return;
    }
    saving_ = true;
    saveWarning_.reset();
    emit changed();
    const std::string displayName = provider->displayName;
    QPointer<ConnectApiKeyGuidedModel> self(this);
    // The refresh and the failure text outlive the sheet with the save.
    auto refresh = services_.refresh;
    auto failureText = services_.failureText;
    testAndStoreKeyOffMain(
        services_, provider->slug, trimmedKey.toStdString(), *provider->vaultKey,
        [self, refresh, failureText, displayName](KeySaveOutcome outcome) {
            if (auto error = keySaveError(outcome, failureText, displayName, trGuidedSheet("Keyring write failed: %1"))) {
                if (!self) return;
                self->saving_ = false;
                // A refused key is no saved one; a write that failed leaves the phase as it was.
                if (!outcome.tested()) self->didSave_ = false;
                self->setError(std::move(error));
                return;
            }
            if (self) {
                self->saving_ = false;
                self->didSave_ = true;
                self->saveWarning_ = keySaveWarning(outcome, displayName);
                self->setError(std::nullopt);
            }
            if (refresh) refresh([] {});
        });
}

void ConnectApiKeyGuidedModel::saveDetectedKey() {
    if (clipboardValue_) saveKey(*clipboardValue_);
}

void ConnectApiKeyGuidedModel::savePastedKey() {
    const QString key = ApiKeyGuidedProviderConfig::prepared(manualApiKey_);
    if (ApiKeyGuidedProviderConfig::isTooLong(key)) {
        setError(tooLongKeyMessage(key));
        return;
    }
    if (!config().matches(key)) {
        setError(trGuidedSheet("The pasted value does not match %1's API key format.").arg(config().name));
        return;
    }
    if (saving_) return;
    clipboardValue_ = key;
    valueIsFromClipboard_ = false;
    didSave_ = false;
    saveWarning_.reset();
    emit changed();
    saveKey(key);
}

void ConnectApiKeyGuidedModel::openInDefaultBrowser() {
    const bool opened = services_.openBrowser && services_.openBrowser(config().url);
    didOpenExternalBrowser_ = opened;
    if (!opened)
        setError(trGuidedSheet("Could not launch your default browser. Copy this address manually: %1").arg(config().url));
    else
        emit changed();
}

}  // namespace corvane

#include "moc_ConnectApiKeyGuided.cpp"
