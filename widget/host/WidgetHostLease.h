#pragma once
// One widget host per user: an exclusive advisory lock on "widget-host.lock"
// beside the widget folder. A host started while another holds it leaves
// the widgets to that one (which places new widget files by itself).
#include <filesystem>
#include <string>

namespace corvane {

class WidgetHostLease {
public:
    enum class Outcome {
        taken,
        heldElsewhere,
        // The lock file cannot be used even after a folder or link at its
        // path was put aside: the host runs without it rather than show no
        // widgets.
        unusable,
    };

    // "widget-host.lock" in the program's application-support folder.
    static std::filesystem::path standardPath();

    WidgetHostLease() = default;
    ~WidgetHostLease();
    WidgetHostLease(const WidgetHostLease&) = delete;
    WidgetHostLease& operator=(const WidgetHostLease&) = delete;

    // The program's lock-file rule (platform/base/lock_file.h). `error`
    // says why when the outcome is unusable.
    Outcome acquire(const std::filesystem::path& path, std::string* error = nullptr);
    void release();
    bool held() const { return descriptor_ >= 0; }

private:
    int descriptor_ = -1;
};

}  // namespace corvane
