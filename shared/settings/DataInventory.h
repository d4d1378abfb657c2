#pragma once
// What the data inventory lists: every location the program stores in (from
// the same plan delete-all uses, so the two never disagree) and whether each
// provider's key is present. Never holds a secret.

#include "shared/settings/LocalDataWipe.h"

#include <QString>

#include <optional>
#include <vector>

namespace corvane::settings {

struct InventoryRow {
    QString title;
    QString detail;
};

std::vector<InventoryRow> storageRows(const LocalDataWipePlan& plan);
// Presence only: true when a text secret was read.
QString keyStatusText(bool present);
QString noProvidersText();
// What the program reads besides its own files.
std::vector<InventoryRow> readRows();

}  // namespace corvane::settings
