#pragma once
// Asks the widget process to rebuild its timelines: one signal on the
// session bus, which the widget host hears through WidgetReloadListener.
// Nothing is sent back.

namespace corvane::platform {

class WidgetHost {
public:
    static constexpr const char* objectPath = "/dev/fennory/corvane/WidgetHost";
    static constexpr const char* interfaceName = "dev.fennory.corvane.WidgetHost";
    static constexpr const char* reloadSignal = "ReloadAllTimelines";

    // True when the signal was handed to the session bus; false without a
    // reachable bus (logged, never fatal). Any thread.
    static bool reloadAllTimelines();
};

}  // namespace corvane::platform
