// The diagnostics & about page and the widget card offscreen: the autostart
// entry in a temporary XDG_CONFIG_HOME, the core version arriving late, the
// disclosure reset, the maker's rows hidden while unset; the widget card over
// the isolated app-group suite with the reload signal counted on the test's
// own session bus, the preview and the picker sheet.

#include "app/MainWindow.h"
#include "app/UnofficialConnectorDisclosure.h"
#include "app/screens/settings/DiagnosticsSettingsPage.h"
#include "app/screens/settings/SettingsScreen.h"
#include "app/screens/settings/WidgetGlanceCard.h"
#include "app/screens/settings/tests/settings_test_support.h"
#include "platform/base/notification_center.h"
#include "platform/qt/widgethost/widget_host.h"
#include "shared/kitwidgets/SettingsKit.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"
#include "shared/surfaces/ProviderSortPreferenceStore.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QButtonGroup>
#include <QToolButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QWheelEvent>
#include <QSignalSpy>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

namespace corvane {
namespace {
namespace fs = std::filesystem;

using testing::application;
using testing::eventually;

// Gives a case its own config folder by pointing XDG_CONFIG_HOME at a temporary one, so the
// autostart entry the page writes lands there and not in the home of whoever runs the tests. The
// services stay default-made: the page gets no provider store or menu-bar preferences here.
class DiagnosticsPageTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        application();
        // The text is copied at once, because the pointer from getenv may stop being valid at the
        // setenv below. An unset variable leaves the optional empty, so TearDown can tell "was not
        // set" (unset again) from "was set to an empty string" (put back as empty).
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) savedConfig_ = old;
        config_ = makeTempDir("config");
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    void TearDown() override {
        if (savedConfig_) ::setenv("XDG_CONFIG_HOME", savedConfig_->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        IsolatedStorageTest::TearDown();
    }
    // Built from config_ and not asked of the page, so a changed folder or file name in the page's
    // code shows up as a failing case.
    fs::path entry() const { return config_ / "autostart" / "dev.fennory.corvane.desktop"; }
    // Answers the core version at once and leaves the maker's links empty. openURL is not set
    // here, so a case that clicks something which opens an address puts in its own recorder first.
    DiagnosticsSettingsPage::Options quickOptions() {
        DiagnosticsSettingsPage::Options o;
        o.coreVersion = [] { return std::string("9.9.9"); };
        o.links = DiagnosticsSettings::MakerLinks{};
        return o;
    }
    fs::path config_;
    std::optional<std::string> savedConfig_;
    ScreenServices services_;
};

// The number of startAtLoginStatusShown signals is the clock of this case: 1 after the first read,
// 2 after switching on, 3 after switching off, 4 after the failed write, 5 after the explicit
// refresh. Looking at the switch or the disk before the matching signal would race with the page's
// answer.
TEST_F(DiagnosticsPageTest, TheSwitchWritesAndRemovesTheAutostartEntry) {
    DiagnosticsSettingsPage page(services_, nullptr, quickOptions());
    // The spy is attached once the constructor has returned, so the first wait passes only if a
    // status arrives later, through the event loop.
    QSignalSpy shown(&page, &DiagnosticsSettingsPage::startAtLoginStatusShown);
    ASSERT_TRUE(eventually([&] { return shown.count() >= 1; }));
    auto* toggle = page.startAtLoginSwitch();
    EXPECT_FALSE(toggle->isOn());
    // isHidden() reads the widget's own hide flag, which works although this page is never shown;
    // isVisible() would be false here whatever the page had decided.
    EXPECT_TRUE(page.warningLabel()->parentWidget()->isHidden());

    // The inner button is clicked instead of setting a state, so the same path runs as for a
    // user's click.
    toggle->toggle()->click();
    ASSERT_TRUE(eventually([&] { return shown.count() >= 2; }));
    EXPECT_TRUE(fs::is_regular_file(entry()));
    EXPECT_TRUE(toggle->isOn()) << "the switch shows the entry that is there";
    std::ifstream in(entry());
    const std::string body((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(body.find("Exec="), std::string::npos);

    toggle->toggle()->click();
    ASSERT_TRUE(eventually([&] { return shown.count() >= 3; }));
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(toggle->isOn());

    // A file where the autostart folder belongs: the write fails.
    fs::remove_all(config_ / "autostart");
    // A plain file cannot have an entry below it, so the write fails for any user, root included.
    // Taking away write permission would not stop root.
    std::ofstream(config_ / "autostart") << "in the way";
    ASSERT_TRUE(fs::is_regular_file(config_ / "autostart"));
    toggle->toggle()->click();
    ASSERT_TRUE(eventually([&] { return shown.count() >= 4; }));
    EXPECT_FALSE(toggle->isOn()) << "back to the real state";
    EXPECT_FALSE(page.warningLabel()->parentWidget()->isHidden());
    EXPECT_TRUE(page.warningLabel()->text().contains(QStringLiteral("could not turn on")));
    // The failure stays when the status is read again.
    page.refreshStartAtLoginStatus();
    // The refresh reports a status of its own; without this wait the text would be checked before
    // that read had a chance to replace it.
    ASSERT_TRUE(eventually([&] { return shown.count() >= 5; }));
    EXPECT_TRUE(page.warningLabel()->text().contains(QStringLiteral("could not turn on")));
}

TEST_F(DiagnosticsPageTest, AnEntryThatCannotBeReadWarnsBeforeTheSwitchIsTouched) {
    fs::create_directories(entry().parent_path());
    // 70 * 1024 is 71,680 bytes. The unnamed stream closes at the end of the statement, so the
    // whole file is on disk before the page is made and reads it. The folder is created first
    // because ofstream makes no parent folders.
    std::ofstream(entry()) << std::string(70 * 1024, '#');  // past what the status read accepts
    // Declared before the page because the handler keeps a reference to it; locals are destroyed
    // in reverse order, so the list outlives the page.
    std::vector<QUrl> opened;
    auto options = quickOptions();
    options.openURL = [&](const QUrl& url) { opened.push_back(url); };
    DiagnosticsSettingsPage page(services_, nullptr, options);
    // Needed for the isVisible() check on the button below, which is true only when the button and
    // all its parents are shown.
    page.show();
    QSignalSpy shown(&page, &DiagnosticsSettingsPage::startAtLoginStatusShown);
    ASSERT_TRUE(eventually([&] { return shown.count() >= 1; }));
    EXPECT_FALSE(page.startAtLoginSwitch()->isOn());
    EXPECT_FALSE(page.warningLabel()->parentWidget()->isHidden());
    EXPECT_TRUE(page.warningLabel()->text().startsWith(QStringLiteral("Start at login is unavailable")));
    // The way to put it right: the folder the entry lives in, opened.
    auto* open = page.openAutostartFolderButton();
    ASSERT_TRUE(open->isVisible());
    EXPECT_EQ(open->text(), QStringLiteral("Open Autostart Folder"));
    open->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString((config_ / "autostart").string())));
    // Without the folder yet, it is made to be opened.
    fs::remove_all(config_ / "autostart");
    open->click();
    // Two in total: the missing folder was made and the click still went on to open it.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(fs::is_directory(config_ / "autostart"));
}

TEST_F(DiagnosticsPageTest, VersionsResetsLinksAndActions) {
    std::promise<std::string> answer;
    // Shared because the same options build two pages here. A plain future can be neither copied
    // into the options nor read a second time.
    auto version = answer.get_future().share();
    auto options = quickOptions();
    // get() blocks until the promise is set, so a page that called this on the test's own thread
    // while being built would never let the case reach set_value. The second page finds the value
    // already there.
    options.coreVersion = [version] { return version.get(); };
    std::vector<QUrl> opened;
    options.openURL = [&](const QUrl& url) { opened.push_back(url); };
    {
        // This page lives in a block of its own, so it is gone before the one with the maker's
        // addresses is made from the same options.
        DiagnosticsSettingsPage page(services_, nullptr, options);
        QSignalSpy arrived(&page, &DiagnosticsSettingsPage::coreVersionShown);
        EXPECT_EQ(page.coreVersionLabel()->text(), QStringLiteral("—")) << "until the core answers";
        answer.set_value("4.5.6");
        ASSERT_TRUE(eventually([&] { return arrived.count() == 1; }));
        EXPECT_EQ(page.coreVersionLabel()->text(), QStringLiteral("4.5.6"));
        EXPECT_TRUE(page.findChildren<QPushButton*>(QStringLiteral("settings-about-link")).isEmpty()) << "no addresses set";
        EXPECT_EQ(page.findChild<QPushButton*>(QStringLiteral("settings-send-feedback")), nullptr);
        EXPECT_EQ(page.findChild<QPushButton*>(QStringLiteral("settings-check-updates")), nullptr);
        bool notConfigured = false;
        // The sentence is looked for in all labels, so the case does not depend on which row
        // carries it.
        for (auto* l : page.findChildren<QLabel*>()) notConfigured |= l->text() == "Not configured for this build";
        EXPECT_TRUE(notConfigured);

        // Three acceptance keys, and one of another kind of setting.
        auto defaults = CorvaneStorageContext::current().standardDefaults();
        for (auto kind : allUnofficialConnectorKinds()) defaults.setBool(UnofficialConnectorDisclosureStore::key(kind), true);
        // This flag is the witness for both buttons below: the disclosure reset must not sweep it
        // away with the acceptance keys, and asking for the onboarding must post a request without
        // clearing it.
        defaults.setBool(QStringLiteral("corvane.onboarding.completed.v1"), true);
        int posted = 0;
        // Delivered on the posting thread, so the handler runs within the click and the count can
        // be read right after it, with no event loop turned in between.
        auto token = platform::NotificationCenter::defaultCenter().observe(
            kShowOnboardingRequested, platform::DeliveryThread::Posting, [&](const std::any&) { ++posted; });
        page.findChild<QPushButton*>(QStringLiteral("settings-reset-disclosures"))->click();
        defaults.sync();
        for (auto kind : allUnofficialConnectorKinds())
            EXPECT_FALSE(defaults.contains(UnofficialConnectorDisclosureStore::key(kind))) << rawValue(kind).toStdString();
        auto* message = page.findChild<QLabel*>(QStringLiteral("settings-disclosure-reset-message"));
        EXPECT_FALSE(message->isHidden());
        EXPECT_EQ(message->text(), QStringLiteral("Unofficial connector acknowledgements reset."));
        page.findChild<QPushButton*>(QStringLiteral("settings-show-onboarding"))->click();
        EXPECT_EQ(posted, 1);
        EXPECT_TRUE(defaults.boolValue(QStringLiteral("corvane.onboarding.completed.v1"), false)) << "left as it was";
    }
    options.links = DiagnosticsSettings::MakerLinks{QStringLiteral("https://maker.example/privacy"),
                                                    QStringLiteral("https://maker.example/terms"),
                                                    QStringLiteral("https://maker.example/support"),
                                                    QStringLiteral("hello@maker.example")};
    DiagnosticsSettingsPage page(services_, nullptr, options);
    const auto links = page.findChildren<QPushButton*>(QStringLiteral("settings-about-link"));
    // Four addresses give three link buttons; the fourth, the mail address, belongs to the
    // feedback button. The buttons come in the order of the fields (privacy, terms, support), so
    // links[1] below is the terms page.
    ASSERT_EQ(links.size(), 3);
    links[1]->click();
    page.findChild<QPushButton*>(QStringLiteral("settings-send-feedback"))->click();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://maker.example/terms")));
    // Only the scheme is compared, which leaves the subject and body of the mail free to change.
    EXPECT_EQ(opened[1].scheme(), QStringLiteral("mailto"));
}

// Counts the widget reload signal on the session bus; a marker sent after
// the action on the same connection arrives after every reload it caused.
class ReloadListener : public QObject {
    Q_OBJECT
public:
    int reloads = 0;
    // Never reset: settledReloads() compares it with the value it had before sending, so the
    // helper can be called again within one case.
    int markers = 0;
public slots:
    // QDBusConnection::connect takes its receiver as a SLOT() string, so these have to be real
    // slots known to moc. That is why the class has Q_OBJECT and the file includes its own .moc at
    // the end.
    void onReload() { ++reloads; }
    void onMarker() { ++markers; }
};

// Sets up what the glance page needs: stores over the isolated storage, and a listener that hears
// reload signals as another client of the bus would. Cases either build the whole SettingsView and
// count reloads with settledReloads(), or build a bare card and count in a local callback.
class GlanceCardTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        application();
        // A named connection apart from sessionBus(), so a signal really crosses the bus before it
        // is counted.
        bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "reload-listener"));
        ASSERT_TRUE(bus_->isConnected());
        using platform::WidgetHost;
        // The empty service name accepts the signal from any sender, since the sender's unique bus
        // name is not known beforehand.
        ASSERT_TRUE(bus_->connect(QString(), WidgetHost::objectPath, WidgetHost::interfaceName, WidgetHost::reloadSignal,
                                  &listener_, SLOT(onReload())));
        ASSERT_TRUE(bus_->connect(QString(), WidgetHost::objectPath, WidgetHost::interfaceName, "Marker", &listener_,
                                  SLOT(onMarker())));
        sort_ = ProviderSortPreferenceStore::create(CorvaneStorageContext::current());
        store_ = std::make_unique<ProviderStore>();
        // No providers means no snapshot to take windows from, which is why the cases with a full
        // view see the built-in catalogue of five windows.
        store_->setProviders({});
        // The menu-bar preferences get a folder of their own, so what one case sets, such as the
        // colour theme, does not reach another.
        menuBar_ = std::make_unique<MenuBarPreferences>(
            *platform::UserDefaults::open("menubar", QString::fromStdString(makeTempDir("menubar").string())));
        // The services hold plain pointers while the fixture keeps ownership. The views are locals
        // of the cases, so they are destroyed before the stores they point to.
        services_.store = store_.get();
        services_.menuBar = menuBar_.get();
        services_.sortPreferences = sort_.get();
    }
    void TearDown() override {
        // The handle goes first: Qt closes a named connection only when no QDBusConnection object
        // refers to it any more. The name is then free for the next SetUp.
        bus_.reset();
        QDBusConnection::disconnectFromBus("reload-listener");
        IsolatedStorageTest::TearDown();
    }
    // Reloads that reached the bus up to now.
    int settledReloads() {
        // The result is a running total since SetUp, not since the last call; the first case
        // therefore reads 1 and later 2. If the marker never comes back, the failure is recorded
        // and the count so far is returned.
        const int before = listener_.markers;
        // The marker has to leave on the connection that carries the reloads, because the bus
        // keeps the order only among messages from one sender.
        auto bus = QDBusConnection::sessionBus();
        bus.send(QDBusMessage::createSignal(platform::WidgetHost::objectPath, platform::WidgetHost::interfaceName,
                                            "Marker"));
        EXPECT_TRUE(eventually([&] { return listener_.markers > before; }));
        return listener_.reloads;
    }
    static platform::UserDefaults appGroup() {
        return *CorvaneStorageContext::current().namedDefaults(std::string(CorvaneStorageContext::sharedGroupIdentifier));
    }
    // Loads through a new store at each call, so the checks see what was written down and not what
    // the card or sort_ holds in memory.
    static SurfacePreferences stored() { return SurfacePreferencesStore(appGroup()).load(); }

    std::unique_ptr<QDBusConnection> bus_;
    ReloadListener listener_;
    std::unique_ptr<ProviderSortPreferenceStore> sort_;
    std::unique_ptr<ProviderStore> store_;
    std::unique_ptr<MenuBarPreferences> menuBar_;
    ScreenServices services_;
};

// The order and rotation controls show only while no window selection is
// stored; the first load of the windows on offer stores one (the catalogue's
// windows), and hides them from then on.
TEST_F(GlanceCardTest, TheFirstLoadStoresASelectionAndHidesOrderAndRotation) {
    SettingsView view(services_, QStringLiteral("glance"));
    view.resize(1200, 900);
    view.show();
    auto* card = view.findChild<WidgetGlanceCard*>();
    ASSERT_NE(card, nullptr);
    QSignalSpy loaded(card, &WidgetGlanceCard::windowOptionsLoaded);

    // Before the load has come back (its answer waits for the event loop).
    auto* order = card->findChild<SettingsChoiceControl*>(QStringLiteral("settings-widget-order-control"));
    auto* rotate = card->findChild<SettingsToggleControl*>(QStringLiteral("settings-widget-rotate-limits"));
    ASSERT_NE(order, nullptr);
    ASSERT_NE(rotate, nullptr);
    // isVisibleTo() looks at the hide flags from the control up to the view, so it also notices
    // when a row around the control is hidden and not the control itself.
    EXPECT_TRUE(order->isVisibleTo(&view));
    order->openSheet();
    auto* sheet = static_cast<SettingsSelectionSheet*>(order->sheet());
    ASSERT_NE(sheet, nullptr);
    // Matched by its beginning, since the item's text may go on after the name. value(0) yields
    // null for an empty result, so a missing choice ends in the assertion below and not in a
    // crash.
    QListWidgetItem* nextReset = sheet->list()->findItems(QStringLiteral("Next reset"), Qt::MatchStartsWith).value(0);
    ASSERT_NE(nextReset, nullptr);
    // Emitting the list's own signal runs the sheet's handler without depending on where the item
    // is drawn.
    emit sheet->list()->itemClicked(nextReset);

    ASSERT_TRUE(eventually([&] { return loaded.count() == 1; }));
    EXPECT_EQ(stored().sortOrder, ProviderSortOrder::nextReset);
    // The order is checked twice: as stored on disk, and in the live object the rest of the
    // program shares.
    EXPECT_EQ(sort_->order(), ProviderSortOrder::nextReset);
    EXPECT_EQ(card->windowOptions(), WindowOptionEntity::defaultCatalog()) << "no snapshot: the built-in windows";
    ASSERT_TRUE(stored().windowSelection) << "the first load stores the selection";
    EXPECT_EQ(stored().windowSelection, sort_->windowSelection());
    // Nothing is hidden by the first load, so all five catalogue windows count as selected in the
    // row's text and fill the preview.
    EXPECT_TRUE(stored().windowSelection->hiddenIDs.empty());
    EXPECT_EQ(card->findChild<SettingsDisclosureRow*>(QStringLiteral("settings-widget-custom-windows-row"))->value(),
              QStringLiteral("5 windows selected"));
    EXPECT_EQ(card->findChildren<SettingsOrderedWindowRow*>(QStringLiteral("settings-widget-preview-row")).size(), 5);
    EXPECT_FALSE(order->isVisibleTo(&view));
    EXPECT_FALSE(rotate->isVisibleTo(&view));
    EXPECT_EQ(settledReloads(), 1) << "one reload for the order; loading reloads nothing";

    auto* standBy = card->findChild<SettingsToggleControl*>(QStringLiteral("settings-widget-standby"));
    standBy->toggle()->click();
    auto suite = appGroup();
    suite.sync();
    // The fallback is the opposite of the expected value on purpose: a missing key would read as
    // true and fail, so passing proves that false was written.
    EXPECT_FALSE(suite.boolValue(QStringLiteral("corvane.widget.standByMode"), true));
    // One for the order chosen above and one for this flag.
    EXPECT_EQ(settledReloads(), 2);
    EXPECT_EQ(stored().sortOrder, ProviderSortOrder::nextReset) << "the flag touches no surface preference";
}

TEST_F(GlanceCardTest, ThePickerChangesTheSelectionFromEitherCard) {
    SettingsView view(services_, QStringLiteral("glance"));
    view.show();
    auto* card = view.findChild<WidgetGlanceCard*>();
    QSignalSpy loaded(card, &WidgetGlanceCard::windowOptionsLoaded);
    ASSERT_TRUE(eventually([&] { return loaded.count() == 1; }));

    // The row belongs to the menu-bar card, yet the sheet is then asked of the widget card: both
    // rows lead to one picker and one selection.
    view.findChild<SettingsDisclosureRow*>(QStringLiteral("settings-menubar-windows-row"))->activate();
    CustomWindowPickerSheet* picker = card->picker();
    ASSERT_NE(picker, nullptr) << "the menu-bar card's row opens the same picker";
    EXPECT_EQ(picker->selectionKeys(), card->selectedWindowKeys());
    QSignalSpy pickerLoaded(picker, &CustomWindowPickerSheet::optionsLoaded);
    // The picker loads its own list of windows after it opens, so the pick waits until that list
    // has come.
    ASSERT_TRUE(eventually([&] { return pickerLoaded.count() == 1; }));
    // A copy, because the toggle below takes this very key out of the selection it came from.
    const std::string dropped = card->selectedWindowKeys().front();
    picker->toggle(dropped);
    // Both loads and the opening of the picker reload nothing, so the single reload belongs to the
    // pick. It drops one of five windows, which leaves the four expected below.
    EXPECT_EQ(settledReloads(), 1);
    ASSERT_TRUE(stored().windowSelection) << "a pick stores the selection";
    EXPECT_EQ(card->selectedWindowKeys().size(), 4u);
    EXPECT_EQ(std::count(card->selectedWindowKeys().begin(), card->selectedWindowKeys().end(), dropped), 0);
    EXPECT_EQ(card->findChild<SettingsDisclosureRow*>(QStringLiteral("settings-widget-custom-windows-row"))->value(),
              QStringLiteral("4 windows selected"));
    EXPECT_FALSE(card->findChild<SettingsChoiceControl*>(QStringLiteral("settings-widget-order-control"))->isVisibleTo(card))
        << "order and rotation only without a stored selection";
    picker->close();
    // Lets work queued by the close run before the other row asks for the picker.
    QApplication::processEvents();
    card->findChild<SettingsDisclosureRow*>(QStringLiteral("settings-widget-custom-windows-row"))->activate();
    ASSERT_NE(card->picker(), nullptr);
    // The picker opened from the second row starts from the four windows left by the first pick,
    // not from the full catalogue.
    EXPECT_EQ(card->picker()->selectionKeys(), card->selectedWindowKeys());
}

// Seven windows preview five rows and "+2 more". Rotation is switched on
// before the first load: stored, but once the load stores a selection the
// preview shows that order and says nothing of rotating.
TEST_F(GlanceCardTest, SevenWindowsPreviewFiveRowsAndRotationGivesWayToTheSelection) {
    int reloads = 0;
    WidgetGlanceCard::Options options;
    // Takes the place of the load from the provider store. The windows get the ids "p0|weekly" to
    // "p6|weekly", in that order, so the order in the stored selection can be checked.
    options.loadOptions = [] {
        std::vector<WindowOptionEntity> seven;
        for (int i = 0; i < 7; ++i)
            seven.push_back(WindowOptionEntity::make("p" + std::to_string(i), "Provider " + std::to_string(i), "Weekly",
                                                     "p" + std::to_string(i) + "|weekly"));
        return seven;
    };
    // Counted in place of the bus signal, so this case can read the number at once without sending
    // a marker.
    options.reloadWidgets = [&] { ++reloads; };
    WidgetGlanceCard card(sort_.get(), nullptr, options);
    card.show();
    EXPECT_EQ(card.findChild<SettingsDisclosureRow*>(QStringLiteral("settings-widget-custom-windows-row"))->value(),
              QStringLiteral("None selected")) << "before the load";
    EXPECT_TRUE(card.findChild<QWidget*>(QStringLiteral("settings-widget-window-preview"))->isHidden());
    QSignalSpy loaded(&card, &WidgetGlanceCard::windowOptionsLoaded);
    // No event loop has run since the card was made, so this click comes before the load and the
    // rotation is stored while there is no selection yet.
    card.findChild<SettingsToggleControl*>(QStringLiteral("settings-widget-rotate-limits"))->toggle()->click();
    EXPECT_TRUE(stored().rotateLimits);
    auto suite = appGroup();
    suite.sync();
    // The raw key is read as well as the store's field, so a renamed key is noticed. The fallback
    // is false, so true can only come from the write.
    EXPECT_TRUE(suite.boolValue(QStringLiteral("corvane.widget.rotateLimits"), false));
    EXPECT_EQ(reloads, 1);

    ASSERT_TRUE(eventually([&] { return loaded.count() == 1; }));
    QApplication::processEvents();  // the old preview rows go
    const auto rows = card.findChildren<SettingsOrderedWindowRow*>(QStringLiteral("settings-widget-preview-row"));
    ASSERT_EQ(rows.size(), 5);
    auto more = card.findChild<QLabel*>(QStringLiteral("settings-widget-preview-more"));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text(), QStringLiteral("+2 more"));
    // The stored rotation flag is still on; its line is missing because the selection stored by
    // the load takes precedence.
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("settings-widget-preview-rotation")), nullptr);
    ASSERT_TRUE(stored().windowSelection);
    EXPECT_EQ(stored().windowSelection->orderedIDs.front(), "p0|weekly");
    // Still the one from the rotation click: storing the first selection asks for no reload.
    EXPECT_EQ(reloads, 1);
}

TEST_F(GlanceCardTest, ScrollingPastAnUnfocusedSliderLeavesItAlone) {
    int reloads = 0;
    WidgetGlanceCard::Options options;
    options.reloadWidgets = [&] { ++reloads; };
    WidgetGlanceCard card(sort_.get(), nullptr, options);
    card.show();
    auto* interval = card.findChild<SettingsSliderControl*>(QStringLiteral("settings-widget-refresh-interval"));
    ASSERT_NE(interval, nullptr);
    QSlider* slider = interval->slider();
    // Showing the card can hand the first focusable control the focus a moment later.
    QApplication::processEvents();
    // The focus decides whether a wheel turn may change the slider, so it has to be surely gone
    // before the event is sent.
    slider->clearFocus();
    ASSERT_FALSE(slider->hasFocus());
    const int before = slider->value();
    const QPointF at(slider->width() / 2.0, slider->height() / 2.0);
    // An angle delta of -120 is one notch downwards: Qt counts in eighths of a degree, and 120 / 8
    // = 15 degrees. The pixel delta stays empty, as with a plain mouse wheel.
    QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    EXPECT_EQ(slider->value(), before);
    // The control's own value is checked beside the slider's position; 30 is what it shows while
    // nothing has been stored.
    EXPECT_EQ(interval->value(), 30);
    EXPECT_EQ(reloads, 0);
}

// Scrolling the glance page over its choice boxes scrolls the page and leaves
// the menu-bar choices alone (the colour theme changed under a passing wheel).
TEST_F(GlanceCardTest, ScrollingPastAnUnfocusedChoiceBoxScrollsThePage) {
    // Set before the view is built, so the control starts from a known theme and the last check
    // has something to compare with.
    menuBar_->setColorTheme(MenuBarColorTheme::trafficLight);
    SettingsView view(services_, QStringLiteral("glance"));
    // The low height makes the page taller than its viewport. If everything fitted, the scroll bar
    // would have no range and the check for a value above 0 could not pass.
    view.resize(1000, 500);
    view.show();
    QApplication::processEvents();
    for (const char* name : {"settings-color-theme", "settings-menubar-format"}) {
        auto* control = view.findChild<SettingsChoiceControl*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        // Segments for the three themes, the list button for the six formats.
        QWidget* box = control->isSegmented() ? static_cast<QWidget*>(control->segments()->buttons().first())
                                              : control->selectorButton();
        box->clearFocus();
        QScrollArea* page = nullptr;
        // Climbs from the box to the nearest scroll area around it, which is the one that receives
        // the wheel if the box lets it pass.
        for (QWidget* w = box->parentWidget(); w && !page; w = w->parentWidget()) page = qobject_cast<QScrollArea*>(w);
        ASSERT_NE(page, nullptr);
        // Back to the top for each box, since the first round has already scrolled the page and
        // would make the second check pass by itself.
        page->verticalScrollBar()->setValue(0);
        const QVariant before = control->selection();
        const QPointF at(box->width() / 2.0, box->height() / 2.0);
        QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // A box that ignores the wheel hands it on to its parents until the scroll area takes it,
        // so an unchanged choice and a moved scroll bar are two sides of the same behaviour.
        QApplication::sendEvent(box, &wheel);
        EXPECT_EQ(control->selection(), before) << name;
        EXPECT_GT(page->verticalScrollBar()->value(), 0) << name;
    }
    // The preference is checked too, in case a change reached the model without showing in the
    // control.
    EXPECT_EQ(menuBar_->colorTheme(), MenuBarColorTheme::trafficLight);
}

}  // namespace
}  // namespace corvane

#include "diagnostics_and_glance_pages_test.moc"
