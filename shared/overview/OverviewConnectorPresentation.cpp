/*
 * Derives display data from a Provider's two usage-error fields, its window limits and its slug,
 * changing nothing. issueRow yields a row exactly when one of the errors is set, and
 * showsConnectBox requires both to be unset, so the two never apply to one provider at once.
 * showsConnectHint repeats that test over a list. connectPrompt picks its content by slug alone,
 * so it is showsConnectBox that tells whether the prompt is due.
 */
#include "shared/overview/OverviewConnectorPresentation.h"

#include <algorithm>

#include <QCoreApplication>

#include "shared/model/ProviderFailure.h"
#include "shared/overview/OverviewTranslation.h"

namespace corvane {

namespace {
// Compared with Provider::slug for exact equality, so a slug changed elsewhere loses its buttons
// without a build error.
constexpr const char* kClaude = "claude-subscription";
constexpr const char* kChatGpt = "chatgpt-subscription";
using detail::trOverview;
}  // namespace

namespace OverviewConnector {

std::optional<OverviewIssueRow> issueRow(const Provider& p) {
    const std::optional<std::string> message = p.claudeAiUsageError ? p.claudeAiUsageError : p.chatgptUsageError;
    // An error that is set but empty still produces a row, only with a blank message.
    if (!message) return std::nullopt;
    const auto issue = SubscriptionConnectorIssuePolicy::issue(p.displayName, std::nullopt, *message);
    // This one flag drives symbol, tone and buttons: in any other state the row gets the triangle,
    // an orange badge and no buttons.
    const bool reconnect = issue.state == SubscriptionConnectorIssueState::needsReconnect;
    OverviewIssueRow row;
    row.symbol = reconnect ? "arrow.triangle.2.circlepath" : "exclamationmark.triangle";
    row.title = QString::fromStdString(issue.title);
    row.badge = QString::fromStdString(issue.badge);
    row.badgeTone = reconnect ? StatusPillTone::red : StatusPillTone::orange;
    // The sentence the Providers row and "Needs attention" give the same failure.
    row.message = message->empty() ? QString() : ProviderFailure::of(*message).text();
    if (reconnect && p.slug == kClaude) {
        row.buttons = {{trOverview("Paste cookie"), OverviewConnectAction::pasteClaudeAi},
                       {trOverview("Sign in"), OverviewConnectAction::connectClaudeAi}};
    } else if (reconnect && p.slug == kChatGpt) {
        row.buttons = {{trOverview("Paste token"), OverviewConnectAction::pasteChatGpt},
                       {trOverview("Sign in"), OverviewConnectAction::connectChatGpt}};
    }
    return row;
}

bool showsConnectBox(const Provider& p) {
    return p.multiWindowLimits().empty() && !p.claudeAiUsageError && !p.chatgptUsageError;
}

// An empty list gives false. The pointers must be non-null, since each one tested is dereferenced.
bool showsConnectHint(const std::vector<const Provider*>& subscriptions) {
    return std::any_of(subscriptions.begin(), subscriptions.end(),
                       [](const Provider* p) { return showsConnectBox(*p); });
}

OverviewConnectPrompt connectPrompt(const Provider& p) {
    OverviewConnectPrompt prompt;
    if (p.slug == kClaude) {
        prompt.detail = QStringLiteral(
            "You'll see: session 5h, weekly \u00b7 All models / Sonnet / Claude Design, extra usage.");
        prompt.buttons = {{trOverview("Connect Claude.ai"), OverviewConnectAction::connectClaudeAi},
                          {trOverview("Paste cookie (30s)"), OverviewConnectAction::pasteClaudeAi}};
    } else if (p.slug == kChatGpt) {
        prompt.detail = QStringLiteral("You'll see: Codex usage windows and credits.");
        prompt.buttons = {{trOverview("Connect OpenAI"), OverviewConnectAction::connectChatGpt},
                          {trOverview("Advanced manual recovery"), OverviewConnectAction::pasteChatGpt}};
    } else {
        // Other slugs get text only, and the button list stays empty.
        prompt.detail = QStringLiteral(
            "Connector for this provider is in progress \u2014 UI fills in once you connect the endpoint.");
    }
    return prompt;
}

}  // namespace OverviewConnector

}  // namespace corvane
