/*
 * Converts UTF-8 to ICU strings, trims, tests or maps them there, and converts the result back.
 * The functions keep no state, and the currency form is built from the trimming and upper-casing
 * ones.
 */
#include "core/models/json/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace corvane_json {
namespace {

icu::UnicodeString from_utf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string to_utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string trim_unicode_whitespace(std::string_view text) {
    // Work on code points of the UTF-8 bytes so untouched middles keep their exact bytes.
    const icu::UnicodeString u = from_utf8(text);
    // Positions count UTF-16 units, not bytes or characters. U+1F600 fills two units, so
    // moveIndex32 is used to step over whole code points and never lands between the halves of a
    // pair.
    int32_t start = 0;
    int32_t end = u.length();
    while (start < end && u_isUWhiteSpace(u.char32At(start))) start = u.moveIndex32(start, 1);
    while (end > start) {
        const int32_t prev = u.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(u.char32At(prev))) break;
        end = prev;
    }
    return to_utf8(icu::UnicodeString(u, start, end - start));
}

bool is_blank(std::string_view text) {
    const icu::UnicodeString u = from_utf8(text);
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1))
        if (!u_isUWhiteSpace(u.char32At(i))) return false;
    return true;
}

std::string to_upper_unicode(std::string_view text) {
    icu::UnicodeString u = from_utf8(text);
    // The root locale keeps the result independent of the machine's language; under Turkish rules
    // i would become a dotted capital I.
    u.toUpper(icu::Locale::getRoot());
    return to_utf8(u);
}

std::string to_lower_unicode(std::string_view text) {
    icu::UnicodeString u = from_utf8(text);
    u.toLower(icu::Locale::getRoot());
    return to_utf8(u);
}

std::string normalize_currency_code(std::string_view text) {
    return to_upper_unicode(trim_unicode_whitespace(text));
}

}  // namespace corvane_json
