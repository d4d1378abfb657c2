#pragma once
// Wrappers of the core's notifications v2 functions: synchronous, compute
// only. Refusals come back inside the results; a broken bridge is fatal.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/bindings/BridgeMirrors.h"

namespace corvane {

NotificationsV2EvaluationResult evaluateNotificationsV2(const NotificationsV2EvaluationInput& input);
std::string notificationsV2AccountScope(const std::string& rawAccountIdentifier);
std::string notificationsV2DeviceDigest(const std::string& rawDeviceIdentifier);
std::vector<NotificationsV2CatalogEntry> notificationsV2Catalog();
std::string notificationsV2CatalogDigest();
std::string notificationsV2CatalogJson();
NotificationsV2Settings notificationsV2DefaultSettings();
NotificationsV2LedgerResult notificationsV2EmptyLedgerJson(const std::string& deviceDigest);
NotificationsV2EventKeyResult notificationsV2EventKeyDigest(const NotificationsV2EventKeyInput& input);
std::uint16_t notificationsV2RuleVersion();
std::vector<std::uint16_t> notificationsV2UsageThresholdLadder(std::uint16_t baseBasisPoints);

}  // namespace corvane
