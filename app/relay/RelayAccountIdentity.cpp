/*
 * Reads, checks, creates and replaces the account id held in a one-line text file. Loading returns
 * a stored id of the right form; otherwise it picks a replacement, moves a bad file out of the way
 * and stores the new id. Rotation skips the reading and overwrites what is there. A bad stored
 * file is reported as a value, so that loading can recover from it, while location, write and
 * permission failures are thrown. No lock is taken here: two calls at once on one folder could
 * each store a different id.
 */
#include "app/relay/RelayAccountIdentity.h"

#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/base/atomic_file.h"
#include "platform/base/kept_aside.h"
#include "platform/base/system_error_text.h"
#include "shared/bindings/BridgeRuntime.h"
#include "shared/shell/StoredFileResets.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane::relay {

namespace {

namespace fs = std::filesystem;

fs::path resolved(const fs::path& url) {
    try {
        return CorvaneStorageContext::current().validatedStorageURLForIO(url);
    } catch (const CorvaneStorageContext::ResolutionError& error) {
        throw RelayIdentityError(std::string("relay account file location refused: ") + error.what());
    }
}

// The file's own entry: a link there is what is checked, never its target.
fs::path resolvedEntry(const fs::path& url) {
    try {
        return CorvaneStorageContext::current().validatedEntryURLForIO(url);
    } catch (const CorvaneStorageContext::ResolutionError& error) {
        throw RelayIdentityError(std::string("relay account file location refused: ") + error.what());
    }
}

// A fixed ASCII set, because std::isspace depends on the locale and is undefined for the negative
// char values that UTF-8 bytes can have.
bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

fs::path syncdFolder() {
    return CorvaneStorageContext::current().applicationSupportURL(
        {std::string(CorvaneStorageContext::programFolderName), "syncd"});
}

// " AB-1\n" becomes "ab-1": the form is not checked here, so callers that need a real id also ask
// isRelayAccountIdForm().
std::optional<std::string> normalizedRelayAccountId(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string_view view = *text;
    while (!view.empty() && isTrimmed(view.front())) view.remove_prefix(1);
    while (!view.empty() && isTrimmed(view.back())) view.remove_suffix(1);
    if (view.empty()) return std::nullopt;
    // Lower-cases every script, as the ids of other writers may not be ASCII.
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size())).toLower().toStdString();
}

bool isRelayAccountIdForm(std::string_view id) {
    // 32 hex digits and four hyphens, grouped 8-4-4-4-12, which puts the hyphens at 8, 13, 18 and
    // 23. Upper-case digits fail, so text from outside is normalised first.
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// O_NONBLOCK keeps a FIFO at this path from blocking the open until a writer appears; the fstat
// check then refuses it. Checking the open descriptor, not the path, means the file checked is the
// file read.
StoredRelayAccountId readStoredRelayAccountId(const fs::path& file) {
    // Never through a link, never more than an id and its line break: what
    // is read here is sent to the relay.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        // A missing file is the one failure with an empty problem, which tells the loader that
        // there is nothing to keep aside.
        if (err == ENOENT) return {};
        return {std::nullopt, err == ELOOP ? std::string("it is a link") : platform::systemErrorText(err)};
    }
    struct stat st {};
    std::string text;
    std::string problem;
    if (::fstat(fd, &st) != 0) {
        problem = platform::systemErrorText(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = "not a regular file";
    } else if (st.st_size > static_cast<off_t>(kMaximumRelayAccountFileBytes)) {
        problem = "larger than " + std::to_string(kMaximumRelayAccountFileBytes) + " bytes";
    } else {
        // One byte more than the limit, so a file that grew after fstat shows itself: a read of
        // 257 bytes is refused instead of being cut to 256.
        char buffer[kMaximumRelayAccountFileBytes + 1];
        ssize_t n = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
        }
        if (n < 0)
            problem = platform::systemErrorText(errno);
        else if (static_cast<std::size_t>(n) > kMaximumRelayAccountFileBytes)
            problem = "larger than " + std::to_string(kMaximumRelayAccountFileBytes) + " bytes";
        else
            text.assign(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!problem.empty()) return {std::nullopt, problem};
    // Checked before normalising, as QString would silently put replacement characters in place of
    // malformed bytes.
    const auto id = isValidUtf8(text) ? normalizedRelayAccountId(text) : std::nullopt;
    if (!id || !isRelayAccountIdForm(*id)) return {std::nullopt, "not an account id"};
    return {*id, {}};
}

// Without braces the text has the 36 characters that the form check wants; with them it would have
// 38 and be refused at the next load.
std::string newRelayAccountId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString(); }

// The id's form is not checked here. Other text would be written as it is, then found bad and
// replaced at the next load.
void storeRelayAccountId(const std::string& accountId, const fs::path& file) {
    const fs::path target = resolvedEntry(file);
    const fs::path folder = resolved(target.parent_path());
    std::string failure;
    if (!platform::ensurePrivateFolder(folder, &failure))
        throw RelayIdentityError("relay account folder could not be created: " + failure);
    if (auto written = platform::writeFileAtomically(target, accountId + "\n", platform::kPrivateFileMode); !written) {
        throw RelayIdentityError("relay account id could not be written: " + written.error().message);
    }
    if (::chmod(target.c_str(), 0600) != 0) {
        throw RelayIdentityError(std::string("relay account id could not be protected: ") + platform::systemErrorText(errno));
    }
}

std::string loadOrCreateRelayAccountId(const fs::path& folder, std::optional<std::string_view> preferred) {
    const fs::path entry = resolvedEntry(folder / kRelayAccountFileName);
    const StoredRelayAccountId stored = readStoredRelayAccountId(entry);
    // A good stored id wins over the preferred one, and the file is not rewritten.
    if (stored.id) return *stored.id;
    // Missing or bad: the preferred id when it has the form, else a new one.
    auto wanted = normalizedRelayAccountId(preferred);
    const std::string id = wanted && isRelayAccountIdForm(*wanted) ? *wanted : newRelayAccountId();
    if (!stored.problem.empty()) {
        // What was there is kept, never read again and never sent.
        const auto kept = keepStoredFileAside(stored_file_store::relayAccount, entry, stored.problem,
                                              "replaced by the account id " + id, "relay");
        // Stops before the write below, which would otherwise destroy the contents that could not
        // be kept.
        if (!kept.copy) throw RelayIdentityError("relay account file could not be replaced: " + kept.keepFailure);
    }
    storeRelayAccountId(id, entry);
    return id;
}

// Returns after the id is on disk, so a caller does not start using an id that a restart would
// lose.
std::string rotateRelayAccountId(const fs::path& folder) {
    const std::string id = newRelayAccountId();
    storeRelayAccountId(id, resolvedEntry(folder / kRelayAccountFileName));
    return id;
}

}  // namespace corvane::relay
