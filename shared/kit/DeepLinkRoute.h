#pragma once
// Links of the "corvane" scheme: parsed destinations and the fixed links the
// program, its notifications and the widget hand out.

#include <QString>
#include <QUrl>

#include <optional>

namespace corvane {

struct CorvaneDeepLinkRoute {
    // `history` is ours: the window has a History section that links can name.
    enum class Kind { provider, overview, providers, overviewCustomizeWindows, settings, widgetCustomWindows, history };
    Kind kind = Kind::overview;
    QString slug;             // provider only
    bool showsDetail = false;  // provider only
    // settings only: the raw value of the Settings section to open (no link
    // carries one; the program's own routes do), empty for where visits start.
    QString settingsSection;

    static CorvaneDeepLinkRoute provider(QString slug, bool showsDetail) {
        return {Kind::provider, std::move(slug), showsDetail, {}};
    }
    static CorvaneDeepLinkRoute of(Kind kind) { return {kind, {}, false, {}}; }
    static CorvaneDeepLinkRoute settings(QString section) { return {Kind::settings, {}, false, std::move(section)}; }

    bool operator==(const CorvaneDeepLinkRoute& other) const {
        if (kind != other.kind) return false;
        if (kind == Kind::settings) return settingsSection == other.settingsSection;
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

}  // namespace corvane
