#include "app/relay/RelayAccountIdentity.h"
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
    std::string content() {
        std::ifstream in(file(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    unsigned mode() {
        struct stat st {};
        return ::stat(file().c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    void write(const std::string& text) {
        fs::create_directories(folder());
        std::ofstream(file(), std::ios::binary) << text;
    }
};

TEST_F(RelayAccountIdentityTest, AStoredIdIsReadNormalisedAndLeftAsItIs) {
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
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id, QString::fromStdString(id).toLower().toStdString());
    EXPECT_EQ(content(), id + "\n");
    EXPECT_EQ(loadOrCreateRelayAccountId(folder()), id);
    EXPECT_EQ(FileRelayAccountStore().loadOrCreate(folder()), id);

    const std::string rotated = rotateRelayAccountId(folder());
    EXPECT_NE(rotated, id);
    EXPECT_EQ(content(), rotated + "\n");
    EXPECT_EQ(mode(), 0600u);
}

TEST_F(RelayAccountIdentityTest, AFolderThatCannotBeMadeIsAnError) {
    write("");
    fs::remove(file());
    fs::remove(folder());
    std::ofstream(folder()) << "a file where the folder belongs";
    EXPECT_THROW(loadOrCreateRelayAccountId(folder(), "abc"), RelayIdentityError);
    EXPECT_EQ(normalizedRelayAccountId(std::string_view(" \n")), std::nullopt);
}

}  // namespace
}  // namespace corvane::relay
