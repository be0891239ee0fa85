/*
 * Turns dates in two fixed layouts into day numbers. Both readers check separators, digits and
 * calendar in that order, and set day only when all of them pass. On failure DayOfDateText may
 * already have changed its year, month and dayOfMonth arguments.
 */
#include "base/calendar.h"

namespace {

bool Digits(const std::string& s, size_t at, size_t n, int& value) {
    value = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

bool LeapYear(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

long DayNumber(long y, int m, int d) {
    // January and February count with the year before, so that a leap day falls at the end of the
    // shifted year.
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 gives era 4, yoe 369, doy 306 and doe 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

bool RealDate(long y, int m, int d) {
    static const int Length[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    return d <= Length[m - 1] + (m == 2 && LeapYear(y) ? 1 : 0);
}

bool DayOfDate(const std::string& date, long& day) {
    int y, m, d;
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    if (!Digits(date, 0, 4, y) || !Digits(date, 5, 2, m) || !Digits(date, 8, 2, d) || !RealDate(y, m, d)) return false;
    day = DayNumber(y, m, d);
    return true;
}

bool DayOfDateText(const std::string& text, long& day, int& year, int& month, int& dayOfMonth) {
    if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
    if (!Digits(text, 0, 2, month) || !Digits(text, 3, 2, dayOfMonth) || !Digits(text, 6, 4, year) ||
        !RealDate(year, month, dayOfMonth))
        return false;
    day = DayNumber(year, month, dayOfMonth);
    return true;
}
