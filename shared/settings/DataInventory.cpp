/*
 * Builds the rows and statements of a data inventory: local files, keyring items, contacted hosts
 * and fixed explanatory text. ContactedAddresses::current gathers the addresses once, and both the
 * host rows and the statements take that value, so passing the same one to both keeps them in
 * agreement. Addresses are reduced to bare hosts by hostOf before they are shown. Keyring
 * functions tell an empty keyring from one that could not be read and explain the reason. Nothing
 * here opens a connection.
 */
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
// The guards let a build setting replace each default. The path after the host does not show up in
// the inventory, since hostOf keeps the host only.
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
// A bare host without a scheme, unlike the base URLs above; hostOf accepts both forms.
#define CORVANE_OPENAI_AUTH_HOST "auth.openai.com"
#endif

namespace corvane::settings {
namespace {
// The context must equal the one in the QT_TRANSLATE_NOOP marks below, or those texts would not
// find their translations.
QString t(const char* english) { return QCoreApplication::translate("DataInventory", english); }
}  // namespace

// Reduces an address to its lower-case host, dropping scheme, port and path: API.Example.org/v1
// gives api.example.org. Blank or unparsable input gives an empty string, which callers treat as
// nothing to show.
QString hostOf(const std::string& address) {
    const QString text = QString::fromStdString(address).trimmed();
    if (text.isEmpty()) return {};
    // Without a scheme QUrl would read the text as a path and report no host, so one is put in
    // front. It is used for parsing only.
    const QUrl url = text.contains(QStringLiteral("://")) ? QUrl(text) : QUrl(QStringLiteral("https://") + text);
    return url.host().toLower();
}

std::vector<InventoryRow> storageRows(const LocalDataWipePlan& plan) {
    std::vector<InventoryRow> rows;
    for (const auto& folder : plan.folders)
        rows.push_back({t("Folder"), QString::fromStdString(folder.string())});
    for (const auto& file : plan.files) rows.push_back({t("File"), QString::fromStdString(file.string())});
    // Login items are titled by their own name, and one without a file has no path to show and is
    // skipped.
    for (const auto& item : plan.loginItems)
        if (item.file) rows.push_back({QString::fromStdString(item.name), QString::fromStdString(item.file->string())});
    return rows;
}

// Merges two listings of the keyring: bare keys, which belong to the vault's service, and items
// that bring their own service. The set drops an item that both report and returns the rest in
// KeyringItem's sort order, so the rows do not depend on the order of the listings.
std::vector<KeyringItem> storedKeyringItems(WipeKeychain& keychain) {
    std::set<KeyringItem> found;
    for (auto& key : keychain.listKeys()) found.insert({KeychainVault::service, std::move(key)});
    for (auto& [service, account] : keychain.listItems()) found.insert({std::move(service), std::move(account)});
    return {found.begin(), found.end()};
}

namespace {
// What an item of one of the program's services holds.
QString keyringItemHolds(const std::string& service) {
    // The vault's service is settled first. The others are matched by exact name, prefix plus
    // suffix, so a longer or shorter name falls through to the general text.
    if (service == KeychainVault::service) return t("Provider key or sign-in value");
    // QT_TRANSLATE_NOOP only marks the text for extraction and leaves the English in place. The
    // table is built once, while translation happens at each use, so it follows the translator
    // installed at that time.
    static const std::pair<const char*, const char*> daemon[] = {
        {"cert", QT_TRANSLATE_NOOP("DataInventory", "LAN daemon certificate and key")},
        {"secret", QT_TRANSLATE_NOOP("DataInventory", "LAN daemon pairing secret")},
        {"fp", QT_TRANSLATE_NOOP("DataInventory", "LAN daemon certificate fingerprint")}};
    for (const auto& [suffix, holds] : daemon) {
        if (service == std::string("corvane_syncd_") + suffix) return t(holds);
        // Items under the former prefix get the same description with a note. For the suffix fp
        // the fingerprint text is translated first and then set into the translated frame.
        if (service == std::string("halvorin_syncd_") + suffix) return t("%1 (former name)").arg(t(holds));
    }
    return t("Corvane item");
}
}  // namespace

// No list and an empty list mean different things: without a list the keyring could not be read
// and the failure says why; an empty list means it was read and held nothing. The failure is
// ignored once a list is present. There is at least one row in either case.
std::vector<InventoryRow> keyringRows(const std::optional<std::vector<KeyringItem>>& items, KeyringReason failure) {
    if (!items) {
        switch (failure) {
            case KeyringReason::locked:
                return {{t("Keyring"), t("The keyring is locked, so Corvane could not list its items.")}};
            case KeyringReason::noService:
                return {{t("Keyring"), t("No keyring service is running on this desktop, so Corvane can keep no "
                                         "items there. Install or start GNOME Keyring or KDE Wallet.")}};
            case KeyringReason::notAnswering:
                return {{t("Keyring"), t("The keyring did not answer in time, so Corvane could not list its items.")}};
            case KeyringReason::waitingForUnlock:
                return {{t("Keyring"), t("The keyring's unlock prompt is waiting for you, so Corvane could not list "
                                         "its items yet.")}};
            case KeyringReason::stopped:
                return {{t("Keyring"), t("The keyring service stopped, so Corvane could not list its items.")}};
            // Leaves the switch for the general sentence below, which also covers a value outside
            // the enumerators.
            case KeyringReason::other: break;
        }
        return {{t("Keyring"), t("The keyring could not be listed.")}};
    }
    if (items->empty()) return {{t("Keyring"), t("No Corvane items are stored in the keyring.")}};
    std::vector<InventoryRow> rows;
    for (const auto& item : *items) {
        const QString service = QString::fromStdString(item.service);
        const QString account = QString::fromStdString(item.account);
        // Vault items share one service, so the account tells them apart and becomes the title.
        // Other items are titled by their service. The detail names both in either case.
        rows.push_back({item.service == KeychainVault::service ? account : service,
                        keyringItemHolds(item.service) + QStringLiteral(" — ") +
                            t("service %1, account %2").arg(service, account)});
    }
    return rows;
}

QString keyIdText(const std::optional<std::string>& vaultKey) {
    return vaultKey ? QString::fromStdString(*vaultKey) : t("(no key id set)");
}

// The checks run from the most basic fact down. Without a key id there is nothing to look up, so
// the other arguments do not count. A read failure comes before present, because a failed read
// cannot tell whether the key exists: with unreadable set to locked, present set to false does not
// produce the text for a key that is not stored.
QString keyStatusText(bool hasKeyId, bool present, std::optional<KeyringReason> unreadable) {
    if (!hasKeyId) return t("no key id assigned");
    if (unreadable) {
        switch (*unreadable) {
            case KeyringReason::locked:
                return t("not read — the keyring is locked; unlock it, then click Retry on the Providers tab");
            case KeyringReason::noService:
                return t("not read — no keyring service is running on this desktop; install or start GNOME Keyring or "
                         "KDE Wallet");
            case KeyringReason::notAnswering:
                return t("not read — the keyring did not answer in time; click Retry on the Providers tab");
            case KeyringReason::waitingForUnlock:
                return t("not read yet — the keyring's unlock prompt is waiting for you");
            case KeyringReason::stopped:
                return t("not read — the keyring service stopped; start it again, then click Retry on the Providers "
                         "tab");
            // Ends in the general text below, which still suggests a retry.
            case KeyringReason::other: break;
        }
        return t("not read — the keyring could not read it; click Retry on the Providers tab");
    }
    return present ? t("stored - never logged, never sent off-device") : t("not stored — add via Providers tab");
}

QString noProvidersText() { return t("No API providers configured."); }


}  // namespace corvane::settings

namespace corvane::settings {

// Takes a snapshot of the addresses: the connectors' come from build-time macros, the rest from
// the services' own configuration. Relay and crash settings are read at the call, so a later
// change shows only after a new call. A connector added to the program needs its address here and
// a matching row in contactedHostRows.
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
    // One page for each known feed, whether or not the user has that provider, since no provider
    // list is consulted here.
    for (auto feed : provider_status::allFeeds()) a.statusPages.push_back(ProviderStatusService::statusURL(feed));
    // Without a configuration the field stays as constructed, and an empty address is what makes
    // the host list say that nothing is sent.
    if (const auto crash = CrashReportingSetup::configurationFromEnvironment()) a.crashReports = crash->endpointAddress;
    return a;
}

// Lists hosts in the order of the calls below, one row per host for addresses that go through add.
// The last three rows are appended directly and do not merge, so they appear in each result, even
// when the addresses are empty.
std::vector<InventoryRow> contactedHostRows(const ContactedAddresses& a) {
    std::vector<InventoryRow> rows;
    auto add = [&rows](const std::string& address, const QString& purpose) {
        // Comparison is by host, so two addresses differing only in path or letter case count as
        // one. An address without a host is left out.
        const QString host = hostOf(address);
        if (host.isEmpty()) return;
        const auto same = std::find_if(rows.begin(), rows.end(), [&](const InventoryRow& r) { return r.title == host; });
        // A repeated host keeps its first position and gains the new purpose after a semicolon. If
        // a status page were on the same host as an API, that row would read as the API purpose,
        // then the status page purpose.
        if (same == rows.end()) rows.push_back({host, purpose});
        else same->detail += QStringLiteral("; ") + purpose;
    };
    add(a.claudeWeb, t("Claude subscription usage and the Claude sign-in window"));
    add(a.chatgpt, t("ChatGPT subscription usage"));
    add(a.openaiAuth, t("OpenAI sign-in and token refresh"));
    add(a.anthropicApi, t("Anthropic API spend (Admin and Costs API) and key checks"));
    add(a.openaiApi, t("OpenAI API spend (Costs API) and key checks"));
    add(a.openrouter, t("OpenRouter credits and key checks"));
    // The relay keeps its row when turned off, and the text says so, so the reader can tell a
    // disabled relay from an unlisted one.
    add(a.relay, a.relayEnabled ? t("Encrypted off-LAN relay snapshot with the account identifier and desktop "
                                    "fingerprint that route it, and any APNs/FCM push token a paired phone "
                                    "registered for refresh wake-ups (can be turned off in Settings)")
                                : t("Encrypted off-LAN relay snapshot (turned off: nothing is sent)"));
    add(a.priceCatalogue, t("Price table updates (no account data)"));
    for (const auto& page : a.statusPages) add(page, t("Vendor status page (incident marks)"));
    // Local sync has no fixed host, so a phrase takes the place of a host name.
    rows.push_back({t("This network"), t("Paired phones fetch the encrypted snapshot from this computer over HTTPS "
                                         "(its .local name); Corvane announces itself with mDNS.")});
    const QString crash = hostOf(a.crashReports);
    // The title and the detail turn on the same test, so a row naming a host is the one that says
    // diagnostics are sent there, and a missing address gives the general title.
    rows.push_back({crash.isEmpty() ? t("Crash reports") : crash,
                    crash.isEmpty() ? t("No crash-report address is configured: nothing is sent.")
                                    : t("Scrubbed crash and performance diagnostics (configured by "
                                        "CORVANE_CRASH_REPORT_ENDPOINT)")});
    // The hosts these pages load are not known here, so the row describes them in words instead.
    rows.push_back({t("Sign-in windows"), t("Show the provider's own sign-in pages, which load what those pages "
                                            "load.")});
    return rows;
}

}  // namespace corvane::settings

namespace corvane::settings {

namespace {
// Backquotes mark the text as code for whatever displays it; nothing is escaped.
QString code(const QString& host) { return QLatin1Char('`') + host + QLatin1Char('`'); }

// "`a`, `b` and `c`", the hosts that are set.
QString hostList(std::initializer_list<const std::string*> addresses) {
    QStringList hosts;
    for (const auto* address : addresses) {
        const QString host = hostOf(*address);
        if (!host.isEmpty()) hosts << code(host);
    }
    // Joining fewer than two entries gives the single host itself, or an empty string for none, so
    // the word between the last two is not added.
    if (hosts.size() < 2) return hosts.join(QString());
    // The last host is taken off before the rest are joined. Three hosts a, b and c give a comma
    // between a and b, then the translated joining word and c. Two hosts give no comma.
    const QString last = hosts.takeLast();
    return t("%1 and %2").arg(hosts.join(QStringLiteral(", ")), last);
}
}  // namespace

// Assembles the prose of the inventory. Each block is a heading with a list of statements, and a
// statement may carry its own list of details as a second member. Most text is fixed; only the
// hosts, the service id and the crash folder are filled in. The sentences describe behaviour
// implemented elsewhere, and nothing here checks them, so a change in what the program reads,
// writes or sends has to be carried over by hand.
InventoryStatements inventoryStatements(const ContactedAddresses& a, const QString& crashFolder) {
    // The Claude web service's own name for its web application.
    const QString claudeWeb = QStringLiteral("Claude.ai");
    InventoryStatements s;
    s.title = t("Data Inventory");
    s.introduction = t("Every file path, keyring entry, and outbound connection Corvane can touch. Read-only audit; "
                       "no toggles change behavior from this screen.");
    s.noInferenceProxy = {t("No inference proxy"),
                          {{t("Corvane never calls model inference endpoints. It monitors usage surfaces only.")}}};
    s.principles = {
        t("Principles"),
        {{t("No inference proxy — your prompts and completions never reach our process.")},
         {t("No prompt or completion storage — Corvane keeps no message bodies; from the Claude Code session logs "
            "on this computer it takes token counts only.")},
         {t("Keyring-only secrets — provider API keys live in the desktop keyring (Secret Service) on this computer, "
            "with no cloud sync.")},
         {t("Local-first — direct LAN sync stays on your network; the default off-LAN relay carries only an "
            "encrypted aggregate snapshot, never prompts or completions.")},
         {t("Confidence labels — numbers may be shown as Estimated or Stale when they are not freshly read from an "
            "official source.")}}};
    // The extra braces matter: the first statement is text alone, while the second is a heading
    // whose inner list holds the technical details.
    s.localReads = {
        t("Local reads"),
        {{t("Corvane reads no local CLI/Cowork log files except the Claude Code session logs under "
            "`~/.claude/projects`, and from those only each response's model, time and token counts. Subscription "
            "gauges use provider usage endpoints, including OpenAI's official usage endpoint; API spend uses "
            "official Costs APIs.")},
         {t("Technical endpoints"),
          {t("%1 usage endpoint for subscription window state.").arg(claudeWeb),
           t("OpenAI usage endpoint for ChatGPT subscription window state."),
           t("Provider Costs/Admin APIs for API spend.")}}}};
    // The site names come from the addresses, so a build with another base URL names that host.
    // The service name above is a fixed string and does not follow it.
    const QString claudeSite = hostOf(a.claudeWeb), chatgptSite = hostOf(a.chatgpt);
    s.notSeen = {
        t("What Corvane does NOT see"),
        {{t("No prompt or completion content. We never call /chat/completions, /messages, or any inference "
            "endpoint.")},
         {t("No conversation history from %1 or %2. Corvane only calls provider usage endpoints for window state.")
              .arg(claudeSite, chatgptSite)},
         {t("Technical endpoints"), {t("%1: /usage").arg(claudeWeb), t("OpenAI: /backend-api/wham/usage")}},
         {t("This Linux desktop app has no advertising SDK, ads, behavioral analytics, or ad telemetry. Crash "
            "reporting is inactive unless this build has a crash-report address configured; when one is, that "
            "service receives only scrubbed crash and performance diagnostics.")},
         {t("No prompt logs. Corvane does not read `.codex` transcript files, and from the Claude Code session logs "
            "under `~/.claude/projects` it keeps only token counts, never a message body.")},
         {t("No unencrypted cloud backup. State lives in the desktop keyring (keys) + JSON files in Corvane's data "
            "folder (preferences). Off-LAN snapshots are AES-GCM encrypted with the pairing secret before "
            "upload.")}}};
    // The id is taken from the vault's constant, the same one that keyringRows compares with, so
    // heading and rows cannot drift apart.
    s.keyringTitle = t("Keyring entries (service id: %1)").arg(QString::fromLatin1(KeychainVault::service));
    s.readAttributes = t("Read with: a Secret Service lookup on the service and account attributes, one item, its "
                         "secret only. Stored in the default collection of this computer's keyring; never synced.");
    // The crash folder is supplied by the caller and shown as it is, in backquotes; nothing here
    // tests that it exists.
    s.localWrites = {
        t("Local writes"),
        {{t("Settings (budget, privacy mode, refresh interval) — budget/privacy/provider state persist to JSON files "
            "in Corvane's data folder; refresh interval uses the preferences file.")},
         {t("Provider list — persisted locally in a JSON file in Corvane's data folder.")},
         {t("LAN sync daemon state — cert, key, and shared secret live under Corvane's data folder and are backed "
            "up to the keyring.")},
         {t("Local crash files — only if opted in, written under %1. These files are not uploaded automatically; "
            "the diagnostics of a configured crash-report service are a separate, scrubbed channel.")
              .arg(code(crashFolder))}}};
    // Usage and spend hosts go through hostList, so an address without a host drops out of the
    // sentence and the joining adapts. These are the fields that contactedHostRows lists as well,
    // so a new connector has to be added in both places.
    s.outbound = {
        t("Outbound connections"),
        {{t("Subscription usage: %1 during browser/OAuth sign-in and official usage refreshes.")
              .arg(hostList({&a.claudeWeb, &a.chatgpt, &a.openaiAuth}))},
         {t("API spend: %1 for official Costs/Admin/credits usage endpoints.")
              .arg(hostList({&a.anthropicApi, &a.openaiApi, &a.openrouter}))},
         {t("Sync: paired devices use HTTPS to the desktop's `.local` hostname on the LAN. The optional off-LAN "
            "relay at %1 is on by default and can be turned off in Settings for LAN-only sync. The server receives "
            "the AES-GCM encrypted snapshot, account identifier, desktop fingerprint, and any APNs/FCM push token "
            "registered for generic refresh wake-ups. We cannot decrypt the snapshot because its key is derived "
            "from the pairing secret and never leaves the paired devices.")
              .arg(code(hostOf(a.relay)))},
         {t("Diagnostics: the crash-report service receives a scrubbed crash/performance event only when this build "
            "has a crash-report address configured; without one nothing is sent to it.")},
         {t("No model inference endpoints are called. Connector requests fetch usage, costs, or authorization state "
            "only.")}}};
    s.closingNote = t("Open this screen any time something feels off. If you find Corvane reading or writing "
                      "somewhere not on this list, that is a bug — open an issue.");
    return s;
}

}  // namespace corvane::settings
