#pragma once
// Labels for tight places and stored labels: micro tags of at most six
// characters ("CL·5h", "CL·SN", "CX·wk") and the form in which a stored label
// is shown (older "ChatGPT ..." and "GP·.." spellings read as Codex).
//
// Pure functions, callable from any thread; texts are UTF-8 and English.

#include "shared/naming/WindowKeyVocabulary.h"

#include <optional>
#include <string>

namespace corvane::WindowLabelTaxonomy {

// One- or two-character provider code ("CL", "CX", "OR"; "CV" when the
// text names nothing).
std::string providerCode(const std::string& providerNameOrLabel);

// Micro label of a window from its facts.
std::string microLabel(const std::string& providerName, const std::string& providerSlug, const std::string& rawLabel,
                       const OptionalText& windowKey, OptionalSeconds limitWindowSeconds);
// Micro label of a full label stored earlier ("Claude Sonnet weekly").
std::string microLabel(const std::string& fullLabel, OptionalSeconds limitWindowSeconds = std::nullopt);

// "5h", "3h", "wk", "1d" or "mo" for a listed length in whole seconds.
OptionalText microWindowToken(OptionalSeconds limitWindowSeconds);
// The same for a length in seconds as a real number, rounded to the nearest
// second (halves away from zero); none when missing, not finite or <= 0.
OptionalText microWindowTokenForWindowLength(std::optional<double> windowLength);

// The label to show for a stored label; other labels are only trimmed.
std::string presentationLabel(const std::string& label);

}  // namespace corvane::WindowLabelTaxonomy
