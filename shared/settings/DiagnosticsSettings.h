#pragma once
// What the "Diagnostics & about" page says, without a display: the warning
// under the start-at-login switch, the about rows, the maker's links (each
// hidden while its address is unset), the feedback mail link, the local-first
// statement and the acknowledgements.

#include "platform/qt/session/login_items.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <string>
#include <vector>

namespace corvane::DiagnosticsSettings {

// Shown in the core version row until the core has answered.
inline constexpr const char* coreVersionPlaceholder = "\u2014";
inline constexpr const char* pricingSnapshot = "v1 \u00b7 2026-04-01";
inline constexpr const char* fallbackBundleIdentifier = "dev.fennory.corvane";

// The text of a failed register (true) or unregister (false).
QString changeFailureMessage(bool turningOn);
// First match wins: a failure message of the last change, then the status
// (not registered or enabled give no warning).
std::optional<QString> startAtLoginWarning(const std::optional<QString>& failureMessage,
                                           platform::LoginItemStatus status);

// "Auto-updates": what the update controller can do in this build.
QString autoUpdatesText(bool hasSigningKey);

struct AboutRow {
    QString key;
    QString value;
    bool operator==(const AboutRow&) const = default;
};
// App version, core library, pricing snapshot, bundle id.
std::vector<AboutRow> versionRows(const std::string& appVersion, const QString& coreVersion,
                                  const std::optional<std::string>& bundleIdentifier);
// Source and auto-updates.
std::vector<AboutRow> sourceRows(bool hasSigningKey);

// The maker's addresses, as this build was configured; empty means unset.
struct MakerLinks {
    QString privacyPolicy;
    QString terms;
    QString support;
    QString feedbackMailbox;
    // The addresses this build carries.
    static MakerLinks build();
};
struct LinkRow {
    QString title;
    QUrl url;
    bool operator==(const LinkRow&) const = default;
};
// Only the pages with a usable https or http address, in the order privacy,
// terms, support.
std::vector<LinkRow> linkRows(const MakerLinks& links);
// The maker's feedback address, the one setting behind "Send feedback", the
// beta report's "Report issue" and the first-run sheet's mention of it:
// trimmed, or empty while unset or not a plausible address (then none of
// them is shown).
QString feedbackAddress(const MakerLinks& links = MakerLinks::build());
// mailto: with the subject "Corvane feedback"; none without a plausible address.
std::optional<QUrl> feedbackMailURL(const QString& mailbox);

QString localFirstStatement();

struct Acknowledgement {
    QString name;
    QString licence;
};
const std::vector<Acknowledgement>& acknowledgements();

QString disclosureResetMessage();

}  // namespace corvane::DiagnosticsSettings
