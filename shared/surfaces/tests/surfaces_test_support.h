#pragma once
// Real suite files in a folder of the test's own, and a way to tell whether
// a suite file was written since an earlier look.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "platform/qt/user_defaults.h"
#include "testing/build_paths.h"
#include "testing/test_root.h"

namespace corvane::testing {

// Identity of the file as last written: a rewrite replaces the inode.
struct FileStamp {
    bool exists = false;
    ino_t inode = 0;
    long long modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

inline FileStamp stampOf(const QString& path) {
    struct stat info {};
    if (::stat(path.toLocal8Bit().constData(), &info) != 0) return {};
    return {true, info.st_ino, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec};
}

class SurfacesTest : public IsolatedStorageTest {
protected:
    static constexpr const char* groupSuiteName = "K7QX2ZR4PN.dev.fennory.corvane";

    void SetUp() override {
        IsolatedStorageTest::SetUp();
        folder_ = QString::fromStdString(makeTempDir("defaults").string());
    }
    void TearDown() override { group().setBeforeUpdate({}); }
    const QString& folder() const { return folder_; }
    platform::UserDefaults group() { return *platform::UserDefaults::open(groupSuiteName, folder_); }
    platform::UserDefaults standard() { return *platform::UserDefaults::open("standard", folder_); }
    FileStamp groupStamp() { return stampOf(group().filePath()); }
    // The other process (surfaces_test_helper) on the app-group suite, run to
    // its end: its verb, then what follows the folder and the suite.
    int other(const QStringList& verbAndArguments) {
        QStringList arguments{verbAndArguments.front(), folder_, groupSuiteName};
        arguments += verbAndArguments.mid(1);
        return QProcess::execute(QString::fromUtf8(buildPath("surfaces_test_helper")), arguments);
    }

private:
    QString folder_;
};

}  // namespace corvane::testing
