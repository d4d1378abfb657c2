#pragma once
// One placed desktop widget as the host keeps it: an instance id, its
// family, where it sits, and its configuration, in one file per widget
// ("widget-<id>.json": the configuration's members plus "family", "x", "y")
// in the host's folder under the storage context.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>

#include "shared/snapshot/SpendSnapshot.h"
#include "shared/widgetmodel/WidgetDisplayIntent.h"
#include "widget/views/WidgetViewModel.h"

namespace corvane {

struct WidgetInstance {
    std::string id;
    WidgetFamily family = WidgetFamily::systemMedium;
    std::optional<QPoint> position;
    WidgetDisplayIntent configuration;

    // "small", "medium", "large".
    static std::string familyRawValue(WidgetFamily family);
    static std::optional<WidgetFamily> familyFromRawValue(const std::string& raw);

    // "widgets" in the program's application-support folder.
    static std::filesystem::path standardFolder();
    // Every widget file of the folder, ordered by id; files that name no
    // family offered are left alone. A file that cannot be used (unreadable,
    // no JSON object) is kept aside (kept_aside.h) and its widget starts
    // again with the defaults. With a `settle` time, a file that is empty or
    // does not decode and was changed less than that long ago may still be
    // being written (a copy, an editor): it is left out and its id added to
    // `pending`, to be read again later.
    static std::vector<WidgetInstance> loadAll(const std::filesystem::path& folder, const SpendSnapshot& snapshot,
                                               std::chrono::milliseconds settle = std::chrono::milliseconds(0),
                                               std::vector<std::string>* pending = nullptr);
    // Every file of the folder named as a widget file, readable or not.
    static std::vector<std::filesystem::path> widgetFiles(const std::filesystem::path& folder);
    // Atomically, owner-only; false when it could not be written.
    bool save(const std::filesystem::path& folder) const;
    // Only the place, written onto the file as it is now: what a person's
    // tools changed in it since the host read it (and members this host does
    // not know) stays. The whole instance when the file is missing, cannot be
    // used or names another family.
    bool savePosition(const std::filesystem::path& folder) const;
    // Keeps `file` aside and writes a widget of `id` with the defaults in its
    // place; none when either failed.
    static std::optional<WidgetInstance> replaceUnusable(const std::filesystem::path& folder, const std::string& id,
                                                         const std::filesystem::path& file, const std::string& problem);
    // A new id that no file of the folder uses.
    static std::string newID(const std::filesystem::path& folder, WidgetFamily family);
    // Places a new widget of the family with the default configuration: its
    // file appears whole under an id no other file has, also when another
    // process places one at the same moment. Absent when it cannot be written.
    static std::optional<WidgetInstance> createNew(const std::filesystem::path& folder, WidgetFamily family,
                                                   std::optional<QPoint> position = std::nullopt);
};

}  // namespace corvane
