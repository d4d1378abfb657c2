#pragma once
// The router that carries sheet requests from links of the "corvane" scheme
// to the screens; the links themselves are shared/kit/DeepLinkRoute.h.

#include "shared/kit/DeepLinkRoute.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <utility>

namespace corvane {

struct ProviderDetailRequest {
    QUuid id;
    QString slug;
    bool operator==(const ProviderDetailRequest&) const = default;
};

class CorvaneDeepLinkRouter : public QObject {
    Q_OBJECT
public:
    static CorvaneDeepLinkRouter& shared();

    const std::optional<QUuid>& customWindowsPickerRequestID() const { return customWindowsPickerRequestID_; }
    const std::optional<QUuid>& overviewCustomizeRequestID() const { return overviewCustomizeRequestID_; }
    const std::optional<ProviderDetailRequest>& providerDetailRequest() const { return providerDetailRequest_; }

    void requestProviderDetail(const QString& slug);
    void requestOverviewCustomize();
    void requestCustomWindowsPicker();
    void consumeProviderDetailRequest(const QUuid& id);
    void consumeOverviewCustomizeRequest(const QUuid& id);
    // The Settings section a route asked for, once: the next Settings screen
    // opens at it.
    std::optional<QString> takeSettingsSectionRequest() { return std::exchange(settingsSectionRequest_, std::nullopt); }

    // Writes "halvorin.mainSelection" and issues the route's request.
    void apply(const CorvaneDeepLinkRoute& route);

signals:
    void customWindowsPickerRequestChanged();
    void overviewCustomizeRequestChanged();
    void providerDetailRequestChanged();
    void mainSelectionWritten(const QString& rawValue);

private:
    std::optional<QUuid> customWindowsPickerRequestID_;
    std::optional<QUuid> overviewCustomizeRequestID_;
    std::optional<ProviderDetailRequest> providerDetailRequest_;
    std::optional<QString> settingsSectionRequest_;
};

namespace CorvaneLinks {
const QUrl& downloadLanding();
std::optional<QUrl> emailURL(const QString& subject);
}  // namespace CorvaneLinks

inline constexpr const char* kMainSelectionKey = "halvorin.mainSelection";

}  // namespace corvane
