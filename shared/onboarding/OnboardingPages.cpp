/*
 * Builds the first-run sheet's pages as flat lists of blocks and works out the step arithmetic
 * around them. page() picks a builder by step number, and the small block helpers translate
 * literal text on the way in. Pages that depend on the running program take a PageFacts and choose
 * or fill sentences from it, so the same step can read differently on two machines. Nothing is
 * cached: each call builds the page afresh from its arguments and the translator installed at that
 * moment.
 */
#include "shared/onboarding/OnboardingPages.h"

#include <QCoreApplication>

namespace corvane::onboarding {

namespace {

// Looks text up under the fixed context "OnboardingSheet". Translations are keyed by context and
// source text together, so renaming the context or editing a sentence loses its existing
// translation until the catalogue is updated.
QString tr(const char* text) { return QCoreApplication::translate("OnboardingSheet", text); }

Block title(const char* text) { return {BlockKind::title, tr(text)}; }
// Takes text that is already translated, unlike the const char* helpers around it, so callers wrap
// their literals in tr() themselves.
Block paragraph(const QString& text, TextStyle style, bool secondary) {
    return {BlockKind::paragraph, text, style, secondary};
}
Block label(const char* text) { return {BlockKind::sectionLabel, tr(text)}; }
// For text that is already translated or has had values filled in. It is shown as given, with no
// further lookup.
Block bullet(const QString& text) { return {BlockKind::bullet, text}; }
// A string literal picks this overload, because array to pointer ranks above a conversion to
// QString. So bullet("...") is translated, while bullet(tr("...").arg(x)) goes to the other one
// and is not looked up twice.
Block bullet(const char* text) { return bullet(tr(text)); }
Block note(const char* text) { return {BlockKind::note, tr(text)}; }
Block quote(const char* text) { return {BlockKind::quote, tr(text)}; }

// Both outcomes of the tray check yield one bullet, so the page keeps its length and order
// whichever sentence is chosen.
Page welcome(const PageFacts& facts) {
    return {14,
            {title("Track every AI subscription + API in one place"),
             bullet("Subscription windows (Claude's 5-hour session and weekly limits, ChatGPT's 5-hour and weekly "
                    "limits, …) pulled from official utilization endpoints when they exist."),
             bullet("API spend month-to-date from each provider's billing API (OpenAI Costs, Anthropic Admin Cost "
                    "Report, etc.)."),
             // No promise of a tray the desktop does not show.
             facts.trayHost ? bullet("One tray gauge + customizable rotating chips so the cost is glanceable without "
                                     "opening the app.")
                            : bullet("This desktop shows no tray, so the cost is glanceable in desktop widgets and "
                                     "Corvane's window; Corvane stops when its window is closed."),
             bullet("Local notifications when any session window or monthly budget crosses a threshold."),
             note("Corvane is a viewer. It never sends prompts to any model and never sees the content of your AI "
                  "conversations.")}};
}

// Uses a spacing of 12 where the other pages use 14. The phone card block carries no text: its
// kind alone tells the sheet what to place there.
Page pairing() {
    // No firewall paragraph: this platform puts no prompt in front of the
    // same-network sync.
    return {12,
            {title("Pair with your phone"),
             paragraph(tr("Install Corvane on your phone, then open Settings → Share with mobile devices on this "
                          "computer. Scan the pairing QR code in the phone app; pairing codes expire after 5 "
                          "minutes."),
                       TextStyle::body, true),
             {BlockKind::phoneCard, {}}}};
}

// Joins the hosts with a comma and a space, so two hosts "a" and "b" read "a, b". An empty list
// would give an empty string, which is why privacy() checks for that before calling.
QString hostList(const QStringList& hosts) {
    QStringList quoted;
    for (const auto& host : hosts) quoted << host;
    return quoted.join(QStringLiteral(", "));
}

// Blocks have no nesting, so a bullet belongs to whichever label comes before it. The initial list
// ends inside "Corvane DOES", and the bullets appended below continue that section; one added
// there about something Corvane does not do would land under the wrong heading. The sentences
// describe what other code does, so a change in storage or network behaviour needs a matching
// change here.
Page privacy(const PageFacts& facts) {
    Page p{14,
           {title("Privacy & security — what Corvane does and does not do"), label("Corvane DOES NOT"),
            bullet("Route any chat / prompt / completion through itself."),
            bullet("Store the content of your messages, ever."),
            bullet("Send prompts, credentials, behavioral analytics, or ad telemetry to any server, or provider usage "
                   "figures in readable form."),
            bullet("Sync your secrets to any cloud or backend."), label("Corvane DOES"),
            bullet("Store provider session cookies + API keys in the system keyring (Secret Service), on this device "
                   "only.")}};
    // With no hosts to name, a separate sentence without the placeholder is used, as the other
    // would read "(e.g. )". In both cases tr() runs before arg(), because the catalogue holds the
    // sentence with %1 in it; filling the value in first would make the lookup miss.
    p.blocks.push_back(bullet(
        facts.exampleHosts.isEmpty()
            ? tr("Make outbound HTTPS calls to the providers' own billing/usage endpoints, to fetch the model price "
                 "catalogue and to read the status pages of two providers.")
            : tr("Make outbound HTTPS calls to the providers' own billing/usage endpoints (e.g. %1), to fetch the "
                 "model price catalogue and to read the status pages of two providers.")
                  .arg(hostList(facts.exampleHosts))));
    p.blocks.push_back(bullet(
        "With relay publishing switched on, upload a snapshot of your usage figures sealed end to end for your paired "
        "phones; the relay cannot read it."));
    p.blocks.push_back(
        bullet(tr("Cache the parsed numbers locally as JSON files under %1.").arg(facts.dataFolder)));
    // An empty service name means crash reports are not configured, and the page then says so
    // outright instead of leaving the subject out.
    if (facts.crashReportService.isEmpty())
        p.blocks.push_back(bullet("Send no crash reports: no crash-report service is configured in this build."));
    else
        p.blocks.push_back(bullet(tr("Send scrubbed crash/performance diagnostics to %1 so crashes can be fixed.")
                                      .arg(facts.crashReportService)));
    // Appended after the conditional bullets so that it closes the page.
    p.blocks.push_back(note("You can review the privacy policy and Data Inventory any time from Settings."));
    return p;
}

// Takes no facts, so its wording is the same on every desktop. The quoted prompt has its own
// quotation marks inside the text, which translators therefore see as part of the string.
Page keyring() {
    return {14,
            {title("About keyring prompts"),
             paragraph(tr("Corvane stores every cookie and API key in the system keyring. When the keyring is locked, "
                          "the desktop asks for its password before Corvane can read an item, with a prompt like:"),
                       TextStyle::body, false),
             quote("\"An application wants access to the keyring 'Login', but it is locked.\""),
             paragraph(tr("This is normal and a good thing — it means the keyring is enforcing access control."),
                       TextStyle::callout, true),
             label("Recommended"),
             bullet("Type your keyring password when asked. Most desktops unlock the login keyring when you sign in, "
                    "so the prompt appears rarely."),
             label("If prompts repeat every launch"),
             bullet("Your login keyring probably has a different password from your account, or it is not unlocked "
                    "at sign-in. Give it your login password so the desktop unlocks it for you."),
             bullet("You can audit which keys exist with your keyring manager (for example Passwords and Keys) → "
                    "search for \u201cCorvane\u201d (its items are named \u201cCorvane - \u2026\u201d). Corvane never reads anything outside "
                    "its own service id."),
             note("Why so many prompts? Corvane reads each secret from the keyring afresh on every refresh instead of "
                  "keeping it in memory, so your secrets stay locked away between refreshes.")}};
}

Page spend() {
    // The block is made first and its cards assigned by name, since cards is the last field of
    // Block and an inline initialiser would have to spell out style and secondary as well.
    Block cards{BlockKind::cards, {}};
    // The symbol names are identifiers, not prose, so they skip tr(); the title, body and examples
    // go through it.
    cards.cards = {
        {QStringLiteral("calendar.badge.clock"), tr("Subscription"),
         tr("Flat $/mo plan. Corvane shows utilization of your 5h, weekly, or monthly windows."),
         tr("Examples: Claude Pro, ChatGPT Plus.")},
        {QStringLiteral("number"), tr("API"),
         tr("Pay-per-token billing. Corvane shows month-to-date spend from the provider billing endpoint."),
         tr("Examples: Anthropic Admin API, OpenAI Costs API.")}};
    return {14,
            {title("Subscriptions vs API spend"), cards,
             note("Some providers can be both: OpenAI subscription + OpenAI API count separately.")}};
}

Page beta(const PageFacts& facts) {
    // "How to help" has to stay the last block in this list, because the bullets pushed afterwards
    // rely on it as their heading.
    Page page{14,
              {title("BETA providers and how to help"),
               paragraph(tr("Some provider connectors are marked BETA because they depend on provider-specific pages "
                            "or limited public usage APIs."),
                         TextStyle::body, false),
               label("What BETA means"),
               bullet("The connect sheet (cookie capture or API key paste) works and saves the secret to the "
                      "keyring."),
               bullet("The live usage / cost rendering may not work yet — sometimes the provider doesn't publish a "
                      "usage endpoint at all."),
               label("How to help")}};
    // The mail is offered only where this build names the maker's address.
    if (!facts.feedbackAddress.isEmpty()) {
        // The ** marks are part of the stored string and of the translation key. Nothing here
        // turns them into bold text.
        page.blocks.push_back(bullet("Open a BETA provider's Connect sheet → use the **Report issue** button at the top."));
        // This list of contents mirrors what ProviderFeedback::diagnostic() writes, so a field
        // added to the report should be reflected here and in the clipboard variant below.
        page.blocks.push_back(bullet(tr("That opens a prefilled email to %1. The body is sanitized — it carries cookie "
                                        "/ key NAMES, OS / app version and the last error, but never your cookie or "
                                        "key VALUES.")
                                         .arg(facts.feedbackAddress)));
        page.blocks.push_back(bullet("If you (or an AI assistant) figured out which cookie name carries usage data for "
                                     "that provider, paste the NAME into the email body and the next release can wire "
                                     "it up."));
    } else {
        // With no address to write to, the same report is offered through the clipboard and the
        // bullet about pasting a cookie name into the mail is dropped.
        page.blocks.push_back(bullet("Open a BETA provider's Connect sheet → **Copy diagnostic** puts a sanitized report "
                                     "on the clipboard: cookie / key NAMES, OS / app version and the last error, never "
                                     "your cookie or key VALUES."));
    }
    page.blocks.push_back(note("Thanks for testing. Corvane only gets better with the BETA reports."));
    return page;
}

}  // namespace

// Only the lower end is bounded: 0 stays 0 and 3 gives 2, but a step past the last page merely
// drops by one.
int stepBack(int step) { return std::max(step - 1, 0); }
// Steps count from zero, so the last is kPageCount - 1: 4 gives 5, and 5 stays 5.
int stepNext(int step) { return std::min(step + 1, kPageCount - 1); }
bool isLastStep(int step) { return step == kPageCount - 1; }

QString stepLine(int step) {
    // Turns the zero-based step into the number people read, so 0 shows 1 and 5 shows 6. Steps out
    // of range show 1, in line with page(), which gives them the welcome page.
    const int shown = step >= 0 && step < kPageCount ? step + 1 : 1;
    return QCoreApplication::translate("OnboardingSheet", "Step %1 of %2").arg(shown).arg(kPageCount);
}

// Step 5 reads "Get started" and other values read "Next", including those out of range.
QString forwardTitle(int step) { return isLastStep(step) ? tr("Get started") : tr("Next"); }

Page page(int step, const PageFacts& facts) {
    // A new page needs both a case here and a higher kPageCount. With only the count raised, the
    // extra step would fall to the default and show the welcome page again.
    switch (step) {
    case 1: return pairing();
    case 2: return privacy(facts);
    case 3: return keyring();
    case 4: return spend();
    case 5: return beta(facts);
    default: return welcome(facts);
    }
}

}  // namespace corvane::onboarding
