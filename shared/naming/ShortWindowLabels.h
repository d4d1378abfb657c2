#pragma once
// The short name of a usage window where room is tight ("5h", "wk"): the
// tray's label and tooltip, the popup's burn-rate line, bento tiles and
// gauge rows, the Overview's gauge, the widget's small gauge and its small
// rows. Every surface that shortens a window's name takes it from here.
//
// The short form alone can name two windows of one provider ("Current
// session (5h)" and "Codex Spark (5h)" both read "5h"; the weekly and the
// Sonnet weekly window both "wk"). Such windows keep the word their own
// name carries ("Spark 5h" beside "5h", "Sonnet wk" beside "wk"); where no
// two windows of the provider shorten alike, the short form stands as it is,
// and where even the words are one, each window reads by its raw label.
// The word is the window's scope as the label taxonomy reads it from the
// window's key and label, so it does not depend on the language shown.
//
// Pure functions, callable from any thread. Texts are UTF-8.

#include <string>
#include <vector>

#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane {

class Provider;

namespace ShortWindowLabels {

using Window = WindowLabelTaxonomy::WindowFacts;

// The short label of `window` among every window of its provider
// (`providerWindows` may hold `window` itself; a window is known by its raw
// label, the key its provider keeps its state under).
std::string of(const Window& window, const std::vector<Window>& providerWindows);

// The same for a provider's window by its raw label, among all the
// provider's windows. A label the provider has no state for is shortened
// against the others all the same.
std::string of(const Provider& provider, const std::string& rawLabel);

// Every window of the provider, as `of` sees them.
std::vector<Window> windowsOf(const Provider& provider);

}  // namespace ShortWindowLabels

}  // namespace corvane
