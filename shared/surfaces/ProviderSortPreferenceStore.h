#pragma once
// The provider sort order and the window display selection as the screens
// observe and change them. Both live in the surface preferences document of
// the app-group suite; the store loads them once, publishes changes by
// signal and writes every change back. Once a catalogue of the current
// windows is known it folds in the window choices older versions kept in
// the standard suite (which it never writes).
//
// GUI thread only: operations run, publish and write synchronously there.
// Changes other processes make to the suite are not watched, but each change
// of the selection is made on the selection as the suite holds it then.

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/user_defaults.h"
#include "shared/surfaces/ProviderSort.h"
#include "shared/surfaces/SurfacePreferences.h"
#include "shared/surfaces/WindowDisplayCatalog.h"
#include "shared/surfaces/WindowDisplaySelection.h"

namespace corvane {

class CorvaneStorageContext;

class ProviderSortPreferenceStore : public QObject {
    Q_OBJECT

public:
    struct LegacyKeys {
        // Provider slug -> list of window labels, in the standard suite.
        static constexpr const char* selectedWindowLabelsByProvider =
            "corvane.ios.display.selectedWindowLabelsByProvider";
        // Data: a JSON array of {"slug","window"} objects, in the standard suite.
        static constexpr const char* pinnedWindows = "halvorin.menubar.pinnedWindows";
    };

    // `defaults` holds the surface preferences (may be absent);
    // `standardDefaults` is where the older window choices are read from.
    ProviderSortPreferenceStore(std::optional<platform::UserDefaults> defaults,
                                std::optional<platform::UserDefaults> standardDefaults, QObject* parent = nullptr);

    // Over the app-group suite and the standard suite of the storage context.
    static std::unique_ptr<ProviderSortPreferenceStore> create(const CorvaneStorageContext& context,
                                                               QObject* parent = nullptr);

    ProviderSortOrder order() const { return order_; }
    // Publishes the new order, then stores it when it changed.
    void setOrder(ProviderSortOrder order);

    // Absent until one is stored: the first reconciliation with a catalogue
    // stores one (from the older choices, or the catalogue's windows).
    const std::optional<WindowDisplaySelection>& windowSelection() const { return windowSelection_; }

    // Resolves the stored selection against the windows that exist now, with
    // the older choices; publishes the result when it differs. Does nothing
    // for an empty catalogue.
    void reconcileWindows(const std::vector<WindowDisplayCatalogEntry>& catalog);
    // Makes `ids` the visible windows, leading the order.
    void selectWindows(const std::vector<std::string>& ids, const std::vector<WindowDisplayCatalogEntry>& catalog);
    // Shows or hides the catalogue windows among `ids`; the order stays.
    void setWindowVisibility(const std::vector<std::string>& ids, bool visible,
                             const std::vector<WindowDisplayCatalogEntry>& catalog);
    // Unhides every window; the order stays.
    void showAllWindows();

    // The older choices as key lists, read from `standardDefaults`: pinned
    // windows, then windows chosen by label (providers and labels ascending),
    // and the catalogue windows of providers with labels that were not chosen.
    struct LegacyWindowChoices {
        std::vector<std::string> pinnedKeys;
        std::vector<std::string> labelKeys;
        std::vector<std::string> hiddenKeys;
    };
    static LegacyWindowChoices legacyWindowChoices(std::optional<platform::UserDefaults> standardDefaults,
                                                   const std::vector<WindowDisplayCatalogEntry>& catalog);

signals:
    void orderChanged(corvane::ProviderSortOrder order);
    void windowSelectionChanged();

private:
    void changeAndPublish(const std::function<void(WindowDisplaySelection&)>& change);

    SurfacePreferencesStore preferences_;
    std::optional<platform::UserDefaults> standardDefaults_;
    ProviderSortOrder order_ = ProviderSortOrder::defaultOrder;
    std::optional<WindowDisplaySelection> windowSelection_;
};

}  // namespace corvane
