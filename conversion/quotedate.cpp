#include "conversion/quotedate.h"

#include "conversion/fixdate.h"

namespace {

bool Digits(const std::string& s, size_t at, size_t n, int& value) {
    value = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long DaysFromCivil(long y, int m, int d) {
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The stored date of monthDay with the two year digits of yy.
std::string DateWithYear(const std::string& monthDay, int yy) {
    std::string date = monthDay + "/";
    date += (char)('0' + yy / 10);
    date += (char)('0' + yy % 10);
    FIXDATE(date);
    return date;
}

}  // namespace

bool DayOfDate(const std::string& date, long& day) {
    int y, m, d;
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    if (!Digits(date, 0, 4, y) || !Digits(date, 5, 2, m) || !Digits(date, 8, 2, d)) return false;
    static const int Length[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1) return false;
    if (d > Length[m - 1] + (m == 2 && LeapYear(y) ? 1 : 0)) return false;
    day = DaysFromCivil(y, m, d);
    return true;
}

std::string QuoteDateOf(const std::string& monthDay, const std::string& today) {
    std::string yearDigits = today.size() <= 2 ? today : today.substr(today.size() - 2);
    std::string given = monthDay + "/" + yearDigits;
    FIXDATE(given);
    // Today as a day number; a clock text of another form leaves the date
    // as FIXDATE gives it.
    int tm, td, ty, yy;
    if (today.size() != 10 || !Digits(today, 0, 2, tm) || !Digits(today, 3, 2, td) || !Digits(today, 6, 4, ty) ||
        !Digits(yearDigits, 0, 2, yy))
        return given;
    std::string todayStored = today.substr(6, 4) + "-" + today.substr(0, 2) + "-" + today.substr(3, 2);
    long now;
    if (!DayOfDate(todayStored, now)) return given;
    long latest = now + 1;

    long day;
    if (DayOfDate(given, day) && day <= latest) {
        // Only a 1 January on 31 December can be of the year ahead.
        if (tm == 12 && td == 31) {
            std::string next = DateWithYear(monthDay, (yy + 1) % 100);
            long nextDay;
            if (DayOfDate(next, nextDay) && nextDay <= latest && nextDay > day) return next;
        }
        return given;
    }
    for (int back = 1; back <= 4; ++back) {
        std::string earlier = DateWithYear(monthDay, (yy + 100 - back) % 100);
        if (DayOfDate(earlier, day) && day <= latest) return earlier;
    }
    return given;
}
