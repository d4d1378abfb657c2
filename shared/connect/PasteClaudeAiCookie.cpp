#include "shared/connect/PasteClaudeAiCookie.h"

#include <QCoreApplication>

#include "shared/connect/ClaudeAiConnect.h"
#include "shared/connect/TokenChecks.h"
#include "shared/model/PlanCatalog.h"
#include "shared/shell/KeychainVault.h"

namespace corvane {

namespace {
constexpr const char* kCookieSheetContext = "PasteClaudeAiCookieSheet";

QString cookieRefusal() {
    return QCoreApplication::translate(kCookieSheetContext,
                                       "Cookie value doesn't look like sessionKey (expected: %1…, ≥40 chars).")
        .arg(QLatin1String(claude_prefix::session));
}

std::vector<CredentialStep> cookieSaveSteps(const std::string& cookie, const std::string& orgId) {
    return {
        CredentialStep::write(claude_keys::sessionCookie, cookie),
        CredentialStep::write(claude_keys::orgId, orgId),
    };
}
}  // namespace

bool isLikelySessionKey(const QString& text) {
    const QString t = trimmedText(text);
    if (perceivedLength(t) < 40) return false;
    return t.startsWith(QLatin1String(claude_prefix::session)) || t.startsWith(QLatin1String(claude_prefix::general));
}

QString claudePlanName(const std::string& planHint) {
    if (const auto tier = plan_tier::fromClaudeAi(planHint)) return QString::fromStdString(plan_tier::displayName(*tier));
    return QString::fromStdString(planHint);
}

OwnerIdLookup claudeOrganizationLookup(const ClaudeAiOrganizationLookup& found,
                                       const std::optional<std::string>& storedOrgId) {
    auto tr = [](const char* text) { return QCoreApplication::translate(kCookieSheetContext, text); };
    OwnerIdLookup out;
    if (found.orgId && found.paidOrganizations.size() > 1) {
        // Several subscriptions: the person says whose limits to watch; the
        // one chosen before stays chosen, else the highest plan leads.
        bool keptChoice = false;
        for (const auto& paid : found.paidOrganizations) {
            OwnerIdChoice choice;
            choice.id = paid.orgId;
            choice.name = QString::fromStdString(paid.name.value_or(paid.orgId));
            choice.plan = claudePlanName(paid.planHint);
            choice.savedNote = tr("Using “%1” (%2).").arg(choice.name, choice.plan);
            keptChoice = keptChoice || (storedOrgId && *storedOrgId == paid.orgId);
            out.choices.push_back(std::move(choice));
        }
        out.id = keptChoice ? *storedOrgId : found.paidOrganizations.front().orgId;
        const QString count = QString::number(found.paidOrganizations.size());
        out.note = (keptChoice ? tr("Your account has %1 organizations with a subscription; the one you chose before "
                                    "is selected. Choose the one whose limits Corvane shows, then click Save.")
                               : tr("Your account has %1 organizations with a subscription; the highest plan is "
                                    "selected. Choose the one whose limits Corvane shows, then click Save."))
                       .arg(count);
        return out;
    }
    if (found.orgId) {
        out.id = found.orgId;
        const QString name = found.name ? QString::fromStdString(*found.name) : QString::fromStdString(*found.orgId);
        if (found.organizationCount <= 1)
            out.note = tr("Using your organization “%1”.").arg(name);
        else if (found.bySubscription)
            out.note = tr("Your account has %2 organizations; using “%1”, the only one with a subscription.")
                           .arg(name, QString::number(found.organizationCount));
        else
            out.note = tr("Your account has %2 organizations and none has a subscription; using “%1”. Paste "
                          "another ID here if your usage is elsewhere.")
                           .arg(name, QString::number(found.organizationCount));
        return out;
    }
    const std::string kind = found.errorKind.value_or("provider");
    const QString where = tr("You can paste the ID yourself: the value of the lastActiveOrg cookie in the same DevTools list.");
    if (kind == "auth")
        out.failure = tr("Claude.ai did not accept this cookie, so your organization could not be found. Copy "
                         "sessionKey again.");
    else if (kind == "bot_check")
        out.failure = tr("Claude.ai refused the automated request, so your organization could not be found. Try "
                         "again later.") +
                      QLatin1Char(' ') + where;
    else if (kind == "network")
        out.failure = tr("Claude.ai could not be reached to find your organization. Check the connection and try "
                         "again.") +
                      QLatin1Char(' ') + where;
    else
        out.failure = tr("Claude.ai did not name an organization for this cookie.") + QLatin1Char(' ') + where;
    return out;
}

std::optional<std::string> storedClaudeOrganization() {
    try {
        return KeychainVault::read(claude_keys::orgId);
    } catch (...) {
        return std::nullopt;  // nothing to keep: the highest plan leads
    }
}

OwnerIdFinder claudeOrganizationFinder(ClaudeOrganizationSearch search, StoredClaudeOrganization stored) {
    return [search = std::move(search), stored = std::move(stored)](const std::string& cookie) {
        return claudeOrganizationLookup(search(cookie), stored ? stored() : std::nullopt);
    };
}

const PasteCredentialService& claudeAiCookiePaste() {
    static const PasteCredentialService service{
        .textContext = kCookieSheetContext,
        .looksLikeCredential = isLikelySessionKey,
        .emptyOwnerId = EmptyOwnerId::lookedUp,
        .waitingText = QT_TRANSLATE_NOOP("PasteClaudeAiCookieSheet",
                                         "Waiting for you to copy sessionKey from your browser. I'll detect it "
                                         "automatically."),
        .detectedText =
            QT_TRANSLATE_NOOP("PasteClaudeAiCookieSheet", "Cookie detected in clipboard — pasted for you. Click Save."),
        .enteredText = QT_TRANSLATE_NOOP("PasteClaudeAiCookieSheet", "Session cookie entered. Click Save."),
        .savedText = QT_TRANSLATE_NOOP("PasteClaudeAiCookieSheet",
                                       "Saved to the system keyring. Refreshing usage — this window will close "
                                       "shortly."),
        .missingHint = QT_TRANSLATE_NOOP("PasteClaudeAiCookieSheet", "First copy sessionKey from your browser"),
        .ownerIdHint = QT_TRANSLATE_NOOP("PasteClaudeAiCookieSheet",
                                         "The organization ID must be a UUID (8-4-4-4-12 hex), or leave it empty"),
        .lookUpHint =
            QT_TRANSLATE_NOOP("PasteClaudeAiCookieSheet", "Ready — click Save; Corvane finds your organization"),
        .lookingUpHint = QT_TRANSLATE_NOOP("PasteClaudeAiCookieSheet", "Finding your organization…"),
        .chooseHint = QT_TRANSLATE_NOOP("PasteClaudeAiCookieSheet", "Choose your organization, then click Save"),
        .credentialRefusal = cookieRefusal,
        .ownerIdRefusal =
            QT_TRANSLATE_NOOP("PasteClaudeAiCookieSheet", "Organization ID must be a UUID (8-4-4-4-12 hex)."),
        .saveSteps = cookieSaveSteps,
    };
    return service;
}

}  // namespace corvane
