/*
 * Builds an entry from each log call, offers it to an optional capture hook, and then sends it to
 * the journal or to stderr. One process-wide state holds the hook and the chosen sink, both
 * guarded by its mutex. The sink is detected on first use, and a failed journal write moves output
 * to stderr. ScopedLogCapture occupies the same single hook slot and collects entries in a store
 * it shares with the hook.
 */
#include "platform/base/system_log.h"

#include <sys/uio.h>
#include <syslog.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>

namespace corvane::platform {

namespace {

// Not changed once installed, so a writer can use its shared copy without the lock.
struct Hook {
    SystemLog::CaptureHook fn;
    bool suppressOutput = true;
};

struct LogState {
    std::mutex mutex;
    std::optional<LogSink> sink;
    std::shared_ptr<const Hook> hook;
};

LogState& state() {
    // Leaked on purpose: logging must keep working while statics are destroyed.
    static LogState* s = new LogState;
    return *s;
}

LogSink detectSink() {
    const char* force = std::getenv("CORVANE_LOG_STDERR");
    // The override is tested first and only the exact value "1" counts. Otherwise write access to
    // the journal socket decides.
    if (force && std::string_view(force) == "1") return LogSink::Stderr;
    if (::access("/run/systemd/journal/socket", W_OK) != 0) return LogSink::Stderr;
    return LogSink::Journal;
}

bool sendToJournal(const LogEntry& e) {
    // sd_journal_sendv takes the field bytes as they are: no format string, and
    // newlines or NULs in a message cannot forge other fields.
    std::string fields[] = {
        "MESSAGE=" + e.message,
        "PRIORITY=" + std::to_string(syslogPriority(e.level)),
        std::string("SYSLOG_IDENTIFIER=") + SystemLog::kSyslogIdentifier,
        "SUBSYSTEM=" + e.subsystem,
        "CATEGORY=" + e.category,
    };
    iovec iov[std::size(fields)];
    // The iovecs point into the strings in fields, which must stay alive and unchanged until the
    // send returns.
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        iov[i].iov_base = fields[i].data();
        iov[i].iov_len = fields[i].size();
    }
    return sd_journal_sendv(iov, static_cast<int>(std::size(fields))) >= 0;
}

void writeStderr(const std::string& line) {
    // One write per line keeps lines from different processes apart.
    const char* p = line.data();
    std::size_t left = line.size();
    // write may take only part of the line, so the rest is sent in another round. An interrupted
    // call is retried; after any other error the remainder is dropped.
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void appendEscaped(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    for (char ch : text) {
        // As a signed char, a UTF-8 byte above 0x7f would be negative and pass the
        // control-character test below; unsigned, it is copied unchanged.
        auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            // Doubling the backslash keeps a literal backslash and 'n' in a message distinct from
            // an escaped newline.
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            // Byte 0x1b becomes \x1b: the high four bits pick '1', the low four 'b'.
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += ch;
        }
    }
}

}  // namespace

const char* toString(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Notice: return "notice";
        case LogLevel::Error: return "error";
        case LogLevel::Fault: return "fault";
    }
    return "info";
}

int syslogPriority(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return LOG_DEBUG;
        case LogLevel::Info: return LOG_INFO;
        case LogLevel::Notice: return LOG_NOTICE;
        case LogLevel::Error: return LOG_ERR;
        case LogLevel::Fault: return LOG_CRIT;
    }
    return LOG_INFO;
}

void SystemLog::write(LogLevel level, std::string_view subsystem, std::string_view category,
                      std::string_view message) {
    try {
        LogEntry entry{std::chrono::system_clock::now(), level, std::string(subsystem),
                       std::string(category), std::string(message)};
        auto& s = state();
        // The hook is copied under the lock but called after its release, since a hook that logs
        // would otherwise block on this mutex. The copy keeps it alive if another thread replaces
        // it meanwhile, so a removed hook may still be finishing a call. A nested write reaches
        // the hook again, so a hook that logs must end that recursion itself.
        std::shared_ptr<const Hook> hook;
        {
            std::lock_guard lock(s.mutex);
            hook = s.hook;
        }
        if (hook) {
            hook->fn(entry);
            if (hook->suppressOutput) return;
        }
        // Held through the output, so lines from different threads cannot mix.
        std::lock_guard lock(s.mutex);
        if (!s.sink) s.sink = detectSink();
        if (*s.sink == LogSink::Journal) {
            if (sendToJournal(entry)) return;
            // The rejected entry falls through to stderr and is not lost; later entries skip the
            // journal until reconfigure().
            s.sink = LogSink::Stderr;
        }
        writeStderr(formatStderrLine(entry));
    } catch (...) {
        // Logging must never take its caller down (e.g. out of memory).
    }
}

void SystemLog::setCaptureHook(CaptureHook hook, bool suppressOutput) {
    auto& s = state();
    std::shared_ptr<const Hook> next;
    // An empty hook leaves next null, which clears the slot.
    if (hook) next = std::make_shared<const Hook>(Hook{std::move(hook), suppressOutput});
    std::lock_guard lock(s.mutex);
    s.hook = std::move(next);
}

LogSink SystemLog::sink() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Asking for the sink also fixes the choice if nothing has been logged yet.
    if (!s.sink) s.sink = detectSink();
    return *s.sink;
}

void SystemLog::reconfigure() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = detectSink();
}

std::string SystemLog::formatStderrLine(const LogEntry& entry) {
    using namespace std::chrono;
    const auto sinceEpoch = entry.time.time_since_epoch();
    // floor rounds down even before 1970: -0.5 s becomes second -1 plus 500 ms, so the
    // milliseconds stay within 0 to 999.
    const auto secs = floor<seconds>(sinceEpoch);
    const auto millis = duration_cast<milliseconds>(sinceEpoch - secs).count();
    const std::time_t t = static_cast<std::time_t>(secs.count());
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(millis));

    std::string line = stamp;
    line += ' ';
    line += toString(entry.level);
    line += ' ';
    appendEscaped(line, entry.subsystem);
    line += '/';
    appendEscaped(line, entry.category);
    line += ": ";
    appendEscaped(line, entry.message);
    // Added after escaping, so this is the only newline in the line.
    line += '\n';
    return line;
}

struct ScopedLogCapture::Store {
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
};

// The hook captures the store, not this object, so a write still in progress on another thread has
// a valid target after the capture is destroyed.
ScopedLogCapture::ScopedLogCapture(bool suppressOutput) : store_(std::make_shared<Store>()) {
    SystemLog::setCaptureHook(
        [store = store_](const LogEntry& e) {
            std::lock_guard lock(store->mutex);
            store->entries.push_back(e);
        },
        suppressOutput);
}

// Empties the slot instead of bringing back an earlier hook, so when captures are nested the inner
// one's end stops the outer one too.
ScopedLogCapture::~ScopedLogCapture() { SystemLog::setCaptureHook({}); }

// Returns a copy made under the lock, which the caller can walk while other threads keep logging.
std::vector<LogEntry> ScopedLogCapture::entries() const {
    std::lock_guard lock(store_->mutex);
    return store_->entries;
}

}  // namespace corvane::platform
