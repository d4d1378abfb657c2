#pragma once
// The days of the month a date-bound text is checked on: the 1st, the 9th
// and 10th (one digit to two), the 23rd, the 28th to the 31st, a leap day,
// a month's last minute, and the two days Europe/Warsaw changes its clock.
// app/tests/real_budget_over runs the real program on the same days.
// Header only.

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "shared/model/JsonCoding.h"

namespace corvane::testing {

struct CalendarDay {
    const char* name;   // what the case is called in a failure
    const char* local;  // the wall-clock time there, "yyyy-MM-ddTHH:mm"
    const char* zone;   // an IANA zone
    int daysLeft;       // days of the month after this one

    Date instant() const {
        const QString text = QString::fromLatin1(local);
        const QDateTime there(QDate::fromString(text.left(10), Qt::ISODate),
                              QTime::fromString(text.mid(11), QStringLiteral("HH:mm")), QTimeZone(zone));
        return dateFromSecondsSince1970(double(there.toSecsSinceEpoch()));
    }
};

inline const std::vector<CalendarDay>& calendarDays() {
    static const std::vector<CalendarDay> days = {
        {"the 1st", "2027-01-01T12:00", "Europe/Warsaw", 30},
        {"the 9th", "2027-01-09T12:00", "Europe/Warsaw", 22},
        {"the 10th", "2027-01-10T12:00", "Europe/Warsaw", 21},
        {"the 23rd", "2027-01-23T12:00", "Europe/Warsaw", 8},
        {"the 28th", "2027-01-28T12:00", "Europe/Warsaw", 3},
        {"the 29th", "2027-01-29T12:00", "Europe/Warsaw", 2},
        {"the 30th", "2027-01-30T12:00", "Europe/Warsaw", 1},
        {"the 31st", "2027-01-31T12:00", "Europe/Warsaw", 0},
        {"the last minute of January", "2027-01-31T23:59", "Europe/Warsaw", 0},
        {"the last day of a short month", "2027-02-28T12:00", "Europe/Warsaw", 0},
        {"the 28th of a leap February", "2028-02-28T12:00", "Europe/Warsaw", 1},
        {"a leap day", "2028-02-29T12:00", "Europe/Warsaw", 0},
        {"the clock goes forward", "2027-03-28T12:00", "Europe/Warsaw", 3},
        {"the hour after it went forward", "2027-03-28T03:30", "Europe/Warsaw", 3},
        {"the clock goes back, the last day", "2027-10-31T12:00", "Europe/Warsaw", 0},
        {"the last minute of a 30-day month", "2027-04-30T23:59", "Europe/Warsaw", 0},
        {"the 9th west of Greenwich", "2027-01-09T23:30", "America/New_York", 22},
    };
    return days;
}

// The process's time zone for a scope: the local calendar Qt and the C
// library read follows TZ.
class ProcessTimeZone {
public:
    explicit ProcessTimeZone(const char* zone) {
        if (const char* was = std::getenv("TZ")) before_ = was;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ProcessTimeZone() {
        if (before_) ::setenv("TZ", before_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    ProcessTimeZone(const ProcessTimeZone&) = delete;
    ProcessTimeZone& operator=(const ProcessTimeZone&) = delete;

private:
    std::optional<std::string> before_;
};

}  // namespace corvane::testing
