#pragma once
// The Providers section's screen: every configured provider by kind, in the
// store's order, with add, edit, enable, delete and connect. A click on a
// row (or Return on it) opens the provider's detail sheet; its connection
// button and its menu's "Connect..." connect it. Tab goes through the page
// in reading order.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/screens/ScreenServices.h"
#include "shared/kitwidgets/InPlace.h"
#include "shared/providers/ProviderConnectionRouting.h"

class QDialog;
class QScrollArea;
class QVBoxLayout;

namespace corvane {

class CorvaneDeepLinkRouter;
class ProviderRowWidget;
class ProviderStore;

// The sheets the screen presents. A route whose sheet is not available in
// this build shows a short message instead.
struct ProviderSheets {
    // A row's Retry, when the keyring would not give its keys: the keyring is
    // asked again by a refresh; `done` runs once it has ended.
    std::function<void(std::function<void()> done)> retryKeyring;
    std::function<QDialog*(QWidget* parent)> claudeAi;
    std::function<QDialog*(QWidget* parent)> chatGpt;
    std::function<QDialog*(const std::string& baseSlug, QWidget* parent)> apiKey;
    // The beta web-view connection sheet, for a beta subscription provider's
    // slug; without it such a provider gets the coming-soon message too.
    std::function<QDialog*(const std::string& slug, QWidget* parent)> betaWebView;
    std::function<QDialog*(const Provider& provider, bool isNew, QWidget* parent)> edit;
    // The provider detail sheet, for a copy of the provider.
    std::function<QDialog*(const Provider& provider, QWidget* parent)> detail;
};

class ProvidersScreen : public QWidget {
    Q_OBJECT

public:
    // `detailRequests` is the router whose provider-detail requests this
    // screen opens; without one the detail sheet never opens here.
    ProvidersScreen(ProviderStore& store, ProviderSheets sheets, provider_connection::SecretReader readSecret,
                    CorvaneDeepLinkRouter* detailRequests = nullptr, QWidget* parent = nullptr);

    const provider_connection::Presence& presence() const { return presence_; }
    // The row of a provider, if shown.
    ProviderRowWidget* row(const QUuid& id) const;
    // The provider whose detail sheet is open.
    const std::optional<QUuid>& selectedProviderDetail() const { return selectedProviderDetail_; }
    QDialog* presentedSheet() const { return presented_; }
    bool isDisabledGroupOpen(ProviderKind kind) const { return expandedDisabledKinds_.count(kind) > 0; }

    // The row actions, by provider id (nothing when it is gone).
    // Opening the details connects instead when the build has no detail sheet.
    void openProviderDetail(const QUuid& id);
    void connectProvider(const QUuid& id);
    void editProvider(const QUuid& id);
    void toggleProvider(const QUuid& id);
    void deleteProvider(const QUuid& id);
    void addProvider(ProviderKind kind);
    void refreshKeychainPresence();
    void retryKeyring();

signals:
    void presenceRefreshed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void setDisabledGroupOpen(ProviderKind kind, bool open);
    QWidget* buildSection(ProviderKind kind);
    std::optional<Provider> current(const QUuid& id) const;
    void present(QDialog* sheet, std::function<void()> closed = {});
    void unavailable(const QString& what);
    void resolveDetailRequest();
    void showDetail(const Provider& provider);
    void providersChanged();

    ProviderStore& store_;
    ProviderSheets sheets_;
    provider_connection::SecretReader readSecret_;
    CorvaneDeepLinkRouter* detailRequests_ = nullptr;
    std::vector<std::string> slugs_;
    QPointer<QDialog> detailSheet_;
    provider_connection::Presence presence_;
    std::set<ProviderKind> expandedDisabledKinds_;
    std::optional<QUuid> selectedProviderDetail_;
    int claudeAiCookieEpoch_ = 0;
    int chatGptTokenEpoch_ = 0;
    QVBoxLayout* sections_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QPointer<QWidget> shown_;  // both sections, drawn in place
    QDialog* presented_ = nullptr;
};

QWidget* makeProvidersScreen(const ScreenServices& services, QWidget* parent);

}  // namespace corvane
