#include "shared/settings/DataInventory.h"

#include "shared/model/PriceCatalogService.h"
#include "shared/providers/ProviderStatusService.h"
#include "shared/relay/CloudSnapshotRelayConfig.h"
#include "shared/shell/CrashReporting.h"
#include "shared/shell/KeychainVault.h"

#include <QCoreApplication>
#include <QUrl>

#include <algorithm>
#include <set>

// The connectors' built-in addresses (the core's build settings).
#ifndef CORVANE_DEFAULT_CLAUDE_AI_BASE_URL
#define CORVANE_DEFAULT_CLAUDE_AI_BASE_URL "https://claude.ai"
#endif
#ifndef CORVANE_DEFAULT_CHATGPT_BASE_URL
#define CORVANE_DEFAULT_CHATGPT_BASE_URL "https://chatgpt.com/backend-api/wham"
#endif
#ifndef CORVANE_DEFAULT_OPENAI_BASE_URL
#define CORVANE_DEFAULT_OPENAI_BASE_URL "https://api.openai.com"
#endif
#ifndef CORVANE_DEFAULT_ANTHROPIC_BASE_URL
#define CORVANE_DEFAULT_ANTHROPIC_BASE_URL "https://api.anthropic.com"
#endif
#ifndef CORVANE_DEFAULT_OPENROUTER_BASE_URL
#define CORVANE_DEFAULT_OPENROUTER_BASE_URL "https://openrouter.ai"
#endif
#ifndef CORVANE_OPENAI_AUTH_HOST
#define CORVANE_OPENAI_AUTH_HOST "auth.openai.com"
#endif

namespace corvane::settings {
namespace {
QString t(const char* english) { return QCoreApplication::translate("DataInventory", english); }
}  // namespace

QString hostOf(const std::string& address) {
    const QString text = QString::fromStdString(address).trimmed();
    if (text.isEmpty()) return {};
    const QUrl url = text.contains(QStringLiteral("://")) ? QUrl(text) : QUrl(QStringLiteral("https://") + text);
    return url.host().toLower();
}

std::vector<InventoryRow> storageRows(const LocalDataWipePlan& plan) {
    std::vector<InventoryRow> rows;
    for (const auto& folder : plan.folders)
        rows.push_back({t("Folder"), QString::fromStdString(folder.string())});
    for (const auto& file : plan.files) rows.push_back({t("File"), QString::fromStdString(file.string())});
    return rows;
}

std::vector<KeyringItem> storedKeyringItems(WipeKeychain& keychain) {
    std::set<KeyringItem> found;
    for (auto& key : keychain.listKeys()) found.insert({KeychainVault::service, std::move(key)});
    for (auto& [service, account] : keychain.listItems()) found.insert({std::move(service), std::move(account)});
    return {found.begin(), found.end()};
}

namespace {
// What an item of one of the program's services holds.
QString keyringItemHolds(const std::string& service) {
    if (service == KeychainVault::service) return t("Provider key or sign-in value");
    static const std::pair<const char*, const char*> daemon[] = {
        {"cert", QT_TRANSLATE_NOOP("DataInventory", "LAN daemon certificate and key")},
        {"secret", QT_TRANSLATE_NOOP("DataInventory", "LAN daemon pairing secret")},
        {"fp", QT_TRANSLATE_NOOP("DataInventory", "LAN daemon certificate fingerprint")}};
    for (const auto& [suffix, holds] : daemon) {
        if (service == std::string("corvane_syncd_") + suffix) return t(holds);
        if (service == std::string("halvorin_syncd_") + suffix) return t("%1 (former name)").arg(t(holds));
    }
    return t("Corvane item");
}
}  // namespace

std::vector<InventoryRow> keyringRows(const std::optional<std::vector<KeyringItem>>& items) {
    if (!items) return {{t("Keyring"), t("The keyring could not be listed.")}};
    if (items->empty()) return {{t("Keyring"), t("No Corvane items are stored in the keyring.")}};
    std::vector<InventoryRow> rows;
    for (const auto& item : *items) {
        const QString service = QString::fromStdString(item.service);
        const QString account = QString::fromStdString(item.account);
        rows.push_back({item.service == KeychainVault::service ? account : service,
                        keyringItemHolds(item.service) + QStringLiteral(" — ") +
                            t("service %1, account %2").arg(service, account)});
    }
    return rows;
}

QString keyIdText(const std::optional<std::string>& vaultKey) {
    return vaultKey ? QString::fromStdString(*vaultKey) : t("(no key id set)");
}

QString keyStatusText(bool hasKeyId, bool present) {
    if (!hasKeyId) return t("no key id assigned");
    return present ? t("stored - never logged, never sent off-device") : t("not stored — add via Providers tab");
}

QString noProvidersText() { return t("No API providers configured."); }

std::vector<InventoryRow> readRows() {
    return {{t("Local coding assistant"),
             t("Reads the assistant's local log files for token counts only; nothing else in them is kept.")}};
}

}  // namespace corvane::settings

namespace corvane::settings {

ContactedAddresses ContactedAddresses::current() {
    ContactedAddresses a;
    a.claudeWeb = CORVANE_DEFAULT_CLAUDE_AI_BASE_URL;
    a.chatgpt = CORVANE_DEFAULT_CHATGPT_BASE_URL;
    a.openaiAuth = CORVANE_OPENAI_AUTH_HOST;
    a.anthropicApi = CORVANE_DEFAULT_ANTHROPIC_BASE_URL;
    a.openaiApi = CORVANE_DEFAULT_OPENAI_BASE_URL;
    a.openrouter = CORVANE_DEFAULT_OPENROUTER_BASE_URL;
    a.relay = relay::CloudSnapshotRelayConfig::baseURL().toString().toStdString();
    a.relayEnabled = relay::CloudSnapshotRelayConfig::relayEnabled();
    a.priceCatalogue = PriceCatalogService::defaultCatalogUrl();
    for (auto feed : provider_status::allFeeds()) a.statusPages.push_back(ProviderStatusService::statusURL(feed));
    if (const auto crash = CrashReportingSetup::configurationFromEnvironment()) a.crashReports = crash->endpointAddress;
    return a;
}

std::vector<InventoryRow> contactedHostRows(const ContactedAddresses& a) {
    std::vector<InventoryRow> rows;
    auto add = [&rows](const std::string& address, const QString& purpose) {
        const QString host = hostOf(address);
        if (host.isEmpty()) return;
        const auto same = std::find_if(rows.begin(), rows.end(), [&](const InventoryRow& r) { return r.title == host; });
        if (same == rows.end()) rows.push_back({host, purpose});
        else same->detail += QStringLiteral("; ") + purpose;
    };
    add(a.claudeWeb, t("Claude subscription usage and the Claude sign-in window"));
    add(a.chatgpt, t("ChatGPT subscription usage"));
    add(a.openaiAuth, t("OpenAI sign-in and token refresh"));
    add(a.anthropicApi, t("Anthropic API spend (Admin and Costs API) and key checks"));
    add(a.openaiApi, t("OpenAI API spend (Costs API) and key checks"));
    add(a.openrouter, t("OpenRouter credits and key checks"));
    add(a.relay, a.relayEnabled ? t("Encrypted off-LAN relay snapshot (can be turned off in Settings)")
                                : t("Encrypted off-LAN relay snapshot (turned off: nothing is sent)"));
    add(a.priceCatalogue, t("Price table updates (no account data)"));
    for (const auto& page : a.statusPages) add(page, t("Vendor status page (incident marks)"));
    rows.push_back({t("This network"), t("Paired phones fetch the encrypted snapshot from this computer over HTTPS "
                                         "(its .local name); Corvane announces itself with mDNS.")});
    const QString crash = hostOf(a.crashReports);
    rows.push_back({crash.isEmpty() ? t("Crash reports") : crash,
                    crash.isEmpty() ? t("No crash-report address is configured: nothing is sent.")
                                    : t("Scrubbed crash and performance diagnostics (configured by "
                                        "CORVANE_CRASH_REPORT_ENDPOINT)")});
    rows.push_back({t("Sign-in windows"), t("Show the provider's own sign-in pages, which load what those pages "
                                            "load.")});
    return rows;
}

}  // namespace corvane::settings
