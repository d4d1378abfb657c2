#pragma once
// How every surface names a usage window. A window is described by its raw
// label (the provider's own text), an optional provider-side window key and
// an optional length in whole seconds; the provider by its display name and
// slug. The labels built here are English only.
//
// Pure functions, callable from any thread. Texts are UTF-8.

#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/naming/WindowKeyVocabulary.h"

#include <string>
#include <vector>

namespace corvane::WindowLabelTaxonomy {

// The three provider facts of one window.
struct WindowFacts {
    std::string rawLabel;
    OptionalText windowKey;
    OptionalSeconds limitWindowSeconds;
    bool operator==(const WindowFacts&) const = default;
};

// Short provider name: the display name without " Subscription" ("Claude",
// "OpenAI", "OpenAI API"); the slug's name when the name is empty.
std::string providerLabel(const std::string& providerName, const std::string& providerSlug,
                          const OptionalText& windowKey = std::nullopt, const std::string& rawLabel = {});

// The model scope the window label names ("Sonnet", "Codex Spark"); none
// for a window of all models.
OptionalText windowScope(const std::string& rawLabel, const OptionalText& windowKey);

// Scope and cadence token ("5h", "Sonnet weekly", "Codex Spark").
std::string windowLabel(const std::string& rawLabel, const OptionalText& windowKey,
                        OptionalSeconds limitWindowSeconds);

// A provider label and a window label as one ("Claude Sonnet weekly"): the
// provider alone when the window is empty or names the provider (ignoring
// case); never "Codex Codex ...".
std::string joinedLabel(const std::string& provider, std::string window);

// Provider label and window label ("Claude Sonnet weekly"); never
// "Codex Codex ...".
std::string fullLabel(const std::string& providerName, const std::string& providerSlug, const std::string& rawLabel,
                      const OptionalText& windowKey, OptionalSeconds limitWindowSeconds);
// The same text as fullLabel.
std::string shortLabel(const std::string& providerName, const std::string& providerSlug, const std::string& rawLabel,
                       const OptionalText& windowKey, OptionalSeconds limitWindowSeconds);

// "5-hour", "3-hour", "Weekly", "Daily" or "Monthly".
OptionalText cadenceTitle(const std::string& rawLabel, const OptionalText& windowKey,
                          OptionalSeconds limitWindowSeconds);

// A readable limit name ("5-hour session limit", "Weekly Sonnet limit").
std::string descriptiveWindowLabel(const std::string& rawLabel, const OptionalText& windowKey,
                                   OptionalSeconds limitWindowSeconds);
// Provider label, " · ", descriptive window label.
std::string descriptiveFullLabel(const std::string& providerName, const std::string& providerSlug,
                                 const std::string& rawLabel, const OptionalText& windowKey,
                                 OptionalSeconds limitWindowSeconds);

// Second line naming the window's length ("7-day usage window"); never empty.
std::string humanSubtitle(const std::string& rawLabel, const OptionalText& windowKey,
                          OptionalSeconds limitWindowSeconds);

// Window labels of a list, same length and order. Among windows that would
// read alike, the one with the best key (current key over no key over a
// deprecated key) keeps the common label when it alone has that rank; the
// others show their raw labels.
std::vector<std::string> disambiguatedWindowLabels(const std::vector<WindowFacts>& windows);

// Storage key of the kind of window ("session-5h", "model-sonnet",
// "codex-weekly"); none without a usable key or length. The raw label is
// not used.
OptionalText stableKind(const std::string& rawLabel, const OptionalText& windowKey,
                        OptionalSeconds limitWindowSeconds);

}  // namespace corvane::WindowLabelTaxonomy
