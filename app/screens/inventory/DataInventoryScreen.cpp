/*
 * Builds the scrolling page that tells the user what the program reads, writes, contacts and keeps
 * in the keyring. Its statements and its storage and host rows are made before the page is
 * returned; two answers arrive later from work off the GUI thread. One is the presence of the
 * providers' keys, handed to ApiKeyRows, and the other is the list of keyring items, which
 * replaces a placeholder label. Both callbacks hold QPointers to the widgets they fill. ApiKeyRows
 * keeps the last presence result, so a change in the provider store redraws its rows without
 * asking the keyring again.
 */
#include "app/screens/inventory/DataInventoryScreen.h"

#include "app/Autostart.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/kitwidgets/InPlace.h"
#include "shared/kitwidgets/SettingsKit.h"
#include "shared/overview/OverviewFigures.h"
#include "shared/providers/ProviderConnectionRouting.h"
#include "shared/settings/DataInventory.h"
#include "shared/shell/KeychainVault.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/shell/ShellStorage.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>

#include "shared/kitwidgets/InlineMarkdown.h"
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace corvane {
namespace {
// The functions here belong to no QObject class and so have no tr() of their own; strings of this
// page are looked up under the context "DataInventory".
QString trDataInventory(const char* english) { return QCoreApplication::translate("DataInventory", english); }

// "•" then the sentence, both secondary; the sentence is inline Markdown.
QWidget* bullet(const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("data-inventory-bullet"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* mark = settingsCaption(QStringLiteral("\u2022"), row);
    layout->addWidget(mark, 0, Qt::AlignTop);
    // Created empty because setInlineMarkdown supplies the text. It must stay the last label made
    // in the row: ApiKeyRows::rebuild() finds the sentence as the last QLabel child.
    auto* sentence = settingsCaption(QString(), row);
    kit::setInlineMarkdown(sentence, text);
    // Mouse selection lets the text be copied without making the label a Tab stop.
    sentence->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(sentence, 1);
    return row;
}

// "Technical endpoints": collapsed whenever the page is built.
// Named with its card's title: two cards have such a group.
QWidget* endpointsGroup(const settings::InventoryBullet& group, const QString& cardTitle, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("data-inventory-endpoints"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* toggle = new QToolButton(box);
    toggle->setObjectName(QStringLiteral("data-inventory-endpoints-toggle"));
    toggle->setText(group.text);
    // Both values go in with one arg() call, so a "%1" or "%2" inside the group's text or the
    // card's title is not taken for a placeholder.
    toggle->setAccessibleName(trDataInventory("%1 (%2)").arg(group.text, cardTitle));
    toggle->setCheckable(true);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    layout->addWidget(toggle, 0, Qt::AlignLeft);
    auto* items = new QWidget(box);
    items->setObjectName(QStringLiteral("data-inventory-endpoints-items"));
    auto* itemsLayout = new QVBoxLayout(items);
    itemsLayout->setContentsMargins(16, 0, 0, 0);
    itemsLayout->setSpacing(4);
    // The endpoint bullets are all built now, even though they start hidden; opening the group
    // only changes visibility.
    for (const auto& endpoint : group.endpoints) itemsLayout->addWidget(bullet(endpoint, items));
    // Hidden to match the toggle's first state, unchecked with a right arrow. No toggled signal
    // has fired yet that would bring the two into line.
    items->hide();
    layout->addWidget(items);
    in_place::setOwnWiring(toggle);
    // The arrow and the visibility change together from the one checked state: checked gives a
    // down arrow and visible items, unchecked a right arrow and hidden ones. With items as the
    // context object, the connection ends when items is destroyed.
    QObject::connect(toggle, &QToolButton::toggled, items, [toggle, items](bool open) {
        toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        items->setVisible(open);
    });
    return box;
}

// Turns one group of statements into a card, keeping the bullets in their given order. A bullet
// that is a group becomes a collapsible block, and the others become plain sentences.
SettingsCard* statementCard(const settings::InventoryCard& statements, const char* name, QWidget* parent) {
    auto* card = new SettingsCard(statements.title, QString(), parent);
    card->setObjectName(QString::fromLatin1(name));
    for (const auto& b : statements.bullets)
        card->body()->addWidget(b.isGroup() ? endpointsGroup(b, statements.title, card) : bullet(b.text, card));
    return card;
}

// Makes a card with one key and value row per entry, in the given order. All rows share rowName as
// object name, so that name finds the set, not a single row. With no entries the card has its
// title and an empty body.
SettingsCard* listCard(const QString& title, const QString& icon, const char* name, const char* rowName,
                       const std::vector<settings::InventoryRow>& rows, QWidget* parent) {
    auto* card = new SettingsCard(title, icon, parent);
    card->setObjectName(QString::fromLatin1(name));
    for (const auto& row : rows) {
        auto* r = new SettingsKeyValueRow(row.title, row.detail, card);
        r->setObjectName(QString::fromLatin1(rowName));
        card->body()->addWidget(r);
    }
    return card;
}

// The API providers of the store, one row each, rebuilt whenever the store's
// providers change; presence is what the last check found (none yet: not
// stored; a key the keyring would not read: why).
class ApiKeyRows final : public QWidget {
public:
    // The first rebuild() runs before any presence is known, so the rows appear at once and are
    // corrected later by setPresence(). A null store is accepted: nothing is connected and the
    // widget keeps showing the "no providers" sentence.
    ApiKeyRows(ProviderStore* store, QWidget* parent) : QWidget(parent), store_(store) {
        setObjectName(QStringLiteral("data-inventory-api-keys"));
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
        rebuild();
        if (store_) connect(store_, &ProviderStore::providersChanged, this, [this] { rebuild(); });
    }

    // Every provider's key id, whatever its kind, in the store's order.
    std::vector<std::string> keyIds() const {
        // Wider than what rebuild() draws, which is API providers only, so an id returned here may
        // have no row. Providers without a key id are skipped, and an id shared by two providers
        // is listed twice.
        std::vector<std::string> ids;
        if (store_)
            for (const auto& p : store_->providers())
                if (p.vaultKey) ids.push_back(*p.vaultKey);
        return ids;
    }

    void setPresence(provider_connection::Presence presence) {
        // The new result replaces the old one as a whole; nothing is merged. The redraw is needed
        // because row() reads presence_ only while a row is being built.
        presence_ = std::move(presence);
        rebuild();
    }

private:
    // Drawn afresh and laid over the rows shown.
    void rebuild() {
        // The new column is finished off screen, without a parent, before in_place::show() gets it
        // together with shown_, the rows now displayed.
        auto* rows = new QWidget;
        auto* column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // Counts rows drawn, not providers in the store: a store holding only providers of other
        // kinds still gets the "no providers" sentence.
        bool any = false;
        if (store_) {
            for (const auto& p : store_->providers()) {
                if (p.kind != ProviderKind::api) continue;
                any = true;
                column->addWidget(row(p, rows));
            }
        }
        if (!any) {
            auto* none = bullet(settings::noProvidersText(), rows);
            // bullet() creates two labels, the mark and then the sentence, so back() is the
            // sentence and the object name lands on the text rather than on the dot.
            none->findChildren<QLabel*>().back()->setObjectName(QStringLiteral("data-inventory-no-providers"));
            column->addWidget(none);
        }
        in_place::show(shown_, layout_, 0, rows);
    }

    QWidget* row(const Provider& p, QWidget* parent) {
        auto* row = new QWidget(parent);
        // The row is keyed by the provider's slug and not by its display name, which is only the
        // text shown.
        in_place::setKey(row, QString::fromStdString(p.slug));
        row->setObjectName(QStringLiteral("data-inventory-api-key"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(10);
        auto* key = new QLabel(row);
        key->setFixedWidth(18);
        key->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Green whatever the key says: it marks the row, not the presence.
        key->setPixmap(platform::Symbols::tintedIcon(QStringLiteral("key"), QColor(0x2e, 0x9e, 0x44)).pixmap(16, 16));
        layout->addWidget(key, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = new QLabel(QString::fromStdString(p.displayName), row);
        // QLabel would otherwise guess the format, and a display name containing something like
        // "<b>" would be rendered as markup instead of shown as written.
        name->setTextFormat(Qt::PlainText);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        texts->addWidget(name);
        // Three values describe the key: whether there is an id, whether it was found, and why it
        // could not be read. A provider without an id gives false, false and no reason. Before the
        // first check presence_ is empty, so a provider with an id has no reason to show either.
        const bool present = p.vaultKey && presence_.isStored(*p.vaultKey);
        std::optional<settings::KeyringReason> unreadable;
        if (p.vaultKey)
            if (const auto it = presence_.unreadable.find(*p.vaultKey); it != presence_.unreadable.end())
                unreadable = it->second;
        // One caption with two lines: the key id above, its status below.
        auto* detail = settingsCaption(settings::keyIdText(p.vaultKey) + QLatin1Char('\n') +
                                           settings::keyStatusText(p.vaultKey.has_value(), present, unreadable),
                                       row, true);
        texts->addWidget(detail);
        layout->addLayout(texts, 1);
        return row;
    }

    // Not owned, and may be null; keyIds(), rebuild() and the constructor each test it before use.
    ProviderStore* store_;
    QVBoxLayout* layout_;
    // A QPointer, so it turns null by itself if the displayed rows are destroyed elsewhere.
    QPointer<QWidget> shown_;
    provider_connection::Presence presence_;
};
}  // namespace

// Cards appear in the order they are added to column, so moving a block here moves it on the page.
// The returned scroll area belongs to parent, and the two background requests started here may
// finish after this function has returned.
QWidget* makeDataInventoryScreen(const ScreenServices& services, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    // No stop of its own: Tab goes to the controls in it, which scroll into view.
    kit::passTabThrough(scroll);
    scroll->setObjectName(QStringLiteral("data-inventory-screen"));
    scroll->setWidgetResizable(true);
    // With the bar permanently there, the text width does not change when late rows arrive or an
    // endpoint group opens, so wrapped sentences keep their line breaks.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    scroll->setWidget(page);

    // Taken once and used twice, for the statements here and for the list of hosts further down,
    // so both describe the same set of addresses.
    const auto addresses = settings::ContactedAddresses::current();
    const auto statements = settings::inventoryStatements(
        addresses, QString::fromStdString(shell_storage::crashFolder().string()));

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    auto* title = new QLabel(statements.title, page);
    title->setObjectName(QStringLiteral("data-inventory-title"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title);
    auto* intro = settingsCaption(statements.introduction, page);
    intro->setObjectName(QStringLiteral("data-inventory-intro"));
    header->addWidget(intro);
    column->addLayout(header);

    column->addWidget(statementCard(statements.noInferenceProxy, "data-inventory-no-inference-proxy", page));
    column->addWidget(statementCard(statements.principles, "data-inventory-principles", page));
    column->addWidget(statementCard(statements.localReads, "data-inventory-local-reads", page));
    column->addWidget(statementCard(statements.notSeen, "data-inventory-not-seen", page));

    // The API providers and whether each key is in the keyring.
    auto* keys = new SettingsCard(statements.keyringTitle, QString(), page);
    keys->setObjectName(QStringLiteral("data-inventory-keys"));
    auto* keyRows = new ApiKeyRows(services.store, keys);
    keys->body()->addWidget(keyRows);
    keys->body()->addWidget(bullet(statements.readAttributes, keys));
    column->addWidget(keys);
    // One key at a time, off the GUI thread; only presence comes back, and
    // all of it at once. Read again only when the page is built anew.
    if (const auto ids = keyRows->keyIds(); !ids.empty()) {
        // The ids are those of this moment. A provider added while the page is open gets a row
        // through providersChanged, but its key was not part of this request. If the rows are
        // destroyed before the answer comes, the QPointer is null and the answer is dropped.
        provider_connection::probeOffMain(
            {ids.begin(), ids.end()}, [](const std::string& id) { return KeychainVault::read(id); },
            [rows = QPointer<ApiKeyRows>(keyRows)](provider_connection::Presence presence) {
                if (rows) rows->setPresence(std::move(presence));
            });
    }

    // What the keyring holds for the program now, listed off the GUI thread
    // (names only; no secret is read), as delete-all would find it.
    auto* keyring = new SettingsCard(trDataInventory("Keyring"), QStringLiteral("dialog-password"), page);
    keyring->setObjectName(QStringLiteral("data-inventory-keyring"));
    column->addWidget(keyring);
    // Stands in the card until the listing returns, so the card is not blank in the meantime.
    auto* listing = new QLabel(trDataInventory("Listing the keyring…"), keyring);
    keyring->body()->addWidget(listing);
    runOffGuiThread(
        "keyring listing", keyring,
        [] {
            // Failures are turned into rows here, in the worker, so the callback has one path for
            // success and error. Passing nullopt keeps a failed listing distinct from an empty
            // keyring. The specific catch comes first because it can also pass on the keyring's
            // reason; after the general one it would not be reached.
            try {
                return settings::keyringRows(settings::storedKeyringItems(settings::vaultKeychain()));
            } catch (const KeychainVault::KeychainError& e) {
                return settings::keyringRows(std::nullopt, e.reason());
            } catch (...) {
                return settings::keyringRows(std::nullopt);
            }
        },
        [card = QPointer<SettingsCard>(keyring), listing = QPointer<QLabel>(listing)](auto rows) {
            // Deleting the placeholder also takes it out of the card's layout, so the rows start
            // where it stood. If the label is already gone, the pointer is null and the delete
            // does nothing.
            delete listing.data();
            for (const auto& row : rows) {
                auto* r = new SettingsKeyValueRow(row.title, row.detail, card);
                r->setObjectName(QStringLiteral("data-inventory-keyring-item"));
                card->body()->addWidget(r);
            }
        });

    column->addWidget(statementCard(statements.localWrites, "data-inventory-local-writes", page));
    // Every location the program writes, as delete-all would find it.
    auto plan = settings::LocalDataWipePlan::standard(CorvaneStorageContext::current(), {}, {});
    // Must be set before storageRows() reads the plan below, or the login items would be missing
    // from the list. The plan is used here only to produce rows; nothing is wiped.
    plan.loginItems = loginItemsToTurnOff();
    column->addWidget(listCard(trDataInventory("Stored on this computer"), QStringLiteral("drive-harddisk"),
                               "data-inventory-stored", "data-inventory-path", settings::storageRows(plan), page));

    column->addWidget(statementCard(statements.outbound, "data-inventory-outbound", page));
    auto* hosts = listCard(trDataInventory("Hosts contacted"), QStringLiteral("network-workgroup"),
                           "data-inventory-hosts", "data-inventory-host", settings::contactedHostRows(addresses), page);
    // listCard() has already filled the body, so the explanation is inserted at index 0;
    // addWidget() would put it below the last host.
    hosts->body()->insertWidget(0, settingsCaption(trDataInventory("Every host Corvane connects to, with what it is "
                                                                   "contacted for. No model inference endpoint is "
                                                                   "ever called."),
                                                   hosts));
    column->addWidget(hosts);

    auto* closing = new QVBoxLayout;
    closing->setSpacing(4);
    closing->setContentsMargins(0, 8, 0, 0);
    auto* version = settingsCaption(OverviewFigures::footerBuildLine(QCoreApplication::applicationVersion(),
                                                                     CorvaneStorageContext::bundleIdentifier()),
                                    page, true);
    version->setObjectName(QStringLiteral("data-inventory-version"));
    closing->addWidget(version);
    auto* note = settingsCaption(statements.closingNote, page);
    note->setObjectName(QStringLiteral("data-inventory-closing-note"));
    closing->addWidget(note);
    column->addLayout(closing);
    // Takes up the spare height when the window is taller than the content, so the cards stay
    // together at the top instead of being spread apart.
    column->addStretch(1);
    return scroll;
}

}  // namespace corvane
