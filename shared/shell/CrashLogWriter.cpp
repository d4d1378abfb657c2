/*
 * Leaves a text report when the process dies from an uncaught exception or a fatal signal.
 * installIfOptedIn has to run first: it sets the terminate handler, opens a pending file and then
 * installs the signal handlers. An exception goes through onTerminate and composeText to an atomic
 * file write, while a signal writes straight to the open descriptor and renames the pending file.
 * Both paths share gWritten, so one crash does not produce two reports.
 */
#include "shared/shell/CrashLogWriter.h"

#include "platform/base/atomic_file.h"
#include "platform/base/kept_aside.h"
#include "shared/shell/ShellStorage.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>

namespace corvane::CrashLogWriter {
namespace {

// Copy of the opt-in preference for the signal handler, which can read an atomic but not the
// preference store.
std::atomic<bool> gOptedIn{false};
// Claimed by whichever path reports first; removePending also reads it.
std::atomic<bool> gWritten{false};
// Descriptor of the pending file; -1 means the signal path has nothing to write to.
int gSignalFd = -1;
char gPendingPath[4096];
char gFolderPath[4096];

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Civil date from days since 1970 (no locale, no allocation: signal-safe).
void civil(long long days, int& y, unsigned& m, unsigned& d) {
    // Shifts day 0 to 1 March of year 0, so the leap day is the last day of a year. For
    // 2024-05-01, days 19844 becomes 739312: era 5, day of era 8827, year of era 24, day of year
    // 61, month index 2, which gives day 1, month 5, year 2024.
    days += 719468;
    // Division must round down here, so negative values are moved by 146096 before dividing by the
    // 146097 days of a 400-year era.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Writes the decimal digits of v into buf, zero-padded to width; signal-safe.
char* putNumber(char* p, unsigned long long v, int width) {
    char tmp[24];
    int n = 0;
    // Digits come out lowest first and are copied back in reverse; 5 with width 2 is stored as
    // '5', '0' and written as "05". The do loop makes zero yield one digit. Width is a minimum, so
    // longer numbers are not cut.
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n < width) tmp[n++] = '0';
    while (n) *p++ = tmp[--n];
    return p;
}

// Copies without the ending NUL and returns the new end, so calls can be chained; the caller must
// supply enough room.
char* putText(char* p, const char* s) {
    while (*s) *p++ = *s++;
    return p;
}

// "[YYYY-MM-DD HH:MM:SS +0000] " into buf; returns the end.
char* putStamp(char* p, long long secs) {
    long long days = secs / 86400;
    long long rem = secs % 86400;
    // C++ division rounds towards zero. For secs -1 this turns day 0, remainder -1 into day -1,
    // remainder 86399, which prints as 1969-12-31 23:59:59.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    int y;
    unsigned m, d;
    civil(days, y, m, d);
    *p++ = '[';
    p = putNumber(p, static_cast<unsigned long long>(y), 4);
    *p++ = '-';
    p = putNumber(p, m, 2);
    *p++ = '-';
    p = putNumber(p, d, 2);
    *p++ = ' ';
    p = putNumber(p, static_cast<unsigned long long>(rem / 3600), 2);
    *p++ = ':';
    p = putNumber(p, static_cast<unsigned long long>(rem / 60 % 60), 2);
    *p++ = ':';
    p = putNumber(p, static_cast<unsigned long long>(rem % 60), 2);
    return putText(p, " +0000] ");
}

// Goes on after a partial write; a failed or zero write ends it silently, leaving a shortened
// report.
void writeAll(int fd, const char* data, std::size_t len) {
    while (len > 0) {
        const ssize_t n = ::write(fd, data, len);
        if (n <= 0) return;
        data += n;
        len -= static_cast<std::size_t>(n);
    }
}

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void onFatalSignal(int sig) {
    // The exchange comes last so that the report is not claimed while opted out or without a file.
    // When several threads fault together, one of them gets false back and writes.
    if (gSignalFd >= 0 && gOptedIn.load() && !gWritten.exchange(true)) {
        struct timespec ts {};
        clock_gettime(CLOCK_REALTIME, &ts);
        char head[128];
        char* p = putStamp(head, ts.tv_sec);
        p = putText(p, signalName(sig));
        p = putText(p, ": -\n");
        writeAll(gSignalFd, head, static_cast<std::size_t>(p - head));
        void* frames[64];
        const int n = backtrace(frames, 64);
        backtrace_symbols_fd(frames, n, gSignalFd);
        fsync(gSignalFd);
        char target[4200];
        // The folder text is under 4096 bytes, so the slash, at most 20 digits, ".txt" and the NUL
        // still fit in 4200.
        char* t = putText(target, gFolderPath);
        *t++ = '/';
        t = putNumber(t, static_cast<unsigned long long>(ts.tv_sec), 1);
        t = putText(t, ".txt");
        *t = '\0';
        // Renaming after the write and fsync means the ".txt" name appears once the report is
        // complete.
        rename(gPendingPath, target);
    }
    // Let the default action end the process (core dump, exit status).
    signal(sig, SIG_DFL);
    // The signal is blocked while its handler runs, so this one is delivered when the handler
    // returns.
    raise(sig);
}

// Runs at normal exit. std::abort and fatal signals skip it, and the empty file is then cleared by
// prepareSignalFile in a later run.
void removePending() {
    if (gSignalFd >= 0 && !gWritten.load()) unlink(gPendingPath);
}

// Turns "St13runtime_error" into "std::runtime_error" and falls back to the raw name on failure.
// The result is malloc memory, so it is copied before the free.
std::string demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && out ? out : name;
    std::free(out);
    return result;
}

std::vector<std::string> currentSymbols() {
    void* frames[64];
    const int n = backtrace(frames, 64);
    std::vector<std::string> out;
    if (char** symbols = backtrace_symbols(frames, n)) {
        for (int i = 0; i < n; ++i) out.emplace_back(symbols[i]);
        // One block holds both the pointers and the texts, so a single free releases everything.
        std::free(symbols);
    }
    return out;
}

[[noreturn]] void onTerminate() {
    std::string name = "std::terminate";
    std::optional<std::string> reason;
    // Null when std::terminate was called with no exception in flight; the default name is then
    // kept.
    if (std::type_info* t = abi::__cxa_current_exception_type()) {
        name = demangle(t->name());
        try {
            // Rethrowing is how the object is reached through its std::exception base to read
            // what(). Other thrown types give no reason, which composeText prints as "-".
            std::rethrow_exception(std::current_exception());
        } catch (const std::exception& e) {
            if (e.what() && *e.what()) reason = e.what();
        } catch (...) {
        }
    }
    handleUncaughtException(name, reason, currentSymbols());
    // The abort below must not leave a second file through the signal path.
    gWritten = true;
    std::abort();
}

void prepareSignalFile(const std::filesystem::path& folder) {
    // Empty leftovers of earlier runs that ended without a crash.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string n = entry.path().filename().string();
        if (n.rfind(".pending-", 0) == 0 && entry.is_regular_file(ec) && entry.file_size(ec) == 0) {
            std::filesystem::remove(entry.path(), ec);
        }
    }
    const std::string folderText = folder.string();
    const std::string pending = (folder / (".pending-" + std::to_string(getpid()))).string();
    // Paths that do not fit leave the signal handlers uninstalled; the terminate handler still
    // works.
    if (folderText.size() >= sizeof gFolderPath || pending.size() >= sizeof gPendingPath) return;
    std::strcpy(gFolderPath, folderText.c_str());
    std::strcpy(gPendingPath, pending.c_str());
    // O_NOFOLLOW makes the open fail if the name is a symbolic link, and 0600 keeps the report
    // readable by its owner alone.
    gSignalFd = ::open(gPendingPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (gSignalFd < 0) return;
    std::atexit(removePending);
    // backtrace() loads libgcc on first use; do that now, not in the handler.
    void* warm[1];
    backtrace(warm, 1);
    struct sigaction sa {};
    sa.sa_handler = onFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
    // Installed last, because the handler depends on the paths and the descriptor set above.
    for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
}

}  // namespace

// A preference that was never stored counts as off.
bool isOptedIn() { return shell_storage::standardDefaultsBool(optInKey).value_or(false); }

// Changes the flag alone; it neither stores the preference nor installs handlers.
void setOptedIn(bool on) { gOptedIn = on; }

std::string composeText(std::chrono::system_clock::time_point now, const std::string& name,
                        const std::optional<std::string>& reason, const std::vector<std::string>& symbols) {
    const long long secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    char stamp[64];
    char* end = putStamp(stamp, secs);
    std::string text(stamp, end);
    text += name + ": " + (reason ? *reason : "-") + "\n";
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (i) text += "\n";
        text += symbols[i];
    }
    text += "\n";
    return text;
}

void handleUncaughtException(const std::string& name, const std::optional<std::string>& reason,
                             const std::vector<std::string>& symbols) {
    try {
        // The preference is read again here, so an opt-out made after start-up is respected.
        if (!isOptedIn()) {
            gOptedIn = false;
            return;
        }
        const std::string text = composeText(std::chrono::system_clock::now(), name, reason, symbols);
        const std::filesystem::path folder = shell_storage::crashFolder();
        platform::ensurePrivateFolder(folder);
        const long long secs = std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
        if (platform::writeFileAtomically(folder / (std::to_string(secs) + ".txt"), text)) gWritten = true;
    } catch (...) {
    }
}

bool installIfOptedIn() {
    if (!isOptedIn()) return false;
    gOptedIn = true;
    std::set_terminate(onTerminate);
    try {
        const std::filesystem::path folder = shell_storage::crashFolder();
        platform::ensurePrivateFolder(folder);
        prepareSignalFile(folder);
    } catch (...) {
    }
    // Also true when preparing the signal file failed, since the terminate handler is in place by
    // then.
    return true;
}

}  // namespace corvane::CrashLogWriter
