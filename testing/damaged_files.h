#pragma once
// The ways a disk, a backup tool or an editor leaves a stored file, for the
// tests of every store that reads one back: each store's test runs the whole
// list over its own file.
//
//   for (DamageForm form : kAllDamageForms) {
//       SCOPED_TRACE(toString(form));
//       const Damage damage = damageFile(file, form, soundBytes, otherFile);
//       ... start the store ...
//       expectKeptAsIs(damage, keptAsideCopyOf(file));
//   }

#include <gtest/gtest.h>

#include "platform/base/system_log.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

enum class DamageForm {
    empty,           // zero bytes
    cutInHalf,       // the first half of a sound file
    oneNulByte,      // a sound file with one byte in the middle turned into NUL
    randomBytes,     // 4 KiB of noise
    wrongShapeJson,  // valid JSON that is not the store's document
    huge,            // 200 MB (sparse: cheap to make, never read whole)
    directory,       // a folder with a file in it
    symlinkToOther,  // a link to another file of the user's
    unreadable,      // a sound file the user cannot read (mode 000)
};

inline constexpr DamageForm kAllDamageForms[] = {
    DamageForm::empty,          DamageForm::cutInHalf, DamageForm::oneNulByte,
    DamageForm::randomBytes,    DamageForm::wrongShapeJson, DamageForm::huge,
    DamageForm::directory,      DamageForm::symlinkToOther, DamageForm::unreadable,
};

const char* toString(DamageForm form);

inline constexpr std::uintmax_t kHugeDamageBytes = 200ull * 1024 * 1024;
inline constexpr const char* kOtherFileBytes = "another file of the user's, not to be read or sent\n";

// What a damage put at the path, to compare the kept copy with.
struct Damage {
    DamageForm form = DamageForm::empty;
    std::filesystem::path file;
    std::string bytes;                 // the regular-file forms (huge: its first bytes)
    std::filesystem::path linkTarget;  // symlinkToOther
};

// Replaces whatever is at `file` with `form` of damage. `sound` is a good
// file of the store's format (cut, spoilt or made unreadable as the form
// says); `other` is the file the link points to (written when absent).
Damage damageFile(const std::filesystem::path& file, DamageForm form, const std::string& sound,
                  const std::filesystem::path& other);

// Every kept-aside copy ("<name>.unreadable-<time>…") of `file` in its folder.
std::vector<std::filesystem::path> keptAsideCopiesOf(const std::filesystem::path& file);
// The one kept-aside copy; a test failure (and none) when there is not exactly one.
std::optional<std::filesystem::path> keptAsideCopyOf(const std::filesystem::path& file);

// The copy is what the damage left, byte for byte: the same bytes (0600),
// the same folder with its file (0700), or a link to the same target, whose
// file is unchanged.
void expectKeptAsIs(const Damage& damage, const std::optional<std::filesystem::path>& copy);

// The one copy kept aside as the damage left it, named by exactly one error
// line of `journal` (what a ScopedLogCapture took). Returns the copy.
std::optional<std::filesystem::path> expectKeptAsIsAndNamedOnce(
    const Damage& damage, const std::vector<platform::LogEntry>& journal);

// Makes mode 000 keep root out too: drops CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH from the calling thread's effective set (threads it
// starts afterwards inherit that) and gives them back when it goes. Stores
// under test are made inside its scope.
class WithoutFileAccessOverride {
public:
    WithoutFileAccessOverride();
    ~WithoutFileAccessOverride();
    WithoutFileAccessOverride(const WithoutFileAccessOverride&) = delete;
    WithoutFileAccessOverride& operator=(const WithoutFileAccessOverride&) = delete;

    // False when the capabilities could not be dropped.
    bool active() const { return active_; }

private:
    bool active_ = false;
    bool changed_ = false;
    std::uint32_t savedEffective_[2] = {0, 0};
};

// True when the unreadable form really keeps the calling thread out of `file`.
bool cannotRead(const std::filesystem::path& file);

// Makes every write of more than `bytes` into one file fail (EFBIG) while it
// lives, also as root: a full disk without filling one.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uintmax_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    std::uintmax_t savedSoft_ = 0;
    void (*savedHandler_)(int) = nullptr;
};

}  // namespace corvane::testing
