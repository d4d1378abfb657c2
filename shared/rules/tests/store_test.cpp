// The rules store on a temporary app-group folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/base/kept_aside.h"
#include "platform/base/notification_center.h"
#include "shared/bindings/NotificationsFunctions.h"
#include "shared/rules/NotificationsV2DeliverySwitch.h"
#include "shared/rules/NotificationsV2Store.h"
#include "shared/snapshot/SpendSnapshot.h"
#include "shared/snapshot/tests/child_process.h"
#include "testing/damaged_files.h"
#include "testing/test_root.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using snapshot_testing::ChildProcess;
using Refusal = NotificationsV2StoreRefusal;
using Load = NotificationsV2StoreLoad;

// Reads in binary mode so that comparisons hold byte for byte. A file that cannot be opened gives
// an empty string, not an error.
std::string readFileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Replaces the whole content. The temporary stream is closed at the end of the statement, so the
// next store call sees all the bytes.
void writeAll(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Gives each test its own folder with a ledger path and a settings path side by side. Neither file
// exists until a test saves through the store or writes bytes directly.
class RulesStoreTest : public testing::IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        folder = makeTempDir("group");
        ledger = folder / NotificationsV2Store::ledgerFileName;
        settings = folder / NotificationsV2Store::preferencesFileName;
    }
    // Each call builds a new store over the same two paths, so what a test finds later has to come
    // from the files.
    NotificationsV2Store store() const { return NotificationsV2Store(ledger, settings); }

    // A document of another device, with history.
    std::string foreignDocument() const {
        // Carries one audit row and one shadow record under the other digest, so a test can tell
        // whether a foreign history leaks into the document that replaces it.
        NotificationsV2Document d = NotificationsV2Store::freshDocument(otherDigest);
        NotificationsV2AuditRow row;
        row.eventID = "usage.threshold";
        row.keyDigestPrefix = "abcdef012345";
        d.appendAudit({row});
        d.appendShadowRecord(NotificationsV2ShadowRecord{});
        return d.encoded();
    }

    // Both inputs share the prefix and differ only in the ending, which gives two distinct device
    // digests.
    const std::string digest = notificationsV2DeviceDigest("corvane.apple.notifications.v2.device:THIS");
    const std::string otherDigest = notificationsV2DeviceDigest("corvane.apple.notifications.v2.device:OTHER");
    fs::path folder, ledger, settings;
};

// A body that records its call and keeps the document as given.
struct Probe {
    // Tests that look at these fields pass the probe with std::ref; otherwise the call could be
    // counted on a copy. Where only the outcome matters, a plain Probe{} is enough.
    int calls = 0;
    bool restored = false;
    NotificationsV2Document seen;
    // A value makes the commit go through. Resetting it makes the body return nothing, which
    // abandons the commit.
    std::optional<int> answer = 1;
    std::optional<int> operator()(NotificationsV2Document& d, bool r) {
        ++calls;
        restored = r;
        // Copies the document before anything else changes it, so tests can compare exactly what
        // the store handed in.
        seen = d;
        return answer;
    }
};

TEST_F(RulesStoreTest, DefaultLocationsLieBesideTheSnapshot) {
    const auto snapshot = SpendSnapshot::snapshotURL();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(NotificationsV2Store::defaultLedgerURL(), snapshot->parent_path() / "notifications-v2-ledger.json");
    EXPECT_EQ(NotificationsV2Store::defaultPreferencesURL(), snapshot->parent_path() / "notifications-v2-settings.json");
    const NotificationsV2Store s(NotificationsV2Store::defaultLedgerURL(), NotificationsV2Store::defaultPreferencesURL());
    // The lock directory is the folder that holds the files, so the store takes its lock in the
    // same folder as the snapshot.
    EXPECT_EQ(s.lockDirectoryURL(), snapshot->parent_path());
}

TEST_F(RulesStoreTest, WithoutAnyLocationEveryOperationAnswersAtOnce) {
    // With neither path there is no folder to lock. Loads give no value, saves fail, and a commit
    // reports a failed write without calling its body.
    const NotificationsV2Store s(std::nullopt, std::nullopt);
    EXPECT_FALSE(s.lockDirectoryURL());
    EXPECT_FALSE(s.loadPreferences());
    EXPECT_EQ(s.loadPreferencesOrDefault(), NotificationsV2Preferences{});
    EXPECT_FALSE(s.savePreferences(NotificationsV2Preferences{}));
    EXPECT_FALSE(s.updatePreferences([](auto&) {}));
    EXPECT_FALSE(s.load(digest));
    // Unlike load, which has no answer here, loadOrRefuse turns the missing answer into an
    // "unreadable" refusal; loadPreferencesOrDefault likewise falls back to the defaults.
    EXPECT_EQ(s.loadOrRefuse(digest), Load::refused(Refusal::unreadable()));
    EXPECT_FALSE(s.removeLedger());
    Probe probe;
    EXPECT_TRUE(s.commit(digest, std::ref(probe)).isWriteFailed());
    EXPECT_EQ(probe.calls, 0);

    // Locations the storage context refuses are kept as none.
    const NotificationsV2Store outside(fs::path("/nonexistent-root/ledger.json"), std::nullopt);
    EXPECT_FALSE(outside.fileURL());
}

TEST_F(RulesStoreTest, WithOnlyPreferencesTheLedgerIsRefused) {
    // The settings path alone is enough to find the lock directory, so preferences work in full
    // while the ledger operations have no file to use.
    const NotificationsV2Store s(std::nullopt, settings);
    EXPECT_EQ(s.lockDirectoryURL(), folder);
    NotificationsV2Preferences p;
    p.deliveryEnabled = true;
    EXPECT_TRUE(s.savePreferences(p));
    EXPECT_EQ(s.loadPreferences(), p);
    // Here the lock can be taken, so load answers with a refusal instead of no value at all, and
    // commit passes on the same refusal instead of a failed write.
    EXPECT_EQ(s.load(digest), Load::refused(Refusal::unreadable()));
    Probe probe;
    EXPECT_EQ(s.commit(digest, std::ref(probe)).refusal(), Refusal::unreadable());
    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(s.removeLedger(), false);
}

TEST_F(RulesStoreTest, FirstCommitCreatesThePrivateFileAndTheNextOneRestoresIt) {
    const auto s = store();
    // The false flag says that no earlier file is being replaced. Loading alone hands out a fresh
    // document in memory.
    EXPECT_EQ(s.load(digest), Load::empty(NotificationsV2Store::freshDocument(digest), false));
    Probe probe;
    // The probe copies the document before the row is added, so probe.seen shows the fresh state.
    // The body's own return value comes back through committedResult.
    const auto first = s.commit(digest, [&](NotificationsV2Document& d, bool restored) -> std::optional<std::string> {
        probe(d, restored);
        NotificationsV2AuditRow row;
        row.eventID = "digest.daily";
        d.appendAudit({row});
        return std::string("done");
    });
    EXPECT_EQ(first.committedResult(), "done");
    EXPECT_FALSE(probe.restored);
    EXPECT_EQ(probe.seen.schemaVersion, 1);
    EXPECT_EQ(probe.seen.deviceDigest, digest);
    const auto empty = notificationsV2EmptyLedgerJson(digest);
    // The fresh ledger text is the one the core creates for this digest, so the store and the core
    // agree on what an empty ledger is.
    EXPECT_EQ(probe.seen.ledger, std::get<NotificationsV2LedgerResult::Created>(empty.value).ledgerJson);
    EXPECT_TRUE(probe.seen.audit.empty() && probe.seen.shadowLog.empty());

    struct stat st {};
    ASSERT_EQ(::stat(ledger.c_str(), &st), 0);
    // The file must be readable and writable by its owner and closed to everyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto loaded = s.load(digest);
    ASSERT_TRUE(loaded && loaded->isRestored());
    EXPECT_EQ(loaded->document()->audit.size(), 1u);

    Probe second;
    EXPECT_TRUE(s.commit(digest, std::ref(second)).isCommitted());
    EXPECT_TRUE(second.restored);
    // The body of the next commit starts from the same document that load returned, including the
    // audit row of the first commit.
    EXPECT_EQ(second.seen, *loaded->document());
}

TEST_F(RulesStoreTest, AFutureSchemaIsRefusedAndNeverTouched) {
    const auto s = store();
    // The digest is this device's own, so the schema version alone causes the refusal. Rewriting
    // such a file could lose fields this version does not know, such as "future".
    const std::string bytes = R"({"schemaVersion":2,"deviceDigest":")" + digest + R"(","ledger":"x","future":true})";
    writeAll(ledger, bytes);
    EXPECT_EQ(s.load(digest), Load::refused(Refusal::futureSchema(2)));
    Probe probe;
    const auto outcome = s.commit(digest, std::ref(probe));
    EXPECT_EQ(outcome.refusal(), Refusal::futureSchema(2));
    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(readFileBytes(ledger), bytes);
    // Removing the ledger is an explicit request and works even for a schema that load and commit
    // refuse.
    EXPECT_EQ(s.removeLedger(), true);
    EXPECT_FALSE(fs::exists(ledger));
    EXPECT_EQ(s.removeLedger(), true);  // absent is fine
}

TEST_F(RulesStoreTest, OlderOrUnversionedDocumentsOfThisDeviceAreRestoredAsRead) {
    const auto s = store();
    // Version 0 is older than the current 1 and is accepted. The commit below writes it back as 0,
    // so saving does not raise the version by itself.
    writeAll(ledger, R"({"schemaVersion":0,"deviceDigest":")" + digest + R"(","ledger":"L"})");
    auto loaded = s.load(digest);
    ASSERT_TRUE(loaded && loaded->isRestored());
    EXPECT_EQ(loaded->document()->schemaVersion, 0);
    EXPECT_TRUE(s.commit(digest, Probe{}).isCommitted());
    EXPECT_EQ(nlohmann::json::parse(readFileBytes(ledger))["schemaVersion"], 0);

    // A document with no version at all is read as version 1, unlike one that states 0.
    writeAll(ledger, R"({"deviceDigest":")" + digest + R"(","ledger":"L"})");
    loaded = s.load(digest);
    ASSERT_TRUE(loaded && loaded->isRestored());
    EXPECT_EQ(loaded->document()->schemaVersion, 1);
}

TEST_F(RulesStoreTest, AnotherDevicesLedgerIsReplacedOnlyByACommit) {
    const auto s = store();
    const std::string foreign = foreignDocument();
    writeAll(ledger, foreign);
    const auto loaded = s.load(digest);
    // The document is fresh, but the true flag tells the caller that a file exists which a commit
    // would replace.
    EXPECT_EQ(loaded, Load::empty(NotificationsV2Store::freshDocument(digest), true));
    EXPECT_TRUE(loaded->replacedExisting());
    EXPECT_EQ(readFileBytes(ledger), foreign);  // reading never writes

    Probe probe;
    EXPECT_TRUE(s.commit(digest, std::ref(probe)).isCommitted());
    EXPECT_FALSE(probe.restored);
    // The decoded file must carry this device's digest and neither the audit row nor the shadow
    // record of the foreign document.
    const auto written = NotificationsV2Document::decode(readFileBytes(ledger));
    EXPECT_EQ(written.deviceDigest, digest);
    EXPECT_TRUE(written.audit.empty());
    EXPECT_TRUE(written.shadowLog.empty());

    // This device's digest with no ledger text counts as unusable too.
    writeAll(ledger, R"({"deviceDigest":")" + digest + R"(","ledger":"","audit":[]})");
    EXPECT_TRUE(s.load(digest)->replacedExisting());
}

TEST_F(RulesStoreTest, ABodyThatReturnsNothingWritesNothing) {
    const auto s = store();
    // This is well-formed JSON, yet the store cannot use it as a document, so it is treated like
    // damage and not like another device's ledger.
    const std::string broken = R"({"deviceDigest":"d","audit":[{"eventID":"x","outcome":"maybe"}]})";
    writeAll(ledger, broken);
    EXPECT_EQ(s.load(digest), Load::empty(NotificationsV2Store::freshDocument(digest), true));
    Probe probe;
    // An empty answer abandons the commit after the body has run once.
    probe.answer.reset();
    EXPECT_TRUE(s.commit(digest, std::ref(probe)).isAbandoned());
    EXPECT_EQ(probe.calls, 1);
    // The earlier read moved the unreadable file aside, and the abandoned commit puts nothing in
    // its place, so the ledger path is empty.
    EXPECT_FALSE(fs::exists(ledger)) << "nothing written";
    // What could not be read is kept as it was, beside the ledger's place.
    const auto kept = testing::keptAsideCopyOf(ledger);
    ASSERT_TRUE(kept);
    EXPECT_EQ(readFileBytes(*kept), broken);
}

// Each way a disk or an editor leaves the ledger and the alert settings:
// both start again (the settings from their defaults), both damaged files
// are kept as they were and reported once, and the next saves write sound
// private files in their place.
TEST_F(RulesStoreTest, EveryDamagedLedgerAndSettingsFileIsKeptAsIsAndStartsAgain) {
    const auto s = store();
    // Both files are first saved by the store itself, so every damage form starts from real
    // content. The settings differ from the defaults, which shows whether a later read really
    // started again.
    ASSERT_TRUE(s.commit(digest, [](NotificationsV2Document& d, bool) -> std::optional<int> {
                     NotificationsV2AuditRow row;
                     row.eventID = "usage.threshold";
                     d.appendAudit({row});
                     return 1;
                 }).isCommitted());
    NotificationsV2Preferences chosen;
    chosen.deliveryEnabled = true;
    chosen.quietHoursEnabled = false;
    chosen.dailyCap = 3;
    ASSERT_TRUE(s.savePreferences(chosen));
    const std::string soundLedger = readFileBytes(ledger);
    const std::string soundSettings = readFileBytes(settings);
    const fs::path notes = testDirectory() / "notes.txt";

    std::vector<platform::StoredFileReset> reports;
    // Posting delivery runs the observer on the thread that posts, so the reports are already in
    // the vector when a load returns.
    auto token = platform::NotificationCenter::defaultCenter().observe(
        platform::kStoredFileResetNotification, platform::DeliveryThread::Posting,
        [&](const platform::Notification& n) { reports.push_back(std::any_cast<platform::StoredFileReset>(n.payload)); });

    using testing::DamageForm;
    for (const DamageForm form : testing::kAllDamageForms) {
        SCOPED_TRACE(testing::toString(form));
        // Copies from the round before are removed, so the lookups below can find only what this
        // round set aside.
        for (const auto& file : {ledger, settings})
            for (const auto& copy : testing::keptAsideCopiesOf(file)) fs::remove_all(copy);
        reports.clear();
        // Damage is applied to the sound bytes saved at the start and not to what the last round
        // wrote, so the rounds do not build on each other.
        const auto damagedLedger = testing::damageFile(ledger, form, soundLedger, notes);
        const auto damagedSettings = testing::damageFile(settings, form, soundSettings, notes);
        // Kept outside the inner scope so that the results outlive it: the limited file access
        // covers only the two loads, not the checks that follow.
        std::optional<Load> loaded;
        std::optional<NotificationsV2Preferences> preferences;
        {
            testing::WithoutFileAccessOverride asAUser;  // or root reads a mode-000 file
            loaded = s.load(digest);
            preferences = s.loadPreferences();
        }
        EXPECT_EQ(*loaded, Load::empty(NotificationsV2Store::freshDocument(digest), true));
        EXPECT_EQ(preferences, NotificationsV2Preferences{});
        testing::expectKeptAsIs(damagedLedger, testing::keptAsideCopyOf(ledger));
        testing::expectKeptAsIs(damagedSettings, testing::keptAsideCopyOf(settings));
        // Loading the ledger and then the settings gives exactly one report each, in that order.
        // The check stops the test on another count because the next lines index the vector.
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0].store, "alert-ledger");
        EXPECT_EQ(reports[0].file, ledger);
        EXPECT_EQ(reports[1].store, "alert-settings");
        EXPECT_EQ(reports[1].copy, testing::keptAsideCopyOf(settings));

        // The unchanged probe and the saved settings must be able to fill both places again,
        // whatever the damage left there.
        ASSERT_TRUE(s.commit(digest, Probe{}).isCommitted());
        ASSERT_TRUE(s.savePreferences(chosen));
        EXPECT_EQ(s.loadPreferences(), chosen);
        for (const auto& file : {ledger, settings}) {
            struct stat st {};
            // lstat does not follow links, so a symbolic link left at the path would fail the
            // regular-file check. The wider mask also covers the set-id and sticky bits.
            ASSERT_EQ(::lstat(file.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
        EXPECT_EQ(reports.size(), 2u) << "told once";
        // If a damage form brought this other file into play, its bytes must be unchanged: the
        // saves must replace the entry at the path and not write through to another file.
        if (fs::exists(notes)) { EXPECT_EQ(readFileBytes(notes), testing::kOtherFileBytes); }
    }
}

TEST_F(RulesStoreTest, AFailedWriteAnswersWriteFailedAndKeepsWhatWasThere) {
    const auto s = store();
    ASSERT_TRUE(s.commit(digest, Probe{}).isCommitted());
    NotificationsV2Preferences chosen;
    chosen.deliveryEnabled = true;
    ASSERT_TRUE(s.savePreferences(chosen));
    // Both files are complete before the limit applies, so any loss or partial overwrite shows up
    // in the comparison afterwards.
    const std::string ledgerBefore = readFileBytes(ledger);
    const std::string settingsBefore = readFileBytes(settings);
    {
        // A disk that takes no more: every replacement fails mid-write.
        testing::FileSizeLimit full(8);
        Probe probe;
        EXPECT_TRUE(s.commit(digest, std::ref(probe)).isWriteFailed());
        // The body has run, so the failure comes from the write itself. A refused or unlocked
        // commit would leave this count at 0.
        EXPECT_EQ(probe.calls, 1);
        EXPECT_FALSE(s.savePreferences(NotificationsV2Preferences{}));
        EXPECT_FALSE(s.updatePreferences([](auto&) {}));
    }
    EXPECT_EQ(readFileBytes(ledger), ledgerBefore);
    EXPECT_EQ(readFileBytes(settings), settingsBefore);
    EXPECT_EQ(s.loadPreferences(), chosen);
    // A failed write is no sign of a damaged ledger, so nothing may have been set aside.
    EXPECT_TRUE(testing::keptAsideCopiesOf(ledger).empty());

    // A document that cannot be encoded is not written either.
    fs::remove_all(ledger);
    ASSERT_TRUE(s.commit(digest, Probe{}).isCommitted());
    const std::string before = readFileBytes(ledger);
    EXPECT_TRUE(s.commit(digest, [](NotificationsV2Document& d, bool) -> std::optional<int> {
                     // These bytes are not valid UTF-8, which JSON text requires, so the document
                     // cannot be encoded. The body returns a value, yet the commit must fail and
                     // leave the file as it was.
                     d.ledger = "\xff\xfe";
                     return 1;
                 }).isWriteFailed());
    EXPECT_EQ(readFileBytes(ledger), before);
}

TEST_F(RulesStoreTest, PreferencesFromTheFutureReadAsDefaultsUntilReplaced) {
    const auto s = store();
    // A newer schema makes the whole file read as defaults; deliveryEnabled is not picked out of
    // it even though its value is valid.
    writeAll(settings, R"({"schemaVersion":5,"deliveryEnabled":true})");
    EXPECT_EQ(s.loadPreferences(), NotificationsV2Preferences{});
    // A value of the wrong type also gives defaults instead of a partly read document.
    writeAll(settings, R"({"deliveryEnabled":"yes"})");
    EXPECT_EQ(s.loadPreferences(), NotificationsV2Preferences{});

    writeAll(settings, R"({"schemaVersion":5})");
    // An update over a newer schema starts from the defaults and replaces the file. The 9 set by
    // the body does not survive, because the store saves its own version 1.
    const auto updated = s.updatePreferences([](NotificationsV2Preferences& p) {
        p.dailyCap.reset();
        p.schemaVersion = 9;
    });
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->schemaVersion, 1);
    // No cap is a choice of its own and must come back as absent after the round trip, without a
    // default taking its place.
    EXPECT_FALSE(updated->dailyCap);
    EXPECT_EQ(s.loadPreferences(), updated);

    NotificationsV2Preferences chosen;
    chosen.quietHoursEnabled = false;
    EXPECT_TRUE(s.savePreferences(chosen));
    EXPECT_EQ(s.loadPreferences(), chosen);
    struct stat st {};
    ASSERT_EQ(::stat(settings.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RulesStoreTest, TheLockIsReentrantInsideACommit) {
    const auto s = store();
    NotificationsV2Preferences p;
    p.deliveryEnabled = true;
    ASSERT_TRUE(s.savePreferences(p));
    // The body runs while the commit holds the lock, and both loads inside take it again. If that
    // were refused they would give no value and the result would be false.
    const auto outcome = s.commit(digest, [&](NotificationsV2Document&, bool) -> std::optional<bool> {
        const auto inner = s.loadPreferences();
        return inner && inner->deliveryEnabled && s.load(digest).has_value();
    });
    EXPECT_EQ(outcome.committedResult(), true);
}

TEST_F(RulesStoreTest, AnotherProcessHoldingTheLockMakesEveryOperationAnswerAtOnce) {
    const auto s = store();
    // Saved beforehand, so a read that gives nothing below is due to the lock and not to an absent
    // file.
    ASSERT_TRUE(s.savePreferences(NotificationsV2Preferences{}));
    {
        ChildProcess holder({"hold", folder.string()});
        ASSERT_TRUE(holder.started());
        // The child prints this line only after it has the lock, so waiting for it keeps the store
        // calls from running too early.
        ASSERT_EQ(holder.readLine(), "locked");
        Probe probe;
        // A commit that loses the lock reports a failed write and leaves its body uncalled; the
        // other operations give no value or fail.
        EXPECT_TRUE(s.commit(digest, std::ref(probe)).isWriteFailed());
        EXPECT_EQ(probe.calls, 0);
        EXPECT_FALSE(s.loadPreferences());
        EXPECT_FALSE(s.savePreferences(NotificationsV2Preferences{}));
        EXPECT_FALSE(s.load(digest));
        EXPECT_FALSE(s.removeLedger());
        // Closing stdin ends the child's wait. Its exit is awaited as well, so the lock is surely
        // free before the commit that must succeed.
        holder.closeStdin();
        EXPECT_EQ(holder.wait(), 0);
    }
    EXPECT_TRUE(s.commit(digest, Probe{}).isCommitted());
}

// The settings and the rules run read and write the preferences off the GUI
// thread and may wait out another process's short hold of the lock.
TEST_F(RulesStoreTest, APatientPreferenceReadOrWriteOutlastsAnotherProcesssShortHold) {
    const auto s = store();
    NotificationsV2Preferences on;
    on.deliveryEnabled = true;
    // Saving comes first on purpose: the load in the second round expects the deliveryEnabled
    // value that the first round stored.
    for (const bool write : {true, false}) {
        SCOPED_TRACE(write ? "save" : "load");
        ChildProcess holder({"hold", folder.string()});
        ASSERT_TRUE(holder.started());
        ASSERT_EQ(holder.readLine(), "locked");
        // Failing at once shows that the lock is really held before the patient call starts.
        EXPECT_FALSE(s.savePreferences(on));  // without patience: at once
        // The release needs its own thread because this one is blocked inside the patient call.
        // The wait must cover the 300 ms and the time the child takes to let go.
        std::jthread release([&holder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            holder.closeStdin();
        });
        if (write) {
            EXPECT_TRUE(s.savePreferences(on, app_group_state_lock::briefWait));
        } else {
            const auto loaded = s.loadPreferences(app_group_state_lock::briefWait);
            ASSERT_TRUE(loaded);
            EXPECT_TRUE(loaded->deliveryEnabled);
        }
        // Joining first makes sure stdin has been closed and that the other thread no longer uses
        // the holder when its exit is awaited.
        release.join();
        EXPECT_EQ(holder.wait(), 0);
    }
}

// The process-wide switch is set only from preferences that were read.
TEST_F(RulesStoreTest, TheDeliverySwitchIsNotSetByAReadThatLostTheLock) {
    // The cached value is shared by the whole process, so it is cleared here and again at the end
    // to keep tests independent of their order.
    setCachedV2DeliveryEnabled(std::nullopt);
    int reads = 0;
    std::optional<NotificationsV2Preferences> answer;
    // Counts the reads and returns whatever answer holds at that moment; an empty answer plays the
    // part of a read that lost the lock.
    const auto load = [&] {
        ++reads;
        return answer;
    };
    // A lost read answers "off" for this call but caches nothing. The second call therefore reads
    // again and keeps true, and the third takes it from the cache: three calls, two reads.
    EXPECT_FALSE(isV2DeliveryEnabled(load));
    EXPECT_FALSE(cachedV2DeliveryEnabled());
    answer = NotificationsV2Preferences{};
    answer->deliveryEnabled = true;
    EXPECT_TRUE(isV2DeliveryEnabled(load));
    EXPECT_TRUE(isV2DeliveryEnabled(load));
    EXPECT_EQ(reads, 2);  // read again after the lost one, then kept
    EXPECT_EQ(cachedV2DeliveryEnabled(), true);
    setCachedV2DeliveryEnabled(std::nullopt);
}

TEST_F(RulesStoreTest, AnAccessTheStorageContextRefusesIsUnreadable) {
    // The store is made while the folder is still a real directory, so its paths are accepted at
    // that point.
    const auto s = store();
    ASSERT_TRUE(s.fileURL());
    // The folder becomes a link out of the test storage after the store was made.
    const fs::path outside = fs::temp_directory_path() / ("rules-outside-" + std::to_string(::getpid()));
    fs::create_directories(outside);
    fs::remove_all(folder);
    fs::create_directory_symlink(outside, folder);
    // The paths now lead through the link, so each access has to be checked again and not only
    // when the store is made. Reading is refused and both writes fail.
    EXPECT_EQ(s.readDocument(digest), Load::refused(Refusal::unreadable()));
    EXPECT_FALSE(s.writeDocument(NotificationsV2Document{}));
    EXPECT_FALSE(s.writePreferences(NotificationsV2Preferences{}));
    // An empty target shows that no write followed the link.
    EXPECT_TRUE(fs::is_empty(outside));
    // remove deletes only the link itself; the directory it points to is then deleted on its own.
    fs::remove(folder);
    fs::remove_all(outside);
}

}  // namespace
}  // namespace corvane
