/*
 * Runs the functions that load, create and rotate the relay account id against a real file in a
 * folder of the test's own. The fixture reads and writes that file directly, so a test can compare
 * the id a function returns with the bytes and permission bits left on disk. The cases go from a
 * sound file through a missing, blank or damaged one to a folder that cannot be made.
 */
#include "app/relay/RelayAccountIdentity.h"
#include "platform/base/kept_aside.h"
#include "platform/base/system_log.h"
#include "testing/damaged_files.h"
#include "testing/test_root.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QString>

#include <fstream>

namespace corvane::relay {
namespace {

namespace fs = std::filesystem;

class RelayAccountIdentityTest : public testing::IsolatedStorageTest {
protected:
    fs::path folder() { return testDirectory() / "syncd"; }
    fs::path file() { return folder() / kRelayAccountFileName; }
    // A file that is missing or cannot be opened reads as an empty string, so the comparison with
    // an id fails instead of throwing.
    std::string content() {
        std::ifstream in(file(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Zero means the file could not be examined. stat follows a symbolic link, so this mode alone
    // cannot tell a link from a file.
    unsigned mode() {
        struct stat st {};
        return ::stat(file().c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    // Makes the folder as well; a test that does not call this leaves making it to the code under
    // test.
    void write(const std::string& text) {
        fs::create_directories(folder());
        std::ofstream(file(), std::ios::binary) << text;
    }
};

TEST_F(RelayAccountIdentityTest, AStoredIdIsReadNormalisedAndLeftAsItIs) {
    // The blanks and capitals are normalised in the returned id only; the bytes on disk must stay
    // as they were, and the preferred text loses to the stored id.
    write("  8F14E45F-CEEA-467F-A1B2-0123456789AB \n");
    EXPECT_EQ(loadOrCreateRelayAccountId(folder(), "preferred"), "8f14e45f-ceea-467f-a1b2-0123456789ab");
    EXPECT_EQ(content(), "  8F14E45F-CEEA-467F-A1B2-0123456789AB \n");
}

TEST_F(RelayAccountIdentityTest, WithoutAFileThePreferredIdIsStoredPrivately) {
    EXPECT_EQ(loadOrCreateRelayAccountId(folder(), " 8F14E45F-CEEA-467F-A1B2-0123456789AB "),
              "8f14e45f-ceea-467f-a1b2-0123456789ab");
    EXPECT_EQ(content(), "8f14e45f-ceea-467f-a1b2-0123456789ab\n");
    EXPECT_EQ(mode(), 0600u);
    // A preferred text that is no account id is never stored: a new id is.
    fs::remove(file());
    const std::string made = loadOrCreateRelayAccountId(folder(), " ABC ");
    EXPECT_TRUE(isRelayAccountIdForm(made)) << made;
    EXPECT_EQ(content(), made + "\n");
}

TEST_F(RelayAccountIdentityTest, ABlankFileIsReplacedAndANewIdStays) {
    write(" \n\t");
    const std::string id = loadOrCreateRelayAccountId(folder());
    // 36 characters are 32 hexadecimal digits and four hyphens.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id, QString::fromStdString(id).toLower().toStdString());
    EXPECT_EQ(content(), id + "\n");
    EXPECT_EQ(loadOrCreateRelayAccountId(folder()), id);
    // The store object must find the id already in the file and not make another.
    EXPECT_EQ(FileRelayAccountStore().loadOrCreate(folder()), id);

    const std::string rotated = rotateRelayAccountId(folder());
    EXPECT_NE(rotated, id);
    EXPECT_EQ(content(), rotated + "\n");
    EXPECT_EQ(mode(), 0600u);
}

// Each way a disk or an editor leaves the id's file: a new id of the form is
// made and stored privately, the damaged file is kept as it was and named in
// the journal once. A link is never read, even to a file holding a sound id.
TEST_F(RelayAccountIdentityTest, EveryDamagedIdFileIsKeptAsIsAndANewIdIsMade) {
    const std::string sound = "8f14e45f-ceea-467f-a1b2-0123456789ab\n";
    const fs::path linked = testDirectory() / "another-id.txt";
    const std::string linkedId = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
    std::ofstream(linked) << linkedId << "\n";
    for (const testing::DamageForm form : testing::kAllDamageForms) {
        SCOPED_TRACE(testing::toString(form));
        // Each round damages the same path, so copies kept from the round before are removed
        // first, or they would mix with this round's copy.
        for (const auto& copy : testing::keptAsideCopiesOf(file())) fs::remove_all(copy);
        const auto damage = testing::damageFile(file(), form, sound, linked);
        platform::ScopedLogCapture capture;
        std::string id;
        {
            testing::WithoutFileAccessOverride asAUser;  // or root reads a mode-000 file
            id = loadOrCreateRelayAccountId(folder());
        }
        EXPECT_TRUE(isRelayAccountIdForm(id)) << id;
        EXPECT_NE(id, linkedId) << "read through the link";
        EXPECT_NE(id + "\n", sound);
        EXPECT_EQ(content(), id + "\n");
        EXPECT_EQ(mode(), 0600u);
        struct stat st {};
        // lstat looks at the entry itself: a link left in place could pass the content and mode
        // checks through its target, but not this one.
        ASSERT_EQ(::lstat(file().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        const auto copy = testing::expectKeptAsIsAndNamedOnce(damage, capture.entries());
        ASSERT_TRUE(copy);
        // Had the new id been written through the link, the file it points to would have changed.
        std::ifstream in(linked);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), linkedId + "\n");
        EXPECT_EQ(loadOrCreateRelayAccountId(folder()), id) << "kept from now on";
    }
}

TEST_F(RelayAccountIdentityTest, AFolderThatCannotBeMadeIsAnError) {
    // write() is used here only to make the folder. The file goes before the folder because
    // remove() deletes a directory only when it is empty; a plain file then takes the folder's
    // name.
    write("");
    fs::remove(file());
    fs::remove(folder());
    std::ofstream(folder()) << "a file where the folder belongs";
    EXPECT_THROW(loadOrCreateRelayAccountId(folder(), "abc"), RelayIdentityError);
    EXPECT_EQ(normalizedRelayAccountId(std::string_view(" \n")), std::nullopt);
}

}  // namespace
}  // namespace corvane::relay
