#pragma once
// Links of the "corvane" scheme: parsed destinations, the fixed links the
// program hands out, and the router that carries sheet requests to screens.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace corvane {

struct CorvaneDeepLinkRoute {
    // `history` is ours: the window has a History section that links can name.
    enum class Kind { provider, overview, providers, overviewCustomizeWindows, settings, widgetCustomWindows, history };
    Kind kind = Kind::overview;
    QString slug;             // provider only
    bool showsDetail = false;  // provider only

    static CorvaneDeepLinkRoute provider(QString slug, bool showsDetail) {
        return {Kind::provider, std::move(slug), showsDetail};
    }
    static CorvaneDeepLinkRoute of(Kind kind) { return {kind, {}, false}; }

    bool operator==(const CorvaneDeepLinkRoute& other) const {
        if (kind != other.kind) return false;
        return kind != Kind::provider || (slug == other.slug && showsDetail == other.showsDetail);
    }

    static std::optional<CorvaneDeepLinkRoute> parse(const QUrl& url);
    static std::optional<CorvaneDeepLinkRoute> parse(const QString& text);

    static QUrl providerURL(const QString& slug);
    static const QUrl& overviewURL();
    static const QUrl& providersURL();
    static const QUrl& settingsURL();
    static const QUrl& widgetCustomizeURL();
    static const QUrl& overviewCustomizeURL();

    // The section raw value the route selects.
    QString sectionRawValue() const;
};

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
};

namespace CorvaneLinks {
const QUrl& downloadLanding();
std::optional<QUrl> emailURL(const QString& subject);
}  // namespace CorvaneLinks

inline constexpr const char* kMainSelectionKey = "halvorin.mainSelection";

}  // namespace corvane
