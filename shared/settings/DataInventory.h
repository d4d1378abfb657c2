#pragma once
// What the data inventory lists: every location the program stores in and
// every keyring item it keeps (from the same plan and keyring listing
// delete-all uses, so the two never disagree) and whether each provider's
// key is present. Never holds a secret.

#include "shared/settings/LocalDataWipe.h"
#include "shared/shell/KeychainVault.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace corvane::settings {

struct InventoryRow {
    QString title;
    QString detail;
};

// The host of an address, or of a bare host name, lower case; empty for none.
QString hostOf(const std::string& address);

// The folders and files of the plan, one row each, then the file each login
// item keeps (named by the item).
std::vector<InventoryRow> storageRows(const LocalDataWipePlan& plan);

// One keyring item the program keeps; its secret is never read.
struct KeyringItem {
    std::string service;
    std::string account;
    auto operator<=>(const KeyringItem&) const = default;
};
// The items delete-all removes that are stored now: the keys of the main
// service and every item of the program's services (the LAN daemon's
// certificate, secret and fingerprint among them), sorted, each once.
// Blocking (call it off the GUI thread); throws when the keyring cannot be
// listed.
std::vector<KeyringItem> storedKeyringItems(WipeKeychain& keychain);
using KeyringReason = KeychainVault::KeychainError::Reason;
// One row per item, naming what it holds; a row saying none are stored; or,
// for none (listing failed), a row saying what the keyring did.
std::vector<InventoryRow> keyringRows(const std::optional<std::vector<KeyringItem>>& items,
                                      KeyringReason failure = KeyringReason::other);
// An API provider's row in the keys card: the key id, and the status line
// for the presence the check found (false until it has finished); a key the
// keyring would not read is not known to be absent: its line says why.
QString keyIdText(const std::optional<std::string>& vaultKey);
QString keyStatusText(bool hasKeyId, bool present, std::optional<KeyringReason> unreadable = std::nullopt);
QString noProvidersText();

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

// The page's fixed statements. Bullets are inline Markdown: back-quoted
// parts show as code. A bullet with endpoints is the collapsible
// "Technical endpoints" group, its title in text.
struct InventoryBullet {
    QString text;
    std::vector<QString> endpoints;
    bool isGroup() const { return !endpoints.empty(); }
};
struct InventoryCard {
    QString title;
    std::vector<InventoryBullet> bullets;
};
struct InventoryStatements {
    QString title;
    QString introduction;
    InventoryCard noInferenceProxy;
    InventoryCard principles;
    InventoryCard localReads;
    InventoryCard notSeen;
    QString keyringTitle;    // the API-key card, named by the keyring service
    QString readAttributes;  // that card's last bullet
    InventoryCard localWrites;
    InventoryCard outbound;
    QString closingNote;
};
// Host names come from the addresses (one left empty is left out);
// crashFolder is where local crash files go when opted in.
InventoryStatements inventoryStatements(const ContactedAddresses& addresses, const QString& crashFolder);

}  // namespace corvane::settings
