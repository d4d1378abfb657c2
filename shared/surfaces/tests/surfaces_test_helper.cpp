// The second process of the surface preferences tests: another executable
// sharing the app-group suite, changing one field the way the widget does.
#include <QString>

#include <cstdio>
#include <string>

#include "shared/surfaces/SurfacePreferences.h"

int main(int argc, char** argv) {
    if (argc != 5 || std::string(argv[1]) != "save-order") {
        std::fprintf(stderr, "usage: surfaces_test_helper save-order <folder> <suite> <order>\n");
        return 2;
    }
    auto suite = corvane::platform::UserDefaults::open(QString::fromUtf8(argv[3]), QString::fromUtf8(argv[2]));
    const auto order = corvane::provider_sort_order::fromRawValue(argv[4]);
    if (!suite || !order) return 3;
    corvane::SurfacePreferencesStore(*suite).update([&](corvane::SurfacePreferences& p) { p.sortOrder = *order; });
    return 0;
}
