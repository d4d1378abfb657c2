// The second process of the surface preferences tests: another executable
// sharing the app-group suite, changing one field the way the widget does.
#include <QString>

#include <cstdio>
#include <string>

#include "shared/surfaces/SurfacePreferences.h"

int main(int argc, char** argv) {
    const std::string verb = argc == 5 ? argv[1] : "";
    if (verb != "save-order" && verb != "pick-windows") {
        std::fprintf(stderr,
                     "usage: surfaces_test_helper save-order <folder> <suite> <order>\n"
                     "       surfaces_test_helper pick-windows <folder> <suite> <count>\n");
        return 2;
    }
    auto suite = corvane::platform::UserDefaults::open(QString::fromUtf8(argv[3]), QString::fromUtf8(argv[2]));
    if (!suite) return 3;
    corvane::SurfacePreferencesStore store(*suite);
    if (verb == "pick-windows") {
        // The widget's custom-window picks, one after the other: "w0", "w1"…
        std::printf("ready\n");
        std::fflush(stdout);
        const int count = std::stoi(argv[4]);
        for (int i = 0; i < count; ++i)
            store.update([&](corvane::SurfacePreferences& p) { p.selectedWindowKeys = {"w" + std::to_string(i)}; });
        return 0;
    }
    const auto order = corvane::provider_sort_order::fromRawValue(argv[4]);
    if (!order) return 3;
    store.update([&](corvane::SurfacePreferences& p) { p.sortOrder = *order; });
    return 0;
}
