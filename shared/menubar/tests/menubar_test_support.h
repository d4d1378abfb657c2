#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/notification_center.h"
#include "platform/qt/user_defaults.h"
#include "testing/english_locale.h"
#include "testing/test_root.h"
#include "shared/menubar/MenuBarPreferences.h"

namespace corvane::testing {

class MenuBarTest : public IsolatedStorageTest {
protected:
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        // The expected texts are the English ones, amounts in the English form.
        english_ = std::make_unique<ScopedEnglishLocale>();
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
    std::unique_ptr<ScopedEnglishLocale> english_;
    QString folder_;
    platform::ObserverToken observer_;
};

}  // namespace corvane::testing
