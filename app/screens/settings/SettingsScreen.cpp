#include "app/screens/settings/SettingsScreen.h"

#include "app/Autostart.h"
#include "app/relay/CloudSnapshotPublisher.h"
#include "app/diagnostics/DiagnosticsLogWindow.h"
#include "app/screens/settings/ConnectionLogSheet.h"
#include "app/screens/settings/DiagnosticsSettingsPage.h"
#include "app/screens/settings/PhoneCompanionCard.h"
#include "app/screens/settings/PrivacySettingsPage.h"
#include "app/screens/settings/SettingsAlertsSection.h"
#include "shared/kitwidgets/SliderWheelGuard.h"
#include "app/screens/settings/SyncSharePanel.h"
#include "app/screens/settings/WidgetGlanceCard.h"
#include "app/services/ShellServices.h"
#include "app/sync/SyncHostNames.h"
#include "app/sync/SyncDaemonController.h"
#include "platform/base/notification_center.h"
#include "shared/kit/VisualKit.h"
#include "shared/kitwidgets/SettingsKit.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/relay/CloudSnapshotRelayConfig.h"
#include "shared/settings/SettingsPresentation.h"
#include "shared/shell/OffGuiThread.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleValidator>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {
using S = SettingsSectionID;

QString text(const char* english) { return QCoreApplication::translate("SettingsScreen", english); }

QLabel* caption(const QString& s, QWidget* parent) {
    auto* l = new QLabel(s, parent);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    l->setFont(f);
    l->setForegroundRole(QPalette::PlaceholderText);
    return l;
}

// A titled card of the settings pages.
QFrame* card(const QString& title, QWidget* parent, QVBoxLayout** body) {
    auto* c = new QFrame(parent);
    c->setObjectName(QStringLiteral("settings-card"));
    c->setStyleSheet(QStringLiteral("QFrame#settings-card { background: palette(base); border-radius: 10px; }"));
    auto* l = new QVBoxLayout(c);
    l->setContentsMargins(14, 12, 14, 12);
    l->setSpacing(8);
    auto* heading = new QLabel(title, c);
    QFont f = heading->font();
    f.setWeight(QFont::DemiBold);
    heading->setFont(f);
    l->addWidget(heading);
    *body = l;
    return c;
}

// A switch with its explanation underneath.
QCheckBox* toggle(const QString& title, const QString& explanation, QVBoxLayout* into, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    into->addWidget(box);
    if (!explanation.isEmpty()) into->addWidget(caption(explanation, parent));
    return box;
}

// A stepped slider over [spec.minimum, spec.maximum] with its value text.
QSlider* slider(const QString& title, const MenuBarGlanceSettings::SliderSpec& spec, double value,
                std::function<QString(double)> valueText, std::function<void(double)> write, QVBoxLayout* into,
                QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(title, parent));
    auto* s = new QSlider(Qt::Horizontal, parent);
    SliderWheelGuard::install(s);
    const int steps = static_cast<int>(std::lround((spec.maximum - spec.minimum) / spec.step));
    s->setRange(0, steps);
    s->setValue(static_cast<int>(std::lround((value - spec.minimum) / spec.step)));
    auto* shown = new QLabel(valueText(value), parent);
    shown->setMinimumWidth(40);
    QObject::connect(s, &QSlider::valueChanged, parent, [spec, shown, valueText, write](int step) {
        const double v = spec.minimum + step * spec.step;
        shown->setText(valueText(v));
        write(v);
    });
    row->addWidget(s, 1);
    row->addWidget(shown);
    into->addLayout(row);
    return s;
}

// --- Connection & source -------------------------------------------------

QWidget* connectionPage(const ScreenServices& services, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    if (services.syncDaemon) column->addWidget(new SyncSharePanel(*services.syncDaemon, page));

    QVBoxLayout* body = nullptr;
    column->addWidget(card(text("Paired devices"), page, &body));
    body->addWidget(caption(text("On this computer"), page));
    auto* background = toggle(text("Sync after quitting Corvane"),
                              text("Keep sending new usage to paired phones while this computer is awake and you are "
                                   "signed in. Starts within a minute after quitting and at login. An asleep or "
                                   "powered-off computer cannot publish new data."),
                              body, page);
    background->setObjectName(QStringLiteral("settings-background-sync"));
    auto* backgroundNote = caption(QString(), page);
    backgroundNote->setObjectName(QStringLiteral("settings-background-sync-note"));
    backgroundNote->hide();
    body->addWidget(backgroundNote);

    // The systemd manager can take its time: ask it off the main thread and
    // show what it reports, not what was asked.
    QPointer<QCheckBox> guard(background);
    auto applyStatus = [guard](LoginItemStatus status) {
        if (!guard) return;
        QSignalBlocker block(guard.data());
        guard->setChecked(status == LoginItemStatus::enabled);
    };
    auto refreshStatus = [applyStatus](std::function<void()> then) {
        runOffGuiThread(
            "background agent status", nullptr, [] { return BackgroundPublisherAgent::status(); },
            [applyStatus, then](LoginItemStatus status) {
                applyStatus(status);
                if (then) then();
            });
    };
    refreshStatus({});
    QObject::connect(background, &QCheckBox::toggled, page, [guard, backgroundNote, refreshStatus](bool on) {
        guard->setEnabled(false);
        runOffGuiThread(
            "background agent switch", nullptr,
            [on] { return !BackgroundPublisherAgent::setEnabled(on).has_value(); },  // empty on success
            [guard, backgroundNote, refreshStatus, on](bool ok) {
                if (!guard) return;
                if (!ok) {
                    // Back to what it showed before the change was asked.
                    QSignalBlocker block(guard.data());
                    guard->setChecked(!on);
                    backgroundNote->setText(ConnectionSettings::backgroundSyncFailureNote());
                    backgroundNote->show();
                    guard->setEnabled(true);
                    return;
                }
                backgroundNote->hide();
                refreshStatus([guard] {
                    if (guard) guard->setEnabled(true);
                });
            });
    });

    auto* relaySwitch = toggle(text("Encrypted off-LAN relay"),
                               text("On by default and the only off-LAN sync route. Turn this off for LAN-only sync. "
                                    "When on, the server receives an encrypted snapshot that Corvane cannot read, plus "
                                    "the account identifier and desktop fingerprint needed to route it."),
                               body, page);
    relaySwitch->setObjectName(QStringLiteral("settings-relay"));
    relaySwitch->setChecked(relay::CloudSnapshotRelayConfig::relayEnabled());
    RelayPublisher* publisher = services.relayPublisher;
    QObject::connect(relaySwitch, &QCheckBox::toggled, page, [relaySwitch, publisher](bool on) {
        relay::CloudSnapshotRelayConfig::setRelayEnabled(on);
        if (publisher) {
            if (on) publisher->start();
            else publisher->stop();
        }
        // An environment override decides what the switch shows.
        QSignalBlocker block(relaySwitch);
        relaySwitch->setChecked(relay::CloudSnapshotRelayConfig::relayEnabled());
    });

    auto* line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    body->addWidget(line);
    auto* devices = caption(QString(), page);
    devices->setObjectName(QStringLiteral("settings-paired-devices"));
    body->addWidget(devices);
    if (auto* daemon = services.syncDaemon) {
        auto update = [devices, daemon] {
            const auto& s = daemon->status();
            devices->setText(ConnectionSettings::pairedDevicesLine(
                s.pairedDeviceCount, static_cast<std::int64_t>(s.lastDeviceFetchAt), QDateTime::currentDateTimeUtc()));
        };
        update();
        QObject::connect(daemon, &sync::SyncDaemonController::statusChanged, devices, update);
    } else {
        devices->setText(ConnectionSettings::pairedDevicesLine(0, 0, QDateTime::currentDateTimeUtc()));
    }
    // What the last publication could not carry, as the publisher recorded it.
    if (auto* cloud = dynamic_cast<relay::CloudSnapshotPublisher*>(publisher)) {
        auto* notice = caption(QString(), page);
        notice->setObjectName(QStringLiteral("settings-relay-carrier-limitation"));
        body->addWidget(notice);
        auto update = [notice, cloud] {
            const auto& limitation = cloud->carrierLimitation();
            notice->setVisible(limitation.has_value());
            if (!limitation) return;
            const bool partial = std::holds_alternative<relay::RelayCarrierLimitation::Partial>(limitation->value);
            notice->setText(ConnectionSettings::carrierLimitationText(
                partial ? ConnectionSettings::CarrierLimitation::partial
                        : ConnectionSettings::CarrierLimitation::withoutMobileSnapshot));
            notice->setAccessibleName(notice->text());
        };
        update();
        QObject::connect(cloud, &relay::CloudSnapshotPublisher::stateChanged, notice, update);
    }
    column->addWidget(new PhoneCompanionCard(page));
    return page;
}

// --- Data, history & refresh ---------------------------------------------

QWidget* dataPage(const ScreenServices& services, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    QVBoxLayout* body = nullptr;
    column->addWidget(card(QStringLiteral("Refresh interval"), page, &body));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(text("Interval"), page));
    auto* picker = new QComboBox(page);
    SliderWheelGuard::install(picker);  // the page scrolls over it
    picker->setObjectName(QStringLiteral("settings-refresh-interval-picker"));
    for (const auto& c : DataSettings::intervalChoices()) picker->addItem(c.title, c.minutes);
    picker->setPlaceholderText(text("Select"));
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    const QString key = QString::fromLatin1(DataSettings::refreshIntervalKey);
    const double stored = defaults.doubleValue(key, DataSettings::defaultRefreshIntervalMin);
    picker->setCurrentIndex(DataSettings::choiceIndex(stored).value_or(-1));
    row->addWidget(picker);
    row->addStretch(1);
    body->addLayout(row);
    body->addWidget(caption(text("How often the menu bar pulls fresh data. API providers refresh only when their "
                                 "cached snapshot is older than this interval."),
                            page));
    QObject::connect(picker, &QComboBox::activated, page, [picker, page, key](int index) {
        auto d = CorvaneStorageContext::current().standardDefaults();
        const double minutes = picker->itemData(index).toDouble();
        if (d.contains(key) && d.doubleValue(key, -1) == minutes) return;  // the same choice changes nothing
        d.setDouble(key, minutes);
        platform::NotificationCenter::defaultCenter().post(kCorvaneRefreshIntervalChanged);
        const QString ackKey = QString::fromLatin1(DataSettings::fastRefreshNoteAcknowledgedKey);
        if (!DataSettings::showsFastRefreshNote(minutes, d.boolValue(ackKey, false))) return;
        auto* note = new QMessageBox(QMessageBox::Information, text("Faster refresh"),
                                     text("Faster refresh polls the claude.ai and Codex session-based connectors more "
                                          "often, which can slightly raise the risk of being logged out or "
                                          "rate-limited. Official API-key providers (Anthropic Admin, OpenAI, "
                                          "OpenRouter) aren't affected."),
                                     QMessageBox::NoButton, page);
        note->setObjectName(QStringLiteral("settings-fast-refresh-note"));
        note->addButton(text("Got it"), QMessageBox::AcceptRole);
        note->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(note, &QMessageBox::accepted, page, [ackKey] {
            CorvaneStorageContext::current().standardDefaults().setBool(ackKey, true);
        });
        note->open();
    });

    if (auto* store = services.store) {
        column->addWidget(card(QStringLiteral("Budget monitoring"), page, &body));
        body->addWidget(caption(text("This computer is the source of truth for budget vs cost mode. Paired phones "
                                     "mirror this setting as read-only data."),
                                page));
        auto* budget = new QCheckBox(text("Budget monitoring"), page);
        budget->setObjectName(QStringLiteral("settings-budget-monitoring"));
        budget->setChecked(store->budgetMonitoringEnabled());
        body->addWidget(budget);
        auto* explanation = caption(QString(), page);
        explanation->setObjectName(QStringLiteral("settings-budget-explanation"));
        body->addWidget(explanation);
        auto* targetRow = new QHBoxLayout;
        targetRow->addWidget(new QLabel(text("Monthly target"), page));
        targetRow->addStretch(1);
        auto* target = new QLineEdit(page);
        target->setObjectName(QStringLiteral("settings-budget-target"));
        target->setPlaceholderText(QStringLiteral("0"));
        target->setFixedWidth(100);
        target->setAlignment(Qt::AlignRight);
        target->setText(DataSettings::budgetTargetText(store->monthlyBudgetUSD()));
        targetRow->addWidget(target);
        targetRow->addWidget(new QLabel(text("USD / month"), page));
        body->addLayout(targetRow);
        body->addWidget(caption(text("Used with the toggle above on this computer, in desktop widgets, and in the "
                                     "mirrored snapshots sent to paired phones. Subscriptions are fixed monthly costs; "
                                     "API spend uses provider cost data."),
                                page));
        auto explain = [explanation, store] {
            explanation->setText(DataSettings::budgetExplanation(store->budgetMonitoringEnabled(), store->monthlyBudgetUSD()));
        };
        explain();
        QObject::connect(budget, &QCheckBox::toggled, page, [store](bool on) { store->setBudgetMonitoringEnabled(on); });
        QObject::connect(target, &QLineEdit::editingFinished, page, [target, store] {
            bool ok = false;
            const double v = QLocale().toDouble(target->text(), &ok);
            if (ok) store->setMonthlyBudgetUSD(v);
            target->setText(DataSettings::budgetTargetText(store->monthlyBudgetUSD()));
        });
        QObject::connect(store, &ProviderStore::budgetMonitoringEnabledChanged, explanation, explain);
        QObject::connect(store, &ProviderStore::monthlyBudgetUSDChanged, explanation, explain);
    }
    return page;
}

// --- Glance surfaces: the menu-bar card ----------------------------------

QWidget* glancePage(const ScreenServices& services, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // Both cards open the same window picker.
    auto* widgets = new WidgetGlanceCard(services.sortPreferences, page);
    MenuBarPreferences* prefs = services.menuBar;
    if (!prefs) {
        column->addWidget(widgets);
        return page;
    }
    using namespace MenuBarGlanceSettings;

    QVBoxLayout* body = nullptr;
    column->addWidget(card(text("Menu bar display"), page, &body));
    body->addWidget(caption(text("These controls affect only the menu bar on this computer."), page));
    auto* windowsRow = new SettingsDisclosureRow(text("Visible windows and order"),
                                                 text("The menu bar shows the first three visible windows."),
                                                 QStringLiteral("view-list-details"), QString(),
                                                 [widgets] { widgets->presentWindowPicker(); }, page);
    windowsRow->setObjectName(QStringLiteral("settings-menubar-windows-row"));
    body->addWidget(windowsRow);

    auto* chipsHeading = new QLabel(text("Additional metrics in rotation"), page);
    body->addWidget(chipsHeading);
    for (auto chip : menubar_system_chip::allCases()) {
        auto* box = new QCheckBox(text(menubar_system_chip::label(chip).c_str()), page);
        box->setObjectName(QStringLiteral("settings-chip-") + QString::fromStdString(menubar_system_chip::rawValue(chip)));
        const auto& chips = prefs->systemChips();
        box->setChecked(std::find(chips.begin(), chips.end(), chip) != chips.end());
        QObject::connect(box, &QCheckBox::toggled, page, [prefs, chip] { prefs->toggleSystemChip(chip); });
        body->addWidget(box);
    }

    auto* cycling = new QCheckBox(text("Cycling: rotate between pinned windows + chips"), page);
    cycling->setChecked(prefs->cyclingEnabled());
    body->addWidget(cycling);
    auto* cyclingBlock = new QWidget(page);
    auto* cyclingLayout = new QVBoxLayout(cyclingBlock);
    cyclingLayout->setContentsMargins(0, 0, 0, 0);
    slider(text("Interval"), cyclingInterval, prefs->cyclingIntervalSec(), secondsValueText,
           [prefs](double v) { prefs->setCyclingIntervalSec(v); }, cyclingLayout, cyclingBlock);
    auto* rotation = caption(QString(), cyclingBlock);
    rotation->setObjectName(QStringLiteral("settings-rotation-status"));
    cyclingLayout->addWidget(rotation);
    body->addWidget(cyclingBlock);

    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(new QLabel(text("Format"), page));
    auto* format = new QComboBox(page);
    format->setObjectName(QStringLiteral("settings-menubar-format"));
    SliderWheelGuard::install(format);  // the page scrolls over it
    for (auto f : menubar_format::allCases()) format->addItem(text(menubar_format::label(f).c_str()), static_cast<int>(f));
    format->setCurrentIndex(format->findData(static_cast<int>(prefs->format())));
    formatRow->addWidget(format);
    formatRow->addStretch(1);
    body->addLayout(formatRow);

    // Visible providers, collapsed at first.
    auto* providersToggle = new QPushButton(text("Visible providers"), page);
    providersToggle->setObjectName(QStringLiteral("settings-visible-providers"));
    providersToggle->setCheckable(true);
    providersToggle->setFlat(true);
    body->addWidget(providersToggle, 0, Qt::AlignLeft);
    auto* providersBlock = new QWidget(page);
    auto* providersLayout = new QVBoxLayout(providersBlock);
    providersLayout->setContentsMargins(16, 0, 0, 0);
    if (ProviderStore* store = services.store) {
        for (const auto& provider : store->providers()) {
            auto* box = new QCheckBox(QString::fromStdString(provider.displayName), providersBlock);
            box->setAccessibleName(box->text());
            const std::string slug = provider.slug;
            box->setChecked(!prefs->hiddenProviderSlugs().count(slug));
            QObject::connect(box, &QCheckBox::toggled, providersBlock, [prefs, slug](bool shown) {
                auto hidden = prefs->hiddenProviderSlugs();
                if (shown) hidden.erase(slug);
                else hidden.insert(slug);
                prefs->setHiddenProviderSlugs(std::move(hidden));
            });
            providersLayout->addWidget(box);
        }
    }
    providersLayout->addWidget(
        caption(text("Hidden providers never appear in the menu bar or its dropdown, regardless of pinning."),
                providersBlock));
    providersBlock->hide();
    body->addWidget(providersBlock);
    QObject::connect(providersToggle, &QPushButton::toggled, providersBlock, &QWidget::setVisible);

    auto* themeRow = new QHBoxLayout;
    themeRow->addWidget(new QLabel(text("Color theme"), page));
    auto* theme = new QComboBox(page);
    SliderWheelGuard::install(theme);  // the page scrolls over it
    theme->setObjectName(QStringLiteral("settings-color-theme"));
    for (auto t : menubar_color_theme::allCases())
        theme->addItem(text(menubar_color_theme::label(t).c_str()), static_cast<int>(t));
    theme->setCurrentIndex(theme->findData(static_cast<int>(prefs->colorTheme())));
    themeRow->addWidget(theme);
    themeRow->addStretch(1);
    body->addLayout(themeRow);
    body->addWidget(caption(text("Affects the colored dot in every menu-bar format. Monochrome is good for users who "
                                 "find the traffic-light noisy."),
                            page));
    QObject::connect(theme, &QComboBox::activated, page, [prefs, theme](int i) {
        prefs->setColorTheme(static_cast<MenuBarColorTheme>(theme->itemData(i).toInt()));
    });
    auto* compact = toggle(text("Compact dots mode"),
                           text("Show up to 5 colored dots — one per pinned window — instead of any text. Only active "
                                "when at least one window is pinned."),
                           body, page);
    compact->setChecked(prefs->compactDotsEnabled());
    QObject::connect(compact, &QCheckBox::toggled, page, [prefs](bool on) { prefs->setCompactDotsEnabled(on); });

    auto* editor = new QWidget(page);
    editor->setObjectName(QStringLiteral("settings-template-editor"));
    auto* editorLayout = new QVBoxLayout(editor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->addWidget(new QLabel(text("Custom template"), editor));
    auto* templ = new QLineEdit(QString::fromStdString(prefs->customTemplate()), editor);
    templ->setPlaceholderText(QStringLiteral("e.g. ${slug} ${pct}%"));
    editorLayout->addWidget(templ);
    editorLayout->addWidget(caption(QStringLiteral("Placeholders: ${slug}, ${pct}, ${current}, ${limit}, ${remaining}, "
                                                   "${window}, ${days_left}"),
                                    editor));
    auto* preview = caption(QString(), editor);
    preview->setObjectName(QStringLiteral("settings-template-preview"));
    preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editorLayout->addWidget(preview);
    body->addWidget(editor);
    QObject::connect(templ, &QLineEdit::textEdited, page, [prefs](const QString& t) { prefs->setCustomTemplate(t.toStdString()); });
    QObject::connect(format, &QComboBox::activated, page, [prefs, format](int i) {
        prefs->setFormat(static_cast<MenuBarFormat>(format->itemData(i).toInt()));
    });

    auto* autoSwitch = new QCheckBox(text("Auto-switch when any window > threshold"), page);
    autoSwitch->setChecked(prefs->conditionalAutoSwitch());
    body->addWidget(autoSwitch);
    auto* thresholdBlock = new QWidget(page);
    auto* thresholdLayout = new QVBoxLayout(thresholdBlock);
    thresholdLayout->setContentsMargins(0, 0, 0, 0);
    slider(text("Threshold"), conditionalThreshold, prefs->conditionalThreshold(), percentValueText,
           [prefs](double v) { prefs->setConditionalThreshold(v); }, thresholdLayout, thresholdBlock);
    body->addWidget(thresholdBlock);
    body->addWidget(new QLabel(text("Color thresholds"), page));
    slider(text("Green until"), greenUntil, prefs->coloringGreenUntil(), percentValueText,
           [prefs](double v) { prefs->setColoringGreenUntil(v); }, body, page);
    slider(text("Orange until"), orangeUntil, prefs->coloringOrangeUntil(), percentValueText,
           [prefs](double v) { prefs->setColoringOrangeUntil(v); }, body, page);

    QObject::connect(cycling, &QCheckBox::toggled, page, [prefs](bool on) { prefs->setCyclingEnabled(on); });
    QObject::connect(autoSwitch, &QCheckBox::toggled, page, [prefs](bool on) { prefs->setConditionalAutoSwitch(on); });
    auto sync = [prefs, cyclingBlock, rotation, editor, preview, thresholdBlock] {
        cyclingBlock->setVisible(prefs->cyclingEnabled());
        const auto status = rotationStatus(prefs->cyclingItemCount(), prefs->cyclingIntervalSec());
        rotation->setText(status.text);
        rotation->setStyleSheet(status.warning ? QStringLiteral("color: #d9822b;") : QString());
        editor->setVisible(prefs->format() == MenuBarFormat::customTemplate);
        preview->setText(templatePreview(QString::fromStdString(prefs->customTemplate())));
        thresholdBlock->setVisible(prefs->conditionalAutoSwitch());
    };
    sync();
    QObject::connect(prefs, &MenuBarPreferences::changed, page, sync);
    column->addWidget(widgets);
    return page;
}

// --- Privacy ---------------------------------------------------------------

QWidget* privacyPage(const ScreenServices& services, QWidget* parent) {
    return new PrivacySettingsPage(services, parent);
}

}  // namespace

SettingsView::SettingsView(const ScreenServices& services, std::optional<QString> initialSection, QWidget* parent)
    : QWidget(parent), services_(services) {
    setObjectName(QStringLiteral("settings-screen"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(split);

    sidebar_ = new QListWidget(split);
    sidebar_->setObjectName(QStringLiteral("settings-sidebar"));
    sidebar_->setMinimumWidth(190);
    sidebar_->setMaximumWidth(260);
    sidebar_->setIconSize(QSize(20, 20));
    sidebar_->setSpacing(2);
    sidebar_->setWordWrap(true);
    sidebar_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (auto s : SettingsSections::sidebarSections()) {
        auto* item = new QListWidgetItem(QIcon::fromTheme(SettingsSections::iconName(s)),
                                         SettingsSections::title(s) + '\n' + SettingsSections::subtitle(s), sidebar_);
        item->setData(Qt::UserRole, static_cast<int>(s));
        item->setData(Qt::AccessibleDescriptionRole, SettingsSections::identifier(s));
        item->setSizeHint(QSize(200, 52));
    }

    detail_ = new QScrollArea(split);
    detail_->setObjectName(QStringLiteral("settings-detail"));
    detail_->setWidgetResizable(true);
    detail_->setFrameShape(QFrame::NoFrame);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 800});

    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) showSection(SettingsSections::sidebarSections()[static_cast<std::size_t>(row)]);
    });
    select(SettingsSections::initialSection(initialSection));
}

void SettingsView::select(SettingsSectionID section) {
    const auto& listed = SettingsSections::sidebarSections();
    const auto it = std::find(listed.begin(), listed.end(), section);
    if (it == listed.end()) return;
    const int row = static_cast<int>(it - listed.begin());
    if (sidebar_->currentRow() == row) showSection(section);
    else sidebar_->setCurrentRow(row);
}

void SettingsView::showSection(SettingsSectionID section) {
    selected_ = section;
    // Built afresh, so a page's state ends when another is chosen.
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* block = new QWidget(holder);
    block->setObjectName(QStringLiteral("settings-content-block"));
    block->setMaximumWidth(kMaxContentWidth);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto* title = new QLabel(SettingsSections::title(section), block);
    title->setObjectName(QStringLiteral("settings-section-title"));
    QFont f = title->font();
    f.setWeight(QFont::DemiBold);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    title->setFont(f);
    column->addWidget(title);
    auto* subtitle = caption(SettingsSections::subtitle(section), block);
    subtitle->setObjectName(QStringLiteral("settings-section-subtitle"));
    column->addWidget(subtitle);
    column->addWidget(buildPage(section, block));
    column->addStretch(1);
    // Up to 820 px wide at the top-leading corner; beyond that the rest stays empty.
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(block, 1000);
    row->addStretch(1);
    detail_->setWidget(holder);
}

QWidget* SettingsView::buildPage(SettingsSectionID section, QWidget* parent) {
    switch (section) {
        case S::connectionAndSource: return connectionPage(services_, parent);
        case S::glanceSurfaces: return glancePage(services_, parent);
        case S::alertsAndDigests:
            return new SettingsAlertsSection(
                {.store = services_.store,
                 .notifications = services_.notifications,
                 .dailySummary = services_.dailySummary,
                 .rules = {.withdrawMuted = services_.withdrawMutedReminders}},
                parent);
        case S::dataHistoryAndRefresh: return dataPage(services_, parent);
        case S::privacy: return privacyPage(services_, parent);
        case S::diagnosticsAndAbout: return new DiagnosticsSettingsPage(services_, parent);
        case S::appearanceAndLayout: break;
    }
    return new QWidget(parent);
}

QWidget* makeSettingsScreen(const ScreenServices& services, QWidget* parent) {
    return new SettingsView(services, std::nullopt, parent);
}

}  // namespace corvane

#include "moc_SettingsScreen.cpp"
