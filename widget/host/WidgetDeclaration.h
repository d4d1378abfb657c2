#pragma once
// The one configurable desktop widget the host offers: its kind (which
// placed widgets keep matching), name, description and the families it
// comes in, in the order the host offers them.
#include <vector>

#include "widget/views/WidgetViewModel.h"

namespace corvane {

struct MacSpendWidget {
    static constexpr const char* kind = "CorvaneSpendWidget.mac";
    static constexpr const char* displayName = "Corvane";
    static constexpr const char* description = "Usage windows or budget/costs.";
    static const std::vector<WidgetFamily>& supportedFamilies() {
        static const std::vector<WidgetFamily> families{WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                                        WidgetFamily::systemLarge};
        return families;
    }
};

}  // namespace corvane
