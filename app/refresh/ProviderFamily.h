#pragma once
// How one kind of provider is refreshed, and the registry the walk picks it
// from by the provider's catalogue slug. A new provider family is one class
// behind this interface and one line in standardProviderFamilies().

#include <memory>
#include <string>
#include <vector>

#include "app/refresh/RefreshAsync.h"
#include "shared/model/Provider.h"

namespace corvane {

class RefreshContext;

class ProviderFamily {
public:
    virtual ~ProviderFamily() = default;
    // Takes a copy of the provider and the refresh's time stamp, returns the
    // updated record. Never throws: a failed read is recorded in the record's
    // own error field.
    virtual refresh::Task<Provider> refresh(Provider provider, Date now, RefreshContext& context) = 0;
};

class ProviderFamilyRegistry {
public:
    // An API family answers for its slug with or without the "-api" ending;
    // a subscription family for its exact slug.
    void add(ProviderKind kind, std::string slug, std::shared_ptr<ProviderFamily> family);
    // The family of a provider, or null: the walk then keeps the record as it is.
    ProviderFamily* familyFor(ProviderKind kind, const std::string& slug) const;

private:
    struct Entry {
        ProviderKind kind;
        std::string key;
        std::shared_ptr<ProviderFamily> family;
    };
    std::vector<Entry> entries_;
};

// The families this program refreshes: API cost, Claude and ChatGPT.
ProviderFamilyRegistry standardProviderFamilies();

}  // namespace corvane
