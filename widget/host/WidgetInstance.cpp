/*
 * Turns the widget files of a folder into instances and back. loadAll() goes through the names
 * widgetFiles() accepts, parses each file and hands what it cannot use to replaceUnusable(), which
 * writes defaults under the same id through save(). save() and createNew() write the same text
 * from widgetFileText(), while savePosition() edits the JSON found on disk. The folder is the only
 * record between calls, so other processes may change it at any step.
 */
#include "widget/host/WidgetInstance.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <unistd.h>

#include "platform/base/atomic_file.h"
#include "platform/base/kept_aside.h"
#include "shared/shell/StoredFileResets.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "widget/host/WidgetDeclaration.h"

namespace corvane {

namespace {

constexpr const char* prefix = "widget-";
constexpr const char* suffix = ".json";

}  // namespace

// These words are stored in the files and begin the ids, so changing one would leave existing
// widgets unrecognized by familyFromRawValue().
std::string WidgetInstance::familyRawValue(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall: return "small";
        case WidgetFamily::systemLarge: return "large";
        default: return "medium";
    }
}

std::optional<WidgetFamily> WidgetInstance::familyFromRawValue(const std::string& raw) {
    // Only offered families are compared; any other word gives none, and loadAll() then skips the
    // file.
    for (auto family : MacSpendWidget::supportedFamilies())
        if (familyRawValue(family) == raw) return family;
    return std::nullopt;
}

std::filesystem::path WidgetInstance::standardFolder() {
    const auto& context = CorvaneStorageContext::current();
    return context.applicationSupportURL({std::string(CorvaneStorageContext::programFolderName), "widgets"});
}

std::vector<std::filesystem::path> WidgetInstance::widgetFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = item.path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(suffix)) continue;
        // "widget-small-2.json" has 19 characters; less 7 for the prefix and 5 for the suffix, the
        // 7 of "small-2" remain. The two cannot overlap, as the prefix holds no dot, so the length
        // never goes below zero.
        const std::string id = name.substr(std::string(prefix).size(), name.size() - std::string(prefix).size() -
                                                                           std::string(suffix).size());
        // The id must lead back to this very path, or a later save would write to another file
        // than the one read. An id for which fileFor() gives nothing is dropped here too.
        if (WidgetDisplayIntent::fileFor(folder, id) != item.path()) continue;
        out.push_back(item.path());
    }
    return out;
}

namespace {

// A widget file is a few hundred bytes; the reader stops well past that.
constexpr std::size_t maxWidgetFileBytes = 1 << 20;

// Changed less than `settle` ago, by the file's own time.
bool changedWithin(const std::filesystem::path& file, std::chrono::milliseconds settle) {
    // Zero, the default, turns the waiting off: damaged content is then judged at once.
    if (settle <= std::chrono::milliseconds(0)) return false;
    std::error_code ec;
    const auto changed = std::filesystem::last_write_time(file, ec);
    // Without a readable time the file counts as settled, so it is not put off again and again.
    if (ec) return false;
    return std::filesystem::file_time_type::clock::now() - changed < settle;
}

// The family a file names; "" for none or a member that is no text (a hand
// edit), which value() would throw on.
std::string familyNamed(const nlohmann::json& json) {
    const auto it = json.find("family");
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::vector<WidgetInstance> WidgetInstance::loadAll(const std::filesystem::path& folder, const SpendSnapshot& snapshot,
                                                    std::chrono::milliseconds settle,
                                                    std::vector<std::string>* pending) {
    std::vector<WidgetInstance> out;
    for (const auto& path : widgetFiles(folder)) {
        const std::string name = path.filename().string();
        const std::string id = name.substr(std::string(prefix).size(), name.size() - std::string(prefix).size() -
                                                                           std::string(suffix).size());
        auto bytes = platform::readFile(path, maxWidgetFileBytes);
        std::string problem;
        nlohmann::json json;
        if (!bytes) {
            // Deleted between the listing and this read: the widget is gone, not damaged, and must
            // not come back with defaults.
            if (bytes.error().code == platform::FileErrorCode::NotFound) continue;
            problem = platform::problemText(bytes.error());
        } else {
            // With exceptions off, bad text gives a discarded value. That is no object, so the
            // next check catches it together with an empty file and valid JSON of another kind,
            // such as a list.
            json = nlohmann::json::parse(bytes.value(), nullptr, false);
            if (!json.is_object()) {
                // Half written, most likely: judged once it has settled.
                if (pending && changedWithin(path, settle)) {
                    // Lets the caller tell a widget whose file is still being written from one
                    // whose file is gone; both are missing from the result.
                    pending->push_back(id);
                    continue;
                }
                problem = bytes.value().empty() ? "is empty" : "does not decode";
            }
        }
        // A file that cannot be read comes here without delay; the settle time only holds back
        // content that does not parse.
        if (!problem.empty()) {
            // The widget stays where the person put it in the list, with the
            // defaults; what its file held is kept aside.
            if (auto fresh = replaceUnusable(folder, id, path, problem)) out.push_back(std::move(*fresh));
            continue;
        }
        // A family this host does not offer (a newer one's) is left alone.
        const auto family = familyFromRawValue(familyNamed(json));
        // A missing family, or one that is not text, arrives as "" and is skipped the same way,
        // with its file untouched.
        if (!family) continue;
        WidgetInstance instance;
        instance.id = id;
        instance.family = *family;
        // Both coordinates are needed: with only one of them, or a fraction, the position stays
        // absent and the widget counts as not yet placed.
        if (json.contains("x") && json["x"].is_number_integer() && json.contains("y") && json["y"].is_number_integer())
            instance.position = QPoint(json["x"].get<int>(), json["y"].get<int>());
        instance.configuration = WidgetDisplayIntent::fromJson(json, snapshot);
        out.push_back(std::move(instance));
    }
    // Directory order is unspecified, so sorting keeps the result stable. Ids compare as text:
    // "small-10" comes before "small-2".
    std::sort(out.begin(), out.end(), [](const WidgetInstance& a, const WidgetInstance& b) { return a.id < b.id; });
    return out;
}

namespace {

std::string widgetFileText(const WidgetInstance& instance) {
    auto json = instance.configuration.toJson();
    json["family"] = WidgetInstance::familyRawValue(instance.family);
    // An absent position writes neither member, which loadAll() reads back as absent.
    if (instance.position) {
        json["x"] = instance.position->x();
        json["y"] = instance.position->y();
    }
    return json.dump(2);
}

}  // namespace

std::optional<WidgetInstance> WidgetInstance::replaceUnusable(const std::filesystem::path& folder,
                                                             const std::string& id, const std::filesystem::path& file,
                                                             const std::string& problem) {
    const auto kept =
        keepStoredFileAside(stored_file_store::widget, file, problem, "the widget starts again with its defaults");
    // Defaults are written only once the old content has a copy; otherwise the widget is left out
    // of the list.
    if (!kept.copy) return std::nullopt;
    WidgetInstance fresh;
    // The position stays absent, and an id that starts with no offered family's word keeps the
    // struct's medium.
    fresh.id = id;
    // Ids start with the family the widget was placed with ("small-2").
    for (auto family : MacSpendWidget::supportedFamilies())
        if (id.starts_with(familyRawValue(family) + "-")) fresh.family = family;
    if (!fresh.save(folder)) return std::nullopt;
    return fresh;
}

// Replaces the whole file with what the instance holds; savePosition() is the one that keeps other
// members of the file.
bool WidgetInstance::save(const std::filesystem::path& folder) const {
    const auto file = WidgetDisplayIntent::fileFor(folder, id);
    if (!file) return false;
    if (!platform::ensurePrivateFolder(folder)) return false;
    return bool(platform::writeFileAtomically(*file, widgetFileText(*this), platform::kPrivateFileMode));
}

bool WidgetInstance::savePosition(const std::filesystem::path& folder) const {
    const auto file = WidgetDisplayIntent::fileFor(folder, id);
    if (!file) return false;
    const auto bytes = platform::readFile(*file, maxWidgetFileBytes);
    // A failed read becomes a null value and bad text a discarded one. Neither is an object, so
    // both end in the full save() below.
    auto json = bytes ? nlohmann::json::parse(bytes.value(), nullptr, false) : nlohmann::json();
    if (!json.is_object() || familyNamed(json) != familyRawValue(family)) return save(folder);
    if (position) {
        json["x"] = position->x();
        json["y"] = position->y();
    } else {
        // Old coordinates must go as well, or the next load would put the widget back at its
        // former place.
        json.erase("x");
        json.erase("y");
    }
    return bool(platform::writeFileAtomically(*file, json.dump(2), platform::kPrivateFileMode));
}

std::optional<WidgetInstance> WidgetInstance::createNew(const std::filesystem::path& folder, WidgetFamily family,
                                                        std::optional<QPoint> position) {
    std::error_code ec;
    if (!platform::ensurePrivateFolder(folder)) return std::nullopt;
    WidgetInstance instance;
    instance.family = family;
    instance.position = position;
    // The whole file is written under a private name first and then linked
    // to its id: link() fails when the name exists, so two processes never
    // take the same id, and the host's folder watcher never reads half a file.
    // Its own in this process and among processes.
    static std::atomic<unsigned> stagingCount{0};
    // The name does not start with "widget-", so widgetFiles() passes over it. It lies in the same
    // folder because link() cannot reach across file systems.
    const auto staging = folder / (".new-widget-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(stagingCount.fetch_add(1)) + suffix + ".tmp");
    // Takes the lowest free number: with "small-1" and "small-3" present the new id is "small-2".
    for (int n = 1; n < 10'000; ++n) {
        instance.id = familyRawValue(family) + "-" + std::to_string(n);
        const auto file = WidgetDisplayIntent::fileFor(folder, instance.id);
        if (!file) return std::nullopt;
        // Only saves needless writes; link() below is what claims the id.
        if (std::filesystem::exists(*file, ec)) continue;
        if (!platform::writeFileAtomically(staging, widgetFileText(instance), platform::kPrivateFileMode))
            return std::nullopt;
        const int linked = ::link(staging.c_str(), file->c_str());
        // Read before remove(), which may overwrite errno.
        const int error = errno;
        // After a successful link the content has two names, and removing this one leaves the
        // widget file whole.
        std::filesystem::remove(staging, ec);
        if (linked == 0) return instance;
        // EEXIST means another process took the id since the check, so the next number is tried
        // with a newly written staging file. Any other error would not go away with another
        // number.
        if (error != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// Only looks for a free id and reserves nothing; createNew() is the one that claims it.
std::string WidgetInstance::newID(const std::filesystem::path& folder, WidgetFamily family) {
    for (int n = 1;; ++n) {
        std::string id = familyRawValue(family) + "-" + std::to_string(n);
        std::error_code ec;
        if (!std::filesystem::exists(*WidgetDisplayIntent::fileFor(folder, id), ec)) return id;
    }
}

}  // namespace corvane
