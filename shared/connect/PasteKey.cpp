#include "shared/connect/PasteKey.h"

#include <QCoreApplication>
#include <QPointer>

#include <exception>

#include "shared/connect/ApiKeyVendors.h"
#include "shared/shell/OffGuiThread.h"

namespace corvane {

namespace {

QString trPasteKey(const char* text) { return QCoreApplication::translate("PasteKeySheet", text); }

// Runs `work` on a worker and hands its result to `done` on the main thread.
template <class T>
void offMain(std::function<T()> work, std::function<void(T)> done) {
    runOffGuiThread("pasted key", nullptr, std::move(work), std::move(done));
}

// The vendor's ordinary key prefix and console host in the Anthropic text.
constexpr const char* kAnthropicOrdinaryPrefix = "sk-ant-api";
constexpr const char* kAnthropicConsoleHost = "console.anthropic.com";

}  // namespace

PasteKeyModel::PasteKeyModel(Provider provider, KeySheetServices services, QObject* parent)
    : QObject(parent), provider_(std::move(provider)), services_(std::move(services)) {}

std::string PasteKeyModel::keyFamily(const std::string& slug) {
    return ApiKeyGuidedProviderConfig::normalizedSlug(slug);
}

KeyFamilyTexts PasteKeyModel::familyTexts(const std::string& family) {
    KeyFamilyTexts t;
    t.why = trPasteKey("Corvane needs a billing/admin key so it can read spend. The key never leaves this computer and "
                       "is saved in the system keyring.");
    static const char* const withPage[] = {"anthropic", "openai",  "gemini", "openrouter", "deepseek",
                                           "xai",       "mistral", "perplexity", "cohere"};
    for (const char* f : withPage)
        if (family == f) t.keyPage = ApiKeyGuidedProviderConfig::forSlug(family).url;
    if (family == "anthropic") {
        t.why = trPasteKey("Corvane needs an Anthropic billing/admin key so it can read spend.");
        t.technicalDetails = trPasteKey("Anthropic spend is read from /v1/organizations/cost_report. Regular %1 keys "
                                        "return HTTP 403; use an Admin key from %2 → Settings → Admin keys.")
                                 .arg(QLatin1String(kAnthropicOrdinaryPrefix), QLatin1String(kAnthropicConsoleHost));
    } else if (family == "openai") {
        t.why = trPasteKey("Corvane needs an OpenAI Admin key to read spend. An organization owner creates it at "
                           "platform.openai.com → Settings → Organization → Admin keys.");
        t.technicalDetails = trPasteKey("OpenAI spend is read from /v1/organization/costs. Ordinary sk- and sk-proj- "
                                        "keys return HTTP 403; use an Admin key (it starts with sk-admin-).");
    }
    return t;
}

void PasteKeyModel::setSecret(const QString& text) {
    if (text == secret_) return;
    secret_ = text;
    emit changed();
}

QString PasteKeyModel::storedStateText() const {
    if (alreadyStored_) return trPasteKey("Key stored in keyring");
    if (keyringUnreadable_) return trPasteKey("Key not read from the keyring");
    return trPasteKey("No key stored");
}

void PasteKeyModel::checkStoredKey() {
    const int generation = ++storedGeneration_;
    if (!provider_.vaultKey || !services_.readSecret) {
        alreadyStored_ = false;
        emit changed();
        return;
    }
    QPointer<PasteKeyModel> self(this);
    // Stored, not stored, or (none) not known: the keyring did not answer.
    offMain<std::optional<bool>>(
        [read = services_.readSecret, key = *provider_.vaultKey]() -> std::optional<bool> {
            try {
                return read(key).has_value();  // the value itself is dropped here
            } catch (...) {
                return std::nullopt;
            }
        },
        [self, generation](std::optional<bool> stored) {
            // A save, a removal or a later check since this read began knows
            // better: the read may have seen the keyring before it.
            if (!self || generation != self->storedGeneration_) return;
            self->alreadyStored_ = stored.value_or(false);
            self->keyringUnreadable_ = !stored;
            emit self->changed();
        });
}

void PasteKeyModel::saveAndFetch() {
    if (busy_) return;
    saveError_.reset();
    if (!provider_.vaultKey) {
        saveError_ = trPasteKey("Provider has no vault key id.");
        emit changed();
        return;
    }
    if (!provider_.hasUsageConnector()) {
        saveError_ = trPasteKey("BETA — connector coming soon. This build cannot validate or store this provider.");
        emit changed();
        return;
    }
    if (isReservedVaultKey(*provider_.vaultKey)) {
        saveError_ = trPasteKey("This provider's vault key id names one of Corvane's own keyring items; change it in Edit.");
        emit changed();
        return;
    }
    busy_ = true;
    saveWarning_.reset();
    emit changed();
    QPointer<PasteKeyModel> self(this);
    auto refresh = services_.refresh;
    auto delayed = services_.delayedCall;
    auto failureText = services_.failureText;
    const std::string name = provider_.displayName;
    testAndStoreKeyOffMain(
        services_, provider_.slug, secret_.trimmed().toStdString(), *provider_.vaultKey,
        [self, refresh, delayed, failureText, name](KeySaveOutcome outcome) {
            if (auto error = keySaveError(outcome, failureText, name, trPasteKey("Could not save to the keyring: %1"))) {
                if (!self) return;
                self->busy_ = false;
                // A refused key is no saved one; a write that failed leaves the line as it was.
                if (!outcome.tested()) self->saved_ = false;
                self->saveError_ = std::move(error);
                emit self->changed();
                return;
            }
            const auto warning = keySaveWarning(outcome, name);
            if (self) {
                ++self->storedGeneration_;
                self->saved_ = true;
                self->alreadyStored_ = true;
                self->keyringUnreadable_ = false;
                self->saveWarning_ = warning;
                emit self->changed();
            }
            // A warning stays on screen until the person closes the sheet.
            auto finish = [self, delayed, stay = warning.has_value()] {
                if (self) self->busy_ = false;
                if (self && stay) emit self->changed();
                auto dismiss = [self] {
                    if (self) emit self->dismissRequested();
                };
                if (delayed && !stay) delayed(dismissDelayMs, dismiss);
            };
            if (refresh) refresh(finish); else finish();
        });
}

void PasteKeyModel::removeFromKeychain() {
    if (!provider_.vaultKey || busy_) return;
    if (isReservedVaultKey(*provider_.vaultKey)) {
        saveError_ = trPasteKey("This provider's vault key id names one of Corvane's own keyring items; change it in Edit.");
        emit changed();
        return;
    }
    busy_ = true;
    emit changed();
    QPointer<PasteKeyModel> self(this);
    auto refresh = services_.refresh;
    applyCredentialStepsOffMain(services_.credentials, {CredentialStep::remove(*provider_.vaultKey)},
                                [self, refresh](std::optional<std::string> failure) {
                                    if (failure) {
                                        if (!self) return;
                                        self->busy_ = false;
                                        self->saveError_ = trPasteKey("Could not delete: %1").arg(QString::fromStdString(*failure));
                                        emit self->changed();
                                        return;
                                    }
                                    if (self) {
                                        ++self->storedGeneration_;
                                        self->saved_ = false;
                                        self->alreadyStored_ = false;
                                        self->secret_.clear();
                                        emit self->changed();
                                    }
                                    auto finish = [self] {
                                        if (!self) return;
                                        self->busy_ = false;
                                        emit self->dismissRequested();
                                    };
                                    if (refresh) refresh(finish); else finish();
                                });
}

}  // namespace corvane

#include "moc_PasteKey.cpp"
