/*
 * Puts a chosen kind of damage at a path and later checks that the copy set aside in the same
 * folder still holds it. damageFile returns a record of what it left there, and the expect
 * functions compare the copy, found by its name's prefix, with that record. Two scope objects
 * alter what the kernel allows, one for the calling thread's capabilities and one for the
 * process's file size limit, and their destructors put the earlier state back.
 */
#include "testing/damaged_files.h"

#include "platform/base/kept_aside.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>

namespace corvane::testing {

namespace fs = std::filesystem;

namespace {

void writeDamagedBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Reads in 4096-byte blocks and cuts the result to `limit`, so asking for 14 bytes of a huge file
// costs one block. The last, short read fails the stream, but gcount still gives its bytes. A file
// that cannot be opened reads as empty.
std::string readKeptBytes(const fs::path& file, std::size_t limit = std::string::npos) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    char buffer[4096];
    while (in && bytes.size() < limit) {
        in.read(buffer, sizeof buffer);
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (bytes.size() > limit) bytes.resize(limit);
    return bytes;
}

// lstat looks at a link itself, not at its target. On failure the 0 returned matches no file type,
// so the callers' S_IS checks fail.
mode_t keptModeOf(const fs::path& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return 0;
    return st.st_mode;
}

// A folder without owner access could not be emptied, so access is added first. Neither step
// follows a link: only the link goes, its target stays. Errors are dropped, as the path may not
// exist yet.
void clearDamagedPath(const fs::path& file) {
    std::error_code ec;
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
    fs::remove_all(file, ec);
}

}  // namespace

const char* toString(DamageForm form) {
    switch (form) {
        case DamageForm::empty: return "empty";
        case DamageForm::cutInHalf: return "cut in half";
        case DamageForm::oneNulByte: return "one NUL byte";
        case DamageForm::randomBytes: return "random bytes";
        case DamageForm::wrongShapeJson: return "valid JSON of the wrong shape";
        case DamageForm::huge: return "200 MB";
        case DamageForm::directory: return "a directory";
        case DamageForm::symlinkToOther: return "a symlink to another file";
        case DamageForm::unreadable: return "mode 000";
    }
    return "?";
}

Damage damageFile(const fs::path& file, DamageForm form, const std::string& sound, const fs::path& other) {
    // Must come before any writing: a link left by an earlier form would otherwise carry the new
    // bytes into its target.
    clearDamagedPath(file);
    fs::create_directories(file.parent_path());
    Damage damage{form, file, {}, {}};
    switch (form) {
        case DamageForm::empty: break;
        case DamageForm::cutInHalf: damage.bytes = sound.substr(0, sound.size() / 2); break;
        case DamageForm::oneNulByte:
            damage.bytes = sound;
            // Seven bytes get the NUL at index 3; an empty `sound` has no byte to replace and
            // stays empty.
            if (!damage.bytes.empty()) damage.bytes[damage.bytes.size() / 2] = '\0';
            break;
        case DamageForm::randomBytes: {
            // The fixed seed gives the same noise on every run, so a failure can be repeated.
            std::mt19937 noise(20260105);
            damage.bytes.resize(4096);
            for (char& c : damage.bytes) c = static_cast<char>(noise() & 0xff);
            break;
        }
        case DamageForm::wrongShapeJson: damage.bytes = R"([{"unexpected":true,"n":[1,2,3]}])"; break;
        case DamageForm::huge: damage.bytes = "[{\"timestamp\":"; break;
        case DamageForm::directory:
            fs::create_directory(file);
            writeDamagedBytes(file / "inside.txt", "x");
            return damage;
        case DamageForm::symlinkToOther:
            if (!fs::exists(other)) {
                fs::create_directories(other.parent_path());
                writeDamagedBytes(other, kOtherFileBytes);
            }
            fs::create_symlink(other, file);
            damage.linkTarget = other;
            // Read back rather than assumed, since an `other` that already existed keeps its own
            // content.
            damage.bytes = readKeptBytes(other);
            return damage;
        case DamageForm::unreadable: damage.bytes = sound; break;
    }
    writeDamagedBytes(file, damage.bytes);
    if (form == DamageForm::huge) fs::resize_file(file, kHugeDamageBytes);  // sparse beyond its first bytes
    // Only after the bytes are written: mode 000 would stop the stream from opening the file.
    if (form == DamageForm::unreadable) ::chmod(file.c_str(), 0);
    return damage;
}

// For `notes.json` this matches names starting with `notes.json.unreadable-`. A folder that cannot
// be opened gives an empty list. Sorting is needed because directory order is unspecified.
std::vector<fs::path> keptAsideCopiesOf(const fs::path& file) {
    std::vector<fs::path> copies;
    const std::string prefix = file.filename().string() + ".unreadable-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec))
        if (entry.path().filename().string().starts_with(prefix)) copies.push_back(entry.path());
    std::sort(copies.begin(), copies.end());
    return copies;
}

std::optional<fs::path> keptAsideCopyOf(const fs::path& file) {
    const auto copies = keptAsideCopiesOf(file);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    EXPECT_EQ(copies.size(), 1u) << "kept-aside copies of " << file;
    if (copies.size() != 1) return std::nullopt;
    return copies.front();
}

void expectKeptAsIs(const Damage& damage, const std::optional<fs::path>& copy) {
    ASSERT_TRUE(copy) << "nothing kept aside for " << damage.file;
    const mode_t mode = keptModeOf(*copy);
    switch (damage.form) {
        case DamageForm::directory:
            EXPECT_TRUE(S_ISDIR(mode));
            // The mask drops the file type and keeps the permission, setuid, setgid and sticky
            // bits.
            EXPECT_EQ(mode & 07777, 0700u);
            EXPECT_EQ(readKeptBytes(*copy / "inside.txt"), "x");
            return;
        case DamageForm::symlinkToOther: {
            // Asserted first because read_symlink throws on anything but a link.
            ASSERT_TRUE(S_ISLNK(mode));
            EXPECT_EQ(fs::read_symlink(*copy), damage.linkTarget);
            EXPECT_EQ(readKeptBytes(damage.linkTarget), damage.bytes) << "the link's target was changed";
            EXPECT_TRUE(S_ISREG(keptModeOf(damage.linkTarget)));
            return;
        }
        case DamageForm::huge:
            ASSERT_TRUE(S_ISREG(mode));
            EXPECT_EQ(fs::file_size(*copy), kHugeDamageBytes);
            // `damage.bytes` holds only the written start of the file, so only that much is
            // compared; the size check covers the rest.
            EXPECT_EQ(readKeptBytes(*copy, damage.bytes.size()), damage.bytes);
            EXPECT_EQ(mode & 07777, 0600u);
            return;
        default:
            ASSERT_TRUE(S_ISREG(mode));
            // This covers the unreadable form too: it was left at mode 000, so its copy must have
            // been given owner access.
            EXPECT_EQ(mode & 07777, 0600u);
            EXPECT_EQ(readKeptBytes(*copy), damage.bytes);
            return;
    }
}

std::optional<fs::path> expectKeptAsIsAndNamedOnce(const Damage& damage,
                                                   const std::vector<platform::LogEntry>& journal) {
    const auto copy = keptAsideCopyOf(damage.file);
    expectKeptAsIs(damage, copy);
    // A failed ASSERT in expectKeptAsIs leaves only that function, so the missing copy has to be
    // caught again here.
    if (!copy) return copy;
    const std::string named = platform::loggedPath(*copy);
    // Counts lines, not mentions: a line naming the path twice is still one report.
    const auto reports = std::count_if(journal.begin(), journal.end(), [&](const platform::LogEntry& e) {
        return e.level == platform::LogLevel::Error && e.message.find(named) != std::string::npos;
    });
    EXPECT_EQ(reports, 1) << "error lines naming " << named;
    return copy;
}

// Version 3 of the interface splits the capabilities over two 32-bit words, and pid 0 means the
// calling thread. The two dropped are numbers 1 and 2, so the mask is 6 and lies in the first
// word.
WithoutFileAccessOverride::WithoutFileAccessOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    savedEffective_[0] = data[0].effective;
    savedEffective_[1] = data[1].effective;
    const std::uint32_t drop = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    if ((data[0].effective & drop) == 0) {
        active_ = true;  // nothing to drop: mode 000 already keeps this thread out
        return;
    }
    // Only the effective set shrinks. The permitted set keeps both bits, which is what lets the
    // destructor raise them again.
    data[0].effective &= ~drop;
    if (::syscall(SYS_capset, &header, data) != 0) return;
    changed_ = true;
    active_ = true;
}

// Must run on the thread that ran the constructor. The sets are read anew so that only the
// effective words are overwritten.
WithoutFileAccessOverride::~WithoutFileAccessOverride() {
    if (!changed_) return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    data[0].effective = savedEffective_[0];
    data[1].effective = savedEffective_[1];
    ::syscall(SYS_capset, &header, data);
}

// Any failure to open counts, a missing file included, so the answer is about permissions only for
// a path that exists. O_NONBLOCK keeps a FIFO without a writer from hanging the open.
bool cannotRead(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return true;
    ::close(fd);
    return false;
}

// Lowers the soft limit only, since an unprivileged process could not raise a lowered hard limit
// again. Limit and signal handling belong to the whole process, so other threads' writes are
// affected too.
FileSizeLimit::FileSizeLimit(std::uintmax_t bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    savedSoft_ = limit.rlim_cur;
    savedHandler_ = ::signal(SIGXFSZ, SIG_IGN);  // a failed write, not a killed process
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Lifts the limit before restoring the handler; the other way round, a write in between could
// still raise SIGXFSZ and end the process. Nested limits must be destroyed in reverse order, as
// each restores what it found.
FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(savedSoft_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, savedHandler_);
}

}  // namespace corvane::testing
