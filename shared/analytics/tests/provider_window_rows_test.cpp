#include <gtest/gtest.h>
#include <iostream>
#include "shared/naming/WindowLabelTaxonomy.h"
namespace corvane { namespace {
TEST(Probe, Labels) {
  using namespace WindowLabelTaxonomy;
  for (auto [raw, key, len] : std::vector<std::tuple<std::string, std::optional<std::string>, std::optional<std::int64_t>>>{
       {"Current session (5h)", std::nullopt, 18000}, {"Weekly · All models", std::nullopt, 604800},
       {"Weekly · Sonnet only", std::nullopt, 604800}, {"Weekly · Opus", "seven_day_opus", 604800},
       {"Weekly A", std::nullopt, 604800}, {"Weekly B", std::nullopt, 604800}, {"beta window", std::nullopt, std::nullopt},
       {"Alpha window", std::nullopt, std::nullopt}, {"Claude", std::nullopt, std::nullopt}, {"claude", std::nullopt, std::nullopt}, {"Mystery", std::nullopt, std::nullopt}}) {
    std::cout << raw << " -> [" << windowLabel(raw, key, len) << "] desc [" << descriptiveWindowLabel(raw, key, len) << "]\n";
  }
  std::cout << providerLabel("Claude Subscription", "claude-subscription") << "\n";
}
}}
