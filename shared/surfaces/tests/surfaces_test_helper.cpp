// The second process of the surface preferences tests: another executable
// sharing the app-group suite, changing one field the way the widget or the
// program does.
#include <QString>
#include <QStringList>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "shared/surfaces/SurfacePreferences.h"
#include "shared/widgetmodel/WidgetCustomWindowSelectionStore.h"

namespace {

std::vector<std::string> listOf(const char* text) {
    std::vector<std::string> out;
    for (const auto& item : QString::fromUtf8(text).split(u',', Qt::SkipEmptyParts)) out.push_back(item.toStdString());
    return out;
}

int usage() {
    std::fprintf(stderr,
                 "usage: surfaces_test_helper save-order <folder> <suite> <order>\n"
                 "       surfaces_test_helper pick-windows <folder> <suite> <count>\n"
                 "       surfaces_test_helper save-picks <folder> <suite> <key,key...> [<suite key>]\n"
                 "       surfaces_test_helper reconcile <folder> <suite> <offered,key...> <seconds since 1970>\n"
                 "       surfaces_test_helper store-selection <folder> <suite> <ordered,id...> [<hidden,id...>]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6) return usage();
    const std::string verb = argv[1];
    auto suite = corvane::platform::UserDefaults::open(QString::fromUtf8(argv[3]), QString::fromUtf8(argv[2]));
    if (!suite) return 3;
    using Picks = corvane::WidgetCustomWindowSelectionStore;
    if (verb == "save-picks") {
        // Picks saved through the picks store, as a person's choice is.
        Picks(*suite, argc == 6 ? argv[5] : Picks::defaultsKey).saveKeys(listOf(argv[4]));
        return 0;
    }
    if (verb == "reconcile") {
        // The other widget process judging the picks by its own snapshot.
        const auto offered = listOf(argv[4]);
        Picks(*suite).reconcile(std::set<std::string>(offered.begin(), offered.end()), {},
                                corvane::dateFromSecondsSince1970(std::stod(argv[5])));
        return 0;
    }
    corvane::SurfacePreferencesStore store(*suite);
    if (verb == "store-selection") {
        // The program's window choice, stored whole.
        const auto hidden = argc == 6 ? listOf(argv[5]) : std::vector<std::string>();
        const corvane::WindowDisplaySelection selection(listOf(argv[4]), {hidden.begin(), hidden.end()}, {}, {});
        store.update([&](corvane::SurfacePreferences& p) { p.windowSelection = selection; });
        return 0;
    }
    if (verb == "pick-windows") {
        // The widget's custom-window picks, one after the other: "w0", "w1"…
        std::printf("ready\n");
        std::fflush(stdout);
        const int count = std::stoi(argv[4]);
        for (int i = 0; i < count; ++i)
            store.update([&](corvane::SurfacePreferences& p) { p.selectedWindowKeys = {"w" + std::to_string(i)}; });
        return 0;
    }
    if (verb != "save-order") return usage();
    const auto order = corvane::provider_sort_order::fromRawValue(argv[4]);
    if (!order) return 3;
    store.update([&](corvane::SurfacePreferences& p) { p.sortOrder = *order; });
    return 0;
}
