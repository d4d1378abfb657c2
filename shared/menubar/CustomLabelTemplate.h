#pragma once
// The user's label template ("${slug} ${pct}%") expanded with one window's
// figures. Pure; the status label and the settings preview call it.

#include <optional>
#include <string>

namespace corvane {

struct TemplateContext {
    std::string slug;
    std::string window;   // the window's name as the caller shows it
    double pctRatio = 0;  // used share, 0…1 (not limited here)
    double current = 0;
    double limit = 0;
    double remaining = 0;
    std::optional<int> daysLeft;
};

// Known placeholders are replaced, everything else (other names, other case,
// stray "$" and braces) is copied as written. "${pct}%" is taken first so the
// percent sign is not doubled.
std::string renderCustomTemplate(const std::string& text, const TemplateContext& context);

}  // namespace corvane
