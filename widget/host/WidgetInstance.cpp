#include "widget/host/WidgetInstance.h"

#include <algorithm>

#include "platform/base/atomic_file.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "widget/host/WidgetDeclaration.h"

namespace corvane {

namespace {

constexpr const char* prefix = "widget-";
constexpr const char* suffix = ".json";

}  // namespace

std::string WidgetInstance::familyRawValue(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall: return "small";
        case WidgetFamily::systemLarge: return "large";
        default: return "medium";
    }
}

std::optional<WidgetFamily> WidgetInstance::familyFromRawValue(const std::string& raw) {
    for (auto family : MacSpendWidget::supportedFamilies())
        if (familyRawValue(family) == raw) return family;
    return std::nullopt;
}

std::filesystem::path WidgetInstance::standardFolder() {
    const auto& context = CorvaneStorageContext::current();
    return context.applicationSupportURL({std::string(CorvaneStorageContext::programFolderName), "widgets"});
}

std::vector<WidgetInstance> WidgetInstance::loadAll(const std::filesystem::path& folder, const SpendSnapshot& snapshot) {
    std::vector<WidgetInstance> out;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = item.path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(suffix) || !item.is_regular_file(ec)) continue;
        const std::string id = name.substr(std::string(prefix).size(), name.size() - std::string(prefix).size() -
                                                                           std::string(suffix).size());
        if (WidgetDisplayIntent::fileFor(folder, id) != item.path()) continue;
        auto bytes = platform::readFile(item.path(), 1 << 20);
        if (!bytes) continue;
        const auto json = nlohmann::json::parse(bytes.value(), nullptr, false);
        if (!json.is_object()) continue;
        const auto family = familyFromRawValue(json.value("family", std::string()));
        if (!family) continue;
        WidgetInstance instance;
        instance.id = id;
        instance.family = *family;
        if (json.contains("x") && json["x"].is_number_integer() && json.contains("y") && json["y"].is_number_integer())
            instance.position = QPoint(json["x"].get<int>(), json["y"].get<int>());
        instance.configuration = WidgetDisplayIntent::fromJson(json, snapshot);
        out.push_back(std::move(instance));
    }
    std::sort(out.begin(), out.end(), [](const WidgetInstance& a, const WidgetInstance& b) { return a.id < b.id; });
    return out;
}

bool WidgetInstance::save(const std::filesystem::path& folder) const {
    const auto file = WidgetDisplayIntent::fileFor(folder, id);
    if (!file) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    auto json = configuration.toJson();
    json["family"] = familyRawValue(family);
    if (position) {
        json["x"] = position->x();
        json["y"] = position->y();
    }
    return bool(platform::writeFileAtomically(*file, json.dump(2), platform::kPrivateFileMode));
}

std::string WidgetInstance::newID(const std::filesystem::path& folder, WidgetFamily family) {
    for (int n = 1;; ++n) {
        std::string id = familyRawValue(family) + "-" + std::to_string(n);
        std::error_code ec;
        if (!std::filesystem::exists(*WidgetDisplayIntent::fileFor(folder, id), ec)) return id;
    }
}

}  // namespace corvane
