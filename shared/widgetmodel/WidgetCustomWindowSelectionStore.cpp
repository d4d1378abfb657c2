#include "shared/widgetmodel/WidgetCustomWindowSelectionStore.h"

#include <QString>

#include <unordered_set>

namespace corvane {

std::vector<std::string> WidgetCustomWindowSelectionStore::normalizedKeys(const std::vector<std::string>& keys,
                                                                          int maxSelection) {
    std::vector<std::string> out;
    if (maxSelection < 1) return out;
    std::unordered_set<std::string> seen;
    for (const auto& key : keys) {
        std::string trimmed = QString::fromUtf8(key.data(), qsizetype(key.size())).trimmed().toStdString();
        if (trimmed.empty() || !seen.insert(trimmed).second) continue;
        out.push_back(std::move(trimmed));
        if (int(out.size()) >= maxSelection) break;
    }
    return out;
}

}  // namespace corvane
