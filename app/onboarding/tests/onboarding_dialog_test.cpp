/*
 * Exercises the first-run sheet, the how-to panel, the phone card and the feedback bar through
 * their real widgets, with storage isolated per test. Clicks and key presses drive the widgets,
 * and the checks read label texts, stored flags and callback counts. Links and timers go to
 * callbacks that the tests supply, so nothing is opened and no test waits. Tests of closing also
 * flush Qt's deferred deletions by hand, because no event loop runs here.
 */
#include "shared/settings/DiagnosticsSettings.h"
#include "app/onboarding/BetaFeedbackBar.h"
#include "app/onboarding/OnboardingDialog.h"
#include "app/onboarding/ProviderHowToPanel.h"

#include "app/DeepLinks.h"
#include "app/TrayPresence.h"
#include "app/screens/settings/PhoneCompanionCard.h"
#include "app/services/StandardServices.h"
#include "shared/shell/CrashReporting.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "testing/polish_lookup_probe.h"
#include "testing/test_root.h"

#include <map>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QTest>
#include <QUrlQuery>
#include <QWindow>

namespace corvane {
namespace {

// One application for the whole process, made at first use and not deleted. QApplication keeps a
// reference to argc and uses argv for as long as it lives, so both are static; locals would dangle
// as soon as this function returned.
QApplication& application() {
    static int argc = 1;
    static char name[] = "onboarding-tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

class OnboardingDialogTest : public testing::IsolatedStorageTest {
protected:
    // The base SetUp comes first so that defaults() refers to the isolated storage when the key is
    // removed. Each test then starts as a first launch, with the sheet not yet completed.
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        application();
        defaults().remove(QString::fromLatin1(kOnboardingCompletedKey));
    }
    static platform::UserDefaults defaults() { return CorvaneStorageContext::current().standardDefaults(); }
    StoredOnboardingState state_;
};

// Walks the sheet from the first step to the last and ends it with Return. The completion flag and
// the dismissed count are checked just before the end as well as after it, so completing too early
// would fail too.
TEST_F(OnboardingDialogTest, FivePressesOfNextReachGetStartedWhichCompletesOnce) {
    QWidget window;
    window.show();
    OnboardingDialogSheet sheet(&standardOnboardingFacts);
    int dismissed = 0;
    ASSERT_TRUE(sheet.show(&window, [&] { ++dismissed; }));
    auto* dialog = window.findChild<OnboardingDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(620, 540));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->stepLabel()->text(), QStringLiteral("Step 1 of 6"));
    EXPECT_FALSE(dialog->backButton()->isEnabled());
    EXPECT_EQ(dialog->pages()->count(), 6);

    // One step forward and one back must cancel out; the loop below counts its five presses from
    // step 0 and so ends on step index 5, shown as "Step 6 of 6".
    dialog->forwardButton()->click();
    dialog->backButton()->click();
    EXPECT_EQ(dialog->step(), 0);
    for (int i = 0; i < 5; ++i) dialog->forwardButton()->click();
    EXPECT_EQ(dialog->stepLabel()->text(), QStringLiteral("Step 6 of 6"));
    EXPECT_EQ(dialog->forwardButton()->text(), QStringLiteral("Get started"));
    EXPECT_TRUE(dialog->forwardButton()->isDefault());
    EXPECT_FALSE(state_.isCompleted());
    EXPECT_EQ(dismissed, 0);

    QPointer<OnboardingDialog> alive(dialog);
    // Sent to the dialog and not to the button, so this also proves that the forward button is
    // still the default one after several steps.
    QTest::keyClick(dialog, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(state_.isCompleted());
    EXPECT_EQ(dismissed, 1);
    // The dialog deletes itself on close through a deferred delete, which processEvents does not
    // carry out here. Delivering it explicitly lets the QPointer show that the sheet is gone, and
    // leaves the findChild below just the new sheet to find.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());

    // A later request opens a fresh sheet on its first page.
    ASSERT_TRUE(sheet.show(&window, [&] { ++dismissed; }));
    auto* again = window.findChild<OnboardingDialog*>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->step(), 0);
}

// Every way the user puts the sheet away records completion, so it does not
// come back at the next launch; only the program ending under it does not.
TEST_F(OnboardingDialogTest, SkipEscapeAndTheCloseButtonCompleteQuittingDoesNot) {
    enum class Way { skip, escape, closeButton, programEnds };
    const struct {
        Way way;
        const char* name;
        bool completed;
    } cases[] = {{Way::skip, "Skip", true},
                 {Way::escape, "Escape", true},
                 {Way::closeButton, "the window's close button", true},
                 {Way::programEnds, "the program ending", false}};
    // Each round clears the flag and uses a window and a sheet of its own, so the completion
    // recorded by Skip cannot make a later case pass.
    for (const auto& c : cases) {
        defaults().remove(QString::fromLatin1(kOnboardingCompletedKey));
        QWidget window;
        window.show();
        OnboardingDialogSheet sheet(&standardOnboardingFacts);
        int dismissed = 0;
        sheet.show(&window, [&] { ++dismissed; });
        auto* dialog = window.findChild<OnboardingDialog*>();
        ASSERT_NE(dialog, nullptr);
        // Two steps in, to show that completion does not depend on having reached the last page.
        dialog->forwardButton()->click();
        dialog->forwardButton()->click();
        EXPECT_EQ(dialog->stepLabel()->text(), QStringLiteral("Step 3 of 6"));
        switch (c.way) {
        case Way::skip: dialog->skipButton()->click(); break;
        case Way::escape: QTest::keyClick(dialog, Qt::Key_Escape); break;
        // The window manager's close button: the window system's close of the window.
        case Way::closeButton: dialog->windowHandle()->close(); break;
        // Quitting (a signal, the tray's Quit): the application's quit closes every window.
        case Way::programEnds: {
            // Sent to the application object, where the dialog's event filter sees it first and
            // notes the quit. The application then closes the windows, and the close event that
            // reaches the dialog records nothing.
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            break;
        }
        }
        QApplication::processEvents();
        EXPECT_EQ(state_.isCompleted(), c.completed) << c.name;
        // One call in every case, quitting included: the close still ends the dialog with a
        // reject, which emits finished. So dismissed tells the caller that the sheet is gone, not
        // that it was completed.
        EXPECT_EQ(dismissed, 1) << c.name;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Completion is kept: the next launch's check reads the suite anew.
        EXPECT_EQ(StoredOnboardingState().isCompleted(), c.completed) << c.name;
    }
}

// With the maker's address the beta page tells of Report issue (in bold,
// without its marks) and the mail; without one it promises neither and
// tells of Copy diagnostic instead.
// Opened before the desktop's tray appears, the welcome says there is none;
// when the tray comes (or goes again) it says so in place, on whatever page
// the person is, with the focus left where it was.
TEST_F(OnboardingDialogTest, TheWelcomeFollowsTheTrayAsItComesAndGoes) {
    QWidget window;
    window.show();
    TrayPresence tray(false);
    // The facts are read from the tray as the sheet opens, and the pointer passed after them
    // carries later changes. Both use the same object, so the first page and its updates cannot
    // disagree.
    OnboardingDialogSheet sheet(
        [&tray] {
            auto facts = standardOnboardingFacts();
            facts.trayHost = tray.present();
            return facts;
        },
        &tray);
    ASSERT_TRUE(sheet.show(&window, {}));
    auto* dialog = window.findChild<OnboardingDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Without an active window the application reports no focus widget, and the focus check after
    // the tray change would have nothing to compare.
    QApplication::setActiveWindow(dialog);
    dialog->forwardButton()->setFocus();
    // Looks the labels up afresh at each call, because a redraw replaces the page's widgets and
    // pointers kept from before would be stale.
    const auto welcome = [&] {
        QStringList texts;
        for (auto* label : dialog->pages()->widget(0)->findChildren<QLabel*>()) texts << label->text();
        return texts.join('\n');
    };
    const QString noTray = QStringLiteral("This desktop shows no tray");
    const QString gauge = QStringLiteral("One tray gauge");
    EXPECT_TRUE(welcome().contains(noTray)) << welcome().toStdString();
    QWidget* privacy = dialog->pages()->widget(2);
    // Remembered by address: the privacy page does not speak of the tray, so its blocks stay equal
    // and showPages must leave this very widget in place.
    QWidget* privacyPage = static_cast<QScrollArea*>(privacy)->widget();

    tray.set(true);
    EXPECT_TRUE(welcome().contains(gauge)) << welcome().toStdString();
    // The old text must be gone as well as the new one present; a redraw that added a second page
    // beside the first would fail here.
    EXPECT_FALSE(welcome().contains(noTray));
    EXPECT_EQ(dialog->step(), 0);
    EXPECT_EQ(QApplication::focusWidget(), dialog->forwardButton());
    EXPECT_EQ(static_cast<QScrollArea*>(privacy)->widget(), privacyPage) << "a page without the tray was built again";

    dialog->forwardButton()->click();
    // The tray goes while the second page is in front. The welcome page has to change although it
    // is hidden, and the step must stay where it is.
    tray.set(false);
    EXPECT_EQ(dialog->step(), 1);
    EXPECT_TRUE(welcome().contains(noTray)) << welcome().toStdString();
    dialog->backButton()->click();
    EXPECT_TRUE(welcome().contains(noTray));
    dialog->close();
}

TEST_F(OnboardingDialogTest, TheBetaPageOffersTheMailOnlyWithAFeedbackAddress) {
    auto facts = standardOnboardingFacts();
    facts.feedbackAddress = QStringLiteral("beta@example.org");
    // An empty completion callback and no show(): the constructor builds all pages, so their
    // labels can be read without opening the sheet.
    OnboardingDialog dialog(facts, {});
    QLabel* report = nullptr;
    for (auto* label : dialog.pages()->widget(5)->findChildren<QLabel*>())
        if (label->text().contains(QStringLiteral("Report issue"))) report = label;
    ASSERT_TRUE(report);
    EXPECT_EQ(report->textFormat(), Qt::RichText);
    // The page text carries the words between double asterisks, which textLabel turns into a bold
    // tag. The check that follows makes sure that no mark is left over.
    EXPECT_TRUE(report->text().contains(QStringLiteral("<b>Report issue</b>"))) << report->text().toStdString();
    EXPECT_FALSE(report->text().contains(QStringLiteral("**")));

    // The same facts with only the address cleared, so a difference between the two dialogs comes
    // from the address alone.
    facts.feedbackAddress.clear();
    OnboardingDialog without(facts, {});
    QStringList texts;
    for (auto* label : without.pages()->widget(5)->findChildren<QLabel*>()) texts << label->text();
    const QString all = texts.join('\n');
    EXPECT_FALSE(all.contains(QStringLiteral("Report issue"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("email"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("<b>Copy diagnostic</b>"))) << all.toStdString();
}

TEST_F(OnboardingDialogTest, ThePrivacyPageNamesTheResolvedDataFolder) {
    OnboardingDialog dialog(standardOnboardingFacts(), {});
    QStringList texts;
    for (auto* label : dialog.pages()->widget(2)->findChildren<QLabel*>()) texts << label->text();
    const QString text = texts.join('\n');
    const QString folder =
        QString::fromStdString(CorvaneStorageContext::current().providerStateURL().parent_path().string());
    // The expected folder is worked out from the storage context and not written down, since the
    // isolated root decides where it lies.
    EXPECT_TRUE(text.contains(folder)) << text.toStdString();
    // The page must not speak of a storage format or a folder layout that does not apply to the
    // resolved path.
    EXPECT_FALSE(text.contains(QStringLiteral("SQLite")));
    EXPECT_FALSE(text.contains(QStringLiteral("~/Library")));
    EXPECT_NE(dialog.pages()->widget(1)->findChild<PhoneCompanionCard*>(), nullptr);
}

// The first-run sheet under a Polish interface: every page's texts have
// their Polish, and on the privacy page each line under "what Corvane does
// not do" is a sentence that says "not" itself (the heading alone did, and
// the lines read "Stores ever the content…" in Polish), with or without a
// crash-report service.
TEST_F(OnboardingDialogTest, EveryPageIsPolishAndThePrivacyListsReadAsSentences) {
    // Must exist before the dialog, because the texts are looked up while the pages are built. The
    // loaded check guards against an empty result that would only mean no Polish was there to ask.
    testing::PolishLookupProbe polish;
    ASSERT_TRUE(polish.loaded());
    OnboardingDialog dialog(standardOnboardingFacts(), {});
    QStringList shown;
    for (int i = 0; i < dialog.pages()->count(); ++i)
        for (auto* label : dialog.pages()->widget(i)->findChildren<QLabel*>()) shown << label->text();
    EXPECT_TRUE(shown.join('\n').contains(QStringLiteral("Czego Corvane NIE robi")));
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");

    // Runs the privacy page without and with a service, because the wording of one line depends on
    // it. The page data is read directly here, as block kinds are no longer visible once the page
    // is widgets.
    for (const QString& service : {QString(), QStringLiteral("Raporty")}) {
        onboarding::PageFacts facts = standardOnboardingFacts();
        facts.crashReportService = service;
        const onboarding::Page privacy = onboarding::page(2, facts);
        std::map<QString, QStringList> lists;
        QString heading;
        // Blocks come in reading order, so a bullet belongs to the last section label before it.
        // Bullets ahead of any label would land under an empty heading and raise the list count
        // above the two expected.
        for (const auto& block : privacy.blocks) {
            if (block.kind == onboarding::BlockKind::sectionLabel) heading = block.text;
            if (block.kind == onboarding::BlockKind::bullet) lists[heading] << block.text;
        }
        ASSERT_EQ(lists.size(), 2u) << service.toStdString();
        // Looking up a missing heading in the map yields an empty list, which the size check below
        // reports. That check also keeps the loop from passing over nothing.
        const QStringList doesNot = lists[QStringLiteral("Czego Corvane NIE robi")];
        ASSERT_EQ(doesNot.size(), 4) << service.toStdString();
        for (const QString& line : doesNot)
            EXPECT_TRUE(line.startsWith(QStringLiteral("Nie ")) || line.startsWith(QStringLiteral("Nigdy nie ")))
                << line.toStdString();
        const QStringList does = lists[QStringLiteral("Co Corvane robi")];
        ASSERT_EQ(does.size(), 5) << service.toStdString();
        for (const QString& line : does) {
            EXPECT_TRUE(line.at(0).isUpper()) << line.toStdString();
            EXPECT_TRUE(line.endsWith(QLatin1Char('.'))) << line.toStdString();
        }
        // The count of five holds in both rounds, so naming a service changes the wording of a
        // line and does not add one. The service name appears in exactly one line, or in none when
        // it is empty.
        EXPECT_EQ(does.filter(QStringLiteral("Raporty")).size(), service.isEmpty() ? 0 : 1);
    }
    EXPECT_EQ(polish.unanswered().join('\n').toStdString(), "");
}

// The privacy and beta pages name the crash-report service and the feedback
// address from the same settings the crash reporter and the beta report read
// (the feedback address is the build's one setting).
TEST_F(OnboardingDialogTest, PagesNameTheConfiguredCrashReportServiceAndFeedbackAddress) {
    const char* keys[] = {CrashReportingSetup::endpointKey, CrashReportingSetup::releaseKey,
                          CrashReportingSetup::environmentKey};
    struct Case {
        const char* endpoint;  // null: unset
        const char* address;   // null: unset
        QString service, feedback;
        const char* crashLine;
        const char* mailLine;
    };
    const Case cases[] = {
        {nullptr, nullptr, {}, {}, "no crash-report service is configured", "Copy diagnostic"},
        // Without https the crash reporter does not start, so nothing is named.
        {"http://reports.example.test/1", " ", {}, {}, "no crash-report service is configured", "Copy diagnostic"},
        {"https://Reports.Example.test/api/1/envelope", " beta@example.org ", QStringLiteral("reports.example.test"),
         QStringLiteral("beta@example.org"), "diagnostics to reports.example.test", "email to beta@example.org."},
    };
    for (const auto& c : cases) {
        // Cleared at the start of each case, so a value from the previous case or from the shell
        // that runs the tests cannot leak in.
        for (const char* key : keys) qunsetenv(key);
        if (c.endpoint) {
            qputenv(CrashReportingSetup::endpointKey, c.endpoint);
            qputenv(CrashReportingSetup::releaseKey, "corvane@1.0");
            qputenv(CrashReportingSetup::environmentKey, "test");
        }
        auto facts = standardOnboardingFacts();
        EXPECT_EQ(facts.crashReportService, c.service) << c.crashLine;
        EXPECT_EQ(facts.feedbackAddress, DiagnosticsSettings::feedbackAddress());
        // First the facts must agree with the build's own address, whatever it is. Then the
        // address is replaced by one resolved from the case's value, so that both the empty and
        // the filled page are covered in any build.
        facts.feedbackAddress = DiagnosticsSettings::feedbackAddress({{}, {}, {}, QString::fromLatin1(c.address ? c.address : "")});
        EXPECT_EQ(facts.feedbackAddress, c.feedback) << c.mailLine;
        OnboardingDialog dialog(facts, {});
        // Pairs a page index with the line it must show: 2 is the privacy page and 5 the beta
        // page.
        for (const auto& [page, line] : {std::pair{2, c.crashLine}, std::pair{5, c.mailLine}}) {
            QStringList texts;
            for (auto* label : dialog.pages()->widget(page)->findChildren<QLabel*>()) texts << label->text();
            EXPECT_TRUE(texts.join('\n').contains(QString::fromLatin1(line))) << texts.join('\n').toStdString();
        }
    }
    // The environment belongs to the process and outlives the test. The loop above uses EXPECT and
    // not ASSERT, so a failed check does not return early and skip this.
    for (const char* key : keys) qunsetenv(key);
}

TEST_F(OnboardingDialogTest, PhoneCardCopiesExactlyTheLinkAndMailsSubjectThenBody) {
    // Timer callbacks are collected instead of run, so the test decides when each one fires and
    // does not wait the two seconds.
    std::vector<std::function<void()>> timers;
    QUrl opened;
    PhoneCompanionCard card({.link = {},
                             .openUrl = [&](const QUrl& url) { opened = url; },
                             .schedule = [&](int ms, std::function<void()> done) {
                                 EXPECT_EQ(ms, 2000);
                                 timers.push_back(std::move(done));
                             }},
                            nullptr);
    EXPECT_EQ(card.copyButton()->text(), QStringLiteral("Copy link"));
    card.copyButton()->click();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    ASSERT_NE(mime, nullptr);
    // The card was given an empty link, so the text on the clipboard must be the download address
    // in its encoded form.
    EXPECT_EQ(mime->text(), CorvaneLinks::downloadLanding().toString(QUrl::FullyEncoded));
    EXPECT_EQ(card.copyButton()->text(), QStringLiteral("Copied"));
    EXPECT_EQ(card.copyButton()->accessibleName(), QStringLiteral("Copied link to download Corvane"));

    // A second copy a second later: the first copy's end (one second after
    // the second) clears the confirmation.
    card.copyLink();
    // Two copies leave two pending ends. The first to fire already resets the button, even though
    // the second copy is newer, and the second finds nothing more to change. The count is asserted
    // because the lines below index the vector.
    ASSERT_EQ(timers.size(), 2u);
    timers[0]();
    EXPECT_FALSE(card.copied());
    EXPECT_EQ(card.copyButton()->text(), QStringLiteral("Copy link"));
    timers[1]();
    EXPECT_FALSE(card.copied());

    card.mailButton()->click();
    ASSERT_EQ(opened.scheme(), QStringLiteral("mailto"));
    const auto items = QUrlQuery(opened).queryItems(QUrl::FullyDecoded);
    // The size is asserted before indexing, and the order counts: subject comes first and body
    // second.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, QStringLiteral("subject"));
    EXPECT_EQ(items[1].first, QStringLiteral("body"));
}

TEST_F(OnboardingDialogTest, HowToPanelRemembersItsOpenStatePerSlugInTheIsolatedSuite) {
    // Slugs without a how-to give null instead of an empty panel. Neither the capitalised name nor
    // the one with a suffix is matched loosely to another entry.
    EXPECT_EQ(ProviderHowToPanel::make(QStringLiteral("OpenAI"), nullptr), nullptr);
    EXPECT_EQ(ProviderHowToPanel::make(QStringLiteral("openai-api"), nullptr), nullptr);
    const QString key = QStringLiteral("corvane.providerHowTo.expanded.claude-subscription");
    defaults().remove(key);
    {
        // Lives in its own block so that it is destroyed before the second panel is made; what the
        // second one shows can then come only from storage.
        std::unique_ptr<ProviderHowToPanel> first(ProviderHowToPanel::make(QStringLiteral("claude-subscription"), nullptr));
        ASSERT_NE(first, nullptr);
        EXPECT_FALSE(first->isExpanded());
        first->toggle()->click();
        // True although the panel was never shown, since isExpanded asks about visibility relative
        // to the panel.
        EXPECT_TRUE(first->isExpanded());
        QStringList texts;
        for (auto* label : first->content()->findChildren<QLabel*>()) texts << label->text();
        // findChildren returns children in the order they were added, so the first label is the
        // first step, with its number in front.
        EXPECT_TRUE(texts.first().startsWith(QStringLiteral("1. Sign in below at claude.ai")));
        EXPECT_TRUE(texts.join('\n').contains(QStringLiteral("Open official docs")));
    }
    EXPECT_TRUE(defaults().boolValue(key, false));
    EXPECT_EQ(CorvaneStorageContext::current().mode(), CorvaneStorageContext::Mode::test);
    std::unique_ptr<ProviderHowToPanel> again(ProviderHowToPanel::make(QStringLiteral("claude-subscription"), nullptr));
    EXPECT_TRUE(again->isExpanded());
    again->setExpanded(false);
    // The fallback is true here and was false above, each the opposite of the expected value. A
    // key that was not written would therefore fail the check and not pass by its default.
    EXPECT_FALSE(defaults().boolValue(key, true));
}

TEST_F(OnboardingDialogTest, FeedbackBarCopiesTheCurrentReportAndMailsOnlyWithAnAddress) {
    QString error = QStringLiteral("first");
    // Holds error by reference, so each call builds a snapshot with the text of that moment. The
    // test uses this to tell a report made at the click from one made when the bar was built.
    auto snapshot = [&] {
        return ProviderFeedback::ConnectionSnapshot(QStringLiteral("v0-subscription"), QStringLiteral("v0"),
                                                    QStringLiteral("Subscription"), ProviderBetaReason::noUsageEndpoint,
                                                    {QStringLiteral("authjs.session-token")}, {}, error);
    };
    const ProviderFeedback::Versions versions{QStringLiteral("1.0"), QStringLiteral("7"), QStringLiteral("Linux")};
    BetaFeedbackBar none(snapshot, {.feedbackAddress = {}, .versions = versions, .openUrl = {}});
    EXPECT_EQ(none.mailButton(), nullptr) << "nobody to mail: no button, not a disabled one";
    // Copy is the sole button left without an address, so the count also rules out a mail button
    // that is present but hidden.
    EXPECT_TRUE(none.findChildren<QPushButton*>().size() == 1 && none.copyButton());

    QUrl opened;
    BetaFeedbackBar bar(snapshot, {.feedbackAddress = QStringLiteral("beta@example.org"), .versions = versions,
                                   .openUrl = [&](const QUrl& url) { opened = url; }});
    EXPECT_EQ(bar.mailButton()->text(), QStringLiteral("Report issue (beta@example.org)"));
    EXPECT_EQ(bar.copyButton()->text(), QStringLiteral("Copy diagnostic"));
    // Changed after the bar exists and before the click. The report must contain "second"; a bar
    // that kept its first snapshot would still say "first".
    error = QStringLiteral("second");
    bar.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), ProviderFeedback::diagnostic(snapshot(), versions));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("Last error (Corvane-generated): second")));
    EXPECT_EQ(bar.copyButton()->text(), QStringLiteral("Copied — paste into your email"));
    bar.mailButton()->click();
    EXPECT_EQ(opened, ProviderFeedback::mailtoURL(snapshot(), QStringLiteral("beta@example.org"), versions));
    // Mailing must not reset the confirmation, since the hint to paste is what the person needs
    // once the mail window is open.
    EXPECT_EQ(bar.copyButton()->text(), QStringLiteral("Copied — paste into your email"));
}

}  // namespace
}  // namespace corvane
