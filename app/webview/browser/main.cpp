// corvane-browser: the program's browser process. The program starts it when
// a sign-in sheet or a bot-check reading needs the web engine, talks to it
// over its standard input and output (app/webview/BrowserChannel.h), and
// lets it end once the sheet has closed or the reading has ended; the
// program itself never maps the engine.
#include "app/webview/browser/BrowserServer.h"
#include "app/webview/browser/EngineSizedDelete.h"
#include "app/webview/browser/EngineApplication.h"
#include "platform/qt/windowfit/window_fit.h"

#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Each allocation keeps two frames, itself and its caller: lsan.supp's entry
// for the engine library then matches only what the engine's code allocated
// (and what that holds), while a leak made by this process's own code, also
// one called from inside the engine (a signal's slot, an overridden
// virtual), names that code and is reported.
extern "C" const char* __asan_default_options() { return "malloc_context_size=2"; }
#endif

namespace {

int terminatePipe[2] = {-1, -1};

void onTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(terminatePipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char** argv) {
    const QString began = corvane::browser::stepTime();
    // The program starts this process with SIGTERM and SIGINT blocked: one
    // sent before here waits for the handler, which closes the engine's
    // pages and profiles in order, rather than ending the process outright.
    if (::pipe2(terminatePipe, O_CLOEXEC) != 0) return 2;
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigset_t terminating;
    sigemptyset(&terminating);
    sigaddset(&terminating, SIGTERM);
    sigaddset(&terminating, SIGINT);
    ::sigprocmask(SIG_UNBLOCK, &terminating, nullptr);

    // Chromium's code frees some of its objects with a sized delete of
    // another size than they were made with; only its deletes go unchecked.
    corvane::webview::uncheckSizedDeletesFrom("libQt6WebEngineCore.so");
    // The channel keeps descriptors of its own that no child inherits; the
    // engine's processes get nothing to read and standard error to write to,
    // so nothing they print can be taken for a message.
    const int in = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in < 0 || out < 0 || null < 0) return 2;
    ::dup2(null, STDIN_FILENO);
    ::close(null);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    std::signal(SIGPIPE, SIG_IGN);
    // It ends with the program, also when the program could not say so.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);

    // The engine's sandbox refuses to start as root and takes the process
    // down with it; only then is it turned off, as Chromium itself asks.
    const bool rootWithoutSandbox = ::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
    if (rootWithoutSandbox) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

    // The page's content reaches the accessibility bus as the page's own
    // tree (without it a screen reader finds an empty document); the Qt
    // bridge that carries it follows the desktop's screen-reader setting.
    // Given among the engine's arguments: the engine's environment variable
    // would replace those the program passes.
    std::vector<char*> arguments(argv, argv + argc);
    static char engineArgs[] = "--webEngineArgs";
    static char accessibility[] = "--force-renderer-accessibility";
    const auto marker = std::find_if(arguments.begin(), arguments.end(),
                                     [](const char* a) { return std::strcmp(a, engineArgs) == 0; });
    if (marker == arguments.end()) arguments.push_back(engineArgs);
    arguments.push_back(accessibility);
    int count = int(arguments.size());
    arguments.push_back(nullptr);

    corvane::browser::EngineApplication app(count, arguments.data());
    const QString applicationMade = corvane::browser::stepTime();
    // Its own application on the accessibility bus, apart from the program.
    QCoreApplication::setApplicationName(QStringLiteral("corvane-browser"));
    // A page window the person closes only hides; the program ends the process.
    app.setQuitOnLastWindowClosed(false);
    // The page's window and its pop-ups open inside the screen, frame included.
    corvane::platform::keepWindowsOnScreen();
    corvane::browser::BrowserServer server(in, out, [](int status) { QCoreApplication::exit(status); });
    const auto log = [&server](corvane::browser::Level level, const QString& message) { server.log(level, message); };
    log(corvane::browser::Level::debug, QStringLiteral("step: process began at ") + began);
    log(corvane::browser::Level::debug, QStringLiteral("step: application made at ") + applicationMade);
    corvane::browser::logStep(log, QStringLiteral("ready"));
    if (rootWithoutSandbox)
        server.log(corvane::browser::Level::notice,
                   QStringLiteral("running as root: the embedded browser runs without its sandbox"));
    QSocketNotifier terminate(terminatePipe[0], QSocketNotifier::Read);
    QObject::connect(&terminate, &QSocketNotifier::activated, &server, [&server] { server.shutDown(); });
    return app.exec();
}
