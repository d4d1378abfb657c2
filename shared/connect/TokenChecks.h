#pragma once
// Shape tests for pasted credentials. Lengths count user-perceived
// characters; "trimmed" removes white space and line breaks at both ends.

#include <QString>

namespace corvane {

QString trimmedText(const QString& text);
// Grapheme clusters, not code units.
int perceivedLength(const QString& text);

// Trimmed: at least 80 characters, no space or line feed inside, not opening
// with "{" or a double quotation mark. Nothing else is asked of a token.
bool isLikelyAccessToken(const QString& text);

// Trimmed: 36 lower-case hexadecimal digits grouped 8-4-4-4-12.
bool isLowercaseUUID(const QString& text);

}  // namespace corvane
