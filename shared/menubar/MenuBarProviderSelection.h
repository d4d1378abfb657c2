#pragma once
// Shared by the status label and the popover: the popover's provider filter,
// the oldest source reading among the providers a surface shows, and the
// data-age texts of the badge that tells how old that reading is.
// Pure; `now` is always passed in.

#include <optional>
#include <string>
#include <vector>

#include "shared/model/JsonCoding.h"
#include "shared/model/Provider.h"

namespace corvane {

// Every provider, or one named by its slug. Not stored anywhere.
class MenuBarProviderSelection {
public:
    static MenuBarProviderSelection all() { return MenuBarProviderSelection(std::nullopt); }
    static MenuBarProviderSelection provider(std::string slug) { return MenuBarProviderSelection(std::move(slug)); }

    bool isAll() const { return !slug_; }
    // The provider case's slug; none for `all`.
    const std::optional<std::string>& slug() const { return slug_; }

    bool operator==(const MenuBarProviderSelection&) const = default;

private:
    explicit MenuBarProviderSelection(std::optional<std::string> slug) : slug_(std::move(slug)) {}
    std::optional<std::string> slug_;
};

namespace MenuBarProviderSwitcher {
// `all`: the list as given. One provider: the entries with exactly that
// slug, in list order (possibly none).
std::vector<Provider> filtered(const std::vector<Provider>& providers, const MenuBarProviderSelection& selection);
}  // namespace MenuBarProviderSwitcher

// The earliest source reading (window readings, the usage reading, the
// wallet's refresh, the API spend fetch) over all providers. None for an
// empty list, and none as soon as one provider has no reading at all: one
// unknown source makes the whole age unknown.
std::optional<Date> oldestSourceReadAt(const std::vector<Provider>& providers);

// "0m" … "59m", "1h" … "23h", "1d" … "9999d"; a reading in the future counts
// as 0. None without a reading.
std::optional<std::string> dataAgeText(const std::optional<Date>& readAt, Date now);

namespace MenuBarDataAge {
// "Data %@ old" with the age in place, or "Data age unknown" (localised).
std::string fullText(const std::optional<Date>& readAt, Date now);
// Compact: "· " and the age, or "· ?"; otherwise the full text.
std::string shownText(const std::optional<Date>& readAt, Date now, bool compact);
}  // namespace MenuBarDataAge

}  // namespace corvane
