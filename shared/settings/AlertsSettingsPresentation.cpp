#include "shared/settings/AlertsSettingsPresentation.h"

#include <algorithm>

#include <QString>

#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane::AlertsSettings {

std::string limitTitle(const std::string& providerPart, std::string windowPart) {
    if (providerPart == "Codex") {
        if (windowPart == "Codex")
            windowPart.clear();
        else if (windowPart.rfind("Codex ", 0) == 0)
            windowPart = windowPart.substr(6);
    }
    if (windowPart.empty() ||
        QString::fromStdString(windowPart).compare(QString::fromStdString(providerPart), Qt::CaseInsensitive) == 0)
        return providerPart;
    return providerPart + " " + windowPart;
}

std::vector<NotificationLimitRow> limitRows(const std::vector<Provider>& providers) {
    std::vector<NotificationLimitRow> rows;
    for (const auto& provider : providers) {
        for (const auto& cap : provider.multiWindowLimits()) {
            const auto state = provider.windowStates.find(cap.label);
            if (state == provider.windowStates.end()) continue;
            const auto& usage = state->second;
            std::optional<std::string> id = usage.usageTruthStableWindowID;
            if (!id) id = CanonicalWindowIdentity::stableWindowID(provider.slug, usage.windowKey, usage.limitWindowSeconds);
            if (!id) continue;
            const auto providerPart = WindowLabelTaxonomy::providerLabel(provider.displayName, provider.slug);
            const auto windowPart =
                WindowLabelTaxonomy::windowLabel(cap.label, usage.windowKey, usage.limitWindowSeconds);
            rows.push_back({*id, limitTitle(providerPart, windowPart), limitRowSubtitle});
        }
    }
    return rows;
}

std::vector<NotificationCategory> listedCategories() {
    std::vector<NotificationCategory> out;
    for (const auto c : NotificationCategories::allCases)
        if (c != NotificationCategory::pairDisconnected && c != NotificationCategory::pairNeedsRepair) out.push_back(c);
    return out;
}

std::string soundChoiceID(const std::optional<std::string>& soundName) {
    if (!soundName) return defaultSoundID;
    if (soundName->empty()) return silentSoundID;
    return *soundName;
}

std::optional<std::string> soundName(const std::string& choiceID) {
    if (choiceID == defaultSoundID) return std::nullopt;
    if (choiceID == silentSoundID) return std::string();
    return choiceID;
}

std::vector<std::string> soundChoiceIDs() {
    return {defaultSoundID, silentSoundID, "Tink", "Ping", "Glass", "Pop", "Hero", "Submarine", "Funk", "Blow", "Purr"};
}

const char* groupingExplanation(NotificationGrouping grouping) {
    switch (grouping) {
        case NotificationGrouping::immediate: return "Each event posts immediately. Most chatty.";
        case NotificationGrouping::hourlyDigest: return "Up to one collapsed notification per hour. Good middle ground.";
        case NotificationGrouping::dailyDigest: return "All events collapsed into the morning summary. Quietest.";
    }
    return "";
}

int stepped(const StepperSpec& spec, int value, int steps) {
    return std::clamp(value + steps * spec.step, spec.minimum, spec.maximum);
}

}  // namespace corvane::AlertsSettings
