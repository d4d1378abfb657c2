/*
 * Keeps a single date in a defaults suite as a latch: the first record wins, later ones change
 * nothing, and a clear lets the next record set a new date.
 */
#include "shared/mobile/DesktopUpgradeLatch.h"

#include <string>

#include "shared/storage/CorvaneStorageContext.h"

namespace corvane::DesktopUpgradeRequirementLatch {

namespace {
QString key() { return QString::fromUtf8(defaultsKey.data(), qsizetype(defaultsKey.size())); }
}  // namespace

std::optional<platform::UserDefaults> store() {
    return CorvaneStorageContext::current().namedDefaults(std::string(CorvaneStorageContext::sharedGroupIdentifier));
}

void record(Date at, platform::UserDefaults* suite) {
    // Writing over a stored date would move the start of the requirement forward at each new
    // finding.
    if (!suite || suite->contains(key())) return;
    suite->setDouble(key(), secondsSince1970(at));
}

void clear(platform::UserDefaults* suite) {
    if (suite) suite->remove(key());
}

std::optional<Date> requiredSince(const platform::UserDefaults* suite) {
    if (!suite || !suite->contains(key())) return std::nullopt;
    // Any stored object counts; one that is not a number reads as 0.
    return dateFromSecondsSince1970(suite->doubleValue(key()).value_or(0));
}

bool isRequired() {
    auto suite = store();
    // The suite is held in a local so that the pointer stays valid during the call.
    return requiredSince(suite ? &*suite : nullptr).has_value();
}

}  // namespace corvane::DesktopUpgradeRequirementLatch
