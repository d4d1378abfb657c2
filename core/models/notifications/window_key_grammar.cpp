/*
 * Decides whether a text is a valid window key and turns looser producer spellings into that form.
 * The parser rewrites first and then runs the strict check, so whatever it returns satisfies the
 * grammar. Neither function keeps state.
 */
#include "core/models/notifications/window_key_grammar.h"

#include <algorithm>
#include <array>

namespace corvane_notifications::detail {

bool is_mobile_window_key(std::string_view text) {
    if (text.empty() || text.size() > 40) return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    if (text.front() == '_' || text.back() == '_' || text.find("__") != std::string_view::npos) return false;
    static constexpr std::array<std::string_view, 10> kExact{"primary", "secondary", "codex",     "codex_other",
                                                             "session", "weekly",    "daily",     "five_hour",
                                                             "seven_day", "monthly"};
    if (std::find(kExact.begin(), kExact.end(), text) != kExact.end()) return true;
    static constexpr std::array<std::string_view, 5> kPrefixes{"five_hour_", "seven_day_", "daily_", "monthly_",
                                                               "weekly_"};
    // A bare "daily_" was refused above for its last underscore, so a match here means that
    // something follows the prefix.
    return std::any_of(kPrefixes.begin(), kPrefixes.end(),
                       [&](std::string_view prefix) { return text.starts_with(prefix); });
}

std::optional<std::string> parse_mobile_window_key(std::string_view text) {
    std::string key;
    if (text == "gpt-reserve" || text == "gpt_reserve") {
        // Without the added prefix, "gpt_reserve" would fail the check below.
        key = "seven_day_gpt_reserve";
    } else if (text == "GPT-5.3-Codex-Spark") {
        key = "codex_other";
    } else {
        key.assign(text);
        // "five-hour" becomes "five_hour" and passes; "five--hour" becomes "five__hour" and is
        // refused.
        std::replace(key.begin(), key.end(), '-', '_');
    }
    if (!is_mobile_window_key(key)) return std::nullopt;
    return key;
}

}  // namespace corvane_notifications::detail
