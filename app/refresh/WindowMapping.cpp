#include "app/refresh/WindowMapping.h"

#include <algorithm>
#include <cmath>

#include "app/refresh/RefreshFormat.h"
#include "platform/base/number_text.h"

namespace corvane::refresh {

void dropResetWindows(std::map<std::string, UsageState>& windows, Date now) {
    for (auto it = windows.begin(); it != windows.end();) {
        if (it->second.resetAt && *it->second.resetAt <= now)
            it = windows.erase(it);
        else
            ++it;
    }
}

namespace {

// The one-window rule shared by both mappings. A non-finite reading makes no
// window: it cannot be shown or truncated.
std::optional<UsageState> makeWindow(double reading, const std::optional<std::string>& resetText,
                                     const std::string& usageNoteHead, const std::string& resetNote, Date now) {
    if (!std::isfinite(reading)) return std::nullopt;
    UsageState state;
    if (resetText) state.resetAt = parseISODate(*resetText);
    state.lastReadAt = now;
    state.confidence = Confidence::official;
    if (state.resetAt && *state.resetAt <= now) {
        state.current = 0;
        state.directPercent = 0;
        state.sourceNote = resetNote;
    } else {
        const double limit = 9.2e18;
        state.current = std::int64_t(std::trunc(std::clamp(reading, -limit, limit)));
        state.directPercent = reading / 100;
        // The percent as every surface prints the window's figure (printf's
        // rounding of the fraction), not the whole part the count keeps.
        state.sourceNote = usageNoteHead + platform::fixedText(*state.directPercent * 100, 0) + "% used.";
    }
    return state;
}

// The primary slot holds the session window on paid plans, but the free
// plan's only (weekly) window arrives there too: a window longer than a day
// is named by its length, never as a session.
std::string chatGPTPrimaryLabel(const ChatGptWindow& w) {
    constexpr std::int64_t day = 86400;
    const std::int64_t seconds = w.limitWindowSeconds;
    if (seconds <= day) return "Current session (" + w.windowLabel + ")";
    if (seconds == 7 * day) return "Weekly";
    if (seconds >= 30 * day && seconds <= 31 * day) return "Monthly";
    if (seconds % day == 0) return std::to_string(seconds / day) + "-day window";
    return "Window (" + w.windowLabel + ")";
}

}  // namespace

std::string chatGPTLimitDisplayName(const std::string& name) {
    if (name == "codex_other") return "Codex Spark";
    if (name == "codex") return "Codex";
    if (name == "gpt5_thinking") return "GPT-5.5 Thinking";
    if (name == "gpt5") return "GPT-5.5";
    if (name == "additional") return "Additional limit";
    std::string out = name;
    std::replace(out.begin(), out.end(), '_', ' ');
    return out;
}

std::map<std::string, UsageState> mapChatGPTWindows(const ChatGptUsageReport& report, Date now) {
    std::map<std::string, UsageState> windows;
    const std::string host = chatGPTWebHost;
    // A note names the window as the person reads it, never by the
    // endpoint or the service's key for it.
    auto put = [&](const ChatGptWindow& w, const std::string& label, const std::string& key) {
        const std::string head = host + " " + label + " — ";
        auto state = makeWindow(w.usedPercent, w.resetAtIso, head, head + "window reset — click Refresh to update.", now);
        if (!state) return;
        state->windowKey = key;
        state->limitWindowSeconds = w.limitWindowSeconds;
        windows[label] = *state;
    };
    if (report.primary) put(*report.primary, chatGPTPrimaryLabel(*report.primary), "primary");
    if (report.secondary) put(*report.secondary, "Weekly · All models", "secondary");
    for (const auto& limit : report.additionalLimits) {
        const std::string name = !limit.limitName.empty()        ? limit.limitName
                                 : !limit.meteredFeature.empty() ? limit.meteredFeature
                                                                 : "additional";
        const std::string display = chatGPTLimitDisplayName(name);
        if (limit.primary) put(*limit.primary, display + " (" + limit.primary->windowLabel + ")", name);
        if (limit.secondary) put(*limit.secondary, display + " weekly", name);
    }
    return windows;
}

std::optional<std::string> normalizedClaudeWindowKey(const std::string& key) {
    std::string text = trimmed(key);
    if (text.empty()) return std::nullopt;
    text = lowered(text);
    for (char from : {'-', '.', ' '}) std::replace(text.begin(), text.end(), from, '_');
    for (auto pair = text.find("__"); pair != std::string::npos; pair = text.find("__")) text.erase(pair, 1);
    const auto first = text.find_first_not_of('_');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of('_') - first + 1);
}

std::map<std::string, UsageState> mapClaudeWindows(const ClaudeAiUsageReport& r, Date now) {
    struct Fixed {
        const std::optional<double>& reading;
        const std::optional<std::string>& reset;
        const char* label;
        const char* key;
        std::int64_t seconds;
        const char* words;
    };
    const Fixed fixed[] = {
        {r.fiveHourUtilization, r.fiveHourResetsAtIso, "Current session (5h)", "five_hour", 18000, "session"},
        {r.sevenDayUtilization, r.sevenDayResetsAtIso, "Weekly · All models", "seven_day", 604800, "weekly"},
        {r.sevenDaySonnetUtilization, r.sevenDaySonnetResetsAtIso, "Weekly · Sonnet only", "seven_day_sonnet", 604800,
         "Sonnet weekly"},
        {r.sevenDayOpusUtilization, r.sevenDayOpusResetsAtIso, "Weekly · Opus", "seven_day_opus", 604800, "Opus weekly"},
        {r.sevenDayOmeletteUtilization, r.sevenDayOmeletteResetsAtIso, "Weekly · Claude Design", "seven_day_omelette",
         604800, "Claude Design weekly"},
        {r.sevenDayCoworkUtilization, r.sevenDayCoworkResetsAtIso, "Weekly · Cowork", "seven_day_cowork", 604800,
         "Cowork weekly"},
        {r.sevenDayOauthAppsUtilization, r.sevenDayOauthAppsResetsAtIso, "Weekly · OAuth apps", "seven_day_oauth_apps",
         604800, "OAuth apps weekly"},
    };
    std::map<std::string, UsageState> windows;
    for (const auto& f : fixed) {
        if (!f.reading) continue;
        const std::string words = f.words;
        auto state = makeWindow(*f.reading, f.reset, "claude.ai " + words + " — ",
                                "claude.ai " + words + " — window reset — click Refresh to update.", now);
        if (!state) continue;
        state->windowKey = f.key;
        state->limitWindowSeconds = f.seconds;
        windows[f.label] = *state;
    }
    for (const auto& extra : r.extraWindows) {
        if (windows.count(extra.label) || !extra.utilization) continue;
        auto state = makeWindow(*extra.utilization, extra.resetsAtIso, "claude.ai " + extra.label + " — ",
                                "claude.ai " + extra.label + " — window reset — click Refresh to update.", now);
        if (!state) continue;
        state->windowKey = normalizedClaudeWindowKey(extra.key);
        state->scopeModelDisplayName = extra.scopeModelDisplayName;
        windows[extra.label] = *state;
    }
    return windows;
}

}  // namespace corvane::refresh
