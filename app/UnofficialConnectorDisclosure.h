#pragma once
// The notice shown before the first connection that reads a provider's own
// pages or private endpoints, and the per-kind consent it records.

#include "platform/qt/user_defaults.h"

#include <QDialog>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <optional>

namespace corvane {

enum class UnofficialConnectorKind { claudeAiCookie, chatGptOAuth, betaWebViewCookie };
const std::array<UnofficialConnectorKind, 3>& allUnofficialConnectorKinds();
QString rawValue(UnofficialConnectorKind kind);
std::optional<UnofficialConnectorKind> unofficialConnectorKindFromRawValue(const QString& raw);

namespace UnofficialConnectorDisclosure {
const QUrl& privacyPolicyURL();
std::optional<UnofficialConnectorKind> kindForProviderSlug(const QString& slug);
}  // namespace UnofficialConnectorDisclosure

class UnofficialConnectorDisclosureStore {
public:
    static constexpr const char* keyPrefix = "corvane.unofficialConnectorDisclosure.accepted.";
    // Without a suite: the storage context's standard defaults.
    explicit UnofficialConnectorDisclosureStore(std::optional<platform::UserDefaults> defaults = std::nullopt);

    static QString key(UnofficialConnectorKind kind);
    bool hasAcknowledged(UnofficialConnectorKind kind);
    void acknowledge(UnofficialConnectorKind kind);
    void reset(UnofficialConnectorKind kind);
    void resetAll();

private:
    platform::UserDefaults defaults_;
};

class UnofficialConnectorDisclosureView : public QDialog {
    Q_OBJECT
public:
    UnofficialConnectorDisclosureView(std::function<void()> onCancel, std::function<void()> onAccept,
                                      QWidget* parent = nullptr);

protected:
    void reject() override;
    void accept() override;

private:
    std::function<void()> onCancel_;
    std::function<void()> onAccept_;
};

}  // namespace corvane
