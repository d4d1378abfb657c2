#pragma once
// The fixed list of the 29 providers the program knows: 15 subscription
// services followed by 14 API accounts. Seeds an empty store and completes a
// loaded one. Every row is an offer (Provider::catalogueOffer): switched off
// and counted nowhere until the person takes it up.

#include <vector>

#include "shared/model/Provider.h"

namespace corvane::ProviderCatalog {

// New values on every call (fresh ids); no side effects.
std::vector<Provider> seedV2();

}  // namespace corvane::ProviderCatalog
