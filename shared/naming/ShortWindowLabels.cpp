#include "shared/naming/ShortWindowLabels.h"

#include <QCoreApplication>

#include "shared/kit/VisualKit.h"
#include "shared/model/Provider.h"
#include "shared/naming/NamingText.h"

namespace corvane::ShortWindowLabels {

using namespace naming_text;

namespace {

std::string plain(const Window& window) { return shortWindowLabel(window.rawLabel); }

bool alike(const std::string& a, const std::string& b) { return equalIgnoringCase(trim(q(a)), trim(q(b))); }

// The word that tells the window apart from its provider's other windows:
// the model scope its name carries, none for a window of all models.
QString distinguishingWord(const Window& window) {
    const auto scope = WindowLabelTaxonomy::windowScope(window.rawLabel, window.windowKey);
    if (!scope) return {};
    QString word = trim(q(*scope));
    // A scoped key whose label names no scope reads "Scope not provided" in
    // the language shown: that names no window.
    if (word == QCoreApplication::translate("WindowLabelTaxonomy", "Scope not provided")) return {};
    // The subscription's coding windows are one family; what follows
    // "Codex" tells one from another ("Spark"), as the full label does
    // under the Codex provider.
    static const QString family = QStringLiteral("Codex ");
    if (word.startsWith(family) && word.size() > family.size()) word = trim(word.mid(family.size()));
    return word;
}

std::string withWord(const QString& word, const std::string& shortLabel) {
    if (word.isEmpty()) return shortLabel;
    //: A window's short label where another window of the provider shortens
    //: alike: the word from the window's name, then the short form ("Sonnet wk",
    //: "Spark 5h").
    return s(QCoreApplication::translate("ShortWindowLabels", "%1 %2").arg(word, q(shortLabel)));
}

}  // namespace

std::string of(const Window& window, const std::vector<Window>& providerWindows) {
    const std::string base = plain(window);
    std::vector<const Window*> group{&window};
    std::vector<std::string> others;  // the plain labels of the windows that do not collide
    for (const auto& other : providerWindows) {
        if (other.rawLabel == window.rawLabel) continue;
        const std::string otherBase = plain(other);
        if (alike(otherBase, base))
            group.push_back(&other);
        else
            others.push_back(otherBase);
    }
    if (group.size() == 1) return base;

    // Each of the colliding windows with its word. A text still shared (two
    // windows with no scope, or with the same one) gives way to the window's
    // raw label, the provider's own name for it, as the taxonomy's lists do.
    auto worded = [&](const Window& w) { return withWord(distinguishingWord(w), base); };
    const std::string mine = worded(window);
    for (std::size_t i = 1; i < group.size(); ++i)
        if (alike(worded(*group[i]), mine)) return s(trim(q(window.rawLabel)));
    for (const auto& text : others)
        if (alike(text, mine)) return s(trim(q(window.rawLabel)));
    return mine;
}

std::vector<Window> windowsOf(const Provider& provider) {
    std::vector<Window> out;
    out.reserve(provider.windowStates.size());
    for (const auto& [label, state] : provider.windowStates)
        out.push_back({label, state.windowKey, state.limitWindowSeconds});
    return out;
}

std::string of(const Provider& provider, const std::string& rawLabel) {
    Window window{rawLabel, std::nullopt, std::nullopt};
    if (const auto it = provider.windowStates.find(rawLabel); it != provider.windowStates.end())
        window = {rawLabel, it->second.windowKey, it->second.limitWindowSeconds};
    return of(window, windowsOf(provider));
}

}  // namespace corvane::ShortWindowLabels
