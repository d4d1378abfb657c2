/*
 * Holds each setting as a private field with its default, read through plain getters and changed
 * through setters that also publish and store it. Besides the settings it keeps two other kinds of
 * state: usage figures, which recordRefresh replaces as a set and which are stored too, and
 * session state such as the cycling index and the global pins, which starts afresh with each
 * object. Observers use changed() for the published state in general and cyclingChanged() for what
 * affects cycling. The visible pins are derived from the pins and the hidden slugs.
 */
#pragma once
// The menu bar's settings: what the status-item label shows, which providers
// it hides, and the per-window figures kept between refreshes. Every
// user-settable property is written to user defaults when assigned and read
// back, validated, when the object is built. Main thread only; no lock.

#include <QObject>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/qt/user_defaults.h"
#include "shared/menubar/CustomLabelTemplate.h"
#include "shared/menubar/MenuBarTypes.h"
#include "shared/model/JsonCoding.h"
#include "shared/model/Provider.h"

namespace corvane {

// Posted by postCyclingChanged just before the cyclingChanged() signal, so an observer of both is
// called twice for one change.
inline constexpr const char* menuBarCyclingChangedNotification = "corvaneMenuBarCyclingChanged";

// The subscription window that moved most at the last refresh that saw a move.
struct MenuBarUsageChange {
    std::string slug;
    std::string window;
    // Signed: a fall from 0.90 to 0.40 gives -0.50.
    double deltaPct = 0;    // current minus previous fraction
    double currentPct = 0;  // current fraction
    bool operator==(const MenuBarUsageChange&) const = default;
};

// Change state through the setters, since code that writes a field directly must itself emit
// changed(), store the value and run the follow-up step. Signals are emitted in the middle of a
// setter, before the value reaches defaults. As a QObject it cannot be copied.
class MenuBarPreferences : public QObject {
    Q_OBJECT

public:
    // Names under which values lie in user defaults. Changing the text of one makes the value
    // already stored under it unreachable, and the setting falls back to its default. Two prefixes
    // are in use, so copy the exact text.
    struct Keys {
        static constexpr const char* displayMode = "halvorin.menubar.displayMode";
        static constexpr const char* specificProviderSlug = "halvorin.menubar.specificProviderSlug";
        static constexpr const char* specificWindowLabel = "halvorin.menubar.specificWindowLabel";
        static constexpr const char* previousPercents = "halvorin.menubar.previousPercents";
        static constexpr const char* usageValues = "corvane.usageChange.values.v1";
        static constexpr const char* usageChangedAt = "corvane.usageChange.changedAt.v1";
        static constexpr const char* format = "halvorin.menubar.format";
        static constexpr const char* customTemplate = "halvorin.menubar.customTemplate";
        static constexpr const char* hiddenProviderSlugs = "halvorin.menubar.hiddenProviderSlugs";
        static constexpr const char* compactDotsEnabled = "halvorin.menubar.compactDotsEnabled";
        static constexpr const char* colorTheme = "halvorin.menubar.colorTheme";
        static constexpr const char* contentStyle = "halvorin.menubar.contentStyle";
        static constexpr const char* systemChips = "halvorin.menubar.systemChips";
        static constexpr const char* pinnedWindows = "halvorin.menubar.pinnedWindows";
        static constexpr const char* cyclingEnabled = "halvorin.menubar.cyclingEnabled";
        static constexpr const char* cyclingIntervalSec = "halvorin.menubar.cyclingIntervalSec";
        static constexpr const char* conditionalAutoSwitch = "halvorin.menubar.conditionalAutoSwitch";
        static constexpr const char* conditionalThreshold = "halvorin.menubar.conditionalThreshold";
        // The stored names of the two colouring bounds lack the "Until" of the constants.
        static constexpr const char* coloringGreenUntil = "halvorin.menubar.coloringGreen";
        static constexpr const char* coloringOrangeUntil = "halvorin.menubar.coloringOrange";
    };
    static constexpr std::size_t maximumPinnedWindows = 3;
    // Both suffixes begin with the bar that separates slug and window label in usage keys, so
    // recentUsageChangeDatesByProvider can split all keys in one way. A window label equal to the
    // rest of a suffix would collide with the spend figure.
    static constexpr const char* apiSpendKeySuffix = "|__api_spend_mtd";
    static constexpr const char* extraUsageKeySuffix = "|__extra_usage_spent_mtd";

    // The process-wide instance over the storage context's standard suite
    // (its isolated "standard" suite in test mode).
    static MenuBarPreferences& shared();

    // Restored pins and chips are written back and announced on the notification centre during
    // construction.
    explicit MenuBarPreferences(platform::UserDefaults defaults, QObject* parent = nullptr);

    // ---- read ----
    const std::optional<std::vector<PinnedWindow>>& globalWindowPins() const { return globalWindowPins_; }
    const platform::UserDefaults& defaults() const { return defaults_; }
    MenuBarDisplayMode displayMode() const { return displayMode_; }
    const std::string& specificProviderSlug() const { return specificProviderSlug_; }
    const std::string& specificWindowLabel() const { return specificWindowLabel_; }
    // The getters that return references show the live field, which later calls change; copy the
    // value if you need it from before a refresh.
    const std::map<std::string, double>& previousPercents() const { return previousPercents_; }
    const std::map<std::string, double>& usageValues() const { return usageValues_; }
    const std::map<std::string, Date>& usageChangedAt() const { return usageChangedAt_; }
    const std::optional<MenuBarUsageChange>& mostRecentlyChanged() const { return mostRecentlyChanged_; }
    MenuBarFormat format() const { return format_; }
    const std::string& customTemplate() const { return customTemplate_; }
    const std::set<std::string>& hiddenProviderSlugs() const { return hiddenProviderSlugs_; }
    // Kept ready instead of filtered on each read; pins of hidden providers are left out.
    const std::vector<PinnedWindow>& visiblePinnedWindows() const { return visiblePinnedWindows_; }
    int visiblePinnedWindowsRecomputeCount() const { return visiblePinnedWindowsRecomputeCount_; }
    bool compactDotsEnabled() const { return compactDotsEnabled_; }
    MenuBarColorTheme colorTheme() const { return colorTheme_; }
    MenuBarContentStyle contentStyle() const { return contentStyle_; }
    const std::vector<MenuBarSystemChip>& systemChips() const { return systemChips_; }
    const std::vector<PinnedWindow>& pinnedWindows() const { return pinnedWindows_; }
    bool cyclingEnabled() const { return cyclingEnabled_; }
    double cyclingIntervalSec() const { return cyclingIntervalSec_; }
    int cyclingIndex() const { return cyclingIndex_; }
    bool conditionalAutoSwitch() const { return conditionalAutoSwitch_; }
    double conditionalThreshold() const { return conditionalThreshold_; }
    double coloringGreenUntil() const { return coloringGreenUntil_; }
    double coloringOrangeUntil() const { return coloringOrangeUntil_; }

    // ---- assign: each stores, publishes, then runs the property's rule ----
    void setDisplayMode(MenuBarDisplayMode value);
    void setSpecificProviderSlug(std::string value);
    void setSpecificWindowLabel(std::string value);
    void setFormat(MenuBarFormat value);
    void setCustomTemplate(std::string value);
    void setHiddenProviderSlugs(std::set<std::string> value);
    void setCompactDotsEnabled(bool value);
    void setColorTheme(MenuBarColorTheme value);
    void setContentStyle(MenuBarContentStyle value);
    void setSystemChips(std::vector<MenuBarSystemChip> value);
    // Also longer than three: the cap applies to loading and togglePin only.
    void setPinnedWindows(std::vector<PinnedWindow> value);
    void setCyclingEnabled(bool value);
    void setCyclingIntervalSec(double value);
    void setConditionalAutoSwitch(bool value);
    void setConditionalThreshold(double value);
    void setColoringGreenUntil(double value);
    void setColoringOrangeUntil(double value);

    // ---- operations ----
    void updateGlobalWindowPins(const std::vector<PinnedWindow>& pins);
    void toggleProviderVisibility(const std::string& slug);
    void togglePin(const std::string& slug, const std::string& window);
    void movePinnedWindow(int from, int to);
    void toggleSystemChip(MenuBarSystemChip chip);

    // ---- change tracking, conditional switch, cycling ----
    void recordRefresh(const std::vector<Provider>& providers, Date at);
    // Does nothing unless conditionalAutoSwitch() is on. A match overwrites the display mode, slug
    // and window label, including ones the user chose.
    void applyConditionalSwitch(const std::vector<Provider>& providers);
    std::map<std::string, Date> recentUsageChangeDatesByProvider() const;
    // Stored as given, without limiting the values to 0…1.
    void loadPreviousPercents(const std::map<std::string, double>& percents);
    // Pins and system chips together; pins of hidden providers are counted too.
    int cyclingItemCount() const;
    void advanceCyclingIndex();

    // The label template expanded; reads none of this object's state.
    static std::string renderCustomTemplate(const std::string& text, const TemplateContext& context) {
        // The qualified name is needed: without it the call would find this member again and
        // recurse without end.
        return corvane::renderCustomTemplate(text, context);
    }

    // Used fraction limited to 0…1; NaN gives 0.
    static double clampedFraction(double value);

signals:
    // After any published property changed.
    void changed();
    // Alongside "corvaneMenuBarCyclingChanged" on the notification centre.
    void cyclingChanged();

private:
    void writeText(const char* key, const std::string& value);
    void writeMap(const char* key, const std::map<std::string, double>& map);
    void writeDates(const char* key, const std::map<std::string, Date>& map);
    // Each stores the value, publishes the change, then writes it to defaults.
    void assignText(std::string& field, const char* key, std::string value);
    void assignBool(bool& field, const char* key, bool value);
    void assignDouble(double& field, const char* key, double value);
    // For the enums: rawValue turns the value into the text that the constructor's fromRawValue
    // reads back, so reordering the enumerators does not disturb stored settings.
    template <typename E>
    void assignRaw(E& field, const char* key, E value, std::string (*rawValue)(E)) {
        field = value;
        emit changed();
        writeText(key, rawValue(value));
    }
    // The two DidChange functions store the list and notify, and expect the field to be assigned
    // already.
    void pinnedWindowsDidChange();
    void systemChipsDidChange();
    void recomputeVisiblePinnedWindows();
    void postCyclingChanged();

    // Unset until updateGlobalWindowPins is first called, which is different from set and empty.
    std::optional<std::vector<PinnedWindow>> globalWindowPins_;
    platform::UserDefaults defaults_;
    MenuBarDisplayMode displayMode_ = MenuBarDisplayMode::budgetTotal;
    std::string specificProviderSlug_ = "claude-subscription";
    std::string specificWindowLabel_;
    // Clamped window fractions of the last refresh, keyed "slug|label"; the basis for
    // mostRecentlyChanged_.
    std::map<std::string, double> previousPercents_;
    // The same window fractions plus the spend amounts in one map, so values here can exceed 1.
    std::map<std::string, double> usageValues_;
    // Has an entry only for figures that have been seen to change.
    std::map<std::string, Date> usageChangedAt_;
    // Not stored, so it is empty after a restart until a refresh shows a move.
    std::optional<MenuBarUsageChange> mostRecentlyChanged_;
    MenuBarFormat format_ = MenuBarFormat::shortLabel;
    std::string customTemplate_ = "${slug} ${pct}%";
    std::set<std::string> hiddenProviderSlugs_;
    std::vector<PinnedWindow> visiblePinnedWindows_;
    // Rises with each rebuild, including those that leave the list unchanged.
    int visiblePinnedWindowsRecomputeCount_ = 0;
    bool compactDotsEnabled_ = false;
    MenuBarColorTheme colorTheme_ = MenuBarColorTheme::trafficLight;
    MenuBarContentStyle contentStyle_ = MenuBarContentStyle::compact;
    std::vector<MenuBarSystemChip> systemChips_;
    std::vector<PinnedWindow> pinnedWindows_;
    bool cyclingEnabled_ = false;
    double cyclingIntervalSec_ = 10;
    // Position among pins and chips together; not stored, so cycling starts at 0 with each new
    // object.
    int cyclingIndex_ = 0;
    bool conditionalAutoSwitch_ = false;
    // A fraction, not a percentage: 0.8 is compared directly with directPercent.
    double conditionalThreshold_ = 0.8;
    double coloringGreenUntil_ = 0.5;
    double coloringOrangeUntil_ = 0.8;
};

}  // namespace corvane
