/*
 * Turns links of the "corvane" scheme into routes and builds links that parse back into them. The
 * text overload of parse does a strict reading and passes the result to the QUrl overload, which
 * decides by host and path and turns to queryMap only for the bare host "open". The links built
 * here rely on the same query names and values, so a change in parse has to be matched in
 * providerURL and the fixed links. sectionRawValue reduces a route to the section it selects.
 */
#include "shared/kit/DeepLinkRoute.h"

#include <QMap>
#include <QUrlQuery>

namespace corvane {

namespace {

// Query items as the URL carries them: items without "=" have no value and
// are skipped; names compare in lower case; a later item replaces an earlier.
QMap<QString, QString> queryMap(const QUrl& url) {
    QMap<QString, QString> map;
    if (!url.hasQuery()) return map;
    // Splitting the still encoded query keeps an encoded "&" or "=" inside its value: "slug=a%26b"
    // decodes to "a&b" after the split. A "+" stays a plus and does not become a space.
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& item : query.split(QLatin1Char('&'))) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString name = QUrl::fromPercentEncoding(item.left(eq).toUtf8()).toLower();
        map.insert(name, QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8()));
    }
    return map;
}

}  // namespace

std::optional<CorvaneDeepLinkRoute> CorvaneDeepLinkRoute::parse(const QUrl& url) {
    using Kind = CorvaneDeepLinkRoute::Kind;
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("corvane")) return std::nullopt;
    const QString host = url.host().toLower();
    if (host.isEmpty()) return std::nullopt;
    const QString path = url.path().toLower();

    if (host != QLatin1String("open") || !path.isEmpty()) {
        if (host == QLatin1String("overview") && path.isEmpty()) return of(Kind::overview);
        if (host == QLatin1String("settings") && path.isEmpty()) return of(Kind::settings);
        if (host == QLatin1String("widget") && path == QLatin1String("/custom-windows"))
            return of(Kind::widgetCustomWindows);
        return std::nullopt;
    }

    const auto items = queryMap(url);
    const auto screen = items.constFind(QStringLiteral("screen"));
    if (screen == items.constEnd()) return std::nullopt;
    const QString value = screen->toLower();
    if (value == QLatin1String("overview")) return of(Kind::overview);
    if (value == QLatin1String("providers")) return of(Kind::providers);
    if (value == QLatin1String("history")) return of(Kind::history);
    if (value == QLatin1String("provider")) {
        const auto slug = items.constFind(QStringLiteral("slug"));
        if (slug == items.constEnd()) return std::nullopt;
        // The slug keeps its letter case, since only names and the screen value are lowered; one
        // made of blanks counts as missing.
        const QString trimmed = slug->trimmed();
        if (trimmed.isEmpty()) return std::nullopt;
        const auto detail = items.constFind(QStringLiteral("detail"));
        // Detail is on unless the value is exactly "0"; a missing item, "1" or "false" all show
        // it.
        const bool showsDetail = !(detail != items.constEnd() && *detail == QLatin1String("0"));
        return provider(trimmed, showsDetail);
    }
    if (value == QLatin1String("customize")) {
        const auto scope = items.constFind(QStringLiteral("scope"));
        // A missing or different scope is no error: it falls through to the widget's route.
        if (scope != items.constEnd() && scope->toLower() == QLatin1String("overview"))
            return of(Kind::overviewCustomizeWindows);
        return of(Kind::widgetCustomWindows);
    }
    return std::nullopt;
}

std::optional<CorvaneDeepLinkRoute> CorvaneDeepLinkRoute::parse(const QString& text) {
    // Strict mode rejects malformed text, where Qt's default mode would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return parse(url);
}

QUrl CorvaneDeepLinkRoute::providerURL(const QString& slug) {
    QUrl url;
    url.setScheme(QStringLiteral("corvane"));
    url.setHost(QStringLiteral("open"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("screen"), QStringLiteral("provider"));
    // Encode '&', '=', '+' and '#' too, so the slug comes back as one value.
    query.addQueryItem(QStringLiteral("slug"), QString::fromLatin1(QUrl::toPercentEncoding(slug)));
    query.addQueryItem(QStringLiteral("detail"), QStringLiteral("1"));
    url.setQuery(query);
    if (!url.isValid()) return providersURL();
    return url;
}

// Each getter builds its URL on the first call and keeps it until the program ends, so the
// returned reference stays valid; C++ makes that first initialisation thread-safe.
#define CORVANE_FIXED_URL(name, text)            \
    const QUrl& CorvaneDeepLinkRoute::name() {   \
        static const QUrl url(QStringLiteral(text)); \
        return url;                              \
    }
CORVANE_FIXED_URL(overviewURL, "corvane://open?screen=overview")
CORVANE_FIXED_URL(providersURL, "corvane://open?screen=providers")
CORVANE_FIXED_URL(settingsURL, "corvane://settings")
CORVANE_FIXED_URL(widgetCustomizeURL, "corvane://open?screen=customize")
CORVANE_FIXED_URL(overviewCustomizeURL, "corvane://open?screen=customize&scope=overview")
#undef CORVANE_FIXED_URL

QString CorvaneDeepLinkRoute::sectionRawValue() const {
    switch (kind) {
        case Kind::overview:
        case Kind::overviewCustomizeWindows: return QStringLiteral("overview");
        case Kind::providers:
        case Kind::provider: return QStringLiteral("providers");
        // The two customise routes part here: the widget's belongs to settings, the overview's to
        // overview.
        case Kind::settings:
        case Kind::widgetCustomWindows: return QStringLiteral("settings");
        case Kind::history: return QStringLiteral("history");
    }
    return QStringLiteral("overview");
}

}  // namespace corvane
