#pragma once
// The API key sheet without its widgets: the key family's texts and key
// page, the stored-key check, Save & Fetch and Remove. Main thread only.

#include <QObject>
#include <QString>

#include <optional>
#include <string>

#include "shared/connect/KeySaving.h"

namespace corvane {

struct KeyFamilyTexts {
    QString why;
    std::optional<QString> technicalDetails;
    std::optional<QString> keyPage;
};

class PasteKeyModel : public QObject {
    Q_OBJECT

public:
    static constexpr int dismissDelayMs = 1200;

    PasteKeyModel(Provider provider, KeySheetServices services, QObject* parent = nullptr);

    // The slug with one trailing "-api" removed.
    static std::string keyFamily(const std::string& slug);
    static KeyFamilyTexts familyTexts(const std::string& family);

    const Provider& provider() const { return provider_; }
    const QString& secret() const { return secret_; }
    const std::optional<QString>& saveError() const { return saveError_; }
    // Beside a key saved while the provider could not check it.
    const std::optional<QString>& saveWarning() const { return saveWarning_; }
    bool saved() const { return saved_; }
    bool alreadyStored() const { return alreadyStored_; }
    // The stored-key check could not read the keyring: whether a key is
    // stored is not known.
    bool keyringUnreadable() const { return keyringUnreadable_; }
    // The header's words for the three.
    QString storedStateText() const;
    bool busy() const { return busy_; }

    bool canSave() const { return !busy_ && !secret_.isEmpty(); }
    bool canRemove() const { return !busy_ && (!secret_.isEmpty() || alreadyStored_); }

    void setSecret(const QString& text);
    // Each time the sheet comes on screen.
    void checkStoredKey();
    void saveAndFetch();
    void removeFromKeychain();

signals:
    void changed();
    void dismissRequested();

private:
    Provider provider_;
    KeySheetServices services_;
    QString secret_;
    std::optional<QString> saveError_;
    std::optional<QString> saveWarning_;
    bool saved_ = false;
    bool alreadyStored_ = false;
    bool keyringUnreadable_ = false;
    bool busy_ = false;
    // Counts the answers to "is a key stored?": a check's read applies only
    // while no later check, save or removal has answered.
    int storedGeneration_ = 0;
};

}  // namespace corvane
