/*
 * Turns a parsed route into a stored main selection plus pending requests that screens pick up,
 * and builds the outbound download links. apply() sets the settings section first, then stores and
 * announces the selection, and last raises any request for a detail or picker. Requests carry a
 * fresh UUID, and a consumer hands that id back to clear its request.
 */
#include "app/DeepLinks.h"

#include "shared/storage/CorvaneStorageContext.h"

#include <QUrlQuery>

#ifndef CORVANE_DOWNLOAD_LANDING_URL
#define CORVANE_DOWNLOAD_LANDING_URL "https://corvane.app/download"
#endif

namespace corvane {

// ---- router ----

CorvaneDeepLinkRouter& CorvaneDeepLinkRouter::shared() {
    static auto* router = new CorvaneDeepLinkRouter;  // lives for the process
    return *router;
}

// A new request replaces one still pending. The new id lets a repeated request for the same slug
// be told from the one before.
void CorvaneDeepLinkRouter::requestProviderDetail(const QString& slug) {
    providerDetailRequest_ = ProviderDetailRequest{QUuid::createUuid(), slug};
    emit providerDetailRequestChanged();
}

void CorvaneDeepLinkRouter::requestOverviewCustomize() {
    overviewCustomizeRequestID_ = QUuid::createUuid();
    emit overviewCustomizeRequestChanged();
}

void CorvaneDeepLinkRouter::requestCustomWindowsPicker() {
    customWindowsPickerRequestID_ = QUuid::createUuid();
    emit customWindowsPickerRequestChanged();
}

void CorvaneDeepLinkRouter::consumeProviderDetailRequest(const QUuid& id) {
    // Only the matching id clears the request: if B has replaced A, a late call with A's id leaves
    // B pending and emits nothing.
    if (providerDetailRequest_ && providerDetailRequest_->id == id) {
        providerDetailRequest_.reset();
        emit providerDetailRequestChanged();
    }
}

void CorvaneDeepLinkRouter::consumeOverviewCustomizeRequest(const QUuid& id) {
    if (overviewCustomizeRequestID_ && *overviewCustomizeRequestID_ == id) {
        overviewCustomizeRequestID_.reset();
        emit overviewCustomizeRequestChanged();
    }
}

void CorvaneDeepLinkRouter::apply(const CorvaneDeepLinkRoute& route) {
    using Kind = CorvaneDeepLinkRoute::Kind;
    const QString raw = route.sectionRawValue();
    // Before the section is shown: the Settings screen it builds reads it.
    settingsSectionRequest_.reset();
    // A route without a section leaves the request empty, so a section from an earlier link cannot
    // carry over.
    if (route.kind == Kind::settings && !route.settingsSection.isEmpty()) settingsSectionRequest_ = route.settingsSection;
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    // Stored before the signal, so a slot that reads the key finds the new value.
    defaults.setString(QString::fromLatin1(kMainSelectionKey), raw);
    emit mainSelectionWritten(raw);
    switch (route.kind) {
        case Kind::provider:
            // Without showsDetail the provider is only selected.
            if (route.showsDetail) requestProviderDetail(route.slug);
            break;
        case Kind::overviewCustomizeWindows: requestOverviewCustomize(); break;
        case Kind::widgetCustomWindows: requestCustomWindowsPicker(); break;
        default: break;
    }
}

// ---- outbound links ----

const QUrl& CorvaneLinks::downloadLanding() {
    static const QUrl url(QStringLiteral(CORVANE_DOWNLOAD_LANDING_URL));
    return url;
}

std::optional<QUrl> CorvaneLinks::emailURL(const QString& subject) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    QUrlQuery query;
    // QUrlQuery takes percent sequences as already encoded, so the text is encoded first: "A & B"
    // goes in as "A%20%26%20B". The result is plain ASCII, so fromLatin1 loses nothing.
    query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(subject)));
    const QString body = QStringLiteral("Download Corvane here: ") + downloadLanding().toString(QUrl::FullyEncoded);
    // The landing URL is encoded a second time here as part of the body; decoding the body once
    // gives the usable link back.
    query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(body)));
    url.setQuery(query);
    if (!url.isValid()) return std::nullopt;
    return url;
}

}  // namespace corvane

#include "moc_DeepLinks.cpp"
