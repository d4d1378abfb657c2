#pragma once

// Numbers as text, the same under every process locale.
//
// Once the application object exists the C library follows the user's
// LC_NUMERIC: under pl_PL or de_DE printf("%.2f") writes "0,80" and strtod
// stops at the point of "0.8". Texts that are read back (files, keys, stored
// settings) and the amounts written with a point go through these instead.

#include <optional>
#include <string>
#include <string_view>

namespace corvane::platform {

// printf's "%.*f" in the C locale: a point, no grouping, exact binary halves
// to the even neighbour ("%.2f" of 0.125 is 0.12). Digits are limited to 0…100.
std::string fixedText(double value, int fractionDigits);

// printf's "%.*g" in the C locale ("%.17g" of 0.95 is 0.94999999999999996).
std::string significantText(double value, int significantDigits);

// A printf-style pattern with one number: every "%.Nf" (and "%f", six digits)
// is `value` as fixedText, every "%%" a percent sign, anything else stays.
// "$%.2f / mo" with 20 gives "$20.00 / mo".
std::string fillFixed(std::string_view pattern, double value);

// The whole text as strtod reads it in the C locale: an optional sign, then
// decimal or "0x" hexadecimal floating-point digits with an optional
// exponent, or "inf", "infinity", "nan" in any letter case. No blanks before
// or after. Beyond the range of a double: an infinity or zero of the sign.
std::optional<double> parseDouble(std::string_view text);

// parseDouble that also reads a decimal comma in place of the point ("0,95"):
// the form builds that followed the user's locale stored. A text with both a
// point and a comma is refused.
std::optional<double> parseDoubleEitherSeparator(std::string_view text);

// Sets LC_NUMERIC back to "C" (the application object set the user's), so a
// C-library conversion added later cannot follow the user's separator. The
// other categories keep the user's locale.
void useCNumericLocale();

}  // namespace corvane::platform
