#include "app/relay/RelayAccountIdentity.h"

#include <QUuid>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/base/atomic_file.h"
#include "shared/bindings/BridgeRuntime.h"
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

bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

fs::path syncdFolder() {
    return CorvaneStorageContext::current().applicationSupportURL(
        {std::string(CorvaneStorageContext::programFolderName), "syncd"});
}

std::optional<std::string> normalizedRelayAccountId(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string_view view = *text;
    while (!view.empty() && isTrimmed(view.front())) view.remove_prefix(1);
    while (!view.empty() && isTrimmed(view.back())) view.remove_suffix(1);
    if (view.empty()) return std::nullopt;
    // Lower-cases every script, as the ids of other writers may not be ASCII.
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size())).toLower().toStdString();
}

std::string newRelayAccountId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString(); }

void storeRelayAccountId(const std::string& accountId, const fs::path& file) {
    const fs::path target = resolved(file);
    const fs::path folder = resolved(target.parent_path());
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw RelayIdentityError("relay account folder could not be created: " + ec.message());
    if (auto written = platform::writeFileAtomically(target, accountId + "\n", platform::kPrivateFileMode); !written) {
        throw RelayIdentityError("relay account id could not be written: " + written.error().message);
    }
    if (::chmod(target.c_str(), 0600) != 0) {
        throw RelayIdentityError(std::string("relay account id could not be protected: ") + std::strerror(errno));
    }
}

std::string loadOrCreateRelayAccountId(const fs::path& folder, std::optional<std::string_view> preferred) {
    const fs::path file = resolved(folder / kRelayAccountFileName);
    if (const auto text = platform::readFile(file, 64 * 1024); text && isValidUtf8(text.value())) {
        if (auto stored = normalizedRelayAccountId(text.value())) return *stored;
    }
    // Missing, unreadable, not UTF-8 or blank: the preferred id, else a new one.
    const std::string id = normalizedRelayAccountId(preferred).value_or(newRelayAccountId());
    storeRelayAccountId(id, file);
    return id;
}

std::string rotateRelayAccountId(const fs::path& folder) {
    const std::string id = newRelayAccountId();
    storeRelayAccountId(id, resolved(folder / kRelayAccountFileName));
    return id;
}

}  // namespace corvane::relay
