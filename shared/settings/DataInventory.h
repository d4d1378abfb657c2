#pragma once
// What the data inventory lists: every location the program stores in (from
// the same plan delete-all uses, so the two never disagree) and whether each
// provider's key is present. Never holds a secret.

#include "shared/settings/LocalDataWipe.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace corvane::settings {

struct InventoryRow {
    QString title;
    QString detail;
};

std::vector<InventoryRow> storageRows(const LocalDataWipePlan& plan);
// Presence only: true when a text secret was read.
QString keyStatusText(bool present);
QString noProvidersText();
// What the program reads besides its own files.
std::vector<InventoryRow> readRows();

// The addresses the program connects to, as this build and this session
// configure them (empty: that connection is not made).
struct ContactedAddresses {
    std::string claudeWeb;     // subscription usage and the browser sign-in
    std::string chatgpt;       // ChatGPT subscription usage
    std::string openaiAuth;    // OpenAI sign-in and token refresh
    std::string anthropicApi;  // API spend
    std::string openaiApi;
    std::string openrouter;
    std::string relay;         // the encrypted off-LAN snapshot
    bool relayEnabled = true;
    std::string priceCatalogue;
    std::vector<std::string> statusPages;
    std::string crashReports;  // only when crash reporting is configured

    // This build's connectors and sign-in, the relay and price addresses in
    // force, the vendor status pages and the crash-report setting.
    static ContactedAddresses current();
};
// One row per host, each naming what it is contacted for; a host used for
// several purposes is listed once. Closes with the LAN and the crash-report
// rows.
std::vector<InventoryRow> contactedHostRows(const ContactedAddresses& addresses);

}  // namespace corvane::settings
