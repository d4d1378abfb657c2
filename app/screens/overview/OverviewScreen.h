#pragma once
// The Overview section's screen: header, start-at-login banner, empty state,
// the two embedded Today views, the dashboard grid and the footer, drawn
// from its view model and laid over what is on screen, so a tick or a
// refresh changes only the figures that moved. Owns the minute ticker that
// hands `now` in.

#include <QScrollArea>

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/ScreenServices.h"
#include "platform/base/notification_center.h"
#include "shared/kitwidgets/InPlace.h"
#include "shared/overview/OverviewConnectorPresentation.h"
#include "shared/overview/OverviewViewModel.h"
#include "shared/providers/ProviderConnectionRouting.h"
#include "shared/surfaces/WindowDisplayCatalog.h"

class QGridLayout;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace corvane {

class HourlyUsageStore;
class ProviderStatusService;
class UsageHistoryStore;
class StandardRefresh;

class OverviewScreen : public QScrollArea {
    Q_OBJECT

public:
    struct Services {
        OverviewViewModel::Services model;
        StandardRefresh* refresh = nullptr;
        HourlyUsageStore* hourlyUsage = nullptr;
        // The day store the spend tile's bars come from; none: no bars.
        UsageHistoryStore* usageDays = nullptr;
        // Selects a section of the main window ("providers", "settings").
        std::function<void(const QString&)> selectSection;
        // Opens a provider's detail; none until the detail sheet exists.
        std::function<void(const Provider&)> openDetail;
        // Presents the connection or paste sheet of an issue row or connect prompt.
        std::function<void(OverviewConnectAction)> openConnectSheet;
        // Asked on every tick and when shown; none: no status marks.
        ProviderStatusService* vendorStatus = nullptr;
        // The price editor; the API key sheets (guided sign-in, paste).
        std::function<void(const Provider*)> editPrice;
        std::function<void(const Provider&)> signInForKey;
        std::function<void(const Provider&)> pasteKey;
        // Reads a keychain account for the presence probe when shown.
        provider_connection::SecretReader readSecret;
        // Whether the keyring's unlock prompt is open, waiting for the person:
        // said on the keyring line while a refresh waits there. Asked when
        // `followKeyringPrompt` calls back (each time it may have changed,
        // until the receiver goes); none: never said.
        std::function<bool()> keyringPromptOpen;
        std::function<void(QObject* receiver, std::function<void()> changed)> followKeyringPrompt;
        // The local coding-assistant card, made once; none: no card.
        std::function<QWidget*()> makeLocalCard;
        // Whether the start-at-login offer may appear (never under a test host).
        bool checksAutostartPrompt = false;
        // Where the autostart entry goes; none: the XDG default.
        std::function<bool()> enableAutostart;
        QString version;
        // None or empty: the footer shows "—" in its place.
        std::optional<std::string> bundleIdentifier;
        // What the minute ticker reads; none: the system clock.
        std::function<Date()> clock;
    };
    OverviewScreen(Services services, Date now, QWidget* parent = nullptr);
    ~OverviewScreen() override;

    OverviewViewModel& model() { return *model_; }
    bool isEditingLayout() const { return editing_; }
    void setEditingLayout(bool editing);
    bool showsAutostartPrompt() const { return showingAutostart_; }
    // Draws the content from the model now.
    void rebuild();
    // Draws once the event being handled has ended; several asks, once.
    void scheduleRebuild() { draw_.request(); }
    int gridColumns() const;
    // What the last drawing changed on screen.
    const in_place::Outcome& lastDraw() const { return lastDraw_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* header();
    int headerRoom() const;
    QWidget* autostartBanner();
    QWidget* keyringLine(const ProviderFailure& problem);
    QWidget* emptyState();
    QWidget* grid();
    QWidget* sectionView(OverviewSection section);
    QWidget* footer();
    void openCustomize();
    void openProviderByKey(const std::string& key);
    Date clockNow() const;
    void tick();
    void probeKeys();
    void readRecentDays();
    void afterThisEvent(std::function<void()> work);

    Services services_;
    std::unique_ptr<OverviewViewModel> model_;
    QTimer* ticker_;
    bool promptOpen_ = false;
    in_place::QueuedDraw draw_{this, [this] { rebuild(); }};
    in_place::Outcome lastDraw_;
    bool editing_ = false;
    bool showingAutostart_ = false;
    std::optional<QString> autostartMessage_;
    // Width the title and its controls need side by side; narrower, the
    // controls go under the title instead of widening the page.
    int headerWidth_ = 0;
    bool headerStacked_ = false;
    std::vector<WindowDisplayCatalogEntry> reconciledCatalog_;
    bool reconciledOnce_ = false;
    std::map<std::string, bool> keyPresence_;
    int probeEpoch_ = 0;
    int daysEpoch_ = 0;
    QPointer<QWidget> localCard_;
    platform::ObserverToken lockChanges_;
};

QWidget* makeOverviewScreen(const ScreenServices& services, QWidget* parent);

}  // namespace corvane
