#pragma once
// Usage windows from the subscription reports: labels, keys, lengths,
// scaling and notes. Pure, any thread.

#include <map>
#include <optional>
#include <string>

#include "shared/bindings/BridgeMirrors.h"
#include "shared/model/UsageTypes.h"

namespace corvane::refresh {

inline constexpr const char* chatGPTWebHost = "chatgpt.com";

std::map<std::string, UsageState> mapChatGPTWindows(const ChatGptUsageReport& report, Date now);
std::map<std::string, UsageState> mapClaudeWindows(const ClaudeAiUsageReport& report, Date now);
std::string chatGPTLimitDisplayName(const std::string& name);
std::optional<std::string> normalizedClaudeWindowKey(const std::string& key);
// Windows whose reset time has come are dropped after a failed read.
void dropResetWindows(std::map<std::string, UsageState>& windows, Date now);

}  // namespace corvane::refresh
