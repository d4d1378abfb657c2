#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/qt/user_defaults.h"
#include "testing/test_root.h"
#include "shared/menubar/MenuBarPreferences.h"

namespace corvane::testing {

class MenuBarTest : public IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        folder_ = QString::fromStdString(makeTempDir("defaults").string());
        observer_ = platform::NotificationCenter::defaultCenter().observe(
            menuBarCyclingChangedNotification, platform::DeliveryThread::Posting,
            [this](const auto&) { ++cyclingPosts; });
    }
    platform::UserDefaults suite() { return *platform::UserDefaults::open("standard", folder_); }
    // Re-reads the suite from disk, as the next launch would.
    platform::UserDefaults reopened() { return *platform::UserDefaults::open("standard", folder_); }

    int cyclingPosts = 0;

private:
    QString folder_;
    platform::ObserverToken observer_;
};

}  // namespace corvane::testing
