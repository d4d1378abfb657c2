/*
 * Connects the shell's interfaces to the provider store, the menu-bar preferences and process-wide
 * services. Refreshes pass through one shared single-flight gate, so a caller either starts the
 * walk or joins the one under way, and closing the gate ends refreshing for the whole process. The
 * readings convert the store's dates to the shell clock on each call and keep no copy.
 */
#include "app/services/StandardServices.h"

#include "app/Autostart.h"
#include "app/InstallLayout.h"
#include "app/refresh/UsageRefreshSingleFlight.h"
#include "app/refresh/UsageRefresher.h"
#include "platform/qt/widgethost/widget_host_launcher.h"
#include "shared/menubar/MenuBarPreferences.h"
#include "shared/model/PriceCatalogService.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/store/ProviderStore.h"

#include <QCoreApplication>

namespace corvane {

namespace {
// The cast changes the tick, not the clock; a finer tick is cut toward zero.
ShellClock::time_point timePoint(Date date) { return std::chrono::time_point_cast<ShellClock::duration>(date); }
}  // namespace

void GatedRefresh::run(std::function<void()> done) {
    UsageRefreshSingleFlight::shared().run([this] { return refresher_.refreshAll(); },
                                           [done = std::move(done)](Date) {
                                               // An empty std::function would throw when called,
                                               // hence the test.
                                               if (done) done();
                                           });
}

void GatedRefresh::runAfterConnecting(std::function<void()> done) {
    // Set before run(), so that a refresh started here already finds the wish.
    refresher_.lookAtOffersNext();
    // A refresh that was already walking joins instead and passes the offers
    // by: the one after it looks.
    run([this, done = std::move(done)]() mutable {
        // If refresh A was in flight, its end leaves the wish standing, and done moves on to
        // refresh B and runs after that. The second pass is a plain run(), so it cannot loop.
        if (refresher_.offersStillWanted()) run(std::move(done));
        else if (done) done();
    });
}

void GatedRefresh::stopThen(std::function<void()> stopped) {
    UsageRefreshSingleFlight::shared().closeThen(std::move(stopped));
}

void GatedRefresh::stop() {
    // The gate closes first, so no new refresh can start after the requests are cancelled.
    UsageRefreshSingleFlight::shared().closeThen([] {});
    refresher_.cancelRequests();
}

std::optional<ShellClock::time_point> StoreReadings::lastRefreshedAt() const {
    if (const auto& last = store_.lastRefreshedAt()) return timePoint(*last);
    return std::nullopt;
}

std::optional<ShellClock::time_point> StoreReadings::latestContentReadAt() const {
    if (auto latest = SnapshotFreshness::latestContentReadAt(store_.providers())) return timePoint(*latest);
    return std::nullopt;
}

std::vector<ShellClock::time_point> StoreReadings::windowResetTimes() const {
    std::vector<ShellClock::time_point> times;
    // Windows without a reset time are skipped and equal times are kept: three windows, one
    // without a time, give two entries.
    for (const auto& provider : store_.providers())
        for (const auto& [label, state] : provider.windowStates)
            if (state.resetAt) times.push_back(timePoint(*state.resetAt));
    return times;
}

void StoreReadings::followLastRefresh(QObject* receiver, std::function<void()> changed) {
    // With receiver as the context object, Qt drops the connection when it is destroyed.
    QObject::connect(&store_, &ProviderStore::lastRefreshedAtChanged, receiver, std::move(changed));
}

bool MenuBarLabelCycling::enabled() const { return preferences_.cyclingEnabled(); }
double MenuBarLabelCycling::intervalSec() const { return preferences_.cyclingIntervalSec(); }
int MenuBarLabelCycling::itemCount() const { return preferences_.cyclingItemCount(); }
void MenuBarLabelCycling::advance() { preferences_.advanceCyclingIndex(); }

bool StoredOnboardingState::isCompleted() const {
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    defaults.sync();
    // A key that was never stored reads as false, so onboarding then counts as not completed.
    return defaults.boolValue(QString::fromLatin1(kOnboardingCompletedKey), false);
}

void PriceCatalogServiceFetch::refreshInBackground() { PriceCatalogService::shared().refreshInBackground(); }

void LegacyWidgetDataMigration::migrateLegacySnapshot() { SpendSnapshot::migrateLegacyMacAppGroupIfNeeded(); }

void AutostartPromptLaunches::recordLaunch() { AutostartPromptState::recordLaunch(); }

bool DesktopWidgetGallery::addWidget(const std::string& family) {
    const platform::WidgetHostLauncher launcher(
        install_layout::widgetHostCandidates(QCoreApplication::applicationDirPath()));
    return launcher.addWidget(QString::fromStdString(family)).has_value();
}

}  // namespace corvane
