#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/models/notifications/delivery_settings.h"
#include "core/models/notifications/event_keys.h"
#include "core/models/notifications/notifications_error.h"

namespace corvane_notifications {
namespace {

TEST(RulesErrors, EachVariantHasItsFixedTextAndNothingElse) {
    const std::pair<NotificationsV2Error, std::string_view> table[] = {
        {NotificationsV2Error::InvalidAccountScope, "invalid notification account scope"},
        {NotificationsV2Error::InvalidEventKey, "invalid notification event key"},
        {NotificationsV2Error::InvalidLedger, "invalid notification decision ledger"},
        {NotificationsV2Error::InvalidSettings, "invalid notification settings"},
        {NotificationsV2Error::Canonicalization, "cannot canonicalize notification document"},
    };
    for (const auto& [error, text] : table) EXPECT_EQ(to_string(error), text);
    // Declaration order is part of the contract with the bridge.
    EXPECT_EQ(static_cast<int>(NotificationsV2Error::InvalidAccountScope), 0);
    EXPECT_EQ(static_cast<int>(NotificationsV2Error::Canonicalization), 4);
}

TEST(RulesErrors, SameCauseGivesSameVariantAndNoInputTextTravels) {
    const std::string secretish(63, 'a');
    auto direct = NotificationAccountScopeV2::fromDigest(std::string_view(secretish));
    auto owned = NotificationAccountScopeV2::fromDigest(std::string(secretish));
    ASSERT_FALSE(direct.ok());
    ASSERT_FALSE(owned.ok());
    EXPECT_EQ(direct.error(), owned.error());
    EXPECT_EQ(direct.error(), NotificationsV2Error::InvalidAccountScope);
    // The error type is a bare enumeration: it cannot carry the offending text.
    static_assert(sizeof(NotificationsV2Error) <= sizeof(int));

    // A malformed device digest is a settings failure, not an account one.
    auto device = NotificationDeviceScopeV2::create(secretish, true, false);
    ASSERT_FALSE(device.ok());
    EXPECT_EQ(device.error(), NotificationsV2Error::InvalidSettings);
}

}  // namespace
}  // namespace corvane_notifications
