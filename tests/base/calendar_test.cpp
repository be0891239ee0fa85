/*
 * Checks that date texts become day numbers counted from 1970-01-01 as day 0, and that impossible
 * dates and other layouts are refused. Leap years are tested by subtraction: neighbouring days
 * must differ by exactly 1.
 */
#include "base/calendar.h"

#include <gtest/gtest.h>

namespace {

TEST(DayOfDate, TellsRealDatesApart) {
    long a = 0, b = 0;
    EXPECT_TRUE(DayOfDate("2000-02-29", a));
    EXPECT_TRUE(DayOfDate("2000-03-01", b));
    EXPECT_EQ(b - a, 1);
    EXPECT_TRUE(DayOfDate("1970-01-01", a));
    EXPECT_EQ(a, 0);
    EXPECT_TRUE(DayOfDate("2100-03-01", a));
    EXPECT_TRUE(DayOfDate("2100-02-28", b));
    EXPECT_EQ(a - b, 1);
    // The last text is built with its length, 10, so that its NUL stays in it: only that byte is
    // wrong, not the size.
    for (const std::string &bad : std::initializer_list<std::string>{
             "1900-02-29", "2100-02-29", "2027-02-29", "1992-04-31", "1992-13-01", "1992-00-10", "1992-05-00",
             "0000-01-01", "1992-0-0  ", "92-05-14", "1992/05/14", std::string("1992-05-1\0", 10)})
        EXPECT_FALSE(DayOfDate(bad, a)) << bad;
}

TEST(DayOfDateText, ReadsTheClocksForm) {
    long day = 0;
    int y = 0, m = 0, d = 0;
    EXPECT_TRUE(DayOfDateText("12-31-2049", day, y, m, d));
    EXPECT_EQ(y * 10000 + m * 100 + d, 20491231);
    long next = 0;
    EXPECT_TRUE(DayOfDateText("01-01-2050", next, y, m, d));
    EXPECT_EQ(next - day, 1);
    for (const char *bad : {"2049-12-31", "02-29-2100", "12-31-49", "1-1-2050  ", ""})
        EXPECT_FALSE(DayOfDateText(bad, day, y, m, d)) << bad;
}

}  // namespace
