/*
 * Starts the program: corvaneMain prepares the process, reads the launch mode and a link from the
 * arguments, and takes two file leases before it builds AppServices. The foreground lease admits
 * one window, the producer lease one producer of data. A window instance retries both for a
 * limited time through InteractiveLeaseAttempts; a background instance waits without limit for the
 * window to end, then tries the producer lease once. Taken leases go into process-wide slots, so
 * they outlast the application object. Both instances finish through finishBackgroundWork.
 */
#include "app/LaunchEntry.h"

#include "shared/icon/AppIcon.h"
#include "app/AppServices.h"
#include "platform/base/descriptor_limit.h"
#include "platform/base/freed_heap.h"
#include "platform/base/notification_center.h"
#include "platform/base/number_text.h"
#include "platform/qt/session/session_handover.h"
#include "platform/qt/windowfit/window_fit.h"
#include "shared/shell/AppLog.h"
#include "shared/shell/StoredFileResets.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "translations/Translations.h"
#include "shared/shell/OffGuiThread.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace corvane {

namespace {

// Needs an existing application object, since it dereferences QCoreApplication::instance(). The
// background instance has a plain QCoreApplication, so the cast gives null there and the calls
// that need a display are skipped.
void nameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setWindowIcon(appIcon());
        // The installed desktop entry: taskbars and docks match the window to it.
        QGuiApplication::setDesktopFileName(QStringLiteral("dev.fennory.corvane"));
        // The main window, its sheets and the alerts open inside the screen.
        platform::keepWindowsOnScreen();
    }
    installTranslations(*QCoreApplication::instance());
}

// SIGTERM (systemd stopping the unit, logout) and SIGINT end the event loop
// normally, so the shut-down steps run.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write may be made, so the
// quitting is left to the notifier. The pipe does not block, so a full one cannot hang the
// handler.
void onQuitSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// If the pipe cannot be made, both signals keep their default action and end the process at once.
// The handlers are set last, when the pipe and its reader already exist.
void installQuitSignals(QCoreApplication& app) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char buffer[16];
        // Empties the pipe, or the bytes left in it would wake the notifier again. The read end
        // does not block, so the loop ends once nothing is left.
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void routeToMainThread() {
    // Notification observers that ask for the main thread run on Qt's loop.
    platform::NotificationCenter::defaultCenter().setMainThreadExecutor(
        [](std::function<void()> work) { postToGuiThread(std::move(work)); });
}

// Except under the test host, both leases are held when this runs. The services are destroyed on
// return, after the browser is closed and the background work finished, and the leases in the
// process slots are still held at that point.
int runWindowInstance(QApplication& app, const std::optional<QString>& link, const EntryOptions& options,
                      StoredFileResets& resets) {
    routeToMainThread();
    installQuitSignals(app);
    AppServices services(resets);
    const int status = services.runWindowInstance(app, link, options);
    services.closeEmbeddedBrowser();
    services.finishBackgroundWork(status);
    return status;
}

}  // namespace

LaunchMode launchModeFor(const std::vector<std::string>& arguments) {
    // Index 0 is the program's name. Only the whole text counts: "--corvane-background-sync=1"
    // leaves the mode interactive.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == kBackgroundSyncArgument) return LaunchMode::backgroundSync;
    }
    return LaunchMode::interactive;
}

std::optional<QString> deepLinkArgument(const std::vector<std::string>& arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const QString text = QString::fromStdString(arguments[i]);
        // A link that is too long is passed over and the search goes on with the next argument.
        // The scheme matches in upper or lower case, and the text is returned as it was typed.
        if (text.size() <= platform::kMaximumHandoverUrlLength &&
            text.startsWith(QLatin1String("corvane:"), Qt::CaseInsensitive)) {
            return text;
        }
    }
    return std::nullopt;
}

// The paths and the slots are kept by reference and must outlive this object; the schedule is
// copied.
InteractiveLeaseAttempts::InteractiveLeaseAttempts(const LeasePaths& paths, LeaseSlots& leaseSlots,
                                                   LeaseSchedule schedule)
    : paths_(paths), leaseSlots_(leaseSlots), schedule_(schedule) {}

// Tries each lease at most once per call and never sleeps. With the default schedule a foreground
// lease that stays held fails on calls 1 to 10. The tenth sets afterWait_ but still returns none,
// so the caller waits once more and call 11 reports anotherWindowRuns, after 10 waits of 200 ms,
// or 2 s.
std::optional<InteractiveLeaseOutcome> InteractiveLeaseAttempts::next() {
    // The last attempt of each lease is followed by a wait too.
    if (afterWait_) return afterWait_;
    try {
        if (!foregroundTaken_) {
            if (auto lease = BackgroundProducerLease::acquire(paths_.foreground)) {
                // The window lease stays in its slot across the calls, also while the producer
                // lease is still held elsewhere, so a second window is turned away in the
                // meantime.
                leaseSlots_.window = std::move(lease);
                foregroundTaken_ = true;
                // The producer lease gets a count of its own and is first tried in this same call.
                // If it stays held, 50 failures and 50 waits of 200 ms add 10 s.
                attempt_ = 1;
            } else {
                if (attempt_++ >= schedule_.foregroundAttempts) afterWait_ = InteractiveLeaseOutcome::anotherWindowRuns;
                return std::nullopt;
            }
        }
        if (auto lease = BackgroundProducerLease::acquire(paths_.producer)) {
            leaseSlots_.producer = std::move(lease);
            return InteractiveLeaseOutcome::start;
        }
        if (attempt_++ >= schedule_.producerAttempts) afterWait_ = InteractiveLeaseOutcome::takeOverFailed;  // EBUSY
        return std::nullopt;
    } catch (const LeaseUnusableError& error) {
        leaseSlots_.problem = LeaseSlots::Problem{error.file(), error.detail()};
        return InteractiveLeaseOutcome::leaseUnusable;
    } catch (const std::exception& error) {
        // Other exceptions carry no lease path, so the folder is named instead. This handler has
        // to come second, because a LeaseUnusableError is a std::exception as well.
        leaseSlots_.problem = LeaseSlots::Problem{paths_.folder, error.what()};
        return InteractiveLeaseOutcome::leaseUnusable;
    }
}

InteractiveLeaseOutcome takeInteractiveLeases(const LeasePaths& paths, LeaseSlots& leaseSlots, const Sleeper& sleep,
                                              const LeaseSchedule& schedule) {
    InteractiveLeaseAttempts attempts(paths, leaseSlots, schedule);
    for (;;) {
        // Blocks the calling thread for the whole wait; the sleep is passed in, so the caller
        // decides how the time goes by.
        if (auto outcome = attempts.next()) return *outcome;
        sleep(schedule.wait);
    }
}

InteractiveLeaseOutcome waitForInteractiveLeases(const LeasePaths& paths, LeaseSlots& leaseSlots,
                                                 const LeaseSchedule& schedule) {
    InteractiveLeaseAttempts attempts(paths, leaseSlots, schedule);
    // The first attempt is made without a timer: when both leases are free, the function returns
    // at once and no loop runs.
    if (auto outcome = attempts.next()) return *outcome;
    // Returned as it stands only if the loop ends before an attempt has given an outcome.
    InteractiveLeaseOutcome outcome = InteractiveLeaseOutcome::takeOverFailed;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(schedule.wait);
    // The handler uses this function's locals by reference, which holds because loop.exec()
    // returns before they go out of scope.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (auto next = attempts.next()) {
            outcome = *next;
            timer.stop();
            loop.quit();
        }
    });
    timer.start();
    loop.exec();
    return outcome;
}

BackgroundLeaseOutcome takeBackgroundLeases(const LeasePaths& paths, LeaseSlots& leaseSlots) {
    try {
        for (;;) {
            // Only checks that no window instance runs; released at once.
            if (BackgroundProducerLease::acquire(paths.foreground)) break;
            // One runs: wait for it to end instead of exiting, or the agent's
            // unit would start a process every minute all day long. Nothing
            // runs meanwhile; the window instance's end takes over at once.
            BackgroundProducerLease::waitUntilFree(paths.foreground);
        }
        // One attempt without retries: if another process already holds the producer lease, this
        // one ends quietly. The window's lease is not kept here, so a window can still start and
        // then retries for the producer lease.
        auto producer = BackgroundProducerLease::acquire(paths.producer);
        if (!producer) return BackgroundLeaseOutcome::end;
        leaseSlots.producer = std::move(producer);
        return BackgroundLeaseOutcome::start;
    } catch (const LeaseUnusableError& error) {
        leaseSlots.problem = LeaseSlots::Problem{error.file(), error.detail()};
        AppLog::error("background sync not started: lease file " + platform::loggedPath(error.file()) +
                          " cannot be used (" + error.detail() + ")",
                      "app");
        return BackgroundLeaseOutcome::end;
    } catch (const std::exception& error) {
        AppLog::error(std::string("background sync not started: ") + error.what(), "app");
        return BackgroundLeaseOutcome::end;
    }
}

QString takeOverAlertTitle() {
    return QCoreApplication::translate("LaunchEntry", "Corvane could not take over background sync");
}

QString takeOverAlertMessage() {
    return QCoreApplication::translate("LaunchEntry",
                                       "Wait a moment and open Corvane again. Your saved data has not been changed.");
}

QString leaseUnusableAlertTitle() {
    return QCoreApplication::translate("LaunchEntry", "Corvane cannot use one of its lock files");
}

QString leaseUnusableAlertMessage(const LeaseSlots::Problem& problem) {
    // Both values go into one arg() call, which fills the places in a single pass; with two
    // chained calls a "%2" inside the file's path would be replaced too.
    return QCoreApplication::translate("LaunchEntry",
                                       "%1 cannot be used (%2). Remove it, or make it a file you can read and write, "
                                       "then open Corvane again. Your saved data has not been changed.")
        .arg(QString::fromStdString(problem.file.string()), QString::fromStdString(problem.detail));
}

// Each application object sets the C library to the user's locale; numbers go
// back to "C" at once (useCNumericLocale), the rest stays the user's.
int corvaneMain(int argc, char** argv, const EntryOptions& options) {
    // Before any thread: the core's, Qt's and the bus's threads then share two heaps.
    platform::shareHeaps(2);
    // The sync daemon's connections take descriptors from the whole program's allowance.
    platform::raiseOpenFileLimit();
    // The storage context comes first: an unusable one stops the process here.
    CorvaneStorageContext::bootstrap();
    // Then what takes in the files found unusable from here on.
    StoredFileResets resets;
    // Copied before an application object exists, because Qt removes the arguments it knows from
    // argv.
    const std::vector<std::string> arguments(argv, argv + argc);
    const LaunchMode mode = launchModeFor(arguments);
    const std::optional<QString> link = deepLinkArgument(arguments);

    // Under the test host no lease is taken and the mode is not looked at, so a test run neither
    // waits for a running program nor keeps one out.
    if (isRunningUnderTestHost() && !options.takeLeasesUnderTestHost) {
        QApplication app(argc, argv);
        platform::useCNumericLocale();
        nameApplication();
        return runWindowInstance(app, link, options, resets);
    }

    // Needs the storage context set up above, since the lease folder lies inside its
    // application-support folder.
    const LeasePaths paths = LeasePaths::standard();
    LeaseSlots& leaseSlots = processLeaseSlots();

    if (mode == LaunchMode::backgroundSync) {
        // Comes before the application object and the quit signals: the wait for a window can last
        // for hours, and SIGTERM then simply ends the process.
        if (takeBackgroundLeases(paths, leaseSlots) != BackgroundLeaseOutcome::start) return 0;
        // No display is needed: a core application only.
        QCoreApplication app(argc, argv);
        platform::useCNumericLocale();
        nameApplication();
        installQuitSignals(app);
        routeToMainThread();
        AppServices services(resets);
        services.runBackgroundInstance(paths.foreground);
        services.finishBackgroundWork(0);
        return 0;
    }

    // The application object comes before the leases here, because the retries run on its event
    // loop and the alerts below need a display. It is named first, so the alerts find their
    // translations.
    QApplication app(argc, argv);
    platform::useCNumericLocale();
    nameApplication();
    const auto outcome = waitForInteractiveLeases(paths, leaseSlots);
    switch (outcome) {
        case InteractiveLeaseOutcome::start:
            runWindowInstance(app, link, options, resets);
            return 0;
        case InteractiveLeaseOutcome::anotherWindowRuns:
            // The running window instance gets the link, or a plain reopen.
            platform::sendHandover(link);
            return 0;
        case InteractiveLeaseOutcome::takeOverFailed: {
            QMessageBox alert(QMessageBox::Warning, takeOverAlertTitle(), takeOverAlertTitle(), QMessageBox::Ok);
            alert.setInformativeText(takeOverAlertMessage());
            alert.exec();
            return 0;
        }
        case InteractiveLeaseOutcome::leaseUnusable: {
            // The slot is filled wherever leaseUnusable is returned; the folder with an empty
            // reason is only the fallback.
            const auto problem = leaseSlots.problem.value_or(LeaseSlots::Problem{paths.folder, {}});
            AppLog::error("window not started: lease file " + platform::loggedPath(problem.file) + " cannot be used (" +
                              problem.detail + ")",
                          "app");
            QMessageBox alert(QMessageBox::Warning, leaseUnusableAlertTitle(), leaseUnusableAlertTitle(),
                              QMessageBox::Ok);
            alert.setInformativeText(leaseUnusableAlertMessage(problem));
            alert.exec();
            return 0;
        }
    }
    return 0;
}

}  // namespace corvane
