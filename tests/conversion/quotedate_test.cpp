#include "conversion/quotedate.h"

#include <gtest/gtest.h>

#include "base/globals.h"
#include "console/screen.h"

namespace {

struct YearCase {
    const char* MonthDay;
    const char* Today;  // MM-DD-YYYY
    const char* Date;
    const char* Why;
};

TEST(QuoteDateOf, AMonthAndDayTakeTheYearThatPutsThemNoLaterThanTomorrow) {
    ResetScreen();
    ResetGlobals();
    const YearCase cases[] = {
        {"05/14", "05-14-1992", "1992-05-14", "today"},
        {"05/13", "05-14-1992", "1992-05-13", "yesterday"},
        {"05/15", "05-14-1992", "1992-05-15", "one day ahead: a quote of a market ahead of the clock"},
        {"05/16", "05-14-1992", "1991-05-16", "two days ahead: last year's"},
        {"12/29", "01-04-2027", "2026-12-29", "a December capture converted in January"},
        {"12/31", "01-01-2027", "2026-12-31", "31 December on 1 January"},
        {"01/01", "01-01-2027", "2027-01-01", "1 January on 1 January"},
        {"01/01", "12-31-2026", "2027-01-01", "1 January on 31 December: one day ahead"},
        {"12/31", "12-31-2026", "2026-12-31", "31 December on 31 December"},
        {"12/30", "12-31-2026", "2026-12-30", "the day before"},
        {"07/20", "06-15-2028", "2027-07-20", "a later month of the year before"},
        {"12/31", "01-02-2000", "1999-12-31", "across a century"},
        {"02/29", "03-01-2028", "2028-02-29", "leap day of this year, past"},
        {"02/29", "02-28-2028", "2028-02-29", "leap day tomorrow"},
        {"02/29", "02-27-2028", "2024-02-29", "leap day ahead: the last one there was"},
        {"02/29", "06-01-2027", "2024-02-29", "a year without one: the last one there was"},
        {"02/29", "01-10-2025", "2024-02-29", "the year before had one"},
        {"02/28", "02-27-2028", "2028-02-28", "the day before a leap day, tomorrow"},
        {"03/01", "02-28-2028", "2027-03-01", "two days ahead in a leap year"},
        {"25/12", "05-14-1992", "1991-12-25", "day first, as FIXDATE reads it"},
        {"04/31", "05-14-1992", "1992-04-31", "no year makes it a date: as FIXDATE gives it"},
        {"5/14", "05-14-1992", "1992-05-14", "a one-digit month"},
    };
    for (const YearCase& c : cases) EXPECT_EQ(QuoteDateOf(c.MonthDay, c.Today), c.Date) << c.Why;
}

TEST(DayOfDate, TellsRealDatesApart) {
    long a = 0, b = 0;
    EXPECT_TRUE(DayOfDate("2000-02-29", a));
    EXPECT_TRUE(DayOfDate("2000-03-01", b));
    EXPECT_EQ(b - a, 1);
    EXPECT_TRUE(DayOfDate("1970-01-01", a));
    EXPECT_EQ(a, 0);
    for (const char* bad : {"1900-02-29", "2027-02-29", "1992-04-31", "1992-13-01", "1992-00-10", "1992-05-00",
                            "1992-0-0  ", "92-05-14", "1992/05/14"})
        EXPECT_FALSE(DayOfDate(bad, a)) << bad;
}

}  // namespace
