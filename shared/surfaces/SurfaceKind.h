#pragma once
// The display surfaces and how many usage-window rows each can hold; the
// small widgets hold one row fewer while their data is stale. A settings
// preview holds what the surface it previews holds.

#include <memory>

namespace corvane {

class SurfaceKind {
public:
    enum class Case {
        liveActivity,
        today,
        settingsPreview,
        menuBar,
        widgetSmall,
        widgetMedium,
        widgetLarge,
        widgetAccessory,
        widgetAccessoryRectangular,
    };

    SurfaceKind() = default;  // the menu bar
    static SurfaceKind liveActivity(int maxExtraRows) { return SurfaceKind(Case::liveActivity, maxExtraRows); }
    static SurfaceKind today(int rowLimit) { return SurfaceKind(Case::today, rowLimit); }
    static SurfaceKind settingsPreview(const SurfaceKind& of);
    static SurfaceKind menuBar() { return SurfaceKind(Case::menuBar); }
    static SurfaceKind widgetSmall() { return SurfaceKind(Case::widgetSmall); }
    static SurfaceKind widgetMedium() { return SurfaceKind(Case::widgetMedium); }
    static SurfaceKind widgetLarge() { return SurfaceKind(Case::widgetLarge); }
    static SurfaceKind widgetAccessory() { return SurfaceKind(Case::widgetAccessory); }
    static SurfaceKind widgetAccessoryRectangular() { return SurfaceKind(Case::widgetAccessoryRectangular); }

    Case kind() const { return case_; }
    // maxExtraRows of a live activity, rowLimit of Today, else 0.
    int payload() const { return payload_; }
    // The surface a settings preview shows; null for every other case.
    const SurfaceKind* previewed() const { return previewed_.get(); }

    // The surface itself; a preview unwraps to the surface it previews.
    SurfaceKind runtimeSurface() const;
    // A live activity holds 1 + its extra rows (saturating at the largest
    // int), Today its limit, both never below 0.
    int baseRowCapacity() const;
    // One fewer on a stale small or medium widget, but at least 1.
    int rowCapacity(bool isStale) const;

    bool operator==(const SurfaceKind& other) const;

private:
    explicit SurfaceKind(Case kind, int payload = 0) : case_(kind), payload_(payload) {}

    Case case_ = Case::menuBar;
    int payload_ = 0;
    std::shared_ptr<const SurfaceKind> previewed_;
};

}  // namespace corvane
