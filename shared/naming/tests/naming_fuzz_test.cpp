// Random texts through every naming function: nothing throws or crashes,
// every text handed back is well-formed UTF-8 and every result stays within
// its documented range. The seed is fixed, so a failure reproduces.

#include "shared/naming/CanonicalWindowIdentity.h"
#include "shared/naming/MicroLabels.h"
#include "shared/naming/ProviderMetricDescriptor.h"
#include "shared/naming/WidgetWindowLabelFormatter.h"
#include "shared/naming/WindowKeyVocabulary.h"
#include "shared/naming/WindowLabelTaxonomy.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Text = std::optional<std::string>;
using Seconds = std::optional<std::int64_t>;

// Vocabulary words, separators and identity parts are mixed with control characters and broken
// UTF-8, so that joined pieces land near what the parsers expect. The NUL entry needs an explicit
// length, because construction from a plain literal would stop at the NUL and give an empty
// string.
const std::vector<std::string> fragments = {
    "five_hour", "seven_day", "weekly", "daily", "monthly", "_", "__", "-", ".", " ", "  ", "·", " · ", "|", "~",
    "Codex", "codex", "spark", "Sonnet", "opus", "design", "omelette", "all models", "weekly_scoped", "5h", "5 h",
    "3 h", "session", "Current", "ChatGPT", "GP", "gp", "api credit", "credits", "GPT-5.5", "GPT-5.3-Codex-Spark",
    "gpt-reserve", "claude-max", "chatgpt-subscription", "-api", "-subscription", " Subscription", " API",
    "legacy/v1/provider/", "/window/", "/duration/", "%2D", "%2G", "%", "%ZZ", "+018000", "none", "(", ")", "/",
    "\t", "\n", "\r\n", "\x01", "\x7f", std::string("\0", 1), "\xc2\x85", "\xe2\x80\xa8", "\xc2\xa0",
    "\xe3\x80\x80",               // ideographic space
    "\xed\xa0\x80",               // lone high surrogate written as bytes
    "\xed\xbf\xbf",               // lone low surrogate
    "\xe2\x82",                   // truncated sequence
    "\xc0\xaf",                   // overlong
    "\xf4\x90\x80\x80",           // beyond U+10FFFF
    "\xff", "\xfe",
    "e\xcc\x81",                  // e + combining acute
    "\xcc\x81\xcc\x81\xcc\x81",   // combining marks alone
    "\xc3\x9f", "\xef\xac\x83",   // sharp s, ffi ligature
    "\xc4\xb0",                   // dotted capital I
    "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb",  // emoji sequence
    "\xe2\x80\x94", "\xd0\x96", "\xd8\xa7", "Z\xc3\xb3\xc5\x82\xc4\x87",
};

// One random engine feeds every draw, so the order of calls fixes the sequence: adding, dropping
// or moving a draw changes the values that come after it. A copy carries the engine's state and
// goes on from the same point independently.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}

    // Each hundredth text is a long one, which makes 100 of them in 10000 cases. The others fall
    // evenly on four shapes: joined fragments, raw bytes, raw bytes between fragments, and
    // near-valid retired identities.
    std::string text(int index) {
        if (index % 100 == 99) return longText();
        switch (pick(4)) {
            case 0: return fromFragments(1 + pick(8));
            case 1: return randomBytes(pick(40));
            case 2: return fromFragments(pick(4)) + randomBytes(pick(6)) + fromFragments(pick(4));
            default: return retiredIdentity();
        }
    }

    // The key is absent or repeats one of the two given texts, so a key that equals the label
    // beside it comes up often.
    Text optionalText(const std::string& a, const std::string& b) {
        switch (pick(3)) {
            case 0: return std::nullopt;
            case 1: return a;
            default: return b;
        }
    }

    Seconds seconds() {
        // Known window lengths stand beside zero, a negative, both ends of the 64-bit range, and
        // 2678400 next to 2678401 to test both sides of a limit.
        static const std::vector<Seconds> listed = {
            std::nullopt, 0, -5, 10800, 18000, 86400, 604800, 2592000, 2678400, 2678401,
            std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
        // Both draws are widened to 64 bits before the subtraction; as unsigned values a smaller
        // first draw would wrap instead of going negative.
        if (pick(3) == 0) return std::int64_t(random_()) - std::int64_t(random_());
        return listed[pick(int(listed.size()))];
    }

    // Half of the draws are special values, among them both zeros and 5e-324, the smallest
    // positive double. The rest spread over plus and minus three million.
    double real() {
        static const double special[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(), 0.0, -0.0, 1e300, -1e300,
                                         17999.5, 2678400.4, 5e-324};
        if (pick(2) == 0) return special[pick(int(std::size(special)))];
        return std::uniform_real_distribution<double>(-3e6, 3e6)(random_);
    }

    // Gives 0 to count - 1. A count of zero or less gives 0 without drawing, so it leaves the
    // sequence where it was.
    int pick(int count) { return count <= 0 ? 0 : int(random_() % std::uint32_t(count)); }

private:
    std::string fromFragments(int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += fragments[pick(int(fragments.size()))];
        return out;
    }
    // Any byte value can appear, NUL included, so the result is often not valid UTF-8.
    std::string randomBytes(int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += char(random_() & 0xff);
        return out;
    }
    // Mostly well-formed retired identities, so that their parser gets past the prefix.
    std::string retiredIdentity() {
        // Valid escapes sit beside a bad one ("%2G"), one cut short ("%2") and one that decodes to
        // a byte no UTF-8 text contains ("%FF").
        static const std::vector<std::string> windows = {"five%2Dhour", "seven_day", "%20codex%20", "weekly_opus",
                                                         "five%2Ghour", "five_hour%2", "%E2%80%A8daily", "%FF"};
        // The twenty-digit entry exceeds a 64-bit integer, and the bare or doubled signs have no
        // number to read.
        static const std::vector<std::string> durations = {"none", "unspecified", "+018000", "0", "-5", "abc",
                                                           "604800", "99999999999999999999", "+", "+-1", ""};
        // Two draws in three take a listed part; the third uses fragments, which may be empty or
        // contain a slash that shifts the later parts.
        const std::string window = pick(3) > 0 ? windows[pick(int(windows.size()))] : fromFragments(pick(3));
        const std::string duration = pick(3) > 0 ? durations[pick(int(durations.size()))] : fromFragments(pick(2));
        // One identity in six gets an extra trailing segment.
        return "legacy/v1/provider/" + fromFragments(pick(2)) + "/window/" + window + "/duration/" + duration +
               (pick(6) == 0 ? "/" + fromFragments(1) : "");
    }
    // Stops at the first length of 10240 bytes or more, so the last piece may overshoot. No
    // fragment is empty, so each pass makes progress.
    std::string longText() {
        std::string out;
        while (out.size() < 10240) out += pick(5) == 0 ? randomBytes(8) : fromFragments(1);
        return out;
    }

    std::mt19937 random_;
};

// Decoding puts U+FFFD in place of invalid bytes, so a malformed text does not survive the round
// trip: "\xff" comes back as three other bytes. Passing the size keeps text after an embedded NUL
// in the comparison.
bool wellFormed(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toStdString() == text;
}

// An absent text passes, so optional results can be checked directly.
bool wellFormed(const Text& text) { return !text || wellFormed(*text); }

// Counts what a reader sees as characters: "e" with a combining accent counts once, though it is
// three bytes. The finder starts at position 0 and returns -1 past the end, so an empty text
// counts 0.
qsizetype graphemes(const std::string& text) {
    const QString string = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

// QString also trims Unicode spaces such as the ideographic one, which a check for ASCII blanks
// would miss.
bool isTrimmed(const std::string& text) {
    const QString string = QString::fromStdString(text);
    return string.trimmed() == string;
}

// An absent value passes; the check limits which tokens may appear, not whether one must.
bool oneOf(const Text& value, std::initializer_list<const char*> allowed) {
    return !value || std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return *value == a; });
}

// Accepts "unspecified" or plain digits without a leading zero. "18000" passes, while "0",
// "+018000" and "-5" do not.
bool isDurationToken(const std::string& token) {
    if (token == "unspecified") return true;
    return !token.empty() && token.front() != '0' && std::all_of(token.begin(), token.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

bool isCanonicalProviderKey(const std::string& key) {
    const auto& keys = CanonicalWindowIdentity::canonicalProviderKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Words are joined by single underscores, with none at either end and no hyphen, dot or space
// left. The empty key passes.
bool isFoldedKey(const std::string& key) {
    return key.find("__") == std::string::npos && key.find_first_of("-. ") == std::string::npos &&
           (key.empty() || (key.front() != '_' && key.back() != '_'));
}

// The same rule for kinds, which are joined by hyphens. A "|" is barred because it separates slug
// from kind in a stable key.
bool isJoinedKind(const std::string& kind) {
    return kind.find("--") == std::string::npos && kind.find_first_of(" |\t\n") == std::string::npos &&
           (kind.empty() || (kind.front() != '-' && kind.back() != '-'));
}

// Random text rarely names a real window, so an absent result is accepted and just the results
// that are present are held to the rules.
void checkIdentity(const std::string& x, const Text& key, Seconds seconds) {
    namespace id = CanonicalWindowIdentity;
    if (auto provider = id::providerKey(x)) {
        EXPECT_TRUE(isCanonicalProviderKey(*provider));
    }
    if (auto window = id::windowKey(key)) {
        EXPECT_TRUE(id::isStableWindowKey(*window));
    }
    EXPECT_TRUE(isDurationToken(id::durationToken(seconds)));
    if (auto stable = id::stableWindowID(x, key, seconds)) {
        const auto first = stable->find(':');
        const auto second = stable->find(':', first + 1);
        // This also catches an ID without any colon: first + 1 then wraps to 0 and the second
        // search finds nothing either. It has to stop the helper here, before the positions are
        // used to cut the ID.
        ASSERT_NE(second, std::string::npos);
        EXPECT_TRUE(isCanonicalProviderKey(stable->substr(0, first)));
        EXPECT_TRUE(id::isStableWindowKey(stable->substr(first + 1, second - first - 1)));
        // Taking everything after the second colon means that a stray colon in the window key
        // would fail this check.
        EXPECT_TRUE(isDurationToken(stable->substr(second + 1)));
    }
    // Reading the components is the stricter test, so whatever it accepts must also be recognised
    // as a retired identity.
    if (auto retired = id::retiredLocalIdentityComponents(x)) {
        EXPECT_TRUE(id::isRetiredLocalIdentity(x));
        EXPECT_TRUE(id::isStableWindowKey(retired->windowKey));
        EXPECT_TRUE(isDurationToken(retired->durationToken));
    }
}

void checkVocabulary(const std::string& x, const Text& key, Seconds seconds) {
    using namespace WindowLabelTaxonomy;
    // The folded key is used again below, so the model functions see normalised text as well as
    // the raw text.
    const std::string folded = canonicalWindowKey(key);
    EXPECT_TRUE(wellFormed(folded) && isFoldedKey(folded));
    EXPECT_TRUE(isFoldedKey(resolvedWindowKey(key)));
    EXPECT_TRUE(wellFormed(scopeDisplayName(x)));
    EXPECT_TRUE(wellFormed(modelScopeName(x)));
    EXPECT_TRUE(wellFormed(modelScopeName(folded)));
    EXPECT_TRUE(wellFormed(labelScopeName(x)));
    EXPECT_TRUE(wellFormed(scopeName(x, key)));
    // The list is named because the characters' addresses are held in an array that lives as long
    // as this variable, across the three checks.
    const auto cadences = {"3h", "5h", "daily", "weekly", "monthly"};
    EXPECT_TRUE(oneOf(keyCadenceToken(x), cadences));
    EXPECT_TRUE(oneOf(labelCadenceToken(x), cadences));
    EXPECT_TRUE(oneOf(cadenceToken(x, key, seconds), cadences));
    if (auto model = canonicalModelKey(folded)) {
        EXPECT_TRUE(model->starts_with("model-"));
    }
    // The result is not compared; the call is here to show that it returns for arbitrary text.
    hasModelScopePrefix(x);
}

void checkTaxonomy(const std::string& x, const std::string& y, const Text& key, Seconds seconds) {
    using namespace WindowLabelTaxonomy;
    const std::string provider = providerLabel(x, y);
    EXPECT_TRUE(!provider.empty() && wellFormed(provider));
    EXPECT_TRUE(wellFormed(windowLabel(x, key, seconds)));
    const std::string full = fullLabel(x, y, y, key, seconds);
    EXPECT_TRUE(!full.empty() && wellFormed(full));
    // The short form has no wording of its own here and must equal the full label for the same
    // facts.
    EXPECT_EQ(shortLabel(x, y, y, key, seconds), full);
    EXPECT_TRUE(oneOf(cadenceTitle(x, key, seconds), {"5-hour", "3-hour", "Weekly", "Daily", "Monthly"}));
    const std::string descriptive = descriptiveWindowLabel(x, key, seconds);
    EXPECT_TRUE(!descriptive.empty() && wellFormed(descriptive));
    EXPECT_TRUE(wellFormed(descriptiveFullLabel(y, x, x, key, seconds)));
    const std::string subtitle = humanSubtitle(x, key, seconds);
    EXPECT_TRUE(wellFormed(subtitle) && (subtitle.ends_with("window") || subtitle.ends_with("limit")));
    // The first and third facts share label and length and become identical when the key is
    // absent, which gives the disambiguation a tie to handle.
    const std::vector<WindowFacts> facts = {{x, key, seconds}, {y, key, std::nullopt}, {x, std::nullopt, seconds}};
    const auto labels = disambiguatedWindowLabels(facts);
    ASSERT_EQ(labels.size(), facts.size());
    for (const auto& label : labels) EXPECT_TRUE(wellFormed(label));
    // A kind is either a model key or one of this closed list; a new kind has to be added here
    // too.
    if (auto kind = stableKind(x, key, seconds)) {
        EXPECT_TRUE(kind->starts_with("model-") ||
                    oneOf(kind, {"session-3h", "session-5h", "daily", "weekly", "monthly", "codex-session-3h",
                                 "codex-session-5h", "codex-daily", "codex-weekly", "codex-monthly"}));
    }
}

void checkMicroLabels(const std::string& x, const std::string& y, const Text& key, Seconds seconds, double length) {
    using namespace WindowLabelTaxonomy;
    const std::string code = providerCode(x);
    EXPECT_TRUE(!code.empty() && wellFormed(code));
    const std::string micro = microLabel(y, x, x, key, seconds);
    // Six characters fit a two-letter code, the dot and a three-letter token, as in "CL·Ext".
    // Graphemes are counted because "·" alone takes two bytes.
    EXPECT_TRUE(wellFormed(micro) && !micro.empty() && graphemes(micro) <= 6) << micro;
    const std::string stored = microLabel(x, seconds);
    EXPECT_TRUE(wellFormed(stored) && !stored.empty() && graphemes(stored) <= 6) << stored;
    const auto tokens = {"5h", "3h", "wk", "1d", "mo"};
    EXPECT_TRUE(oneOf(microWindowToken(seconds), tokens));
    EXPECT_TRUE(oneOf(microWindowTokenForWindowLength(length), tokens));
    const std::string shown = presentationLabel(x);
    EXPECT_TRUE(wellFormed(shown) && isTrimmed(shown));

    // The call must be qualified: the variable has the function's name and already hides it inside
    // its own initializer.
    const ProviderMetricDescriptor descriptor = WindowLabelTaxonomy::descriptor(y, x, x, key, seconds);
    EXPECT_EQ(descriptor.compactLabel(), descriptor.canonicalLabel());
    EXPECT_EQ(descriptor.fullLabel(), descriptor.canonicalLabel());
    EXPECT_TRUE(wellFormed(descriptor.microLabel()));
    EXPECT_TRUE(wellFormed(descriptor.accessibilityLabel()) && descriptor.accessibilityLabel().ends_with("."));
    EXPECT_TRUE(wellFormed(descriptor.providerDisclosure()) &&
                descriptor.providerDisclosure().starts_with("Provider label"));
    EXPECT_TRUE(wellFormed(descriptor.scopeName()) && wellFormed(descriptor.cadenceName()));
}

void checkWidgetFormatter(const std::string& x, const std::string& y, const std::string& z, const Text& key,
                          Seconds seconds, double width, double value) {
    namespace fmt = WidgetWindowLabelFormatter;
    const std::string kind = fmt::stableKind(x);
    EXPECT_TRUE(wellFormed(kind) && isJoinedKind(kind)) << kind;
    for (const auto& token : fmt::labelTokens(x)) EXPECT_TRUE(!token.empty() && wellFormed(token));
    EXPECT_TRUE(wellFormed(fmt::normalizedLabel(x)));

    const std::string key1 = fmt::stableKey(y, x, key, seconds);
    EXPECT_TRUE(wellFormed(key1));
    // A key is split at a "|", so a slug that contains one cannot come back whole: "a|b|c" reads
    // as "a" and "b|c". Empty and malformed slugs are left out of the round trip too.
    const bool plainSlug = !y.empty() && wellFormed(y) && y.find('|') == std::string::npos;
    const std::string windowKind = key1.substr(key1.find('|') + 1);
    // An empty kind is skipped because the parser rejects a key such as "a|".
    if (plainSlug && !windowKind.empty()) {
        EXPECT_EQ(fmt::parseStableKey(key1), (fmt::ParsedStableKey{y, windowKind}));
    }
    if (auto parsed = fmt::parseStableKey(x)) {
        EXPECT_TRUE(!parsed->providerSlug.empty() && !parsed->windowKind.empty());
    }

    EXPECT_FALSE(fmt::providerNameFallback(x).empty());
    EXPECT_TRUE(wellFormed(fmt::providerNameFallback(x)));
    EXPECT_FALSE(fmt::providerShortName(x, y).empty());
    EXPECT_TRUE(wellFormed(fmt::fallbackWindowLabel(x)));
    // Besides arbitrary text, the label function gets a kind that stableKind really produced.
    EXPECT_TRUE(wellFormed(fmt::fallbackWindowLabel(kind)));
    const std::string compact = fmt::compactAccessoryLabel(x);
    EXPECT_TRUE(!compact.empty() && wellFormed(compact));

    // The first and third windows are identical, so distinct labels cannot come from the facts
    // alone.
    const std::vector<WidgetWindowDescriptor> windows = {
        {y, x, x, key, seconds}, {y, x, z, std::nullopt, std::nullopt}, {y, x, x, key, seconds}, {z, y, x, key, 0}};
    const auto labels = fmt::shortLabels(windows);
    ASSERT_EQ(labels.size(), windows.size());
    // A set drops duplicates, so equal sizes mean that no two labels match.
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), labels.size());
    for (const auto& label : labels) EXPECT_TRUE(wellFormed(label));
    EXPECT_TRUE(wellFormed(windows[0].id()));

    const double fill = WidgetProgressGeometry::fillWidth(width, value);
    // NaN is ruled out first. The upper bound is checked just for a positive fill, because a
    // negative or NaN width must give 0, and 0 is not at most such a width.
    EXPECT_FALSE(std::isnan(fill));
    EXPECT_GE(fill, 0);
    if (fill > 0) {
        EXPECT_LE(fill, width);
    }
}

// The cases run in shards side by side (the sanitized build takes most of a
// minute for all of them); each shard draws the whole sequence and checks its
// own part of it.
constexpr int kFuzzCases = 10000;
// Eight shards of 10000 cases check 1250 cases each.
constexpr int kFuzzShards = 8;

// The texts, and the generator as it stands after drawing them: the same for
// every shard, so the shards of one process draw them once.
struct DrawnTexts {
    std::vector<std::string> texts;
    // Stands just past the last text; each shard copies it to draw keys, lengths and widths.
    Generator next;
};

const DrawnTexts& drawnTexts() {
    // A local static is built once, on first use, and lives until the process ends, so the
    // returned reference stays valid.
    static const DrawnTexts drawn = [] {
        Generator generator(20240521);
        std::vector<std::string> texts;
        for (int i = 0; i < kFuzzCases; ++i) texts.push_back(generator.text(i));
        // The generator is copied after the loop, when its state is already past the texts.
        return DrawnTexts{std::move(texts), generator};
    }();
    return drawn;
}

// The parameter is the shard's index.
class NamingFuzz : public ::testing::TestWithParam<int> {};

TEST_P(NamingFuzz, RandomTextsStayWithinRange) {
    // Multiplying before dividing makes one shard's end the next one's begin, with no gap or
    // overlap: shard 3 covers 3750 up to but not including 5000.
    const int begin = GetParam() * kFuzzCases / kFuzzShards;
    const int end = (GetParam() + 1) * kFuzzCases / kFuzzShards;
    const std::vector<std::string>& texts = drawnTexts().texts;
    // A copy, so drawing here leaves the shared state untouched and each shard starts from the
    // same point.
    Generator generator = drawnTexts().next;
    // Starts at 0 rather than at begin, because the draws for earlier cases must be made to reach
    // this shard's values.
    for (int i = 0; i < end; ++i) {
        const std::string& x = texts[std::size_t(i)];
        // The index wraps, so the last text, 9999, is paired with text 0 here and with text 6
        // below.
        const std::string& y = texts[std::size_t(i + 1) % texts.size()];
        const std::string& z = texts[std::size_t(i + 7) % texts.size()];
        const Text key = generator.optionalText(x, y);
        const Seconds seconds = generator.seconds();
        const double micro = generator.real();
        const double width = generator.real();
        const double value = generator.real();
        // The skip has to follow the five draws above; placed before them, a case's values would
        // depend on the shard count.
        if (i < begin) continue;
        // Adds the text's index to each failure reported below, including those from the helpers.
        SCOPED_TRACE("text #" + std::to_string(i));
        checkIdentity(x, key, seconds);
        checkVocabulary(x, key, seconds);
        checkTaxonomy(x, y, key, seconds);
        checkMicroLabels(x, y, key, seconds, micro);
        checkWidgetFormatter(x, y, z, key, seconds, width, value);
        if (HasFailure()) break;  // one reproducible case is enough
    }
}

// The range leaves out its upper end, so the shards are numbered 0 to 7.
INSTANTIATE_TEST_SUITE_P(Shards, NamingFuzz, ::testing::Range(0, kFuzzShards));

}  // namespace
}  // namespace corvane
