/*
 * Defines the order, names, texts and icons of the settings sections and picks the one to open
 * first. allCases() is the base: the sidebar list is filtered from it and name lookup walks it, so
 * a new section has to be added there as well as in the switches. rawValue() serves both the
 * lookup and the identifiers. A requested name goes through resolving() and then through the
 * sidebar check in initialSection().
 */
#include "shared/settings/SettingsSections.h"

#include <QCoreApplication>

#include <algorithm>

namespace corvane::SettingsSections {

namespace {
using S = SettingsSectionID;
QString t(const char* english) { return QCoreApplication::translate("SettingsSections", english); }
}  // namespace

const std::vector<SettingsSectionID>& allCases() {
    static const std::vector<S> all{S::connectionAndSource, S::appearanceAndLayout, S::glanceSurfaces,
                                    S::alertsAndDigests,    S::dataHistoryAndRefresh, S::privacy,
                                    S::diagnosticsAndAbout};
    return all;
}

// Keeps the order of allCases() and leaves out appearanceAndLayout, which still has its name,
// title and icon and can still be resolved.
const std::vector<SettingsSectionID>& sidebarSections() {
    static const std::vector<S> listed = [] {
        std::vector<S> v;
        for (auto s : allCases())
            if (s != S::appearanceAndLayout) v.push_back(s);
        return v;
    }();
    return listed;
}

// These names are untranslated because resolving() compares against them and identifier() builds
// on them. Changing one alters the accepted name and the identifier together; no two sections may
// share one, or the earlier would win every lookup.
QString rawValue(SettingsSectionID id) {
    switch (id) {
        case S::connectionAndSource: return QStringLiteral("connection");
        case S::appearanceAndLayout: return QStringLiteral("appearance");
        case S::glanceSurfaces: return QStringLiteral("glance");
        case S::alertsAndDigests: return QStringLiteral("alerts");
        case S::dataHistoryAndRefresh: return QStringLiteral("data");
        case S::privacy: return QStringLiteral("privacy");
        case S::diagnosticsAndAbout: return QStringLiteral("diagnostics");
    }
    return {};
}

QString title(SettingsSectionID id) {
    switch (id) {
        case S::connectionAndSource: return t("Connection & source");
        case S::appearanceAndLayout: return t("Appearance & layout");
        case S::glanceSurfaces: return t("Glance surfaces");
        case S::alertsAndDigests: return t("Alerts & digests");
        case S::dataHistoryAndRefresh: return t("Data, history & refresh");
        case S::privacy: return t("Privacy");
        case S::diagnosticsAndAbout: return t("Diagnostics & about");
    }
    return {};
}

QString subtitle(SettingsSectionID id) {
    switch (id) {
        case S::connectionAndSource: return t("Pairing, sharing, trusted devices");
        case S::appearanceAndLayout: return t("Overview layout, density, hide costs");
        case S::glanceSurfaces: return t("Tray and desktop widgets");
        case S::alertsAndDigests: return t("Alerts, categories, quiet hours");
        case S::dataHistoryAndRefresh: return t("Refresh cadence, budgets, mirrored state");
        case S::privacy: return t("What's hidden on each surface");
        case S::diagnosticsAndAbout: return t("Version, diagnostics, support");
    }
    return {};
}

QString iconName(SettingsSectionID id) {
    switch (id) {
        case S::connectionAndSource: return QStringLiteral("network-wireless");
        case S::appearanceAndLayout: return QStringLiteral("view-list-details");
        case S::glanceSurfaces: return QStringLiteral("view-grid");
        case S::alertsAndDigests: return QStringLiteral("preferences-desktop-notification");
        case S::dataHistoryAndRefresh: return QStringLiteral("office-chart-pie");
        case S::privacy: return QStringLiteral("security-high");
        case S::diagnosticsAndAbout: return QStringLiteral("help-about");
    }
    return {};
}

QString identifier(SettingsSectionID id) { return QStringLiteral("settings-section-") + rawValue(id); }

// Current names are tried first, then the extra aliases, so an alias cannot override a section's
// own name. Matching is exact and case-sensitive: "privacy" resolves, "Privacy" does not. Several
// aliases may lead to one section, as "widget" and "overview" both do.
std::optional<SettingsSectionID> resolving(const QString& name) {
    for (auto s : allCases())
        if (rawValue(s) == name) return s;
    if (name == QLatin1String("connect") || name == QLatin1String("plan")) return S::connectionAndSource;
    if (name == QLatin1String("overview") || name == QLatin1String("widget") || name == QLatin1String("liveActivity"))
        return S::glanceSurfaces;
    if (name == QLatin1String("notifications")) return S::alertsAndDigests;
    if (name == QLatin1String("app")) return S::diagnosticsAndAbout;
    return std::nullopt;
}

SettingsSectionID initialSection(const std::optional<QString>& name) {
    if (!name) return defaultSection;
    const auto resolved = resolving(*name);
    const auto& listed = sidebarSections();
    // Being resolvable is not enough, because the section must also be in the sidebar.
    // "appearance" resolves to appearanceAndLayout, which is not listed, so the default opens, as
    // it does for an unknown name. The test for no result comes first, so the dereference is
    // reached only with a value.
    if (!resolved || std::find(listed.begin(), listed.end(), *resolved) == listed.end()) return defaultSection;
    return *resolved;
}

}  // namespace corvane::SettingsSections
