#pragma once
// The widget's hand-picked windows: at most six stable window keys, kept in
// the app-group suite under "widget.customWindows.v1". The surface
// preferences read and mirror the same list, so the normalising rule lives
// here for both.

#include <string>
#include <vector>

namespace corvane {

class WidgetCustomWindowSelectionStore {
public:
    static constexpr const char* defaultsKey = "widget.customWindows.v1";
    static constexpr const char* rotateLimitsDefaultsKey = "corvane.widget.rotateLimits";
    static constexpr int maxSelection = 6;
    static constexpr double missingRetention = 172800;  // seconds

    // Keys trimmed of white space and line breaks, blank keys and repeats
    // dropped (exact comparison), first-seen order, at most `maxSelection`;
    // empty when `maxSelection` is below 1.
    static std::vector<std::string> normalizedKeys(const std::vector<std::string>& keys, int maxSelection);
};

}  // namespace corvane
