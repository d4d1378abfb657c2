#pragma once
// Text helpers shared by the window naming code. Public functions take and
// give UTF-8; ill-formed input bytes read as U+FFFD, so every text handed
// back is well-formed UTF-8.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::naming_text {

inline QString q(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
inline std::string s(const QString& text) { return text.toStdString(); }

// White space and line breaks removed from both ends.
inline QString trim(const QString& text) { return text.trimmed(); }
// Locale-independent Unicode lower-casing.
inline QString lower(const QString& text) { return text.toLower(); }

QString replaced(QString text, const QString& what, const QString& with);

// Splits at every `separator`, dropping empty pieces.
QStringList splitSkippingEmpty(const QString& text, const QString& separator);
// Splits at the first `separator` only; empty pieces are skipped and do not
// count as the split, and the second piece keeps any further separators.
QStringList splitOnceSkippingEmpty(const QString& text, const QString& separator);

// User-perceived characters (grapheme clusters).
qsizetype graphemeCount(const QString& text);
QString firstGraphemes(const QString& text, qsizetype count);
QString dropFirstGraphemes(const QString& text, qsizetype count);
// First character upper-cased, the rest unchanged.
QString upperFirst(const QString& text);

// The first `count` characters that are letters or numbers, in order (a
// character counts by its first code point).
QStringList firstLetterOrNumberCharacters(const QString& text, qsizetype count);

// A stored provider name without " Subscription" (either case of the first
// letter), trimmed. " API" stays: "OpenAI API" is another account than the
// subscription "OpenAI".
QString providerNameWithoutPlanSuffix(const std::string& providerName);

// Case-insensitive equality by full case folding.
bool equalIgnoringCase(const QString& a, const QString& b);

// Folds one more field into a hash of a record.
inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
template <typename T>
std::size_t hashOfOptional(const std::optional<T>& value) {
    return value ? std::hash<T>{}(*value) * 31 + 1 : 0;
}

}  // namespace corvane::naming_text
