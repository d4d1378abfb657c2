#pragma once
// How the display surfaces (menu bar, widgets, Today, settings previews) pick
// and order usage windows, kept as one JSON document in the app-group suite
// that the widget shares. The document falls back to five older single-value
// keys while it is missing, and every save keeps those keys up to date for
// the code that still reads them.

#include <cstdint>
#include <map>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/user_defaults.h"
#include "shared/surfaces/ProviderSort.h"
#include "shared/surfaces/WindowDisplayCatalog.h"
#include "shared/surfaces/WindowDisplaySelection.h"
#include "shared/widgetmodel/WidgetWindowSortMode.h"

namespace corvane {

enum class SurfaceValueMode { used, remaining };

namespace surface_value_mode {

inline constexpr const char* defaultsKey = "corvane.display.widgetValueMode";
inline constexpr SurfaceValueMode fallback = SurfaceValueMode::used;

// "Used", "Remaining".
std::string rawValue(SurfaceValueMode mode);
std::optional<SurfaceValueMode> fromRawValue(const std::string& raw);
// Exactly "Remaining" is remaining; anything else, nothing included, used.
SurfaceValueMode fromRawStoredValue(const std::optional<std::string>& stored);
// The share a surface shows for a used fraction: clamped to 0…1, and 1
// minus it for remaining; none for no, an infinite or a NaN input.
std::optional<double> displayedFraction(SurfaceValueMode mode, std::optional<double> usedFraction);

}  // namespace surface_value_mode

struct SurfacePreferences {
    static constexpr int currentSchemaVersion = 1;

    std::int64_t schemaVersion = currentSchemaVersion;
    ProviderSortOrder sortOrder = ProviderSortOrder::defaultOrder;
    // Only "highest_usage" means anything; every other text counts as manual.
    std::string widgetSortModeRawValue = "manual";
    std::vector<std::string> selectedWindowKeys;  // at most 6 once saved
    bool rotateLimits = false;
    SurfaceValueMode valueMode = SurfaceValueMode::used;
    std::optional<WindowDisplaySelection> windowSelection;

    static SurfacePreferences defaults() { return {}; }

    WidgetWindowSortMode widgetSortMode() const;
    // Only without a window selection, with rotation on and the manual mode.
    bool rotatesWindows() const;
    bool hasExplicitWindowSelection() const;

    // The stored document. decodeDocument() gives nothing when the bytes are
    // no JSON object, a value has the wrong type or the window selection is
    // unreadable.
    nlohmann::json toJson() const;
    static std::optional<SurfacePreferences> decodeDocument(const QByteArray& bytes);

    bool operator==(const SurfacePreferences&) const = default;
};

// Reads and writes SurfacePreferences in one suite. Without a suite loading
// gives the defaults and saving does nothing. Keeps no state: every call
// reads (after syncing) or writes the suite; the last save wins.
class SurfacePreferencesStore {
public:
    static constexpr const char* defaultsKey = "corvane.surfacePreferences.v1";
    static constexpr int maxSelectedKeys = 6;

    struct LegacyKeys {
        static constexpr const char* providerSort = provider_sort_order::defaultsKey;
        static constexpr const char* widgetWindowSort = widget_window_sort_mode::defaultsKey;
        static constexpr const char* customWindows = "widget.customWindows.v1";
        static constexpr const char* rotateLimits = "corvane.widget.rotateLimits";
        static constexpr const char* valueMode = surface_value_mode::defaultsKey;
    };

    explicit SurfacePreferencesStore(std::optional<platform::UserDefaults> defaults) : defaults_(std::move(defaults)) {}

    const std::optional<platform::UserDefaults>& defaults() const { return defaults_; }

    // The document when it reads, else the older keys over the defaults.
    // Never writes.
    SurfacePreferences load() const;
    // Rewrites the whole document and the five older keys, in one write.
    void save(const SurfacePreferences& preferences) const;
    // Changes the document as the file holds it now, under the suite's lock
    // (read, change, write, with no other process in between), so a field
    // another process changed meanwhile is never written back over.
    void updateWith(const std::function<void(SurfacePreferences&)>& change) const;
    template <typename Change>
    void update(Change&& change) const {
        updateWith(std::function<void(SurfacePreferences&)>(std::forward<Change>(change)));
    }
    // Compare and set: `change` is made and written only while the document
    // still reads as `read` (what the caller worked its change out from);
    // false, and nothing written, once another writer has changed it.
    bool updateIf(const SurfacePreferences& read, const std::function<void(SurfacePreferences&)>& change) const;
    // The same change inside an update of the suite the caller makes itself
    // (together with keys of its own).
    static void updateIn(platform::UserDefaults::Values& values,
                         const std::function<void(SurfacePreferences&)>& change);
    // How often a compare and set that found the document moved on is
    // worked out again from the fresh reading before the caller gives up.
    static constexpr int maxAttempts = 3;

    // The stored selection (or one migrated from the older key lists and the
    // selected window keys) with its pending keys resolved through the
    // catalogue's aliases and new catalogue windows appended. With
    // `persistMigration` the result is stored when none was, or when it
    // differs from what is stored, if the document still holds what it was
    // worked out from (else it is worked out again from what it holds).
    WindowDisplaySelection windowSelection(const std::vector<WindowDisplayCatalogEntry>& catalog,
                                           const std::vector<std::string>& legacyOrderKeys,
                                           const std::vector<std::string>& legacyHiddenKeys,
                                           const std::map<std::string, std::string>& extraAliases,
                                           bool persistMigration) const;

private:
    std::optional<platform::UserDefaults> defaults_;
};

}  // namespace corvane
