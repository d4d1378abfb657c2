#include "app/screens/inventory/DataInventoryScreen.h"

#include "shared/kitwidgets/SettingsKit.h"
#include "shared/settings/DataInventory.h"
#include "shared/shell/KeychainVault.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace corvane {
namespace {
QString trDataInventory(const char* english) { return QCoreApplication::translate("DataInventory", english); }
}  // namespace

QWidget* makeDataInventoryScreen(const ScreenServices& services, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("data-inventory-screen"));
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    scroll->setWidget(page);

    // The header every section has: what this page is.
    auto* title = new QLabel(trDataInventory("Data Inventory"), page);
    title->setObjectName(QStringLiteral("data-inventory-title"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* intro = settingsCaption(trDataInventory("Every file path, keyring entry, and outbound connection Corvane can touch. "
                                                  "Read-only audit; no toggles change behavior from this screen."),
                                  page);
    intro->setObjectName(QStringLiteral("data-inventory-intro"));
    column->addWidget(intro);

    auto* stored = new SettingsCard(trDataInventory("Stored on this computer"), QStringLiteral("drive-harddisk"), page);
    column->addWidget(stored);
    const auto plan = settings::LocalDataWipePlan::standard(CorvaneStorageContext::current(), {}, {});
    for (const auto& row : settings::storageRows(plan)) {
        auto* r = new SettingsKeyValueRow(row.title, row.detail, stored);
        r->setObjectName(QStringLiteral("data-inventory-path"));
        stored->body()->addWidget(r);
    }

    // What the keyring holds for the program now, listed off the GUI thread
    // (names only; no secret is read), as delete-all would find it.
    auto* keyring = new SettingsCard(trDataInventory("Keyring"), QStringLiteral("dialog-password"), page);
    keyring->setObjectName(QStringLiteral("data-inventory-keyring"));
    column->addWidget(keyring);
    auto* listing = new QLabel(trDataInventory("Listing the keyring…"), keyring);
    keyring->body()->addWidget(listing);
    runOffGuiThread(
        "keyring listing", keyring,
        [] {
            std::optional<std::vector<settings::KeyringItem>> items;
            try {
                items = settings::storedKeyringItems(settings::vaultKeychain());
            } catch (...) {
            }
            return settings::keyringRows(items);
        },
        [card = QPointer<SettingsCard>(keyring), listing = QPointer<QLabel>(listing)](auto rows) {
            delete listing.data();
            for (const auto& row : rows) {
                auto* r = new SettingsKeyValueRow(row.title, row.detail, card);
                r->setObjectName(QStringLiteral("data-inventory-keyring-item"));
                card->body()->addWidget(r);
            }
        });

    auto* keys = new SettingsCard(trDataInventory("API keys"), QStringLiteral("dialog-password"), page);
    column->addWidget(keys);
    // API providers only; one without a key id shows so and takes no part in the check.
    std::vector<Provider> apiProviders;
    if (services.store)
        for (const auto& p : services.store->providers())
            if (p.kind == ProviderKind::api) apiProviders.push_back(p);
    if (apiProviders.empty()) {
        auto* none = settingsCaption(settings::noProvidersText(), keys);
        none->setObjectName(QStringLiteral("data-inventory-no-providers"));
        keys->body()->addWidget(none);
    }
    std::vector<QPointer<QLabel>> statusLabels;
    std::vector<std::string> ids;
    for (const auto& p : apiProviders) {
        const QString detail = settings::keyIdText(p.vaultKey) + QLatin1Char('\n') +
                               settings::keyStatusText(p.vaultKey.has_value(), false);
        auto* row = new SettingsKeyValueRow(QString::fromStdString(p.displayName), detail, keys);
        row->setObjectName(QStringLiteral("data-inventory-api-key"));
        keys->body()->addWidget(row);
        if (!p.vaultKey) continue;
        auto labels = row->findChildren<QLabel*>();
        statusLabels.emplace_back(labels.isEmpty() ? nullptr : labels.back());
        ids.push_back(*p.vaultKey);
    }
    if (!ids.empty()) {
        // One key at a time, off the GUI thread; only presence comes back.
        runOffGuiThread("API key presence", [ids, statusLabels] {
            for (std::size_t i = 0; i < ids.size(); ++i) {
                bool present = false;
                try {
                    present = KeychainVault::read(ids[i]).has_value();
                } catch (...) {
                }
                QPointer<QLabel> label = statusLabels[i];
                const QString keyId = QString::fromStdString(ids[i]);
                postToGuiThread([label, present, keyId] {
                    if (label) label->setText(keyId + QLatin1Char('\n') + settings::keyStatusText(true, present));
                });
            }
        });
    }

    auto* reads = new SettingsCard(trDataInventory("Read, not stored"), QStringLiteral("document-open"), page);
    column->addWidget(reads);
    for (const auto& row : settings::readRows()) reads->body()->addWidget(new SettingsKeyValueRow(row.title, row.detail, reads));

    auto* hosts = new SettingsCard(trDataInventory("Hosts contacted"), QStringLiteral("network-workgroup"), page);
    hosts->setObjectName(QStringLiteral("data-inventory-hosts"));
    column->addWidget(hosts);
    hosts->body()->addWidget(settingsCaption(trDataInventory("Every host Corvane connects to, with what it is contacted for. No "
                                                             "model inference endpoint is ever called."),
                                             hosts));
    for (const auto& row : settings::contactedHostRows(settings::ContactedAddresses::current())) {
        auto* r = new SettingsKeyValueRow(row.title, row.detail, hosts);
        r->setObjectName(QStringLiteral("data-inventory-host"));
        hosts->body()->addWidget(r);
    }
    column->addStretch(1);
    return scroll;
}

}  // namespace corvane
