#pragma once
// Small text and date helpers the refresh's parts share.

#include <optional>
#include <string>

#include "shared/model/JsonCoding.h"

namespace corvane::refresh {

// "true" / "false", for presence flags in log lines.
inline const char* flag(bool on) { return on ? "true" : "false"; }
// A value that exists and is not the empty text.
inline bool present(const std::optional<std::string>& value) { return value && !value->empty(); }

std::string trimmed(const std::string& text);
// ASCII letters only.
std::string lowered(std::string text);
bool endsWith(const std::string& text, const std::string& tail);
// A plain decimal number (optional sign, fraction, exponent) that is finite.
bool isDecimalNumber(const std::string& text, double& value);

// Internet date-time only: dashes, colons, a T, an optional fraction, Z or
// a zone with a colon.
std::optional<Date> parseISODate(const std::string& text);
// Decimal text with at most `digits` fraction digits, no grouping.
std::string formatDecimal(double value, int digits);

}  // namespace corvane::refresh
