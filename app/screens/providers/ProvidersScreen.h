#pragma once
// The Providers section's screen: every configured provider by kind, in the
// store's order, with add, edit, enable, delete and connect.

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/screens/ScreenServices.h"
#include "shared/providers/ProviderConnectionRouting.h"

class QDialog;
class QVBoxLayout;

namespace corvane {

class ProviderRowWidget;
class ProviderStore;

// The sheets the screen presents. A route whose sheet is not available in
// this build shows a short message instead.
struct ProviderSheets {
    std::function<QDialog*(QWidget* parent)> claudeAi;
    std::function<QDialog*(QWidget* parent)> chatGpt;
    std::function<QDialog*(const std::string& baseSlug, QWidget* parent)> apiKey;
    std::function<QDialog*(const Provider& provider, bool isNew, QWidget* parent)> edit;
};

class ProvidersScreen : public QWidget {
    Q_OBJECT

public:
    ProvidersScreen(ProviderStore& store, ProviderSheets sheets, provider_connection::SecretReader readSecret,
                    QWidget* parent = nullptr);

    const provider_connection::Presence& presence() const { return presence_; }
    // The row of a provider, if shown.
    ProviderRowWidget* row(const QUuid& id) const;
    // Left for the detail sheet: the provider a detail request selected.
    const std::optional<QUuid>& selectedProviderDetail() const { return selectedProviderDetail_; }
    QDialog* presentedSheet() const { return presented_; }
    bool isDisabledGroupOpen(ProviderKind kind) const { return expandedDisabledKinds_.count(kind) > 0; }

    // The row actions, by provider id (nothing when it is gone).
    void connectProvider(const QUuid& id);
    void editProvider(const QUuid& id);
    void toggleProvider(const QUuid& id);
    void deleteProvider(const QUuid& id);
    void addProvider(ProviderKind kind);
    void refreshKeychainPresence();

signals:
    void presenceRefreshed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* buildSection(ProviderKind kind);
    std::optional<Provider> current(const QUuid& id) const;
    void present(QDialog* sheet, std::function<void()> closed = {});
    void unavailable(const QString& what);

    ProviderStore& store_;
    ProviderSheets sheets_;
    provider_connection::SecretReader readSecret_;
    provider_connection::Presence presence_;
    std::set<ProviderKind> expandedDisabledKinds_;
    std::optional<QUuid> selectedProviderDetail_;
    int claudeAiCookieEpoch_ = 0;
    int chatGptTokenEpoch_ = 0;
    QVBoxLayout* sections_ = nullptr;
    QWidget* content_ = nullptr;
    std::map<QUuid, ProviderRowWidget*> rows_;
    QDialog* presented_ = nullptr;
};

QWidget* makeProvidersScreen(const ScreenServices& services, QWidget* parent);

}  // namespace corvane
