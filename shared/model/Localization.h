#pragma once
// The one check that picks between English and Polish texts.

#include <optional>
#include <string>

namespace corvane {

// True when the first user-interface language of the system is Polish.
bool isPolishLanguage();

// Forces the answer (nullopt restores the system's); for tests.
void setPolishLanguageOverride(std::optional<bool> polish);

// English text, or its Polish form when the interface language is Polish.
inline std::string localized(const std::string& english, const std::string& polish) {
    return isPolishLanguage() ? polish : english;
}

}  // namespace corvane
