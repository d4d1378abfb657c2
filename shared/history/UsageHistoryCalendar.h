#pragma once
// Local days of the history stores: the user's current time zone (TZ), the
// Gregorian calendar, day boundaries at local midnight.

#include <QDate>

#include <optional>
#include <string>

#include "shared/model/JsonCoding.h"

namespace corvane::usage_history_calendar {

QDate localDate(Date date);
// The first instant of the local day; absent when there is none.
std::optional<Date> startOfDay(QDate day);
// "yyyy-MM-dd".
std::string dayKey(QDate day);
// A "yyyy-MM-dd" text (one to four year digits, one or two for month and
// day) naming a real date; absent otherwise.
std::optional<QDate> parseDayKey(const std::string& text);

}  // namespace corvane::usage_history_calendar
