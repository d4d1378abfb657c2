#include "shared/connect/PasteCredential.h"

#include <QCoreApplication>
#include <QPointer>

#include "shared/connect/TokenChecks.h"
#include "shared/shell/OffGuiThread.h"

namespace corvane {

QString PasteCredentialService::text(const char* english) const {
    return QCoreApplication::translate(textContext, english);
}

PasteBanner pasteBanner(const PasteCredentialService& service, const PasteStatus& status) {
    using Color = ConnectTint::Color;
    switch (status.kind) {
    case PasteStatus::Kind::waitingForCopy:
        return {QStringLiteral("doc.on.clipboard"), {Color::orange}, {Color::systemYellow, 0.15},
                service.text(service.waitingText)};
    case PasteStatus::Kind::detected:
        return {QStringLiteral("checkmark.circle"), {Color::green}, {Color::systemGreen, 0.14},
                service.text(service.detectedText)};
    case PasteStatus::Kind::entered:
        return {QStringLiteral("checkmark.circle"), {Color::green}, {Color::systemGreen, 0.14},
                service.text(service.enteredText)};
    case PasteStatus::Kind::savedSuccess:
        return {QStringLiteral("checkmark.seal"), {Color::green}, {Color::systemGreen, 0.14},
                service.text(service.savedText)};
    case PasteStatus::Kind::error:
        return {QStringLiteral("exclamationmark.triangle"), {Color::red}, {Color::systemRed, 0.12}, status.message};
    }
    return {};
}

PasteCredentialModel::PasteCredentialModel(const PasteCredentialService& service,
                                           std::shared_ptr<CredentialStore> credentials, UsageRefreshRunner refresh,
                                           DelayedCall delayedCall, OwnerIdFinder findOwnerId, QObject* parent)
    : QObject(parent),
      service_(service),
      credentials_(std::move(credentials)),
      refresh_(std::move(refresh)),
      delayedCall_(std::move(delayedCall)),
      findOwnerId_(std::move(findOwnerId)) {}

PasteBanner PasteCredentialModel::banner() const {
    PasteBanner b = pasteBanner(service_, status_);
    if (status_ == PasteStatus::savedSuccess() && ownerIdNote_) b.text = *ownerIdNote_ + QLatin1Char(' ') + b.text;
    // A choice to make is said where the eye is, not only under the field.
    else if (chosen() && ownerIdNote_) b.text = *ownerIdNote_;
    return b;
}

bool PasteCredentialModel::looksUpEmptyOwnerId() const {
    return service_.emptyOwnerId == EmptyOwnerId::lookedUp && findOwnerId_;
}

bool PasteCredentialModel::ownerIdAccepted(const QString& trimmed) const {
    if (trimmed.isEmpty()) return service_.emptyOwnerId == EmptyOwnerId::storedEmpty || looksUpEmptyOwnerId();
    return isLowercaseUUID(trimmed);
}

bool PasteCredentialModel::canSave() const {
    return service_.looksLikeCredential(credential_) && ownerIdAccepted(trimmedText(ownerId_));
}

QString PasteCredentialModel::footerHint() const {
    // Says what is missing: the credential first, then a usable owner id.
    if (lookingUp_) return service_.text(service_.lookingUpHint);
    if (!service_.looksLikeCredential(credential_)) return service_.text(service_.missingHint);
    const QString ownerId = trimmedText(ownerId_);
    if (!ownerIdAccepted(ownerId)) return service_.text(service_.ownerIdHint);
    if (ownerId.isEmpty() && looksUpEmptyOwnerId()) return service_.text(service_.lookUpHint);
    if (chosen() && service_.chooseHint) return service_.text(service_.chooseHint);
    return service_.text("Ready — click Save");
}

QString PasteCredentialModel::saveLabel() const {
    return saving_ ? service_.text("Saving…") : service_.text("Save");
}

QString PasteCredentialModel::characterCount() const {
    const int n = perceivedLength(credential_);
    if (n == 1) return service_.text("1 char");
    return QCoreApplication::translate(service_.textContext, "%n chars", nullptr, n);
}

void PasteCredentialModel::setCredential(const QString& value) {
    if (value == credential_) return;
    credential_ = value;
    credentialChanged(false);
}

void PasteCredentialModel::credentialChanged(bool fromClipboard) {
    validationError_.reset();
    // Another credential may be another account: what its look-up offered goes.
    if (!choices_.empty()) {
        if (chosen()) ownerId_.clear();
        choices_.clear();
        ownerIdNote_.reset();
    }
    // "Detected in clipboard" only of what the watcher took from there.
    if (service_.looksLikeCredential(credential_))
        status_ = fromClipboard ? PasteStatus::detected() : PasteStatus::entered();
    else if (credential_.isEmpty()) status_ = PasteStatus::waitingForCopy();
    emit changed();
}

void PasteCredentialModel::setOwnerId(const QString& value) {
    if (value == ownerId_) return;
    ownerId_ = value;
    validationError_.reset();
    // The note of a list to choose from stays while its choice does.
    if (choices_.empty() || !chosen()) ownerIdNote_.reset();
    emit changed();
}

void PasteCredentialModel::chooseOwnerId(const std::string& id) { setOwnerId(QString::fromStdString(id)); }

const OwnerIdChoice* PasteCredentialModel::chosen() const {
    const std::string id = trimmedText(ownerId_).toStdString();
    for (const auto& choice : choices_)
        if (choice.id == id) return &choice;
    return nullptr;
}

void PasteCredentialModel::clearCredential() {
    setCredential(QString());
    if (status_ != PasteStatus::waitingForCopy()) {
        status_ = PasteStatus::waitingForCopy();
        emit changed();
    }
}

void PasteCredentialModel::startClipboardWatcher(const std::optional<QString>& currentClipboardText) {
    lastClipboardSnapshot_ = currentClipboardText.value_or(QString());
    if (currentClipboardText) takeFromClipboard(*currentClipboardText);
}

void PasteCredentialModel::checkClipboard(const std::optional<QString>& clipboardText, bool copied) {
    if (!clipboardText || (!copied && *clipboardText == lastClipboardSnapshot_)) return;
    lastClipboardSnapshot_ = *clipboardText;
    takeFromClipboard(*clipboardText);
}

void PasteCredentialModel::takeFromClipboard(const QString& clipboardText) {
    const QString credential = trimmedText(clipboardText);
    if (service_.looksLikeCredential(credential) && credential != credential_) {
        credential_ = credential;
        credentialChanged(true);
    }
}

void PasteCredentialModel::save() {
    const QString credential = trimmedText(credential_);
    const QString ownerId = trimmedText(ownerId_);
    if (!service_.looksLikeCredential(credential)) {
        validationError_ = service_.credentialRefusal();
        emit changed();
        return;
    }
    if (!ownerIdAccepted(ownerId)) {
        validationError_ = service_.text(service_.ownerIdRefusal);
        emit changed();
        return;
    }
    if (ownerId.isEmpty() && looksUpEmptyOwnerId()) {
        lookUpOwnerIdThenSave(credential);
        return;
    }
    if (const OwnerIdChoice* choice = chosen()) ownerIdNote_ = choice->savedNote;
    writeAndRefresh(credential, ownerId);
}

void PasteCredentialModel::lookUpOwnerIdThenSave(const QString& credential) {
    saving_ = true;
    lookingUp_ = true;
    emit changed();
    // Nothing is written before the id is known: a sheet closed during the
    // look-up stores nothing.
    QPointer<PasteCredentialModel> self(this);
    auto finish = [self, credential](OwnerIdLookup found) {
        if (!self) return;
        self->lookingUp_ = false;
        if (!found.id) {
            self->validationError_ = found.failure;
            self->saving_ = false;
            emit self->changed();
            return;
        }
        const QString id = QString::fromStdString(*found.id);
        // The found id goes into the field as if typed, without the edit's
        // side effects (an edit clears the note).
        self->ownerId_ = id;
        self->ownerIdNote_ = found.note;
        if (found.choices.size() > 1) {
            // Several would do: the person chooses, and Save stores that one.
            self->choices_ = std::move(found.choices);
            self->saving_ = false;
            emit self->changed();
            return;
        }
        self->writeAndRefresh(credential, id);
    };
    const bool started = runOffGuiThread(
        "owner id look-up", nullptr,
        [find = findOwnerId_, value = credential.toStdString()] {
            try {
                return find(value);
            } catch (...) {
                return OwnerIdLookup{};
            }
        },
        std::move(finish));
    if (!started) {
        lookingUp_ = false;
        saving_ = false;
        emit changed();
    }
}

void PasteCredentialModel::writeAndRefresh(const QString& credential, const QString& ownerId) {
    saving_ = true;
    emit changed();
    // A save that has begun runs to its end even when the sheet closes; the
    // sheet's own state is only touched while it still exists.
    QPointer<PasteCredentialModel> self(this);
    const PasteCredentialService* service = &service_;
    auto refresh = refresh_;
    auto delayed = delayedCall_;
    applyCredentialStepsOffMain(
        credentials_, service_.saveSteps(credential.toStdString(), ownerId.toStdString()),
        [self, service, refresh, delayed](std::optional<std::string> failure) {
            if (failure) {
                if (!self) return;
                const QString description = QString::fromStdString(*failure);
                self->validationError_ = service->text("Keyring write failed: %1").arg(description);
                self->status_ = PasteStatus::error(service->text("Failed to save to the keyring: %1").arg(description));
                self->saving_ = false;
                emit self->changed();
                return;
            }
            if (self) {
                self->status_ = PasteStatus::savedSuccess();
                emit self->changed();
            }
            auto finish = [self, delayed] {
                if (!self) return;
                delayed(dismissDelayMs, [self] {
                    if (self) emit self->dismissRequested();
                });
                self->saving_ = false;
                emit self->changed();
            };
            if (refresh) refresh(finish);
            else finish();
        });
}

}  // namespace corvane

#include "moc_PasteCredential.cpp"
