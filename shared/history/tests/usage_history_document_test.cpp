// The usage-history document's bytes and decoding, and the two storages its
// repository reads and writes through.
#include <gtest/gtest.h>

#include "testing/damaged_files.h"

#include <sys/stat.h>

#include "platform/base/atomic_file.h"
#include "shared/history/UsageHistoryDocument.h"
#include "shared/history/UsageHistoryRepository.h"
#include "shared/history/UsageHistoryStorage.h"
#include "shared/history/tests/usage_history_test_support.h"

namespace corvane::usage_history_document_test {
namespace {

namespace fs = std::filesystem;
using history_testing::utc;

// The first sample fills every optional and carries a fraction of a second, the second leaves
// durationSeconds, sourceNote and resetAt absent and comes from the import. Between them they
// exercise both branches of each optional field when the file is encoded.
UsageHistoryFile twoSampleFile() {
    UsageHistoryFile file;
    file.lastContentID = "sha256/abc";
    file.migratedLocalHistory = true;
    file.samples = {
        {"claude|five_hour|18000", "claude", "five_hour", 18000, "sha256/abc",
         utc("2024-03-30T10:00:00.750Z"), 4200, "api", utc("2024-03-30T14:00:00Z"), 2,
         UsageHistorySampleOrigin::carrier},
        {"legacy:openai", "openai", "", std::nullopt, "", utc("2024-02-29T23:00:00Z"), 10000, std::nullopt,
         std::nullopt, 0, UsageHistorySampleOrigin::importedLocalHistory},
    };
    return file;
}

TEST(UsageHistoryDocumentTest, WritesCompactSortedWholeSecondBytesWithoutAbsentOptionals) {
    // The expected bytes fix several rules at once: keys in alphabetical order, each slash escaped
    // as \/, and 10:00:00.750 cut, not rounded, to 10:00:00Z. An absent optional loses its key,
    // while an empty string keeps it, as contentID and windowKey show in the second sample.
    const std::string golden =
        R"({"lastContentID":"sha256\/abc","migratedLocalHistory":true,"samples":[)"
        R"({"contentID":"sha256\/abc","durationSeconds":18000,"observedAt":"2024-03-30T10:00:00Z","origin":"carrier",)"
        R"("providerSlug":"claude","resetAt":"2024-03-30T14:00:00Z","segment":2,"seriesID":"claude|five_hour|18000",)"
        R"("sourceNote":"api","usedBasisPoints":4200,"windowKey":"five_hour"},)"
        R"({"contentID":"","observedAt":"2024-02-29T23:00:00Z","origin":"importedLocalHistory",)"
        R"("providerSlug":"openai","segment":0,"seriesID":"legacy:openai","usedBasisPoints":10000,"windowKey":""}],)"
        R"("schemaVersion":1})";
    const UsageHistoryFile file = twoSampleFile();
    EXPECT_EQ(usage_history_document::encode(file), golden);
    // A copy must encode to the same bytes, so the output depends on the values alone.
    EXPECT_EQ(usage_history_document::encode(file), usage_history_document::encode(UsageHistoryFile(file)));

    // Back from the bytes, the fraction of a second is gone and nothing else.
    auto read = UsageHistoryRepository::decode(golden);
    ASSERT_TRUE(read);
    // The inequality comes first to prove that the fraction really was lost; the comparison below
    // then restores only that one field, so any other difference would still show.
    EXPECT_NE(read.file(), file);
    UsageHistoryFile expected = file;
    expected.samples[0].observedAt = utc("2024-03-30T10:00:00Z");
    EXPECT_EQ(read.file(), expected);

    UsageHistoryFile bare;
    // An absent lastContentID leaves no key, but false and the empty list are written out, and a
    // default file carries schema version 1.
    EXPECT_EQ(usage_history_document::encode(bare), R"({"migratedLocalHistory":false,"samples":[],"schemaVersion":1})");
    bare.samples.push_back({"s", "p", "k", std::nullopt, "", utc("2024-01-01T00:00:00Z"), 1, std::nullopt,
                            std::nullopt, 0, UsageHistorySampleOrigin::carrier});
    // The byte 0xff occurs in no UTF-8 text, so the encoder has to give no value instead of bytes
    // that could not be read back as JSON.
    bare.samples[0].sourceNote = std::string("\xff");  // not UTF-8
    EXPECT_FALSE(usage_history_document::encode(bare));
}

TEST(UsageHistoryDocumentTest, DecodesByTheVersionProbe) {
    using Error = UsageHistoryDecodeError;
    const std::string sample = R"({"observedAt":"2024-03-30T10:00:00Z","usedBasisPoints":5})";
    const std::string stringPoints = R"({"observedAt":"2024-03-30T10:00:00Z","usedBasisPoints":"5"})";
    struct Case {
        std::string bytes;
        UsageHistoryFileResult expected;
    };
    // A document without a version, or with null for it, decodes as version 0, not as the 1 that a
    // newly built file starts with.
    UsageHistoryFile zero;
    zero.schemaVersion = 0;
    // Only observedAt and usedBasisPoints are given in this sample. The other fields fall back to
    // empty strings, absent optionals, segment 0 and the carrier origin.
    UsageHistoryFile lenient;
    lenient.samples = {{"", "", "", std::nullopt, "", utc("2024-03-30T10:00:00Z"), 5, std::nullopt, std::nullopt, 0,
                        UsageHistorySampleOrigin::carrier}};
    UsageHistoryFile negative;
    negative.schemaVersion = -3;
    // The version is judged before the samples. Version 3 with unreadable points is
    // futureSchema(3), while the same sample under version 1 is malformed. A version given as text
    // is malformed even when it reads "7", and versions below 1 still decode. The case built with
    // length 20 has 19 characters of JSON and a NUL; without the explicit length the string would
    // end before the NUL and be a valid document.
    const std::vector<Case> cases = {
        {"{}", zero},
        {R"({"schemaVersion":null,"samples":null,"lastContentID":null,"migratedLocalHistory":null,"extra":[1]})", zero},
        {R"({"schemaVersion":1,"samples":[)" + sample + "]}", lenient},
        {R"({"schemaVersion":-3})", negative},
        {R"({"schemaVersion":1,"samples":[{"usedBasisPoints":5}]})", Error::malformed()},
        {R"({"schemaVersion":1,"samples":[)" + stringPoints + "]}", Error::malformed()},
        {R"({"schemaVersion":3,"samples":[)" + stringPoints + "]}", Error::futureSchema(3)},
        {R"({"schemaVersion":2,"samples":[)" + sample + "]}", Error::futureSchema(2)},
        {R"({"schemaVersion":5,"samples":{}})", Error::futureSchema(5)},
        {R"({"schemaVersion":"1","samples":[]})", Error::malformed()},
        {R"({"schemaVersion":"7","samples":{}})", Error::malformed()},
        {"[]", Error::malformed()},
        {R"({"samples":[{"observedAt":"2024-03-30T10:00:00Z","usedBasisPoints":5,"origin":"phone"}]})",
         Error::malformed()},
        {R"({"samples":[{"observedAt":"2024-03-30T10:00:00.5Z","usedBasisPoints":5}]})", Error::malformed()},
        {R"({"samples":[{"observedAt":"yesterday","usedBasisPoints":5}]})", Error::malformed()},
        {std::string("{\"schemaVersion\":1}\0", 20), Error::malformed()},
        {"not json", Error::malformed()},
    };
    for (const auto& c : cases) EXPECT_EQ(UsageHistoryRepository::decode(c.bytes), c.expected) << c.bytes;
    EXPECT_EQ(Error::futureSchema(3).text(), "futureSchema(3)");
    EXPECT_EQ(Error::malformed().text(), "malformed");
}

// ---------------------------------------------------------------- storages

class UsageHistoryStorageTest : public testing::IsolatedStorageTest {};

TEST_F(UsageHistoryStorageTest, DiskStorageWithoutLocationFailsEveryWay) {
    // None given, and one outside the test's storage.
    for (auto url : {std::optional<fs::path>(), std::optional<fs::path>("/etc/usage-history.v2.json")}) {
        UsageHistoryDiskStorage storage(url);
        EXPECT_FALSE(storage.fileURL());
        auto read = storage.read();
        // The error is dereferenced next, so the test has to stop here if the read succeeded.
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error->kind, UsageHistoryStorageError::Kind::unresolvableLocation);
        EXPECT_FALSE(storage.write("{}"));
        EXPECT_FALSE(storage.currentRevision());
        storage.remove();
    }
}

TEST_F(UsageHistoryStorageTest, DiskStorageReadsWritesAndMovesItsRevision) {
    const fs::path file = testDirectory() / UsageHistoryRepository::fileName;
    UsageHistoryDiskStorage storage(file);
    // A file that does not exist is a successful read without bytes, which lets a caller tell a
    // first start from a storage that has failed.
    auto missing = storage.read();
    EXPECT_TRUE(missing.ok());
    EXPECT_FALSE(missing.bytes);
    EXPECT_EQ(storage.currentRevision(), AppGroupFileRevision::missing());

    ASSERT_TRUE(storage.write("{}"));
    const auto first = storage.currentRevision();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind(), AppGroupFileRevision::Kind::present);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits; what remains lets only the owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(storage.read().bytes, "{}");

    ASSERT_TRUE(storage.write("{}"));
    EXPECT_NE(storage.currentRevision(), first);  // same bytes, a new file

    // An empty file reads as an empty string, which differs from the absent bytes of a missing
    // file.
    ASSERT_TRUE(storage.write(""));
    EXPECT_EQ(storage.read().bytes, "");
    storage.remove();
    EXPECT_EQ(storage.currentRevision(), AppGroupFileRevision::missing());
    storage.remove();  // nothing left: ignored

    // A folder in its place can never be read, and is moved out of the way whole.
    fs::create_directories(file / "inside");
    auto unreadable = storage.read();
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error->kind, UsageHistoryStorageError::Kind::unusable);
    EXPECT_EQ(unreadable.error->detail, "is a directory");
    EXPECT_TRUE(storage.keepAside(unreadable.error->detail));
    EXPECT_FALSE(storage.read().bytes);
    const auto copies = testing::keptAsideCopiesOf(file);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(fs::is_directory(copies[0] / "inside"));
}

TEST(UsageHistoryMemoryStorageTest, EveryChangeRaisesTheGeneration) {
    // The generation starts at 0 and goes up by one for a write, for a removal and for each call
    // that sets the failure switch, so the two calls at the end take it from 2 to 4. The revision
    // is still answered while reads fail.
    UsageHistoryMemoryStorage storage(std::string("abc"));
    EXPECT_EQ(storage.read().bytes, "abc");
    EXPECT_EQ(storage.currentRevision(), AppGroupFileRevision::generation(0));
    EXPECT_TRUE(storage.write("def"));
    EXPECT_EQ(storage.read().bytes, "def");
    EXPECT_EQ(storage.currentRevision(), AppGroupFileRevision::generation(1));
    storage.remove();
    EXPECT_TRUE(storage.read().ok());
    EXPECT_FALSE(storage.read().bytes);
    EXPECT_EQ(storage.currentRevision(), AppGroupFileRevision::generation(2));

    storage.setFailsToRead(true);
    EXPECT_EQ(storage.read().error, UsageHistoryStorageError::unresolvableLocation());
    storage.setFailsToRead(true);  // unchanged value, still a change
    EXPECT_EQ(storage.currentRevision(), AppGroupFileRevision::generation(4));
}

}  // namespace
}  // namespace corvane::usage_history_document_test
