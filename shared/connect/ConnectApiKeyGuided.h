#pragma once
// The guided API-key sheet without its widgets: the clipboard's change
// checksum and key detection, the manual field, the save (test, keychain
// write, refresh) and the browser choice. Main thread only.

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/qt/user_defaults.h"
#include "shared/connect/ApiKeyVendors.h"
#include "shared/connect/KeySaving.h"

namespace corvane {

class ConnectApiKeyGuidedModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* embeddedBrowserKey = "corvane.connect.useEmbeddedBrowser";
    static constexpr int feedbackErrorLimit = 240;

    ConnectApiKeyGuidedModel(std::string providerSlug, KeySheetServices services, platform::UserDefaults defaults,
                             QObject* parent = nullptr);

    const std::string& providerSlug() const { return providerSlug_; }
    const ApiKeyGuidedProviderConfig& config() const { return ApiKeyGuidedProviderConfig::forSlug(providerSlug_); }
    std::string normalizedSlug() const { return ApiKeyGuidedProviderConfig::normalizedSlug(providerSlug_); }

    // The key the sheet holds: taken from the clipboard, or typed and saved.
    const std::optional<QString>& clipboardValue() const { return clipboardValue_; }
    // Whether that key came from the clipboard (not typed into the field).
    bool valueIsFromClipboard() const { return valueIsFromClipboard_; }
    std::uint64_t clipboardChecksum() const { return clipboardChecksum_; }
    const QString& manualApiKey() const { return manualApiKey_; }
    const std::optional<QString>& saveError() const { return saveError_; }
    // Beside a key saved while the provider could not check it.
    const std::optional<QString>& saveWarning() const { return saveWarning_; }
    bool didSave() const { return didSave_; }
    bool saving() const { return saving_; }
    bool useEmbeddedBrowser() const;
    bool didOpenExternalBrowser() const { return didOpenExternalBrowser_; }

    // The first store record whose slug is one of the three candidates.
    std::optional<Provider> resolveProvider() const;
    // The account the key connects, by its display name ("OpenAI API", not
    // the vendor "OpenAI", which also names the subscription); the vendor's
    // name when the store has no record.
    QString accountName() const;
    bool showsAnthropicNote() const { return normalizedSlug() == "anthropic"; }
    bool canSavePasted() const { return !saving_ && config().matches(manualApiKey_); }
    bool canSaveDetected() const { return !saving_ && clipboardValue_ && !didSave_; }
    // The last six characters of the detected key.
    QString detectedEnding() const;
    // What the beta feedback bar reports (none when no beta record matches).
    struct FeedbackSnapshot {
        std::string providerSlug;
        std::string providerDisplayName;
        std::string kindLabel;
        std::optional<ProviderBetaReason> betaReason;
        std::vector<std::string> expectedSecretNames;
        std::vector<std::string> detectedSecretNames;
        std::optional<std::string> lastErrorMessage;
    };
    std::optional<FeedbackSnapshot> feedbackSnapshot() const;

    static std::uint64_t checksum(const QString& text);

    // One poll tick with the clipboard's plain text (none without).
    void pollClipboard(const std::optional<QString>& text);
    void setManualApiKey(const QString& text);
    void setUseEmbeddedBrowser(bool on);

    void saveKey(const QString& trimmedKey);
    void saveDetectedKey();
    void savePastedKey();
    void openInDefaultBrowser();

signals:
    void changed();

private:
    void setError(std::optional<QString> error);

    std::string providerSlug_;
    KeySheetServices services_;
    platform::UserDefaults defaults_;
    std::optional<QString> clipboardValue_;
    bool valueIsFromClipboard_ = false;
    std::uint64_t clipboardChecksum_ = 0;
    QString manualApiKey_;
    std::optional<QString> saveError_;
    std::optional<QString> saveWarning_;
    bool didSave_ = false;
    bool saving_ = false;
    bool didOpenExternalBrowser_ = false;
};

}  // namespace corvane
