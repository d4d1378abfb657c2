#pragma once
// The relay account id: how the relay service knows this desktop. Kept in
// "relay_account_id.txt" beside the LAN daemon's files (the id and one line
// feed, 0600), created when missing and replaced on request.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/services/ShellServices.h"

namespace corvane::relay {

inline constexpr const char* kRelayAccountFileName = "relay_account_id.txt";

// Any failure to locate, create, write or protect the id file.
class RelayIdentityError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Application Support/dev.fennory.corvane.mac/syncd.
std::filesystem::path syncdFolder();

// Trimmed of white space and line breaks, lower-cased; none when empty.
std::optional<std::string> normalizedRelayAccountId(std::optional<std::string_view> text);
// A random UUID in its canonical text, lower case.
std::string newRelayAccountId();
// The id's form: a UUID's canonical text in lower case, as newRelayAccountId()
// makes it.
bool isRelayAccountIdForm(std::string_view id);

inline constexpr std::size_t kMaximumRelayAccountFileBytes = 256;

// What the id file holds: the id when it is one (read without following a
// link, a regular file of at most 256 bytes, of the id's form once
// normalised); else nothing, with the problem unless the file is missing.
struct StoredRelayAccountId {
    std::optional<std::string> id;
    std::string problem;
};
StoredRelayAccountId readStoredRelayAccountId(const std::filesystem::path& file);

// The stored id; else the normalised preferred one when it has the id's
// form, else a new one, stored. A file that is there but holds no id (a
// link, too large, unreadable, not of the form) is kept aside first and the
// replacement is logged. Throws RelayIdentityError.
std::string loadOrCreateRelayAccountId(const std::filesystem::path& folder,
                                       std::optional<std::string_view> preferred = std::nullopt);
// Writes the id and a line feed atomically, then sets 0600. Throws
// RelayIdentityError; content written before a failed chmod stays.
void storeRelayAccountId(const std::string& accountId, const std::filesystem::path& file);
// A new id, already stored. Throws RelayIdentityError.
std::string rotateRelayAccountId(const std::filesystem::path& folder);

// The shell's start-up view of the id file.
class FileRelayAccountStore final : public RelayAccountStore {
public:
    std::optional<std::string> loadOrCreate(const std::filesystem::path& syncdFolder) override {
        return loadOrCreateRelayAccountId(syncdFolder);
    }
};

}  // namespace corvane::relay
