#pragma once
// A paste sheet without its widgets: one pasted credential (a sign-in token,
// a session cookie) with the id of the account or organisation it belongs
// to, the clipboard watcher's decisions, the status banner, validation and
// the save sequence (the service's keyring steps, then one usage refresh,
// then closing 1.4 s after it). Each service describes itself once in a
// PasteCredentialService (PasteChatGptToken.h, PasteClaudeAiCookie.h). Main
// thread only.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/connect/ConnectTint.h"
#include "shared/connect/CredentialSteps.h"

namespace corvane {

struct PasteStatus {
    enum class Kind { error, waitingForCopy, detected, entered, savedSuccess };
    Kind kind = Kind::waitingForCopy;
    QString message;  // error only

    static PasteStatus error(QString message) { return {Kind::error, std::move(message)}; }
    static PasteStatus waitingForCopy() { return {Kind::waitingForCopy, {}}; }
    // The field holds a likely credential: taken from the clipboard by the
    // watcher, or typed or pasted into the field by hand.
    static PasteStatus detected() { return {Kind::detected, {}}; }
    static PasteStatus entered() { return {Kind::entered, {}}; }
    static PasteStatus savedSuccess() { return {Kind::savedSuccess, {}}; }
    bool operator==(const PasteStatus&) const = default;
};

struct PasteBanner {
    QString symbol;
    ConnectTint foreground;
    ConnectTint background;
    QString text;
    bool operator==(const PasteBanner&) const = default;
};

// What becomes of an owner id the person leaves empty.
enum class EmptyOwnerId {
    storedEmpty,  // stored as empty text: the service picks its default
    lookedUp,     // found on Save with the credential (an OwnerIdFinder)
};

// One of several owner ids the person chooses among: its name and plan as
// the sheet lists them, and what the sheet says once it was saved.
struct OwnerIdChoice {
    std::string id;
    QString name;
    QString plan;
    QString savedNote;
    bool operator==(const OwnerIdChoice&) const = default;
};

// An owner id found for a credential: the id and what the sheet says about
// the choice, or why none was found. Both texts are shown as they stand.
// With several `choices` nothing is saved until the person confirms one;
// `id` is the one selected first.
struct OwnerIdLookup {
    std::optional<std::string> id;
    QString note;
    QString failure;
    std::vector<OwnerIdChoice> choices;
};
// Blocking (it asks the provider); the model runs it off the GUI thread.
using OwnerIdFinder = std::function<OwnerIdLookup(const std::string& credential)>;

// What sets one service's paste sheet apart. Texts are English source texts,
// looked up under `textContext`, the sheet's own translation context.
struct PasteCredentialService {
    const char* textContext;
    // Whether a text looks like the credential (the test trims it itself).
    bool (*looksLikeCredential)(const QString& text);
    EmptyOwnerId emptyOwnerId;
    // The banner's texts while waiting, once a credential is in the field,
    // and after the keyring took it.
    const char* waitingText;
    const char* detectedText;
    const char* enteredText;
    const char* savedText;
    // The footer while Save is off: no credential yet, or an owner id that
    // is no lower-case UUID.
    const char* missingHint;
    const char* ownerIdHint;
    // The footer of a credential ready to save with an empty owner id that
    // Save looks up, and while it does.
    const char* lookUpHint;
    const char* lookingUpHint;
    // The footer while the person chooses among several owner ids.
    const char* chooseHint;
    // The refusals of a credential that fails the test and of an owner id
    // that is no lower-case UUID.
    QString (*credentialRefusal)();
    const char* ownerIdRefusal;
    // The keyring steps of a save, in order, for the trimmed values.
    std::vector<CredentialStep> (*saveSteps)(const std::string& credential, const std::string& ownerId);

    QString text(const char* english) const;
};

PasteBanner pasteBanner(const PasteCredentialService& service, const PasteStatus& status);

class PasteCredentialModel : public QObject {
    Q_OBJECT

public:
    static constexpr int dismissDelayMs = 1400;

    // `findOwnerId` serves a service whose empty owner id is looked up;
    // without one an empty id is refused.
    PasteCredentialModel(const PasteCredentialService& service, std::shared_ptr<CredentialStore> credentials,
                         UsageRefreshRunner refresh, DelayedCall delayedCall = mainThreadDelayedCall(),
                         OwnerIdFinder findOwnerId = {}, QObject* parent = nullptr);

    const PasteCredentialService& service() const { return service_; }
    // The fields as typed or filled (untrimmed).
    const QString& credential() const { return credential_; }
    const QString& ownerId() const { return ownerId_; }
    const std::optional<QString>& validationError() const { return validationError_; }
    bool saving() const { return saving_; }
    const PasteStatus& status() const { return status_; }
    // The status's banner; once saved it also says which owner id Save found.
    PasteBanner banner() const;
    const QString& lastClipboardSnapshot() const { return lastClipboardSnapshot_; }
    // What the sheet says about an owner id Save found; none before.
    const std::optional<QString>& ownerIdNote() const { return ownerIdNote_; }
    // Save is asking the provider for the owner id.
    bool lookingUpOwnerId() const { return lookingUp_; }
    // The owner ids Save found for the person to choose among; none while
    // one id serves.
    const std::vector<OwnerIdChoice>& ownerIdChoices() const { return choices_; }

    bool canSave() const;
    QString footerHint() const;
    QString saveLabel() const;
    // "<n> chars" of the untrimmed credential field.
    QString characterCount() const;

    // A field changed, whatever changed it; the same value again is no change.
    void setCredential(const QString& value);
    void setOwnerId(const QString& value);
    // The Clear button.
    void clearCredential();
    // One of ownerIdChoices() chosen (as if its id were typed).
    void chooseOwnerId(const std::string& id);

    // The watcher: what the clipboard holds when the sheet opens is taken
    // up at once when it looks like the credential (the person copied it
    // before opening the sheet); later, a tick takes a text that changed,
    // and a copy (`copied`) takes its text even when it is the same again.
    // Each passes the clipboard's text (none without).
    void startClipboardWatcher(const std::optional<QString>& currentClipboardText);
    void checkClipboard(const std::optional<QString>& clipboardText, bool copied = false);

    void save();

signals:
    void changed();
    void dismissRequested();

private:
    void takeFromClipboard(const QString& clipboardText);
    void credentialChanged(bool fromClipboard);
    bool ownerIdAccepted(const QString& trimmed) const;
    bool looksUpEmptyOwnerId() const;
    const OwnerIdChoice* chosen() const;
    void lookUpOwnerIdThenSave(const QString& credential);
    void writeAndRefresh(const QString& credential, const QString& ownerId);

    const PasteCredentialService& service_;
    std::shared_ptr<CredentialStore> credentials_;
    UsageRefreshRunner refresh_;
    DelayedCall delayedCall_;
    OwnerIdFinder findOwnerId_;

    QString credential_;
    QString ownerId_;
    std::optional<QString> validationError_;
    bool saving_ = false;
    PasteStatus status_;
    QString lastClipboardSnapshot_;
    std::optional<QString> ownerIdNote_;
    bool lookingUp_ = false;
    std::vector<OwnerIdChoice> choices_;
};

}  // namespace corvane
