#include "shared/settings/DataInventory.h"

#include <QCoreApplication>

namespace corvane::settings {
namespace {
QString t(const char* english) { return QCoreApplication::translate("DataInventory", english); }
}  // namespace

std::vector<InventoryRow> storageRows(const LocalDataWipePlan& plan) {
    std::vector<InventoryRow> rows;
    for (const auto& folder : plan.folders)
        rows.push_back({t("Folder"), QString::fromStdString(folder.string())});
    for (const auto& file : plan.files) rows.push_back({t("File"), QString::fromStdString(file.string())});
    rows.push_back({t("Keychain"), t("Secret Service items of \"dev.fennory.corvane\" and \"dev.fennory.corvane.shared\"")});
    return rows;
}

QString keyStatusText(bool present) { return present ? t("stored") : t("not stored — add via Providers tab"); }

QString noProvidersText() { return t("No API providers configured."); }

std::vector<InventoryRow> readRows() {
    return {{t("Local coding assistant"),
             t("Reads the assistant's local log files for token counts only; nothing else in them is kept.")}};
}

}  // namespace corvane::settings
