#pragma once
// What a subscription card shows when its connector fails (the issue row)
// or when it has nothing to list yet (the connect prompt), and which
// connection sheet each of their buttons opens.

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "shared/model/Provider.h"
#include "shared/overview/OverviewFigures.h"

namespace corvane {

enum class OverviewConnectAction { connectClaudeAi, pasteClaudeAi, connectChatGpt, pasteChatGpt };

struct OverviewConnectButton {
    QString title;
    OverviewConnectAction action;
    bool operator==(const OverviewConnectButton&) const = default;
};

struct OverviewIssueRow {
    std::string symbol;  // "arrow.triangle.2.circlepath" or "exclamationmark.triangle"
    QString title;
    QString badge;
    StatusPillTone badgeTone = StatusPillTone::orange;
    QString message;  // the provider's raw error text
    std::vector<OverviewConnectButton> buttons;  // paste first, then sign in
};

struct OverviewConnectPrompt {
    QString detail;
    std::vector<OverviewConnectButton> buttons;  // connect, then paste
};

namespace OverviewConnector {
// None without an error text; the Claude text wins over the ChatGPT one.
std::optional<OverviewIssueRow> issueRow(const Provider& provider);
OverviewConnectPrompt connectPrompt(const Provider& provider);
// The connect box stands in for windows only when no issue text explains their absence.
bool showsConnectBox(const Provider& provider);
// The section's line that limits appear once connected: only while one of
// the shown subscriptions still shows its connect box.
bool showsConnectHint(const std::vector<const Provider*>& subscriptions);
}  // namespace OverviewConnector

}  // namespace corvane
