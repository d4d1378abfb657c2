#pragma once
// The program's own implementations of the shell interfaces that already
// exist in this build.

#include "app/services/ShellServices.h"

namespace corvane {

class MenuBarPreferences;
class ProviderStore;
class UsageRefresher;

inline constexpr const char* kOnboardingCompletedKey = "corvane.onboarding.completed.v1";

// The usage refresh through the process's one gate.
class GatedRefresh final : public StandardRefresh {
public:
    explicit GatedRefresh(UsageRefresher& refresher) : refresher_(refresher) {}
    using StandardRefresh::run;
    void run(std::function<void()> done) override;
    void runAfterConnecting(std::function<void()> done) override;
    void stopThen(std::function<void()> stopped) override;
    void stop() override;

private:
    UsageRefresher& refresher_;
};

class StoreReadings final : public RefreshReadings {
public:
    explicit StoreReadings(const ProviderStore& store) : store_(store) {}
    std::optional<ShellClock::time_point> lastRefreshedAt() const override;
    std::optional<ShellClock::time_point> latestContentReadAt() const override;
    std::vector<ShellClock::time_point> windowResetTimes() const override;
    void followLastRefresh(QObject* receiver, std::function<void()> changed) override;

private:
    const ProviderStore& store_;
};

class MenuBarLabelCycling final : public LabelCycling {
public:
    explicit MenuBarLabelCycling(MenuBarPreferences& preferences) : preferences_(preferences) {}
    bool enabled() const override;
    double intervalSec() const override;
    int itemCount() const override;
    void advance() override;

private:
    MenuBarPreferences& preferences_;
};

// "corvane.onboarding.completed.v1" in the standard defaults.
class StoredOnboardingState final : public OnboardingState {
public:
    bool isCompleted() const override;
};

class PriceCatalogServiceFetch final : public PriceCatalogueFetch {
public:
    void refreshInBackground() override;
};

// The snapshot file and widget preferences of the older app group, copied once.
class LegacyWidgetDataMigration final : public WidgetDataMigration {
public:
    void migrateLegacySnapshot() override;
};

// Starts the widget host installed beside the program (or in the build tree).
class DesktopWidgetGallery final : public WidgetGallery {
public:
    bool addWidget(const std::string& family) override;
};

class AutostartPromptLaunches final : public StartAtLoginPrompt {
public:
    void recordLaunch() override;
};

}  // namespace corvane
